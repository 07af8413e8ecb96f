// Fuzzes what the RX/TX library makes of the receiver's bytes: frame parsing under this
// generation's limits, data and message rings, and the download area, then takes everything
// out as a host would.
#include "DriverLog.h"
#include "TW_Driver.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Masses of bad input: the library's lines would only drown the fuzzer's.
    rtx::SetLogSink([](const char*) {});
    // One driver for all inputs (its download area is large); state carrying over from one
    // input to the next is state a real receiver could build up too.
    static rtx_legacy::TW_Driver& driver = *new rtx_legacy::TW_Driver(false);
    // A receiver with 8 channels has reported itself, so every kind of frame is taken; the
    // parser may be mid-frame from the last input, so end any frame first.
    static const std::vector<std::uint8_t> report = [] {
        std::vector<std::uint8_t> r(60, 0x00); // longer than any frame: the parser is idle after it
        const std::uint8_t frame[] = {0xD3, 1, 1, 8, 0xD3 ^ 1 ^ 1 ^ 8};
        r.insert(r.end(), frame, frame + sizeof frame);
        return r;
    }();
    driver.processBytes(report.data(), report.size());
    driver.processBytes(data, size);

    rtx_legacy::DataRecord record;
    while (driver.takeData(record)) {
    }
    if (size > 0)
        driver.clearChannelRecords(data[0]);
    rtx_legacy::MessageRecord message;
    while (driver.takeMessage(message)) {
    }
    static std::vector<std::uint8_t> area(0x80000);
    std::uint8_t channel, status, tag;
    std::uint32_t start, capacity = static_cast<std::uint32_t>(area.size());
    driver.takeDownload(&channel, &status, &tag, &start, &capacity, area.data());
    return 0;
}
