// Byte layout of column VTL (the heart-rate model of a cardio test), little-endian:
//   0 DeflPoint_  8 DeflPoint05_  16 MaxPoint_      (Real6 X, byte Y, 1 filler byte)
//   24 Regr1_  48 Regr2_                            (B0, B1, R: Real6 + 2 filler bytes each)
//   72 Count_ (u16)  74 Regr_ (Real6)  80 TrainType_ (byte)  81 Count_ x 16-byte curve points
#include "model/ByteCodec.h"
#include "model/VantrelData.h"

#include <algorithm>
#include <stdexcept>

namespace oxlet {

namespace {

template <typename IO, typename Point>
void VisitPoint(IO& io, Point& p)
{
    io.Field(p.X);
    io.Field(p.Y);
    io.Filler(1);
}

template <typename IO, typename Regr>
void VisitRegr(IO& io, Regr& r)
{
    io.Field(r.B0);
    io.Filler(2);
    io.Field(r.B1);
    io.Filler(2);
    io.Field(r.R);
    io.Filler(2);
}

template <typename IO, typename Model>
void VisitVtlHeader(IO& io, Model& m)
{
    VisitPoint(io, m.DeflPoint_);
    VisitPoint(io, m.DeflPoint05_);
    VisitPoint(io, m.MaxPoint_);
    VisitRegr(io, m.Regr1_);
    VisitRegr(io, m.Regr2_);
    io.Field(m.Count_);
    io.Field(m.Regr_);
    io.Field(m.TrainType_);
}

int CurvePoints(uint16_t count)
{
    return std::min<int>(count, TVantrelData::kCurvePoints);
}

} // namespace

void DecodeVtlColumn(const QByteArray& column, TVantrelData& m)
{
    ByteReader in(column);
    for (auto& point : m.VTL_)
        point.fill(0);
    VisitVtlHeader(in, m);
    // The curve area holds 101 points; a larger stored count is cut to it.
    m.Count_ = static_cast<uint16_t>(CurvePoints(m.Count_));
    for (int i = 0; i < m.Count_ && !in.AtEnd(); ++i)
        in.Field(m.VTL_[i]);
}

QByteArray EncodeVtlColumn(const TVantrelData& m)
{
    TVantrelData copy = m;
    copy.Count_ = static_cast<uint16_t>(CurvePoints(m.Count_));
    ByteWriter out;
    VisitVtlHeader(out, copy);
    for (int i = 0; i < copy.Count_; ++i)
        out.Field(copy.VTL_[i]);
    if (static_cast<int>(out.position()) != kVtlHeaderSize + copy.Count_ * TVantrelData::kCurvePointSize)
        throw std::logic_error("layout size mismatch in column VTL");
    return out.bytes();
}

} // namespace oxlet
