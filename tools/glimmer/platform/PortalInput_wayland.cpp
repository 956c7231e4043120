#include "PortalInput.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

namespace {

// Sent without waiting: input must not stall on the bus.
void notify(const QString& method, const QList<QVariant>& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.RemoteDesktop"), method);
    call.setArguments(arguments);
    QDBusConnection::sessionBus().send(call);
}

} // namespace

void PortalInput::touch(int action, int slot, double x, double y) const {
    const QVariant session = QVariant::fromValue(QDBusObjectPath(session_));
    const QVariantMap none;
    if (action == 0)
        notify(QStringLiteral("NotifyTouchDown"), {session, none, stream_, uint(slot), x, y});
    else if (action == 2)
        notify(QStringLiteral("NotifyTouchMotion"), {session, none, stream_, uint(slot), x, y});
    else
        notify(QStringLiteral("NotifyTouchUp"), {session, none, uint(slot)});
}

void PortalInput::pointer(double x, double y, int button, bool pressed) const {
    const QVariant session = QVariant::fromValue(QDBusObjectPath(session_));
    notify(QStringLiteral("NotifyPointerMotionAbsolute"), {session, QVariantMap(), stream_, x, y});
    if (button != 0)
        notify(QStringLiteral("NotifyPointerButton"),
               {session, QVariantMap(), button, uint(pressed ? 1 : 0)});
}

void PortalInput::key(int code, bool pressed) const {
    notify(QStringLiteral("NotifyKeyboardKeycode"), {QVariant::fromValue(QDBusObjectPath(session_)),
                                                     QVariantMap(), code, uint(pressed ? 1 : 0)});
}
