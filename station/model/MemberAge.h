#pragma once
// A member's age in full years from the days between his birth and a date.

#include <cstdint>

namespace oxlet {

// The year of the day reached by counting `days` forward from 1 January 1900, minus 1900,
// kept in one byte (so an age counts the same calendar years and leap days as the member's
// life). 0 when the day lies outside the calendar (years 1 to 9999).
uint8_t AgeInYears(double days);

} // namespace oxlet
