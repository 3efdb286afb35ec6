#include "core/convert.h"
#include "core/errors.h"

#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(Pictures, FormatFloatTest, testing::Values(FloatFormatCase {"#,0;-#,0", 1234567, "1.234.567"}, FloatFormatCase {"#,0;-#,0", -1234, "-1.234"}, FloatFormatCase {"#,0;-#,0", 0, "0"}, FloatFormatCase {"#,0;-#,0", 12.5, "13"}, FloatFormatCase {"#,0.00;-#,0.00", -1234.56, "-1.234,56"}, FloatFormatCase {"#,0.00;-#,0.00", 0.004, "0,00"}, FloatFormatCase {"#,0.00;-#,0.00", -0.004, "0,00"}, FloatFormatCase {"#,0.00", 999.999, "1.000,00"}, FloatFormatCase {"#,0.00", -5, "-5,00"}, FloatFormatCase {"0.###", 2.5, "2,5"}, FloatFormatCase {"\"R$ \"#,0.00", 10, "R$ 10,00"}, FloatFormatCase {"#,0.00;(#,0.00);zero", 0, "zero"}, FloatFormatCase {"#,0.00;(#,0.00)", -3, "(3,00)"}));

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
