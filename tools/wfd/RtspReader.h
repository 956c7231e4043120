#pragma once

#include "RtspMessage.h"

#include <QString>

// What a peer may send in one message. Anything beyond is refused, so a
// hostile or broken peer costs a bounded amount of memory.
struct RtspLimits {
    int maxLineLength = 1024;
    int maxHeaders = 32;
    int maxBodySize = 16 * 1024;
};

// The outcome of reading the front of a receive buffer.
struct RtspReadResult {
    enum class Status {
        NeedMore, // no whole message yet, and nothing wrong so far
        Complete, // `message` was read from the first `consumed` bytes
        Invalid,  // the bytes are no RTSP message (or break a limit): `error`
    };
    Status status = Status::NeedMore;
    int consumed = 0;
    RtspMessage message;
    QString error;
};

// Reads one RTSP message from the front of `buffer`. A pure function: the
// caller keeps the buffer, drops `consumed` bytes and calls again. Lines may
// end in CR LF or a bare LF.
RtspReadResult readRtspMessage(const QByteArray& buffer, const RtspLimits& limits = RtspLimits());
