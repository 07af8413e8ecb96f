#pragma once
// Rounding rules used throughout the station.
//
// Real values become integers by rounding to the nearest, halves to the even neighbour
// (2.5 -> 2, 3.5 -> 4), unless a calculation says it truncates.

#include <cfenv>
#include <cmath>
#include <cstdint>

namespace oxlet {

// Nearest integer, halves to even. Relies on the default rounding mode, which the station
// never changes.
inline int64_t RoundHalfEven(long double value)
{
    return static_cast<int64_t>(std::nearbyint(value));
}

// Toward zero, as the "truncated" calculations want.
inline int64_t Truncate(long double value)
{
    return static_cast<int64_t>(std::trunc(value));
}

} // namespace oxlet
