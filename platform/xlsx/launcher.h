#pragma once

#include <QString>
#include <QStringList>

namespace xlsx {

// Starts desktop programs. Forms hold one so that tests can record the
// starts instead of running programs.
class ProgramLauncher
{
public:
    virtual ~ProgramLauncher();
    // Full path of an installed program, empty when it is not installed.
    virtual QString findProgram(const QString &name) const = 0;
    // Starts the program detached, without a shell; false when it cannot start.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
};

// The real thing: the PATH and QProcess::startDetached.
class SystemLauncher : public ProgramLauncher
{
public:
    QString findProgram(const QString &name) const override;
    bool startDetached(const QString &program, const QStringList &arguments) override;
};

// Opens an existing file in the spreadsheet program (LibreOffice Calc).
// Raises xlsx::Error when the file is missing, the program is not installed
// or it does not start.
void openInSpreadsheetProgram(const QString &fileName, ProgramLauncher &launcher);

// Opens an existing file with the desktop's default program (xdg-open).
// Raises xlsx::Error when the file is missing or the opener does not start.
void openWithDesktop(const QString &fileName, ProgramLauncher &launcher);

} // namespace xlsx
