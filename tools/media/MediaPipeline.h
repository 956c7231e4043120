#pragma once

#include <QObject>
#include <QString>

#include <gst/gst.h>

// One GStreamer pipeline made from a launch description, owned for its whole
// life: set to NULL and released on destruction. Errors and the end of the
// stream arrive as queued signals on the owner's thread.
class MediaPipeline : public QObject {
    Q_OBJECT
public:
    explicit MediaPipeline(QObject* parent = nullptr);
    ~MediaPipeline() override;
    MediaPipeline(const MediaPipeline&) = delete;
    MediaPipeline& operator=(const MediaPipeline&) = delete;

    // Initialises GStreamer once per process; false with the reason.
    static bool initialise(QString* error);
    // Whether an element of that factory name is installed.
    static bool hasElement(const char* factory);

    // False with the reason when the description does not make a pipeline.
    bool build(const QString& description, QString* error);
    // A named element (no reference taken: valid while the pipeline lives).
    GstElement* element(const char* name) const;
    GstElement* pipeline() const { return pipeline_; }

    // False with the reason when the state change failed at once.
    bool play(QString* error);
    void stop();

signals:
    void failed(const QString& reason);
    void endOfStream();

private:
    static GstBusSyncReply onBusMessage(GstBus* bus, GstMessage* message, gpointer self);

    GstElement* pipeline_ = nullptr;
};
