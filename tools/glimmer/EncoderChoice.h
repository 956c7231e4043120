#pragma once

#include "GlimmerOptions.h"

#include <QString>

// The H.264 encoder this PC has, and its settings for a low-latency stream.
struct EncoderChoice {
    GlimmerOptions::Encoder kind = GlimmerOptions::Encoder::X264;
    QString name; // "x264", "OpenH264", "VA-API"
    bool hardware = false;
    bool highProfile = false; // can send constrained high

    // The first usable one of what was asked for (auto: VA-API where a render
    // node exists, then x264, then OpenH264). False with a reason a user can
    // read when none is installed.
    static bool choose(GlimmerOptions::Encoder wanted, EncoderChoice& choice, QString* error);

    // The encoder and its output caps as a launch description fragment,
    // named "encoder". A key frame at least every two seconds.
    QString description(int kbit, int fps, bool high) const;

    // The bit rate for a picture when none was set: about 0.13 bit a pixel,
    // 8000 kbit/s for 1080p30, within 1000 to 20000.
    static int defaultKbit(int width, int height, int fps);
};
