#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// One RTSP 1.0 message of the Wi-Fi Display exchange: a request (method,
// URI) or a response (status, reason), its headers in order, and a body.
struct RtspMessage {
    enum class Kind { Request, Response };

    Kind kind = Kind::Request;
    QByteArray method; // requests: "OPTIONS", "SET_PARAMETER", ...
    QByteArray uri;    // requests: "*", "rtsp://.../wfd1.0/streamid=0", ...
    int status = 0;    // responses: 200, 400, ...
    QByteArray reason; // responses: "OK", ...
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    static RtspMessage request(const QByteArray& method, const QByteArray& uri);
    // A response to `to` (its CSeq copied) with the usual reason phrase.
    static RtspMessage response(int status, const RtspMessage& to);
    static QByteArray reasonPhrase(int status);

    bool isRequest() const { return kind == Kind::Request; }
    bool isResponse() const { return kind == Kind::Response; }

    // Header names compare without regard to case; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // Replaces the header where present, appends it otherwise.
    void setHeader(const QByteArray& name, const QByteArray& value);
    // -1 when absent or not a number.
    int cseq() const;

    // The message on the wire: start line, headers, Content-Length when a
    // body follows, an empty line, the body.
    QByteArray toBytes() const;
    // "OPTIONS *" or "200 OK": for log lines.
    QByteArray summary() const;
};
