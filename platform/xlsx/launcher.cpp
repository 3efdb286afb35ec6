#include "xlsx/launcher.h"

#include "xlsx/error.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace xlsx {

ProgramLauncher::~ProgramLauncher() = default;

QString SystemLauncher::findProgram(const QString &name) const
{
    return QStandardPaths::findExecutable(name);
}

bool SystemLauncher::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

namespace {

// The absolute path, so that a file name starting with '-' never reads as an
// option of the program.
QString existingFile(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.isFile())
        throw Error(QStringLiteral("Arquivo \"%1\" não encontrado.").arg(fileName));
    return info.absoluteFilePath();
}

void start(ProgramLauncher &launcher, const QString &program, const QStringList &arguments)
{
    if (!launcher.startDetached(program, arguments))
        throw Error(QStringLiteral("Não foi possível iniciar o programa \"%1\".").arg(program));
}

} // namespace

void openInSpreadsheetProgram(const QString &fileName, ProgramLauncher &launcher)
{
    const QString file = existingFile(fileName);
    // Debian's Calc starter first, then the suite's own starters.
    const QString calc = launcher.findProgram(QStringLiteral("localc"));
    if (!calc.isEmpty())
        return start(launcher, calc, {file});
    for (const QString &suite : {QStringLiteral("libreoffice"), QStringLiteral("soffice")}) {
        const QString program = launcher.findProgram(suite);
        if (!program.isEmpty())
            return start(launcher, program, {QStringLiteral("--calc"), file});
    }
    throw Error(QStringLiteral("O LibreOffice Calc não está instalado."));
}

void openWithDesktop(const QString &fileName, ProgramLauncher &launcher)
{
    const QString file = existingFile(fileName);
    const QString opener = launcher.findProgram(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        throw Error(QStringLiteral("Nenhum programa da área de trabalho para abrir arquivos (xdg-open) está instalado."));
    start(launcher, opener, {file});
}

} // namespace xlsx
