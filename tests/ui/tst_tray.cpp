// The tray on a desktop whose panel may come late (a StatusNotifierWatcher
// stand-in on a private bus, under Xvfb): without a host the window says so
// and closing it quits; a host that registers within the wait gets the
// client's tray icon, and closing the window then only hides it.
#include "common/TestSupport.h"
#include "common/WidgetTestSupport.h"
#include "ui/MainWindow.h"

#include <QDBusInterface>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QtTest>

namespace {

bool recorded(const QString& call) {
    QFile file(qEnvironmentVariable("PORTAL_DIR") + "/tray.jsonl");
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(call.toUtf8());
}

} // namespace

class TestTray : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void noHostNoTray();
    void hostWithinTheWait();
};

void TestTray::initTestCase() {
    if (qEnvironmentVariableIsEmpty("PORTAL_DIR") || QGuiApplication::platformName() != "xcb")
        QSKIP("runs under with-portal.sh --tray-watcher and an X server");
}

void TestTray::noHostNoTray() {
    ScopedWorkDir dir;
    ModalDismisser dismisser;
    MainWindow window;
    QObject::disconnect(&window, &MainWindow::quitRequested, qApp, nullptr);
    QSignalSpy quit(&window, &MainWindow::quitRequested);
    window.show();
    // The watcher is there but no panel: after the wait, no tray.
    QTRY_VERIFY_WITH_TIMEOUT(window.statusBar()->currentMessage().contains("没有系统托盘"), 10000);
    QVERIFY(!window.isTrayAvailable());
    QVERIFY(!window.trayIcon());
    window.close();
    QCOMPARE(quit.count(), 1);
    QVERIFY(!recorded("RegisterStatusNotifierItem"));
}

void TestTray::hostWithinTheWait() {
    ScopedWorkDir dir;
    MainWindow window;
    QObject::disconnect(&window, &MainWindow::quitRequested, qApp, nullptr);
    QSignalSpy quit(&window, &MainWindow::quitRequested);
    window.show();
    // The panel comes a second later, as after a login.
    QTest::qWait(1000);
    QVERIFY(!window.trayIcon());
    QDBusInterface watcher("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                           "org.kde.StatusNotifierWatcher");
    QVERIFY(watcher.call("RegisterStatusNotifierHost", "org.kde.StatusNotifierHost-test").type() ==
            QDBusMessage::ReplyMessage);
    QTRY_VERIFY_WITH_TIMEOUT(window.trayIcon() && window.isTrayAvailable(), 10000);
    // Qt's tray registers with the watcher as the panel's host sees it.
    QTRY_VERIFY_WITH_TIMEOUT(recorded("RegisterStatusNotifierItem"), 10000);
    window.close();
    QCOMPARE(quit.count(), 0);
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(TestTray)
#include "tst_tray.moc"
