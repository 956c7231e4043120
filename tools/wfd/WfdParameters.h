#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The "text/parameters" bodies of GET_PARAMETER and SET_PARAMETER: one
// "name: value" per line (a GET_PARAMETER request lists names only).
class WfdParameters {
public:
    using Entry = QPair<QByteArray, QByteArray>;

    // False (with a reason) for a line that is no parameter.
    static bool parse(const QByteArray& body, QList<Entry>& entries, QString* error = nullptr);
    static bool parseNames(const QByteArray& body, QList<QByteArray>& names,
                           QString* error = nullptr);
    static QByteArray format(const QList<Entry>& entries);
    static QByteArray formatNames(const QList<QByteArray>& names);
    // The value of `name`; empty when absent.
    static QByteArray value(const QList<Entry>& entries, const QByteArray& name);
    static bool contains(const QList<Entry>& entries, const QByteArray& name);
};

// One H.264 entry of "wfd_video_formats": the profile and level bitmaps and
// the resolution bitmaps of the three tables (CEA, VESA, handheld).
struct H264Codec {
    quint8 profile = 0; // 0x01 constrained baseline, 0x02 constrained high
    quint8 level = 0;   // 0x01 3.1, 0x02 3.2, 0x04 4, 0x08 4.1, 0x10 4.2
    quint32 cea = 0;
    quint32 vesa = 0;
    quint32 hh = 0;
    quint8 latency = 0;
    quint16 minSliceSize = 0;
    quint16 sliceEncoding = 0;
    quint8 frameRateControl = 0;
    QByteArray maxHres = "none";
    QByteArray maxVres = "none";
};

// "wfd_video_formats": native resolution, preferred display mode, and the
// H.264 entries (or "none").
struct VideoFormats {
    quint8 native = 0;
    quint8 preferredDisplayMode = 0;
    QList<H264Codec> codecs;

    static bool parse(const QByteArray& value, VideoFormats& formats, QString* error = nullptr);
    QByteArray toValue() const;
};

// One audio entry of "wfd_audio_codecs": "LPCM", "AAC" or "AC3", its modes
// bitmap and latency.
struct AudioCodec {
    QByteArray name;
    quint32 modes = 0;
    quint8 latency = 0;
};

struct AudioCodecs {
    QList<AudioCodec> codecs; // empty: "none"

    static bool parse(const QByteArray& value, AudioCodecs& codecs, QString* error = nullptr);
    QByteArray toValue() const;
};

// "wfd_client_rtp_ports": "RTP/AVP/UDP;unicast PORT0 PORT1 mode=play".
struct ClientRtpPorts {
    QByteArray profile = "RTP/AVP/UDP;unicast";
    quint16 port0 = 0;
    quint16 port1 = 0;
    QByteArray mode = "mode=play";

    static bool parse(const QByteArray& value, ClientRtpPorts& ports, QString* error = nullptr);
    QByteArray toValue() const;
};
