// Oracle's NUMBER arithmetic on SQLite: + - * / of gw_add, gw_sub, gw_mul
// (each of two or more terms, a chain of one operator being one call) and
// gw_div work on decimals, not on binary fractions, so 0.1 + 0.2 is the 0.3
// that the literal 0.3 is, and integers stay exact.
//
// A term is read as a decimal of at most 38 digits: an integer as it is, a
// real as the decimal of at most 15 digits that reads back as it (what the
// value was written as), text as Oracle reads a number. Sums, differences
// and products of decimals are exact; a quotient is rounded to 15
// significant digits, what a real carries. A result goes back as an integer
// when it is whole and fits 64 bits, as the text of its digits when it is
// whole and larger (up to 38 digits, beyond that ORA-01426), else as the
// real nearest to it. A real that no such decimal gives (a sum of binary
// fractions) is added as the real it is, so a SUM keeps what it was.

#include "db/sqlite/functions_p.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace db::sql::fn {

namespace {

using Int = __int128;

constexpr int kDigits = 38;
// Scales beyond this make coefficients too wide to line up; such values
// (tiny reals) are added as reals.
constexpr int kMaxScale = 40;

Int pow10(int n)
{
    Int r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

const Int kLimit = pow10(kDigits); // coefficients stay below 10^38

// coefficient * 10^-scale
struct Decimal
{
    Int coefficient = 0;
    int scale = 0;
};

Int magnitude(Int v)
{
    return v < 0 ? -v : v;
}

void normalize(Decimal &d)
{
    while (d.scale > 0 && d.coefficient % 10 == 0) {
        d.coefficient /= 10;
        --d.scale;
    }
}

// Oracle's number syntax: blanks around, a sign, digits with a point, an
// exponent. false when it is no number or has more than 38 digits.
bool parseDecimal(const QString &text, Decimal &out)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
        negative = t.at(i++) == QLatin1Char('-');
    Int coefficient = 0;
    int digits = 0, scale = 0;
    bool any = false, point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('.') && !point) {
            point = true;
            continue;
        }
        if (!c.isDigit() || c.unicode() > '9')
            break;
        any = true;
        if (coefficient == 0 && c == QLatin1Char('0')) {
            if (point)
                ++scale;
            continue;
        }
        if (++digits > kDigits)
            return false;
        coefficient = coefficient * 10 + (c.unicode() - '0');
        if (point)
            ++scale;
    }
    if (!any)
        return false;
    if (i < t.size() && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        bool ok = false;
        const int exponent = t.mid(i + 1).toInt(&ok);
        if (!ok || exponent > 200 || exponent < -200)
            return false;
        scale -= exponent;
        i = t.size();
    }
    if (i != t.size())
        return false;
    if (scale < 0) {
        if (digits - scale > kDigits)
            return false;
        coefficient *= pow10(-scale);
        scale = 0;
    }
    out = {negative ? -coefficient : coefficient, scale};
    normalize(out);
    return true;
}

// The decimal with the fewest places (at most 15 significant digits) that
// reads back as x: what a value written as a decimal was written as. false
// for a real that no such decimal gives (a sum of binary fractions, say).
bool shortDecimal(double x, Decimal &out)
{
    constexpr double kExact = 9007199254740992.0; // 2^53: larger reals are whole
    if (std::fabs(x) >= kExact) {
        if (!(std::fabs(x) < 1e38))
            return false;
        out = {Int(x), 0};
        return true;
    }
    double power = 1;
    for (int k = 0; k <= 22; ++k, power *= 10) {
        const double scaled = std::nearbyint(x * power);
        if (std::fabs(scaled) >= 1e15)
            break;
        if (scaled / power == x) {
            out = {Int(qint64(scaled)), k};
            return true;
        }
    }
    return false;
}

QString decimalText(const Decimal &d)
{
    QString digits;
    Int v = magnitude(d.coefficient);
    do {
        digits.prepend(QChar(char16_t(u'0' + int(v % 10))));
        v /= 10;
    } while (v != 0);
    if (d.scale > 0) {
        if (digits.size() <= d.scale)
            digits.prepend(QString(d.scale - digits.size(), QLatin1Char('0')));
        digits.insert(digits.size() - d.scale, QLatin1Char('.'));
        if (digits.startsWith(QLatin1String("0.")))
            digits.remove(0, 1); // Oracle writes .5
    }
    return d.coefficient < 0 ? QLatin1Char('-') + digits : digits;
}

double toReal(const Decimal &d)
{
    constexpr Int kExact = Int(1) << 53;
    if (magnitude(d.coefficient) < kExact && d.scale <= 22) {
        static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        return double(qint64(d.coefficient)) / powers[d.scale]; // correctly rounded
    }
    return std::strtod(decimalText(d).toLatin1().constData(), nullptr);
}

void resultDecimal(sqlite3_context *ctx, Decimal d)
{
    normalize(d);
    if (d.scale > 0)
        return sqlite3_result_double(ctx, toReal(d));
    if (d.coefficient >= Int(INT64_MIN) && d.coefficient <= Int(INT64_MAX))
        return sqlite3_result_int64(ctx, sqlite3_int64(d.coefficient));
    if (magnitude(d.coefficient) >= kLimit)
        return oraError(ctx, 1426, "numeric overflow");
    resultText(ctx, decimalText(d));
}

// How a term of the arithmetic reads: a decimal, a real that no short
// decimal gives (added as a real, as the value already is one), or no
// number (ORA-01722 is the result).
enum class Term {
    Decimal,
    Real,
    Fault
};

Term readTerm(sqlite3_context *ctx, sqlite3_value *v, Decimal &out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        out = {Int(sqlite3_value_int64(v)), 0};
        return Term::Decimal;
    case SQLITE_FLOAT:
        return shortDecimal(sqlite3_value_double(v), out) ? Term::Decimal : Term::Real;
    default:
        break;
    }
    const QString text = textArg(v);
    double real;
    if (parseDecimal(text, out))
        return Term::Decimal;
    if (readNumber(text, real))
        return Term::Real;
    oraError(ctx, 1722, "invalid number");
    return Term::Fault;
}

// a op b exactly; false when a coefficient would pass 38 digits.
bool combine(Decimal a, Decimal b, char op, Decimal &out)
{
    if (a.scale > kMaxScale || b.scale > kMaxScale)
        return false;
    if (op == '*') {
        if (__builtin_mul_overflow(a.coefficient, b.coefficient, &out.coefficient) || magnitude(out.coefficient) >= kLimit)
            return false;
        out.scale = a.scale + b.scale;
        return true;
    }
    Decimal &narrow = a.scale < b.scale ? a : b;
    const int widen = std::abs(a.scale - b.scale);
    if (__builtin_mul_overflow(narrow.coefficient, pow10(widen), &narrow.coefficient))
        return false;
    narrow.scale += widen;
    if (op == '-')
        b.coefficient = -b.coefficient;
    out.coefficient = a.coefficient + b.coefficient;
    out.scale = a.scale;
    return magnitude(out.coefficient) < kLimit;
}

template<char Op>
double apply(double x, double y)
{
    return Op == '+' ? x + y : Op == '-' ? x - y
                                         : x * y;
}

// The terms from `from` on folded into x as reals.
template<char Op>
void realFold(sqlite3_context *ctx, int argc, sqlite3_value **argv, int from, double x)
{
    for (int i = from; i < argc; ++i) {
        double y;
        if (!numberArg(ctx, argv[i], y))
            return;
        x = apply<Op>(x, y);
    }
    sqlite3_result_double(ctx, x);
}

// x1 op x2 op ... xn, left to right; NULL when any term is. Integers while
// they fit 64 bits, then decimals; from a term on that is a real no short
// decimal gives, or past 38 digits with a fraction (Oracle rounds there),
// reals.
template<char Op>
void fnArithmetic(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 2)
        return oraError(ctx, 909, "invalid number of arguments");
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    int i = 1;
    sqlite3_int64 whole = 0;
    const bool integers = sqlite3_value_type(argv[0]) == SQLITE_INTEGER;
    if (integers) {
        whole = sqlite3_value_int64(argv[0]);
        for (; i < argc && sqlite3_value_type(argv[i]) == SQLITE_INTEGER; ++i) {
            const sqlite3_int64 b = sqlite3_value_int64(argv[i]);
            sqlite3_int64 r;
            const bool overflow = Op == '+' ? __builtin_add_overflow(whole, b, &r) : Op == '-' ? __builtin_sub_overflow(whole, b, &r)
                                                                                               : __builtin_mul_overflow(whole, b, &r);
            if (overflow)
                break;
            whole = r;
        }
        if (i == argc)
            return sqlite3_result_int64(ctx, whole);
    }
    Decimal acc {Int(whole), 0};
    if (!integers) {
        switch (readTerm(ctx, argv[0], acc)) {
        case Term::Fault:
            return;
        case Term::Real:
            return realFold<Op>(ctx, argc, argv, 1, sqlite3_value_double(argv[0]));
        case Term::Decimal:
            break;
        }
    }
    for (; i < argc; ++i) {
        Decimal b, r;
        const Term term = readTerm(ctx, argv[i], b);
        if (term == Term::Fault)
            return;
        if (term == Term::Decimal && combine(acc, b, Op, r)) {
            acc = r;
            continue;
        }
        if (term == Term::Decimal && acc.scale == 0 && b.scale == 0)
            return oraError(ctx, 1426, "numeric overflow");
        return realFold<Op>(ctx, argc, argv, i, toReal(acc));
    }
    resultDecimal(ctx, acc);
}

// Division: ORA-01476 for a zero divisor; a whole quotient of integers
// exactly, any other rounded to 15 significant digits.
void fnDivide(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    double x, y;
    if (!numberArg(ctx, argv[0], x) || !numberArg(ctx, argv[1], y))
        return;
    if (y == 0)
        return oraError(ctx, 1476, "divisor is equal to zero");
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        const sqlite3_int64 a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        if (a % b == 0 && !(a == INT64_MIN && b == -1))
            return sqlite3_result_int64(ctx, a / b);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.14e", x / y);
    resultNumber(ctx, std::strtod(text, nullptr));
}

const Def defs[] = {
    {"gw_add", -1, fnArithmetic<'+'>, true},
    {"gw_sub", -1, fnArithmetic<'-'>, true},
    {"gw_mul", -1, fnArithmetic<'*'>, true},
    {"gw_div", 2, fnDivide, true},
};

} // namespace

void resultNumberOfText(sqlite3_context *ctx, const QString &text)
{
    Decimal d;
    double real;
    if (parseDecimal(text, d))
        return resultDecimal(ctx, d);
    if (readNumber(text, real)) // more digits than 38: rounded, as Oracle stores it
        return resultNumber(ctx, real);
    oraError(ctx, 1722, "invalid number");
}

std::span<const Def> arithmeticFunctions()
{
    return defs;
}

} // namespace db::sql::fn
