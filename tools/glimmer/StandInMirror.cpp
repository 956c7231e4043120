#include "StandInMirror.h"

#include "GlimmerLog.h"

namespace {

const char* const AspectRatios[] = {"16:9", "4:3", "16:10", "fit"};

} // namespace

StandInMirror::StandInMirror(const GlimmerOptions& options, GlimmerLog& log, QObject* parent)
    : QObject(parent)
    , options_(options)
    , log_(log)
    , control_(log) {
    for (QTimer* timer : {&connectTimer_, &dropTimer_, &lingerTimer_, &waitTimer_})
        timer->setSingleShot(true);
    connect(&control_, &ControlChannel::controllerConnected, this, [this] {
        waitTimer_.stop();
        state_ = State::Connecting;
        if (options_.connectAfterMs >= 0)
            connectTimer_.start(options_.connectAfterMs);
    });
    connect(&control_, &ControlChannel::command, this, &StandInMirror::onCommand);
    connect(&control_, &ControlChannel::controllerLeft, this,
            [this] { end(0, QStringLiteral("the controller left")); });
    connect(&connectTimer_, &QTimer::timeout, this, [this] {
        state_ = State::Playing;
        control_.report("castConnected");
        if (options_.dropAfterMs >= 0)
            dropTimer_.start(options_.dropAfterMs);
    });
    connect(&dropTimer_, &QTimer::timeout, this, [this] {
        state_ = State::Dropped;
        control_.report("castDisconnected");
        lingerTimer_.start(options_.lingerMs);
    });
    connect(&lingerTimer_, &QTimer::timeout, this,
            [this] { end(0, QStringLiteral("no stop after the drop")); });
    connect(&waitTimer_, &QTimer::timeout, this,
            [this] { end(3, QStringLiteral("no controller came")); });
}

bool StandInMirror::start() {
    if (!control_.listen(options_.serverName))
        return false;
    waitTimer_.start(options_.waitClientMs);
    return true;
}

void StandInMirror::onCommand(const QByteArray& word) {
    const QString text = QString::fromLatin1(word);
    if (word == "stop") {
        end(0, QStringLiteral("stopped"));
    } else if (word == "pause" && state_ == State::Playing) {
        state_ = State::Paused;
        control_.report("castPaused");
    } else if (word == "resume" && state_ == State::Paused) {
        state_ = State::Playing;
        control_.report("castResumed");
    } else if (word == "changeAspectRatio" && state_ == State::Playing) {
        ratio_ = (ratio_ + 1) % int(sizeof(AspectRatios) / sizeof(AspectRatios[0]));
        log_.say(QStringLiteral("aspect ratio %1").arg(QLatin1String(AspectRatios[ratio_])));
    } else {
        log_.say(QStringLiteral("ignored %1").arg(text));
    }
}

void StandInMirror::end(int exitCode, const QString& why) {
    if (ending_)
        return;
    ending_ = true;
    log_.say(QStringLiteral("exit %1 (%2)").arg(exitCode).arg(why));
    control_.close();
    emit finished(exitCode);
}
