#include "StdinCommands.h"

#include <unistd.h>

StdinCommands::StdinCommands(QObject* parent)
    : QObject(parent)
    , notifier_(STDIN_FILENO, QSocketNotifier::Read) {
    connect(&notifier_, &QSocketNotifier::activated, this, &StdinCommands::onReadable);
}

void StdinCommands::onReadable() {
    char chunk[512];
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got <= 0) {
        notifier_.setEnabled(false); // the end of the input: no more commands
        return;
    }
    buffer_.append(chunk, int(got));
    int end = 0;
    while ((end = buffer_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(buffer_.left(end)).simplified();
        buffer_.remove(0, end + 1);
        if (!line.isEmpty())
            emit command(line.split(QLatin1Char(' ')));
    }
    if (buffer_.size() > 4096)
        buffer_.clear();
}
