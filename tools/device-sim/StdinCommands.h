#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QStringList>

// Lines from standard input, split into words: how a test steers a running
// simulator (--commands).
class StdinCommands : public QObject {
    Q_OBJECT
public:
    explicit StdinCommands(QObject* parent = nullptr);

signals:
    void command(const QStringList& words);

private:
    void onReadable();

    QSocketNotifier notifier_;
    QByteArray buffer_;
};
