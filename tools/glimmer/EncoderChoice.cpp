#include "EncoderChoice.h"

#include "MediaPipeline.h"

#include <QDir>

#include <algorithm>

namespace {

bool hasRenderNode() {
    return !QDir(QStringLiteral("/dev/dri"))
                .entryList({QStringLiteral("renderD*")}, QDir::System)
                .isEmpty();
}

} // namespace

bool EncoderChoice::choose(GlimmerOptions::Encoder wanted, EncoderChoice& choice, QString* error) {
    using Encoder = GlimmerOptions::Encoder;
    const bool vaapi = hasRenderNode() && MediaPipeline::hasElement("vah264enc");
    const bool x264 = MediaPipeline::hasElement("x264enc");
    const bool openh264 = MediaPipeline::hasElement("openh264enc");
    Encoder kind = wanted;
    if (wanted == Encoder::Auto) {
        if (vaapi)
            kind = Encoder::Vaapi;
        else if (x264)
            kind = Encoder::X264;
        else if (openh264)
            kind = Encoder::OpenH264;
        else {
            *error = QStringLiteral("no H.264 encoder: install gstreamer1.0-plugins-ugly (x264) "
                                    "or gstreamer1.0-plugins-bad (OpenH264)");
            return false;
        }
    }
    choice.kind = kind;
    switch (kind) {
    case Encoder::Vaapi:
        if (!vaapi) {
            *error = QStringLiteral("no VA-API H.264 encoder (needs a render node in /dev/dri "
                                    "and gstreamer1.0-plugins-bad)");
            return false;
        }
        choice.name = QStringLiteral("VA-API");
        choice.hardware = true;
        choice.highProfile = true;
        return true;
    case Encoder::OpenH264:
        if (!openh264) {
            *error = QStringLiteral("no OpenH264 encoder: install gstreamer1.0-plugins-bad");
            return false;
        }
        choice.name = QStringLiteral("OpenH264");
        choice.highProfile = false; // baseline only
        return true;
    case Encoder::X264:
    case Encoder::Auto:
        if (!x264) {
            *error = QStringLiteral("no x264 encoder: install gstreamer1.0-plugins-ugly");
            return false;
        }
        choice.kind = Encoder::X264;
        choice.name = QStringLiteral("x264");
        choice.highProfile = true;
        return true;
    }
    return false;
}

QString EncoderChoice::description(int kbit, int fps, bool high) const {
    const int keyInterval = 2 * fps;
    const QString profile = high ? QStringLiteral("high") : QStringLiteral("constrained-baseline");
    QString encoder;
    switch (kind) {
    case GlimmerOptions::Encoder::Vaapi:
        encoder = QStringLiteral("vah264enc name=encoder bitrate=%1 key-int-max=%2 b-frames=0")
                      .arg(kbit)
                      .arg(keyInterval);
        break;
    case GlimmerOptions::Encoder::OpenH264:
        // OpenH264 takes bits a second, and starts at 128 kbit/s when not told.
        encoder = QStringLiteral("openh264enc name=encoder bitrate=%1 max-bitrate=%2 "
                                 "rate-control=bitrate usage-type=screen complexity=low "
                                 "gop-size=%3")
                      .arg(kbit * 1000)
                      .arg(kbit * 1500)
                      .arg(keyInterval);
        break;
    default:
        // No B-frames, no look-ahead, slices in parallel: each frame leaves
        // as soon as it is encoded.
        encoder = QStringLiteral("x264enc name=encoder tune=zerolatency speed-preset=ultrafast "
                                 "bitrate=%1 vbv-buf-capacity=200 key-int-max=%2 bframes=0 "
                                 "sliced-threads=true")
                      .arg(kbit)
                      .arg(keyInterval);
        break;
    }
    return encoder + QStringLiteral(" ! video/x-h264,profile=%1").arg(profile);
}

int EncoderChoice::defaultKbit(int width, int height, int fps) {
    const double kbit = double(width) * height * fps * 0.13 / 1000.0;
    return std::clamp(int(kbit), 1000, 20000);
}
