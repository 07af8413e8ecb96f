/*
 * Places address-stamped chunks in one linear byte area and keeps count of how much of it has no
 * hole. Arm only remembers a request; StartAcknowledged wipes the previous download and opens the
 * way for Apply, which lets TrackGap update the missing addresses before it copies the bytes.
 * TakeNews then hands out the result and resets the buffer after a final status. The public
 * methods take lock_, while ResetLocked and TrackGap expect it to be held already.
 */
#include "DownloadBuffer.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "DriverLog.h"

namespace rtx {

namespace {
constexpr uint32_t kChunkStride = 48; // chunk addresses advance in steps of one full chunk
constexpr uint8_t kFillByte = 0xBB;   // marks bytes that never arrived
} // namespace

cDownloadBuffer::cDownloadBuffer() : data_(new uint8_t[kDownloadAreaSize])
{
    Reset();
}

void cDownloadBuffer::Reset()
{
    std::lock_guard<cLock> g(lock_);
    ResetLocked();
}

// Leaves channel_ at 255, which StartAcknowledged reads as "nothing armed". Refilling the whole
// area keeps bytes of the last download from showing up in the holes of the next.
void cDownloadBuffer::ResetLocked()
{
    active_ = false;
    news_ = false;
    channel_ = kAllChannels;
    status_ = kDownloadNone;
    contiguous_ = 0;
    total_ = 0;
    lastTag_ = 0;
    type_ = 0;
    start_ = 0;
    length_ = 0;
    expected_ = 0;
    missing_.clear();
    received_.clear();
    std::memset(data_.get(), kFillByte, kDownloadAreaSize);
}

void cDownloadBuffer::Arm(uint8_t channel, uint8_t type, uint32_t start, uint32_t length)
{
    std::lock_guard<cLock> g(lock_);
    type_ = type;
    start_ = start;
    length_ = length;
    status_ = kDownloadNone;
    // While inactive, Apply refuses chunks, so late ones of an earlier download can't mix with the
    // new request.
    active_ = false;
    news_ = false;
    channel_ = channel;
    expected_ = start;
}

void cDownloadBuffer::StartAcknowledged()
{
    std::lock_guard<cLock> g(lock_);
    // A stray acknowledgement with nothing armed would announce a download on no channel.
    if (channel_ == kAllChannels) {
        LogDriver("download acknowledged by the receiver but none was requested; ignored");
        return;
    }
    // ResetLocked wipes the request along with the old data, so it is copied out first and put
    // back afterwards.
    const uint8_t channel = channel_, type = type_;
    const uint32_t start = start_, length = length_;
    ResetLocked();
    channel_ = channel;
    type_ = type;
    start_ = start;
    length_ = length;
    status_ = kDownloadData;
    expected_ = start;
    active_ = true;
    news_ = true;
}

void cDownloadBuffer::TrackGap(uint32_t a)
{
    // A chunk that fills a known hole lies behind expected_, which must not move back.
    if (missing_.erase(a) != 0)
        return;
    // The first chunk past the start: everything before it is still to come. This comes ahead
    // of the general gap rule so that the start address itself is counted as missing when the
    // first chunk lands two or more chunks in.
    if (received_.empty() && a > start_) {
        for (uint32_t i = 0; i < (a - start_) / kChunkStride; ++i)
            missing_.insert(start_ + i * kChunkStride);
        expected_ = a;
        return;
    }
    if (a == expected_ + kChunkStride && !received_.empty()) {
        expected_ = a;
    } else if (a < expected_) {
        // late or repeated chunk: nothing to track
    } else if (a >= expected_ + 2 * kChunkStride) {
        // expected_ is the highest chunk address seen so far. With expected_ 0 and a chunk at 144,
        // this records 48 and 96 as missing, and expected_ becomes 144.
        for (uint32_t m = expected_ + kChunkStride; m + kChunkStride <= a; m += kChunkStride)
            missing_.insert(m);
        expected_ = a;
    }
}

bool cDownloadBuffer::Apply(const DownloadChunk& c)
{
    std::lock_guard<cLock> g(lock_);
    if (!active_ || c.channel != channel_)
        return false;
    if (c.status == kDownloadData) {
        // Refuse a chunk that would land before the start or beyond the data area.
        if (c.address < start_ || c.byteCount > kChunkDataMax
            || uint64_t(c.address - start_) + c.byteCount > kDownloadAreaSize) {
            LogDriver("download chunk at 0x%06X (%u bytes) lies outside the download area; dropped",
                      unsigned(c.address), unsigned(c.byteCount));
            return false;
        }
        status_ = c.status;
        lastTag_ = c.tag;
        // Must run before the insert below, since TrackGap recognises the first chunk by received_
        // still being empty.
        TrackGap(c.address);
        // A repeated address is neither copied nor counted again. The contiguous count stands
        // still while any hole is open: after chunks of 48 bytes at 0 and 96 it is 48 with a total
        // of 96, and when 48 arrives it jumps to 144.
        if (received_.insert(c.address).second) {
            std::memcpy(data_.get() + (c.address - start_), c.data, c.byteCount);
            total_ += c.byteCount;
            if (missing_.empty())
                contiguous_ = total_;
        }
    } else {
        status_ = c.status;
        lastTag_ = 0;
    }
    news_ = true;
    return true;
}

bool cDownloadBuffer::TakeNews(DownloadNews& news, uint8_t* data, uint32_t capacity)
{
    std::lock_guard<cLock> g(lock_);
    if (!active_ || !news_)
        return false;
    news.channel = channel_;
    news.status = status_;
    news.startAddress = start_;
    // Cleared on every take, but a running download stays active, so its next accepted chunk
    // raises news again.
    news_ = false;
    switch (status_) {
    case kDownloadNone:
        news.tag = 0;
        news.size = 0;
        ResetLocked();
        break;
    case kDownloadReported:
        news.tag = 0;
        news.size = 0;
        break;
    case kDownloadData:
    case kDownloadComplete: {
        news.tag = lastTag_;
        // The size reported is the full contiguous count even when capacity is smaller and fewer
        // bytes were copied. The copy starts at the first byte on each take, not where the
        // previous one ended.
        news.size = contiguous_;
        if (data)
            std::memcpy(data, data_.get(), std::min(capacity, contiguous_));
        if (status_ == kDownloadComplete)
            ResetLocked();
        break;
    }
    default: // ended without success
        news.tag = lastTag_;
        news.size = contiguous_;
        ResetLocked();
        break;
    }
    return true;
}

void cDownloadBuffer::Withdraw(uint8_t channel)
{
    std::lock_guard<cLock> g(lock_);
    // A request that is armed but not yet acknowledged is inactive and therefore stays in place.
    if (active_ && (channel == kAllChannels || channel == channel_))
        ResetLocked();
}

bool cDownloadBuffer::HasNews() const
{
    std::lock_guard<cLock> g(lock_);
    return active_ && news_;
}

uint8_t cDownloadBuffer::StatusFor(uint8_t channel) const
{
    std::lock_guard<cLock> g(lock_);
    return (channel_ != kAllChannels && channel == channel_) ? status_ : 0;
}

bool cDownloadBuffer::IsActive() const
{
    std::lock_guard<cLock> g(lock_);
    return active_;
}
uint8_t cDownloadBuffer::Channel() const
{
    std::lock_guard<cLock> g(lock_);
    return channel_;
}
uint8_t cDownloadBuffer::Status() const
{
    std::lock_guard<cLock> g(lock_);
    return status_;
}
uint32_t cDownloadBuffer::ContiguousCount() const
{
    std::lock_guard<cLock> g(lock_);
    return contiguous_;
}
uint32_t cDownloadBuffer::TotalCount() const
{
    std::lock_guard<cLock> g(lock_);
    return total_;
}
std::size_t cDownloadBuffer::MissingCount() const
{
    std::lock_guard<cLock> g(lock_);
    return missing_.size();
}
uint8_t cDownloadBuffer::ByteAt(uint32_t offset) const
{
    std::lock_guard<cLock> g(lock_);
    // The offset counts from the download's start address, not from zero. Bytes that never arrived
    // read as 0xBB.
    return offset < kDownloadAreaSize ? data_[offset] : 0;
}

} // namespace rtx
