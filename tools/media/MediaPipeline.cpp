#include "MediaPipeline.h"

#include <QMetaObject>

MediaPipeline::MediaPipeline(QObject* parent)
    : QObject(parent) {}

MediaPipeline::~MediaPipeline() {
    stop();
    if (pipeline_) {
        GstBus* bus = gst_element_get_bus(pipeline_);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(pipeline_);
    }
}

bool MediaPipeline::initialise(QString* error) {
    GError* failure = nullptr;
    if (gst_is_initialized())
        return true;
    if (!gst_init_check(nullptr, nullptr, &failure)) {
        if (error)
            *error = QStringLiteral("GStreamer cannot start: %1")
                         .arg(QString::fromUtf8(failure ? failure->message : "unknown error"));
        g_clear_error(&failure);
        return false;
    }
    return true;
}

bool MediaPipeline::hasElement(const char* factory) {
    GstElementFactory* found = gst_element_factory_find(factory);
    if (!found)
        return false;
    gst_object_unref(found);
    return true;
}

bool MediaPipeline::build(const QString& description, QString* error) {
    GError* failure = nullptr;
    GstElement* made = gst_parse_launch_full(description.toUtf8().constData(), nullptr,
                                             GST_PARSE_FLAG_FATAL_ERRORS, &failure);
    if (!made || failure) {
        if (error)
            *error = QString::fromUtf8(failure ? failure->message : "no pipeline");
        g_clear_error(&failure);
        if (made)
            gst_object_unref(made);
        return false;
    }
    pipeline_ = made;
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, &MediaPipeline::onBusMessage, this, nullptr);
    gst_object_unref(bus);
    return true;
}

GstElement* MediaPipeline::element(const char* name) const {
    if (!pipeline_ || !GST_IS_BIN(pipeline_))
        return nullptr;
    GstElement* found = gst_bin_get_by_name(GST_BIN(pipeline_), name);
    if (found)
        gst_object_unref(found); // the pipeline keeps its own reference
    return found;
}

bool MediaPipeline::play(QString* error) {
    if (!pipeline_)
        return false;
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        if (error)
            *error = QStringLiteral("the pipeline did not start");
        return false;
    }
    return true;
}

void MediaPipeline::stop() {
    if (pipeline_)
        gst_element_set_state(pipeline_, GST_STATE_NULL);
}

GstBusSyncReply MediaPipeline::onBusMessage(GstBus*, GstMessage* message, gpointer self) {
    auto* owner = static_cast<MediaPipeline*>(self);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
        GError* failure = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &failure, &debug);
        const QString reason = QStringLiteral("%1: %2").arg(
            QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))),
            QString::fromUtf8(failure ? failure->message : "error"));
        g_clear_error(&failure);
        g_free(debug);
        QMetaObject::invokeMethod(
            owner, [owner, reason] { emit owner->failed(reason); }, Qt::QueuedConnection);
        break;
    }
    case GST_MESSAGE_EOS:
        QMetaObject::invokeMethod(
            owner, [owner] { emit owner->endOfStream(); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}
