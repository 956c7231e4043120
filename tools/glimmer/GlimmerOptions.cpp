#include "GlimmerOptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

const char* const GlimmerOptions::EnvironmentVariable = "GLIMMER_OPTIONS";

namespace {

bool toMilliseconds(const QString& text, int& value, bool allowNever) {
    if (allowNever && text == QLatin1String("never")) {
        value = -1;
        return true;
    }
    bool ok = false;
    value = text.toInt(&ok, 10);
    return ok && value >= 0 && value <= 24 * 3600 * 1000;
}

bool toNumber(const QString& text, int low, int high, int& value) {
    bool ok = false;
    value = text.toInt(&ok, 10);
    return ok && value >= low && value <= high;
}

} // namespace

bool GlimmerOptions::fail(const QString& text) {
    error_ = text;
    return false;
}

QString GlimmerOptions::stateFolder() {
    // As the client finds its log folder: a relative path is ignored.
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        return QDir::homePath() + QStringLiteral("/.local/state/tavlo");
    return QDir::cleanPath(state) + QStringLiteral("/tavlo");
}

QString GlimmerOptions::defaultLogFile() {
    return stateFolder() + QStringLiteral("/log/glimmer.log");
}

bool GlimmerOptions::parse(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The Tavlo mirroring program: a Wi-Fi Display (Miracast over the network) source. "
        "The Tavlo client starts it as \"glimmer -s 1 -i DISPLAY -cs cast\" after the display "
        "agreed to a cast. It listens for the display on TCP 7236, accepts only the display "
        "at -i, negotiates a format the display can show, and streams the screen (H.264 in "
        "MPEG-TS over RTP, with the desktop's sound where the display takes it). It also hosts "
        "the remote-input server on TCP 6000, through which the display's touches and keys "
        "move this PC, and sends the display the PC's cursor. The client steers it over the "
        "local control server named by -cs (pause, resume, changeAspectRatio, stop); it "
        "reports castConnected, castPaused, castResumed, castDisconnected, and castError "
        "with a reason a user should read. Every step is printed (lines starting "
        "\"glimmer: \") and written to the log file.\n"
        "Options from the environment variable GLIMMER_OPTIONS are added after the command "
        "line.\n"
        "With --no-video it is a stand-in for tests and demos: no capture, no display, only "
        "the control channel and a pretended cast."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption screenOpt(
        QStringLiteral("s"), QStringLiteral("The screen to mirror: 1 the primary one (default)."),
        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption addressOpt(
        QStringLiteral("i"),
        QStringLiteral("The display's address: only it may connect; told where to connect "
                       "when it waits for that (SOURCE_READY to its TCP 7250)."),
        QStringLiteral("ADDRESS"));
    const QCommandLineOption serverOpt(QStringLiteral("cs"),
                                       QStringLiteral("Name of the local control server to open."),
                                       QStringLiteral("NAME"));
    const QCommandLineOption listenOpt(
        QStringLiteral("listen"),
        QStringLiteral("Address the display connects to (default 0.0.0.0: every interface)."),
        QStringLiteral("ADDRESS"), QStringLiteral("0.0.0.0"));
    const QCommandLineOption portOpt(QStringLiteral("port"),
                                     QStringLiteral("TCP port for the display (default 7236)."),
                                     QStringLiteral("PORT"), QStringLiteral("7236"));
    const QCommandLineOption encoderOpt(
        QStringLiteral("encoder"),
        QStringLiteral("H.264 encoder: auto (VA-API where a render node exists, else x264, "
                       "else OpenH264), x264, openh264 or vaapi (default auto)."),
        QStringLiteral("NAME"), QStringLiteral("auto"));
    const QCommandLineOption bitrateOpt(
        QStringLiteral("bitrate"),
        QStringLiteral("Video bit rate in kbit/s (default: from the size, 8000 for 1080p30)."),
        QStringLiteral("KBIT"), QStringLiteral("0"));
    const QCommandLineOption largestOpt(
        QStringLiteral("max-size"),
        QStringLiteral("Largest picture to send, WIDTHxHEIGHT (default: the screen's size)."),
        QStringLiteral("SIZE"));
    const QCommandLineOption fpsOpt(
        QStringLiteral("fps"),
        QStringLiteral("Frames a second: 30, 60, or auto (60 where the display offers it and "
                       "the encoder is a hardware one or four cores are there; default auto)."),
        QStringLiteral("RATE"), QStringLiteral("auto"));
    const QCommandLineOption audioOpt(
        QStringLiteral("audio"),
        QStringLiteral("auto: send the desktop's sound where the display takes AAC and a sound "
                       "server runs; none: video only; tone: a test tone instead of the "
                       "desktop's sound (default auto)."),
        QStringLiteral("MODE"), QStringLiteral("auto"));
    const QCommandLineOption audioDeviceOpt(
        QStringLiteral("audio-device"),
        QStringLiteral("The sound server's source to send (default @DEFAULT_MONITOR@, what "
                       "the desktop plays)."),
        QStringLiteral("NAME"), QStringLiteral("@DEFAULT_MONITOR@"));
    const QCommandLineOption noInputOpt(QStringLiteral("no-input"),
                                        QStringLiteral("Do not host the remote-input server."));
    const QCommandLineOption inputPortOpt(
        QStringLiteral("input-port"),
        QStringLiteral("TCP port of the remote-input server (default 6000)."),
        QStringLiteral("PORT"), QStringLiteral("6000"));
    const QCommandLineOption fingoOpt(
        QStringLiteral("fingo-library"),
        QStringLiteral("The remote-input library to load (default: libFingo.so beside this "
                       "program, then its lib/<arch>/tavlo folder)."),
        QStringLiteral("PATH"));
    const QCommandLineOption nameOpt(
        QStringLiteral("name"),
        QStringLiteral("The name the display may show for this PC (default: the host name)."),
        QStringLiteral("NAME"));
    const QCommandLineOption timeoutOpt(
        QStringLiteral("session-timeout"),
        QStringLiteral("Session timeout announced to the display, in seconds (default 30); "
                       "keep-alives go out 5 s before it."),
        QStringLiteral("S"), QStringLiteral("30"));
    const QCommandLineOption connectWaitOpt(
        QStringLiteral("connect-wait"),
        QStringLiteral("Gives up (castError) when no display connected within S seconds "
                       "(default 60)."),
        QStringLiteral("S"), QStringLiteral("60"));
    const QCommandLineOption returnWaitOpt(
        QStringLiteral("return-wait"),
        QStringLiteral("After the display went (castDisconnected), waits S seconds for it to "
                       "come back, then exits (default 30)."),
        QStringLiteral("S"), QStringLiteral("30"));
    const QCommandLineOption logOpt(
        QStringLiteral("log"),
        QStringLiteral("Also appends every printed line to FILE (default "
                       "$XDG_STATE_HOME/tavlo/log/glimmer.log)."),
        QStringLiteral("FILE"));
    const QCommandLineOption noVideoOpt(
        QStringLiteral("no-video"),
        QStringLiteral("Stand-in: no capture and no display; obeys the control channel and "
                       "pretends a cast as the options below say."));
    const QCommandLineOption connectOpt(
        QStringLiteral("connect-after"),
        QStringLiteral("Stand-in: reports castConnected MS after the controller connected "
                       "(default 300; \"never\": the cast never connects)."),
        QStringLiteral("MS"), QStringLiteral("300"));
    const QCommandLineOption dropOpt(
        QStringLiteral("drop-after"),
        QStringLiteral("Stand-in: the cast drops (castDisconnected) MS after it connected "
                       "(default never)."),
        QStringLiteral("MS"), QStringLiteral("never"));
    const QCommandLineOption lingerOpt(
        QStringLiteral("linger"),
        QStringLiteral("Stand-in: after a drop, exits when no stop came within MS (default "
                       "3000)."),
        QStringLiteral("MS"), QStringLiteral("3000"));
    const QCommandLineOption waitOpt(
        QStringLiteral("wait-client"),
        QStringLiteral("Exits with code 3 when no controller connected within MS (default "
                       "60000)."),
        QStringLiteral("MS"), QStringLiteral("60000"));
    parser.addOptions({screenOpt,      addressOpt,     serverOpt,     listenOpt, portOpt,
                       encoderOpt,     bitrateOpt,     largestOpt,    fpsOpt,    audioOpt,
                       audioDeviceOpt, noInputOpt,     inputPortOpt,  fingoOpt,  nameOpt,
                       timeoutOpt,     connectWaitOpt, returnWaitOpt, logOpt,    noVideoOpt,
                       connectOpt,     dropOpt,        lingerOpt,     waitOpt});
    helpText_ = parser.helpText();

    QStringList all = arguments;
    all += QProcess::splitCommand(QString::fromLocal8Bit(qgetenv(EnvironmentVariable)));
    if (!parser.parse(all))
        return fail(parser.errorText());
    helpRequested_ = parser.isSet(help);
    if (helpRequested_)
        return true;
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("Unexpected argument: %1")
                        .arg(parser.positionalArguments().constFirst()));

    int number = 0;
    if (!toNumber(parser.value(screenOpt), 1, 16, screen))
        return fail(
            QStringLiteral("Bad -s: %1 (1 is the primary screen)").arg(parser.value(screenOpt)));
    if (parser.isSet(addressOpt)) {
        displayAddress = QHostAddress(parser.value(addressOpt));
        if (displayAddress.isNull())
            return fail(QStringLiteral("Bad -i: %1").arg(parser.value(addressOpt)));
    }
    serverName = parser.value(serverOpt);
    if (serverName.isEmpty())
        return fail(QStringLiteral("No control server name: use -cs NAME"));
    listenAddress = QHostAddress(parser.value(listenOpt));
    if (listenAddress.isNull())
        return fail(QStringLiteral("Bad --listen: %1").arg(parser.value(listenOpt)));
    if (!toNumber(parser.value(portOpt), 1, 65535, number))
        return fail(QStringLiteral("Bad --port: %1").arg(parser.value(portOpt)));
    port = quint16(number);
    const QString encoderName = parser.value(encoderOpt);
    if (encoderName == QLatin1String("auto"))
        encoder = Encoder::Auto;
    else if (encoderName == QLatin1String("x264"))
        encoder = Encoder::X264;
    else if (encoderName == QLatin1String("openh264"))
        encoder = Encoder::OpenH264;
    else if (encoderName == QLatin1String("vaapi"))
        encoder = Encoder::Vaapi;
    else
        return fail(QStringLiteral("Bad --encoder: %1").arg(encoderName));
    if (!toNumber(parser.value(bitrateOpt), 0, 100000, bitrateKbit))
        return fail(QStringLiteral("Bad --bitrate: %1 (kbit/s, up to 100000)")
                        .arg(parser.value(bitrateOpt)));
    if (parser.isSet(largestOpt)) {
        const QStringList parts = parser.value(largestOpt).split(QLatin1Char('x'));
        int width = 0;
        int height = 0;
        if (parts.size() != 2 || !toNumber(parts.at(0), 320, 8192, width) ||
            !toNumber(parts.at(1), 240, 8192, height))
            return fail(
                QStringLiteral("Bad --max-size: %1 (WIDTHxHEIGHT)").arg(parser.value(largestOpt)));
        largest = QSize(width, height);
    }
    const QString rate = parser.value(fpsOpt);
    if (rate == QLatin1String("auto"))
        fps = 0;
    else if (rate == QLatin1String("30") || rate == QLatin1String("60"))
        fps = rate.toInt();
    else
        return fail(QStringLiteral("Bad --fps: %1 (30, 60 or auto)").arg(rate));
    if (parser.value(audioOpt) == QLatin1String("none"))
        audio = Audio::None;
    else if (parser.value(audioOpt) == QLatin1String("tone"))
        audio = Audio::Tone;
    else if (parser.value(audioOpt) != QLatin1String("auto"))
        return fail(
            QStringLiteral("Bad --audio: %1 (auto, none or tone)").arg(parser.value(audioOpt)));
    audioDevice = parser.value(audioDeviceOpt);
    input = !parser.isSet(noInputOpt);
    if (!toNumber(parser.value(inputPortOpt), 1, 65535, number))
        return fail(QStringLiteral("Bad --input-port: %1").arg(parser.value(inputPortOpt)));
    inputPort = quint16(number);
    fingoLibrary = parser.value(fingoOpt);
    friendlyName = parser.value(nameOpt);
    if (!toNumber(parser.value(timeoutOpt), 2, 3600, sessionTimeoutS))
        return fail(QStringLiteral("Bad --session-timeout: %1 (2 to 3600 seconds)")
                        .arg(parser.value(timeoutOpt)));
    if (!toNumber(parser.value(connectWaitOpt), 1, 3600, connectWaitS))
        return fail(QStringLiteral("Bad --connect-wait: %1").arg(parser.value(connectWaitOpt)));
    if (!toNumber(parser.value(returnWaitOpt), 0, 3600, returnWaitS))
        return fail(QStringLiteral("Bad --return-wait: %1").arg(parser.value(returnWaitOpt)));
    logFile = parser.isSet(logOpt) ? parser.value(logOpt) : defaultLogFile();

    noVideo = parser.isSet(noVideoOpt);
    if (!toMilliseconds(parser.value(connectOpt), connectAfterMs, true))
        return fail(QStringLiteral("Bad --connect-after: %1").arg(parser.value(connectOpt)));
    if (!toMilliseconds(parser.value(dropOpt), dropAfterMs, true))
        return fail(QStringLiteral("Bad --drop-after: %1").arg(parser.value(dropOpt)));
    if (!toMilliseconds(parser.value(lingerOpt), lingerMs, false))
        return fail(QStringLiteral("Bad --linger: %1").arg(parser.value(lingerOpt)));
    if (!toMilliseconds(parser.value(waitOpt), waitClientMs, false))
        return fail(QStringLiteral("Bad --wait-client: %1").arg(parser.value(waitOpt)));
    return true;
}
