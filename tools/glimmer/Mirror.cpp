#include "Mirror.h"

#include "GlimmerLog.h"
#include "InputHost.h"
#include "MiceAnnouncer.h"
#include "ScreenStreamer.h"
#include "platform/CursorSource.h"
#include "platform/ScreenSource.h"

#include "MediaPipeline.h"
#include "MiceMessage.h"
#include "RtspConnection.h"

#include <QHostInfo>
#include <QThread>

namespace {

// Displays that wait to be told where to connect hear it after this long.
constexpr int MiceDelayMs = 3000;
// The display gets this long to answer TEARDOWN before the program ends anyway.
constexpr int StopWaitMs = 2000;
// A failure report gets this long to reach a controller that is still coming.
constexpr int ErrorGraceMs = 2000;

bool sameAddress(const QHostAddress& a, const QHostAddress& b) {
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

} // namespace

Mirror::Mirror(const GlimmerOptions& options, GlimmerLog& log, QObject* parent)
    : QObject(parent)
    , options_(options)
    , log_(log)
    , control_(log) {
    for (QTimer* timer : {&connectWait_, &miceDelay_, &returnWait_, &stopWait_})
        timer->setSingleShot(true);
    connect(&control_, &ControlChannel::command, this, &Mirror::onCommand);
    connect(&control_, &ControlChannel::controllerLeft, this,
            [this] { stop(QStringLiteral("the controller left")); });
    connect(&server_, &QTcpServer::newConnection, this, &Mirror::onNewConnection);
    connect(&connectWait_, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("the display did not connect within %1 s").arg(options_.connectWaitS));
    });
    // Told again every few seconds: a display may start listening late.
    connect(&miceDelay_, &QTimer::timeout, this, [this] {
        if (session_ || options_.displayAddress.isNull())
            return;
        mice_->announce(options_.displayAddress, MiceMessage::SinkPort);
        miceDelay_.start(MiceDelayMs);
    });
    connect(&returnWait_, &QTimer::timeout, this, [this] {
        end(0,
            QStringLiteral("the display did not come back within %1 s").arg(options_.returnWaitS));
    });
    connect(&stopWait_, &QTimer::timeout, this,
            [this] { end(0, QStringLiteral("stopped; the display did not answer TEARDOWN")); });
}

Mirror::~Mirror() {
    dropStream();
}

void Mirror::start() {
    if (!control_.listen(options_.serverName)) {
        end(1, QStringLiteral("no control server"));
        return;
    }
    QString error;
    if (!prepare(&error)) {
        fail(error);
        return;
    }
    // The port is taken now, so that a clash is said at once; displays are
    // let in once the screen is there (the desktop may ask the user first).
    if (!server_.listen(options_.listenAddress, options_.port)) {
        fail(QStringLiteral("port %1 is taken (%2): is another mirroring program running?")
                 .arg(options_.port)
                 .arg(server_.errorString()));
        return;
    }
    server_.pauseAccepting();
    ScreenSource::Request request;
    request.screen = options_.screen;
    request.remoteInput = options_.input && InputHost::needsPortalInput();
    request.tokenFile = GlimmerOptions::stateFolder() + QStringLiteral("/glimmer-screencast.token");
    source_ = ScreenSource::create(request, log_);
    connect(source_.get(), &ScreenSource::failed, this, [this](const QString& reason) {
        fail(reason.startsWith(QLatin1String("no screen"))
                 ? reason
                 : QStringLiteral("no screen to capture: %1").arg(reason));
    });
    connect(source_.get(), &ScreenSource::ready, this, &Mirror::onSourceReady);
    source_->open();
}

void Mirror::onSourceReady() {
    log_.say(QStringLiteral("screen: %1; encoder %2").arg(source_->describe(), encoder_.name));
    server_.resumeAccepting();
    log_.say(QStringLiteral("waiting for the display %1 on %2:%3")
                 .arg(options_.displayAddress.isNull() ? QStringLiteral("(any)")
                                                       : options_.displayAddress.toString(),
                      options_.listenAddress.toString())
                 .arg(options_.port));
    const QString name =
        options_.friendlyName.isEmpty() ? QHostInfo::localHostName() : options_.friendlyName;
    mice_ = std::make_unique<MiceAnnouncer>(name, options_.port, log_);
    miceDelay_.start(MiceDelayMs);
    connectWait_.start(options_.connectWaitS * 1000);

    QString error;
    if (options_.input && !source_->portalInput() && InputHost::needsPortalInput()) {
        // The library's own way (uinput) is closed here, and so is the portal's.
        const QString reason = QStringLiteral(
            "the display's touches cannot reach this desktop: /dev/uinput cannot be opened and "
            "the desktop portal offers no remote desktop");
        log_.say(reason);
        control_.reportError(reason);
    } else if (options_.input) {
        input_ = std::make_unique<InputHost>(log_);
        InputHost::Route route;
        route.screen = source_->size();
        route.portal = source_->portalInput();
        if (!input_->start(options_.fingoLibrary, options_.inputPort, route, &error)) {
            log_.say(error);
            input_.reset();
        }
    }
    if (input_ && !source_->desktopRect().isEmpty()) {
        cursor_ = CursorSource::create(source_->desktopRect());
        connect(cursor_.get(), &CursorSource::moved, input_.get(), &InputHost::cursorMoved);
        connect(cursor_.get(), &CursorSource::shapeChanged, input_.get(),
                &InputHost::cursorShapeChanged);
        if (!cursor_->start(&error)) {
            log_.say(QStringLiteral("the cursor is not sent: %1").arg(error));
            cursor_.reset();
        }
    } else if (input_) {
        log_.say(QStringLiteral("the cursor is not sent: the desktop does not tell it (the "
                                "picture shows it)"));
    }
}

bool Mirror::prepare(QString* error) {
    if (!MediaPipeline::initialise(error))
        return false;
    for (const char* element : {"mpegtsmux", "h264parse", "videobox"}) {
        if (!MediaPipeline::hasElement(element)) {
            *error = QStringLiteral("GStreamer lacks %1: install gstreamer1.0-plugins-good and "
                                    "gstreamer1.0-plugins-bad")
                         .arg(QLatin1String(element));
            return false;
        }
    }
    if (!MediaPipeline::hasElement(ScreenSource::captureElement())) {
        *error = QStringLiteral("no screen capture: install %1")
                     .arg(QLatin1String(ScreenSource::capturePackage()));
        return false;
    }
    return EncoderChoice::choose(options_.encoder, encoder_, error);
}

void Mirror::onNewConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        const QHostAddress peer = socket->peerAddress();
        const QString who = QStringLiteral("%1:%2").arg(peer.toString()).arg(socket->peerPort());
        if (!options_.displayAddress.isNull() && !sameAddress(peer, options_.displayAddress)) {
            log_.say(QStringLiteral("refused %1: only the display %2 may connect")
                         .arg(who, options_.displayAddress.toString()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (session_ || stopping_) {
            log_.say(QStringLiteral("refused %1: a display is connected already").arg(who));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        log_.say(QStringLiteral("display connected from %1").arg(who));
        connectWait_.stop();
        miceDelay_.stop();
        returnWait_.stop();

        SourceSettings settings;
        settings.abilities.screen = source_->size();
        settings.abilities.largest = options_.largest;
        settings.abilities.highProfile = encoder_.highProfile;
        settings.abilities.allow60 =
            options_.fps == 60 ||
            (options_.fps == 0 && (encoder_.hardware || QThread::idealThreadCount() >= 4));
        settings.sessionTimeoutS = options_.sessionTimeoutS;
        auto* connection = new RtspConnection(socket);
        connect(connection, &RtspConnection::messageTraced, this,
                [this](const RtspMessage& message, bool outgoing) {
                    log_.say(QStringLiteral("%1 %2").arg(outgoing ? QStringLiteral(">")
                                                                  : QStringLiteral("<"),
                                                         QString::fromLatin1(message.summary())));
                });
        session_ = std::make_unique<WfdSourceSession>(connection, settings);
        connection->setParent(session_.get());
        castConnected_ = false;
        resuming_ = false;
        connect(session_.get(), &WfdSourceSession::logLine, this,
                [this](const QString& line) { log_.say(line); });
        connect(session_.get(), &WfdSourceSession::streamSetUp, this, &Mirror::onStreamSetUp);
        connect(session_.get(), &WfdSourceSession::playRequested, this, &Mirror::onPlayRequested);
        connect(session_.get(), &WfdSourceSession::pauseRequested, this, &Mirror::onPauseRequested);
        connect(session_.get(), &WfdSourceSession::keyFrameRequested, this, [this] {
            if (streamer_)
                streamer_->requestKeyFrame();
        });
        connect(session_.get(), &WfdSourceSession::ended, this, &Mirror::onSessionEnded,
                Qt::QueuedConnection);
        session_->start();
    }
}

void Mirror::onStreamSetUp(const StreamSetup& setup) {
    dropStream();
    ScreenStreamer::Settings settings;
    const VideoMode& mode = setup.video.mode;
    settings.capture = source_->captureDescription(mode.fps);
    settings.screenSize = source_->size();
    settings.encoder = encoder_;
    settings.setup = setup;
    settings.kbit = options_.bitrateKbit > 0
                        ? options_.bitrateKbit
                        : EncoderChoice::defaultKbit(mode.width, mode.height, mode.fps);
    settings.audioDevice = options_.audioDevice;
    if (options_.audio == GlimmerOptions::Audio::None || setup.audio == AudioChoice::None) {
        log_.say(QStringLiteral("sound: none (%1)")
                     .arg(options_.audio == GlimmerOptions::Audio::None
                              ? QStringLiteral("--audio none")
                              : QStringLiteral("the display takes no AAC or LPCM")));
    } else if (setup.audio == AudioChoice::Lpcm) {
        log_.say(QStringLiteral("sound: none (the display takes only LPCM, which this program "
                                "does not send)"));
    } else if (!MediaPipeline::hasElement("avenc_aac")) {
        log_.say(
            QStringLiteral("sound: none (no AAC encoder: install gstreamer1.0-libav): video only"));
    } else if (options_.audio == GlimmerOptions::Audio::Tone) {
        settings.audio = true;
        settings.audioTone = true;
        log_.say(QStringLiteral("sound: AAC 48 kHz stereo, a test tone"));
    } else {
        QString why;
        settings.audio = ScreenStreamer::soundServerAvailable(options_.audioDevice, &why);
        log_.say(settings.audio
                     ? QStringLiteral("sound: AAC 48 kHz stereo from %1").arg(options_.audioDevice)
                     : QStringLiteral("sound: none (%1): video only").arg(why));
    }
    streamer_ = std::make_unique<ScreenStreamer>(settings);
    connect(streamer_.get(), &ScreenStreamer::framesFlowing, this, &Mirror::onFramesFlowing);
    connect(streamer_.get(), &ScreenStreamer::failed, this, [this](const QString& reason) {
        fail(QStringLiteral("the screen cannot be sent: %1").arg(reason));
    });
    log_.say(QStringLiteral("stream %1x%2@%3 at %4 kbit/s to %5:%6")
                 .arg(mode.width)
                 .arg(mode.height)
                 .arg(mode.fps)
                 .arg(settings.kbit)
                 .arg(setup.sink.toString())
                 .arg(setup.rtpPort));
}

void Mirror::onPlayRequested() {
    if (!streamer_)
        return;
    if (!castConnected_ && streamer_->packetsSent() == 0) {
        QString error;
        if (!streamer_->start(&error))
            fail(QStringLiteral("the screen cannot be sent: %1").arg(error));
        return;
    }
    resuming_ = true;
    streamer_->setFlowing(true);
}

void Mirror::onPauseRequested() {
    if (!streamer_)
        return;
    streamer_->setFlowing(false);
    control_.report("castPaused");
}

void Mirror::onFramesFlowing() {
    if (!castConnected_) {
        castConnected_ = true;
        control_.report("castConnected");
    } else if (resuming_) {
        resuming_ = false;
        control_.report("castResumed");
    }
}

void Mirror::onSessionEnded(const QString& reason, bool byTeardown) {
    log_.say(QStringLiteral("session ended: %1").arg(reason));
    const bool wasConnected = castConnected_;
    session_.reset();
    dropStream();
    if (stopping_) {
        end(0, QStringLiteral("stopped"));
        return;
    }
    if (!wasConnected) {
        fail(QStringLiteral("the display did not start the cast: %1").arg(reason));
        return;
    }
    castConnected_ = false;
    control_.report("castDisconnected");
    if (byTeardown)
        log_.say(QStringLiteral("the display ended the cast"));
    log_.say(QStringLiteral("waiting %1 s for the display to come back").arg(options_.returnWaitS));
    returnWait_.start(options_.returnWaitS * 1000);
}

void Mirror::onCommand(const QByteArray& word) {
    if (word == "stop") {
        stop(QStringLiteral("stop"));
    } else if (word == "pause") {
        if (!session_ || !session_->pause())
            log_.say(QStringLiteral("ignored pause: not playing"));
    } else if (word == "resume") {
        if (!session_ || !session_->resume())
            log_.say(QStringLiteral("ignored resume: not paused"));
    } else if (word == "changeAspectRatio") {
        if (streamer_ && session_ && session_->state() == WfdSourceSession::State::Playing) {
            const ScreenStreamer::Fit fit = streamer_->nextFit();
            log_.say(
                QStringLiteral("aspect ratio %1").arg(QLatin1String(ScreenStreamer::fitName(fit))));
        } else {
            log_.say(QStringLiteral("ignored changeAspectRatio: not playing"));
        }
    } else {
        log_.say(QStringLiteral("ignored %1").arg(QString::fromLatin1(word)));
    }
}

void Mirror::stop(const QString& why) {
    if (stopping_ || ending_)
        return;
    stopping_ = true;
    log_.say(QStringLiteral("stopping (%1)").arg(why));
    if (mice_)
        mice_->stopProjection();
    if (!session_) {
        end(0, why);
        return;
    }
    stopWait_.start(StopWaitMs);
    session_->teardown();
}

void Mirror::fail(const QString& text) {
    if (ending_ || failing_)
        return;
    failing_ = true;
    log_.say(QStringLiteral("error: %1").arg(text));
    control_.reportError(text);
    if (session_) {
        session_->disconnect(this);
        session_->teardown();
    }
    dropStream();
    // Give a controller that is still connecting the chance to read it.
    if (control_.hasController())
        end(1, text);
    else
        QTimer::singleShot(ErrorGraceMs, this, [this, text] { end(1, text); });
    connect(&control_, &ControlChannel::controllerConnected, this,
            [this, text] { QTimer::singleShot(100, this, [this, text] { end(1, text); }); });
}

void Mirror::dropStream() {
    streamer_.reset();
}

void Mirror::end(int exitCode, const QString& why) {
    if (ending_)
        return;
    ending_ = true;
    for (QTimer* timer : {&connectWait_, &miceDelay_, &returnWait_, &stopWait_})
        timer->stop();
    cursor_.reset();
    if (input_)
        input_->stop();
    dropStream();
    session_.reset();
    server_.close();
    log_.say(QStringLiteral("exit %1 (%2)").arg(exitCode).arg(why));
    control_.close();
    emit finished(exitCode);
}
