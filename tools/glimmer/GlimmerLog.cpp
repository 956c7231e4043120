#include "GlimmerLog.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

constexpr qint64 RotateAtBytes = 1024 * 1024;

} // namespace

GlimmerLog::GlimmerLog(const QString& file) {
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    QDir().mkpath(info.absolutePath());
    if (info.exists() && info.size() > RotateAtBytes) {
        QFile::remove(file + QStringLiteral(".1"));
        QFile::rename(file, file + QStringLiteral(".1"));
    }
    file_.setFileName(file);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        std::fprintf(stderr, "glimmer: cannot write the log %s: %s\n", qPrintable(file),
                     qPrintable(file_.errorString()));
}

void GlimmerLog::say(const QString& line) {
    const QByteArray text = QStringLiteral("glimmer: %1\n").arg(line).toUtf8();
    QMutexLocker lock(&mutex_);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
    if (file_.isOpen()) {
        file_.write(QDateTime::currentDateTime()
                        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz "))
                        .toUtf8() +
                    text);
        file_.flush();
    }
}
