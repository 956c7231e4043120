#pragma once

#include "FormatChoice.h"
#include "RtspConnection.h"

#include <QObject>
#include <QTimer>

// What a display offers and where it receives.
struct SinkSettings {
    VideoFormats video;
    AudioCodecs audio;
    quint16 rtpPort = 0;
    int keepAliveMs = 0; // the display's own keep-alives; 0: none
};

// The display's side of a Wi-Fi Display session on a control connection it
// opened to the source: answers M1, M3, M4, M5 and M16, sends M2, and SETUP,
// PLAY, PAUSE and TEARDOWN when the source triggers them.
class WfdSinkSession : public QObject {
    Q_OBJECT
public:
    enum class State { Capabilities, Ready, Playing, Paused, Ended };

    WfdSinkSession(RtspConnection* connection, const SinkSettings& settings,
                   QObject* parent = nullptr);

    // Asks for a key frame (M13).
    void requestKeyFrame();
    // The display leaves on its own: TEARDOWN (M8), then the connection ends.
    void teardown();
    // Stops answering keep-alives (a display that hangs).
    void setDeaf(bool deaf) { deaf_ = deaf; }

    State state() const { return state_; }
    RtspConnection* connection() const { return connection_; }

    // A one-entry video format of M4 as a mode; false when it names none.
    static bool readChosen(const QByteArray& value, ChosenVideo& chosen);

signals:
    // M4: the format, audio and URL the source chose.
    void formatSet(const ChosenVideo& video, AudioChoice audio, const QByteArray& url);
    void playing(); // PLAY answered
    void paused();  // PAUSE answered
    void keepAliveAnswered();
    void ended(const QString& reason);
    void logLine(const QString& line);

private:
    void onRequest(const RtspMessage& request);
    void answer(const RtspMessage& request, int status, const QByteArray& body = QByteArray());
    void onTrigger(const QByteArray& method);
    void send(const QByteArray& method, std::function<void(const RtspMessage&)> then);
    void end(const QString& reason);

    RtspConnection* connection_;
    SinkSettings settings_;
    State state_ = State::Capabilities;
    QByteArray url_;
    QByteArray session_;
    bool deaf_ = false;
    QTimer keepAlive_;
};
