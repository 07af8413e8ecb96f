/*
 * Converts between long double and a six-byte packed real. FromValue rejects NaN and infinities,
 * splits off the exponent, rounds the fraction and checks the range before it writes a byte; Value
 * reverses the packing. FromBytes and WriteTo copy the six bytes unchecked. A new object holds
 * zero bytes, which is what the early returns for 0 and for underflow hand out.
 */
#include "model/Real6.h"

#include <cmath>
#include <cstring>
#include <string>

namespace oxlet {

namespace {
constexpr int kBias = 129;
constexpr int kFractionBits = 39;
constexpr uint64_t kFractionLimit = uint64_t{1} << kFractionBits;
} // namespace

Real6Overflow::Real6Overflow(long double value)
    : std::overflow_error("value " + std::to_string(static_cast<double>(value)) + " does not fit a 6-byte real"),
      value_(value)
{
}

Real6 Real6::FromBytes(const uint8_t* bytes)
{
    Real6 r;
    std::memcpy(r.bytes_.data(), bytes, kSize);
    return r;
}

Real6 Real6::FromValue(long double value)
{
    if (std::isnan(value) || std::isinf(value))
        throw Real6Overflow(value);
    Real6 r;
    if (value == 0.0L)
        return r;

    const bool negative = std::signbit(value);
    int exp2 = 0;
    // |value| = m * 2^exp2 with 0.5 <= m < 1, i.e. (2m) * 2^(exp2 - 1) with 1 <= 2m < 2.
    const long double m = std::frexp(std::fabs(value), &exp2);
    int exponent = exp2 - 1 + kBias;
    // long double carries 64 bits of significand, so this product is exact.
    const long double scaled = (2.0L * m - 1.0L) * static_cast<long double>(kFractionLimit);
    uint64_t fraction = static_cast<uint64_t>(std::floor(scaled + 0.5L)); // halves away from zero
    // Rounding can carry: a value just under 2 may scale to 2^39, one more than 39 bits hold, and
    // is stored as fraction 0 with the next exponent, 2.0.
    if (fraction == kFractionLimit) {
        fraction = 0;
        ++exponent;
    }
    // Tested after the carry, so a value that rounds up to exponent 1 is kept.
    if (exponent < 1)
        return r; // below the smallest Real6
    if (exponent > 255)
        throw Real6Overflow(value);

    r.bytes_[0] = static_cast<uint8_t>(exponent);
    // For -1.5 the exponent is 129 and the fraction 2^38; with the sign bit added, the last byte
    // becomes 0xC0.
    uint64_t packed = fraction | (negative ? (uint64_t{1} << kFractionBits) : 0);
    for (std::size_t i = 1; i < kSize; ++i) {
        r.bytes_[i] = static_cast<uint8_t>(packed & 0xFF);
        packed >>= 8;
    }
    return r;
}

long double Real6::Value() const
{
    // The exponent byte alone decides: fraction and sign bits are ignored here, though operator==
    // still compares them.
    if (bytes_[0] == 0)
        return 0.0L;
    uint64_t packed = 0;
    for (std::size_t i = kSize - 1; i >= 1; --i)
        packed = (packed << 8) | bytes_[i];
    const bool negative = (packed >> kFractionBits) & 1;
    const uint64_t fraction = packed & (kFractionLimit - 1);
    const long double mantissa = 1.0L + static_cast<long double>(fraction) / kFractionLimit;
    const long double magnitude = std::ldexp(mantissa, static_cast<int>(bytes_[0]) - kBias);
    return negative ? -magnitude : magnitude;
}

void Real6::WriteTo(uint8_t* out) const
{
    std::memcpy(out, bytes_.data(), kSize);
}

} // namespace oxlet
