#include "WfdSourceSession.h"

#include <QRandomGenerator>

namespace {

const QByteArray ControlUri = "rtsp://localhost/wfd1.0";
const QByteArray PublicMethods =
    "org.wfa.wfd1.0, SETUP, TEARDOWN, PLAY, PAUSE, GET_PARAMETER, SET_PARAMETER";

// "client_port=19000" or "client_port=19000-19001" of a Transport header.
quint16 clientPort(const QByteArray& transport) {
    for (const QByteArray& part : transport.split(';')) {
        const QByteArray item = part.trimmed();
        if (item.startsWith("client_port=")) {
            bool ok = false;
            const uint port = item.mid(12).split('-').first().toUInt(&ok);
            return ok && port > 0 && port <= 65535 ? quint16(port) : 0;
        }
    }
    return 0;
}

} // namespace

WfdSourceSession::WfdSourceSession(RtspConnection* connection, const SourceSettings& settings,
                                   QObject* parent)
    : QObject(parent)
    , connection_(connection)
    , settings_(settings)
    , sessionId_(settings.sessionId) {
    if (sessionId_.isEmpty())
        sessionId_ = QByteArray::number(QRandomGenerator::global()->bounded(10000000, 99999999));
    setup_.sink = connection->peerAddress();
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &WfdSourceSession::checkTimers);
    connect(connection, &RtspConnection::requestReceived, this, &WfdSourceSession::onRequest);
    connect(connection, &RtspConnection::closed, this,
            [this](const QString& reason) { end(reason); });
}

void WfdSourceSession::start() {
    clock_.start();
    RtspMessage m1 = RtspMessage::request("OPTIONS", "*");
    m1.setHeader("Require", "org.wfa.wfd1.0");
    connection_->sendRequest(m1, [this](const RtspMessage& response) {
        if (response.status != 200) {
            end(QStringLiteral("the display refused OPTIONS (%1)").arg(response.status));
            return;
        }
        m1Answered_ = true;
        if (m2Answered_)
            sendM3();
    });
    timer_.start(settings_.negotiationTimeoutMs);
}

void WfdSourceSession::answer(const RtspMessage& request, int status,
                              const QList<QPair<QByteArray, QByteArray>>& headers) {
    RtspMessage response = RtspMessage::response(status, request);
    for (const auto& header : headers)
        response.setHeader(header.first, header.second);
    connection_->sendResponse(response);
}

bool WfdSourceSession::sessionMatches(const RtspMessage& request) const {
    // "Session: 12345678" or with ";timeout=..." after it.
    return request.header("Session").split(';').first().trimmed() == sessionId_;
}

QByteArray WfdSourceSession::sessionHeader() const {
    return sessionId_ + ";timeout=" + QByteArray::number(settings_.sessionTimeoutS);
}

QByteArray WfdSourceSession::presentationUrl() const {
    return "rtsp://" + connection_->localAddress().toString().toLatin1() + "/wfd1.0/streamid=0";
}

void WfdSourceSession::onRequest(const RtspMessage& request) {
    if (state_ == State::Ended)
        return;
    const QByteArray& method = request.method;
    if (method == "OPTIONS") {
        answer(request, 200, {{"Public", PublicMethods}});
        m2Answered_ = true;
        if (m1Answered_)
            sendM3();
    } else if (method == "GET_PARAMETER") {
        // The display's keep-alive (or a question about nothing we report).
        answer(request, 200);
    } else if (method == "SET_PARAMETER") {
        QList<WfdParameters::Entry> entries;
        WfdParameters::parse(request.body, entries);
        const bool idr = WfdParameters::contains(entries, "wfd_idr_request") ||
                         request.body.trimmed() == "wfd_idr_request";
        answer(request, 200);
        if (idr) {
            emit logLine(QStringLiteral("the display asks for a key frame"));
            emit keyFrameRequested();
        }
    } else if (method == "SETUP") {
        onSetup(request);
    } else if (method == "PLAY") {
        if (!setUp_ || !sessionMatches(request)) {
            answer(request, setUp_ ? 454 : 455);
            return;
        }
        answer(request, 200, {{"Session", sessionId_}});
        pendingTrigger_.clear();
        const bool first = state_ == State::Setup;
        state_ = State::Playing;
        if (first) {
            timer_.stop();
            keepAlive_ = std::make_unique<KeepAlive>(qint64(settings_.sessionTimeoutS) * 1000,
                                                     settings_.keepAliveMarginMs);
            keepAlive_->start(now());
            checkTimers();
        }
        emit playRequested();
    } else if (method == "PAUSE") {
        if (!setUp_ || !sessionMatches(request)) {
            answer(request, setUp_ ? 454 : 455);
            return;
        }
        answer(request, 200, {{"Session", sessionId_}});
        pendingTrigger_.clear();
        if (state_ == State::Playing) {
            state_ = State::Paused;
            emit pauseRequested();
        }
    } else if (method == "TEARDOWN") {
        answer(request, 200, {{"Session", sessionId_}});
        end(QStringLiteral("the display ended the session"), true);
    } else {
        answer(request, 501);
    }
}

void WfdSourceSession::sendM3() {
    if (m3Sent_)
        return;
    m3Sent_ = true;
    RtspMessage m3 = RtspMessage::request("GET_PARAMETER", ControlUri);
    m3.setHeader("Content-Type", "text/parameters");
    m3.body = WfdParameters::formatNames(
        {"wfd_video_formats", "wfd_audio_codecs", "wfd_client_rtp_ports"});
    connection_->sendRequest(m3, [this](const RtspMessage& response) { onM3Answer(response); });
}

void WfdSourceSession::onM3Answer(const RtspMessage& response) {
    if (response.status != 200) {
        end(QStringLiteral("the display refused to list its formats (%1)").arg(response.status));
        return;
    }
    QList<WfdParameters::Entry> entries;
    QString error;
    VideoFormats video;
    ClientRtpPorts ports;
    if (!WfdParameters::parse(response.body, entries, &error) ||
        !VideoFormats::parse(WfdParameters::value(entries, "wfd_video_formats"), video, &error) ||
        !ClientRtpPorts::parse(WfdParameters::value(entries, "wfd_client_rtp_ports"), ports,
                               &error)) {
        end(QStringLiteral("the display's formats are unreadable: %1").arg(error));
        return;
    }
    AudioCodecs audio;
    if (!AudioCodecs::parse(WfdParameters::value(entries, "wfd_audio_codecs"), audio, &error)) {
        emit logLine(QStringLiteral("ignoring the display's audio codecs: %1").arg(error));
        audio = AudioCodecs();
    }
    if (!FormatChoice::chooseVideo(video, settings_.abilities, setup_.video, &error)) {
        end(error);
        return;
    }
    setup_.audio = FormatChoice::chooseAudio(audio);
    setup_.rtpPort = ports.port0;
    if (setup_.rtpPort == 0) {
        end(QStringLiteral("the display names no RTP port"));
        return;
    }
    emit logLine(
        QStringLiteral("format %1, audio %2, RTP port %3")
            .arg(setup_.video.describe(), QLatin1String(FormatChoice::audioName(setup_.audio)))
            .arg(setup_.rtpPort));
    sendM4();
}

void WfdSourceSession::sendM4() {
    QList<WfdParameters::Entry> entries;
    entries.append({"wfd_video_formats", setup_.video.toValue()});
    if (setup_.audio != AudioChoice::None)
        entries.append({"wfd_audio_codecs", FormatChoice::audioValue(setup_.audio)});
    entries.append({"wfd_presentation_URL", presentationUrl() + " none"});
    ClientRtpPorts ports;
    ports.port0 = setup_.rtpPort;
    entries.append({"wfd_client_rtp_ports", ports.toValue()});
    RtspMessage m4 = RtspMessage::request("SET_PARAMETER", ControlUri);
    m4.setHeader("Content-Type", "text/parameters");
    m4.body = WfdParameters::format(entries);
    connection_->sendRequest(m4, [this](const RtspMessage& response) {
        if (response.status != 200) {
            end(QStringLiteral("the display refused the format (%1)").arg(response.status));
            return;
        }
        state_ = State::Setup;
        emit formatChosen(setup_);
        trigger("SETUP");
    });
}

void WfdSourceSession::trigger(const QByteArray& method) {
    RtspMessage m5 = RtspMessage::request("SET_PARAMETER", ControlUri);
    m5.setHeader("Content-Type", "text/parameters");
    if (setUp_)
        m5.setHeader("Session", sessionId_);
    m5.body = WfdParameters::format({{"wfd_trigger_method", method}});
    pendingTrigger_ = method;
    connection_->sendRequest(m5, [this, method](const RtspMessage& response) {
        if (response.status != 200 && pendingTrigger_ == method)
            pendingTrigger_.clear();
        if (response.status != 200)
            emit logLine(QStringLiteral("the display refused the %1 trigger (%2)")
                             .arg(QString::fromLatin1(method))
                             .arg(response.status));
    });
}

void WfdSourceSession::onSetup(const RtspMessage& request) {
    if (state_ == State::Capabilities) {
        answer(request, 455);
        return;
    }
    const quint16 port = clientPort(request.header("Transport"));
    if (port == 0) {
        answer(request, 461);
        return;
    }
    if (port != setup_.rtpPort)
        emit logLine(QStringLiteral("the display moved its RTP port to %1").arg(port));
    setup_.rtpPort = port;
    setUp_ = true;
    answer(request, 200,
           {{"Session", sessionHeader()},
            {"Transport", "RTP/AVP/UDP;unicast;client_port=" + QByteArray::number(port)}});
    emit streamSetUp(setup_);
}

bool WfdSourceSession::pause() {
    if (state_ != State::Playing || !pendingTrigger_.isEmpty())
        return false;
    trigger("PAUSE");
    return true;
}

bool WfdSourceSession::resume() {
    if (state_ != State::Paused || !pendingTrigger_.isEmpty())
        return false;
    trigger("PLAY");
    return true;
}

bool WfdSourceSession::teardown() {
    if (state_ == State::Ended || state_ == State::TearingDown)
        return false;
    if (!setUp_) {
        // Nothing to tear down yet: just leave.
        end(QStringLiteral("stopped before the stream was set up"));
        return true;
    }
    state_ = State::TearingDown;
    trigger("TEARDOWN");
    return true;
}

void WfdSourceSession::sendKeepAlive() {
    RtspMessage m16 = RtspMessage::request("GET_PARAMETER", ControlUri);
    m16.setHeader("Session", sessionId_);
    keepAlive_->sent(now());
    connection_->sendRequest(m16, [this](const RtspMessage&) {
        // Any answer shows the display is there.
        if (keepAlive_)
            keepAlive_->answered(now());
    });
}

void WfdSourceSession::checkTimers() {
    if (state_ == State::Ended)
        return;
    if (!keepAlive_) {
        end(QStringLiteral("the display did not finish the negotiation within %1 s")
                .arg(settings_.negotiationTimeoutMs / 1000));
        return;
    }
    const qint64 t = now();
    if (keepAlive_->expired(t)) {
        end(QStringLiteral("the display stopped answering keep-alives"));
        return;
    }
    if (t >= keepAlive_->nextSendAt())
        sendKeepAlive();
    qint64 next = keepAlive_->nextSendAt();
    if (keepAlive_->expiresAt() >= 0)
        next = std::min(next, keepAlive_->expiresAt());
    timer_.start(int(std::max<qint64>(1, next - t)));
}

void WfdSourceSession::end(const QString& reason, bool byTeardown) {
    if (state_ == State::Ended)
        return;
    state_ = State::Ended;
    timer_.stop();
    keepAlive_.reset();
    connection_->close(reason);
    emit ended(reason, byTeardown);
}
