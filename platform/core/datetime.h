#pragma once

#include "core/export.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace core {

// Date-time value: days since 1899-12-30, the time of day as the fraction.
// Negative values count days before the epoch; the fraction is always the
// time after midnight of the day (the classic desktop convention).
using DateTime = double;

KEVRA_CORE_EXPORT DateTime encodeDate(int year, int month, int day);
KEVRA_CORE_EXPORT DateTime encodeDateTime(int year, int month, int day,
                                          int hour, int minute, int second, int msec = 0);
KEVRA_CORE_EXPORT DateTime fromQDateTime(const QDateTime &value);
// The same from a date and a time of day, without a QDateTime (whose local
// time asks the C library for the time zone every time it is made).
KEVRA_CORE_EXPORT DateTime fromDateAndTime(const QDate &date, const QTime &time);
KEVRA_CORE_EXPORT QDateTime toQDateTime(DateTime value);
KEVRA_CORE_EXPORT QDate datePart(DateTime value);
KEVRA_CORE_EXPORT QTime timePart(DateTime value);
// Local date and time of this computer.
KEVRA_CORE_EXPORT DateTime now();

} // namespace core
