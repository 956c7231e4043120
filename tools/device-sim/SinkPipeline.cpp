#include "SinkPipeline.h"

#include "CastReport.h"
#include "MediaPipeline.h"

#include <QDateTime>
#include <QTimer>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

namespace {

// A bin from a description whose first element's sink pad is the bin's.
GstElement* branch(const char* description) {
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(description, TRUE, &error);
    g_clear_error(&error);
    return bin;
}

} // namespace

SinkPipeline::SinkPipeline(const QHostAddress& address, QObject* parent)
    : QObject(parent)
    , address_(address) {}

SinkPipeline::~SinkPipeline() {
    if (!pipeline_)
        return;
    // Stopped first, while still whole: a stream found while stopping must
    // find the pipeline there.
    if (GstElement* demux = pipeline_->element("demux"))
        g_signal_handlers_disconnect_by_data(demux, this);
    pipeline_->stop();
    pipeline_.reset();
}

bool SinkPipeline::start(QString* error) {
    if (!MediaPipeline::initialise(error))
        return false;
    pipeline_ = std::make_unique<MediaPipeline>();
    connect(pipeline_.get(), &MediaPipeline::failed, this, &SinkPipeline::failed);
    const QString description =
        QStringLiteral("udpsrc name=network address=%1 port=0 buffer-size=2097152 "
                       "caps=\"application/x-rtp,media=video,clock-rate=90000,"
                       "encoding-name=MP2T,payload=33\" "
                       "! rtpmp2tdepay ! tsdemux name=demux latency=0")
            .arg(address_.toString());
    if (!pipeline_->build(description, error))
        return false;
    GstElement* network = pipeline_->element("network");
    GstPad* pad = gst_element_get_static_pad(network, "src");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER,
                      reinterpret_cast<GstPadProbeCallback>(&SinkPipeline::onPacket), this,
                      nullptr);
    gst_object_unref(pad);
    g_signal_connect(pipeline_->element("demux"), "pad-added",
                     G_CALLBACK(&SinkPipeline::onPadAdded), this);
    // Bound now, so the port can be announced before the stream starts.
    if (gst_element_set_state(pipeline_->pipeline(), GST_STATE_PAUSED) ==
        GST_STATE_CHANGE_FAILURE) {
        *error = QStringLiteral("cannot receive on %1").arg(address_.toString());
        return false;
    }
    gint bound = 0;
    g_object_get(network, "port", &bound, nullptr);
    port_ = quint16(bound);
    tick_ = new QTimer(this);
    connect(tick_, &QTimer::timeout, this, &SinkPipeline::flushPackets);
    tick_->start(100);
    return pipeline_->play(error);
}

void SinkPipeline::onPadAdded(GstElement*, GstPad* pad, void* self) {
    auto* sink = static_cast<SinkPipeline*>(self);
    gchar* name = gst_pad_get_name(pad);
    const QByteArray padName(name);
    g_free(name);
    // Sinks added to a running pipeline must not wait for a preroll: they
    // would hold the whole pipeline (async=false).
    GstElement* bin = nullptr;
    if (padName.startsWith("video")) {
        // Each PES holds one whole frame: saying so lets the parser pass a
        // frame on without waiting for the start of the next.
        bin = branch("capsfilter caps=video/x-h264,alignment=au,stream-format=byte-stream "
                     "! h264parse name=parser ! avdec_h264 ! videoconvert "
                     "! video/x-raw,format=RGBx "
                     "! appsink name=frames sync=false async=false max-buffers=4 drop=false");
    } else if (padName.startsWith("audio")) {
        bin = branch("aacparse ! avdec_aac ! fakesink name=sound sync=false async=false");
    }
    if (!bin)
        return;
    GstElement* pipeline = sink->pipeline_->pipeline();
    gst_bin_add(GST_BIN(pipeline), bin);
    if (GstElement* parser = gst_bin_get_by_name(GST_BIN(bin), "parser")) {
        GstPad* out = gst_element_get_static_pad(parser, "src");
        gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER,
                          reinterpret_cast<GstPadProbeCallback>(&SinkPipeline::onAccessUnit), sink,
                          nullptr);
        gst_object_unref(out);
        gst_object_unref(parser);
    }
    if (GstElement* frames = gst_bin_get_by_name(GST_BIN(bin), "frames")) {
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample =
            reinterpret_cast<GstFlowReturn (*)(GstAppSink*, gpointer)>(&SinkPipeline::onSample);
        gst_app_sink_set_callbacks(GST_APP_SINK(frames), &callbacks, sink, nullptr);
        gst_object_unref(frames);
    }
    if (GstElement* sound = gst_bin_get_by_name(GST_BIN(bin), "sound")) {
        GstPad* in = gst_element_get_static_pad(sound, "sink");
        gst_pad_add_probe(
            in, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
                static_cast<SinkPipeline*>(data)->soundBuffers_++;
                return GST_PAD_PROBE_OK;
            },
            sink, nullptr);
        gst_object_unref(in);
        gst_object_unref(sound);
    }
    GstPad* target = gst_element_get_static_pad(bin, "sink");
    gst_pad_link(pad, target);
    gst_object_unref(target);
    gst_element_sync_state_with_parent(bin);
}

unsigned int SinkPipeline::onPacket(GstPad*, GstPadProbeInfo* info, void* self) {
    auto* sink = static_cast<SinkPipeline*>(self);
    sink->packetCount_++;
    sink->packetBytes_ += qint64(gst_buffer_get_size(GST_PAD_PROBE_INFO_BUFFER(info)));
    return GST_PAD_PROBE_OK;
}

unsigned int SinkPipeline::onAccessUnit(GstPad*, GstPadProbeInfo* info, void* self) {
    auto* sink = static_cast<SinkPipeline*>(self);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const bool key = !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
    QMutexLocker lock(&sink->mutex_);
    sink->units_.emplace_back(GST_BUFFER_PTS(buffer), key);
    while (sink->units_.size() > 64)
        sink->units_.pop_front();
    return GST_PAD_PROBE_OK;
}

int SinkPipeline::onSample(GstAppSink* appSink, void* self) {
    auto* sink = static_cast<SinkPipeline*>(self);
    GstSample* sample = gst_app_sink_pull_sample(appSink);
    if (!sample)
        return GST_FLOW_ERROR;
    const double arrival = CastReport::nowMs();
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstStructure* caps = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
    int width = 0;
    int height = 0;
    gst_structure_get_int(caps, "width", &width);
    gst_structure_get_int(caps, "height", &height);
    bool key = false;
    {
        QMutexLocker lock(&sink->mutex_);
        for (const auto& unit : sink->units_) {
            if (unit.first == GST_BUFFER_PTS(buffer))
                key = unit.second;
        }
    }
    GstMapInfo map;
    if (width > 0 && height > 0 && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const int stride = int(map.size) / height;
        const QImage picture =
            QImage(map.data, width, height, stride, QImage::Format_RGBX8888).copy();
        gst_buffer_unmap(buffer, &map);
        QMetaObject::invokeMethod(
            sink, [sink, picture, arrival, key] { emit sink->frame(picture, arrival, key); },
            Qt::QueuedConnection);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

void SinkPipeline::flushPackets() {
    const int count = packetCount_.exchange(0);
    const qint64 bytes = packetBytes_.exchange(0);
    if (count > 0)
        emit packets(CastReport::nowMs(), count, bytes);
    const int sound = soundBuffers_.exchange(0);
    if (sound > 0)
        emit soundDecoded(sound);
}
