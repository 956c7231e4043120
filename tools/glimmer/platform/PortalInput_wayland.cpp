#include "PortalInput.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

namespace {

// Long enough for a busy portal, short enough that a stuck one does not hold
// the display's input for long.
constexpr int kReplyTimeoutMs = 500;

} // namespace

// The portal handles each call on a thread of its own, so calls sent back to
// back can overtake each other: a click would arrive as a release and then a
// press. Each call waits for its answer (the portal has passed it on by then)
// before the next one leaves.
void PortalInput::notify(const QString& method, const QList<QVariant>& arguments) const {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.RemoteDesktop"), method);
    call.setArguments(arguments);
    const std::lock_guard<std::mutex> inOrder(sending_);
    QDBusConnection::sessionBus().call(call, QDBus::Block, kReplyTimeoutMs);
}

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
