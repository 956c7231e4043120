#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>

class GlimmerLog;

// Tells a display that waits to be told (Miracast over infrastructure) where
// to connect: SOURCE_READY to its TCP 7250 with this PC's name, the RTSP
// port and a source id; STOP_PROJECTION on the same connection at the end.
// Displays that do not listen there are no failure: they connect on their own.
class MiceAnnouncer : public QObject {
    Q_OBJECT
public:
    MiceAnnouncer(const QString& friendlyName, quint16 rtspPort, GlimmerLog& log,
                  QObject* parent = nullptr);

    // Sends SOURCE_READY, unless it was delivered already or is under way.
    void announce(const QHostAddress& display, quint16 port);
    // STOP_PROJECTION where SOURCE_READY was delivered.
    void stopProjection();

private:
    QString friendlyName_;
    quint16 rtspPort_;
    QByteArray sourceId_;
    GlimmerLog& log_;
    QTcpSocket socket_;
    bool delivered_ = false;
    bool failureSaid_ = false; // the first failure is logged, not every retry
};
