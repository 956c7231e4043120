#include "WfdParameters.h"

namespace {

bool fail(QString* error, const QString& text) {
    if (error)
        *error = text;
    return false;
}

// A field of exactly `digits` hexadecimal digits.
template <typename T> bool hexField(const QByteArray& text, int digits, T& value) {
    if (text.size() != digits)
        return false;
    bool ok = false;
    const qulonglong parsed = text.toULongLong(&ok, 16);
    if (!ok)
        return false;
    value = T(parsed);
    return true;
}

QByteArray hex(quint64 value, int digits) {
    return QByteArray::number(value, 16).rightJustified(digits, '0');
}

QList<QByteArray> words(const QByteArray& text) {
    QList<QByteArray> out;
    for (const QByteArray& word : text.simplified().split(' ')) {
        if (!word.isEmpty())
            out.append(word);
    }
    return out;
}

bool isNone(const QByteArray& value) {
    return value.trimmed().compare("none", Qt::CaseInsensitive) == 0;
}

bool isResolutionLimit(const QByteArray& text) {
    quint16 ignored = 0;
    return text == "none" || hexField(text, 4, ignored);
}

} // namespace

bool WfdParameters::parse(const QByteArray& body, QList<Entry>& entries, QString* error) {
    entries.clear();
    for (QByteArray line : body.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const int colon = line.indexOf(':');
        if (colon <= 0)
            return fail(error, QStringLiteral("a parameter line without a name and value"));
        entries.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return true;
}

bool WfdParameters::parseNames(const QByteArray& body, QList<QByteArray>& names, QString* error) {
    names.clear();
    for (QByteArray line : body.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.contains(':') || line.contains(' '))
            return fail(error, QStringLiteral("a parameter name with a value"));
        names.append(line);
    }
    return true;
}

QByteArray WfdParameters::format(const QList<Entry>& entries) {
    QByteArray out;
    for (const Entry& entry : entries)
        out += entry.first + ": " + entry.second + "\r\n";
    return out;
}

QByteArray WfdParameters::formatNames(const QList<QByteArray>& names) {
    QByteArray out;
    for (const QByteArray& name : names)
        out += name + "\r\n";
    return out;
}

QByteArray WfdParameters::value(const QList<Entry>& entries, const QByteArray& name) {
    for (const Entry& entry : entries) {
        if (entry.first == name)
            return entry.second;
    }
    return QByteArray();
}

bool WfdParameters::contains(const QList<Entry>& entries, const QByteArray& name) {
    for (const Entry& entry : entries) {
        if (entry.first == name)
            return true;
    }
    return false;
}

bool VideoFormats::parse(const QByteArray& value, VideoFormats& formats, QString* error) {
    formats = VideoFormats();
    if (isNone(value))
        return true;
    // "NN PP" then H.264 entries separated by commas.
    const QByteArray simple = value.simplified();
    const int first = simple.indexOf(' ');
    const int second = first < 0 ? -1 : simple.indexOf(' ', first + 1);
    if (second < 0 || !hexField(simple.left(first), 2, formats.native) ||
        !hexField(simple.mid(first + 1, second - first - 1), 2, formats.preferredDisplayMode))
        return fail(error, QStringLiteral("wfd_video_formats: bad native or preferred mode"));
    const QList<QByteArray> entries = simple.mid(second + 1).split(',');
    if (entries.size() > 16)
        return fail(error, QStringLiteral("wfd_video_formats: too many H.264 entries"));
    for (const QByteArray& entry : entries) {
        const QList<QByteArray> f = words(entry);
        H264Codec codec;
        if (f.size() != 11 || !hexField(f.at(0), 2, codec.profile) ||
            !hexField(f.at(1), 2, codec.level) || !hexField(f.at(2), 8, codec.cea) ||
            !hexField(f.at(3), 8, codec.vesa) || !hexField(f.at(4), 8, codec.hh) ||
            !hexField(f.at(5), 2, codec.latency) || !hexField(f.at(6), 4, codec.minSliceSize) ||
            !hexField(f.at(7), 4, codec.sliceEncoding) ||
            !hexField(f.at(8), 2, codec.frameRateControl) || !isResolutionLimit(f.at(9)) ||
            !isResolutionLimit(f.at(10)))
            return fail(error, QStringLiteral("wfd_video_formats: bad H.264 entry"));
        codec.maxHres = f.at(9);
        codec.maxVres = f.at(10);
        formats.codecs.append(codec);
    }
    return true;
}

QByteArray VideoFormats::toValue() const {
    if (codecs.isEmpty())
        return "none";
    QList<QByteArray> entries;
    for (const H264Codec& c : codecs) {
        entries.append(hex(c.profile, 2) + ' ' + hex(c.level, 2) + ' ' + hex(c.cea, 8) + ' ' +
                       hex(c.vesa, 8) + ' ' + hex(c.hh, 8) + ' ' + hex(c.latency, 2) + ' ' +
                       hex(c.minSliceSize, 4) + ' ' + hex(c.sliceEncoding, 4) + ' ' +
                       hex(c.frameRateControl, 2) + ' ' + c.maxHres + ' ' + c.maxVres);
    }
    return hex(native, 2) + ' ' + hex(preferredDisplayMode, 2) + ' ' + entries.join(", ");
}

bool AudioCodecs::parse(const QByteArray& value, AudioCodecs& codecs, QString* error) {
    codecs = AudioCodecs();
    if (isNone(value))
        return true;
    const QList<QByteArray> entries = value.split(',');
    if (entries.size() > 8)
        return fail(error, QStringLiteral("wfd_audio_codecs: too many entries"));
    for (const QByteArray& entry : entries) {
        const QList<QByteArray> f = words(entry);
        AudioCodec codec;
        if (f.size() != 3 || !hexField(f.at(1), 8, codec.modes) ||
            !hexField(f.at(2), 2, codec.latency))
            return fail(error, QStringLiteral("wfd_audio_codecs: bad entry"));
        codec.name = f.at(0);
        codecs.codecs.append(codec);
    }
    return true;
}

QByteArray AudioCodecs::toValue() const {
    if (codecs.isEmpty())
        return "none";
    QList<QByteArray> entries;
    for (const AudioCodec& c : codecs)
        entries.append(c.name + ' ' + hex(c.modes, 8) + ' ' + hex(c.latency, 2));
    return entries.join(", ");
}

bool ClientRtpPorts::parse(const QByteArray& value, ClientRtpPorts& ports, QString* error) {
    ports = ClientRtpPorts();
    const QList<QByteArray> f = words(value);
    bool ok0 = false;
    bool ok1 = false;
    const uint port0 = f.size() == 4 ? f.at(1).toUInt(&ok0) : 0;
    const uint port1 = f.size() == 4 ? f.at(2).toUInt(&ok1) : 0;
    if (f.size() != 4 || !f.at(0).startsWith("RTP/AVP/") || !ok0 || !ok1 || port0 > 65535 ||
        port1 > 65535)
        return fail(error, QStringLiteral("wfd_client_rtp_ports: bad value"));
    ports.profile = f.at(0);
    ports.port0 = quint16(port0);
    ports.port1 = quint16(port1);
    ports.mode = f.at(3);
    return true;
}

QByteArray ClientRtpPorts::toValue() const {
    return profile + ' ' + QByteArray::number(port0) + ' ' + QByteArray::number(port1) + ' ' + mode;
}
