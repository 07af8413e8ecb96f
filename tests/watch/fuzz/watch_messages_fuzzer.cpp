// Fuzzes the Oxlet record decoders: no input may crash them, and every record image must come
// back byte for byte through decode and encode (the station writes back what it read).
#include "watch/WatchMessages.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace oxlet::watch;

namespace {

template <class Record>
void RoundTrip(const uint8_t* data, std::size_t size)
{
    if (size < Record::kSize)
        return;
    typename Record::Image image{};
    std::memcpy(image.data(), data, Record::kSize);
    if (Record::Decode(image).Encode() != image)
        std::abort();
    if (!DecodeExact<Record>(Bytes(data, Record::kSize)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    RoundTrip<Tpersonal_info>(data, size);
    RoundTrip<Tpersonal_infoNew>(data, size);
    RoundTrip<TTargetPoints>(data, size);
    RoundTrip<TTrainingRecord>(data, size);
    RoundTrip<TActivitiesDataNew>(data, size);

    // The old activity table has no factor: a round trip keeps every byte all the same.
    RoundTrip<TActivitiesData>(data, size);

    // Records read out of a download buffer of any length, at any offset.
    if (size >= 2) {
        const std::size_t offset = data[0] * 7u;
        (void)TTrainingRecord::Decode(Bytes(data, size), offset);
    }
    (void)OxletVersion::Decode(Bytes(data, size));

    if (size >= 4) {
        uint32_t packed = 0;
        std::memcpy(&packed, data, 4);
        const PackedDateTimeParts parts = UnpackDateTime(packed);
        if (const auto again = PackDateTime(parts); again && *again != packed)
            std::abort();
    }
    if (size >= 5) {
        std::array<uint8_t, DataPacket::kSize> bytes{};
        std::memcpy(bytes.data(), data, bytes.size());
        if (DataPacket::Decode(bytes).Encode() != bytes)
            std::abort();
    }
    return 0;
}
