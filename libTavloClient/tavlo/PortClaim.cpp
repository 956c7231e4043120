#include "tavlo/PortClaim.h"

#include "tavlo/platform/PortScope.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>

namespace {

// A note is two short lines: the holder's process id and its name.
constexpr qint64 MaxNoteSize = 512;

} // namespace

PortClaim::PortClaim(quint16 port, const QString& holderName)
    : holderName_(holderName) {
    const QString scope = PortScope::current();
    base_ = QDir::tempPath() + QStringLiteral("/tavlo-port%1").arg(port) +
            (scope.isEmpty() ? QString() : QLatin1Char('-') + scope);
    lock_ = std::make_unique<QLockFile>(lockPath());
    // Only a holder that is gone leaves its claim; age does not.
    lock_->setStaleLockTime(0);
}

PortClaim::~PortClaim() {
    release();
}

QString PortClaim::lockPath() const {
    return base_ + QStringLiteral(".lock");
}

QString PortClaim::notePath() const {
    return base_ + QStringLiteral(".holder");
}

bool PortClaim::take() {
    if (lock_->isLocked())
        return true;
    if (!lock_->tryLock(0))
        return false;
    QSaveFile note(notePath());
    if (note.open(QIODevice::WriteOnly)) {
        note.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                   holderName_.toUtf8() + '\n');
        note.commit();
    }
    return true;
}

void PortClaim::release() {
    if (!lock_->isLocked())
        return;
    QFile::remove(notePath());
    lock_->unlock();
}

QString PortClaim::holder() const {
    qint64 pid = 0;
    QString hostName;
    QString appName;
    if (!lock_->getLockInfo(&pid, &hostName, &appName))
        return QString();
    // The note names the program; one that does not belong to this holder
    // (left over, or being written) leaves its program name.
    QString name = appName;
    QFile note(notePath());
    if (note.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = note.read(MaxNoteSize).split('\n');
        if (lines.size() >= 2 && lines.at(0) == QByteArray::number(pid))
            name = QString::fromUtf8(lines.at(1)).simplified();
    }
    if (name.isEmpty())
        name = QStringLiteral("?");
    return QStringLiteral("%1 (pid %2)").arg(name).arg(pid);
}
