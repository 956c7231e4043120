#include "RtspMessage.h"

RtspMessage RtspMessage::request(const QByteArray& method, const QByteArray& uri) {
    RtspMessage message;
    message.kind = Kind::Request;
    message.method = method;
    message.uri = uri;
    return message;
}

RtspMessage RtspMessage::response(int status, const RtspMessage& to) {
    RtspMessage message;
    message.kind = Kind::Response;
    message.status = status;
    message.reason = reasonPhrase(status);
    message.setHeader("CSeq", to.header("CSeq"));
    return message;
}

QByteArray RtspMessage::reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 451:
        return "Parameter Not Understood";
    case 454:
        return "Session Not Found";
    case 455:
        return "Method Not Valid in This State";
    case 461:
        return "Unsupported Transport";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

QByteArray RtspMessage::header(const QByteArray& name) const {
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

bool RtspMessage::hasHeader(const QByteArray& name) const {
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void RtspMessage::setHeader(const QByteArray& name, const QByteArray& value) {
    for (auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

int RtspMessage::cseq() const {
    bool ok = false;
    const int value = header("CSeq").trimmed().toInt(&ok);
    return ok && value >= 0 ? value : -1;
}

QByteArray RtspMessage::toBytes() const {
    QByteArray out;
    if (isRequest())
        out = method + ' ' + uri + " RTSP/1.0\r\n";
    else
        out = "RTSP/1.0 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    for (const auto& header : headers) {
        if (header.first.compare("Content-Length", Qt::CaseInsensitive) != 0)
            out += header.first + ": " + header.second + "\r\n";
    }
    if (!body.isEmpty())
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "\r\n";
    out += body;
    return out;
}

QByteArray RtspMessage::summary() const {
    if (isRequest())
        return method + ' ' + uri;
    return QByteArray::number(status) + ' ' + reason;
}
