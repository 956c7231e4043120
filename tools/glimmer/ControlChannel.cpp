#include "ControlChannel.h"

#include "GlimmerLog.h"

#include <QLocalSocket>

ControlChannel::ControlChannel(GlimmerLog& log, QObject* parent)
    : QObject(parent)
    , log_(log) {
    connect(&server_, &QLocalServer::newConnection, this, &ControlChannel::onNewConnection);
}

bool ControlChannel::listen(const QString& name) {
    // A name left behind by a program that died would block the server.
    QLocalServer::removeServer(name);
    if (!server_.listen(name)) {
        log_.say(QStringLiteral("cannot open the control server %1: %2")
                     .arg(name, server_.errorString()));
        return false;
    }
    log_.say(QStringLiteral("listening %1").arg(name));
    return true;
}

void ControlChannel::onNewConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        if (controller_) {
            log_.say(QStringLiteral("refused a second controller"));
            socket->disconnectFromServer();
            socket->deleteLater();
            continue;
        }
        controller_ = socket;
        lines_ = ControlLineReader();
        log_.say(QStringLiteral("controller connected"));
        connect(socket, &QLocalSocket::readyRead, this, &ControlChannel::onReadyRead);
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            if (controller_ != socket)
                return;
            controller_ = nullptr;
            socket->deleteLater();
            emit controllerLeft();
        });
        for (const QByteArray& line : qAsConst(waiting_))
            write(line);
        waiting_.clear();
        emit controllerConnected();
        if (socket->bytesAvailable() > 0)
            onReadyRead();
    }
}

void ControlChannel::onReadyRead() {
    if (!controller_)
        return;
    lines_.append(controller_->readAll());
    QByteArray line;
    while (lines_.takeLine(line)) {
        log_.say(QStringLiteral("command %1").arg(QString::fromLatin1(line)));
        emit command(line);
        if (!controller_)
            return;
    }
}

void ControlChannel::report(const QByteArray& event) {
    log_.say(QStringLiteral("event %1").arg(QString::fromUtf8(event)));
    if (controller_)
        write(event);
    else
        waiting_.append(event);
}

void ControlChannel::reportError(const QString& text) {
    QString oneLine = text;
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    report("castError " + oneLine.toUtf8());
}

void ControlChannel::write(const QByteArray& line) {
    controller_->write(line + "\r\n");
    controller_->flush();
}

void ControlChannel::close() {
    if (controller_) {
        controller_->flush();
        controller_->disconnect(this);
        controller_->disconnectFromServer();
    }
    server_.close();
}
