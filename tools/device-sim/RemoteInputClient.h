#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QTcpSocket>

#include <memory>

namespace Fingo {
class FrameReassembler;
}

// The display's side of remote input: a connection from its address to the
// PC's remote-input port, touches and keys out as framed JSON, the PC's
// cursor in. Points are given on the received picture and sent in the PC's
// screen pixels (the picture stretched over the screen).
class RemoteInputClient : public QObject {
    Q_OBJECT
public:
    RemoteInputClient(const QHostAddress& from, QObject* parent = nullptr);
    ~RemoteInputClient() override;

    void connectTo(const QHostAddress& pc, quint16 port);
    bool isConnected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    void setGeometry(const QSize& picture, const QSize& screen);

    // A finger down and up at a point of the picture.
    void tap(const QPoint& onPicture);
    // A finger down (and held) at a point of the picture.
    void press(const QPoint& onPicture);
    void release();

signals:
    void connected();
    void cursorMoved(int x, int y);
    void cursorShape(const QString& name, int width, int height);
    void lost(const QString& reason);

private:
    void touch(const char* action, const QPoint& onPicture);
    void onReadyRead();

    QHostAddress from_;
    QTcpSocket socket_;
    std::unique_ptr<Fingo::FrameReassembler> frames_;
    QSize picture_;
    QSize screen_;
    QPoint held_{-1, -1};
    qint64 started_ = 0;
};
