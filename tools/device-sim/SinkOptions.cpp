#include "SinkOptions.h"

#include "WfdParameters.h"

#include <QCommandLineParser>

// 640x480p60, 1280x720p30/60, 1920x1080p30/60; both profiles; level 4.2.
const QByteArray SinkOptions::DefaultVideoFormats =
    "00 00 03 10 000001e1 00000000 00000000 00 0000 0000 00 none none";
const QByteArray SinkOptions::DefaultAudioCodecs = "AAC 00000001 00";

namespace {

QCommandLineOption option(const char* name, const char* help, const char* value = nullptr) {
    if (value)
        return QCommandLineOption(QLatin1String(name), QLatin1String(help), QLatin1String(value));
    return QCommandLineOption(QLatin1String(name), QLatin1String(help));
}

bool readPoint(const QString& text, QPoint& point) {
    const QStringList parts = text.split(QLatin1Char(','));
    bool okX = false;
    bool okY = false;
    if (parts.size() != 2)
        return false;
    point = QPoint(parts.at(0).toInt(&okX), parts.at(1).toInt(&okY));
    return okX && okY && point.x() >= 0 && point.y() >= 0;
}

} // namespace

QList<QCommandLineOption> SinkOptions::options() {
    return {
        option("cast-receive",
               "Plays the display that receives the cast: after answering \"cast\" it "
               "connects from its address to the PC's announced port, negotiates (Wi-Fi "
               "Display, display role) and decodes the stream."),
        option("cast-window", "Shows what arrives in a window (needs a display)."),
        option("cast-window-geometry",
               "Places that window at X,Y with the size WxH (implies --cast-window).", "X,Y,W,H"),
        option("cast-frames", "Saves the first picture and then one a second as PNG files in DIR.",
               "DIR"),
        option("cast-report",
               "Writes one line per picture, per 100 ms of RTP packets, per cursor message and "
               "per session event to FILE (see the end of this help).",
               "FILE"),
        option("cast-formats",
               "The video formats offered, as a wfd_video_formats value (default 1080p30/60, "
               "720p30/60, 640x480p60, both profiles, level 4.2).",
               "VALUE"),
        option("cast-audio",
               "The sound formats offered, as a wfd_audio_codecs value (default \"AAC "
               "00000001 00\"; \"none\" for no sound).",
               "VALUE"),
        option("cast-source",
               "Connects to the mirroring program at ADDRESS:PORT at start, without the cast "
               "handshake (implies --cast-receive).",
               "ADDRESS:PORT"),
        option("cast-via-mice",
               "Waits on TCP 7250 of its address for the PC's SOURCE_READY and then connects "
               "to the port it names (implies --cast-receive)."),
        option("cast-input-port",
               "The PC's remote-input port when the cast request names none (default 6000).",
               "PORT"),
        option("cast-screen",
               "The PC's screen, WIDTHxHEIGHT, for taps, when the cast request names none "
               "(default: the picture's size).",
               "SIZE"),
        option("cast-keepalive", "Sends the display's own keep-alives every MS milliseconds.",
               "MS"),
        option("cast-tap",
               "Taps once at X,Y of the picture a second after the first picture arrived.", "X,Y"),
        option("commands",
               "Reads commands from standard input: \"tap X Y\", \"press X Y\", \"release\", "
               "\"idr\", \"teardown\", \"deaf\" (stops answering keep-alives)."),
    };
}

bool SinkOptions::read(const QCommandLineParser& parser, QString* error) {
    const auto fail = [error](const QString& text) {
        *error = text;
        return false;
    };
    receive = parser.isSet(QStringLiteral("cast-receive"));
    window = parser.isSet(QStringLiteral("cast-window"));
    if (parser.isSet(QStringLiteral("cast-window-geometry"))) {
        const QStringList parts =
            parser.value(QStringLiteral("cast-window-geometry")).split(QLatin1Char(','));
        QList<int> numbers;
        for (const QString& part : parts) {
            bool ok = false;
            numbers.append(part.toInt(&ok));
            if (!ok)
                numbers.clear();
        }
        if (numbers.size() != 4 || numbers.at(2) < 64 || numbers.at(3) < 36)
            return fail(QStringLiteral("Bad --cast-window-geometry (X,Y,W,H)"));
        windowGeometry = QRect(numbers.at(0), numbers.at(1), numbers.at(2), numbers.at(3));
        window = true;
    }
    framesDir = parser.value(QStringLiteral("cast-frames"));
    reportFile = parser.value(QStringLiteral("cast-report"));
    videoFormats = parser.isSet(QStringLiteral("cast-formats"))
                       ? parser.value(QStringLiteral("cast-formats")).toLatin1()
                       : DefaultVideoFormats;
    VideoFormats formats;
    QString why;
    if (!VideoFormats::parse(videoFormats, formats, &why))
        return fail(QStringLiteral("Bad --cast-formats: %1").arg(why));
    audioCodecs = parser.isSet(QStringLiteral("cast-audio"))
                      ? parser.value(QStringLiteral("cast-audio")).toLatin1()
                      : DefaultAudioCodecs;
    AudioCodecs audio;
    if (!AudioCodecs::parse(audioCodecs, audio, &why))
        return fail(QStringLiteral("Bad --cast-audio: %1").arg(why));
    if (parser.isSet(QStringLiteral("cast-source"))) {
        const QString text = parser.value(QStringLiteral("cast-source"));
        const int colon = text.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const uint port = colon > 0 ? text.mid(colon + 1).toUInt(&ok) : 0;
        sourceAddress = QHostAddress(text.left(colon));
        if (!ok || port == 0 || port > 65535 || sourceAddress.isNull())
            return fail(QStringLiteral("Bad --cast-source: %1 (ADDRESS:PORT)").arg(text));
        sourcePort = quint16(port);
        receive = true;
    }
    viaMice = parser.isSet(QStringLiteral("cast-via-mice"));
    receive = receive || viaMice;
    if (parser.isSet(QStringLiteral("cast-input-port"))) {
        bool ok = false;
        const uint port = parser.value(QStringLiteral("cast-input-port")).toUInt(&ok);
        if (!ok || port == 0 || port > 65535)
            return fail(QStringLiteral("Bad --cast-input-port"));
        inputPort = quint16(port);
    }
    if (parser.isSet(QStringLiteral("cast-screen"))) {
        const QStringList parts =
            parser.value(QStringLiteral("cast-screen")).split(QLatin1Char('x'));
        bool okW = false;
        bool okH = false;
        if (parts.size() == 2)
            screen = QSize(parts.at(0).toInt(&okW), parts.at(1).toInt(&okH));
        if (!okW || !okH || screen.isEmpty())
            return fail(QStringLiteral("Bad --cast-screen (WIDTHxHEIGHT)"));
    }
    if (parser.isSet(QStringLiteral("cast-keepalive"))) {
        bool ok = false;
        keepAliveMs = parser.value(QStringLiteral("cast-keepalive")).toInt(&ok);
        if (!ok || keepAliveMs < 100)
            return fail(QStringLiteral("Bad --cast-keepalive (at least 100 ms)"));
    }
    if (parser.isSet(QStringLiteral("cast-tap"))) {
        if (!readPoint(parser.value(QStringLiteral("cast-tap")), tapAt))
            return fail(QStringLiteral("Bad --cast-tap (X,Y)"));
        tap = true;
    }
    commands = parser.isSet(QStringLiteral("commands"));
    return true;
}

QString SinkOptions::eventHelp() {
    return QStringLiteral(
        "  display side (--cast-receive): cast-sink connecting ADDR:PORT |\n"
        "    cast-sink connected ADDR:PORT | cast-sink format WxH@FPS PROFILE audio=NAME\n"
        "    rtp=PORT | cast-sink playing | cast-sink paused |\n"
        "    cast-sink first-picture WxH | cast-sink tapped X,Y |\n"
        "    cast-sink input-connected | cast-sink ended REASON | cast-sink did COMMAND |\n"
        "    cast-sink source-ready ADDR port=N name=NAME | cast-sink failed REASON\n"
        "  --cast-report lines: frame N T WxH centre=#RRGGBB edge=#RRGGBB key=0|1 |\n"
        "    rtp T packets=N bytes=N | sound T buffers=N | cursor T pos X Y |\n"
        "    cursor T shape NAME W H | event T WORDS (T: ms since 1970; edge: the pixel\n"
        "    2 from the left in the middle row)");
}
