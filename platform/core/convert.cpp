#include "core/convert.h"

#include "core/errors.h"

#include <QLocale>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace core {

namespace {

QString notAFloat(const QString &text)
{
    return QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(text);
}

} // namespace

bool tryStrToFloat(const QString &text, double &value, const FormatSettings &settings)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    QString normalized;
    normalized.reserve(s.size());
    int i = 0;
    const int n = int(s.size());
    if (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))
        normalized += s[i++];
    int digits = 0;
    bool decimalSeen = false;
    for (; i < n; ++i) {
        const QChar c = s[i];
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            normalized += c;
            ++digits;
        } else if (c == settings.decimalSeparator && !decimalSeen) {
            normalized += QLatin1Char('.');
            decimalSeen = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        normalized += QLatin1Char('e');
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            normalized += s[i++];
        int expDigits = 0;
        for (; i < n && s[i].unicode() >= '0' && s[i].unicode() <= '9'; ++i, ++expDigits)
            normalized += s[i];
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    bool ok = false;
    const double parsed = QLocale::c().toDouble(normalized, &ok);
    if (!ok || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

double strToFloat(const QString &text, const FormatSettings &settings)
{
    double value = 0;
    if (!tryStrToFloat(text, value, settings))
        throw ConversionError(notAFloat(text));
    return value;
}

double strToFloat(const QString &text)
{
    return strToFloat(text, formatSettings());
}

bool tryStrToInt(const QString &text, int &value)
{
    const QString s = text.trimmed();
    bool ok = false;
    const int parsed = s.toInt(&ok, 10);
    if (!ok)
        return false;
    value = parsed;
    return true;
}

int strToInt(const QString &text)
{
    int value = 0;
    if (!tryStrToInt(text, value))
        throw ConversionError(QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
    return value;
}

QString floatToStr(double value, const FormatSettings &settings)
{
    QString text;
    floatToStr(value, text, settings);
    return text;
}

void floatToStr(double value, QString &text, const FormatSettings &settings)
{
    if (std::isnan(value)) {
        text = QStringLiteral("NAN");
        return;
    }
    if (std::isinf(value)) {
        text = value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
        return;
    }
    // Whole numbers below 10^15 (counts, codes, box numbers) are their digits.
    if (value == std::trunc(value) && std::fabs(value) < 1e15 && !(value == 0 && std::signbit(value))) {
        char digits[24];
        int n = 0;
        quint64 whole = quint64(std::fabs(value));
        do {
            digits[n++] = char('0' + whole % 10);
            whole /= 10;
        } while (whole > 0);
        text.resize(n + (value < 0 ? 1 : 0));
        QChar *out = text.data();
        if (value < 0)
            *out++ = QLatin1Char('-');
        while (n > 0)
            *out++ = QLatin1Char(digits[--n]);
        return;
    }
    // 15 significant digits, as the classic general format does.
    text = QLocale::c().toString(value, 'g', 15);
    if (text.contains(QLatin1Char('e'))) {
        text.replace(QLatin1String("e+"), QLatin1String("E+"));
        text.replace(QLatin1String("e-"), QLatin1String("E-"));
    }
    text.replace(QLatin1Char('.'), settings.decimalSeparator);
}

namespace {

struct Section
{
    QString prefix;
    QString suffix;
    int minIntegerDigits = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouping = false;
    bool hasPlaceholders = false;
};

// Splits on ';' outside quotes.
QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

Section parseSection(const QString &text)
{
    Section section;
    bool inDecimals = false;
    bool placeholdersEnded = false;
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (section.hasPlaceholders ? section.suffix : section.prefix) += c;
            continue;
        }
        const bool placeholder = c == QLatin1Char('0') || c == QLatin1Char('#');
        const bool structural = placeholder || c == QLatin1Char('.') || c == QLatin1Char(',');
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (structural && !placeholdersEnded) {
            section.hasPlaceholders = section.hasPlaceholders || placeholder;
            if (c == QLatin1Char('.')) {
                inDecimals = true;
            } else if (c == QLatin1Char(',')) {
                if (!inDecimals)
                    section.grouping = true;
            } else if (inDecimals) {
                ++section.maxDecimals;
                if (c == QLatin1Char('0'))
                    section.minDecimals = section.maxDecimals;
            } else if (c == QLatin1Char('0')) {
                ++section.minIntegerDigits;
            }
        } else {
            if (section.hasPlaceholders)
                placeholdersEnded = true;
            (section.hasPlaceholders ? section.suffix : section.prefix) += c;
        }
    }
    return section;
}

// The text QLocale::c().toString(magnitude, 'f', decimals) gives: the exact
// value of the double rounded to the decimals, half away from zero. Numbers
// of the usual sizes are done with integers on the stack; the rest through
// QLocale.
class FixedDigits
{
public:
    FixedDigits(double magnitude, int decimals);
    QLatin1StringView text() const
    {
        return m_long.isEmpty() ? QLatin1StringView(m_short, m_length) : QLatin1StringView(m_long);
    }
    // The digits before the decimal point, and those after it (none when
    // there is no point).
    QLatin1StringView integerPart() const
    {
        const QLatin1StringView all = text();
        return m_point < 0 ? all : all.first(m_point);
    }
    QLatin1StringView fractionPart() const
    {
        const QLatin1StringView all = text();
        return m_point < 0 ? QLatin1StringView() : all.sliced(m_point + 1);
    }
    int decimals() const { return m_decimals; }

private:
    char m_short[48];
    int m_length = 0;
    int m_point = -1; // index of '.', or -1
    int m_decimals = 0;
    QByteArray m_long;
};

FixedDigits::FixedDigits(double magnitude, int decimals)
{
    static constexpr quint64 kPowers[] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL,
                                          10000000ULL, 100000000ULL, 1000000000ULL};
    constexpr int kMaxFastDecimals = 9;
    m_decimals = decimals;
    if (!(magnitude >= 0) || decimals < 0 || decimals > kMaxFastDecimals || !(magnitude < 1e18 / double(kPowers[decimals]))) {
        m_long = QLocale::c().toString(magnitude, 'f', decimals).toLatin1();
        m_point = int(m_long.indexOf('.'));
        return;
    }

    // magnitude = mantissa * 2^exponent, exactly.
    const quint64 bits = std::bit_cast<quint64>(magnitude);
    const int biased = int((bits >> 52) & 0x7ff);
    quint64 mantissa = bits & ((quint64(1) << 52) - 1);
    int exponent = -1074;
    if (biased != 0) {
        mantissa |= quint64(1) << 52;
        exponent = biased - 1075;
    }
    const quint64 power = kPowers[decimals];
    quint64 scaled = 0; // magnitude * 10^decimals, rounded
    if (exponent >= 0) {
        scaled = (mantissa << exponent) * power; // a whole number below 1e18
    } else {
        const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * power; // below 2^83
        const int shift = -exponent;
        if (shift < 128) {
            const unsigned __int128 one = 1;
            scaled = quint64(product >> shift);
            const unsigned __int128 rest = product & ((one << shift) - 1);
            if (rest >= (one << (shift - 1)))
                ++scaled;
        }
    }

    char *const text = m_short;
    int &length = m_length;
    char reversed[24];
    int count = 0;
    quint64 whole = scaled / power;
    do {
        reversed[count++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    while (count > 0)
        text[length++] = reversed[--count];
    if (decimals > 0) {
        m_point = length;
        text[length++] = '.';
        quint64 fraction = scaled % power;
        for (int i = decimals - 1; i >= 0; --i) {
            text[length + i] = char('0' + fraction % 10);
            fraction /= 10;
        }
        length += decimals;
    }
}

// Writes the section's text into `result`, after `lead` characters kept
// free at its start.
void applySection(const Section &section, const FixedDigits &fixed, const FormatSettings &settings, QString &result,
                  qsizetype lead = 0)
{
    QLatin1StringView integerPart = fixed.integerPart();
    QLatin1StringView fraction;
    if (section.maxDecimals > 0)
        fraction = fixed.fractionPart();
    while (fraction.size() > section.minDecimals && fraction.back() == '0')
        fraction.chop(1);
    if (integerPart.size() == 1 && integerPart.front() == '0' && section.minIntegerDigits == 0)
        integerPart = QLatin1StringView();
    const bool grouping = section.grouping && settings.thousandSeparator != QChar();
    const qsizetype padding = qMax<qsizetype>(0, section.minIntegerDigits - integerPart.size());
    const qsizetype integerDigits = integerPart.size() + padding;

    const qsizetype separators = grouping && integerDigits > 0 ? (integerDigits - 1) / 3 : 0;
    result.resize(lead + section.prefix.size() + integerDigits + separators + (fraction.isEmpty() ? 0 : fraction.size() + 1) + section.suffix.size());
    QChar *out = result.data() + lead;
    for (const QChar c : section.prefix)
        *out++ = c;
    for (qsizetype i = 0; i < integerDigits; ++i) {
        if (grouping && i > 0 && (integerDigits - i) % 3 == 0)
            *out++ = settings.thousandSeparator;
        *out++ = i < padding ? QLatin1Char('0') : QLatin1Char(integerPart[i - padding]);
    }
    if (!fraction.isEmpty()) {
        *out++ = settings.decimalSeparator;
        for (const char c : fraction)
            *out++ = QLatin1Char(c);
    }
    for (const QChar c : section.suffix)
        *out++ = c;
}

// The text of a section for the magnitude; `fixed` holds its digits when
// they were already worked out with the section's decimals.
void applySection(const Section &section, double magnitude, const FixedDigits &fixed, const FormatSettings &settings,
                  QString &result, qsizetype lead = 0)
{
    if (fixed.decimals() == section.maxDecimals)
        applySection(section, fixed, settings, result, lead);
    else
        applySection(section, FixedDigits(magnitude, section.maxDecimals), settings, result, lead);
}

// Whether the digits print as zero.
bool roundsToZero(double magnitude, const FixedDigits &digits)
{
    if (!std::isfinite(magnitude))
        return false;
    for (const char c : digits.text()) {
        if (c >= '1' && c <= '9')
            return false;
    }
    return true;
}

// A picture format taken apart once; reports format the same few pictures
// over and over.
struct Picture
{
    QString format;
    QStringList texts;
    QList<Section> sections;
};

const Picture &picture(const QString &format)
{
    constexpr size_t kKept = 16;
    thread_local std::vector<std::unique_ptr<Picture>> kept;
    for (const auto &p : kept) {
        if ((p->format.constData() == format.constData() && p->format.size() == format.size()) || p->format == format)
            return *p;
    }
    auto parsed = std::make_unique<Picture>();
    parsed->format = format;
    parsed->texts = splitSections(format);
    for (const QString &text : parsed->texts)
        parsed->sections << parseSection(text);
    if (kept.size() >= kKept)
        kept.erase(kept.begin());
    kept.push_back(std::move(parsed));
    return *kept.back();
}

} // namespace

QString formatFloat(const QString &format, double value, const FormatSettings &settings)
{
    QString text;
    formatFloat(format, value, text, settings);
    return text;
}

void formatFloat(const QString &format, double value, QString &text, const FormatSettings &settings)
{
    if (format.isEmpty()) {
        floatToStr(value, text, settings);
        return;
    }
    const Picture &p = picture(format);
    const QStringList &texts = p.texts;
    const QList<Section> &sections = p.sections;
    const double magnitude = std::fabs(value);
    const FixedDigits digits(magnitude, sections.first().maxDecimals);
    const bool zero = roundsToZero(magnitude, digits);
    if (zero) {
        applySection(sections.size() >= 3 && !texts[2].isEmpty() ? sections[2] : sections[0], magnitude, digits,
                     settings, text);
    } else if (value < 0) {
        if (sections.size() >= 2 && !texts[1].isEmpty()) {
            applySection(sections[1], magnitude, digits, settings, text);
        } else {
            applySection(sections[0], magnitude, digits, settings, text, 1);
            text[0] = QLatin1Char('-');
        }
    } else {
        applySection(sections[0], magnitude, digits, settings, text);
    }
}

QString formatDateTime(const QString &format, DateTime value, const FormatSettings &settings)
{
    const QDateTime dt = toQDateTime(value);
    const QDate date = dt.date();
    const QTime time = dt.time();
    QString out;
    bool afterHour = false;
    const int n = int(format.size());
    int i = 0;
    auto run = [&](QChar c) {
        int count = 0;
        while (i + count < n && format[i + count].toLower() == c)
            ++count;
        return count;
    };
    while (i < n) {
        const QChar c = format[i];
        const QChar lower = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int j = i + 1;
            while (j < n && format[j] != c)
                out += format[j++];
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('/')) {
            out += settings.dateSeparator;
            ++i;
            continue;
        }
        int count = run(lower);
        if (lower == QLatin1Char('d')) {
            out += count >= 2 ? QString::number(date.day()).rightJustified(2, QLatin1Char('0'))
                              : QString::number(date.day());
        } else if (lower == QLatin1Char('m')) {
            count = qMin(count, 2);
            const int v = afterHour ? time.minute() : date.month();
            out += count >= 2 ? QString::number(v).rightJustified(2, QLatin1Char('0')) : QString::number(v);
            afterHour = false;
        } else if (lower == QLatin1Char('y')) {
            out += count <= 2 ? QString::number(date.year() % 100).rightJustified(2, QLatin1Char('0'))
                              : QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
        } else if (lower == QLatin1Char('h')) {
            count = qMin(count, 2);
            out += count >= 2 ? QString::number(time.hour()).rightJustified(2, QLatin1Char('0'))
                              : QString::number(time.hour());
            afterHour = true;
        } else if (lower == QLatin1Char('n')) {
            count = qMin(count, 2);
            out += count >= 2 ? QString::number(time.minute()).rightJustified(2, QLatin1Char('0'))
                              : QString::number(time.minute());
            afterHour = false;
        } else if (lower == QLatin1Char('s')) {
            count = qMin(count, 2);
            out += count >= 2 ? QString::number(time.second()).rightJustified(2, QLatin1Char('0'))
                              : QString::number(time.second());
        } else if (lower == QLatin1Char('z')) {
            count = count >= 3 ? 3 : 1;
            out += count == 3 ? QString::number(time.msec()).rightJustified(3, QLatin1Char('0'))
                              : QString::number(time.msec());
        } else {
            out += c;
            count = 1;
        }
        i += count;
    }
    return out;
}

QString dateToStr(DateTime value, const FormatSettings &settings)
{
    return formatDateTime(settings.shortDateFormat, value, settings);
}

QString dateTimeToStr(DateTime value, const FormatSettings &settings)
{
    QString text = dateToStr(value, settings);
    const QTime time = toQDateTime(value).time();
    if (time != QTime(0, 0))
        text += QLatin1Char(' ') + formatDateTime(settings.longTimeFormat, value, settings);
    return text;
}

bool holdsNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace core
