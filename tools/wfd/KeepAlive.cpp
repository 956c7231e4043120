#include "KeepAlive.h"

#include <algorithm>

KeepAlive::KeepAlive(qint64 timeoutMs, qint64 marginMs)
    : timeoutMs_(timeoutMs)
    , marginMs_(marginMs) {}

qint64 KeepAlive::interval() const {
    // Never more often than once a second, whatever the timeout.
    return std::max<qint64>(1000, timeoutMs_ - marginMs_);
}

void KeepAlive::start(qint64 now) {
    started_ = now;
    lastSent_ = -1;
    waitingSince_ = -1;
}

void KeepAlive::sent(qint64 now) {
    lastSent_ = now;
    // The oldest unanswered one counts.
    if (waitingSince_ < 0)
        waitingSince_ = now;
}

void KeepAlive::answered(qint64) {
    waitingSince_ = -1;
}

bool KeepAlive::expired(qint64 now) const {
    return waitingSince_ >= 0 && now - waitingSince_ >= timeoutMs_;
}

qint64 KeepAlive::expiresAt() const {
    return waitingSince_ < 0 ? -1 : waitingSince_ + timeoutMs_;
}
