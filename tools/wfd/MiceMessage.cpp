#include "MiceMessage.h"

#include <QtEndian>

namespace {

enum Tlv : quint8 { FriendlyName = 0x00, RtspPort = 0x02, SourceId = 0x03 };

void appendTlv(QByteArray& out, quint8 type, const QByteArray& value) {
    out.append(char(type));
    out.append(char(value.size() >> 8));
    out.append(char(value.size() & 0xff));
    out.append(value);
}

QByteArray utf16le(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        out.append(char(c.unicode() & 0xff));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

quint16 be16(const QByteArray& bytes, int at) {
    return quint16((quint8(bytes.at(at)) << 8) | quint8(bytes.at(at + 1)));
}

MiceMessage::ReadStatus invalid(QString* error, const QString& text) {
    if (error)
        *error = text;
    return MiceMessage::ReadStatus::Invalid;
}

} // namespace

QByteArray MiceMessage::toBytes() const {
    QString name = friendlyName;
    if (name.size() * 2 > MaxFriendlyNameBytes) {
        name.truncate(MaxFriendlyNameBytes / 2);
        // Never end in half a surrogate pair.
        if (name.at(name.size() - 1).isHighSurrogate())
            name.chop(1);
    }
    QByteArray body;
    if (command == SourceReady) {
        if (!name.isEmpty())
            appendTlv(body, FriendlyName, utf16le(name));
        QByteArray port(2, '\0');
        qToBigEndian(rtspPort, port.data());
        appendTlv(body, RtspPort, port);
    }
    appendTlv(body, SourceId, sourceId.left(SourceIdSize).leftJustified(SourceIdSize, '\0'));
    QByteArray out(4, '\0');
    qToBigEndian(quint16(body.size() + 4), out.data());
    out[2] = char(Version);
    out[3] = char(command);
    return out + body;
}

MiceMessage::ReadStatus MiceMessage::read(const QByteArray& buffer, MiceMessage& message,
                                          int& consumed, QString* error) {
    if (buffer.size() < 4)
        return ReadStatus::NeedMore;
    const int size = be16(buffer, 0);
    if (size < 4)
        return invalid(error, QStringLiteral("a message shorter than its header"));
    if (quint8(buffer.at(2)) != Version)
        return invalid(error, QStringLiteral("an unknown version"));
    if (buffer.size() < size)
        return ReadStatus::NeedMore;
    message = MiceMessage();
    message.command = quint8(buffer.at(3));
    int at = 4;
    while (at < size) {
        if (size - at < 3)
            return invalid(error, QStringLiteral("a cut TLV"));
        const quint8 type = quint8(buffer.at(at));
        const int length = be16(buffer, at + 1);
        at += 3;
        if (length < 1 || size - at < length)
            return invalid(error, QStringLiteral("a TLV longer than its message"));
        const QByteArray value = buffer.mid(at, length);
        at += length;
        if (type == FriendlyName) {
            if (length % 2 != 0 || length > MaxFriendlyNameBytes)
                return invalid(error, QStringLiteral("a bad friendly name"));
            QString name;
            for (int i = 0; i < length; i += 2)
                name.append(QChar(quint16(quint8(value.at(i)) | (quint8(value.at(i + 1)) << 8))));
            message.friendlyName = name;
        } else if (type == RtspPort) {
            if (length != 2)
                return invalid(error, QStringLiteral("a bad RTSP port"));
            message.rtspPort = be16(value, 0);
        } else if (type == SourceId) {
            if (length != SourceIdSize)
                return invalid(error, QStringLiteral("a bad source id"));
            message.sourceId = value;
        }
        // Other TLVs (security, PIN) are not used here and are skipped.
    }
    consumed = size;
    return ReadStatus::Complete;
}
