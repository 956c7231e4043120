// The mirroring program end to end on a private X screen of 1024 x 768 (4:3):
// glimmer casts to the simulator's display on loopback; the test paints the
// screen, steers glimmer through its control channel as the client does, and
// reads what the display received from its report. The wayland* cases run
// instead on a Wayland desktop's stand-in (with-portal.sh --pipewire): the
// real desktop portal with the test backend, and a PipeWire source of one
// colour for the screen.
#include "common/TestSupport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <functional>

namespace {

const char* const ThreeColours[] = {"#ff0000", "#00ff00", "#0000ff"};

QString bin(const QString& name) {
    return qEnvironmentVariable("TAVLO_BIN_DIR") + QLatin1Char('/') + name;
}

bool near(const QString& colour, const QString& wanted) {
    const QColor a(colour);
    const QColor b(wanted);
    return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 &&
           qAbs(a.blue() - b.blue()) < 24;
}

// The X screen the test paints and whose pointer it reads.
class PaintedScreen {
public:
    PaintedScreen()
        : display_(XOpenDisplay(nullptr)) {}
    ~PaintedScreen() {
        if (display_)
            XCloseDisplay(display_);
    }
    bool isOpen() const { return display_ != nullptr; }
    void paint(const QString& colour) {
        const QColor c(colour);
        XSetWindowBackground(display_, DefaultRootWindow(display_),
                             (ulong(c.red()) << 16) | (ulong(c.green()) << 8) | ulong(c.blue()));
        XClearWindow(display_, DefaultRootWindow(display_));
        XSync(display_, False);
    }
    void movePointer(int x, int y) {
        XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
        XSync(display_, False);
    }
    QPoint pointer(unsigned* buttons = nullptr) {
        Window root = 0;
        Window child = 0;
        int x = 0;
        int y = 0;
        int wx = 0;
        int wy = 0;
        unsigned mask = 0;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &wx, &wy,
                      &mask);
        if (buttons)
            *buttons = mask;
        return QPoint(x, y);
    }

private:
    Display* display_;
};

// The screen of the Wayland stand-in: a PipeWire source the test paints.
class PortalScreen {
public:
    PortalScreen() {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(
            QStringLiteral("/usr/bin/python3"),
            {qEnvironmentVariable("TAVLO_HARNESS_DIR") + QStringLiteral("/portal/colour_source.py"),
             qEnvironmentVariable("PORTAL_DIR") + QStringLiteral("/stream-node")});
        QElapsedTimer clock;
        clock.start();
        while (!out_.contains('\n') && clock.elapsed() < 20000 &&
               process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(100);
            out_ += process_.readAll();
        }
        if (out_.startsWith("node "))
            node_ = out_.mid(5).trimmed().toInt();
    }
    ~PortalScreen() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000))
            process_.kill();
    }
    // The PipeWire node the portal names, or -1.
    int node() const { return node_; }
    void paint(const QString& colour) { command(colour.toLatin1()); }
    // No frames while held, as a still desktop sends none.
    void hold(bool held) { command(held ? "hold" : "flow"); }

private:
    void command(const QByteArray& line) {
        process_.write(line + '\n');
        process_.waitForBytesWritten(1000);
    }
    QProcess process_;
    QByteArray out_;
    int node_ = -1;
};

// The test backend's record of portal calls, one JSON object a line: those
// of `name`, or all.
QList<QJsonObject> portalCalls(const QString& name) {
    QFile file(qEnvironmentVariable("PORTAL_RECORD"));
    QList<QJsonObject> calls;
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject call = QJsonDocument::fromJson(line).object();
        if (!call.isEmpty() &&
            (name.isEmpty() || call.value(QStringLiteral("call")).toString() == name))
            calls.append(call);
    }
    return calls;
}

// A running glimmer: its output lines and exit code.
class Glimmer {
public:
    Glimmer(const QString& name, const QStringList& arguments) {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(
            bin(QStringLiteral("glimmer")),
            QStringList{QStringLiteral("-s"), QStringLiteral("1"), QStringLiteral("-cs"), name} +
                arguments);
    }
    ~Glimmer() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    QString output() {
        out_ += QString::fromUtf8(process_.readAll());
        return out_;
    }
    bool waitForOutput(const QString& text, int timeoutMs = 15000) {
        QElapsedTimer clock;
        clock.start();
        while (!output().contains(text)) {
            if (clock.elapsed() > timeoutMs || process_.state() == QProcess::NotRunning)
                return output().contains(text);
            process_.waitForReadyRead(50);
        }
        return true;
    }
    int waitForExit(int timeoutMs = 10000) {
        if (!process_.waitForFinished(timeoutMs))
            return -1;
        output();
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -2;
    }

private:
    QProcess process_;
    QString out_;
};

// The client's end of the control channel.
class Controller {
public:
    bool connectTo(const QString& name) {
        for (int i = 0; i < 100; ++i) {
            socket_.connectToServer(name);
            if (socket_.waitForConnected(200))
                return true;
            QTest::qWait(100);
        }
        return false;
    }
    void send(const QByteArray& word) {
        socket_.write(word + "\r\n");
        socket_.flush();
    }
    bool waitForLine(const QString& line, int timeoutMs = 15000) {
        QElapsedTimer clock;
        clock.start();
        while (!lines().contains(line)) {
            if (clock.elapsed() > timeoutMs)
                return false;
            socket_.waitForReadyRead(50);
        }
        return true;
    }
    QStringList lines() {
        received_ += socket_.readAll();
        QStringList out;
        for (const QByteArray& line : received_.split('\n')) {
            if (line.endsWith('\r'))
                out.append(QString::fromUtf8(line.chopped(1)));
        }
        return out;
    }

private:
    QLocalSocket socket_;
    QByteArray received_;
};

// The display's report file, read as it grows.
class Report {
public:
    explicit Report(const QString& path)
        : path_(path) {}
    QStringList lines() const {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The first line after `from` that `match` accepts; its index, or -1.
    int waitFor(const std::function<bool(const QStringList&)>& match, int from = 0,
                int timeoutMs = 15000) const {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            const QStringList all = lines();
            for (int i = from; i < all.size(); ++i) {
                if (match(all.at(i).split(QLatin1Char(' '))))
                    return i;
            }
            QTest::qWait(50);
        }
        return -1;
    }
    // The first picture after `from` whose centre is `colour`; its index, or -1.
    int waitForCentre(const QString& colour, int from = 0) const {
        return waitFor(
            [colour](const QStringList& f) {
                return isFrame(f) && near(field(f, QStringLiteral("centre")), colour);
            },
            from);
    }
    // frame N T WxH centre=#.. edge=#.. key=K
    static bool isFrame(const QStringList& f) { return f.value(0) == QLatin1String("frame"); }
    static QString field(const QStringList& f, const QString& name) {
        for (const QString& part : f) {
            if (part.startsWith(name + QLatin1Char('=')))
                return part.mid(name.size() + 1);
        }
        return QString();
    }

private:
    QString path_;
};

} // namespace

class TestGlimmer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void picturesArriveInOrderAndInputGoesBack();
    void pauseResumeAspectAndStop();
    void vanishedDisplayLiftsHeldTouch();
    void strangerRefusedAndWaitingDisplayTold();
    void unansweredKeepAlivesEndTheCast();
    void failuresReachTheController();
    void waylandScreenAndTouchThroughThePortal_data();
    void waylandScreenAndTouchThroughThePortal();
    void waylandCastKeepsItsPermission();
    void waylandWithoutRemoteDesktop();

private:
    bool onWayland() const { return !qEnvironmentVariableIsEmpty("PIPEWIRE_RUNTIME_DIR"); }

    // glimmer for the display at `display`, its ports from `slot`.
    QStringList glimmerArguments(const QString& display, int slot) const;
    QStringList sinkArguments(int slot) const;

    std::unique_ptr<PaintedScreen> screen_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString tempBase_;
};

QStringList TestGlimmer::glimmerArguments(const QString& display, int slot) const {
    return {QStringLiteral("-i"),
            display,
            QStringLiteral("--port"),
            QString::number(17300 + slot),
            QStringLiteral("--input-port"),
            QString::number(17400 + slot),
            QStringLiteral("--log"),
            dir_->filePath(QStringLiteral("glimmer.log")),
            QStringLiteral("--return-wait"),
            QStringLiteral("2")};
}

QStringList TestGlimmer::sinkArguments(int slot) const {
    return {QStringLiteral("--cast-source"),     QStringLiteral("127.0.0.1:%1").arg(17300 + slot),
            QStringLiteral("--cast-input-port"), QString::number(17400 + slot),
            QStringLiteral("--cast-report"),     dir_->filePath(QStringLiteral("report.txt")),
            QStringLiteral("--cast-screen"),     QStringLiteral("1024x768"),
            QStringLiteral("--commands")};
}

void TestGlimmer::initTestCase() {
    tempBase_ = QDir::tempPath();
    if (onWayland()) {
        // glimmer takes the session from its environment.
        qputenv("XDG_SESSION_TYPE", "wayland");
        qputenv("WAYLAND_DISPLAY", "wayland-tavlo-test");
        qunsetenv("DISPLAY");
        return;
    }
    screen_ = std::make_unique<PaintedScreen>();
    if (!screen_->isOpen())
        QSKIP("no X display (run through with-xvfb.sh)");
}

void TestGlimmer::init() {
    const bool waylandCase = QByteArray(QTest::currentTestFunction()).startsWith("wayland");
    if (waylandCase != onWayland())
        QSKIP(waylandCase ? "needs the Wayland stand-in (with-portal.sh --pipewire)"
                          : "an X11 case");
    // Beside, not inside, the last test's folder: socket paths stay short.
    dir_.reset();
    dir_ = std::make_unique<QTemporaryDir>(tempBase_ + QStringLiteral("/tst_glimmer-XXXXXX"));
    // The control server's socket lives in the temporary folder; the
    // portal's restore token in the state folder.
    qputenv("TMPDIR", dir_->path().toUtf8());
    qputenv("XDG_STATE_HOME", dir_->filePath(QStringLiteral("state")).toUtf8());
    if (waylandCase)
        return;
    screen_->paint(QStringLiteral("#000000"));
    screen_->movePointer(1, 1); // the pointer would hide the centre
}

void TestGlimmer::picturesArriveInOrderAndInputGoesBack() {
    const QString display = QStringLiteral("127.0.12.2");
    // With sound: a test tone stands in for the desktop's.
    Glimmer glimmer(QStringLiteral("order"),
                    glimmerArguments(display, 1) +
                        QStringList{QStringLiteral("--audio"), QStringLiteral("tone")});
    Controller control;
    QVERIFY(control.connectTo(QStringLiteral("order")));
    SimProcess sink(display, sinkArguments(1));
    QVERIFY(sink.isReady());
    QVERIFY2(control.waitForLine(QStringLiteral("castConnected")), qPrintable(glimmer.output()));
    // 1024x768 fits none of the 16:9 sizes offered but 640x480.
    QVERIFY(sink.waitForLine(QStringLiteral("cast-sink format 640x480@60")));

    Report report(dir_->filePath(QStringLiteral("report.txt")));
    int at = 0;
    for (const char* colour : ThreeColours) {
        screen_->paint(QLatin1String(colour));
        at = report.waitForCentre(QLatin1String(colour), at);
        QVERIFY2(at >= 0, colour);
    }
    // The sound arrives on its own PID and decodes.
    QVERIFY(sink.waitForLine(QStringLiteral("cast-sink format 640x480@60 CHP audio=aac")));
    QVERIFY(report.waitFor(
                [](const QStringList& f) { return f.value(0) == QLatin1String("sound"); }) >= 0);
    // Never an earlier colour after a later one.
    const QStringList all = report.lines();
    int stage = 0;
    for (const QString& line : all.mid(0)) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (!Report::isFrame(f))
            continue;
        const QString centre = Report::field(f, QStringLiteral("centre"));
        for (int i = 0; i < 3; ++i) {
            if (near(centre, QLatin1String(ThreeColours[i]))) {
                QVERIFY2(i >= stage, qPrintable(line));
                stage = i;
            }
        }
    }

    // The pointer's moves reach the display, in screen pixels.
    screen_->movePointer(100, 200);
    QVERIFY(report.waitFor([](const QStringList& f) {
        return f.value(0) == QLatin1String("cursor") && f.value(2) == QLatin1String("pos") &&
               f.value(3) == QLatin1String("100") && f.value(4) == QLatin1String("200");
    }) >= 0);
    QVERIFY(report.waitFor([](const QStringList& f) {
        return f.value(0) == QLatin1String("cursor") && f.value(2) == QLatin1String("shape");
    }) >= 0);
    // A tap at the picture's centre lands at the screen's centre.
    QVERIFY(sink.waitForLine(QStringLiteral("cast-sink input-connected")));
    sink.send("tap 320 240");
    QTRY_COMPARE_WITH_TIMEOUT(screen_->pointer(), QPoint(512, 384), 10000);

    control.send("stop");
    QCOMPARE(glimmer.waitForExit(), 0);
}

void TestGlimmer::pauseResumeAspectAndStop() {
    const QString display = QStringLiteral("127.0.12.3");
    Glimmer glimmer(QStringLiteral("pause"), glimmerArguments(display, 2));
    Controller control;
    QVERIFY(control.connectTo(QStringLiteral("pause")));
    // A 16:9 display: 960x540 (and the 640x480 every display takes).
    SimProcess sink(display,
                    sinkArguments(2) + QStringList{QStringLiteral("--cast-formats"),
                                                   QStringLiteral("00 00 01 04 00000001 "
                                                                  "00000000 00000100 00 "
                                                                  "0000 0000 00 none none")});
    QVERIFY(sink.isReady());
    QVERIFY2(control.waitForLine(QStringLiteral("castConnected")), qPrintable(glimmer.output()));
    QVERIFY(sink.waitForLine(QStringLiteral("cast-sink format 960x540@30")));
    Report report(dir_->filePath(QStringLiteral("report.txt")));

    // The 4:3 screen in the 16:9 picture: black bars beside it.
    screen_->paint(QStringLiteral("#ff0000"));
    const auto redWith = [](const char* edge) {
        return [edge](const QStringList& f) {
            return Report::isFrame(f) &&
                   near(Report::field(f, QStringLiteral("centre")), QStringLiteral("#ff0000")) &&
                   near(Report::field(f, QStringLiteral("edge")), QLatin1String(edge));
        };
    };
    int at = report.waitFor(redWith("#000000"));
    QVERIFY(at >= 0);
    control.send("changeAspectRatio"); // fill: no bars
    at = report.waitFor(redWith("#ff0000"), at);
    QVERIFY(at >= 0);
    control.send("changeAspectRatio"); // stretch: no bars either
    QVERIFY(glimmer.waitForOutput(QStringLiteral("aspect ratio stretch")));
    control.send("changeAspectRatio"); // letterbox again
    QVERIFY(report.waitFor(redWith("#000000"), at) >= 0);

    // Pause: once the display acknowledged, no packet for a second.
    control.send("pause");
    QVERIFY(control.waitForLine(QStringLiteral("castPaused")));
    const int paused = report.waitFor([](const QStringList& f) {
        return f.value(0) == QLatin1String("event") && f.value(2) == QLatin1String("paused");
    });
    QVERIFY(paused >= 0);
    const double pausedAt = report.lines().at(paused).split(QLatin1Char(' ')).at(1).toDouble();
    QTest::qWait(1300);
    for (const QString& line : report.lines().mid(paused)) {
        const QStringList f = line.split(QLatin1Char(' '));
        // A packet already under way may land within the first 100 ms.
        if (f.value(0) == QLatin1String("rtp"))
            QVERIFY2(f.value(1).toDouble() < pausedAt + 150, qPrintable(line));
    }
    // Resume: pictures again, the first one from a key frame.
    const int before = report.lines().size();
    control.send("resume");
    QVERIFY(control.waitForLine(QStringLiteral("castResumed")));
    const int first =
        report.waitFor([](const QStringList& f) { return Report::isFrame(f); }, before);
    QVERIFY(first >= 0);
    QCOMPARE(Report::field(report.lines().at(first).split(QLatin1Char(' ')), QStringLiteral("key")),
             QStringLiteral("1"));

    // Stop: TEARDOWN through the display, then the end.
    control.send("stop");
    QCOMPARE(glimmer.waitForExit(), 0);
    QVERIFY(glimmer.output().contains(QStringLiteral("< TEARDOWN")));
    QVERIFY(sink.waitForLine(QStringLiteral("cast-sink ended")));
}

void TestGlimmer::vanishedDisplayLiftsHeldTouch() {
    const QString display = QStringLiteral("127.0.12.4");
    Glimmer glimmer(QStringLiteral("vanish"), glimmerArguments(display, 3));
    Controller control;
    QVERIFY(control.connectTo(QStringLiteral("vanish")));
    SimProcess sink(display, sinkArguments(3));
    QVERIFY(sink.isReady());
    QVERIFY(control.waitForLine(QStringLiteral("castConnected")));
    QVERIFY(sink.waitForLine(QStringLiteral("cast-sink input-connected")));

    sink.send("press 160 120");
    unsigned buttons = 0;
    QTRY_VERIFY_WITH_TIMEOUT((screen_->pointer(&buttons), buttons & Button1Mask), 10000);
    QCOMPARE(screen_->pointer(), QPoint(256, 192));
    sink.killHard();
    QVERIFY(control.waitForLine(QStringLiteral("castDisconnected")));
    QTRY_VERIFY_WITH_TIMEOUT((screen_->pointer(&buttons), !(buttons & Button1Mask)), 10000);
    // The display does not come back within the wait: the program ends.
    QCOMPARE(glimmer.waitForExit(), 0);
}

void TestGlimmer::strangerRefusedAndWaitingDisplayTold() {
    const QString display = QStringLiteral("127.0.12.5");
    Glimmer glimmer(QStringLiteral("mice"), glimmerArguments(display, 4));
    Controller control;
    QVERIFY(control.connectTo(QStringLiteral("mice")));
    SimProcess stranger(QStringLiteral("127.0.12.6"), sinkArguments(4));
    QVERIFY(stranger.isReady());
    QVERIFY(glimmer.waitForOutput(QStringLiteral("refused 127.0.12.6")));
    QVERIFY(stranger.waitForLine(QStringLiteral("cast-sink ended")));

    // The right display waits to be told: SOURCE_READY after 3 s names the port.
    SimProcess waiting(display, {QStringLiteral("--cast-via-mice"),
                                 QStringLiteral("--cast-input-port"), QString::number(17404)});
    QVERIFY(waiting.isReady());
    QVERIFY(
        waiting.waitForLine(QStringLiteral("cast-sink source-ready 127.0.0.1 port=17304"), 10000));
    QVERIFY(control.waitForLine(QStringLiteral("castConnected")));
    QVERIFY(!control.lines().contains(QStringLiteral("castDisconnected")));
    control.send("stop");
    QCOMPARE(glimmer.waitForExit(), 0);
    QVERIFY(waiting.waitForLine(QStringLiteral("cast-sink stop-projection")));
}

void TestGlimmer::unansweredKeepAlivesEndTheCast() {
    const QString display = QStringLiteral("127.0.12.7");
    Glimmer glimmer(QStringLiteral("deaf"),
                    glimmerArguments(display, 5) +
                        QStringList{QStringLiteral("--session-timeout"), QStringLiteral("2")});
    Controller control;
    QVERIFY(control.connectTo(QStringLiteral("deaf")));
    SimProcess sink(display, sinkArguments(5) + QStringList{QStringLiteral("--cast-keepalive"),
                                                            QStringLiteral("500")});
    QVERIFY(sink.isReady());
    QVERIFY(control.waitForLine(QStringLiteral("castConnected")));
    // The display's own keep-alives are answered, and its answers keep it.
    QTest::qWait(2500);
    QVERIFY(!control.lines().contains(QStringLiteral("castDisconnected")));
    sink.send("deaf");
    QVERIFY(control.waitForLine(QStringLiteral("castDisconnected"), 10000));
    QVERIFY(glimmer.waitForOutput(QStringLiteral("stopped answering keep-alives")));
}

void TestGlimmer::failuresReachTheController() {
    // Port taken.
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::AnyIPv4, 17306));
    {
        Glimmer glimmer(QStringLiteral("taken"), glimmerArguments(QStringLiteral("127.0.12.8"), 6));
        Controller control;
        QVERIFY2(control.connectTo(QStringLiteral("taken")), qPrintable(glimmer.output()));
        QVERIFY(control.waitForLine(
            QStringLiteral("castError port 17306 is taken (The bound address is already in use): "
                           "is another mirroring program running?")));
        QCOMPARE(glimmer.waitForExit(), 1);
    }
    // No screen.
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":7999");
    Glimmer glimmer(QStringLiteral("noscreen"), glimmerArguments(QStringLiteral("127.0.12.8"), 7));
    qputenv("DISPLAY", display);
    Controller control;
    QVERIFY(control.connectTo(QStringLiteral("noscreen")));
    QVERIFY(control.waitForLine(
        QStringLiteral("castError no screen to capture: cannot open the X display \":7999\"")));
    QCOMPARE(glimmer.waitForExit(), 1);
}

void TestGlimmer::waylandScreenAndTouchThroughThePortal_data() {
    QTest::addColumn<bool>("mouse");
    QTest::newRow("touch screen") << false;
    QTest::newRow("one finger as the mouse") << true;
}

void TestGlimmer::waylandScreenAndTouchThroughThePortal() {
    QFETCH(bool, mouse);
    // The remote-input library reads its mode when its server starts.
    qputenv("FINGO_BACKEND", mouse ? "mouse" : "touch");
    const auto calls = [earlier = portalCalls(QString()).size()](const QString& name) {
        QList<QJsonObject> out;
        for (const QJsonObject& call : portalCalls(QString()).mid(earlier)) {
            if (call.value(QStringLiteral("call")).toString() == name)
                out.append(call);
        }
        return out;
    };
    PortalScreen screen;
    QVERIFY2(screen.node() > 0, "the PipeWire test source did not appear");
    screen.paint(QStringLiteral("#000000"));
    // Ports of their own for each row: the last one's may still be closing.
    const int slot = mouse ? 11 : 8;
    const QString display = QStringLiteral("127.0.12.%1").arg(slot + 1);
    Glimmer glimmer(QStringLiteral("wayland"), glimmerArguments(display, slot));
    Controller control;
    QVERIFY(control.connectTo(QStringLiteral("wayland")));
    SimProcess sink(display, sinkArguments(slot));
    QVERIFY(sink.isReady());
    QVERIFY2(control.waitForLine(QStringLiteral("castConnected")), qPrintable(glimmer.output()));
    QVERIFY(glimmer.waitForOutput(
        QStringLiteral("screen: desktop portal, PipeWire node %1 (1024x768)").arg(screen.node())));

    Report report(dir_->filePath(QStringLiteral("report.txt")));
    int at = 0;
    for (const char* colour : ThreeColours) {
        screen.paint(QLatin1String(colour));
        at = report.waitForCentre(QLatin1String(colour), at);
        QVERIFY2(at >= 0, colour);
    }
    // A still desktop sends no frames; the display still gets a second's worth.
    screen.hold(true);
    const int held = report.lines().size();
    const auto framesSinceHeld = [&report, held] {
        int frames = 0;
        for (const QString& line : report.lines().mid(held))
            frames += Report::isFrame(line.split(QLatin1Char(' '))) ? 1 : 0;
        return frames;
    };
    QTRY_VERIFY_WITH_TIMEOUT(framesSinceHeld() >= 30, 10000);
    screen.hold(false);

    // Without /dev/uinput the touches go through the portal's remote
    // desktop, on the cast's own stream, in screen pixels.
    // Never QFile here: it would make a plain file where the device is missing.
    const int uinput = ::open("/dev/uinput", O_WRONLY | O_CLOEXEC);
    if (uinput >= 0) {
        ::close(uinput);
        qInfo("/dev/uinput can be opened here: the touches go through it, not the portal");
    } else {
        QCOMPARE(calls(QStringLiteral("RemoteDesktop.SelectDevices")).size(), 1);
        QVERIFY(sink.waitForLine(QStringLiteral("cast-sink input-connected")));
        sink.send("tap 320 240");
        // A tap: a touch down and up, or the pointer there with a left click.
        const QString down = mouse ? QStringLiteral("NotifyPointerMotionAbsolute")
                                   : QStringLiteral("NotifyTouchDown");
        QTRY_VERIFY_WITH_TIMEOUT(
            calls(mouse ? QStringLiteral("NotifyPointerButton") : QStringLiteral("NotifyTouchUp"))
                    .size() == (mouse ? 2 : 1),
            10000);
        QVERIFY(!calls(down).isEmpty());
        const QJsonArray at = calls(down).first().value(QStringLiteral("args")).toArray();
        QCOMPARE(at.at(1).toInt(), screen.node()); // the cast's stream
        QCOMPARE(at.at(mouse ? 2 : 3).toDouble(), 512.0);
        QCOMPARE(at.at(mouse ? 3 : 4).toDouble(), 384.0);
        if (mouse) {
            QJsonArray buttons;
            for (const QJsonObject& call : calls(QStringLiteral("NotifyPointerButton")))
                buttons.append(call.value(QStringLiteral("args")));
            QVERIFY2(buttons ==
                         (QJsonArray{QJsonArray{at.at(0), 272, 1}, QJsonArray{at.at(0), 272, 0}}),
                     QJsonDocument(buttons).toJson(QJsonDocument::Compact).constData());
        }
    }
    control.send("stop");
    QCOMPARE(glimmer.waitForExit(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!calls(QStringLiteral("Session.Close")).isEmpty(), 10000);
    qunsetenv("FINGO_BACKEND");
}

void TestGlimmer::waylandCastKeepsItsPermission() {
    PortalScreen screen;
    QVERIFY(screen.node() > 0);
    const QString display = QStringLiteral("127.0.12.10");
    const QString tokenFile =
        dir_->filePath(QStringLiteral("state/tavlo/glimmer-screencast.token"));
    const int earlier = portalCalls(QStringLiteral("ScreenCast.SelectSources")).size();
    for (int cast = 0; cast < 2; ++cast) {
        Glimmer glimmer(QStringLiteral("keep%1").arg(cast),
                        glimmerArguments(display, 9) + QStringList{QStringLiteral("--no-input")});
        Controller control;
        QVERIFY(control.connectTo(QStringLiteral("keep%1").arg(cast)));
        QVERIFY2(glimmer.waitForOutput(QStringLiteral("waiting for the display")),
                 qPrintable(glimmer.output()));
        control.send("stop");
        QCOMPARE(glimmer.waitForExit(), 0);
        QVERIFY(QFileInfo::exists(tokenFile));
    }
    // The first cast asked to keep the permission; the second brought the
    // token back, and the portal handed the desktop what it had kept.
    const QList<QJsonObject> selects =
        portalCalls(QStringLiteral("ScreenCast.SelectSources")).mid(earlier);
    QCOMPARE(selects.size(), 2);
    const QJsonObject first =
        selects.at(0).value(QStringLiteral("args")).toArray().at(3).toObject();
    QCOMPARE(first.value(QStringLiteral("persist_mode")).toInt(), 2);
    QVERIFY(!first.contains(QStringLiteral("restore_data")));
    const QJsonObject second =
        selects.at(1).value(QStringLiteral("args")).toArray().at(3).toObject();
    QCOMPARE(second.value(QStringLiteral("restore_data")).toArray().at(2).toString(),
             QStringLiteral("restore-1"));
}

void TestGlimmer::waylandWithoutRemoteDesktop() {
    // A desktop whose portal casts the screen but takes no input (wlroots').
    if (qEnvironmentVariable("XDG_CURRENT_DESKTOP") != QLatin1String("tavlotest-screencast"))
        QSKIP("needs the portal without a remote desktop");
    const int uinput = ::open("/dev/uinput", O_WRONLY | O_CLOEXEC);
    if (uinput >= 0) {
        ::close(uinput);
        QSKIP("/dev/uinput can be opened here: the touches would go through it");
    }
    PortalScreen screen;
    QVERIFY(screen.node() > 0);
    const QString display = QStringLiteral("127.0.12.11");
    Glimmer glimmer(QStringLiteral("noinput"), glimmerArguments(display, 10));
    Controller control;
    QVERIFY(control.connectTo(QStringLiteral("noinput")));
    // Said once, and the cast goes on without it.
    QVERIFY2(control.waitForLine(QStringLiteral(
                 "castError the display's touches cannot reach this desktop: /dev/uinput cannot "
                 "be opened and the desktop portal offers no remote desktop")),
             qPrintable(glimmer.output()));
    SimProcess sink(display, sinkArguments(10));
    QVERIFY(sink.isReady());
    QVERIFY(control.waitForLine(QStringLiteral("castConnected")));
    screen.paint(QStringLiteral("#00ff00"));
    Report report(dir_->filePath(QStringLiteral("report.txt")));
    QVERIFY(report.waitForCentre(QStringLiteral("#00ff00")) >= 0);
    QVERIFY(portalCalls(QStringLiteral("RemoteDesktop.CreateSession")).isEmpty());
    control.send("stop");
    QCOMPARE(glimmer.waitForExit(), 0);
}

QTEST_GUILESS_MAIN(TestGlimmer)
#include "tst_glimmer.moc"
