#pragma once

#include "RtspReader.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <functional>

// One RTSP control connection, either side: frames what arrives into
// messages (within the limits), numbers outgoing requests and hands each
// response to the callback of its request. Anything unreadable closes the
// connection with a reason.
class RtspConnection : public QObject {
    Q_OBJECT
public:
    using ResponseHandler = std::function<void(const RtspMessage&)>;

    // Takes the connected socket over.
    explicit RtspConnection(QTcpSocket* socket, const RtspLimits& limits = RtspLimits(),
                            QObject* parent = nullptr);
    ~RtspConnection() override;

    // Sends a request with the next CSeq; `onResponse` gets its answer.
    void sendRequest(RtspMessage request, ResponseHandler onResponse = ResponseHandler());
    void sendResponse(const RtspMessage& response);
    // Ends the connection; `closed` follows with the reason.
    void close(const QString& reason);

    bool isOpen() const;
    QHostAddress peerAddress() const { return peerAddress_; }
    quint16 peerPort() const { return peerPort_; }
    QHostAddress localAddress() const { return localAddress_; }
    quint16 localPort() const { return localPort_; }
    QTcpSocket* socket() const { return socket_; }

signals:
    void requestReceived(const RtspMessage& request);
    // Every message in and out, for logs: `outgoing` true for what was sent.
    void messageTraced(const RtspMessage& message, bool outgoing);
    // Once, when the connection ended: the peer left, a read failed, the
    // peer broke the protocol, or close() was called.
    void closed(const QString& reason);

private:
    void onReadyRead();
    void onDisconnected();
    void finish(const QString& reason, bool graceful = false);

    QPointer<QTcpSocket> socket_;
    RtspLimits limits_;
    QByteArray buffer_;
    int nextCSeq_ = 1;
    QHash<int, ResponseHandler> pending_;
    QHostAddress peerAddress_;
    quint16 peerPort_ = 0;
    QHostAddress localAddress_;
    quint16 localPort_ = 0;
    bool finished_ = false;
};
