#pragma once

#include <QFile>
#include <QMutex>
#include <QString>

// What the program has to say: one line on standard output ("glimmer: ...")
// and the same line, with the time, appended to the log file. The library
// threads of remote input write here too.
class GlimmerLog {
public:
    // Opens (and, past 1 MiB, rotates) the file; a file that cannot be
    // written leaves the log on standard output only, saying so there.
    explicit GlimmerLog(const QString& file);

    void say(const QString& line);

private:
    QMutex mutex_;
    QFile file_;
};
