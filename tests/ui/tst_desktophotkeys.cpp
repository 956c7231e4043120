// The cast hot key on a Wayland session, each way a desktop offers it, on a
// private session bus (tests/harness/with-portal.sh): the real desktop
// portal with a test backend (GlobalShortcuts), a stand-in of KDE's global
// shortcut service, and a desktop with neither (a command to bind).
#include "common/TestSupport.h"
#include "common/WidgetTestSupport.h"
#include "ui/DesktopSettings.h"
#include "ui/GlobalShortcut.h"
#include "ui/LocalServer.h"
#include "ui/SettingDialog.h"
#include "ui/platform/GlobalHotKeyBackend.h"
#include "utils/Config.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

namespace {

using Method = GlobalHotKeyBackend::Method;

// The recorded calls of a stand-in service, one JSON object a line.
QList<QJsonObject> recorded(const QString& file) {
    QList<QJsonObject> calls;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return calls;
    for (const QByteArray& line : in.readAll().split('\n')) {
        if (!line.isEmpty())
            calls << QJsonDocument::fromJson(line).object();
    }
    return calls;
}

QJsonObject lastCall(const QString& file, const QString& name) {
    QJsonObject found;
    for (const QJsonObject& call : recorded(file)) {
        if (call.value("call").toString() == name)
            found = call;
    }
    return found;
}

} // namespace

// Waits for one portal request's Response.
class ResponseWaiter : public QObject {
    Q_OBJECT
public:
    QVariantMap results;
    QEventLoop loop;

public slots:
    void onResponse(uint, const QVariantMap& answer) {
        results = answer;
        loop.quit();
    }
};

namespace {

// A portal request made on `bus` as a client does it, waited for: the
// Response's results.
QVariantMap askPortal(QDBusConnection bus, const QString& method, QList<QVariant> arguments,
                      const QString& token) {
    QString sender = bus.baseService().mid(1);
    sender.replace('.', '_');
    ResponseWaiter waiter;
    bus.connect("org.freedesktop.portal.Desktop",
                "/org/freedesktop/portal/desktop/request/" + sender + "/" + token,
                "org.freedesktop.portal.Request", "Response", &waiter,
                SLOT(onResponse(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
        "org.freedesktop.portal.GlobalShortcuts", method);
    call.setArguments(arguments);
    bus.asyncCall(call);
    QTimer::singleShot(10000, &waiter.loop, &QEventLoop::quit);
    waiter.loop.exec();
    return waiter.results;
}

} // namespace

class TestDesktopHotKeys : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void portalShortcutOfOurOwnSessionOnly();
    void kdeGlobalShortcut();
    void commandToBindWhereTheDesktopHasNone();

private:
    ScopedWorkDir* dir_ = nullptr;
};

void TestDesktopHotKeys::init() {
    if (qEnvironmentVariableIsEmpty("PORTAL_DIR"))
        QSKIP("runs on the private bus of tests/harness/with-portal.sh");
    qputenv("XDG_SESSION_TYPE", "wayland");
    dir_ = new ScopedWorkDir;
}

void TestDesktopHotKeys::cleanup() {
    delete dir_;
    dir_ = nullptr;
}

void TestDesktopHotKeys::portalShortcutOfOurOwnSessionOnly() {
    const QString record = qEnvironmentVariable("PORTAL_RECORD");
    QCOMPARE(GlobalHotKeyBackend::probe(), Method::DesktopPortal);
    DesktopSettings settings(Config::instance());
    QCOMPARE(settings.shortcut()->method(), Method::DesktopPortal);
    QSignalSpy pressed(Config::instance(), &Config::castShortcutActivated);

    // The default key, F11, preferred for the shortcut "cast"; the shortcut
    // also goes with the session's creation (some desktops register it then).
    QTRY_VERIFY_WITH_TIMEOUT(!lastCall(record, "BindShortcuts").isEmpty(), 15000);
    const QJsonArray bind = lastCall(record, "BindShortcuts").value("args").toArray();
    const QString ourSession = bind.at(1).toString();
    QCOMPARE(bind.at(2).toArray().at(0).toArray().at(0).toString(), QString("cast"));
    QCOMPARE(
        bind.at(2).toArray().at(0).toArray().at(1).toObject().value("preferred_trigger").toString(),
        QString("F11"));
    const QJsonObject created =
        lastCall(record, "GlobalShortcuts.CreateSession").value("args").toArray().at(3).toObject();
    QVERIFY(created.contains("shortcuts"));

    // Another program's session with the same shortcut id: the portal tells
    // every client, ours must not cast.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other");
    QVERIFY(other.isConnected());
    const QVariantMap otherSession =
        askPortal(other, "CreateSession",
                  {QVariantMap{{"handle_token", "o1"}, {"session_handle_token", "someone"}}}, "o1");
    const QString theirs = otherSession.value("session_handle").toString();
    QVERIFY(!theirs.isEmpty() && theirs != ourSession);

    QDBusInterface test("org.freedesktop.impl.portal.desktop.tavlotest", "/org/tavlo/PortalTest",
                        "org.tavlo.PortalTest");
    QVERIFY(test.call("Activate", QVariant::fromValue(QDBusObjectPath(theirs)), "cast").type() ==
            QDBusMessage::ReplyMessage);
    QVERIFY(
        test.call("Activate", QVariant::fromValue(QDBusObjectPath(ourSession)), "cast").type() ==
        QDBusMessage::ReplyMessage);
    // Signals keep their order: once ours arrived, theirs was heard before.
    QTRY_COMPARE_WITH_TIMEOUT(pressed.count(), 1, 10000);
    QTest::qWait(200);
    QCOMPARE(pressed.count(), 1);

    // While the settings dialog records a key, a press starts nothing (given
    // the time a local signal takes many times over).
    settings.setCastShortcutEnabled(false);
    test.call("Activate", QVariant::fromValue(QDBusObjectPath(ourSession)), "cast");
    QTest::qWait(500);
    QCOMPARE(pressed.count(), 1);
    settings.setCastShortcutEnabled(true);
    test.call("Activate", QVariant::fromValue(QDBusObjectPath(ourSession)), "cast");
    QTRY_COMPARE_WITH_TIMEOUT(pressed.count(), 2, 10000);
    QTest::qWait(200);
    QCOMPARE(pressed.count(), 2);
    QDBusConnection::disconnectFromBus("other");
}

void TestDesktopHotKeys::kdeGlobalShortcut() {
    const QString record = qEnvironmentVariable("PORTAL_DIR") + "/kglobalaccel.jsonl";
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    QCOMPARE(GlobalHotKeyBackend::probe(), Method::KdeGlobalAccel);
    DesktopSettings settings(Config::instance());
    QSignalSpy pressed(Config::instance(), &Config::castShortcutActivated);
    const QJsonArray set = lastCall(record, "setShortcut").value("args").toArray();
    QCOMPARE(set.at(0).toArray().at(0).toString(), QString("tavlo-client"));
    QCOMPARE(set.at(0).toArray().at(1).toString(), QString("cast"));
    QCOMPARE(set.at(1).toArray().at(0).toInt(), int(Qt::Key_F11));

    QDBusInterface test("org.kde.kglobalaccel", "/kglobalaccel", "org.tavlo.KGlobalAccelTest");
    test.call("Press", "tavlo-client", "cast");
    QTRY_COMPARE_WITH_TIMEOUT(pressed.count(), 1, 10000);
    // Another component's shortcut is not ours.
    test.call("Press", "someone-else", "cast");
    test.call("Press", "tavlo-client", "cast");
    QTRY_COMPARE_WITH_TIMEOUT(pressed.count(), 2, 10000);
    QTest::qWait(200);
    QCOMPARE(pressed.count(), 2);

    // A new key goes to KDE as well.
    QVERIFY(settings.setCastShortcut("Ctrl+Alt+K"));
    const QJsonArray changed = lastCall(record, "setShortcut").value("args").toArray();
    QCOMPARE(changed.at(1).toArray().at(0).toInt(),
             int(Qt::ControlModifier | Qt::AltModifier | Qt::Key_K));
}

void TestDesktopHotKeys::commandToBindWhereTheDesktopHasNone() {
    // GNOME 43 on Wayland: neither a GlobalShortcuts portal nor KDE's service.
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    QCOMPARE(GlobalHotKeyBackend::probe(), Method::Command);
    SettingDialog dialog;
    dialog.setHotKeyMethod(Method::Command);
    QVERIFY2(dialog.hotKeyHint().contains("tavlo-client --cast"), qPrintable(dialog.hotKeyHint()));
    QVERIFY(!dialog.findChild<QLineEdit*>("lineEditCastShortcut")->isEnabled());

    // The bound command reaches the running client as "CMD:cast".
    LocalServer server("tavlo-test-cast-command");
    QSignalSpy cast(&server, &LocalServer::castRequested);
    QSignalSpy shown(&server, &LocalServer::showUp);
    server.slotOnData("CMD:cast");
    QCOMPARE(cast.count(), 1);
    QCOMPARE(shown.count(), 0);
}

QTEST_MAIN(TestDesktopHotKeys)
#include "tst_desktophotkeys.moc"
