#pragma once

#include "FormatChoice.h"
#include "KeepAlive.h"
#include "RtspConnection.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <memory>

// How the source plays its side of the exchange.
struct SourceSettings {
    SourceAbilities abilities;
    int sessionTimeoutS = 30;         // announced in the answer to SETUP
    int keepAliveMarginMs = 5000;     // a keep-alive goes out this long before the timeout
    int negotiationTimeoutMs = 10000; // from M1 to the display's PLAY
    QByteArray sessionId;             // empty: a random one
};

// What the media side needs once the display set the stream up.
struct StreamSetup {
    ChosenVideo video;
    AudioChoice audio = AudioChoice::None;
    QHostAddress sink;
    quint16 rtpPort = 0;
};

// The source's side of one Wi-Fi Display session on an accepted control
// connection: M1 to M5, the display's SETUP, PLAY, PAUSE and TEARDOWN, key
// frame requests (M13), and keep-alives (M16) both ways.
class WfdSourceSession : public QObject {
    Q_OBJECT
public:
    enum class State { Capabilities, Setup, Playing, Paused, TearingDown, Ended };

    WfdSourceSession(RtspConnection* connection, const SourceSettings& settings,
                     QObject* parent = nullptr);

    // Sends M1.
    void start();
    // Ask the display to pause, play again or end (M5 triggers); false when
    // the session is not in a state for it or an earlier one is still open.
    bool pause();
    bool resume();
    bool teardown();

    State state() const { return state_; }
    const StreamSetup& setup() const { return setup_; }
    RtspConnection* connection() const { return connection_; }

signals:
    // M4 was accepted: the media can be prepared.
    void formatChosen(const StreamSetup& setup);
    // The display's SETUP was answered: its RTP port is known.
    void streamSetUp(const StreamSetup& setup);
    // The display's PLAY (M7) was answered: send frames.
    void playRequested();
    // The display's PAUSE (M9) was answered: stop sending.
    void pauseRequested();
    // M13: the next frame is to be a key frame.
    void keyFrameRequested();
    // Once: the connection closed, the display tore the session down, a
    // keep-alive went unanswered, or the negotiation failed.
    void ended(const QString& reason, bool byTeardown);
    void logLine(const QString& line);

private:
    void onRequest(const RtspMessage& request);
    void answer(const RtspMessage& request, int status,
                const QList<QPair<QByteArray, QByteArray>>& headers = {});
    void sendM3();
    void onM3Answer(const RtspMessage& response);
    void sendM4();
    void trigger(const QByteArray& method);
    void onSetup(const RtspMessage& request);
    void sendKeepAlive();
    void checkTimers();
    void end(const QString& reason, bool byTeardown = false);
    bool sessionMatches(const RtspMessage& request) const;
    QByteArray sessionHeader() const;
    QByteArray presentationUrl() const;
    qint64 now() const { return clock_.elapsed(); }

    RtspConnection* connection_;
    SourceSettings settings_;
    State state_ = State::Capabilities;
    StreamSetup setup_;
    bool m1Answered_ = false;
    bool m2Answered_ = false;
    bool m3Sent_ = false;
    bool setUp_ = false;
    QByteArray pendingTrigger_; // a trigger the display has not acted on yet
    QByteArray sessionId_;
    QElapsedTimer clock_;
    std::unique_ptr<KeepAlive> keepAlive_;
    QTimer timer_;
};

Q_DECLARE_METATYPE(StreamSetup)
