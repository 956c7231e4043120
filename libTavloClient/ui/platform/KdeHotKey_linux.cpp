#include "ui/platform/KdeHotKey_linux.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QKeySequence>

namespace {

const QString Service = QStringLiteral("org.kde.kglobalaccel");
const QString Path = QStringLiteral("/kglobalaccel");
const QString Interface = QStringLiteral("org.kde.KGlobalAccel");
const char* const Category = "KdeHotKey";
constexpr uint SetPresent = 2;

} // namespace

KdeHotKey::KdeHotKey(std::function<void()> onActivated)
    : onActivated_(std::move(onActivated)) {}

bool KdeHotKey::offered() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    if (bus->isServiceRegistered(Service))
        return true;
    const QDBusReply<QStringList> activatable = bus->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(Service);
}

QStringList KdeHotKey::actionId() const {
    return {QString::fromLatin1(Component), QString::fromLatin1(Action), QStringLiteral("Tavlo"),
            QCoreApplication::translate("KdeHotKey", "开始或停止屏幕投射")};
}

bool KdeHotKey::registerKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage doRegister =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("doRegister"));
    doRegister << actionId();
    if (bus.call(doRegister, QDBus::Block, 3000).type() != QDBusMessage::ReplyMessage) {
        qWarning("[W][%s] KDE's global shortcut service does not answer.", Category);
        return false;
    }
    QDBusMessage setShortcut =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("setShortcut"));
    setShortcut << actionId() << QVariant::fromValue(QList<int>{int(key) | int(modifiers)})
                << SetPresent;
    const QDBusMessage reply = bus.call(setShortcut, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning("[W][%s] KDE did not take the cast shortcut: %s", Category,
                 qPrintable(reply.errorMessage()));
        return false;
    }
    if (!connected_) {
        // The component's object: its name with everything but letters,
        // digits and "_" made "_".
        QString component = QString::fromLatin1(Component);
        for (QChar& c : component) {
            if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
                c = QLatin1Char('_');
        }
        connected_ = bus.connect(Service, QStringLiteral("/component/") + component,
                                 QStringLiteral("org.kde.kglobalaccel.Component"),
                                 QStringLiteral("globalShortcutPressed"), this,
                                 SLOT(onPressed(QString, QString, qlonglong)));
    }
    armed_ = true;
    return true;
}

void KdeHotKey::unregisterKey() {
    armed_ = false;
}

void KdeHotKey::onPressed(const QString& component, const QString& action, qlonglong) {
    if (armed_ && component == QLatin1String(Component) && action == QLatin1String(Action))
        onActivated_();
}
