// tavlo-bench-cast: screen casting measured on a private X screen (run it
// under tests/fingo/with-xvfb.sh): glimmer casting to the simulator's display
// on loopback, beside the same capture, encoding and decoding in one bare
// pipeline. Prints one JSON object:
//   latency / bare_latency   a colour painted until the first decoded picture
//                            of it (median, 95th percentile, in ms)
//   fps_motion               pictures a second the display decoded while the
//                            screen scrolled
//   cpu                      processor seconds a second of glimmer and of the
//                            bare capture and encoding, still and in motion
//   kbit                     bit rate on the wire, still and in motion
//
//   tavlo-bench-cast [--quick] --bin DIR
//   tavlo-bench-cast --motion SECONDS        (a child: scrolls the screen)
//   tavlo-bench-cast --bare-source SECONDS   (a child: capture and encode only)
#include "XScreen.h"

#include "EncoderChoice.h"
#include "MediaPipeline.h"
#include "ScreenStreamer.h"
#include "platform/ScreenGeometry.h"
#include "platform/X11ScreenSource_x11.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gst/app/gstappsink.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const unsigned Palette[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00, 0x00ffff, 0xff00ff};
const char* const Display = "127.0.0.71";
constexpr int RtspPort = 17601;
constexpr int InputPort = 17602;

[[noreturn]] void die(const QString& text) {
    std::fprintf(stderr, "tavlo-bench-cast: %s\n", qPrintable(text));
    std::exit(1);
}

double nowMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

bool near(unsigned rgb, int r, int g, int b) {
    return std::abs(int(rgb >> 16 & 0xff) - r) < 40 && std::abs(int(rgb >> 8 & 0xff) - g) < 40 &&
           std::abs(int(rgb & 0xff) - b) < 40;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t index =
        std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5));
    return values[index];
}

QJsonObject summary(const std::vector<double>& latencies, int changes) {
    return QJsonObject{{"changes", changes},
                       {"seen", int(latencies.size())},
                       {"median_ms", percentile(latencies, 0.5)},
                       {"p95_ms", percentile(latencies, 0.95)}};
}

// Processor seconds a process has used so far (user and system).
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // After the command's closing parenthesis: state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
}

// The settings glimmer chose for this screen, for the bare pipeline.
ScreenStreamer::Settings bareSettings() {
    ScreenStreamer::Settings settings;
    QString error;
    CaptureScreen screen;
    if (!ScreenGeometry::find(1, screen, &error) ||
        !EncoderChoice::choose(GlimmerOptions::Encoder::Auto, settings.encoder, &error))
        die(error);
    settings.capture = X11ScreenSource::captureOf(screen.rect, 30);
    settings.screenSize = screen.rect.size();
    VideoMode mode;
    VideoMode::find(screen.rect.width(), screen.rect.height(), 30, mode);
    settings.setup.video.mode = mode;
    settings.setup.video.profile = ChosenVideo::ConstrainedHigh;
    settings.kbit = EncoderChoice::defaultKbit(mode.width, mode.height, mode.fps);
    return settings;
}

// The display's report, read as it grows: decoded pictures and RTP bytes.
class Report {
public:
    explicit Report(const QString& path)
        : file_(path) {}
    struct Frame {
        double at;
        unsigned centre;
    };
    void poll() {
        if (!file_.isOpen() && !file_.open(QIODevice::ReadOnly))
            return;
        partial_ += file_.readAll();
        int end = 0;
        while ((end = partial_.indexOf('\n')) >= 0) {
            const QList<QByteArray> f = partial_.left(end).split(' ');
            partial_.remove(0, end + 1);
            if (f.value(0) == "frame" && f.size() >= 5)
                frames.push_back({f.at(2).toDouble(), f.at(4).mid(8).toUInt(nullptr, 16)});
            else if (f.value(0) == "rtp" && f.size() >= 4)
                rtp.push_back({f.at(1).toDouble(), f.at(3).mid(6).toDouble()});
        }
    }
    std::vector<Frame> frames;
    std::vector<std::pair<double, double>> rtp; // time, bytes

private:
    QFile file_;
    QByteArray partial_;
};

// The colour-change loop, against whatever delivers decoded pictures.
std::vector<double> measureLatency(XScreen& screen, int changes,
                                   const std::function<bool(unsigned, double, double*)>& seen) {
    std::vector<double> latencies;
    for (int i = 0; i < changes; ++i) {
        const unsigned colour = Palette[i % int(std::size(Palette))];
        screen.paint(colour);
        const double paintedAt = nowMs();
        QElapsedTimer wait;
        wait.start();
        double arrivedAt = 0;
        while (wait.elapsed() < 3000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (seen(colour, paintedAt, &arrivedAt))
                break;
            QThread::usleep(1000);
        }
        if (arrivedAt > 0)
            latencies.push_back(arrivedAt - paintedAt);
        // A little irregular, so changes do not lock to the capture's rhythm.
        QThread::msleep(static_cast<unsigned long>(150 + (i * 37) % 100));
    }
    return latencies;
}

// Capture, encoding and decoding in one pipeline, nothing between.
std::vector<double> bareLatency(XScreen& screen, int changes) {
    MediaPipeline pipeline;
    QString error;
    const QString description =
        ScreenStreamer::videoDescription(bareSettings()) +
        QStringLiteral(" ! avdec_h264 ! videoconvert ! video/x-raw,format=RGBx "
                       "! appsink name=pictures sync=false max-buffers=2 drop=true");
    if (!pipeline.build(description, &error))
        die(error);
    QMutex mutex;
    std::vector<Report::Frame> frames;
    GstAppSinkCallbacks callbacks{};
    struct Context {
        QMutex* mutex;
        std::vector<Report::Frame>* frames;
    } context{&mutex, &frames};
    callbacks.new_sample = [](GstAppSink* sink, gpointer data) -> GstFlowReturn {
        auto* ctx = static_cast<Context*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        const double at = nowMs();
        GstStructure* caps = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
        int w = 0;
        int h = 0;
        gst_structure_get_int(caps, "width", &w);
        gst_structure_get_int(caps, "height", &h);
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (h > 0 && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const size_t stride = map.size / size_t(h);
            const unsigned char* p = map.data + size_t(h / 2) * stride + size_t(w / 2) * 4;
            QMutexLocker lock(ctx->mutex);
            ctx->frames->push_back({at, unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2]});
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(pipeline.element("pictures")), &callbacks, &context,
                               nullptr);
    if (!pipeline.play(&error))
        die(error);
    QThread::msleep(1500); // the pipeline settles
    std::vector<double> latencies =
        measureLatency(screen, changes, [&](unsigned colour, double after, double* at) {
            QMutexLocker lock(&mutex);
            for (const Report::Frame& frame : frames) {
                if (frame.at > after && near(frame.centre, int(colour >> 16 & 0xff),
                                             int(colour >> 8 & 0xff), int(colour & 0xff))) {
                    *at = frame.at;
                    return true;
                }
            }
            return false;
        });
    // The streaming thread writes into frames until the pipeline stops.
    pipeline.stop();
    return latencies;
}

class Cast {
public:
    Cast(const QString& bin, const QString& dir) {
        glimmer_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        glimmer_.setStandardOutputFile(dir + QStringLiteral("/glimmer.out"));
        glimmer_.start(bin + QStringLiteral("/glimmer"),
                       {QStringLiteral("-s"), QStringLiteral("1"), QStringLiteral("-i"),
                        QLatin1String(Display), QStringLiteral("-cs"), QStringLiteral("bench"),
                        QStringLiteral("--port"), QString::number(RtspPort),
                        QStringLiteral("--input-port"), QString::number(InputPort),
                        QStringLiteral("--audio"), QStringLiteral("none"), QStringLiteral("--log"),
                        dir + QStringLiteral("/glimmer.log")});
        for (int i = 0; i < 100 && !control_.waitForConnected(100); ++i) {
            control_.connectToServer(QStringLiteral("bench"));
            QThread::msleep(50);
        }
        sink_.setStandardOutputFile(dir + QStringLiteral("/sink.out"));
        sink_.start(bin + QStringLiteral("/tavlo-device-sim"),
                    {QStringLiteral("--address"), QLatin1String(Display), QStringLiteral("--quiet"),
                     QStringLiteral("--cast-source"), QStringLiteral("127.0.0.1:%1").arg(RtspPort),
                     QStringLiteral("--cast-input-port"), QString::number(InputPort),
                     QStringLiteral("--cast-report"), dir + QStringLiteral("/report.txt"),
                     QStringLiteral("--cast-formats"),
                     // 1080p30 and the 640x480 every display takes.
                     QStringLiteral("00 00 03 04 00000081 00000000 00000000 00 0000 0000 00 none "
                                    "none")});
        QElapsedTimer clock;
        clock.start();
        QByteArray said;
        while (!said.contains("castConnected") && clock.elapsed() < 20000) {
            control_.waitForReadyRead(100);
            said += control_.readAll();
        }
        if (!said.contains("castConnected")) {
            // die() skips the destructor: the programs must not outlive the run.
            glimmer_.kill();
            sink_.kill();
            die(QStringLiteral("glimmer did not connect the cast (see %1)").arg(dir));
        }
    }
    ~Cast() {
        control_.write("stop\r\n");
        control_.flush();
        glimmer_.waitForFinished(5000);
        sink_.terminate();
        sink_.waitForFinished(5000);
    }
    qint64 glimmerPid() const { return glimmer_.processId(); }

private:
    QProcess glimmer_;
    QProcess sink_;
    QLocalSocket control_;
};

// Processor seconds a second of `pid` while `during` runs for `seconds`.
double cpuPerSecond(qint64 pid, double seconds, const std::function<void()>& during) {
    const double before = cpuSeconds(pid);
    QElapsedTimer clock;
    clock.start();
    during();
    const double elapsed = clock.elapsed() / 1000.0;
    (void)seconds;
    return (cpuSeconds(pid) - before) / elapsed;
}

QProcess* child(const QString& mode, double seconds) {
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(QCoreApplication::applicationFilePath(), {mode, QString::number(seconds)});
    process->waitForStarted();
    return process;
}

// Sleeps in the event loop (no polling: this process's own processor time
// must not crowd the measured ones).
void waitSeconds(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

int runBareSource(double seconds) {
    MediaPipeline pipeline;
    QString error;
    if (!pipeline.build(ScreenStreamer::videoDescription(bareSettings()) +
                            QStringLiteral(" ! fakesink sync=false"),
                        &error) ||
        !pipeline.play(&error))
        die(error);
    waitSeconds(seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString error;
    if (!MediaPipeline::initialise(&error))
        die(error);
    if (args.value(1) == QLatin1String("--motion")) {
        XScreen screen;
        screen.runMotion(args.value(2).toDouble(), 30);
        return 0;
    }
    if (args.value(1) == QLatin1String("--bare-source"))
        return runBareSource(args.value(2).toDouble());

    const bool quick = args.contains(QStringLiteral("--quick"));
    const QString bin = args.value(args.indexOf(QStringLiteral("--bin")) + 1);
    XScreen screen;
    if (!screen.isOpen())
        die(QStringLiteral("no X display (run it under with-xvfb.sh)"));
    screen.movePointer(2, 2); // the pointer would hide the centre
    const int changes = quick ? 12 : 60;
    const double window = quick ? 3 : 10;
    QTemporaryDir dir;
    QJsonObject result{{"screen", QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height())},
                       {"frame_interval_ms", 1000.0 / 30}};
    {
        Cast cast(bin, dir.path());
        Report report(dir.filePath(QStringLiteral("report.txt")));
        const std::vector<double> latencies =
            measureLatency(screen, changes, [&](unsigned colour, double after, double* at) {
                report.poll();
                for (const Report::Frame& frame : report.frames) {
                    if (frame.at > after && near(frame.centre, int(colour >> 16 & 0xff),
                                                 int(colour >> 8 & 0xff), int(colour & 0xff))) {
                        *at = frame.at;
                        return true;
                    }
                }
                return false;
            });
        result["latency"] = summary(latencies, changes);

        // A still slide, then full motion: glimmer's processor time, the
        // pictures the display decoded and the bytes on the wire.
        const auto traffic = [&](double from, double to, double* fps, double* kbit) {
            report.poll();
            int frames = 0;
            double bytes = 0;
            for (const Report::Frame& frame : report.frames)
                frames += frame.at >= from && frame.at < to ? 1 : 0;
            for (const auto& burst : report.rtp)
                bytes += burst.first >= from && burst.first < to ? burst.second : 0;
            *fps = frames / ((to - from) / 1000);
            *kbit = bytes * 8 / (to - from);
        };
        screen.paint(0x3060a0);
        waitSeconds(1);
        double from = nowMs();
        const double stillCpu =
            cpuPerSecond(cast.glimmerPid(), window, [&] { waitSeconds(window); });
        double stillFps = 0;
        double stillKbit = 0;
        traffic(from, nowMs(), &stillFps, &stillKbit);

        std::unique_ptr<QProcess> motion(child(QStringLiteral("--motion"), window + 2));
        waitSeconds(1);
        from = nowMs();
        const double motionCpu =
            cpuPerSecond(cast.glimmerPid(), window, [&] { waitSeconds(window); });
        double motionFps = 0;
        double motionKbit = 0;
        traffic(from, nowMs(), &motionFps, &motionKbit);
        motion->waitForFinished(10000);
        result["fps_motion"] = motionFps;
        result["fps_still"] = stillFps;
        result["kbit"] = QJsonObject{{"still", stillKbit}, {"motion", motionKbit}};
        result["cpu"] = QJsonObject{{"still", stillCpu}, {"motion", motionCpu}};
    }
    // The references: the bare pipeline's latency and its processor time.
    result["bare_latency"] = summary(bareLatency(screen, changes), changes);
    QJsonObject cpu = result["cpu"].toObject();
    screen.paint(0x3060a0);
    {
        std::unique_ptr<QProcess> bare(child(QStringLiteral("--bare-source"), window + 2));
        waitSeconds(1);
        cpu["still_bare"] = cpuPerSecond(bare->processId(), window, [&] { waitSeconds(window); });
        bare->waitForFinished(10000);
    }
    {
        std::unique_ptr<QProcess> bare(child(QStringLiteral("--bare-source"), window + 2));
        std::unique_ptr<QProcess> motion(child(QStringLiteral("--motion"), window + 2));
        waitSeconds(1);
        cpu["motion_bare"] = cpuPerSecond(bare->processId(), window, [&] { waitSeconds(window); });
        motion->waitForFinished(10000);
        bare->waitForFinished(10000);
    }
    result["cpu"] = cpu;
    result["encoder"] = bareSettings().encoder.name;
    std::fputs(QJsonDocument(result).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    return 0;
}
