#pragma once
// Byte layouts of the CardioTest table's binary columns:
//
// CardioTest (curves), little-endian, no padding; N = stored sample count:
//   0 LowerRPM_  1 HigherRPM_  2 SamplesInterval_  3 PowerChange_  4 LastInterval_
//   5 DataBeg_ (u16)  7 CoolDownBeg_ (u16)  9 N (u16)
//   11 heart rate x N   11+N speed x N
//   only for tests on machine 3 (field) or higher:
//   11+2N TimeIntervals_ (51 x u16)  113+2N IntervalCount_  114+2N SamplesInterval_ again
//   115+2N OrigTimeIntervals_ (51 x u16; missing in older rows)
//
// OrigHR: a 4-byte marker 0xAA9955, then N heart-rate bytes as first recorded.

#include "model/CardioTestData.h"

#include <QByteArray>

namespace oxlet {

constexpr int kCurveHeaderSize = 11;
constexpr int kIntervalPartSize = 102 + 1 + 1 + 102;

constexpr int CardioTestColumnSize(int samples, bool withIntervals)
{
    return kCurveHeaderSize + 2 * samples + (withIntervals ? kIntervalPartSize : 0);
}

// Machines from the field test on carry interval marks in the curve column.
inline bool HasIntervalPart(long long testMachineColumn)
{
    return testMachineColumn >= 3;
}

// Reads the curve column into test (steps of loading a stored test: counts cut to the arrays,
// DataBeg_ made plausible, the count of valid samples, interval marks of older rows).
void DecodeCardioTestColumn(const QByteArray& column, long long testMachineColumn, TCardioTestData& test);
// samples is capped to the 801 the arrays hold.
QByteArray EncodeCardioTestColumn(const TCardioTestData& test, int samples, bool withIntervals);

// Reads the OrigHR column: sets isOrigHR_ and, with the marker, the first `samples` bytes.
void DecodeOrigHRColumn(const QByteArray& column, int samples, TCardioTestData& test);
// Marker plus the first `samples` bytes of OrigHRData_; empty when isOrigHR_ lacks the marker.
QByteArray EncodeOrigHRColumn(const TCardioTestData& test, int samples);

} // namespace oxlet
