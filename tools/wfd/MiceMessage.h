#pragma once

#include <QByteArray>
#include <QString>

// Miracast over Infrastructure: the messages a source sends to a display's
// TCP port 7250 to tell it where to connect. Big-endian sizes; the friendly
// name is UTF-16 little-endian.
struct MiceMessage {
    static constexpr quint16 SinkPort = 7250;
    static constexpr quint8 Version = 0x01;
    static constexpr quint8 SourceReady = 0x01;
    static constexpr quint8 StopProjection = 0x02;
    static constexpr int SourceIdSize = 16;
    static constexpr int MaxFriendlyNameBytes = 520;

    quint8 command = SourceReady;
    QString friendlyName;
    quint16 rtspPort = 0;
    QByteArray sourceId; // 16 bytes

    // SOURCE_READY or STOP_PROJECTION (without the RTSP port) as bytes.
    // The friendly name is cut to the largest length the format allows.
    QByteArray toBytes() const;

    enum class ReadStatus { NeedMore, Complete, Invalid };
    // Reads the message at the front of `buffer`; `consumed` its size.
    static ReadStatus read(const QByteArray& buffer, MiceMessage& message, int& consumed,
                           QString* error = nullptr);
};
