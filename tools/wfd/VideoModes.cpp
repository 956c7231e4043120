#include "VideoModes.h"

namespace {

using Table = VideoMode::Table;

QVector<VideoMode> makeModes() {
    struct Row {
        int width, height, fps;
        bool interlaced;
    };
    // Bit order of each table, as displays list them.
    const Row cea[] = {{640, 480, 60, false},   {720, 480, 60, false},   {720, 480, 60, true},
                       {720, 576, 50, false},   {720, 576, 50, true},    {1280, 720, 30, false},
                       {1280, 720, 60, false},  {1920, 1080, 30, false}, {1920, 1080, 60, false},
                       {1920, 1080, 60, true},  {1280, 720, 25, false},  {1280, 720, 50, false},
                       {1920, 1080, 25, false}, {1920, 1080, 50, false}, {1920, 1080, 50, true},
                       {1280, 720, 24, false},  {1920, 1080, 24, false}};
    const Row vesa[] = {{800, 600, 30, false},   {800, 600, 60, false},   {1024, 768, 30, false},
                        {1024, 768, 60, false},  {1152, 864, 30, false},  {1152, 864, 60, false},
                        {1280, 768, 30, false},  {1280, 768, 60, false},  {1280, 800, 30, false},
                        {1280, 800, 60, false},  {1360, 768, 30, false},  {1360, 768, 60, false},
                        {1366, 768, 30, false},  {1366, 768, 60, false},  {1280, 1024, 30, false},
                        {1280, 1024, 60, false}, {1400, 1050, 30, false}, {1400, 1050, 60, false},
                        {1440, 900, 30, false},  {1440, 900, 60, false},  {1600, 900, 30, false},
                        {1600, 900, 60, false},  {1600, 1200, 30, false}, {1600, 1200, 60, false},
                        {1680, 1024, 30, false}, {1680, 1024, 60, false}, {1680, 1050, 30, false},
                        {1680, 1050, 60, false}, {1920, 1200, 30, false}, {1920, 1200, 60, false}};
    const Row handheld[] = {{800, 480, 30, false}, {800, 480, 60, false}, {854, 480, 30, false},
                            {854, 480, 60, false}, {864, 480, 30, false}, {864, 480, 60, false},
                            {640, 360, 30, false}, {640, 360, 60, false}, {960, 540, 30, false},
                            {960, 540, 60, false}, {848, 480, 30, false}, {848, 480, 60, false}};
    QVector<VideoMode> modes;
    const auto add = [&modes](Table table, const Row* rows, int count) {
        for (int bit = 0; bit < count; ++bit) {
            VideoMode mode;
            mode.table = table;
            mode.bit = bit;
            mode.width = rows[bit].width;
            mode.height = rows[bit].height;
            mode.fps = rows[bit].fps;
            mode.interlaced = rows[bit].interlaced;
            modes.append(mode);
        }
    };
    add(Table::Cea, cea, int(std::size(cea)));
    add(Table::Vesa, vesa, int(std::size(vesa)));
    add(Table::Handheld, handheld, int(std::size(handheld)));
    return modes;
}

} // namespace

const QVector<VideoMode>& VideoMode::all() {
    static const QVector<VideoMode> modes = makeModes();
    return modes;
}

QVector<VideoMode> VideoMode::listed(Table table, quint32 bitmap) {
    QVector<VideoMode> out;
    for (const VideoMode& mode : all()) {
        if (mode.table == table && (bitmap & (quint32(1) << mode.bit)) != 0)
            out.append(mode);
    }
    return out;
}

bool VideoMode::find(int width, int height, int fps, VideoMode& found) {
    for (const VideoMode& mode : all()) {
        if (mode.width == width && mode.height == height && mode.fps == fps && !mode.interlaced) {
            found = mode;
            return true;
        }
    }
    return false;
}

quint8 H264Level::required(int width, int height, int fps) {
    // Frame size and macroblock rate limits of the levels a display lists.
    struct Limit {
        quint8 bit;
        long frameMacroblocks;
        long macroblocksPerSecond;
    };
    static const Limit limits[] = {{Level31, 3600, 108000},
                                   {Level32, 5120, 216000},
                                   {Level4, 8192, 245760},
                                   {Level41, 8192, 245760},
                                   {Level42, 8704, 522240}};
    const long frame = long((width + 15) / 16) * long((height + 15) / 16);
    for (const Limit& limit : limits) {
        if (frame <= limit.frameMacroblocks && frame * fps <= limit.macroblocksPerSecond)
            return limit.bit;
    }
    return 0;
}

const char* H264Level::name(quint8 levelBit) {
    switch (levelBit) {
    case Level31:
        return "3.1";
    case Level32:
        return "3.2";
    case Level4:
        return "4";
    case Level41:
        return "4.1";
    case Level42:
        return "4.2";
    default:
        return "?";
    }
}
