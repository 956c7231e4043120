#include "WfdSinkSession.h"

namespace {

const QByteArray ControlUri = "rtsp://localhost/wfd1.0";

} // namespace

WfdSinkSession::WfdSinkSession(RtspConnection* connection, const SinkSettings& settings,
                               QObject* parent)
    : QObject(parent)
    , connection_(connection)
    , settings_(settings) {
    connect(connection, &RtspConnection::requestReceived, this, &WfdSinkSession::onRequest);
    connect(connection, &RtspConnection::closed, this,
            [this](const QString& reason) { end(reason); });
    connect(&keepAlive_, &QTimer::timeout, this, [this] {
        RtspMessage request = RtspMessage::request("GET_PARAMETER", ControlUri);
        request.setHeader("Session", session_);
        connection_->sendRequest(request, [this](const RtspMessage&) { emit keepAliveAnswered(); });
    });
}

bool WfdSinkSession::readChosen(const QByteArray& value, ChosenVideo& chosen) {
    VideoFormats formats;
    if (!VideoFormats::parse(value, formats) || formats.codecs.size() != 1)
        return false;
    const H264Codec& codec = formats.codecs.first();
    const struct {
        VideoMode::Table table;
        quint32 bits;
    } tables[] = {{VideoMode::Table::Cea, codec.cea},
                  {VideoMode::Table::Vesa, codec.vesa},
                  {VideoMode::Table::Handheld, codec.hh}};
    int found = 0;
    for (const auto& table : tables) {
        for (const VideoMode& mode : VideoMode::listed(table.table, table.bits)) {
            chosen.mode = mode;
            ++found;
        }
    }
    chosen.profile = codec.profile;
    chosen.level = codec.level;
    return found == 1;
}

void WfdSinkSession::answer(const RtspMessage& request, int status, const QByteArray& body) {
    RtspMessage response = RtspMessage::response(status, request);
    if (!body.isEmpty()) {
        response.setHeader("Content-Type", "text/parameters");
        response.body = body;
    }
    connection_->sendResponse(response);
}

void WfdSinkSession::send(const QByteArray& method, std::function<void(const RtspMessage&)> then) {
    RtspMessage request = RtspMessage::request(method, url_.isEmpty() ? ControlUri : url_);
    if (!session_.isEmpty())
        request.setHeader("Session", session_);
    if (method == "SETUP") {
        request.setHeader("Transport", "RTP/AVP/UDP;unicast;client_port=" +
                                           QByteArray::number(settings_.rtpPort));
    }
    connection_->sendRequest(request, std::move(then));
}

void WfdSinkSession::onRequest(const RtspMessage& request) {
    if (state_ == State::Ended)
        return;
    const QByteArray& method = request.method;
    if (method == "OPTIONS") {
        RtspMessage response = RtspMessage::response(200, request);
        response.setHeader("Public", "org.wfa.wfd1.0, SET_PARAMETER, GET_PARAMETER");
        connection_->sendResponse(response);
        // M2: the display's own question follows the answer to M1.
        RtspMessage m2 = RtspMessage::request("OPTIONS", "*");
        m2.setHeader("Require", "org.wfa.wfd1.0");
        connection_->sendRequest(m2, [this](const RtspMessage& reply) {
            if (reply.status != 200 || !reply.header("Public").contains("org.wfa.wfd1.0"))
                end(QStringLiteral("the source is no Wi-Fi Display source"));
        });
    } else if (method == "GET_PARAMETER") {
        if (deaf_)
            return;
        QList<QByteArray> names;
        WfdParameters::parseNames(request.body, names);
        QList<WfdParameters::Entry> values;
        for (const QByteArray& name : names) {
            if (name == "wfd_video_formats")
                values.append({name, settings_.video.toValue()});
            else if (name == "wfd_audio_codecs")
                values.append({name, settings_.audio.toValue()});
            else if (name == "wfd_client_rtp_ports") {
                ClientRtpPorts ports;
                ports.port0 = settings_.rtpPort;
                values.append({name, ports.toValue()});
            } else {
                values.append({name, "none"});
            }
        }
        answer(request, 200, WfdParameters::format(values));
    } else if (method == "SET_PARAMETER") {
        QList<WfdParameters::Entry> entries;
        QString error;
        if (!WfdParameters::parse(request.body, entries, &error)) {
            answer(request, 400);
            return;
        }
        const QByteArray trigger = WfdParameters::value(entries, "wfd_trigger_method");
        if (!trigger.isEmpty()) {
            answer(request, 200);
            onTrigger(trigger);
            return;
        }
        if (WfdParameters::contains(entries, "wfd_video_formats")) {
            ChosenVideo video;
            if (!readChosen(WfdParameters::value(entries, "wfd_video_formats"), video)) {
                answer(request, 400);
                end(QStringLiteral("the source set an unreadable format"));
                return;
            }
            AudioCodecs audio;
            AudioCodecs::parse(WfdParameters::value(entries, "wfd_audio_codecs"), audio);
            url_ = WfdParameters::value(entries, "wfd_presentation_URL").split(' ').first();
            answer(request, 200);
            state_ = State::Ready;
            emit formatSet(video, FormatChoice::chooseAudio(audio), url_);
            return;
        }
        answer(request, 200);
    } else {
        answer(request, 501);
    }
}

void WfdSinkSession::onTrigger(const QByteArray& method) {
    if (method == "SETUP") {
        send("SETUP", [this](const RtspMessage& reply) {
            if (reply.status != 200) {
                end(QStringLiteral("the source refused SETUP (%1)").arg(reply.status));
                return;
            }
            const QList<QByteArray> parts = reply.header("Session").split(';');
            session_ = parts.first().trimmed();
            for (const QByteArray& part : parts) {
                bool ok = false;
                const int timeout =
                    part.trimmed().startsWith("timeout=") ? part.trimmed().mid(8).toInt(&ok) : 0;
                if (ok && timeout > 0)
                    emit logLine(QStringLiteral("session timeout %1 s").arg(timeout));
            }
            send("PLAY", [this](const RtspMessage& play) {
                if (play.status != 200) {
                    end(QStringLiteral("the source refused PLAY (%1)").arg(play.status));
                    return;
                }
                state_ = State::Playing;
                if (settings_.keepAliveMs > 0)
                    keepAlive_.start(settings_.keepAliveMs);
                emit playing();
            });
        });
    } else if (method == "PLAY") {
        send("PLAY", [this](const RtspMessage& reply) {
            if (reply.status == 200) {
                state_ = State::Playing;
                emit playing();
            }
        });
    } else if (method == "PAUSE") {
        send("PAUSE", [this](const RtspMessage& reply) {
            if (reply.status == 200) {
                state_ = State::Paused;
                emit paused();
            }
        });
    } else if (method == "TEARDOWN") {
        teardown();
    }
}

void WfdSinkSession::requestKeyFrame() {
    RtspMessage request = RtspMessage::request("SET_PARAMETER", ControlUri);
    request.setHeader("Session", session_);
    request.setHeader("Content-Type", "text/parameters");
    request.body = "wfd_idr_request\r\n";
    connection_->sendRequest(request);
}

void WfdSinkSession::teardown() {
    if (state_ == State::Ended)
        return;
    send("TEARDOWN",
         [this](const RtspMessage&) { end(QStringLiteral("the session was torn down")); });
}

void WfdSinkSession::end(const QString& reason) {
    if (state_ == State::Ended)
        return;
    state_ = State::Ended;
    keepAlive_.stop();
    connection_->close(reason);
    emit ended(reason);
}
