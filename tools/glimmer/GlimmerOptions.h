#pragma once

#include <QHostAddress>
#include <QSize>
#include <QString>
#include <QStringList>

// The mirroring program's command line: what the client passes ("-s", "-i",
// "-cs"), the program's own settings, and the stand-in mode (--no-video)
// with the options that script its pretended cast.
class GlimmerOptions {
public:
    // Words taken from this environment variable come after the command line,
    // so a test or a demo can set options of a program the client starts.
    static const char* const EnvironmentVariable; // "GLIMMER_OPTIONS"

    enum class Encoder { Auto, X264, OpenH264, Vaapi };
    enum class Audio { Auto, None, Tone };

    bool parse(const QStringList& arguments);
    QString errorText() const { return error_; }
    bool helpRequested() const { return helpRequested_; }
    QString helpText() const { return helpText_; }
    // Where the log goes when --log is not given.
    static QString defaultLogFile();
    // Where the program keeps what lasts between casts ($XDG_STATE_HOME/tavlo).
    static QString stateFolder();

    // What the client passes.
    int screen = 1;              // "-s": 1 the primary screen, 2 the next, ...
    QHostAddress displayAddress; // "-i": null when not given
    QString serverName;          // "-cs"

    // The program's own settings.
    QHostAddress listenAddress = QHostAddress(QHostAddress::AnyIPv4);
    quint16 port = 7236;
    Encoder encoder = Encoder::Auto;
    int bitrateKbit = 0; // 0: from the size and frame rate
    QSize largest;       // empty: no limit beyond the screen
    int fps = 0;         // 0: 30, or 60 where it pays; else 30 or 60
    Audio audio = Audio::Auto;
    QString audioDevice = QStringLiteral("@DEFAULT_MONITOR@");
    bool input = true;
    quint16 inputPort = 6000;
    QString fingoLibrary; // empty: beside the program
    QString friendlyName; // empty: the host name
    int sessionTimeoutS = 30;
    int connectWaitS = 60;
    int returnWaitS = 30;
    QString logFile;

    // The stand-in: no capture, no display, only the control channel.
    bool noVideo = false;
    int connectAfterMs = 300; // below 0: the cast never connects
    int dropAfterMs = -1;     // below 0: the cast never drops
    int lingerMs = 3000;      // after a drop, how long to wait for "stop"
    int waitClientMs = 60000; // how long to wait for the controller

private:
    bool fail(const QString& text);

    QString error_;
    QString helpText_;
    bool helpRequested_ = false;
};
