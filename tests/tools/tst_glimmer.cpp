// The mirroring program end to end on a private X screen of 1024 x 768 (4:3):
// glimmer casts to the simulator's display on loopback; the test paints the
// screen, steers glimmer through its control channel as the client does, and
// reads what the display received from its report.
#include "common/TestSupport.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xlib.h>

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

private:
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
    screen_ = std::make_unique<PaintedScreen>();
    if (!screen_->isOpen())
        QSKIP("no X display (run through with-xvfb.sh)");
}

void TestGlimmer::init() {
    // Beside, not inside, the last test's folder: socket paths stay short.
    dir_.reset();
    dir_ = std::make_unique<QTemporaryDir>(tempBase_ + QStringLiteral("/tst_glimmer-XXXXXX"));
    // The control server's socket lives in the temporary folder.
    qputenv("TMPDIR", dir_->path().toUtf8());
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
        at = report.waitFor(
            [colour](const QStringList& f) {
                return Report::isFrame(f) &&
                       near(Report::field(f, QStringLiteral("centre")), QLatin1String(colour));
            },
            at);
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

QTEST_GUILESS_MAIN(TestGlimmer)
#include "tst_glimmer.moc"
