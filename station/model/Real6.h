#pragma once
// Real6: the 6-byte real of the stored binary columns (scores, weights, activity values,
// regression parameters).
//
//   byte 0      exponent, bias 129; 0 means the value 0
//   bytes 1..5  little-endian: fraction in bits 0..38, sign in bit 39
//   value = (-1)^sign * (1 + fraction / 2^39) * 2^(exponent - 129)
//
// Converting a wider value rounds to the nearest Real6, halves away from zero. Magnitudes
// below the smallest Real6 become 0; magnitudes beyond its range (and NaN, infinities)
// throw Real6Overflow so that garbage is never stored.

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace oxlet {

class Real6Overflow : public std::overflow_error {
public:
    explicit Real6Overflow(long double value);
    long double value() const { return value_; }

private:
    long double value_;
};

class Real6 {
public:
    static constexpr std::size_t kSize = 6;
    using Bytes = std::array<uint8_t, kSize>;

    constexpr Real6() = default;
    static Real6 FromBytes(const uint8_t* bytes);
    static Real6 FromBytes(const Bytes& bytes) { return FromBytes(bytes.data()); }
    // Throws Real6Overflow when the value lies beyond the Real6 range.
    static Real6 FromValue(long double value);

    long double Value() const;
    const Bytes& bytes() const { return bytes_; }
    void WriteTo(uint8_t* out) const;

    friend bool operator==(const Real6&, const Real6&) = default;

private:
    Bytes bytes_{};
};

// The value as it reads back after a trip through a Real6 column.
inline long double RoundToReal6(long double value)
{
    return Real6::FromValue(value).Value();
}

} // namespace oxlet
