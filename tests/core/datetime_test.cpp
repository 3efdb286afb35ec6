#include "core/datetime.h"
#include "core/formatsettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

TEST(DateTime, DaysSinceEpochWithTimeAsFraction)
{
    EXPECT_DOUBLE_EQ(core::encodeDate(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(core::encodeDate(1900, 1, 1), 2.0);
    EXPECT_DOUBLE_EQ(core::encodeDateTime(2000, 1, 1, 12, 0, 0), 36526.5);
    // 23:59:58 lies below the .99998 cut-off, 23:59:59 above it.
    const double base = core::encodeDate(2026, 11, 30);
    EXPECT_LT(core::encodeDateTime(2026, 11, 30, 23, 59, 58), base + 0.99998);
    EXPECT_GT(core::encodeDateTime(2026, 11, 30, 23, 59, 59), base + 0.99998);
}

TEST(DateTime, RoundTripsThroughQDateTime)
{
    const QDateTime value(QDate(2026, 12, 15), QTime(23, 59, 59));
    EXPECT_EQ(core::toQDateTime(core::fromQDateTime(value)), value);
    EXPECT_EQ(core::toQDateTime(core::encodeDate(2026, 1, 1) + 0.99999999999).date(), QDate(2026, 1, 2));
}

TEST(DateTime, ValuesFarOutOfRangeAreNoDate)
{
    const double values[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), 1e300, -1e19, 9.3e18};
    for (double value : values) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(core::datePart(value).isValid());
        EXPECT_FALSE(core::timePart(value).isValid());
        EXPECT_FALSE(core::toQDateTime(value).isValid());
    }
    // the far end of what a date can be still is one
    EXPECT_TRUE(core::datePart(2958465.0).isValid()); // 31/12/9999
}

TEST(FormatSettings, FollowsTheUserLocale)
{
    setenv("LC_ALL", "pt_BR.UTF-8", 1);
    auto settings = core::FormatSettings::fromUserLocale();
    EXPECT_EQ(settings.decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(settings.thousandSeparator, QLatin1Char('.'));
    EXPECT_EQ(settings.shortDateFormat, QStringLiteral("dd/mm/yyyy"));
    setenv("LC_ALL", "en_US.UTF-8", 1);
    settings = core::FormatSettings::fromUserLocale();
    EXPECT_EQ(settings.decimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(settings.thousandSeparator, QLatin1Char(','));
}
