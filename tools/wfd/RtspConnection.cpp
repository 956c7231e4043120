#include "RtspConnection.h"

#include <QTcpSocket>

RtspConnection::RtspConnection(QTcpSocket* socket, const RtspLimits& limits, QObject* parent)
    : QObject(parent)
    , socket_(socket)
    , limits_(limits)
    , peerAddress_(socket->peerAddress())
    , peerPort_(socket->peerPort())
    , localAddress_(socket->localAddress())
    , localPort_(socket->localPort()) {
    socket->setParent(this);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &RtspConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &RtspConnection::onDisconnected);
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            finish(QStringLiteral("the peer closed the connection"));
        else
            finish(socket_ ? socket_->errorString() : QStringLiteral("socket error"));
    });
    // Bytes that came before the connection was handed over.
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &RtspConnection::onReadyRead, Qt::QueuedConnection);
}

RtspConnection::~RtspConnection() {
    if (socket_)
        socket_->disconnect(this);
}

bool RtspConnection::isOpen() const {
    return !finished_ && socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void RtspConnection::sendRequest(RtspMessage request, ResponseHandler onResponse) {
    if (!isOpen())
        return;
    const int cseq = nextCSeq_++;
    request.setHeader("CSeq", QByteArray::number(cseq));
    if (onResponse)
        pending_.insert(cseq, std::move(onResponse));
    emit messageTraced(request, true);
    socket_->write(request.toBytes());
}

void RtspConnection::sendResponse(const RtspMessage& response) {
    if (!isOpen())
        return;
    emit messageTraced(response, true);
    socket_->write(response.toBytes());
}

void RtspConnection::close(const QString& reason) {
    finish(reason, true);
}

void RtspConnection::onReadyRead() {
    if (finished_ || !socket_)
        return;
    buffer_ += socket_->readAll();
    while (!finished_) {
        const RtspReadResult result = readRtspMessage(buffer_, limits_);
        if (result.status == RtspReadResult::Status::NeedMore)
            return;
        if (result.status == RtspReadResult::Status::Invalid) {
            finish(QStringLiteral("unreadable message from the peer: %1").arg(result.error));
            return;
        }
        buffer_.remove(0, result.consumed);
        const RtspMessage& message = result.message;
        emit messageTraced(message, false);
        if (message.isRequest()) {
            emit requestReceived(message);
            continue;
        }
        const auto handler = pending_.find(message.cseq());
        if (handler == pending_.end())
            continue; // a late answer to a request nobody waits for
        const ResponseHandler onResponse = std::move(handler.value());
        pending_.erase(handler);
        onResponse(message);
    }
}

void RtspConnection::onDisconnected() {
    finish(QStringLiteral("the peer closed the connection"));
}

void RtspConnection::finish(const QString& reason, bool graceful) {
    if (finished_)
        return;
    finished_ = true;
    pending_.clear();
    if (socket_) {
        socket_->disconnect(this);
        // What was written (a last answer) still leaves on a graceful close.
        if (graceful)
            socket_->disconnectFromHost();
        else
            socket_->abort();
    }
    emit closed(reason);
}
