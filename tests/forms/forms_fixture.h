#pragma once

#include "testenv.h"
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

    // Screenshots go to testenv::screenshotDir().
    static void screenshot(QWidget *form, const QString &name)
    {
        EXPECT_TRUE(uitest::saveScreenshot(form, testenv::screenshotDir() + QLatin1Char('/') + name));
    }
};
