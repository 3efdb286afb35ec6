// Oracle's numbers on SQLite beyond arithmetic (functions_arithmetic): the
// text of a number with and without a format model, TO_NUMBER, ROUND and
// TRUNC at decimal places, MOD, POWER, SIGN, CEIL, FLOOR and SQRT.

#include "db/sqlite/functions_p.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace db::sql::fn {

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

namespace {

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

// A number as text: integers with every digit, reals as numberText()
// writes them, text (a number beyond the integers' range carries its
// digits so) as it is.
QString plainNumberText(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return numberText(sqlite3_value_double(v));
    default:
        return textArg(v);
    }
}

void fnNumberText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, plainNumberText(argv[0]));
}

void fnToChar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const bool date = sqlite3_value_int(argv[2]) != 0;
    if (date || !isNull(argv[1])) {
        double d;
        if (!numberOrNull(ctx, argv[0], d))
            return;
        if (date)
            return resultText(ctx, formatDate(d, isNull(argv[1]) ? nlsDateFormat(handleOf(ctx)) : textArg(argv[1])));
        QString text;
        if (!formatNumberModel(d, textArg(argv[1]), text))
            return oraError(ctx, 1481, "invalid number format model");
        return resultText(ctx, text);
    }
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, plainNumberText(argv[0]));
}

// A value where Oracle wants a number (and TO_NUMBER): numbers pass as
// they are, text is read as a number, exactly (ORA-01722 when it is not
// one); the empty string is NULL.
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
        return sqlite3_result_null(ctx);
    resultNumberOfText(ctx, textArg(argv[0]));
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

void fnTrunc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    roundOrTrunc(ctx, argc, argv, true);
}

void fnRound(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    roundOrTrunc(ctx, argc, argv, false);
}

template<double (*F)(double)>
void fnUnaryMath(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double x;
    if (!numberOrNull(ctx, argv[0], x))
        return;
    const double r = F(x);
    if (std::isnan(r)) {
        const QByteArray text = "argument '" + numberText(x).toUtf8() + "' is out of range";
        return oraError(ctx, 1428, text.constData());
    }
    resultNumber(ctx, r);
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
    resultNumber(ctx, b == 0 ? a : a - b * std::trunc(a / b));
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

const Def defs[] = {
    {"gw_number_text", 1, fnNumberText, true},
    {"gw_to_char", 3, fnToChar, false},
    {"gw_to_number", 1, fnNum, true},
    {"gw_num", 1, fnNum, true},
    {"gw_trunc", 2, fnTrunc, true},
    {"gw_round", 1, fnRound, true},
    {"gw_round", 2, fnRound, true},
    {"gw_sign", 1, fnUnaryMath<signOf>, true},
    {"gw_ceil", 1, fnUnaryMath<ceilOf>, true},
    {"gw_floor", 1, fnUnaryMath<floorOf>, true},
    {"gw_sqrt", 1, fnUnaryMath<sqrtOf>, true},
    {"gw_mod", 2, fnMod, true},
    {"gw_power", 2, fnPower, true},
};

} // namespace

std::span<const Def> numberFunctions()
{
    return defs;
}

} // namespace db::sql::fn
