// SQL functions the gateway adds to every connection: the routine helpers
// (gw_raise, session variables, user, clock) and the Oracle functions that
// SQLite lacks. The common ones (NVL, DECODE, TRUNC of a date, ||) are
// rewritten to native expressions instead, so they cost nothing per row.

#include "core/convert.h"
#include "db/handle_p.h"
#include "db/sqlite/sqlite_p.h"
#include "db/sqlite/value_p.h"

#include <QDate>
#include <QHash>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace db::sql {

QVariant valueOf(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_TEXT: {
        const char *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
        return QVariant(QString::fromUtf8(text, sqlite3_value_bytes(v)));
    }
    case SQLITE_BLOB: {
        const char *blob = static_cast<const char *>(sqlite3_value_blob(v));
        return QVariant(QByteArray(blob, sqlite3_value_bytes(v)));
    }
    default:
        return QVariant();
    }
}

bool readNumber(const QString &text, double &out)
{
    static const core::FormatSettings oracle = [] {
        core::FormatSettings s;
        s.decimalSeparator = QLatin1Char('.');
        s.thousandSeparator = QChar();
        return s;
    }();
    return core::tryStrToFloat(text, out, oracle);
}

namespace {

const QDate epoch(1899, 12, 30);

kevra_db_handle &handleOf(sqlite3_context *ctx)
{
    return *static_cast<kevra_db_handle *>(sqlite3_user_data(ctx));
}

QString textArg(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

bool isNull(sqlite3_value *v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i]))
            return true;
    return false;
}

void resultText(sqlite3_context *ctx, const QString &text)
{
    if (text.isEmpty()) {
        sqlite3_result_null(ctx); // Oracle: the empty string is NULL
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void oraError(sqlite3_context *ctx, int code, const char *text)
{
    const QByteArray msg = QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(QLatin1String(text)).toUtf8();
    sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
}

bool numberArg(sqlite3_context *ctx, sqlite3_value *v, double &out)
{
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        out = sqlite3_value_double(v);
        return true;
    }
    const bool ok = type == SQLITE_TEXT && readNumber(textArg(v), out);
    if (!ok)
        oraError(ctx, 1722, "invalid number");
    return ok;
}

void resultNumber(sqlite3_context *ctx, double d)
{
    if (d == std::floor(d) && std::fabs(d) < 9e15)
        sqlite3_result_int64(ctx, sqlite3_int64(d));
    else
        sqlite3_result_double(ctx, d);
}

struct Parts
{
    QDate date;
    int seconds = 0; // of the day
};

Parts split(double days)
{
    double whole = std::floor(days);
    int seconds = int(std::lround((days - whole) * 86400.0));
    if (seconds >= 86400) {
        whole += 1;
        seconds -= 86400;
    }
    return Parts {epoch.addDays(qint64(whole)), seconds};
}

double join(const QDate &date, int seconds)
{
    return double(epoch.daysTo(date)) + seconds / 86400.0;
}

QString nlsDateFormat(kevra_db_handle &h)
{
    const QVariant v = h.variables.value(QStringLiteral("NLS_DATE_FORMAT"));
    return v.isValid() && !v.toString().isEmpty() ? v.toString() : QStringLiteral("DD/MM/YYYY");
}

const char *const monthNames[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY",
                                  "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

// Oracle date format models: YYYY YY MM MON MONTH DD HH24 HH12 HH MI SS AM PM, "text".
QString formatDate(double days, const QString &format)
{
    const Parts p = split(days);
    const int h = p.seconds / 3600, m = p.seconds / 60 % 60, s = p.seconds % 60;
    const QString fmt = format.toUpper();
    QString out;
    // FM switches off (and on again) the padding of the elements after it.
    bool fm = false;
    auto pad = [&](int v, int width) { return fm ? QString::number(v) : QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); };
    auto two = [&](int v) { return pad(v, 2); };
    // A name in the case of the element as written (MONTH, Month, month),
    // blank-padded to the longest name unless FM.
    auto name = [&](const QString &upper, int at, int width) {
        QString text = upper;
        if (format.at(at).isLower())
            text = text.toLower();
        else if (at + 1 < format.size() && format.at(at + 1).isLower())
            text = text.left(1) + text.mid(1).toLower();
        return fm ? text : text.leftJustified(width, QLatin1Char(' '));
    };
    static const char *const dayNames[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
    int i = 0;
    while (i < fmt.size()) {
        const int at = i;
        auto take = [&](const char *token) {
            const QLatin1String t(token);
            if (fmt.mid(i, t.size()) == t) {
                i += int(t.size());
                return true;
            }
            return false;
        };
        if (format.at(i) == QLatin1Char('"')) {
            const int end = int(format.indexOf(QLatin1Char('"'), i + 1));
            out += format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? int(fmt.size()) : end + 1;
        } else if (take("FM")) {
            fm = !fm;
        } else if (take("YYYY")) {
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
            out += QString::number((p.date.month() - 1) / 3 + 1);
        } else if (take("HH24")) {
            out += two(h);
        } else if (take("HH12") || take("HH")) {
            out += two(h % 12 == 0 ? 12 : h % 12);
        } else if (take("MI")) {
            out += two(m);
        } else if (take("SS")) {
            out += two(s);
        } else if (take("AM") || take("PM")) {
            out += h < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
        } else {
            out += format.at(i++);
        }
    }
    return out;
}

// Reads text through an Oracle date format model. On failure false, with
// the ORA code in *error when asked for: 1830 text left over, 1843 month,
// 1847 day, 1850 to 1852 hour, minute, second, 1861 anything else.
bool parseDate(const QString &text, const QString &format, double &out, int *error = nullptr)
{
    auto fail = [&](int code) {
        if (error)
            *error = code;
        return false;
    };
    const QString fmt = format.toUpper();
    int year = 1, month = 1, day = 1, h = 0, m = 0, s = 0;
    bool pm = false, twelve = false;
    int i = 0, j = 0;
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
        auto take = [&](const char *token) {
            const QLatin1String t(token);
            if (fmt.mid(i, t.size()) == t) {
                i += int(t.size());
                return true;
            }
            return false;
        };
        bool ok = true;
        if (take("YYYY")) {
            ok = number(4, year);
        } else if (take("RR")) {
            // 00-49 this century, 50-99 the last one (for the years 2000-2049).
            ok = number(2, year);
            year += year < 50 ? 2000 : 1900;
        } else if (take("YY")) {
            ok = number(2, year);
            year += 2000;
        } else if (take("MM")) {
            ok = number(2, month);
        } else if (take("MONTH")) {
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
            ++i;
            continue;
        }
        if (!ok) {
            if (j >= text.size())
                break;
            return fail(1861);
        }
    }
    while (j < text.size() && text.at(j).isSpace())
        ++j;
    if (j != text.size())
        return fail(1830);
    if (twelve && pm && h < 12)
        h += 12;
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
    out = join(d, h * 3600 + m * 60 + s);
    return true;
}

QString numberText(double d)
{
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qlonglong(d));
    QString s = QString::number(d, 'g', 15);
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

double decimalRound(double x, int places, bool truncate);

// A number through an Oracle number format model of the elements 9, 0, the
// group separators ',' and G, the decimal point '.' and D (American
// characters), with the FM modifier in front. false for any other model
// (ORA-01481). Without FM the text is as wide as the model plus one place
// for the sign; a value too wide for the model is all '#'.
bool formatNumberModel(double x, const QString &model, QString &out)
{
    QString fmt = model.toUpper();
    const bool fm = fmt.startsWith(QLatin1String("FM"));
    if (fm)
        fmt.remove(0, 2);
    int point = -1;
    int decimals = 0;
    int integerSlots = 0;
    int firstZero = -1; // integer slot from which zeros show
    for (int i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt.at(i);
        if (c == QLatin1Char('.') || c == QLatin1Char('D')) {
            if (point >= 0)
                return false;
            point = i;
        } else if (c == QLatin1Char('9') || c == QLatin1Char('0')) {
            if (point >= 0) {
                ++decimals;
            } else {
                if (c == QLatin1Char('0') && firstZero < 0)
                    firstZero = integerSlots;
                ++integerSlots;
            }
        } else if (c == QLatin1Char(',') || c == QLatin1Char('G')) {
            if (point >= 0)
                return false;
        } else {
            return false;
        }
    }
    const double rounded = decimalRound(std::fabs(x), decimals, false);
    QString digits = QString::number(rounded, 'f', decimals);
    QString whole = digits.section(QLatin1Char('.'), 0, 0);
    QString fraction = decimals > 0 ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    if (whole == QLatin1String("0") && decimals > 0)
        whole.clear(); // 0.5 through 9.99 is " .50"; 0 through 999 is "   0"
    if (whole.size() > integerSlots) {
        out = QString(fmt.size() + (fm ? 0 : 1), QLatin1Char('#'));
        return true;
    }
    // Integer slots right to left, then the model's characters in order.
    QString text;
    int slot = integerSlots; // slots still to fill, counting from the right
    bool shown = false;
    const int firstShown = integerSlots - int(whole.size());
    int fractionAt = 0;
    for (int i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt.at(i);
        if (i > point && point >= 0) {
            if (c == QLatin1Char('9') || c == QLatin1Char('0'))
                text += fraction.at(fractionAt++);
            continue;
        }
        if (i == point) {
            text += QLatin1Char('.');
            continue;
        }
        if (c == QLatin1Char('9') || c == QLatin1Char('0')) {
            const int index = integerSlots - slot; // 0-based from the left
            --slot;
            if (index >= firstShown) {
                text += whole.at(index - firstShown);
                shown = true;
            } else if (firstZero >= 0 && index >= firstZero) {
                text += QLatin1Char('0');
                shown = true;
            } else {
                text += QLatin1Char(' ');
            }
        } else {
            text += shown ? QLatin1Char(',') : QLatin1Char(' ');
        }
    }
    if (fm && decimals > 0) {
        // FM drops the trailing zeros that 9s of the fraction gave.
        int end = text.size();
        for (int i = fmt.size() - 1; i > point && fmt.at(i) == QLatin1Char('9') && text.at(end - 1) == QLatin1Char('0'); --i)
            --end;
        text.truncate(end);
    }
    const bool negative = x < 0 && (rounded != 0);
    // The sign goes just before the first character shown.
    int lead = 0;
    while (lead < text.size() && text.at(lead) == QLatin1Char(' '))
        ++lead;
    text.insert(lead, negative ? QLatin1Char('-') : QLatin1Char(' '));
    if (fm)
        text = text.trimmed();
    out = text;
    return true;
}

// ---------------------------------------------------------------- functions

void fnRaise(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int code = std::abs(sqlite3_value_int(argv[0]));
    const QByteArray msg = QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(textArg(argv[1])).toUtf8();
    sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
}

void resultVariant(sqlite3_context *ctx, const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
        sqlite3_result_int64(ctx, v.toLongLong());
        return;
    case QMetaType::Double:
        sqlite3_result_double(ctx, v.toDouble());
        return;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        resultText(ctx, v.toString());
        return;
    default:
        sqlite3_result_null(ctx);
    }
}

void fnSessionGet(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    resultVariant(ctx, handleOf(ctx).variables.value(textArg(argv[0]).toUpper()));
}

void fnSessionSet(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QVariant value = valueOf(argv[1]);
    handleOf(ctx).variables.insert(textArg(argv[0]).toUpper(), value);
    resultVariant(ctx, value);
}

void fnUser(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, handleOf(ctx).user);
}

void fnSysdate(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_double(ctx, statementClock(handleOf(ctx)));
}

void fnUpper(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(argv[0]).toUpper());
}

void fnLower(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(argv[0]).toLower());
}

void fnInitcap(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    QString s = textArg(argv[0]).toLower();
    bool start = true;
    for (QChar &c : s) {
        if (c.isLetterOrNumber()) {
            if (start)
                c = c.toUpper();
            start = false;
        } else {
            start = true;
        }
    }
    resultText(ctx, s);
}

void fnDateText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    double d;
    if (!numberArg(ctx, argv[0], d))
        return;
    resultText(ctx, formatDate(d, nlsDateFormat(handleOf(ctx))));
}

void fnNumberText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
        return resultText(ctx, textArg(argv[0]));
    resultText(ctx, numberText(sqlite3_value_double(argv[0])));
}

void fnToChar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const bool date = sqlite3_value_int(argv[2]) != 0;
    if (date) {
        double d;
        if (!numberArg(ctx, argv[0], d))
            return;
        resultText(ctx, formatDate(d, isNull(argv[1]) ? nlsDateFormat(handleOf(ctx)) : textArg(argv[1])));
        return;
    }
    const int type = sqlite3_value_numeric_type(argv[0]);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
        return resultText(ctx, textArg(argv[0]));
    if (isNull(argv[1]))
        return resultText(ctx, numberText(sqlite3_value_double(argv[0])));
    QString text;
    if (!formatNumberModel(sqlite3_value_double(argv[0]), textArg(argv[1]), text))
        return oraError(ctx, 1481, "invalid number format model");
    resultText(ctx, text);
}

void fnToDate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
    const QString text = textArg(argv[0]).trimmed();
    double d = 0;
    bool ok;
    int error = 1861;
    if (argc > 1 && !isNull(argv[1])) {
        ok = parseDate(text, textArg(argv[1]), d, &error);
    } else {
        ok = parseDate(text, nlsDateFormat(handleOf(ctx)) + QStringLiteral(" HH24:MI:SS"), d) || parseDate(text, QStringLiteral("YYYY-MM-DD HH24:MI:SS"), d);
    }
    if (!ok) {
        static const QHash<int, const char *> texts {
            {1830, "date format picture ends before converting entire input string"},
            {1843, "not a valid month"},
            {1847, "day of month must be between 1 and last day of month"},
            {1850, "hour must be between 0 and 23"},
            {1851, "minutes must be between 0 and 59"},
            {1852, "seconds must be between 0 and 59"},
        };
        return oraError(ctx, error, texts.value(error, "literal does not match format string"));
    }
    sqlite3_result_double(ctx, d);
}

void fnToNumber(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    double d;
    if (!numberArg(ctx, argv[0], d))
        return;
    resultNumber(ctx, d);
}

// A value where Oracle wants a number: numbers pass as they are, text is
// read as a number (ORA-01722 when it is not one).
void fnNum(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_result_value(ctx, argv[0]);
    default:
        break;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && sqlite3_value_bytes(argv[0]) == 0)
        return sqlite3_result_null(ctx); // the empty string is NULL
    double d;
    if (!numberArg(ctx, argv[0], d))
        return;
    resultNumber(ctx, d);
}

// Rounds or truncates x at `places` decimals (negative: left of the point)
// as Oracle's decimal NUMBER does: on the shortest decimal that reads back
// as x (so 1.005 is 1.005, not 1.00499...), half away from zero.
double decimalRound(double x, int places, bool truncate)
{
    if (!std::isfinite(x) || x == 0)
        return x;
    places = std::clamp(places, -400, 400);
    char digits[40];
    std::snprintf(digits, sizeof digits, "%.15e", std::fabs(x));
    // digits: d.ddddddddddddddde[+-]xx, 16 significant digits; take the
    // shortest that reads back as |x|, which is what the value was written as.
    for (int n = 1; n <= 17; ++n) {
        char trial[40];
        std::snprintf(trial, sizeof trial, "%.*e", n - 1, std::fabs(x));
        if (std::strtod(trial, nullptr) == std::fabs(x)) {
            std::snprintf(digits, sizeof digits, "%s", trial);
            break;
        }
    }
    const char *e = std::strchr(digits, 'e');
    const int exponent = std::atoi(e + 1);
    std::string mantissa;
    for (const char *c = digits; c != e; ++c)
        if (*c != '.')
            mantissa += *c;
    // Digit i of the mantissa has the weight 10^(exponent - i); keep those
    // whose weight is at least 10^-places.
    const int keep = exponent + places + 1;
    if (keep >= int(mantissa.size()))
        return x;
    if (keep < 0)
        return 0 * x;
    bool up = !truncate && mantissa[size_t(keep)] >= '5';
    std::string kept = mantissa.substr(0, size_t(keep));
    int exp10 = exponent;
    if (up) {
        int i = int(kept.size()) - 1;
        for (; i >= 0 && kept[size_t(i)] == '9'; --i)
            kept[size_t(i)] = '0';
        if (i >= 0) {
            ++kept[size_t(i)];
        } else {
            kept.insert(kept.begin(), '1');
            ++exp10;
        }
    }
    if (kept.empty())
        return 0 * x;
    const std::string text = kept.substr(0, 1) + "." + kept.substr(1) + "e" + std::to_string(exp10);
    const double r = std::strtod(text.c_str(), nullptr);
    return x < 0 ? -r : r;
}

void roundOrTrunc(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool truncate)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    double x, n = 0;
    if (!numberArg(ctx, argv[0], x) || (argc > 1 && !numberArg(ctx, argv[1], n)))
        return;
    resultNumber(ctx, decimalRound(x, int(std::trunc(n)), truncate));
}

// The right side of a division: itself, or ORA-01476 when it is zero.
void fnDivisor(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    double d;
    if (!numberArg(ctx, argv[0], d))
        return;
    if (d == 0)
        return oraError(ctx, 1476, "divisor is equal to zero");
    sqlite3_result_value(ctx, argv[0]);
}

void fnTrunc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    roundOrTrunc(ctx, argc, argv, true);
}

void fnRound(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    roundOrTrunc(ctx, argc, argv, false);
}

// The periods of Oracle's ROUND and TRUNC of a date: the start of the period
// holding the date and of the next one, and where rounding goes up.
struct Period
{
    double start = 0;
    double next = 0;
    double roundUpFrom = 0;
};

// First day of the week: Sunday, as in the territories the host serves.
constexpr int kFirstWeekDay = 7; // Qt: Monday 1 ... Sunday 7

bool datePeriod(const QString &unit, double x, Period &out)
{
    const Parts p = split(x);
    const QDate d = p.date;
    const auto day = [](const QDate &date) { return join(date, 0); };
    const auto days = [&](const QDate &from, int length) {
        out.start = day(from);
        out.next = out.start + length;
        out.roundUpFrom = out.start + length / 2.0;
    };
    const QString u = unit.toUpper();
    if (u == QLatin1String("CC") || u == QLatin1String("SCC")) {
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
            return jan4.addDays(1 - jan4.dayOfWeek());
        };
        int year = d.year() + 1;
        while (isoStart(year) > d)
            --year;
        out.start = day(isoStart(year));
        out.next = day(isoStart(year + 1));
        out.roundUpFrom = day(QDate(year, 7, 1));
    } else if (u == QLatin1String("Q")) {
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
        days(jan1.addDays(jan1.daysTo(d) / 7 * 7), 7);
    } else if (u == QLatin1String("IW")) {
        days(d.addDays(1 - d.dayOfWeek()), 7);
    } else if (u == QLatin1String("W")) {
        const QDate first(d.year(), d.month(), 1);
        days(first.addDays(first.daysTo(d) / 7 * 7), 7);
    } else if (u == QLatin1String("DDD") || u == QLatin1String("DD") || u == QLatin1String("J")) {
        days(d, 1);
    } else if (u == QLatin1String("DAY") || u == QLatin1String("DY") || u == QLatin1String("D")) {
        days(d.addDays(-((d.dayOfWeek() - kFirstWeekDay + 7) % 7)), 7);
    } else if (u == QLatin1String("HH") || u == QLatin1String("HH12") || u == QLatin1String("HH24")) {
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
    if (!datePeriod(argc > 1 ? textArg(argv[1]) : QStringLiteral("DD"), x, period))
        return oraError(ctx, 1821, "date format not recognized");
    const Parts at = split(x);
    const double whole = join(at.date, at.seconds); // whole seconds, as Oracle's DATE
    const double r = !truncate && whole >= period.roundUpFrom - 1e-9 ? period.next : period.start;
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

template<double (*F)(double)>
void fnUnaryMath(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    double x;
    if (!numberArg(ctx, argv[0], x))
        return;
    const double r = F(x);
    if (std::isnan(r)) {
        const QByteArray text = "argument '" + QByteArray::number(x, 'g', 15) + "' is out of range";
        return oraError(ctx, 1428, text.constData());
    }
    if (r == std::floor(r) && std::fabs(r) < 9e15)
        sqlite3_result_int64(ctx, sqlite3_int64(r));
    else
        sqlite3_result_double(ctx, r);
}

double signOf(double x)
{
    return x > 0 ? 1 : x < 0 ? -1
                             : 0;
}
double ceilOf(double x)
{
    return std::ceil(x);
}
double floorOf(double x)
{
    return std::floor(x);
}
double sqrtOf(double x)
{
    return std::sqrt(x);
}

void fnMod(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    double a, b;
    if (!numberArg(ctx, argv[0], a) || !numberArg(ctx, argv[1], b))
        return;
    const double r = b == 0 ? a : a - b * std::trunc(a / b);
    if (r == std::floor(r) && std::fabs(r) < 9e15)
        sqlite3_result_int64(ctx, sqlite3_int64(r));
    else
        sqlite3_result_double(ctx, r);
}

void fnPower(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    double a, b;
    if (!numberArg(ctx, argv[0], a) || !numberArg(ctx, argv[1], b))
        return;
    sqlite3_result_double(ctx, std::pow(a, b));
}

void fnInstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]), sub = textArg(argv[1]);
    int pos = argc > 2 ? sqlite3_value_int(argv[2]) : 1;
    const int occurrence = argc > 3 ? sqlite3_value_int(argv[3]) : 1;
    if (pos == 0 || occurrence < 1)
        return sqlite3_result_int(ctx, 0);
    int found = 0;
    qsizetype at = -1;
    if (pos > 0) {
        at = pos - 2;
        for (int k = 0; k < occurrence; ++k) {
            at = s.indexOf(sub, at + 1);
            if (at < 0)
                break;
        }
    } else {
        at = s.size() + pos + 1;
        for (int k = 0; k < occurrence; ++k) {
            at = s.lastIndexOf(sub, at - 1);
            if (at < 0)
                break;
        }
    }
    found = at < 0 ? 0 : int(at) + 1;
    sqlite3_result_int(ctx, found);
}

void fnAddMonths(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    double x;
    if (!numberArg(ctx, argv[0], x))
        return;
    const int n = sqlite3_value_int(argv[1]);
    const Parts p = split(x);
    const bool lastDay = p.date.day() == p.date.daysInMonth();
    const QDate first = QDate(p.date.year(), p.date.month(), 1).addMonths(n);
    const int day = lastDay ? first.daysInMonth() : std::min(p.date.day(), first.daysInMonth());
    sqlite3_result_double(ctx, join(QDate(first.year(), first.month(), day), p.seconds));
}

void fnLastDay(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    double x;
    if (!numberArg(ctx, argv[0], x))
        return;
    const Parts p = split(x);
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
    const int months = (pa.date.year() - pb.date.year()) * 12 + pa.date.month() - pb.date.month();
    const bool whole = pa.date.day() == pb.date.day() || (pa.date.day() == pa.date.daysInMonth() && pb.date.day() == pb.date.daysInMonth());
    if (whole)
        return sqlite3_result_double(ctx, months);
    const double days = (pa.date.day() + pa.seconds / 86400.0) - (pb.date.day() + pb.seconds / 86400.0);
    sqlite3_result_double(ctx, months + days / 31.0);
}

void pad(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool left)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]);
    const int n = sqlite3_value_int(argv[1]);
    const QString fill = argc > 2 ? textArg(argv[2]) : QStringLiteral(" ");
    if (n <= 0 || fill.isEmpty())
        return sqlite3_result_null(ctx);
    if (s.size() >= n)
        return resultText(ctx, s.left(n));
    QString padding;
    while (padding.size() < n - s.size())
        padding += fill;
    padding.truncate(n - s.size());
    resultText(ctx, left ? padding + s : s + padding);
}

void fnLpad(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    pad(ctx, argc, argv, true);
}

void fnRpad(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    pad(ctx, argc, argv, false);
}

} // namespace

void registerFunctions(kevra_db_handle &h)
{
    struct Def
    {
        const char *name;
        int args;
        void (*fn)(sqlite3_context *, int, sqlite3_value **);
        bool deterministic;
    };
    static const Def defs[] = {
        {"gw_raise", 2, fnRaise, false},
        {"gw_session_get", 1, fnSessionGet, false},
        {"gw_session_set", 2, fnSessionSet, false},
        {"gw_user", 0, fnUser, false},
        {"gw_sysdate", 0, fnSysdate, false},
        {"upper", 1, fnUpper, true},
        {"lower", 1, fnLower, true},
        {"gw_initcap", 1, fnInitcap, true},
        {"gw_date_text", 1, fnDateText, false},
        {"gw_number_text", 1, fnNumberText, true},
        {"gw_to_char", 3, fnToChar, false},
        {"gw_to_date", 1, fnToDate, false},
        {"gw_to_date", 2, fnToDate, true},
        {"gw_to_number", 1, fnToNumber, true},
        {"gw_num", 1, fnNum, true},
        {"gw_trunc", 2, fnTrunc, true},
        {"gw_divisor", 1, fnDivisor, true},
        {"gw_round", 1, fnRound, true},
        {"gw_round", 2, fnRound, true},
        {"gw_trunc_date", 1, fnTruncDate, true},
        {"gw_trunc_date", 2, fnTruncDate, true},
        {"gw_round_date", 1, fnRoundDate, true},
        {"gw_round_date", 2, fnRoundDate, true},
        {"gw_sign", 1, fnUnaryMath<signOf>, true},
        {"gw_ceil", 1, fnUnaryMath<ceilOf>, true},
        {"gw_floor", 1, fnUnaryMath<floorOf>, true},
        {"gw_sqrt", 1, fnUnaryMath<sqrtOf>, true},
        {"gw_mod", 2, fnMod, true},
        {"gw_power", 2, fnPower, true},
        {"gw_instr", 2, fnInstr, true},
        {"gw_instr", 3, fnInstr, true},
        {"gw_instr", 4, fnInstr, true},
        {"gw_add_months", 2, fnAddMonths, true},
        {"gw_last_day", 1, fnLastDay, true},
        {"gw_months_between", 2, fnMonthsBetween, true},
        {"gw_lpad", 2, fnLpad, true},
        {"gw_lpad", 3, fnLpad, true},
        {"gw_rpad", 2, fnRpad, true},
        {"gw_rpad", 3, fnRpad, true},
    };
    for (const Def &d : defs) {
        const int flags = SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(sqliteOf(h), d.name, d.args, flags, &h, d.fn, nullptr, nullptr, nullptr);
    }
}

} // namespace db::sql
