#include "RtspReader.h"

namespace {

using Status = RtspReadResult::Status;

RtspReadResult invalid(const QString& error) {
    RtspReadResult result;
    result.status = Status::Invalid;
    result.error = error;
    return result;
}

bool isToken(const QByteArray& text) {
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_' && c != '-' && c != '.')
            return false;
    }
    return true;
}

bool isPrintable(const QByteArray& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f)
            return false;
    }
    return true;
}

bool readStartLine(const QByteArray& line, RtspMessage& message, QString& error) {
    const QList<QByteArray> parts = line.split(' ');
    if (line.startsWith("RTSP/")) {
        // RTSP/1.0 200 OK (the reason may hold blanks)
        if (parts.size() < 2 || parts.at(0) != "RTSP/1.0") {
            error = QStringLiteral("not an RTSP/1.0 status line");
            return false;
        }
        bool ok = false;
        const int status = parts.at(1).toInt(&ok);
        if (!ok || parts.at(1).size() != 3 || status < 100) {
            error = QStringLiteral("bad status code");
            return false;
        }
        message.kind = RtspMessage::Kind::Response;
        message.status = status;
        message.reason = line.mid(parts.at(0).size() + parts.at(1).size() + 2);
        return true;
    }
    if (parts.size() != 3 || parts.at(2) != "RTSP/1.0" || !isToken(parts.at(0)) ||
        parts.at(1).isEmpty()) {
        error = QStringLiteral("not an RTSP/1.0 request line");
        return false;
    }
    message.kind = RtspMessage::Kind::Request;
    message.method = parts.at(0);
    message.uri = parts.at(1);
    return true;
}

} // namespace

RtspReadResult readRtspMessage(const QByteArray& buffer, const RtspLimits& limits) {
    RtspMessage message;
    int position = 0;
    int lineNumber = 0;
    bool headersDone = false;
    while (!headersDone) {
        const int newline = buffer.indexOf('\n', position);
        const int available = (newline < 0 ? buffer.size() : newline) - position;
        if (available > limits.maxLineLength)
            return invalid(QStringLiteral("a line longer than %1 bytes").arg(limits.maxLineLength));
        if (newline < 0)
            return RtspReadResult(); // the line goes on in later bytes
        QByteArray line = buffer.mid(position, newline - position);
        if (line.endsWith('\r'))
            line.chop(1);
        position = newline + 1;
        if (!isPrintable(line))
            return invalid(QStringLiteral("control bytes in a line"));
        if (lineNumber == 0) {
            // Blank lines between messages are allowed.
            if (line.isEmpty()) {
                if (position > limits.maxLineLength)
                    return invalid(QStringLiteral("too many blank lines"));
                continue;
            }
            QString error;
            if (!readStartLine(line, message, error))
                return invalid(error);
        } else if (line.isEmpty()) {
            headersDone = true;
        } else {
            const int colon = line.indexOf(':');
            const QByteArray name = colon > 0 ? line.left(colon).trimmed() : QByteArray();
            if (!isToken(name))
                return invalid(QStringLiteral("a header line without a name"));
            if (message.headers.size() >= limits.maxHeaders)
                return invalid(QStringLiteral("more than %1 headers").arg(limits.maxHeaders));
            message.headers.append({name, line.mid(colon + 1).trimmed()});
        }
        ++lineNumber;
    }

    int bodySize = 0;
    if (message.hasHeader("Content-Length")) {
        const QByteArray text = message.header("Content-Length");
        bool ok = false;
        const qlonglong size = text.toLongLong(&ok);
        if (!ok || size < 0 || text.startsWith('+') || text.startsWith('-'))
            return invalid(QStringLiteral("bad Content-Length"));
        if (size > limits.maxBodySize)
            return invalid(QStringLiteral("a body larger than %1 bytes").arg(limits.maxBodySize));
        bodySize = int(size);
    }
    if (message.isRequest() && message.cseq() < 0)
        return invalid(QStringLiteral("a request without CSeq"));
    if (buffer.size() - position < bodySize)
        return RtspReadResult();
    message.body = buffer.mid(position, bodySize);

    RtspReadResult result;
    result.status = Status::Complete;
    result.consumed = position + bodySize;
    result.message = message;
    return result;
}
