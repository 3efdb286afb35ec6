/*
 * Runs the built host program and pdftotext as child processes and returns what they print as
 * text. runHostWhile does the work for both host entry points: it prepares the child's
 * environment, starts it, lets the callback act, then waits and collects status and streams. A
 * host run that times out fails the test, while pdfLayoutText just returns an empty string.
 */
#include "hostprogram.h"

#include "testenv.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace testenv {

QString hostProgram()
{
    return binaryDir() + QStringLiteral("/bin/kevra-host");
}

HostRun runHost(const QStringList &arguments, const QStringList &added)
{
    return runHostWhile(arguments, added, {});
}

HostRun runHostWhile(const QStringList &arguments, const QStringList &added, const std::function<void()> &during)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "KEVRA_SETTINGS", "KEVRA_MODULE_SETTINGS"})
        environment.remove(QString::fromLatin1(name));
    // Added after the removals, so a caller can give back a removed name such as DISPLAY. Only the
    // first '=' splits: "A=b=c" sets A to "b=c".
    for (const QString &setting : added) {
        const qsizetype equals = setting.indexOf(u'=');
        environment.insert(setting.left(equals), setting.mid(equals + 1));
    }
    process.setProcessEnvironment(environment);
    process.start(hostProgram(), arguments);
    if (during && process.waitForStarted())
        during();
    HostRun run;
    if (!process.waitForFinished(180000)) {
        process.kill();
        // Waits for the killed child to end, so that the QProcess is not destroyed while it still
        // runs.
        process.waitForFinished();
        ADD_FAILURE() << "kevra-host " << arguments.join(u' ').toStdString() << " did not finish";
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString pdfLayoutText(const QString &file)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!process.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace testenv
