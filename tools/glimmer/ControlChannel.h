#pragma once

#include "cast/ControlLineReader.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QStringList>

class GlimmerLog;

// The local control server the client steers the program through: one
// controller at a time, command lines in, event lines out, each ended by
// CR LF. Lines written before the controller came wait for it.
class ControlChannel : public QObject {
    Q_OBJECT
public:
    ControlChannel(GlimmerLog& log, QObject* parent = nullptr);

    // Opens the server; false (logged) when it cannot.
    bool listen(const QString& name);
    // "castConnected", "castPaused", ...: sent now, or when the controller comes.
    void report(const QByteArray& event);
    // "castError TEXT": a failure the user should read (one line).
    void reportError(const QString& text);
    bool hasController() const { return controller_ != nullptr; }
    // Writes what is queued and closes the server.
    void close();

signals:
    void controllerConnected();
    // "pause", "resume", "changeAspectRatio", "stop", or anything else.
    void command(const QByteArray& word);
    void controllerLeft();

private:
    void onNewConnection();
    void onReadyRead();
    void write(const QByteArray& line);

    GlimmerLog& log_;
    QLocalServer server_;
    QPointer<QLocalSocket> controller_;
    ControlLineReader lines_;
    QList<QByteArray> waiting_;
};
