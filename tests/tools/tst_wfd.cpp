// The Wi-Fi Display control exchange without media: the bytes both roles
// send (M1 to M16), the reader's limits, the format choice, the parameter
// values, SOURCE_READY and the keep-alive rules on a clock of the test's.
#include "FormatChoice.h"
#include "KeepAlive.h"
#include "MiceMessage.h"
#include "RtspReader.h"
#include "WfdSinkSession.h"
#include "WfdSourceSession.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

using Status = RtspReadResult::Status;

VideoFormats offer(quint8 profile, quint8 level, quint32 cea, quint32 vesa = 0, quint32 hh = 0) {
    VideoFormats formats;
    H264Codec codec;
    codec.profile = profile;
    codec.level = level;
    codec.cea = cea;
    codec.vesa = vesa;
    codec.hh = hh;
    formats.codecs.append(codec);
    return formats;
}

// Everything one side sent, in order.
QByteArray transcript(RtspConnection* connection, QByteArray* into) {
    QObject::connect(connection, &RtspConnection::messageTraced,
                     [into](const RtspMessage& message, bool outgoing) {
                         if (outgoing)
                             *into += message.toBytes();
                     });
    return QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(VideoFormats)

class TestWfd : public QObject {
    Q_OBJECT
private slots:
    void exchangeBothWays();
    void reader_data();
    void reader();
    void readerInPieces();
    void formatChoice_data();
    void formatChoice();
    void parameterValues();
    void sourceReady();
    void keepAliveTiming();
};

void TestWfd::exchangeBothWays() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket* client = new QTcpSocket;
    client->connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(server.waitForNewConnection(5000));
    QTRY_COMPARE(client->state(), QAbstractSocket::ConnectedState);

    RtspConnection sourceLink(server.nextPendingConnection());
    RtspConnection sinkLink(client);
    QByteArray fromSource;
    QByteArray fromSink;
    transcript(&sourceLink, &fromSource);
    transcript(&sinkLink, &fromSink);

    SourceSettings sourceSettings;
    sourceSettings.abilities.screen = QSize(1920, 1080);
    sourceSettings.sessionId = "12345678";
    sourceSettings.sessionTimeoutS = 2; // a keep-alive after one second
    sourceSettings.keepAliveMarginMs = 1000;
    WfdSourceSession source(&sourceLink, sourceSettings);

    SinkSettings sinkSettings;
    QVERIFY(VideoFormats::parse("00 00 03 04 000000a1 00000000 00000000 00 0000 0000 00 none none",
                                sinkSettings.video));
    QVERIFY(AudioCodecs::parse("LPCM 00000002 00, AAC 00000001 00", sinkSettings.audio));
    sinkSettings.rtpPort = 19000;
    WfdSinkSession sink(&sinkLink, sinkSettings);

    QSignalSpy chosen(&source, &WfdSourceSession::formatChosen);
    QSignalSpy playing(&source, &WfdSourceSession::playRequested);
    QSignalSpy pausing(&source, &WfdSourceSession::pauseRequested);
    QSignalSpy keyFrames(&source, &WfdSourceSession::keyFrameRequested);
    QSignalSpy ended(&source, &WfdSourceSession::ended);
    QSignalSpy sinkFormat(&sink, &WfdSinkSession::formatSet);
    source.start();
    QTRY_COMPARE(playing.count(), 1);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(source.setup().video.mode.size(), QSize(1920, 1080));
    QCOMPARE(source.setup().audio, AudioChoice::Aac);
    QCOMPARE(source.setup().rtpPort, quint16(19000));
    QCOMPARE(sinkFormat.count(), 1);
    QCOMPARE(sinkFormat.at(0).at(0).value<ChosenVideo>().mode.size(), QSize(1920, 1080));

    // A keep-alive a second after PLAY, answered; the session lives on.
    QTRY_VERIFY(fromSink.endsWith("RTSP/1.0 200 OK\r\nCSeq: 5\r\n\r\n"));
    QCOMPARE(ended.count(), 0);
    sink.requestKeyFrame();
    QTRY_COMPARE(keyFrames.count(), 1);
    QVERIFY(source.pause());
    QVERIFY(!source.pause());
    QTRY_COMPARE(pausing.count(), 1);
    QVERIFY(source.resume());
    QTRY_COMPARE(playing.count(), 2);
    QVERIFY(source.teardown());
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(ended.at(0).at(1).toBool(), true);

    const QByteArray expectedSource =
        "OPTIONS * RTSP/1.0\r\nRequire: org.wfa.wfd1.0\r\nCSeq: 1\r\n\r\n"
        "RTSP/1.0 200 OK\r\nCSeq: 1\r\nPublic: org.wfa.wfd1.0, SETUP, TEARDOWN, PLAY, PAUSE, "
        "GET_PARAMETER, SET_PARAMETER\r\n\r\n"
        "GET_PARAMETER rtsp://localhost/wfd1.0 RTSP/1.0\r\nContent-Type: text/parameters\r\n"
        "CSeq: 2\r\nContent-Length: 59\r\n\r\n"
        "wfd_video_formats\r\nwfd_audio_codecs\r\nwfd_client_rtp_ports\r\n"
        "SET_PARAMETER rtsp://localhost/wfd1.0 RTSP/1.0\r\nContent-Type: text/parameters\r\n"
        "CSeq: 3\r\nContent-Length: 244\r\n\r\n"
        "wfd_video_formats: 38 00 02 04 00000080 00000000 00000000 00 0000 0000 00 none none\r\n"
        "wfd_audio_codecs: AAC 00000001 00\r\n"
        "wfd_presentation_URL: rtsp://127.0.0.1/wfd1.0/streamid=0 none\r\n"
        "wfd_client_rtp_ports: RTP/AVP/UDP;unicast 19000 0 mode=play\r\n"
        "SET_PARAMETER rtsp://localhost/wfd1.0 RTSP/1.0\r\nContent-Type: text/parameters\r\n"
        "CSeq: 4\r\nContent-Length: 27\r\n\r\nwfd_trigger_method: SETUP\r\n"
        "RTSP/1.0 200 OK\r\nCSeq: 2\r\nSession: 12345678;timeout=2\r\n"
        "Transport: RTP/AVP/UDP;unicast;client_port=19000\r\n\r\n"
        "RTSP/1.0 200 OK\r\nCSeq: 3\r\nSession: 12345678\r\n\r\n"
        "GET_PARAMETER rtsp://localhost/wfd1.0 RTSP/1.0\r\nSession: 12345678\r\nCSeq: 5\r\n\r\n"
        "RTSP/1.0 200 OK\r\nCSeq: 4\r\n\r\n"
        "SET_PARAMETER rtsp://localhost/wfd1.0 RTSP/1.0\r\nContent-Type: text/parameters\r\n"
        "Session: 12345678\r\nCSeq: 6\r\nContent-Length: 27\r\n\r\nwfd_trigger_method: PAUSE\r\n"
        "RTSP/1.0 200 OK\r\nCSeq: 5\r\nSession: 12345678\r\n\r\n"
        "SET_PARAMETER rtsp://localhost/wfd1.0 RTSP/1.0\r\nContent-Type: text/parameters\r\n"
        "Session: 12345678\r\nCSeq: 7\r\nContent-Length: 26\r\n\r\nwfd_trigger_method: PLAY\r\n"
        "RTSP/1.0 200 OK\r\nCSeq: 6\r\nSession: 12345678\r\n\r\n"
        "SET_PARAMETER rtsp://localhost/wfd1.0 RTSP/1.0\r\nContent-Type: text/parameters\r\n"
        "Session: 12345678\r\nCSeq: 8\r\nContent-Length: 30\r\n\r\n"
        "wfd_trigger_method: TEARDOWN\r\n"
        "RTSP/1.0 200 OK\r\nCSeq: 7\r\nSession: 12345678\r\n\r\n";
    const QByteArray expectedSink =
        "RTSP/1.0 200 OK\r\nCSeq: 1\r\nPublic: org.wfa.wfd1.0, SET_PARAMETER, GET_PARAMETER\r\n\r\n"
        "OPTIONS * RTSP/1.0\r\nRequire: org.wfa.wfd1.0\r\nCSeq: 1\r\n\r\n"
        "RTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Type: text/parameters\r\nContent-Length: 199\r\n\r\n"
        "wfd_video_formats: 00 00 03 04 000000a1 00000000 00000000 00 0000 0000 00 none none\r\n"
        "wfd_audio_codecs: LPCM 00000002 00, AAC 00000001 00\r\n"
        "wfd_client_rtp_ports: RTP/AVP/UDP;unicast 19000 0 mode=play\r\n"
        "RTSP/1.0 200 OK\r\nCSeq: 3\r\n\r\n"
        "RTSP/1.0 200 OK\r\nCSeq: 4\r\n\r\n"
        "SETUP rtsp://127.0.0.1/wfd1.0/streamid=0 RTSP/1.0\r\n"
        "Transport: RTP/AVP/UDP;unicast;client_port=19000\r\nCSeq: 2\r\n\r\n"
        "PLAY rtsp://127.0.0.1/wfd1.0/streamid=0 RTSP/1.0\r\nSession: 12345678\r\nCSeq: 3\r\n\r\n"
        "RTSP/1.0 200 OK\r\nCSeq: 5\r\n\r\n" // the keep-alive
        "SET_PARAMETER rtsp://localhost/wfd1.0 RTSP/1.0\r\nSession: 12345678\r\n"
        "Content-Type: text/parameters\r\nCSeq: 4\r\nContent-Length: 17\r\n\r\nwfd_idr_request\r\n"
        "RTSP/1.0 200 OK\r\nCSeq: 6\r\n\r\n"
        "PAUSE rtsp://127.0.0.1/wfd1.0/streamid=0 RTSP/1.0\r\nSession: 12345678\r\nCSeq: 5\r\n\r\n"
        "RTSP/1.0 200 OK\r\nCSeq: 7\r\n\r\n"
        "PLAY rtsp://127.0.0.1/wfd1.0/streamid=0 RTSP/1.0\r\nSession: 12345678\r\nCSeq: 6\r\n\r\n"
        "RTSP/1.0 200 OK\r\nCSeq: 8\r\n\r\n"
        "TEARDOWN rtsp://127.0.0.1/wfd1.0/streamid=0 RTSP/1.0\r\nSession: 12345678\r\n"
        "CSeq: 7\r\n\r\n";
    QCOMPARE(QString::fromLatin1(fromSource), QString::fromLatin1(expectedSource));
    QCOMPARE(QString::fromLatin1(fromSink), QString::fromLatin1(expectedSink));
}

void TestWfd::reader_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("detail"); // method, status or the start of the error

    const QByteArray request = "OPTIONS * RTSP/1.0\r\nCSeq: 7\r\nRequire: org.wfa.wfd1.0\r\n\r\n";
    QTest::newRow("request") << request << int(Status::Complete) << "OPTIONS";
    QTest::newRow("bare line feeds") << QByteArray("TEARDOWN rtsp://x/wfd1.0 RTSP/1.0\nCSeq: 2\n\n")
                                     << int(Status::Complete) << "TEARDOWN";
    QTest::newRow("response with body")
        << QByteArray("RTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Length: 4\r\n\r\nabcd")
        << int(Status::Complete) << "200";
    QTest::newRow("body still coming")
        << QByteArray("RTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Length: 5\r\n\r\nabcd")
        << int(Status::NeedMore) << "";
    QTest::newRow("headers still coming") << request.left(30) << int(Status::NeedMore) << "";
    QTest::newRow("long line") << QByteArray("OPTIONS * RTSP/1.0\r\nX: ") + QByteArray(1100, 'a')
                               << int(Status::Invalid) << "a line longer";
    QByteArray manyHeaders = "OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n";
    for (int i = 0; i < 40; ++i)
        manyHeaders += "X-" + QByteArray::number(i) + ": y\r\n";
    QTest::newRow("too many headers") << manyHeaders << int(Status::Invalid) << "more than 32";
    QTest::newRow("large body")
        << QByteArray("RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Length: 99999\r\n\r\n")
        << int(Status::Invalid) << "a body larger";
    QTest::newRow("negative length")
        << QByteArray("RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Length: -1\r\n\r\n")
        << int(Status::Invalid) << "bad Content-Length";
    QTest::newRow("no cseq") << QByteArray("PLAY * RTSP/1.0\r\n\r\n") << int(Status::Invalid)
                             << "a request without CSeq";
    QTest::newRow("http") << QByteArray("GET / HTTP/1.1\r\nCSeq: 1\r\n\r\n") << int(Status::Invalid)
                          << "not an RTSP/1.0 request";
    QTest::newRow("nul byte") << QByteArray("OPTIONS * RTSP/1.0\r\nCSeq: 1\0\r\n\r\n", 32)
                              << int(Status::Invalid) << "control bytes";
    QTest::newRow("header without name")
        << QByteArray("OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n: x\r\n\r\n") << int(Status::Invalid)
        << "a header line without";
}

void TestWfd::reader() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QString, detail);
    const RtspReadResult result = readRtspMessage(bytes);
    QCOMPARE(int(result.status), status);
    if (result.status == Status::Complete) {
        QCOMPARE(result.consumed, bytes.size());
        const QByteArray what = result.message.isRequest()
                                    ? result.message.method
                                    : QByteArray::number(result.message.status);
        QCOMPARE(QString::fromLatin1(what), detail);
    } else if (result.status == Status::Invalid) {
        QVERIFY2(result.error.startsWith(detail), qPrintable(result.error));
    }
}

void TestWfd::readerInPieces() {
    // Two messages arriving byte by byte come out whole and in order.
    const QByteArray two = "RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Length: 3\r\n\r\nabc"
                           "GET_PARAMETER rtsp://localhost/wfd1.0 RTSP/1.0\r\nCSeq: 9\r\n\r\n";
    QByteArray buffer;
    QList<RtspMessage> messages;
    for (const char byte : two) {
        buffer += byte;
        const RtspReadResult result = readRtspMessage(buffer);
        QVERIFY(result.status != Status::Invalid);
        if (result.status == Status::Complete) {
            messages.append(result.message);
            buffer.remove(0, result.consumed);
        }
    }
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(0).body, QByteArray("abc"));
    QCOMPARE(messages.at(1).cseq(), 9);
    QVERIFY(buffer.isEmpty());
}

void TestWfd::formatChoice_data() {
    QTest::addColumn<VideoFormats>("offered");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("largest");
    QTest::addColumn<bool>("allow60");
    QTest::addColumn<bool>("high");
    QTest::addColumn<QString>("expected"); // describe() or "none"

    // 640x480p60, 1280x720p30, 1280x720p60, 1920x1080p30, 1920x1080p60
    const quint32 cea = 0x1 | 0x20 | 0x40 | 0x80 | 0x100;
    const VideoFormats full = offer(0x03, 0x10, cea);
    QTest::newRow("1080p screen") << full << QSize(1920, 1080) << QSize() << false << true
                                  << "1920x1080@30 constrained high level 4";
    QTest::newRow("60 where allowed") << full << QSize(1920, 1080) << QSize() << true << true
                                      << "1920x1080@60 constrained high level 4.2";
    QTest::newRow("laptop screen") << full << QSize(1366, 768) << QSize() << false << true
                                   << "1280x720@30 constrained high level 3.1";
    QTest::newRow("largest set") << full << QSize(2560, 1440) << QSize(1280, 720) << false << true
                                 << "1280x720@30 constrained high level 3.1";
    QTest::newRow("baseline encoder") << full << QSize(1920, 1080) << QSize() << false << false
                                      << "1920x1080@30 constrained baseline level 4";
    QTest::newRow("display's level caps the size")
        << offer(0x01, 0x01, cea) << QSize(1920, 1080) << QSize() << false << true
        << "1280x720@30 constrained baseline level 3.1";
    QTest::newRow("nothing fits: the smallest")
        << offer(0x01, 0x10, cea) << QSize(320, 240) << QSize() << false << true
        << "640x480@60 constrained baseline level 3.1";
    QTest::newRow("4:3 screen, 16:9 handheld display")
        << offer(0x01, 0x04, 0x1, 0, 0x40 | 0x100) << QSize(1024, 768) << QSize() << false << true
        << "960x540@30 constrained baseline level 3.1";
    QTest::newRow("vesa") << offer(0x02, 0x08, 0x1, 0x1000) << QSize(1366, 768) << QSize() << false
                          << true << "1366x768@30 constrained high level 3.2";
    QTest::newRow("interlaced only") << offer(0x01, 0x10, 0x4 | 0x200) << QSize(1920, 1080)
                                     << QSize() << false << true << "none";
    QTest::newRow("no video") << VideoFormats() << QSize(1920, 1080) << QSize() << false << true
                              << "none";
}

void TestWfd::formatChoice() {
    QFETCH(VideoFormats, offered);
    QFETCH(QSize, screen);
    QFETCH(QSize, largest);
    QFETCH(bool, allow60);
    QFETCH(bool, high);
    QFETCH(QString, expected);
    SourceAbilities abilities;
    abilities.screen = screen;
    abilities.largest = largest;
    abilities.allow60 = allow60;
    abilities.highProfile = high;
    ChosenVideo chosen;
    QString why;
    const bool found = FormatChoice::chooseVideo(offered, abilities, chosen, &why);
    QCOMPARE(found ? chosen.describe() : QStringLiteral("none"), expected);
    if (!found)
        QVERIFY(!why.isEmpty());
}

void TestWfd::parameterValues() {
    const QByteArray example = "00 00 02 04 00000080 00000000 00000000 00 0000 0000 00 none none";
    VideoFormats formats;
    QVERIFY(VideoFormats::parse(example, formats));
    QCOMPARE(formats.codecs.size(), 1);
    QCOMPARE(formats.codecs.first().profile, quint8(2));
    QCOMPARE(formats.codecs.first().cea, quint32(0x80));
    QCOMPARE(formats.toValue(), example);
    QVERIFY(VideoFormats::parse("none", formats));
    QVERIFY(formats.codecs.isEmpty());
    QVERIFY(!VideoFormats::parse("00 00 02 04 0080 00000000", formats));
    QVERIFY(!VideoFormats::parse("zz 00 02 04 00000080 00000000 00000000 00 0000 0000 00 none none",
                                 formats));

    AudioCodecs audio;
    QVERIFY(AudioCodecs::parse("LPCM 00000003 00, AAC 00000001 00", audio));
    QCOMPARE(FormatChoice::chooseAudio(audio), AudioChoice::Aac);
    QVERIFY(AudioCodecs::parse("LPCM 00000003 00", audio));
    QCOMPARE(FormatChoice::chooseAudio(audio), AudioChoice::Lpcm);
    QVERIFY(AudioCodecs::parse("LPCM 00000001 00, AC3 00000001 00", audio));
    QCOMPARE(FormatChoice::chooseAudio(audio), AudioChoice::None); // 44.1 kHz only
    QVERIFY(AudioCodecs::parse("none", audio));
    QCOMPARE(FormatChoice::chooseAudio(audio), AudioChoice::None);

    ClientRtpPorts ports;
    QVERIFY(ClientRtpPorts::parse("RTP/AVP/UDP;unicast 19000 0 mode=play", ports));
    QCOMPARE(ports.port0, quint16(19000));
    QVERIFY(!ClientRtpPorts::parse("RTP/AVP/UDP;unicast 99999 0 mode=play", ports));

    ChosenVideo chosen;
    QVERIFY(WfdSinkSession::readChosen(example, chosen));
    QCOMPARE(chosen.mode.size(), QSize(1920, 1080));
    QVERIFY(!WfdSinkSession::readChosen(
        "00 00 02 04 000000a0 00000000 00000000 00 0000 0000 00 none none", chosen));
}

void TestWfd::sourceReady() {
    // The published example: "Dummy1-Kabylake", port 7236 and its source id.
    MiceMessage message;
    message.friendlyName = QStringLiteral("Dummy1-Kabylake");
    message.rtspPort = 7236;
    message.sourceId = QByteArray::fromHex("91F4ABE9EFF5464AAEE269722AED11B5");
    const QByteArray expected = QByteArray::fromHex("003D0101"
                                                    "00001E"
                                                    "440075006D006D00790031002D004B00"
                                                    "6100620079006C0061006B006500"
                                                    "0200021C44"
                                                    "03001091F4ABE9EFF5464AAEE269722AED11B5");
    QCOMPARE(message.toBytes().toHex(' '), expected.toHex(' '));

    MiceMessage read;
    int consumed = 0;
    QCOMPARE(MiceMessage::read(expected + "extra", read, consumed),
             MiceMessage::ReadStatus::Complete);
    QCOMPARE(consumed, 61);
    QCOMPARE(read.friendlyName, message.friendlyName);
    QCOMPARE(read.rtspPort, quint16(7236));
    QCOMPARE(read.sourceId, message.sourceId);
    QCOMPARE(MiceMessage::read(expected.left(40), read, consumed),
             MiceMessage::ReadStatus::NeedMore);
    QByteArray broken = expected;
    broken[5] = char(0x7f); // the name's length runs past the message
    QCOMPARE(MiceMessage::read(broken, read, consumed), MiceMessage::ReadStatus::Invalid);

    // A long name is cut to what the format allows.
    message.friendlyName = QString(400, QLatin1Char('n'));
    QCOMPARE(MiceMessage::read(message.toBytes(), read, consumed),
             MiceMessage::ReadStatus::Complete);
    QCOMPARE(read.friendlyName.size(), MiceMessage::MaxFriendlyNameBytes / 2);
}

void TestWfd::keepAliveTiming() {
    KeepAlive keepAlive(30000, 5000);
    keepAlive.start(1000);
    QCOMPARE(keepAlive.nextSendAt(), qint64(26000));
    QCOMPARE(keepAlive.expiresAt(), qint64(-1));
    keepAlive.sent(26000);
    QCOMPARE(keepAlive.expiresAt(), qint64(56000));
    keepAlive.answered(26010);
    QVERIFY(!keepAlive.expired(100000));
    QCOMPARE(keepAlive.nextSendAt(), qint64(51000));
    // Unanswered: gone once the whole timeout passed, not a moment before.
    keepAlive.sent(51000);
    keepAlive.sent(76000); // the next one does not restart the wait
    QVERIFY(!keepAlive.expired(80999));
    QVERIFY(keepAlive.expired(81000));

    KeepAlive tiny(500, 5000);
    tiny.start(0);
    QCOMPARE(tiny.nextSendAt(), qint64(1000)); // never more than once a second
}

QTEST_GUILESS_MAIN(TestWfd)
#include "tst_wfd.moc"
