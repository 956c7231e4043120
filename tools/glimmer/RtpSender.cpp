#include "RtpSender.h"

#include <QRandomGenerator>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

RtpSender::~RtpSender() {
    if (socket_ >= 0)
        ::close(socket_);
}

bool RtpSender::open(const QHostAddress& to, quint16 port, QString* error) {
    bool isV4 = false;
    const quint32 address = to.toIPv4Address(&isV4);
    if (!isV4) {
        *error = QStringLiteral("the display's address %1 is no IPv4 address").arg(to.toString());
        return false;
    }
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
        *error = QStringLiteral("no UDP socket: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(address);
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        *error = QStringLiteral("cannot send to %1:%2: %3")
                     .arg(to.toString())
                     .arg(port)
                     .arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // A burst of a key frame should not be dropped by a small send buffer.
    const int bufferBytes = 1 << 20;
    ::setsockopt(socket_, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
    sequence_ = quint16(QRandomGenerator::global()->generate());
    ssrc_ = QRandomGenerator::global()->generate();
    return true;
}

void RtpSender::header(std::uint8_t* out, std::uint16_t sequence, std::uint32_t timestamp,
                       std::uint32_t ssrc) {
    out[0] = 0x80; // version 2, no padding, no extension, no CSRC
    out[1] = PayloadType;
    out[2] = std::uint8_t(sequence >> 8);
    out[3] = std::uint8_t(sequence);
    for (int i = 0; i < 4; ++i) {
        out[4 + i] = std::uint8_t(timestamp >> (24 - 8 * i));
        out[8 + i] = std::uint8_t(ssrc >> (24 - 8 * i));
    }
}

void RtpSender::send(const std::uint8_t* data, std::size_t size, std::uint32_t pts90k) {
    if (socket_ < 0)
        return;
    std::uint8_t packet[12 + TsPacketSize * TsPacketsPerRtp];
    const std::size_t chunk = TsPacketSize * TsPacketsPerRtp;
    for (std::size_t at = 0; at < size; at += chunk) {
        const std::size_t length = std::min(chunk, size - at);
        header(packet, sequence_++, pts90k, ssrc_);
        std::memcpy(packet + 12, data + at, length);
        // A full send buffer or an unreachable display loses this packet
        // only; the display asks for a key frame when it misses one.
        if (::send(socket_, packet, 12 + length, MSG_DONTWAIT) >= 0) {
            packets_++;
            bytes_ += 12 + length;
        }
    }
}
