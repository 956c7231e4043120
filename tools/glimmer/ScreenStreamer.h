#pragma once

#include "EncoderChoice.h"
#include "RtpSender.h"

#include "WfdSourceSession.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class MediaPipeline;
typedef struct _GstAppSink GstAppSink;

// The screen on its way to the display: capture, fit to the negotiated size,
// H.264, MPEG-TS (video PID 0x1011, audio 0x1100), RTP payload type 33 over
// UDP (RtpSender). One frame at most waits between capture and encoder; later frames
// replace it.
class ScreenStreamer : public QObject {
    Q_OBJECT
public:
    // How a screen whose shape differs from the picture's is fitted.
    enum class Fit { Letterbox, Fill, Stretch };

    struct Settings {
        QString capture;  // the screen as raw video (ScreenSource::captureDescription)
        QSize screenSize; // its size in pixels
        EncoderChoice encoder;
        StreamSetup setup;
        int kbit = 0;
        bool audio = false;
        bool audioTone = false; // a test tone, not the sound server
        QString audioDevice;
    };

    explicit ScreenStreamer(const Settings& settings, QObject* parent = nullptr);
    ~ScreenStreamer() override;

    // Whether the sound server answers for `device`; false with the reason.
    static bool soundServerAvailable(const QString& device, QString* why);

    // Builds and starts the pipeline; false with a reason.
    bool start(QString* error);
    // While not flowing, nothing is sent; flowing again starts with a key
    // frame, and framesFlowing() follows the first packet.
    void setFlowing(bool flowing);
    void requestKeyFrame();
    // Letterbox, then fill, then stretch, then letterbox again.
    Fit nextFit();
    Fit fit() const { return fit_; }
    static const char* fitName(Fit fit);

    // The launch description start() uses.
    QString description() const;
    // Its video part: the screen captured, fitted, encoded and parsed into
    // H.264 access units (the benchmarks run it bare, without the exchange
    // and the transport).
    static QString videoDescription(const Settings& settings);
    quint64 packetsSent() const { return rtp_.packetsSent(); }
    quint64 bytesSent() const { return rtp_.bytesSent(); }

signals:
    // The first packet left after start() or after flowing again.
    void framesFlowing();
    void failed(const QString& reason);

private:
    // On the streaming thread: one frame's TS packets out as RTP.
    void sendSample(GstAppSink* sink);
    void applyFit();

    Settings settings_;
    RtpSender rtp_;
    std::unique_ptr<MediaPipeline> pipeline_;
    Fit fit_ = Fit::Letterbox;
    std::atomic<bool> waitingForFlow_{true};
};
