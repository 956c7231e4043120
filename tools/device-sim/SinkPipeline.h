#pragma once

#include <QHostAddress>
#include <QImage>
#include <QMutex>
#include <QObject>

#include <atomic>
#include <deque>
#include <memory>

class MediaPipeline;
class QTimer;
typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstPadProbeInfo GstPadProbeInfo;
typedef struct _GstAppSink GstAppSink;

// The display's receiving side: RTP (MPEG-TS, payload type 33) on a UDP port
// of its address, the H.264 video decoded into pictures, the AAC sound
// decoded and counted. Pictures and counts arrive as queued signals.
class SinkPipeline : public QObject {
    Q_OBJECT
public:
    explicit SinkPipeline(const QHostAddress& address, QObject* parent = nullptr);
    ~SinkPipeline() override;

    // Binds the UDP port (any free one) and starts; false with a reason.
    bool start(QString* error);
    quint16 port() const { return port_; }

signals:
    // A decoded picture; `arrivalMs` milliseconds since 1970 when it was
    // decoded; `key` when it came from a key frame.
    void frame(const QImage& picture, double arrivalMs, bool key);
    // RTP packets and bytes that arrived in the last 100 ms (only when some did).
    void packets(double atMs, int count, qint64 bytes);
    void soundDecoded(int buffers);
    void failed(const QString& reason);

private:
    static void onPadAdded(GstElement* demux, GstPad* pad, void* self);
    static unsigned int onPacket(GstPad* pad, GstPadProbeInfo* info, void* self);
    static unsigned int onAccessUnit(GstPad* pad, GstPadProbeInfo* info, void* self);
    static int onSample(GstAppSink* sink, void* self);
    void flushPackets();

    QHostAddress address_;
    quint16 port_ = 0;
    std::unique_ptr<MediaPipeline> pipeline_;
    QMutex mutex_; // key frames by time stamp, from the parser to the decoder's output
    std::deque<std::pair<quint64, bool>> units_;
    std::atomic<int> packetCount_{0};
    std::atomic<qint64> packetBytes_{0};
    std::atomic<int> soundBuffers_{0};
    QTimer* tick_ = nullptr;
};
