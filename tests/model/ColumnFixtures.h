#pragma once
// Helpers for writing column fixtures by hand: little-endian values at given offsets.

#include <QByteArray>

#include <array>
#include <cstdint>

namespace oxlet::test {

inline void PutByte(QByteArray& b, int offset, uint8_t v)
{
    b[offset] = static_cast<char>(v);
}

inline void Put16(QByteArray& b, int offset, uint16_t v)
{
    PutByte(b, offset, static_cast<uint8_t>(v));
    PutByte(b, offset + 1, static_cast<uint8_t>(v >> 8));
}

inline void Put32(QByteArray& b, int offset, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        PutByte(b, offset + i, static_cast<uint8_t>(v >> (8 * i)));
}

inline void PutBytes(QByteArray& b, int offset, const std::array<uint8_t, 6>& v)
{
    for (int i = 0; i < 6; ++i)
        PutByte(b, offset + i, v[i]);
}

// Six-byte reals worked out by hand: exponent byte (bias 129), then the fraction
// little-endian with the sign in the top bit.
constexpr std::array<uint8_t, 6> kR6_0_5{0x80, 0, 0, 0, 0, 0x00};
constexpr std::array<uint8_t, 6> kR6_1_5{0x81, 0, 0, 0, 0, 0x40};
constexpr std::array<uint8_t, 6> kR6_2_0{0x82, 0, 0, 0, 0, 0x00};
constexpr std::array<uint8_t, 6> kR6_3_0{0x82, 0, 0, 0, 0, 0x40};
constexpr std::array<uint8_t, 6> kR6_8_0{0x84, 0, 0, 0, 0, 0x00};
constexpr std::array<uint8_t, 6> kR6_10_0{0x84, 0, 0, 0, 0, 0x20};
constexpr std::array<uint8_t, 6> kR6_12_5{0x84, 0, 0, 0, 0, 0x48};
constexpr std::array<uint8_t, 6> kR6_60_0{0x86, 0, 0, 0, 0, 0x70};
constexpr std::array<uint8_t, 6> kR6_75_0{0x87, 0, 0, 0, 0, 0x16};

} // namespace oxlet::test
