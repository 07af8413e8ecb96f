#pragma once
// cDownloadBuffer: reassembles a bulk download that a wrist device sends in chunks of up to 48
// bytes, each carrying its address. Chunks may come out of order, twice, or not at all; the
// buffer tracks which addresses are missing and hands the host only the bytes that arrived
// without a gap (the contiguous count). Every operation holds the buffer's own lock.
//
// Life: reset -> armed by a request (inactive) -> running (active, status 2) once the receiver
// acknowledges the request -> status changes by download events, each raising news -> news
// taken by the host -> reset after status 0, 3 or 4.

#include <cstdint>
#include <memory>
#include <set>

#include "DriverRecords.h"
#include "Sync.h"

namespace rtx {

class cDownloadBuffer {
public:
    cDownloadBuffer();

    void Reset();
    // Remembers what the host asked for; the download runs once the receiver acknowledges.
    void Arm(uint8_t channel, uint8_t type, uint32_t start, uint32_t length);
    // The receiver acknowledged the request: clear what came before and start receiving.
    // Ignored when nothing was armed (channel 255).
    void StartAcknowledged();
    // Takes one download event. Returns false when it was ignored (no download running, another
    // channel, or a data chunk that falls outside the data area).
    bool Apply(const DownloadChunk& chunk);
    // Hands out the news, copying min(capacity, contiguous count) bytes to data (when not
    // null). False when there is no news.
    bool TakeNews(DownloadNews& news, uint8_t* data, uint32_t capacity);
    // A channel's records are withdrawn (after reset, stop or clear of it, or of all).
    void Withdraw(uint8_t channel);

    bool HasNews() const;
    // Status of the download on this channel, 0 when none runs there.
    uint8_t StatusFor(uint8_t channel) const;

    // Read-outs for the driver's checks and for tests.
    bool IsActive() const;
    uint8_t Channel() const;
    uint8_t Status() const;
    uint32_t ContiguousCount() const;
    uint32_t TotalCount() const;
    std::size_t MissingCount() const;
    uint8_t ByteAt(uint32_t offset) const;

private:
    void ResetLocked();
    void TrackGap(uint32_t address);

    mutable cLock lock_;
    bool active_ = false;
    bool news_ = false;
    uint8_t channel_ = kAllChannels;
    uint8_t type_ = 0;
    uint32_t start_ = 0;
    uint32_t length_ = 0;
    uint8_t status_ = kDownloadNone;
    uint32_t contiguous_ = 0;
    uint32_t total_ = 0;
    uint8_t lastTag_ = 0;
    uint32_t expected_ = 0;
    std::set<uint32_t> missing_;
    std::set<uint32_t> received_;
    std::unique_ptr<uint8_t[]> data_; // kDownloadAreaSize bytes
};

} // namespace rtx
