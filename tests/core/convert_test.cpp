#include "casename.h"
#include "core/convert.h"
#include "core/errors.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>

#include <cmath>
#include <iomanip>
#include <limits>
#include <random>
#include <vector>

namespace {

core::FormatSettings brazilian()
{
    core::FormatSettings settings;
    settings.decimalSeparator = QLatin1Char(',');
    settings.thousandSeparator = QLatin1Char('.');
    return settings;
}

struct FloatFormatCase
{
    const char *format;
    double value;
    const char *expected;
};

class FormatFloatTest : public testing::TestWithParam<FloatFormatCase>
{
};

TEST_P(FormatFloatTest, FormatsUnderBrazilianSettings)
{
    const auto &c = GetParam();
    EXPECT_EQ(core::formatFloat(QString::fromUtf8(c.format), c.value, brazilian()).toStdString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pictures, FormatFloatTest, testing::Values(FloatFormatCase {"#,0;-#,0", 1234567, "1.234.567"}, FloatFormatCase {"#,0;-#,0", -1234, "-1.234"}, FloatFormatCase {"#,0;-#,0", 0, "0"}, FloatFormatCase {"#,0;-#,0", 12.5, "13"}, FloatFormatCase {"#,0.00;-#,0.00", -1234.56, "-1.234,56"}, FloatFormatCase {"#,0.00;-#,0.00", 0.004, "0,00"}, FloatFormatCase {"#,0.00;-#,0.00", -0.004, "0,00"}, FloatFormatCase {"#,0.00", 999.999, "1.000,00"}, FloatFormatCase {"#,0.00", -5, "-5,00"}, FloatFormatCase {"0.###", 2.5, "2,5"}, FloatFormatCase {"\"R$ \"#,0.00", 10, "R$ 10,00"}, FloatFormatCase {"#,0.00;(#,0.00);zero", 0, "zero"}, FloatFormatCase {"#,0.00;(#,0.00)", -3, "(3,00)"}),
                         [](const testing::TestParamInfo<FloatFormatCase> &info) { return casename::fromText(info.param.format) + "_" + casename::fromNumber(info.param.value); });

// The picture formatter as it was written first, through QLocale's exact
// fixed-point conversion for every number: the formatter must give the same
// text, character for character.
namespace reference {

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

QString applySection(const Section &section, double magnitude, const core::FormatSettings &settings)
{
    QString digits = QLocale::c().toString(magnitude, 'f', section.maxDecimals);
    QString integerPart = digits.section(QLatin1Char('.'), 0, 0);
    QString fraction = section.maxDecimals > 0 ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    while (fraction.size() > section.minDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (integerPart == QLatin1String("0") && section.minIntegerDigits == 0)
        integerPart.clear();
    while (integerPart.size() < section.minIntegerDigits)
        integerPart.prepend(QLatin1Char('0'));
    if (section.grouping && settings.thousandSeparator != QChar()) {
        for (int pos = int(integerPart.size()) - 3; pos > 0; pos -= 3)
            integerPart.insert(pos, settings.thousandSeparator);
    }
    QString result = section.prefix + integerPart;
    if (!fraction.isEmpty())
        result += settings.decimalSeparator + fraction;
    return result + section.suffix;
}

bool roundsToZero(double magnitude, int decimals)
{
    return QLocale::c().toString(magnitude, 'f', decimals).toDouble() == 0.0;
}

QString formatFloat(const QString &format, double value, const core::FormatSettings &settings)
{
    const QStringList texts = splitSections(format);
    QList<Section> sections;
    for (const QString &text : texts)
        sections << parseSection(text);
    const double magnitude = std::fabs(value);
    if (roundsToZero(magnitude, sections.first().maxDecimals))
        return applySection(sections.size() >= 3 && !texts[2].isEmpty() ? sections[2] : sections[0], magnitude,
                            settings);
    if (value < 0) {
        if (sections.size() >= 2 && !texts[1].isEmpty())
            return applySection(sections[1], magnitude, settings);
        return QLatin1Char('-') + applySection(sections[0], magnitude, settings);
    }
    return applySection(sections[0], magnitude, settings);
}

} // namespace reference

// Values where a fixed-point text is easy to get wrong: halves at every
// number of decimals and their neighbours, binary fractions, negatives and
// zeros, the largest values of each size, subnormals, infinities.
std::vector<double> trickyValues()
{
    std::vector<double> values {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 0.625, -0.875, 0.005, 0.015, 0.025,
                                0.045, 1.005, 1.015, 2.675, 1234.565, -1234.565, 999.995, 999.999, 9999.5, 0.0049999,
                                1e15, 1e15 + 0.5, 123456789012.345, 4503599627370495.5, 9007199254740991.0,
                                9007199254740993.0, 1e16, 1e17, 9.99e17, 1e18, 1.5e18, 1e19, 1.8446744073709552e19,
                                1e20, 1e21, 1e22, 1e300, 1.7976931348623157e308, 5e-324, 2.2250738585072014e-308,
                                1e-10, std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (int decimals = 0; decimals <= 10; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        for (double whole : {0.0, 1.0, 7.0, 12.0, 999.0, 1234.0, 99999.0, 123456789.0}) {
            for (int k = 0; k < 20; ++k) {
                const double half = (whole * scale + k + 0.5) / scale;
                values.push_back(half);
                values.push_back(std::nextafter(half, 0.0));
                values.push_back(std::nextafter(half, 1e300));
            }
        }
    }
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 6000; ++i) {
        const double magnitude = std::pow(10.0, unit(random) * 24.0 - 6.0);
        // Weights of boxes and counts as the database sums them: cents and thirds.
        const double cents = std::round(unit(random) * 1e7) / 100.0;
        values.push_back(magnitude);
        values.push_back(cents);
        values.push_back(cents / 3.0);
        values.push_back(double(random() % 100000));
    }
    const size_t count = values.size();
    for (size_t i = 0; i < count; ++i)
        values.push_back(-values[i]);
    return values;
}

TEST(FormatFloat, GivesTheTextOfTheExactFormatterForEveryValue)
{
    const core::FormatSettings brazil = brazilian();
    core::FormatSettings plain;
    plain.decimalSeparator = QLatin1Char('.');
    plain.thousandSeparator = QChar();
    const std::vector<double> values = trickyValues();
    const char *const formats[] = {"#,0;-#,0", "#,0.00;-#,0.00", "#,0.00", "0", "0.0", "#,##0.000", "000000.00",
                                   "#.#####", "0.#########", "0.0000000000", "#,0.00;(#,0.00);zero",
                                   "\"R$ \"#,0.00\" kg\"", "#", ".00", "#,0.0000;-#,0.0000;"};
    int mismatches = 0;
    for (const core::FormatSettings *settings : {&brazil, static_cast<const core::FormatSettings *>(&plain)}) {
        for (const char *format : formats) {
            const QString picture = QString::fromLatin1(format);
            for (const double value : values) {
                const QString expected = reference::formatFloat(picture, value, *settings);
                const QString actual = core::formatFloat(picture, value, *settings);
                if (actual != expected && ++mismatches <= 20) {
                    ADD_FAILURE() << format << " " << std::setprecision(17) << value << ": "
                                  << actual.toStdString() << " instead of " << expected.toStdString();
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << "over " << values.size() << " values";
}

TEST(FloatToStr, GivesTheTextOfTheGeneralFormatForEveryValue)
{
    const core::FormatSettings settings = brazilian();
    auto expectedText = [&](double value) {
        if (std::isnan(value))
            return QStringLiteral("NAN");
        if (std::isinf(value))
            return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
        QString text = QLocale::c().toString(value, 'g', 15);
        text.replace(QLatin1String("e+"), QLatin1String("E+"));
        text.replace(QLatin1String("e-"), QLatin1String("E-"));
        text.replace(QLatin1Char('.'), settings.decimalSeparator);
        return text;
    };
    std::vector<double> values = trickyValues();
    for (double whole = 1; whole < 1e17; whole *= 10) {
        for (double delta : {-1.0, 0.0, 1.0})
            values.push_back(whole + delta);
    }
    int mismatches = 0;
    for (const double value : values) {
        const QString expected = expectedText(value);
        const QString actual = core::floatToStr(value, settings);
        if (actual != expected && ++mismatches <= 20)
            ADD_FAILURE() << std::setprecision(17) << value << ": " << actual.toStdString() << " instead of "
                          << expected.toStdString();
    }
    EXPECT_EQ(mismatches, 0) << "over " << values.size() << " values";
}

// Formatting into a string gives the text of the returning forms, over a
// string that held any earlier value; pictures and whole numbers whose text
// fits into the string's own room take no new memory.
TEST(FormatFloat, WritesIntoAStringReusingItsRoom)
{
    const core::FormatSettings settings = brazilian();
    const std::vector<double> values = trickyValues();
    const char *const formats[] = {"", "#,0;-#,0", "#,0.00;-#,0.00", "#,0.00", "0.###", "#,0.00;(#,0.00);zero",
                                   "\"R$ \"#,0.00\" kg\"", "#,0.0000;-#,0.0000;"};
    QString text;
    int mismatches = 0;
    for (const char *format : formats) {
        const QString picture = QString::fromLatin1(format);
        for (const double value : values) {
            core::formatFloat(picture, value, text, settings);
            const QString expected = core::formatFloat(picture, value, settings);
            if (text != expected && ++mismatches <= 20) {
                ADD_FAILURE() << format << " " << std::setprecision(17) << value << ": " << text.toStdString()
                              << " instead of " << expected.toStdString();
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << "over " << values.size() << " values";

    QString room;
    room.reserve(64);
    const QChar *before = room.constData();
    for (const double value : {1234567.0, -5.0, 0.0, 42.0, 123456789012.0, -7.0}) {
        core::formatFloat(QStringLiteral("#,0.00;-#,0.00"), value, room, settings);
        EXPECT_EQ(room, core::formatFloat(QStringLiteral("#,0.00;-#,0.00"), value, settings));
        core::floatToStr(value, room, settings);
        EXPECT_EQ(room, core::floatToStr(value, settings));
        EXPECT_EQ(room.constData(), before) << "a new buffer for " << value;
    }
}

TEST(StrToFloat, AcceptsLocaleNumbersAndRejectsTheRest)
{
    const auto settings = brazilian();
    EXPECT_DOUBLE_EQ(core::strToFloat(QStringLiteral(" 12,5 "), settings), 12.5);
    EXPECT_DOUBLE_EQ(core::strToFloat(QStringLiteral("-3"), settings), -3);
    EXPECT_DOUBLE_EQ(core::strToFloat(QStringLiteral("1,5E2"), settings), 150);
    for (const char *bad : {"", "abc", "1.234,5", "12,5,1", "1e", "2 3", "12.5"}) {
        double value = 0;
        EXPECT_FALSE(core::tryStrToFloat(QString::fromUtf8(bad), value, settings)) << bad;
    }
    try {
        core::strToFloat(QStringLiteral("12a"), settings);
        FAIL() << "no error";
    } catch (const core::ConversionError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'12a' não é um valor de ponto flutuante válido"));
    }
}

TEST(FloatToStr, ShortestTextWithLocaleSeparator)
{
    const auto settings = brazilian();
    EXPECT_EQ(core::floatToStr(1234.5, settings), QStringLiteral("1234,5"));
    EXPECT_EQ(core::floatToStr(42, settings), QStringLiteral("42"));
    EXPECT_EQ(core::floatToStr(0.1 + 0.2, settings), QStringLiteral("0,3"));
}

TEST(FormatDateTime, ClassicPatterns)
{
    const auto settings = brazilian();
    const core::DateTime value = core::encodeDateTime(2026, 3, 5, 14, 7, 9);
    EXPECT_EQ(core::formatDateTime(QStringLiteral("dd/mm/yyyy"), value, settings), QStringLiteral("05/03/2026"));
    EXPECT_EQ(core::formatDateTime(QStringLiteral("dd/mm/yyyy hh:mm"), value, settings),
              QStringLiteral("05/03/2026 14:07"));
    EXPECT_EQ(core::formatDateTime(QStringLiteral("d/m/yy hh:nn:ss"), value, settings),
              QStringLiteral("5/3/26 14:07:09"));
    EXPECT_EQ(core::dateTimeToStr(value, settings), QStringLiteral("05/03/2026 14:07:09"));
    EXPECT_EQ(core::dateTimeToStr(core::encodeDate(2026, 12, 31), settings), QStringLiteral("31/12/2026"));
}

} // namespace

TEST(HoldsNumber, NumbersOfEveryWidthButNotTextsOrDates)
{
    EXPECT_TRUE(core::holdsNumber(QVariant(1.5)));
    EXPECT_TRUE(core::holdsNumber(QVariant(2.5f)));
    EXPECT_TRUE(core::holdsNumber(QVariant(-3)));
    EXPECT_TRUE(core::holdsNumber(QVariant(4u)));
    EXPECT_TRUE(core::holdsNumber(QVariant(qint64(1) << 40)));
    EXPECT_TRUE(core::holdsNumber(QVariant(quint64(5))));
    EXPECT_FALSE(core::holdsNumber(QVariant(QStringLiteral("12"))));
    EXPECT_FALSE(core::holdsNumber(QVariant(QDate(2024, 1, 2))));
    EXPECT_FALSE(core::holdsNumber(QVariant()));
}
