#include "ui/platform/PortalHotKey_linux.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QKeySequence>

namespace {

const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString DesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString Interface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const char* const Category = "PortalHotKey";

// One entry of a(sa{sv}): a shortcut id and its properties.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

PortalHotKey::PortalHotKey(std::function<void()> onActivated)
    : onActivated_(std::move(onActivated)) {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    QDBusConnection::sessionBus().connect(
        Service, DesktopPath, Interface, QStringLiteral("Activated"), this,
        SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
}

PortalHotKey::~PortalHotKey() {
    if (!session_.isEmpty()) {
        QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(Service, session_,
                                           QStringLiteral("org.freedesktop.portal.Session"),
                                           QStringLiteral("Close")),
            QDBus::NoBlock);
    }
}

bool PortalHotKey::offered() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        Service, DesktopPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << Interface << QStringLiteral("version");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

QString PortalHotKey::triggerText(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QStringList parts;
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    parts << QKeySequence(key).toString(QKeySequence::PortableText);
    return parts.join(QLatin1Char('+'));
}

QString PortalHotKey::expectResponse(const char* slot) {
    const QString token = QStringLiteral("tavlo%1").arg(++requests_);
    QString sender = QDBusConnection::sessionBus().baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    // Connected before the call: the answer may come before the call returns.
    QDBusConnection::sessionBus().connect(Service, path,
                                          QStringLiteral("org.freedesktop.portal.Request"),
                                          QStringLiteral("Response"), this, slot);
    return token;
}

QVariant PortalHotKey::shortcutList() const {
    PortalShortcut shortcut;
    shortcut.id = QString::fromLatin1(ShortcutId);
    shortcut.properties.insert(QStringLiteral("description"),
                               QCoreApplication::translate("PortalHotKey", "开始或停止屏幕投射"));
    shortcut.properties.insert(QStringLiteral("preferred_trigger"), trigger_);
    return QVariant::fromValue(QList<PortalShortcut>{shortcut});
}

bool PortalHotKey::registerKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    const QString trigger = triggerText(key, modifiers);
    armed_ = true;
    if (trigger == trigger_ && (!session_.isEmpty() || creating_))
        return true;
    trigger_ = trigger;
    if (session_.isEmpty())
        createSession();
    else
        bind();
    return true;
}

void PortalHotKey::unregisterKey() {
    // The desktop keeps the binding; presses are ignored meanwhile (closing
    // the session would make the desktop ask again).
    armed_ = false;
}

void PortalHotKey::createSession() {
    if (creating_)
        return;
    creating_ = true;
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"),
                   expectResponse(SLOT(onCreated(uint, QVariantMap))));
    options.insert(QStringLiteral("session_handle_token"), QStringLiteral("tavlo_cast"));
    // Some desktops register the shortcuts from this first call already.
    options.insert(QStringLiteral("shortcuts"), shortcutList());
    QDBusMessage call = QDBusMessage::createMethodCall(Service, DesktopPath, Interface,
                                                       QStringLiteral("CreateSession"));
    call << options;
    send(call);
}

void PortalHotKey::onCreated(uint response, const QVariantMap& results) {
    creating_ = false;
    if (response != 0) {
        qWarning("[W][%s] The desktop refused a global shortcut session (%u).", Category, response);
        return;
    }
    session_ = results.value(QStringLiteral("session_handle")).toString();
    if (session_.isEmpty())
        session_ =
            qvariant_cast<QDBusObjectPath>(results.value(QStringLiteral("session_handle"))).path();
    qDebug("[I][%s] Global shortcut session %s.", Category, qPrintable(session_));
    bind();
}

void PortalHotKey::bind() {
    if (session_.isEmpty())
        return;
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"),
                   expectResponse(SLOT(onBound(uint, QVariantMap))));
    QDBusMessage call = QDBusMessage::createMethodCall(Service, DesktopPath, Interface,
                                                       QStringLiteral("BindShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(session_)) << shortcutList() << QString()
         << options;
    send(call);
}

// A call the portal refuses outright never answers on its request path.
void PortalHotKey::send(const QDBusMessage& call) {
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method = call.member()](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (!finished->isError())
                    return;
                qWarning("[W][%s] The desktop portal refused %s: %s", Category, qPrintable(method),
                         qPrintable(finished->error().message()));
                // A later registration may try again.
                creating_ = false;
            });
}

void PortalHotKey::onBound(uint response, const QVariantMap& results) {
    if (response != 0) {
        qWarning("[W][%s] The desktop did not bind the cast shortcut (%u).", Category, response);
        return;
    }
    QString bound;
    const QDBusArgument list =
        qvariant_cast<QDBusArgument>(results.value(QStringLiteral("shortcuts")));
    QList<PortalShortcut> shortcuts;
    list >> shortcuts;
    for (const PortalShortcut& shortcut : qAsConst(shortcuts)) {
        if (shortcut.id == QLatin1String(ShortcutId))
            bound = shortcut.properties.value(QStringLiteral("trigger_description")).toString();
    }
    qDebug("[I][%s] Cast shortcut bound: %s.", Category, qPrintable(bound));
}

void PortalHotKey::onActivated(const QDBusObjectPath& session, const QString& id, qulonglong,
                               const QVariantMap&) {
    // Every client hears every session's shortcuts.
    if (!armed_ || session.path() != session_ || id != QLatin1String(ShortcutId))
        return;
    onActivated_();
}
