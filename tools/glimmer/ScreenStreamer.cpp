#include "ScreenStreamer.h"

#include "MediaPipeline.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <vector>

namespace {

// MPEG-TS program identifiers of Wi-Fi Display.
constexpr int VideoPid = 0x1011;
constexpr int AudioPid = 0x1100;

} // namespace

ScreenStreamer::ScreenStreamer(const Settings& settings, QObject* parent)
    : QObject(parent)
    , settings_(settings) {}

// The streaming thread ends with the pipeline, before the members it uses.
ScreenStreamer::~ScreenStreamer() {
    pipeline_.reset();
}

const char* ScreenStreamer::fitName(Fit fit) {
    switch (fit) {
    case Fit::Letterbox:
        return "letterbox";
    case Fit::Fill:
        return "fill";
    case Fit::Stretch:
        return "stretch";
    }
    return "?";
}

QString ScreenStreamer::videoDescription(const Settings& settings) {
    const VideoMode& mode = settings.setup.video.mode;
    const bool high = settings.setup.video.profile == ChosenVideo::ConstrainedHigh;
    return settings.capture +
           QStringLiteral(" ! queue name=capturequeue max-size-buffers=1 max-size-bytes=0 "
                          "max-size-time=0 leaky=downstream "
                          "! valve name=gate drop=false "
                          "! videobox name=fit fill=black "
                          "! videoscale add-borders=false "
                          "! video/x-raw,width=%1,height=%2,pixel-aspect-ratio=1/1 "
                          "! videoconvert n-threads=2 ! video/x-raw,format=I420 "
                          "! %3 "
                          "! h264parse config-interval=-1")
               .arg(mode.width)
               .arg(mode.height)
               .arg(settings.encoder.description(settings.kbit, mode.fps, high));
}

QString ScreenStreamer::description() const {
    const QString video =
        videoDescription(settings_) + QStringLiteral(" ! mux.sink_%1 ").arg(VideoPid);
    const QString audio =
        settings_.audio
            ? (settings_.audioTone
                   ? QStringLiteral("audiotestsrc name=sound is-live=true wave=sine "
                                    "samplesperbuffer=480 ")
                   : QStringLiteral("pulsesrc name=sound device=\"%1\" buffer-time=20000 "
                                    "latency-time=10000 ")
                         .arg(settings_.audioDevice)) +
                  QStringLiteral("! audioconvert ! audioresample "
                                 "! audio/x-raw,rate=48000,channels=2 "
                                 "! queue max-size-buffers=3 max-size-bytes=0 max-size-time=0 "
                                 "leaky=downstream "
                                 "! avenc_aac bitrate=128000 ! aacparse ! mux.sink_%1 ")
                      .arg(AudioPid)
            : QString();
    // Each frame leaves the multiplexer as one list of TS packets, sent on at once.
    const QString out = QStringLiteral("mpegtsmux name=mux ! appsink name=network sync=false "
                                       "buffer-list=true async=false");
    return video + audio + out;
}

bool ScreenStreamer::soundServerAvailable(const QString& device, QString* why) {
    GstElement* source = gst_element_factory_make("pulsesrc", nullptr);
    if (!source) {
        *why = QStringLiteral("no PulseAudio source element: install gstreamer1.0-pulseaudio");
        return false;
    }
    g_object_set(source, "device", device.toUtf8().constData(), nullptr);
    // Opening the element connects to the server.
    const bool available =
        gst_element_set_state(source, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    gst_element_set_state(source, GST_STATE_NULL);
    gst_object_unref(source);
    if (!available)
        *why = QStringLiteral("no sound server answers");
    return available;
}

bool ScreenStreamer::start(QString* error) {
    // A display may say PLAY again before the first packet left.
    if (pipeline_)
        return true;
    if (!rtp_.open(settings_.setup.sink, settings_.setup.rtpPort, error))
        return false;
    pipeline_ = std::make_unique<MediaPipeline>();
    connect(pipeline_.get(), &MediaPipeline::failed, this, &ScreenStreamer::failed);
    if (!pipeline_->build(description(), error))
        return false;
    applyFit();
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink* sink, gpointer self) -> GstFlowReturn {
        static_cast<ScreenStreamer*>(self)->sendSample(sink);
        return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(pipeline_->element("network")), &callbacks, this,
                               nullptr);
    waitingForFlow_ = true;
    return pipeline_->play(error);
}

void ScreenStreamer::sendSample(GstAppSink* sink) {
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return;
    // One frame's TS packets, gathered so that RTP packets are full but the
    // last one goes out with its frame.
    std::vector<std::uint8_t> packets;
    GstClockTime pts = GST_CLOCK_TIME_NONE;
    const auto gather = [&packets, &pts](GstBuffer* buffer) {
        if (pts == GST_CLOCK_TIME_NONE)
            pts = GST_BUFFER_PTS(buffer);
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            packets.insert(packets.end(), map.data, map.data + map.size);
            gst_buffer_unmap(buffer, &map);
        }
    };
    if (GstBufferList* list = gst_sample_get_buffer_list(sample)) {
        for (guint i = 0; i < gst_buffer_list_length(list); ++i)
            gather(gst_buffer_list_get(list, i));
    } else if (GstBuffer* buffer = gst_sample_get_buffer(sample)) {
        gather(buffer);
    }
    gst_sample_unref(sample);
    if (packets.empty())
        return;
    const std::uint32_t pts90k = pts == GST_CLOCK_TIME_NONE
                                     ? 0
                                     : std::uint32_t(gst_util_uint64_scale(pts, 90000, GST_SECOND));
    rtp_.send(packets.data(), packets.size(), pts90k);
    if (waitingForFlow_.exchange(false)) {
        QMetaObject::invokeMethod(
            this, [this] { emit framesFlowing(); }, Qt::QueuedConnection);
    }
}

void ScreenStreamer::setFlowing(bool flowing) {
    if (!pipeline_)
        return;
    if (flowing) {
        waitingForFlow_ = true;
        requestKeyFrame();
    }
    g_object_set(pipeline_->element("gate"), "drop", flowing ? FALSE : TRUE, nullptr);
}

void ScreenStreamer::requestKeyFrame() {
    if (!pipeline_)
        return;
    // Asked of the encoder from downstream: its next frame is a key frame,
    // with the stream's headers in front of it.
    GstPad* pad = gst_element_get_static_pad(pipeline_->element("encoder"), "src");
    gst_pad_send_event(pad,
                       gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
    gst_object_unref(pad);
}

ScreenStreamer::Fit ScreenStreamer::nextFit() {
    fit_ = fit_ == Fit::Letterbox ? Fit::Fill : fit_ == Fit::Fill ? Fit::Stretch : Fit::Letterbox;
    applyFit();
    return fit_;
}

void ScreenStreamer::applyFit() {
    if (!pipeline_)
        return;
    // Borders (negative) or cropping (positive) in screen pixels, so that the
    // screen gets the picture's shape before it is scaled.
    const double screenW = settings_.screenSize.width();
    const double screenH = settings_.screenSize.height();
    const VideoMode& mode = settings_.setup.video.mode;
    const double picture = double(mode.width) / mode.height;
    const double screen = screenW / screenH;
    int horizontal = 0;
    int vertical = 0;
    if (fit_ == Fit::Letterbox) {
        if (screen < picture)
            horizontal = -int((screenH * picture - screenW) / 2 + 0.5);
        else
            vertical = -int((screenW / picture - screenH) / 2 + 0.5);
    } else if (fit_ == Fit::Fill) {
        if (screen < picture)
            vertical = int((screenH - screenW / picture) / 2 + 0.5);
        else
            horizontal = int((screenW - screenH * picture) / 2 + 0.5);
    }
    g_object_set(pipeline_->element("fit"), "left", horizontal, "right", horizontal, "top",
                 vertical, "bottom", vertical, nullptr);
}
