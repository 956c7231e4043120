#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QCommandLineOption;
class QCommandLineParser;

// How a simulated device plays the display that receives a cast.
struct SinkOptions {
    bool receive = false;       // connect to the PC's mirroring program after "cast" ok
    bool window = false;        // show what arrives in a window
    QRect windowGeometry;       // where; empty: the platform's choice
    QString framesDir;          // save pictures as PNG here
    QString reportFile;         // one line per frame, packet burst and event
    QByteArray videoFormats;    // offered "wfd_video_formats"
    QByteArray audioCodecs;     // offered "wfd_audio_codecs"
    QHostAddress sourceAddress; // --cast-source: connect at start, no handshake
    quint16 sourcePort = 0;
    bool viaMice = false;     // wait for SOURCE_READY on TCP 7250 instead
    quint16 inputPort = 6000; // the PC's remote-input port when the request names none
    QSize screen;             // the PC's screen when the request names none
    int keepAliveMs = 0;      // the display's own keep-alives
    bool tap = false;         // tap once, a second after the first picture
    QPoint tapAt;
    bool commands = false; // read commands from standard input

    static const QByteArray DefaultVideoFormats;
    static const QByteArray DefaultAudioCodecs;

    // Adds the options to the simulator's parser.
    static QList<QCommandLineOption> options();
    // Reads them back; false with a reason.
    bool read(const QCommandLineParser& parser, QString* error);
    // The help text's lines about the display side.
    static QString eventHelp();
};
