// SQL functions the gateway adds to every connection: the routine helpers
// (gw_raise, session variables, user, clock) and the Oracle functions that
// SQLite lacks. The common ones (NVL, DECODE, TRUNC of a date, ||) are
// rewritten to native expressions instead, so they cost nothing per row.

#include "core/convert.h"
#include "db/handle_p.h"

#include <QDate>
#include <QTime>

#include <cmath>

namespace db::sql {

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
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    int i = 0;
    while (i < fmt.size()) {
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
        } else if (take("YYYY")) {
            out += QStringLiteral("%1").arg(p.date.year(), 4, 10, QLatin1Char('0'));
        } else if (take("YY")) {
            out += two(p.date.year() % 100);
        } else if (take("MONTH")) {
            out += QLatin1String(monthNames[p.date.month() - 1]);
        } else if (take("MON")) {
            out += QLatin1String(monthNames[p.date.month() - 1]).left(3);
        } else if (take("MM")) {
            out += two(p.date.month());
        } else if (take("DD")) {
            out += two(p.date.day());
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

bool parseDate(const QString &text, const QString &format, double &out)
{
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
        } else if (take("YY")) {
            ok = number(2, year);
            year += 2000;
        } else if (take("MM")) {
            ok = number(2, month);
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
            return false;
        }
    }
    while (j < text.size() && text.at(j).isSpace())
        ++j;
    if (j != text.size())
        return false;
    if (twelve && pm && h < 12)
        h += 12;
    const QDate d(year, month, day);
    if (!d.isValid() || h > 23 || m > 59 || s > 59)
        return false;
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
        resultText(ctx, v.toString());
        return;
    default:
        sqlite3_result_null(ctx);
    }
}

QVariant valueOf(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(textArg(v));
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
    resultText(ctx, numberText(sqlite3_value_double(argv[0])));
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
    if (argc > 1 && !isNull(argv[1])) {
        ok = parseDate(text, textArg(argv[1]), d);
    } else {
        ok = parseDate(text, nlsDateFormat(handleOf(ctx)) + QStringLiteral(" HH24:MI:SS"), d) || parseDate(text, QStringLiteral("YYYY-MM-DD HH24:MI:SS"), d);
    }
    if (!ok)
        return oraError(ctx, 1861, "literal does not match format string");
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

void fnTrunc(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    double x, n;
    if (!numberArg(ctx, argv[0], x) || !numberArg(ctx, argv[1], n))
        return;
    const double scale = std::pow(10.0, std::trunc(n));
    sqlite3_result_double(ctx, std::trunc(x * scale + (x >= 0 ? 1e-9 : -1e-9)) / scale);
}

void fnTruncDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    double x;
    if (!numberArg(ctx, argv[0], x))
        return;
    const QString fmt = textArg(argv[1]).toUpper();
    Parts p = split(x);
    if (fmt == QLatin1String("DD") || fmt == QLatin1String("DDD") || fmt == QLatin1String("J")) {
        p.seconds = 0;
    } else if (fmt == QLatin1String("MM") || fmt == QLatin1String("MON") || fmt == QLatin1String("MONTH")) {
        p = Parts {QDate(p.date.year(), p.date.month(), 1), 0};
    } else if (fmt == QLatin1String("YYYY") || fmt == QLatin1String("YEAR") || fmt == QLatin1String("YY")) {
        p = Parts {QDate(p.date.year(), 1, 1), 0};
    } else if (fmt == QLatin1String("HH") || fmt == QLatin1String("HH24")) {
        p.seconds -= p.seconds % 3600;
    } else if (fmt == QLatin1String("MI")) {
        p.seconds -= p.seconds % 60;
    } else {
        return oraError(ctx, 1821, "date format not recognized");
    }
    sqlite3_result_double(ctx, join(p.date, p.seconds));
}

void fnRoundDate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    double x;
    if (!numberArg(ctx, argv[0], x))
        return;
    if (argc > 1 && textArg(argv[1]).toUpper() != QLatin1String("DD"))
        return oraError(ctx, 1821, "date format not recognized");
    sqlite3_result_double(ctx, std::floor(x + 0.5));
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
    if (std::isnan(r))
        return oraError(ctx, 1428, "argument is out of range");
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
        sqlite3_create_function_v2(h.db, d.name, d.args, flags, &h, d.fn, nullptr, nullptr, nullptr);
    }
}

} // namespace db::sql
