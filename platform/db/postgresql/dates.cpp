// Dates between the gateway's value (days) and PostgreSQL's ISO text.

#include "core/datetime.h"
#include "db/postgresql/pg_p.h"

#include <QTimeZone>

#include <cmath>

namespace db::sql::pg {

namespace {

bool digits(const char *&p, const char *end, int count, int *value)
{
    int v = 0;
    for (int i = 0; i < count; ++i, ++p) {
        if (p >= end || *p < '0' || *p > '9')
            return false;
        v = v * 10 + (*p - '0');
    }
    *value = v;
    return true;
}

} // namespace

bool parseTimestamp(const char *text, int length, double *days)
{
    const char *p = text;
    const char *end = text + length;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, usec = 0;
    if (!digits(p, end, 4, &year) || p == end || *p++ != '-' || !digits(p, end, 2, &month) || p == end || *p++ != '-' || !digits(p, end, 2, &day))
        return false;
    int offsetSeconds = 0;
    bool hasOffset = false;
    if (p < end && *p == ' ') {
        ++p;
        if (!digits(p, end, 2, &hour) || p == end || *p++ != ':' || !digits(p, end, 2, &minute) || p == end || *p++ != ':' || !digits(p, end, 2, &second))
            return false;
        if (p < end && *p == '.') {
            ++p;
            int scale = 100000;
            while (p < end && *p >= '0' && *p <= '9') {
                usec += (*p - '0') * scale;
                scale /= 10;
                ++p;
            }
        }
        if (p < end && (*p == '+' || *p == '-')) {
            const int sign = *p++ == '-' ? -1 : 1;
            int oh = 0, om = 0, os = 0;
            if (!digits(p, end, 2, &oh))
                return false;
            if (p < end && *p == ':') {
                ++p;
                if (!digits(p, end, 2, &om))
                    return false;
                if (p < end && *p == ':') {
                    ++p;
                    if (!digits(p, end, 2, &os))
                        return false;
                }
            }
            offsetSeconds = sign * (oh * 3600 + om * 60 + os);
            hasOffset = true;
        }
    }
    if (p != end) // BC, infinity, or years beyond 9999
        return false;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, usec / 1000);
    if (!date.isValid() || !time.isValid())
        return false;
    if (hasOffset) {
        // A moment with its offset: the local time it was here.
        const QDateTime local = QDateTime(date, time, QTimeZone(offsetSeconds)).toLocalTime();
        *days = core::fromDateAndTime(local.date(), local.time());
    } else {
        // A date and time as written, made without a local QDateTime: one
        // needs the C library's time zone, which it looks up again for
        // every value (thousands in a summary).
        *days = core::fromDateAndTime(date, time);
    }
    return true;
}

QByteArray timestampText(double days)
{
    const QDateTime value = core::toQDateTime(days);
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
}

} // namespace db::sql::pg
