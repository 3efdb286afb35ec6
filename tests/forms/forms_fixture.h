#pragma once

#include "uitest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

class FormsTest : public ::testing::Test
{
protected:
    void SetUp() override { uitest::resetRecorders(); }
    void TearDown() override
    {
        uitest::processEvents();
        uitest::resetRecorders();
    }

    // Screenshots go to the build folder, and to KEVRA_SCREENS_DIR when set.
    static void screenshot(QWidget *form, const QString &name)
    {
        const QString build = qEnvironmentVariable("KEVRA_BINARY_DIR", QDir::tempPath());
        EXPECT_TRUE(uitest::saveScreenshot(form, build + QStringLiteral("/screens/") + name));
        const QString extra = qEnvironmentVariable("KEVRA_SCREENS_DIR");
        if (!extra.isEmpty()) {
            EXPECT_TRUE(uitest::saveScreenshot(form, extra + QLatin1Char('/') + name));
        }
    }
};
