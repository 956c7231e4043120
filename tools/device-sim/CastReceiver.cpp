#include "CastReceiver.h"

#include "CastReport.h"
#include "CastWindow.h"
#include "EventLog.h"
#include "RemoteInputClient.h"
#include "SinkPipeline.h"

#include "MiceMessage.h"
#include "RtspConnection.h"
#include "WfdSinkSession.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QTcpSocket>

namespace {

// The mirroring program starts after the cast reply: keep trying this long.
constexpr int ConnectForMs = 15000;
constexpr int RetryEveryMs = 200;
constexpr int TapDelayMs = 1000;

} // namespace

CastReceiver::CastReceiver(const QHostAddress& address, const QString& deviceName,
                           const SinkOptions& options, EventLog& log, QObject* parent)
    : QObject(parent)
    , address_(address)
    , name_(deviceName)
    , options_(options)
    , log_(log)
    , report_(std::make_unique<CastReport>(options.reportFile))
    // A display told by SOURCE_READY has no cast answer to take these from.
    , inputPort_(options.inputPort)
    , screen_(options.screen) {
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &CastReceiver::tryConnect);
    connect(&mice_, &QTcpServer::newConnection, this, &CastReceiver::onMiceConnection);
}

CastReceiver::~CastReceiver() {
    session_.reset();
    pipeline_.reset();
}

bool CastReceiver::start(QString* error) {
    if (!options_.reportFile.isEmpty() && !report_->isOpen()) {
        *error =
            QStringLiteral("cannot write %1: %2").arg(options_.reportFile, report_->errorString());
        return false;
    }
    if (!options_.framesDir.isEmpty() && !QDir().mkpath(options_.framesDir)) {
        *error = QStringLiteral("cannot make %1").arg(options_.framesDir);
        return false;
    }
    if (options_.window && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        window_ = std::make_unique<CastWindow>(name_, options_.windowGeometry);
        window_->showWaiting(QStringLiteral("%1\nwaiting for a cast").arg(name_));
    }
    if (options_.viaMice) {
        if (!mice_.listen(address_, MiceMessage::SinkPort)) {
            *error = QStringLiteral("cannot listen for SOURCE_READY on %1:%2: %3")
                         .arg(address_.toString())
                         .arg(MiceMessage::SinkPort)
                         .arg(mice_.errorString());
            return false;
        }
    }
    if (!options_.sourceAddress.isNull())
        castAccepted(options_.sourceAddress, options_.sourcePort, options_.inputPort,
                     options_.screen);
    return true;
}

void CastReceiver::castAccepted(const QHostAddress& pc, quint16 port, quint16 inputPort,
                                const QSize& screen) {
    pc_ = pc;
    port_ = port;
    inputPort_ = inputPort != 0 ? inputPort : options_.inputPort;
    screen_ = screen.isValid() ? screen : options_.screen;
    if (options_.viaMice)
        return; // the PC says when it is ready
    if (session_) {
        log_.event(QStringLiteral("cast-sink busy: a cast is being received"));
        return;
    }
    connecting_.start();
    log_.event(QStringLiteral("cast-sink connecting %1:%2").arg(pc.toString()).arg(port));
    tryConnect();
}

void CastReceiver::tryConnect() {
    auto* socket = new QTcpSocket(this);
    // From the display's own address: the PC accepts only that one.
    if (address_ != QHostAddress(QHostAddress::AnyIPv4))
        socket->bind(address_, 0);
    connect(socket, &QTcpSocket::connected, this, [this, socket] { onConnected(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
        socket->deleteLater();
        if (session_)
            return;
        if (connecting_.elapsed() < ConnectForMs) {
            retry_.start(RetryEveryMs);
        } else {
            log_.event(QStringLiteral("cast-sink failed no mirroring program at %1:%2")
                           .arg(pc_.toString())
                           .arg(port_));
        }
    });
    socket->connectToHost(pc_, port_);
}

void CastReceiver::onMiceConnection() {
    while (QTcpSocket* socket = mice_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            MiceMessage message;
            int consumed = 0;
            QString why;
            const QByteArray bytes = socket->peek(4096);
            const auto status = MiceMessage::read(bytes, message, consumed, &why);
            if (status == MiceMessage::ReadStatus::NeedMore)
                return;
            socket->read(consumed);
            if (status == MiceMessage::ReadStatus::Invalid) {
                log_.event(QStringLiteral("cast-sink bad-mice %1").arg(why));
                socket->abort();
                return;
            }
            if (message.command == MiceMessage::StopProjection) {
                log_.event(QStringLiteral("cast-sink stop-projection"));
                return;
            }
            log_.event(QStringLiteral("cast-sink source-ready %1 port=%2 name=%3")
                           .arg(socket->peerAddress().toString())
                           .arg(message.rtspPort)
                           .arg(EventLog::oneLine(message.friendlyName)));
            pc_ = QHostAddress(socket->peerAddress().toIPv4Address());
            port_ = message.rtspPort;
            connecting_.start();
            tryConnect();
        });
    }
}

void CastReceiver::onConnected(QTcpSocket* socket) {
    socket->disconnect(this);
    if (session_) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    log_.event(QStringLiteral("cast-sink connected %1:%2").arg(pc_.toString()).arg(port_));
    event(QStringLiteral("connected %1:%2").arg(pc_.toString()).arg(port_));

    pipeline_ = std::make_unique<SinkPipeline>(address_);
    QString error;
    if (!pipeline_->start(&error)) {
        log_.event(QStringLiteral("cast-sink failed %1").arg(error));
        pipeline_.reset();
        socket->abort();
        socket->deleteLater();
        return;
    }
    connect(pipeline_.get(), &SinkPipeline::frame, this, &CastReceiver::onFrame);
    connect(pipeline_.get(), &SinkPipeline::packets, this,
            [this](double at, int count, qint64 bytes) { report_->packets(at, count, bytes); });
    connect(pipeline_.get(), &SinkPipeline::soundDecoded, this,
            [this](int buffers) { report_->sound(CastReport::nowMs(), buffers); });
    connect(pipeline_.get(), &SinkPipeline::failed, this, [this](const QString& reason) {
        log_.event(QStringLiteral("cast-sink failed %1").arg(EventLog::oneLine(reason)));
    });

    SinkSettings settings;
    VideoFormats::parse(options_.videoFormats, settings.video);
    AudioCodecs::parse(options_.audioCodecs, settings.audio);
    settings.rtpPort = pipeline_->port();
    settings.keepAliveMs = options_.keepAliveMs;
    auto* connection = new RtspConnection(socket);
    session_ = std::make_unique<WfdSinkSession>(connection, settings);
    connection->setParent(session_.get());
    connect(session_.get(), &WfdSinkSession::formatSet, this,
            [this](const ChosenVideo& video, AudioChoice audio, const QByteArray&) {
                picture_ = video.mode.size();
                const QString line =
                    QStringLiteral("format %1x%2@%3 %4 audio=%5 rtp=%6")
                        .arg(video.mode.width)
                        .arg(video.mode.height)
                        .arg(video.mode.fps)
                        .arg(video.profile == ChosenVideo::ConstrainedHigh ? QStringLiteral("CHP")
                                                                           : QStringLiteral("CBP"))
                        .arg(audio == AudioChoice::Aac    ? QStringLiteral("aac")
                             : audio == AudioChoice::Lpcm ? QStringLiteral("lpcm")
                                                          : QStringLiteral("none"))
                        .arg(pipeline_ ? pipeline_->port() : 0);
                log_.event(QStringLiteral("cast-sink ") + line);
                event(line);
            });
    connect(session_.get(), &WfdSinkSession::playing, this, [this] {
        log_.event(QStringLiteral("cast-sink playing"));
        event(QStringLiteral("playing"));
        if (!input_) {
            input_ = std::make_unique<RemoteInputClient>(address_);
            connect(input_.get(), &RemoteInputClient::connected, this, [this] {
                log_.event(QStringLiteral("cast-sink input-connected"));
                event(QStringLiteral("input-connected"));
            });
            connect(input_.get(), &RemoteInputClient::cursorMoved, this, [this](int x, int y) {
                report_->line(QStringLiteral("cursor"), CastReport::nowMs(),
                              QStringLiteral("pos %1 %2").arg(x).arg(y));
            });
            connect(input_.get(), &RemoteInputClient::cursorShape, this,
                    [this](const QString& name, int w, int h) {
                        report_->line(QStringLiteral("cursor"), CastReport::nowMs(),
                                      QStringLiteral("shape %1 %2 %3")
                                          .arg(EventLog::oneLine(name))
                                          .arg(w)
                                          .arg(h));
                    });
            input_->connectTo(pc_, inputPort_);
        }
    });
    connect(session_.get(), &WfdSinkSession::paused, this, [this] {
        log_.event(QStringLiteral("cast-sink paused"));
        event(QStringLiteral("paused"));
    });
    connect(
        session_.get(), &WfdSinkSession::ended, this,
        [this](const QString& reason) { endSession(reason); }, Qt::QueuedConnection);
}

void CastReceiver::onFrame(const QImage& picture, double arrivalMs, bool key) {
    ++frames_;
    report_->frame(frames_, arrivalMs, picture, key);
    if (frames_ == 1) {
        log_.event(QStringLiteral("cast-sink first-picture %1x%2")
                       .arg(picture.width())
                       .arg(picture.height()));
        if (options_.tap) {
            QTimer::singleShot(TapDelayMs, this, [this] {
                if (!input_)
                    return;
                input_->setGeometry(picture_, screen_.isValid() ? screen_ : picture_);
                input_->tap(options_.tapAt);
                log_.event(QStringLiteral("cast-sink tapped %1,%2")
                               .arg(options_.tapAt.x())
                               .arg(options_.tapAt.y()));
            });
        }
    }
    if (window_)
        window_->show(picture);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!options_.framesDir.isEmpty() && (lastSavedMs_ < 0 || now - lastSavedMs_ >= 1000)) {
        lastSavedMs_ = now;
        picture.save(QStringLiteral("%1/frame-%2.png")
                         .arg(options_.framesDir)
                         .arg(frames_, 5, 10, QLatin1Char('0')));
    }
}

void CastReceiver::endSession(const QString& reason) {
    log_.event(QStringLiteral("cast-sink ended %1").arg(EventLog::oneLine(reason)));
    event(QStringLiteral("ended %1").arg(reason));
    session_.reset();
    pipeline_.reset();
    input_.reset();
    if (window_)
        window_->showWaiting(QStringLiteral("%1\nthe cast ended").arg(name_));
}

void CastReceiver::command(const QStringList& words) {
    if (words.isEmpty() || !session_)
        return;
    const QString& verb = words.first();
    QPoint point;
    if (words.size() == 3)
        point = QPoint(words.at(1).toInt(), words.at(2).toInt());
    if (input_)
        input_->setGeometry(picture_, screen_.isValid() ? screen_ : picture_);
    if (verb == QLatin1String("tap") && input_) {
        input_->tap(point);
    } else if (verb == QLatin1String("press") && input_) {
        input_->press(point);
    } else if (verb == QLatin1String("release") && input_) {
        input_->release();
    } else if (verb == QLatin1String("idr")) {
        session_->requestKeyFrame();
    } else if (verb == QLatin1String("teardown")) {
        session_->teardown();
    } else if (verb == QLatin1String("deaf")) {
        session_->setDeaf(true);
    } else {
        log_.event(QStringLiteral("cast-sink unknown-command %1").arg(verb));
        return;
    }
    log_.event(QStringLiteral("cast-sink did %1").arg(words.join(QLatin1Char(' '))));
}

void CastReceiver::event(const QString& words) {
    report_->line(QStringLiteral("event"), CastReport::nowMs(), EventLog::oneLine(words));
}
