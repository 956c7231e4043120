#include "ui/TrayHost.h"

#include "ui/platform/TrayWatch.h"

namespace {

constexpr int PollMs = 200;

} // namespace

TrayHost::TrayHost(QObject* parent)
    : QObject(parent) {
    deadline_.setSingleShot(true);
    connect(&poll_, &QTimer::timeout, this, &TrayHost::look);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (done_)
            return;
        done_ = true;
        poll_.stop();
        emit decided(false);
    });
}

void TrayHost::wait(int waitMs) {
    done_ = false;
    deadline_.start(waitMs);
    poll_.start(PollMs);
    QTimer::singleShot(0, this, &TrayHost::look);
}

void TrayHost::look() {
    if (done_ || !presentNow())
        return;
    done_ = true;
    poll_.stop();
    deadline_.stop();
    emit decided(true);
}

bool TrayHost::presentNow() {
    return TrayWatch::statusNotifierHost() || TrayWatch::platformTray();
}

QString TrayHost::kindNow() {
    if (TrayWatch::statusNotifierHost())
        return QStringLiteral("StatusNotifierItem");
    if (TrayWatch::platformTray())
        return QString::fromLatin1(TrayWatch::platformTrayName());
    return QStringLiteral("none");
}
