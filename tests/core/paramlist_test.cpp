// The value of a "NAME=value" line in a list of connection parameters.

#include "core/paramlist.h"

#include <gtest/gtest.h>

namespace {

const QStringList kParams {QStringLiteral("SERVER NAME=/srv/host.db"), QStringLiteral(" user name =ESTOQUE"),
                           QStringLiteral("PASSWORD= a=b c "), QStringLiteral("=sem nome"),
                           QStringLiteral("linha sem igual"), QStringLiteral("PASSWORD=segunda")};

TEST(ParamValue, NamesMatchTrimmedInAnyCase)
{
    EXPECT_EQ(core::paramValue(kParams, QStringLiteral("SERVER NAME")), QStringLiteral("/srv/host.db"));
    EXPECT_EQ(core::paramValue(kParams, QStringLiteral("USER NAME")), QStringLiteral("ESTOQUE"));
    EXPECT_EQ(core::paramValue(kParams, QStringLiteral(" server name ")), QStringLiteral("/srv/host.db"));
}

TEST(ParamValue, TheValueIsEverythingAfterTheFirstEqualsSignAsItIs)
{
    // the first line of that name wins
    EXPECT_EQ(core::paramValue(kParams, QStringLiteral("password")), QStringLiteral(" a=b c "));
}

TEST(ParamValue, MissingNamesAndLinesWithoutANameGiveNothing)
{
    EXPECT_TRUE(core::paramValue(kParams, QStringLiteral("LANGUAGE")).isEmpty());
    EXPECT_TRUE(core::paramValue(kParams, QString()).isNull());
    EXPECT_TRUE(core::paramValue(kParams, QStringLiteral("linha sem igual")).isNull());
    EXPECT_TRUE(core::paramValue({}, QStringLiteral("PASSWORD")).isNull());
}

} // namespace
