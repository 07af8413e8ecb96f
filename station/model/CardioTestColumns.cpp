#include "model/CardioTestColumns.h"

#include "model/ByteCodec.h"

#include <algorithm>
#include <stdexcept>

namespace oxlet {

namespace {

template <typename IO, typename Test, typename Count>
void VisitCurveHeader(IO& io, Test& t, Count& storedSamples)
{
    io.Field(t.LowerRPM_);
    io.Field(t.HigherRPM_);
    io.Field(t.SamplesInterval_);
    io.Field(t.PowerChange_);
    io.Field(t.LastInterval_);
    io.Field(t.DataBeg_);
    io.Field(t.CoolDownBeg_);
    io.Field(storedSamples);
}

// The interval marks up to the second copy of the sampling interval; the first-recorded marks
// follow them (VisitOrigIntervals), apart so that reading can handle older rows in between.
template <typename IO, typename Test>
void VisitIntervalMarks(IO& io, Test& t)
{
    io.Field(t.TimeIntervals_);
    io.Field(t.IntervalCount_);
    io.Field(t.SamplesInterval_);
}

template <typename IO, typename Test>
void VisitOrigIntervals(IO& io, Test& t)
{
    io.Field(t.OrigTimeIntervals_);
}

int CapSamples(long long n)
{
    return static_cast<int>(std::clamp<long long>(n, 0, TCardioTestData::kMaxSamples));
}

} // namespace

void DecodeCardioTestColumn(const QByteArray& column, long long testMachineColumn, TCardioTestData& t)
{
    ByteReader in(column);
    t.HRData_.Fill(0);
    t.RPM_.Fill(0);
    uint16_t stored = 0;
    VisitCurveHeader(in, t, stored);

    if (t.DataBeg_ > TCardioTestData::kMaxDataBeg)
        t.DataBeg_ = 1;
    const int n = CapSamples(stored);
    t.Count_ = static_cast<uint16_t>(n);
    t.StoredSamples_ = static_cast<uint16_t>(n);

    in.Raw(t.HRData_.data(), static_cast<std::size_t>(n));

    // Heart rates 1..19 are measuring faults; they do not count as valid samples. Index n is
    // the first unused (zero) sample and never counts.
    for (int i = n - 1; i >= 0; --i) {
        if (t.HRData_[i] >= 1 && t.HRData_[i] <= 19)
            --t.Count_;
    }
    if (t.CoolDownBeg_ > t.Count_)
        t.CoolDownBeg_ = t.Count_;

    // A count beyond the arrays: the rest of the stored heart rates is skipped, so that the
    // speeds and marks are taken from where the stored layout has them.
    in.SeekTo(kCurveHeaderSize + static_cast<std::size_t>(stored));
    in.Raw(t.RPM_.data(), static_cast<std::size_t>(n));

    if (!HasIntervalPart(testMachineColumn))
        return;
    in.SeekTo(kCurveHeaderSize + 2 * static_cast<std::size_t>(stored));
    VisitIntervalMarks(in, t);
    if (in.remaining() <= 1 && t.IntervalCount_ > 0) {
        // Older rows end here: their marks were never edited, so the current ones are the
        // first-recorded ones.
        const int marks = std::min<int>(t.IntervalCount_, TCardioTestData::kIntervalMarks);
        for (int i = 0; i < marks; ++i)
            t.OrigTimeIntervals_[i] = t.TimeIntervals_[i];
    } else {
        VisitOrigIntervals(in, t);
    }
}

QByteArray EncodeCardioTestColumn(const TCardioTestData& t, int samples, bool withIntervals)
{
    const int n = CapSamples(samples);
    const uint16_t stored = static_cast<uint16_t>(n);
    ByteWriter out;
    VisitCurveHeader(out, t, stored);
    out.Raw(t.HRData_.data(), static_cast<std::size_t>(n));
    out.Raw(t.RPM_.data(), static_cast<std::size_t>(n));
    if (withIntervals) {
        VisitIntervalMarks(out, t);
        VisitOrigIntervals(out, t);
    }
    if (out.bytes().size() != CardioTestColumnSize(n, withIntervals))
        throw std::logic_error("curve column layout size mismatch");
    return out.bytes();
}

void DecodeOrigHRColumn(const QByteArray& column, int samples, TCardioTestData& t)
{
    ByteReader in(column);
    int32_t marker = 0;
    in.Field(marker);
    t.isOrigHR_ = marker;
    if (marker == TCardioTestData::kOrigHRMarker)
        in.Raw(t.OrigHRData_.data(), static_cast<std::size_t>(CapSamples(samples)));
    else
        t.isOrigHR_ = 0;
}

QByteArray EncodeOrigHRColumn(const TCardioTestData& t, int samples)
{
    if (t.isOrigHR_ != TCardioTestData::kOrigHRMarker)
        return {};
    ByteWriter out;
    out.Field(t.isOrigHR_);
    out.Raw(t.OrigHRData_.data(), static_cast<std::size_t>(CapSamples(samples)));
    return out.bytes();
}

} // namespace oxlet
