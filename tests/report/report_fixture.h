#pragma once

#include "report/report.h"

#include <QApplication>
#include <QTemporaryDir>

// The application object the engine needs for fonts and widgets, created
// once for the test program.
inline QApplication &testApplication()
{
    static int argc = 1;
    static char name[] = "report_tests";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

// Millimetre tolerance of positions read back from PDFs.
constexpr double kTolerance = 0.2;
