#pragma once
// TDateTime: a point in time as days since 30 December 1899, midnight, with the time of day as
// the fraction. Stored dates, programme weeks and ages are computed with this arithmetic, so
// the value type keeps it literally: subtracting two dates gives days, adding 7 moves a week.
//
// Negative values follow the same convention as the stored data: the whole part is the day,
// the magnitude of the fraction is the time of day.

#include <compare>
#include <cstdint>

class QDate;
class QDateTime;
class QTime;

namespace oxlet {

struct DateParts {
    int year = 1899;
    int month = 12;
    int day = 30;
};

struct TimeParts {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
};

class TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double value) : value_(value) {}

    static TDateTime FromDate(int year, int month, int day);
    static TDateTime FromDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);
    // Local wall-clock time of this machine.
    static TDateTime Now();

    // false when the parts do not name a real calendar date / time of day.
    static bool IsValidDate(int year, int month, int day);
    static bool IsValidTime(int hour, int minute, int second, int msec = 0);

    constexpr double Value() const { return value_; }
    // Whole days (the date part); the time of day is dropped.
    int32_t Days() const;
    TDateTime DateOnly() const;
    // Time of day as a fraction of a day, 0 <= f < 1.
    double TimeOfDay() const;

    DateParts DecodeDate() const;
    TimeParts DecodeTime() const; // rounded to the millisecond
    int DayOfWeek() const;        // 1 = Sunday ... 7 = Saturday

    // Qt bridges for the database layer; an invalid Qt value maps to 0 (30 Dec 1899).
    static TDateTime FromQDateTime(const QDateTime& dt);
    static TDateTime FromQDate(const QDate& date);
    static TDateTime FromQTime(const QTime& time);
    QDateTime ToQDateTime() const;
    QDate ToQDate() const;
    QTime ToQTime() const;

    friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.value_ == b.value_; }
    friend constexpr auto operator<=>(TDateTime a, TDateTime b) { return a.value_ <=> b.value_; }
    friend constexpr TDateTime operator+(TDateTime a, double days) { return TDateTime(a.value_ + days); }
    friend constexpr TDateTime operator-(TDateTime a, double days) { return TDateTime(a.value_ - days); }
    friend constexpr double operator-(TDateTime a, TDateTime b) { return a.value_ - b.value_; }

private:
    double value_ = 0.0;
};

} // namespace oxlet
