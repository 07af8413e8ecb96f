#include "model/MemberAge.h"

#include "data/DateTime.h"

#include <cmath>

namespace oxlet {

namespace {
// Day numbers of 1 January 0001 and 31 December 9999 on the date-time scale.
constexpr double kFirstDay = -693593.0;
constexpr double kLastDay = 2958466.0;
constexpr double kFirstOf1900 = 2.0; // 30 Dec 1899 is day 0
} // namespace

uint8_t AgeInYears(double days)
{
    const double value = days + kFirstOf1900;
    if (!std::isfinite(value) || value <= kFirstDay || value >= kLastDay)
        return 0;
    const int year = TDateTime(value).DecodeDate().year;
    return static_cast<uint8_t>((year - 1900) & 0xFF);
}

} // namespace oxlet
