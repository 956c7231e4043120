#pragma once

#include "SinkOptions.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <memory>

class CastReport;
class CastWindow;
class EventLog;
class RemoteInputClient;
class SinkPipeline;
class WfdSinkSession;
class QImage;
class QTcpSocket;

// One simulated display receiving a cast: it connects to the PC's mirroring
// program (after the cast handshake, at start with --cast-source, or when
// told by SOURCE_READY), plays the display's side of the exchange, decodes
// the stream, and reports, shows and saves what arrives. Remote input goes
// back to the PC's port once the stream plays.
class CastReceiver : public QObject {
    Q_OBJECT
public:
    CastReceiver(const QHostAddress& address, const QString& deviceName, const SinkOptions& options,
                 EventLog& log, QObject* parent = nullptr);
    ~CastReceiver() override;

    // Listens for SOURCE_READY or connects to --cast-source, as the options say.
    bool start(QString* error);
    // The PC accepted as caster: connect to its mirroring program.
    void castAccepted(const QHostAddress& pc, quint16 port, quint16 inputPort, const QSize& screen);
    // A line of --commands.
    void command(const QStringList& words);

private:
    void tryConnect();
    void onConnected(QTcpSocket* socket);
    void onMiceConnection();
    void onFrame(const QImage& picture, double arrivalMs, bool key);
    void endSession(const QString& reason);
    void event(const QString& words);

    QHostAddress address_;
    QString name_;
    SinkOptions options_;
    EventLog& log_;
    std::unique_ptr<CastReport> report_;
    std::unique_ptr<CastWindow> window_;
    QTcpServer mice_;
    QHostAddress pc_;
    quint16 port_ = 0;
    quint16 inputPort_;
    QSize screen_;
    QSize picture_;
    QTimer retry_;
    QElapsedTimer connecting_;
    std::unique_ptr<SinkPipeline> pipeline_;
    std::unique_ptr<WfdSinkSession> session_;
    std::unique_ptr<RemoteInputClient> input_;
    int frames_ = 0;
    qint64 lastSavedMs_ = -1;
};
