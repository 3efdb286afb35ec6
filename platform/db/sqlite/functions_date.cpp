// Oracle's dates on SQLite, where a date is a day number: TO_DATE and the
// text of a date through a format model, ROUND and TRUNC to a unit,
// ADD_MONTHS, LAST_DAY and MONTHS_BETWEEN.

#include "db/sqlite/functions_p.h"

#include <QHash>

#include <cmath>

namespace db::sql::fn {

namespace {

// Indexed by month - 1. Upper case is required, since parseDate compares upper-cased text with
// these names; their first three letters, all different, serve MON.
const char *const monthNames[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY",
                                  "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

// Whether the (upper-case) model has the element at i; if so, i moves past it.
bool takeElement(const QString &model, int &i, const char *element)
{
    const QLatin1String e(element);
    // Near the end of the model mid gives a shorter view, which simply does not match. As i stays
    // put on a mismatch, callers can try one element after another at the same place.
    if (QStringView(model).mid(i, e.size()) != e)
        return false;
    i += int(e.size());
    return true;
}

} // namespace

QString nlsDateFormat(kevra_db_handle &h)
{
    // The key is in upper case because fnSessionSet stores names that way. An unset or empty
    // variable gives the default.
    const QVariant v = h.variables.value(QStringLiteral("NLS_DATE_FORMAT"));
    return v.isValid() && !v.toString().isEmpty() ? v.toString() : QStringLiteral("DD/MM/YYYY");
}

// Oracle date format models: YYYY YY MM MON MONTH DD HH24 HH12 HH MI SS AM PM, "text".
QString formatDate(double days, const QString &format)
{
    // split has already rounded to whole seconds and carried into the date, so the parts below
    // agree: 45296 seconds are 12:34:56.
    const Parts p = split(days);
    const int h = p.seconds / 3600, m = p.seconds / 60 % 60, s = p.seconds % 60;
    // Elements are matched in the upper-cased copy, while literal text and the case of names come
    // from the original. Both are read with the same i, so their positions must correspond.
    const QString fmt = format.toUpper();
    QString out;
    // FM switches off (and on again) the padding of the elements after it.
    bool fm = false;
    // fm is captured by reference, so a switch met in the model affects the elements after it and
    // not those already written.
    auto pad = [&](int v, int width) { return fm ? QString::number(v) : QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); };
    auto two = [&](int v) { return pad(v, 2); };
    // A name in the case of the element as written (MONTH, Month, month),
    // blank-padded to the longest name unless FM.
    auto name = [&](const QString &upper, int at, int width) {
        QString text = upper;
        // The first two letters of the element decide: "month" gives "march", "Month" gives
        // "March", "MONTH" gives "MARCH".
        if (format.at(at).isLower())
            text = text.toLower();
        else if (at + 1 < format.size() && format.at(at + 1).isLower())
            text = text.left(1) + text.mid(1).toLower();
        return fm ? text : text.leftJustified(width, QLatin1Char(' '));
    };
    // Monday comes first to match QDate::dayOfWeek, which runs from 1 for Monday to 7 for Sunday.
    static const char *const dayNames[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
    int i = 0;
    while (i < fmt.size()) {
        const int at = i;
        auto take = [&](const char *token) { return takeElement(fmt, i, token); };
        // Quoted text is tested before the elements, so letters inside it are not taken for a
        // model. Without a closing quote the rest of the format is literal.
        if (format.at(i) == QLatin1Char('"')) {
            const int end = int(format.indexOf(QLatin1Char('"'), i + 1));
            out += format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? int(fmt.size()) : end + 1;
        } else if (take("FM")) {
            fm = !fm;
        } else if (take("YYYY")) {
            // In this chain a longer element must come before one it starts with: YYYY before YY,
            // MONTH before MON, DDD before DD before D, HH24 before HH. With DD first, DDD would
            // print the day of the month and then the weekday number.
            out += pad(p.date.year(), 4);
        } else if (take("YY")) {
            out += two(p.date.year() % 100);
        } else if (take("MONTH")) {
            out += name(QLatin1String(monthNames[p.date.month() - 1]), at, 9);
        } else if (take("MON")) {
            out += name(QLatin1String(monthNames[p.date.month() - 1]).left(3), at, 3);
        } else if (take("MM")) {
            out += two(p.date.month());
        } else if (take("DDD")) {
            out += pad(p.date.dayOfYear(), 3);
        } else if (take("DD")) {
            out += two(p.date.day());
        } else if (take("DAY")) {
            out += name(QLatin1String(dayNames[p.date.dayOfWeek() - 1]), at, 9);
        } else if (take("DY")) {
            out += name(QLatin1String(dayNames[p.date.dayOfWeek() - 1]).left(3), at, 3);
        } else if (take("D")) {
            out += QString::number(p.date.dayOfWeek() % 7 + 1); // Sunday is 1
        } else if (take("Q")) {
            // May is (5 - 1) / 3 + 1 = 2, the second quarter.
            out += QString::number((p.date.month() - 1) / 3 + 1);
        } else if (take("HH24")) {
            out += two(h);
        } else if (take("HH12") || take("HH")) {
            // Hour 0 prints as 12 and hour 13 as 01.
            out += two(h % 12 == 0 ? 12 : h % 12);
        } else if (take("MI")) {
            out += two(m);
        } else if (take("SS")) {
            out += two(s);
        } else if (take("AM") || take("PM")) {
            // Either element prints the half of the day the hour falls in, so a model with AM
            // still gives PM in the afternoon.
            out += h < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
        } else {
            // Anything that is no element is copied as written, and i moves on by one, which is
            // what lets the loop end.
            out += format.at(i++);
        }
    }
    return out;
}

namespace {

// Reads text through an Oracle date format model. On failure false, with
// the ORA code in *error when asked for: 1830 text left over, 1841 year 0, 1843 month,
// 1847 day, 1850 to 1852 hour, minute, second, 1861 anything else.
bool parseDate(const QString &text, const QString &format, double &out, int *error = nullptr)
{
    auto fail = [&](int code) {
        if (error)
            *error = code;
        return false;
    };
    const QString fmt = format.toUpper();
    // What the model does not mention keeps these values, so a model of YYYY alone gives 1 January
    // of that year at midnight.
    int year = 1, month = 1, day = 1, h = 0, m = 0, s = 0;
    bool pm = false, twelve = false;
    // i walks the model and j the text; they move independently, since an element and its value
    // may differ in length.
    int i = 0, j = 0;
    // Takes digits until maxDigits or the first other character. So "5/3/2024" works with
    // one-digit parts, and "05032024" is cut correctly by the widths of DDMMYYYY. value is reset
    // to 0 even when no digit follows.
    auto number = [&](int maxDigits, int &value) {
        int digits = 0;
        value = 0;
        while (j < text.size() && digits < maxDigits && text.at(j).isDigit()) {
            value = value * 10 + text.at(j).digitValue();
            ++j;
            ++digits;
        }
        return digits > 0;
    };
    while (i < fmt.size()) {
        auto take = [&](const char *token) { return takeElement(fmt, i, token); };
        bool ok = true;
        if (take("YYYY")) {
            ok = number(4, year);
        } else if (take("RR")) {
            // 00-49 this century, 50-99 the last one (for the years 2000-2049).
            ok = number(2, year);
            // 24 becomes 2024 and 87 becomes 1987.
            year += year < 50 ? 2000 : 1900;
        } else if (take("YY")) {
            ok = number(2, year);
            year += 2000;
        } else if (take("MM")) {
            ok = number(2, month);
        } else if (take("MONTH")) {
            // The full name must stand at j, in any case. A miss returns 1843 at once instead of
            // reaching the general check below.
            ok = false;
            for (int k = 0; k < 12; ++k) {
                const QLatin1String name(monthNames[k]);
                if (text.mid(j, int(name.size())).toUpper() == name) {
                    month = k + 1;
                    j += int(name.size());
                    ok = true;
                    break;
                }
            }
            if (!ok)
                return fail(1843);
        } else if (take("MON")) {
            ok = false;
            for (int k = 0; k < 12; ++k) {
                // Just three letters are compared and consumed, again in any case.
                if (text.mid(j, 3).toUpper() == QLatin1String(monthNames[k]).left(3)) {
                    month = k + 1;
                    j += 3;
                    ok = true;
                    break;
                }
            }
        } else if (take("DD")) {
            ok = number(2, day);
        } else if (take("HH24")) {
            ok = number(2, h);
        } else if (take("HH12") || take("HH")) {
            ok = number(2, h);
            twelve = true;
        } else if (take("MI")) {
            ok = number(2, m);
        } else if (take("SS")) {
            ok = number(2, s);
        } else if (take("AM") || take("PM")) {
            pm = text.mid(j, 2).toUpper() == QLatin1String("PM");
            j += 2;
        } else {
            // separators match any separator; a missing trailing part is allowed
            if (j < text.size() && !text.at(j).isLetterOrNumber())
                ++j;
            // The model moves on even if the text has no separator here, so "05032024" also reads
            // under DD/MM/YYYY.
            ++i;
            continue;
        }
        if (!ok) {
            // Text that ends early stops the loop without an error. That lets "05/03/2024" pass a
            // model that goes on with HH24:MI:SS and come out as midnight.
            if (j >= text.size())
                break;
            return fail(1861);
        }
    }
    while (j < text.size() && text.at(j).isSpace())
        ++j;
    // Blanks at the end are forgiven; other text the model did not use up is not.
    if (j != text.size())
        return fail(1830);
    // 3 PM becomes 15, while 12 PM is noon already and stays 12. With HH24 in the model twelve is
    // false and the hour is left alone.
    if (twelve && pm && h < 12)
        h += 12;
    // Year and month are checked before the QDate is built, so that an invalid QDate can only mean
    // a bad day, such as 30 February, and 1847 is the right code.
    if (year == 0)
        return fail(1841);
    if (month < 1 || month > 12)
        return fail(1843);
    const QDate d(year, month, day);
    if (!d.isValid())
        return fail(1847);
    if (h > 23)
        return fail(1850);
    if (m > 59)
        return fail(1851);
    if (s > 59)
        return fail(1852);
    // The checks above keep the seconds below 86400, so the result stays on day d.
    out = join(d, h * 3600 + m * 60 + s);
    return true;
}

void fnDateText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double d;
    if (!numberOrNull(ctx, argv[0], d))
        return;
    // The text depends on the session's NLS_DATE_FORMAT at the time of the call.
    resultText(ctx, formatDate(d, nlsDateFormat(handleOf(ctx))));
}

void fnToDate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const int type = sqlite3_value_type(argv[0]);
    // A number is a day number already and goes back as a real; a model given with it is not
    // looked at.
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
    const QString text = textArg(argv[0]).trimmed();
    double d = 0;
    bool ok;
    // Stays 1861 when no model is given: two formats are tried then, and neither attempt passes
    // its own code back.
    int error = 1861;
    if (argc > 1 && !isNull(argv[1])) {
        ok = parseDate(text, textArg(argv[1]), d, &error);
    } else {
        // The session's format goes first and the year-first form is tried only if it fails. The
        // time may be missing in both, since parseDate accepts text that ends early.
        ok = parseDate(text, nlsDateFormat(handleOf(ctx)) + QStringLiteral(" HH24:MI:SS"), d) || parseDate(text, QStringLiteral("YYYY-MM-DD HH24:MI:SS"), d);
    }
    if (!ok) {
        static const QHash<int, const char *> texts {
            {1830, "date format picture ends before converting entire input string"},
            {1841, "(full) year must be between -4713 and +9999, and not be 0"},
            {1843, "not a valid month"},
            {1847, "day of month must be between 1 and last day of month"},
            {1850, "hour must be between 0 and 23"},
            {1851, "minutes must be between 0 and 59"},
            {1852, "seconds must be between 0 and 59"},
        };
        // 1861 has no entry in the table and gets the fallback text.
        return oraError(ctx, error, texts.value(error, "literal does not match format string"));
    }
    sqlite3_result_double(ctx, d);
}

// The periods of Oracle's ROUND and TRUNC of a date: the start of the period
// holding the date and of the next one, and where rounding goes up.
struct Period
{
    double start = 0;
    double next = 0;
    // Kept as a field of its own because it need not be the middle: a year rounds up from 1 July,
    // and a month from the 16th whatever its length.
    double roundUpFrom = 0;
};

// First day of the week: Sunday, as in the territories the host serves.
constexpr int kFirstWeekDay = 7; // Qt: Monday 1 ... Sunday 7

// Finds the period of the given unit that holds x. The unit may be in any case; an unknown one
// returns false with out untouched, which the caller turns into ORA-01821.
bool datePeriod(const QString &unit, double x, Period &out)
{
    const Parts p = split(x);
    const QDate d = p.date;
    const auto day = [](const QDate &date) { return join(date, 0); };
    // For periods of a fixed number of days. Dividing by 2.0 keeps the half day: a week rounds up
    // from noon of its fourth day, a single day from its own noon.
    const auto days = [&](const QDate &from, int length) {
        out.start = day(from);
        out.next = out.start + length;
        out.roundUpFrom = out.start + length / 2.0;
    };
    const QString u = unit.toUpper();
    if (u == QLatin1String("CC") || u == QLatin1String("SCC")) {
        // Centuries begin with year 1: 2000 gives 1999 / 100 * 100 + 1 = 1901, and 2001 gives
        // 2001.
        const int first = (d.year() - 1) / 100 * 100 + 1;
        out.start = day(QDate(first, 1, 1));
        out.next = day(QDate(first + 100, 1, 1));
        out.roundUpFrom = day(QDate(first + 50, 1, 1));
    } else if (u == QLatin1String("SYYYY") || u == QLatin1String("YYYY") || u == QLatin1String("YEAR") || u == QLatin1String("SYEAR") || u == QLatin1String("YYY") || u == QLatin1String("YY") || u == QLatin1String("Y")) {
        out.start = day(QDate(d.year(), 1, 1));
        out.next = day(QDate(d.year() + 1, 1, 1));
        out.roundUpFrom = day(QDate(d.year(), 7, 1));
    } else if (u == QLatin1String("IYYY") || u == QLatin1String("IYY") || u == QLatin1String("IY") || u == QLatin1String("I")) {
        // The ISO year begins on the Monday of the week holding 4 January.
        const auto isoStart = [](int year) {
            const QDate jan4(year, 1, 4);
            // Goes back to the Monday of that week: 4 January 2024 is a Thursday, so the ISO year
            // starts three days earlier, on 1 January.
            return jan4.addDays(1 - jan4.dayOfWeek());
        };
        // Starts one year ahead because the last days of December can belong to the next ISO year:
        // 30 December 2024 already opens 2025. In the other direction, 1 January 2021 steps back
        // to 2020.
        int year = d.year() + 1;
        while (isoStart(year) > d)
            --year;
        out.start = day(isoStart(year));
        out.next = day(isoStart(year + 1));
        out.roundUpFrom = day(QDate(year, 7, 1));
    } else if (u == QLatin1String("Q")) {
        // May gives 4 / 3 * 3 + 1 = 4, so its quarter starts in April; it rounds up from 16 May.
        const int first = (d.month() - 1) / 3 * 3 + 1;
        out.start = day(QDate(d.year(), first, 1));
        out.next = day(QDate(d.year(), first, 1).addMonths(3));
        out.roundUpFrom = day(QDate(d.year(), first + 1, 16));
    } else if (u == QLatin1String("MONTH") || u == QLatin1String("MON") || u == QLatin1String("MM") || u == QLatin1String("RM")) {
        out.start = day(QDate(d.year(), d.month(), 1));
        out.next = day(QDate(d.year(), d.month(), 1).addMonths(1));
        out.roundUpFrom = day(QDate(d.year(), d.month(), 16));
    } else if (u == QLatin1String("WW")) {
        const QDate jan1(d.year(), 1, 1);
        // These weeks count from 1 January, whatever weekday that is. The integer division drops
        // the days into the week: 10 January is 9 days on, 9 / 7 * 7 = 7, so its week starts on 8
        // January.
        days(jan1.addDays(jan1.daysTo(d) / 7 * 7), 7);
    } else if (u == QLatin1String("IW")) {
        // Back to Monday, which is day 1 in Qt.
        days(d.addDays(1 - d.dayOfWeek()), 7);
    } else if (u == QLatin1String("W")) {
        const QDate first(d.year(), d.month(), 1);
        // As WW, but counted from the first of the month.
        days(first.addDays(first.daysTo(d) / 7 * 7), 7);
    } else if (u == QLatin1String("DDD") || u == QLatin1String("DD") || u == QLatin1String("J")) {
        days(d, 1);
    } else if (u == QLatin1String("DAY") || u == QLatin1String("DY") || u == QLatin1String("D")) {
        // Days since the last first day of the week: Sunday gives 0, Wednesday 3. Adding 7 keeps
        // the left side of % from going negative.
        days(d.addDays(-((d.dayOfWeek() - kFirstWeekDay + 7) % 7)), 7);
    } else if (u == QLatin1String("HH") || u == QLatin1String("HH12") || u == QLatin1String("HH24")) {
        // 13:45 is 49500 seconds; taking off the remainder of 2700 leaves 46800, which is 13:00.
        out.start = join(d, p.seconds - p.seconds % 3600);
        out.next = out.start + 1.0 / 24;
        out.roundUpFrom = out.start + 0.5 / 24;
    } else if (u == QLatin1String("MI")) {
        out.start = join(d, p.seconds - p.seconds % 60);
        out.next = out.start + 1.0 / 1440;
        out.roundUpFrom = out.start + 0.5 / 1440;
    } else {
        return false;
    }
    return true;
}

void dateRoundOrTrunc(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool truncate)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    double x;
    if (!numberArg(ctx, argv[0], x))
        return;
    Period period;
    // Without a unit the day is used, so TRUNC drops the time and ROUND goes up from noon.
    if (!datePeriod(argc > 1 ? textArg(argv[1]) : QStringLiteral("DD"), x, period))
        return oraError(ctx, 1821, "date format not recognized");
    const Parts at = split(x);
    const double whole = join(at.date, at.seconds); // whole seconds, as Oracle's DATE
    // Times are binary fractions of a day, so one exactly at the limit may come out a hair below
    // it. The slack of 1e-9 days is under a thousandth of a second, too little to pull in the
    // second before.
    const double r = !truncate && whole >= period.roundUpFrom - 1e-9 ? period.next : period.start;
    // next may be a sum such as start + 1.0 / 24. Going through split and join gives the same
    // double that join makes for that date and second, so equal dates compare equal in SQL.
    const Parts rounded = split(r);
    sqlite3_result_double(ctx, join(rounded.date, rounded.seconds));
}

void fnTruncDate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    dateRoundOrTrunc(ctx, argc, argv, true);
}

void fnRoundDate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    dateRoundOrTrunc(ctx, argc, argv, false);
}

void fnAddMonths(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    double x;
    if (!numberArg(ctx, argv[0], x))
        return;
    // A fraction of a month is dropped toward zero: 1.9 adds one month.
    const int n = sqlite3_value_int(argv[1]);
    const Parts p = split(x);
    const bool lastDay = p.date.day() == p.date.daysInMonth();
    // Months are added to the first of the month, a day each month has, so the day can be chosen
    // separately below.
    const QDate first = QDate(p.date.year(), p.date.month(), 1).addMonths(n);
    // The last day of a month stays the last day: 28 February 2023 plus one month is 31 March.
    // Other days are only cut to fit: 30 January plus one month is the last of February.
    const int day = lastDay ? first.daysInMonth() : std::min(p.date.day(), first.daysInMonth());
    sqlite3_result_double(ctx, join(QDate(first.year(), first.month(), day), p.seconds));
}

void fnLastDay(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double x;
    if (!numberOrNull(ctx, argv[0], x))
        return;
    const Parts p = split(x);
    // Only the day changes; the time of day is kept.
    sqlite3_result_double(ctx, join(QDate(p.date.year(), p.date.month(), p.date.daysInMonth()), p.seconds));
}

void fnMonthsBetween(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    double a, b;
    if (!numberArg(ctx, argv[0], a) || !numberArg(ctx, argv[1], b))
        return;
    const Parts pa = split(a), pb = split(b);
    // The difference in calendar months alone, negative when the first date is in the earlier
    // month. Days come in below.
    const int months = (pa.date.year() - pb.date.year()) * 12 + pa.date.month() - pb.date.month();
    // Equal days, or the last day of both months, give a whole number and the times are ignored:
    // 31 March and 29 February 2024 are exactly 1 apart.
    const bool whole = pa.date.day() == pb.date.day() || (pa.date.day() == pa.date.daysInMonth() && pb.date.day() == pb.date.daysInMonth());
    if (whole)
        return sqlite3_result_double(ctx, months);
    // The rest counts as a part of a 31-day month and may be negative. 15 March against 1 January
    // is 2 + 14 / 31, about 2.45; 1 March against 15 January is 2 - 14 / 31, about 1.55.
    const double days = (pa.date.day() + pa.seconds / 86400.0) - (pb.date.day() + pb.seconds / 86400.0);
    sqlite3_result_double(ctx, months + days / 31.0);
}

// gw_date_text and gw_to_date with one argument read the session's date format, so equal arguments
// can give different results and they must not be marked deterministic.
const Def defs[] = {
    {"gw_date_text", 1, fnDateText, false},
    {"gw_to_date", 1, fnToDate, false},
    {"gw_to_date", 2, fnToDate, true},
    {"gw_trunc_date", 1, fnTruncDate, true},
    {"gw_trunc_date", 2, fnTruncDate, true},
    {"gw_round_date", 1, fnRoundDate, true},
    {"gw_round_date", 2, fnRoundDate, true},
    {"gw_add_months", 2, fnAddMonths, true},
    {"gw_last_day", 1, fnLastDay, true},
    {"gw_months_between", 2, fnMonthsBetween, true},
};

} // namespace

std::span<const Def> dateFunctions()
{
    return defs;
}

} // namespace db::sql::fn
