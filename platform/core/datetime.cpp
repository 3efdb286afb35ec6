#include "core/datetime.h"

#include <cmath>

namespace core {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsecPerDay = 86400000.0;
} // namespace

DateTime encodeDate(int year, int month, int day)
{
    return double(kEpoch.daysTo(QDate(year, month, day)));
}

DateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    return fromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec)));
}

DateTime fromQDateTime(const QDateTime &value)
{
    return fromDateAndTime(value.date(), value.time());
}

DateTime fromDateAndTime(const QDate &date, const QTime &time)
{
    const double days = double(kEpoch.daysTo(date));
    const double fraction = time.msecsSinceStartOfDay() / kMsecPerDay;
    return days >= 0 ? days + fraction : days - fraction;
}

// Days beyond this many from the epoch (some 2.7 million years) are no
// date: an invalid QDate, never an undefined conversion.
constexpr double kMaxDays = 1e9;

QDate datePart(DateTime value)
{
    if (!std::isfinite(value) || std::fabs(value) > kMaxDays)
        return QDate();
    return kEpoch.addDays(qint64(std::trunc(value)));
}

QTime timePart(DateTime value)
{
    if (!std::isfinite(value) || std::fabs(value) > kMaxDays)
        return QTime();
    double fraction = std::fabs(value - std::trunc(value));
    qint64 msec = qint64(std::llround(fraction * kMsecPerDay));
    if (msec >= qint64(kMsecPerDay))
        msec = qint64(kMsecPerDay) - 1;
    return QTime::fromMSecsSinceStartOfDay(int(msec));
}

QDateTime toQDateTime(DateTime value)
{
    // Round to the millisecond first, so 0.99999999 does not fall a day short.
    const double rounded = std::round(value * kMsecPerDay) / kMsecPerDay;
    return QDateTime(datePart(rounded), timePart(rounded));
}

DateTime now()
{
    return fromQDateTime(QDateTime::currentDateTime());
}

} // namespace core
