#pragma once

#include "ControlChannel.h"
#include "GlimmerOptions.h"

#include <QObject>
#include <QTimer>

class GlimmerLog;

// The pretended cast of --no-video: the control channel, the state its
// commands move between, and the event lines that report it, with no
// capture and no display. For tests and demos that need no picture.
class StandInMirror : public QObject {
    Q_OBJECT
public:
    enum class State { WaitingForController, Connecting, Playing, Paused, Dropped };

    StandInMirror(const GlimmerOptions& options, GlimmerLog& log, QObject* parent = nullptr);

    // Opens the control server; false (with a printed reason) when it cannot.
    bool start();

signals:
    void finished(int exitCode);

private:
    void onCommand(const QByteArray& word);
    void end(int exitCode, const QString& why);

    GlimmerOptions options_;
    GlimmerLog& log_;
    ControlChannel control_;
    State state_ = State::WaitingForController;
    QTimer connectTimer_;
    QTimer dropTimer_;
    QTimer lingerTimer_;
    QTimer waitTimer_;
    int ratio_ = 0;
    bool ending_ = false;
};
