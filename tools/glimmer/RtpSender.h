#pragma once

#include <QHostAddress>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>

// Puts MPEG-TS into RTP (payload type 33, up to seven TS packets a packet)
// and sends it to the display at once: a frame's last packet never waits for
// the next frame to fill it up. Called on one streaming thread.
class RtpSender {
public:
    static constexpr int PayloadType = 33;
    static constexpr std::size_t TsPacketSize = 188;
    static constexpr std::size_t TsPacketsPerRtp = 7;

    RtpSender() = default;
    ~RtpSender();
    RtpSender(const RtpSender&) = delete;
    RtpSender& operator=(const RtpSender&) = delete;

    // A UDP socket connected to the display's RTP port; false with a reason.
    bool open(const QHostAddress& to, quint16 port, QString* error);
    // Sends whole TS packets (a multiple of 188 bytes) stamped with `pts90k`,
    // the 90 kHz presentation time.
    void send(const std::uint8_t* data, std::size_t size, std::uint32_t pts90k);

    quint64 packetsSent() const { return packets_; }
    quint64 bytesSent() const { return bytes_; }

    // The RTP header (12 bytes) for a packet; public for the tests.
    static void header(std::uint8_t* out, std::uint16_t sequence, std::uint32_t timestamp,
                       std::uint32_t ssrc);

private:
    int socket_ = -1;
    std::uint16_t sequence_ = 0;
    std::uint32_t ssrc_ = 0;
    std::atomic<quint64> packets_{0};
    std::atomic<quint64> bytes_{0};
};
