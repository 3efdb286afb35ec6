#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The built kevra-host run as a user runs it from a shell with no display:
// no display, no platform chosen (the program picks its own), no settings
// named by the environment.
namespace testenv {

struct HostRun
{
    int status = -1; // exit code; -1 when it crashed or did not finish
    QString out;
    QString err;
};

// The path of the built kevra-host.
QString hostProgram();
// Runs it with the arguments, and the NAME=VALUE settings added to its
// environment; a run that does not finish in three minutes is killed and
// reported as a test failure.
HostRun runHost(const QStringList &arguments, const QStringList &environment = {});
// The same, calling during() once the program has started, while it runs
// (to do something to it, or to its server, mid-way).
HostRun runHostWhile(const QStringList &arguments, const QStringList &environment, const std::function<void()> &during);
// The text of a PDF as pdftotext -layout gives it; empty when it fails.
QString pdfLayoutText(const QString &file);

} // namespace testenv
