#pragma once

#include <QtGlobal>

// When the source sends its keep-alives (M16) and when a display that stopped
// answering them counts as gone. Times are milliseconds of any monotonic
// clock, passed in, so the rules can be checked without waiting.
class KeepAlive {
public:
    // `timeoutMs`: the session timeout announced in SETUP's answer. A
    // keep-alive goes out `marginMs` before it runs out.
    KeepAlive(qint64 timeoutMs, qint64 marginMs);

    void start(qint64 now);
    // When the next keep-alive is due (the session was started).
    qint64 nextSendAt() const {
        return lastSent_ < 0 ? started_ + interval() : lastSent_ + interval();
    }
    void sent(qint64 now);
    void answered(qint64 now);
    // A keep-alive waited for its answer for the whole timeout.
    bool expired(qint64 now) const;
    // When expired() can first turn true; -1 while no keep-alive waits.
    qint64 expiresAt() const;
    qint64 interval() const;
    qint64 timeout() const { return timeoutMs_; }

private:
    qint64 timeoutMs_;
    qint64 marginMs_;
    qint64 started_ = 0;
    qint64 lastSent_ = -1;
    qint64 waitingSince_ = -1;
};
