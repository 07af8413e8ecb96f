// Feeds arbitrary bytes through the receiver frame parser and, for the frames that come out,
// the event decoding and the download buffer, checking that nothing is written out of place
// and that the buffer's counts stay consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "DownloadBuffer.h"
#include "DriverLog.h"
#include "FrameCodec.h"
#include "ReceiverEvents.h"

using namespace rtx;

namespace {
void Quiet(const char*) {}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetLogSink(&Quiet);
    static cDownloadBuffer buffer; // 256 kB: made once, reset per input
    static std::vector<uint8_t> hostArea(kDownloadAreaSize + 64);
    buffer.Reset();
    if (size < 4)
        return 0;

    // The first bytes arm a download on channel 0 at a start address the input chooses.
    const uint32_t start = (uint32_t(data[0]) << 16) | (uint32_t(data[1]) << 8) | data[2];
    buffer.Arm(0, 1, start, 0xFFFFFF);
    const uint8_t capacityByte = data[3];
    data += 4;
    size -= 4;

    // Frames come out of the stream; the byte rules of the builder must agree with the parser.
    cFrameParser parser;
    parser.Feed(std::span<const uint8_t>(data, size), [&](const ReplyRecord& f) {
        Check(IsAcceptedReceiverCode(f.code));
        Check(f.length <= kMaxReceivePayload);
        Check(f.check == FrameCheck(f.code, std::span<const uint8_t>(f.payload, f.length)));
        switch (f.code) {
        case kEventDownload:
            if (auto chunk = DecodeDownloadEvent(f))
                buffer.Apply(*chunk);
            break;
        case kEventMessage: {
            const MessageRecord m = DecodeMessageEvent(f);
            Check(m.length <= kMessageDataUsed);
            break;
        }
        case 30:
            buffer.StartAcknowledged();
            break;
        case 20:
            buffer.Withdraw(f.payload[0]);
            break;
        case 21: {
            DownloadNews news;
            const uint32_t capacity = uint32_t(capacityByte) * 1024u;
            if (buffer.TakeNews(news, hostArea.data(), std::min<uint32_t>(capacity, hostArea.size())))
                Check(news.size <= kDownloadAreaSize);
            break;
        }
        default:
            break;
        }
        Check(buffer.ContiguousCount() <= buffer.TotalCount());
        Check(buffer.TotalCount() <= kDownloadAreaSize);
    });

    // A frame we build parses back to itself.
    if (size <= kMaxCommandPayload) {
        const std::vector<uint8_t> frame = BuildCommandFrame(0x11, std::span<const uint8_t>(data, size));
        cFrameParser echo;
        bool seen = false;
        echo.Feed(frame, [&](const ReplyRecord& f) { seen = f.code == 0x11 && f.length == size; });
        Check(seen);
    }
    return 0;
}
