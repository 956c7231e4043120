#include "MiceAnnouncer.h"

#include "GlimmerLog.h"

#include "MiceMessage.h"

#include <QRandomGenerator>
#include <QTimer>

namespace {

constexpr int ConnectTimeoutMs = 3000;

} // namespace

MiceAnnouncer::MiceAnnouncer(const QString& friendlyName, quint16 rtspPort, GlimmerLog& log,
                             QObject* parent)
    : QObject(parent)
    , friendlyName_(friendlyName)
    , rtspPort_(rtspPort)
    , sourceId_(MiceMessage::SourceIdSize, '\0')
    , log_(log) {
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(sourceId_.data()),
                                          MiceMessage::SourceIdSize / 4);
    connect(&socket_, &QTcpSocket::connected, this, [this] {
        MiceMessage ready;
        ready.friendlyName = friendlyName_;
        ready.rtspPort = rtspPort_;
        ready.sourceId = sourceId_;
        socket_.write(ready.toBytes());
        delivered_ = true;
        log_.say(QStringLiteral("told %1:%2 that this PC is ready (SOURCE_READY)")
                     .arg(socket_.peerAddress().toString())
                     .arg(socket_.peerPort()));
    });
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this] {
        if (!delivered_ && !failureSaid_)
            log_.say(QStringLiteral("the display takes no SOURCE_READY (yet): %1")
                         .arg(socket_.errorString()));
        failureSaid_ = true;
    });
}

void MiceAnnouncer::announce(const QHostAddress& display, quint16 port) {
    if (delivered_ || socket_.state() != QAbstractSocket::UnconnectedState)
        return;
    socket_.connectToHost(display, port);
    QTimer::singleShot(ConnectTimeoutMs, this, [this] {
        if (socket_.state() == QAbstractSocket::ConnectingState) {
            if (!failureSaid_)
                log_.say(QStringLiteral("the display takes no SOURCE_READY (yet): no answer"));
            failureSaid_ = true;
            socket_.abort();
        }
    });
}

void MiceAnnouncer::stopProjection() {
    if (!delivered_ || socket_.state() != QAbstractSocket::ConnectedState)
        return;
    MiceMessage stop;
    stop.command = MiceMessage::StopProjection;
    stop.sourceId = sourceId_;
    socket_.write(stop.toBytes());
    socket_.flush();
    socket_.disconnectFromHost();
}
