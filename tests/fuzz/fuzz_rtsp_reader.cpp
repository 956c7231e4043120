// What a display sends on the Wi-Fi Display control connection, arriving in
// pieces of any size (the first byte of the input sets the piece size): the
// reader never reads past the bytes it was given, keeps to its limits, and
// what it reads as complete writes back out and reads again the same. The
// parameter values inside are read too.
#include "FuzzSupport.h"
#include "RtspReader.h"
#include "WfdParameters.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzSupport::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const int piece = 1 + data[0];
    const QByteArray stream = FuzzSupport::bytes(data + 1, size - 1);
    const RtspLimits limits;
    // The most a buffer can hold before a message is complete or refused.
    const int bound = limits.maxHeaders * (limits.maxLineLength + 2) + 2 * limits.maxLineLength +
                      limits.maxBodySize + 2 * piece;
    QByteArray buffer;
    for (int at = 0; at < stream.size(); at += piece) {
        buffer += stream.mid(at, piece);
        for (;;) {
            const RtspReadResult result = readRtspMessage(buffer, limits);
            if (result.status == RtspReadResult::Status::Invalid) {
                FUZZ_CHECK(!result.error.isEmpty());
                return 0; // the connection would be closed here
            }
            if (result.status == RtspReadResult::Status::NeedMore) {
                FUZZ_CHECK(buffer.size() <= bound);
                break;
            }
            FUZZ_CHECK(result.consumed > 0 && result.consumed <= buffer.size());
            const RtspMessage& message = result.message;
            FUZZ_CHECK(message.headers.size() <= limits.maxHeaders);
            FUZZ_CHECK(message.body.size() <= limits.maxBodySize);
            // Written out again, it reads back to the same message.
            const RtspReadResult again = readRtspMessage(message.toBytes(), limits);
            FUZZ_CHECK(again.status == RtspReadResult::Status::Complete);
            FUZZ_CHECK(again.message.body == message.body);
            FUZZ_CHECK(again.message.method == message.method);
            FUZZ_CHECK(again.message.status == message.status);
            QList<WfdParameters::Entry> entries;
            if (WfdParameters::parse(message.body, entries)) {
                VideoFormats video;
                AudioCodecs audio;
                ClientRtpPorts ports;
                VideoFormats::parse(WfdParameters::value(entries, "wfd_video_formats"), video);
                AudioCodecs::parse(WfdParameters::value(entries, "wfd_audio_codecs"), audio);
                ClientRtpPorts::parse(WfdParameters::value(entries, "wfd_client_rtp_ports"),
                                      ports);
                FUZZ_CHECK(video.codecs.size() <= 16 && audio.codecs.size() <= 8);
            }
            buffer.remove(0, result.consumed);
        }
    }
    return 0;
}
