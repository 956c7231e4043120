#pragma once

#include "ControlChannel.h"
#include "EncoderChoice.h"
#include "GlimmerOptions.h"

#include "WfdSourceSession.h"

#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <memory>

class CursorSource;
class GlimmerLog;
class InputHost;
class MiceAnnouncer;
class ScreenSource;
class ScreenStreamer;

// The mirroring program at work: the control channel to the client, the
// display's control connection (TCP 7236, the display at -i only), the
// stream, remote input and the cursor. The display may go and come back
// within the return wait; "stop" tears the session down and ends.
class Mirror : public QObject {
    Q_OBJECT
public:
    Mirror(const GlimmerOptions& options, GlimmerLog& log, QObject* parent = nullptr);
    ~Mirror() override;

    // Opens the control server and the display's port and checks that there
    // is a screen and an encoder. A failure is reported (castError) and ends
    // the program through finished().
    void start();
    // As "stop" from the controller: TEARDOWN, then the end.
    void stop(const QString& why);

signals:
    void finished(int exitCode);

private:
    bool prepare(QString* error);
    void onSourceReady();
    void onNewConnection();
    void onStreamSetUp(const StreamSetup& setup);
    void onPlayRequested();
    void onPauseRequested();
    void onFramesFlowing();
    void onSessionEnded(const QString& reason, bool byTeardown);
    void onCommand(const QByteArray& word);
    void fail(const QString& text);
    void end(int exitCode, const QString& why);
    void dropStream();

    GlimmerOptions options_;
    GlimmerLog& log_;
    ControlChannel control_;
    QTcpServer server_;
    std::unique_ptr<ScreenSource> source_;
    EncoderChoice encoder_;
    std::unique_ptr<WfdSourceSession> session_;
    std::unique_ptr<ScreenStreamer> streamer_;
    std::unique_ptr<InputHost> input_;
    std::unique_ptr<CursorSource> cursor_;
    std::unique_ptr<MiceAnnouncer> mice_;
    QTimer connectWait_;
    QTimer miceDelay_;
    QTimer returnWait_;
    QTimer stopWait_;
    bool castConnected_ = false; // castConnected was reported for this session
    bool resuming_ = false;
    bool stopping_ = false;
    bool failing_ = false;
    bool ending_ = false;
};
