#pragma once

#include <QSize>
#include <QVector>

// The resolutions and frame rates a Wi-Fi Display display lists in its three
// bitmaps, each mode one bit of one table.
struct VideoMode {
    enum class Table { Cea = 0, Vesa = 1, Handheld = 2 };

    Table table = Table::Cea;
    int bit = 0;
    int width = 0;
    int height = 0;
    int fps = 0;
    bool interlaced = false;

    QSize size() const { return QSize(width, height); }
    // "native" byte of wfd_video_formats: index in the upper five bits.
    quint8 nativeByte() const { return quint8((bit << 3) | int(table)); }
    bool operator==(const VideoMode& other) const {
        return table == other.table && bit == other.bit;
    }

    static const QVector<VideoMode>& all();
    // The modes whose bits are set, in table order.
    static QVector<VideoMode> listed(Table table, quint32 bitmap);
    // False when no mode matches.
    static bool find(int width, int height, int fps, VideoMode& mode);
};

// H.264 levels by their wfd bit, and the lowest one a mode needs.
struct H264Level {
    static constexpr quint8 Level31 = 0x01;
    static constexpr quint8 Level32 = 0x02;
    static constexpr quint8 Level4 = 0x04;
    static constexpr quint8 Level41 = 0x08;
    static constexpr quint8 Level42 = 0x10;

    // 0 when no level up to 4.2 carries the mode.
    static quint8 required(int width, int height, int fps);
    // "4.1" for 0x08: for log lines and encoder settings.
    static const char* name(quint8 levelBit);
};
