#include "data/DateTime.h"

#include <QDateTime>

#include <chrono>
#include <cmath>
#include <ctime>

namespace oxlet {

namespace {

using namespace std::chrono;

constexpr int64_t kMsecPerDay = 86'400'000;

constexpr sys_days Epoch()
{
    return sys_days{year{1899} / December / 30};
}

} // namespace

bool TDateTime::IsValidDate(int y, int m, int d)
{
    if (y < 1 || y > 9999)
        return false;
    return year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}}.ok() && m >= 1
           && d >= 1;
}

bool TDateTime::IsValidTime(int h, int mi, int s, int ms)
{
    return h >= 0 && h < 24 && mi >= 0 && mi < 60 && s >= 0 && s < 60 && ms >= 0 && ms < 1000;
}

TDateTime TDateTime::FromDate(int y, int m, int d)
{
    const sys_days date{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}};
    return TDateTime(static_cast<double>((date - Epoch()).count()));
}

TDateTime TDateTime::FromDateTime(int y, int m, int d, int h, int mi, int s, int ms)
{
    const double days = FromDate(y, m, d).Value();
    const double fraction = (((h * 60.0 + mi) * 60.0 + s) * 1000.0 + ms) / kMsecPerDay;
    // Before the epoch the fraction counts away from zero, like the day part.
    return TDateTime(days >= 0 ? days + fraction : days - fraction);
}

TDateTime TDateTime::Now()
{
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return FromDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec, ms);
}

int32_t TDateTime::Days() const
{
    return static_cast<int32_t>(std::trunc(value_));
}

TDateTime TDateTime::DateOnly() const
{
    return TDateTime(static_cast<double>(Days()));
}

double TDateTime::TimeOfDay() const
{
    return std::fabs(value_ - std::trunc(value_));
}

DateParts TDateTime::DecodeDate() const
{
    // Rounding of the time to the millisecond may carry into the next day.
    int64_t ms = std::llround(TimeOfDay() * kMsecPerDay);
    int32_t days = Days();
    if (ms >= kMsecPerDay)
        days += value_ >= 0 ? 1 : -1;
    const year_month_day ymd{Epoch() + std::chrono::days{days}};
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

TimeParts TDateTime::DecodeTime() const
{
    int64_t ms = std::llround(TimeOfDay() * kMsecPerDay);
    if (ms >= kMsecPerDay)
        ms -= kMsecPerDay;
    TimeParts t;
    t.msec = static_cast<int>(ms % 1000);
    ms /= 1000;
    t.second = static_cast<int>(ms % 60);
    ms /= 60;
    t.minute = static_cast<int>(ms % 60);
    t.hour = static_cast<int>(ms / 60);
    return t;
}

int TDateTime::DayOfWeek() const
{
    // 30 Dec 1899 was a Saturday (7).
    const int64_t d = (static_cast<int64_t>(std::floor(DateOnly().Value())) % 7 + 7) % 7;
    return static_cast<int>((d + 6) % 7) + 1;
}

TDateTime TDateTime::FromQDate(const QDate& date)
{
    if (!date.isValid())
        return TDateTime();
    return FromDate(date.year(), date.month(), date.day());
}

TDateTime TDateTime::FromQTime(const QTime& time)
{
    if (!time.isValid())
        return TDateTime();
    return TDateTime(time.msecsSinceStartOfDay() / static_cast<double>(kMsecPerDay));
}

TDateTime TDateTime::FromQDateTime(const QDateTime& dt)
{
    // The wall-clock parts, also of a local time that daylight saving skips (Qt calls such a
    // value invalid, yet it is what the column holds).
    if (!dt.date().isValid())
        return TDateTime();
    const QTime t = dt.time().isValid() ? dt.time() : QTime(0, 0);
    return FromDateTime(dt.date().year(), dt.date().month(), dt.date().day(), t.hour(), t.minute(), t.second(),
                        t.msec());
}

QDate TDateTime::ToQDate() const
{
    const DateParts d = DecodeDate();
    return QDate(d.year, d.month, d.day);
}

QTime TDateTime::ToQTime() const
{
    const TimeParts t = DecodeTime();
    return QTime(t.hour, t.minute, t.second, t.msec);
}

QDateTime TDateTime::ToQDateTime() const
{
    const QDateTime local(ToQDate(), ToQTime());
    if (local.isValid() || !local.date().isValid())
        return local;
    // A wall time the local clock skips (spring forward) is still a time someone entered: as a
    // UTC value it keeps its parts and is written as it is, where a local one would be NULL.
    return QDateTime(ToQDate(), ToQTime(), Qt::UTC);
}

} // namespace oxlet
