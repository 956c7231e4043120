#include "RemoteInputClient.h"

#include <FrameReassembler.h>
#include <TCPFrame.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

RemoteInputClient::RemoteInputClient(const QHostAddress& from, QObject* parent)
    : QObject(parent)
    , from_(from)
    , frames_(std::make_unique<Fingo::FrameReassembler>())
    , started_(QDateTime::currentMSecsSinceEpoch()) {
    connect(&socket_, &QTcpSocket::connected, this, &RemoteInputClient::connected);
    connect(&socket_, &QTcpSocket::readyRead, this, &RemoteInputClient::onReadyRead);
    connect(&socket_, &QTcpSocket::errorOccurred, this,
            [this] { emit lost(socket_.errorString()); });
}

RemoteInputClient::~RemoteInputClient() = default;

void RemoteInputClient::connectTo(const QHostAddress& pc, quint16 port) {
    socket_.abort();
    // From the display's own address, as a device's connection would come.
    if (!from_.isNull() && from_ != QHostAddress(QHostAddress::AnyIPv4))
        socket_.bind(from_, 0);
    socket_.connectToHost(pc, port);
}

void RemoteInputClient::setGeometry(const QSize& picture, const QSize& screen) {
    picture_ = picture;
    screen_ = screen;
}

void RemoteInputClient::touch(const char* action, const QPoint& onPicture) {
    double x = onPicture.x();
    double y = onPicture.y();
    if (picture_.isValid() && screen_.isValid()) {
        x = x * screen_.width() / picture_.width();
        y = y * screen_.height() / picture_.height();
    }
    QJsonObject pointer{
        {QStringLiteral("pointerId"), 0},
        {QStringLiteral("x"), x},
        {QStringLiteral("y"), y},
        {QStringLiteral("eventTime"), qint64(QDateTime::currentMSecsSinceEpoch() - started_)},
        {QStringLiteral("action"), QString::fromLatin1(action)}};
    QJsonObject message{{QStringLiteral("type"), QStringLiteral("motion_event")},
                        {QStringLiteral("motion_event"), QJsonArray{pointer}}};
    const QByteArray json = QJsonDocument(message).toJson(QJsonDocument::Compact);
    const std::string frame = Fingo::TCPFrame::encode(std::string(json.constData(), json.size()));
    socket_.write(frame.data(), qint64(frame.size()));
    socket_.flush();
}

void RemoteInputClient::tap(const QPoint& onPicture) {
    touch("action_down", onPicture);
    touch("action_up", onPicture);
}

void RemoteInputClient::press(const QPoint& onPicture) {
    held_ = onPicture;
    touch("action_down", onPicture);
}

void RemoteInputClient::release() {
    if (held_.x() < 0)
        return;
    touch("action_up", held_);
    held_ = QPoint(-1, -1);
}

void RemoteInputClient::onReadyRead() {
    while (socket_.bytesAvailable() > 0) {
        if (frames_->isFull())
            frames_->clear(); // a message larger than any the PC sends
        const qint64 read = socket_.read(frames_->freeSpace(), qint64(frames_->freeSize()));
        if (read <= 0)
            return;
        frames_->commit(size_t(read));
        std::string text;
        while (frames_->cutFrame(text)) {
            const QJsonObject message =
                QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
            const QString type = message.value(QStringLiteral("type")).toString();
            if (type == QLatin1String("cursor_pos"))
                emit cursorMoved(message.value(QStringLiteral("pos_x")).toInt(),
                                 message.value(QStringLiteral("pos_y")).toInt());
            else if (type == QLatin1String("cursor_shape"))
                emit cursorShape(message.value(QStringLiteral("cursor_shape")).toString(),
                                 message.value(QStringLiteral("width")).toInt(),
                                 message.value(QStringLiteral("height")).toInt());
        }
    }
}
