#include "model/Real6.h"

#include <gtest/gtest.h>

#include <cmath>

using oxlet::Real6;
using oxlet::Real6Overflow;

namespace {

struct Real6Case {
    long double value;
    Real6::Bytes bytes;
};

// Bytes worked out by hand from the layout: exponent (bias 129), then the 39-bit fraction
// little-endian with the sign in the top bit of the last byte.
const Real6Case kCases[] = {
    {0.0L, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {1.0L, {0x81, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {-1.0L, {0x81, 0x00, 0x00, 0x00, 0x00, 0x80}},
    {2.0L, {0x82, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0.5L, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {1.5L, {0x81, 0x00, 0x00, 0x00, 0x00, 0x40}},
    {-10.0L, {0x84, 0x00, 0x00, 0x00, 0x00, 0xA0}},
    // 0.1 = 1.6 * 2^-4; 0.6 * 2^39 = 329853488332.8 -> 329853488333 = 0x4CCCCCCCCD
    {0.1L, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
    // 0.6 = 1.2 * 2^-1; 0.2 * 2^39 = 109951162777.6 -> 109951162778 = 0x199999999A
    {0.6L, {0x80, 0x9A, 0x99, 0x99, 0x99, 0x19}},
    // smallest and largest magnitudes
    {std::ldexp(1.0L, -128), {0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {std::ldexp(2.0L - std::ldexp(1.0L, -39), 126), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
};

TEST(Real6, EncodesKnownValues)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(static_cast<double>(c.value));
        EXPECT_EQ(Real6::FromValue(c.value).bytes(), c.bytes);
    }
}

TEST(Real6, DecodesKnownBytes)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(static_cast<double>(c.value));
        const long double back = Real6::FromBytes(c.bytes).Value();
        // Exact for the binary fractions; within half a unit of the last place otherwise.
        EXPECT_NEAR(static_cast<double>(back), static_cast<double>(c.value),
                    std::fabs(static_cast<double>(c.value)) * std::ldexp(1.0, -39));
    }
}

TEST(Real6, HalvesRoundAwayFromZero)
{
    // 1 + 0.5/2^39 lies exactly between two Real6 values: it goes up, and its negative goes down.
    const long double half = 1.0L + std::ldexp(1.0L, -40);
    EXPECT_EQ(Real6::FromValue(half).bytes(), (Real6::Bytes{0x81, 0x01, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Real6::FromValue(-half).bytes(), (Real6::Bytes{0x81, 0x01, 0x00, 0x00, 0x00, 0x80}));
    // Just below the half goes down.
    const long double below = 1.0L + std::ldexp(1.0L, -40) - std::ldexp(1.0L, -62);
    EXPECT_EQ(Real6::FromValue(below).bytes(), (Real6::Bytes{0x81, 0x00, 0x00, 0x00, 0x00, 0x00}));
    // A fraction that rounds up to 2^39 carries into the exponent.
    const long double carry = 2.0L - std::ldexp(1.0L, -41);
    EXPECT_EQ(Real6::FromValue(carry).bytes(), (Real6::Bytes{0x82, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(Real6, TinyMagnitudesBecomeZero)
{
    EXPECT_EQ(Real6::FromValue(1e-39L).bytes(), Real6::Bytes{});
    EXPECT_EQ(Real6::FromValue(-1e-39L).bytes(), Real6::Bytes{});
    EXPECT_EQ(Real6::FromValue(std::ldexp(1.0L, -129)).Value(), 0.0L);
}

TEST(Real6, BeyondRangeIsAnError)
{
    EXPECT_THROW(Real6::FromValue(1e39L), Real6Overflow);
    EXPECT_THROW(Real6::FromValue(-1e39L), Real6Overflow);
    EXPECT_THROW(Real6::FromValue(std::ldexp(1.0L, 127)), Real6Overflow);
    EXPECT_THROW(Real6::FromValue(NAN), Real6Overflow);
    EXPECT_THROW(Real6::FromValue(INFINITY), Real6Overflow);
    // The largest value itself still fits.
    EXPECT_NO_THROW(Real6::FromValue(1.7e38L));
}

TEST(Real6, ExponentZeroReadsAsZeroWhateverTheFraction)
{
    EXPECT_EQ(Real6::FromBytes(Real6::Bytes{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).Value(), 0.0L);
}

} // namespace
