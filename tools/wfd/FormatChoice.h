#pragma once

#include "VideoModes.h"
#include "WfdParameters.h"

#include <QMetaType>
#include <QSize>
#include <QString>

// What the PC can send: its screen, a largest size the user set, whether 60
// frames a second are worth it here, whether the encoder does High profile.
struct SourceAbilities {
    QSize screen;
    QSize largest; // empty: no limit beyond the screen
    bool allow60 = false;
    bool highProfile = true;
};

// The video format chosen from a display's offer, and how M4 names it.
struct ChosenVideo {
    static constexpr quint8 ConstrainedBaseline = 0x01;
    static constexpr quint8 ConstrainedHigh = 0x02;

    VideoMode mode;
    quint8 profile = ConstrainedBaseline;
    quint8 level = H264Level::Level31;

    // The one-entry "wfd_video_formats" the source sets in M4.
    QByteArray toValue() const;
    // "1280x720@30 CHP 3.1": for log lines.
    QString describe() const;
};

enum class AudioChoice { None, Aac, Lpcm };

class FormatChoice {
public:
    // The largest progressive mode the display offers that fits the screen
    // (and the set limit), at 30 frames a second where offered (60 when
    // allowed and offered), with the best profile both sides do. When no
    // offered mode fits, the smallest offered one. False when the display
    // offers nothing this PC can send.
    static bool chooseVideo(const VideoFormats& offer, const SourceAbilities& source,
                            ChosenVideo& chosen, QString* why = nullptr);
    // AAC 48 kHz stereo where offered, else LPCM 48 kHz stereo, else none.
    static AudioChoice chooseAudio(const AudioCodecs& offer);
    // The "wfd_audio_codecs" value M4 sets for a choice (empty for none).
    static QByteArray audioValue(AudioChoice choice);
    static const char* audioName(AudioChoice choice);
};

Q_DECLARE_METATYPE(ChosenVideo)
Q_DECLARE_METATYPE(AudioChoice)
