#include "FormatChoice.h"

#include <tuple>

namespace {

bool fits(const QSize& size, const QSize& limit) {
    return limit.isEmpty() || (size.width() <= limit.width() && size.height() <= limit.height());
}

// Higher is better: 30 (or 60 where allowed) first, then the nearest rates.
int rateRank(int fps, bool allow60) {
    if (fps == (allow60 ? 60 : 30))
        return 4;
    if (fps == (allow60 ? 30 : 60))
        return 3;
    if (fps == 25 || fps == 50)
        return 2;
    return 1;
}

} // namespace

QByteArray ChosenVideo::toValue() const {
    VideoFormats formats;
    formats.native = mode.nativeByte();
    H264Codec codec;
    codec.profile = profile;
    codec.level = level;
    const quint32 bit = quint32(1) << mode.bit;
    codec.cea = mode.table == VideoMode::Table::Cea ? bit : 0;
    codec.vesa = mode.table == VideoMode::Table::Vesa ? bit : 0;
    codec.hh = mode.table == VideoMode::Table::Handheld ? bit : 0;
    formats.codecs.append(codec);
    return formats.toValue();
}

QString ChosenVideo::describe() const {
    return QStringLiteral("%1x%2@%3 %4 level %5")
        .arg(mode.width)
        .arg(mode.height)
        .arg(mode.fps)
        .arg(profile == ConstrainedHigh ? QStringLiteral("constrained high")
                                        : QStringLiteral("constrained baseline"))
        .arg(QLatin1String(H264Level::name(level)));
}

bool FormatChoice::chooseVideo(const VideoFormats& offer, const SourceAbilities& source,
                               ChosenVideo& chosen, QString* why) {
    QSize limit = source.screen;
    if (!source.largest.isEmpty())
        limit = limit.isEmpty() ? source.largest : limit.boundedTo(source.largest);

    bool found = false;
    std::tuple<int, int, int, int> best; // fits, area or -area, rate, profile
    for (const H264Codec& codec : offer.codecs) {
        quint8 profile = 0;
        if ((codec.profile & ChosenVideo::ConstrainedHigh) && source.highProfile)
            profile = ChosenVideo::ConstrainedHigh;
        else if (codec.profile & ChosenVideo::ConstrainedBaseline)
            profile = ChosenVideo::ConstrainedBaseline;
        else if (codec.profile & ChosenVideo::ConstrainedHigh)
            profile = ChosenVideo::ConstrainedBaseline; // baseline streams decode as High
        if (profile == 0)
            continue;
        QVector<VideoMode> modes = VideoMode::listed(VideoMode::Table::Cea, codec.cea);
        modes += VideoMode::listed(VideoMode::Table::Vesa, codec.vesa);
        modes += VideoMode::listed(VideoMode::Table::Handheld, codec.hh);
        for (const VideoMode& mode : modes) {
            const quint8 level = H264Level::required(mode.width, mode.height, mode.fps);
            // The display's level is the highest it decodes.
            if (mode.interlaced || level == 0 || level > codec.level)
                continue;
            const bool modeFits = fits(mode.size(), limit);
            const int area = mode.width * mode.height;
            const auto rank = std::make_tuple(modeFits ? 1 : 0, modeFits ? area : -area,
                                              rateRank(mode.fps, source.allow60), int(profile));
            if (!found || rank > best) {
                found = true;
                best = rank;
                chosen.mode = mode;
                chosen.profile = profile;
                chosen.level = level;
            }
        }
    }
    if (!found && why)
        *why = QStringLiteral("the display offers no progressive H.264 format up to level 4.2");
    return found;
}

AudioChoice FormatChoice::chooseAudio(const AudioCodecs& offer) {
    bool lpcm = false;
    for (const AudioCodec& codec : offer.codecs) {
        if (codec.name == "AAC" && (codec.modes & 0x1))
            return AudioChoice::Aac;
        if (codec.name == "LPCM" && (codec.modes & 0x2))
            lpcm = true;
    }
    return lpcm ? AudioChoice::Lpcm : AudioChoice::None;
}

QByteArray FormatChoice::audioValue(AudioChoice choice) {
    switch (choice) {
    case AudioChoice::Aac:
        return "AAC 00000001 00";
    case AudioChoice::Lpcm:
        return "LPCM 00000002 00";
    case AudioChoice::None:
        break;
    }
    return QByteArray();
}

const char* FormatChoice::audioName(AudioChoice choice) {
    switch (choice) {
    case AudioChoice::Aac:
        return "AAC 48 kHz stereo";
    case AudioChoice::Lpcm:
        return "LPCM 48 kHz stereo";
    case AudioChoice::None:
        break;
    }
    return "none";
}
