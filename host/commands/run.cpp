// kevra-host run BANCO [--user U] [--language N] [--company N] [--modeless] [--module ARQUIVO]
//
// Does what the host application does around the module: logs in, leaves
// the session parameters for the module, loads libsumario_inventario.so,
// calls DBSync, Ex_F_RSumarioInventarioFisico and LibExit in that order,
// unloads it and checks that its own connection is still usable.

#include "command.h"
#include "displayprobe.h"
#include "hostdatabase.h"
#include "installpaths.h"
#include "modulehost.h"
#include "windowicon.h"

#include "module/sumario_inventario.h"

#include "db/gateway.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QTextStream>
#include <QWidget>

#include <memory>

namespace {

bool anyWindowVisible()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            return true;
    }
    return false;
}

// Runs the event loop while a window of the process is visible: the
// module's forms hide when they are closed, they are not destroyed.
class WhileWindowsOpen : public QObject
{
public:
    void exec()
    {
        if (!anyWindowVisible())
            return;
        qApp->installEventFilter(this);
        QApplication::exec();
        qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::Hide || event->type() == QEvent::Close) && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
            QMetaObject::invokeMethod(
                this, [] {
                    if (!anyWindowVisible())
                        QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

int wholeNumber(const host::Arguments &arguments, const QString &option, int fallback)
{
    const std::optional<QString> text = arguments.value(option);
    if (!text)
        return fallback;
    bool ok = false;
    const int value = text->toInt(&ok);
    if (!ok)
        throw host::UsageError(QStringLiteral("A opção %1 pede um número inteiro.").arg(option));
    return value;
}

int runModule(const QStringList &argv)
{
    host::OptionList options = host::loginOptions();
    options << host::OptionSpec {QStringLiteral("language"), QStringLiteral("N"),
                                 QStringLiteral("idioma da tela: 1 português (padrão), 2 espanhol, 3 inglês")}
            << host::OptionSpec {QStringLiteral("company"), QStringLiteral("N"),
                                 QStringLiteral("empresa da sessão (sem ela: DEFAULT COMPANY da configuração)")}
            << host::OptionSpec {QStringLiteral("modeless"), QString(), QStringLiteral("abre a tela não modal e espera que seja fechada")}
            << host::OptionSpec {QStringLiteral("module"), QStringLiteral("ARQUIVO"),
                                 QStringLiteral("o módulo a carregar (sem ela: $KEVRA_MODULE, ou o instalado ao lado do programa)")};
    const host::Arguments arguments(argv, options);
    // Without BANCO (the desktop menu's entry), the SERVER NAME of the settings.
    QString path = arguments.positional().value(0);
    if (path.isEmpty())
        path = host::commandSettings(arguments).serverName;
    if (path.isEmpty())
        throw host::UsageError(QStringLiteral("Falta o banco (BANCO: caminho do arquivo ou endereço postgresql://, ou "
                                              "SERVER NAME em [Conexao] na configuração)."));
    arguments.expectAtMost(1);
    const int language = host::languageOption(arguments);
    const bool modeless = arguments.has(QStringLiteral("--modeless"));
    const QString modulePath = arguments.value(QStringLiteral("--module")).value_or(host::defaultModulePath());
    const int companyOption = wholeNumber(arguments, QStringLiteral("--company"), 0);
    host::checkDatabaseLocation(path);
    // Qt would end the process (SIGABRT) when it finds no screen.
    if (!QCoreApplication::instance()) {
        const QString problem = host::unreachableDisplay();
        if (!problem.isEmpty())
            throw core::Exception(problem);
    }

    const host::CommandLogin login = host::resolveLogin(arguments);
    const int company = arguments.has(QStringLiteral("--company")) ? companyOption : int(login.company);

    // The host is a desktop program: its QApplication is the one the module
    // finds (a caller that has one already keeps it).
    static int qtArgc = 1;
    static char qtProgram[] = "kevra-host";
    static char *qtArgv[] = {qtProgram, nullptr};
    std::unique_ptr<QApplication> ownApplication;
    if (!QCoreApplication::instance()) {
        ownApplication = std::make_unique<QApplication>(qtArgc, qtArgv);
        QApplication::setWindowIcon(host::programIcon());
    }

    db::Session &session = db::Session::defaultSession();
    db::Handle handle = host::openHostSession(session, path, login.login, login.rolePassword, company);
    QTextStream out(stdout);
    try {
        // What the host leaves for the module. Its password stays out of the
        // table: the module works on the handle it is given.
        const host::ModuleSessionRows rows(handle, host::moduleSessionParameters(path, login.login, language, company));

        {
            host::ModuleLibrary module(modulePath);
            try {
                module.DBSync(nullptr, handle, nullptr);
                module.Ex_F_RSumarioInventarioFisico(nullptr, modeless ? 0 : 1);
                if (modeless) {
                    // The report form stays open beside the host until the
                    // user closes it.
                    WhileWindowsOpen().exec();
                }
                module.libExit();
            } catch (const std::exception &e) {
                // The text may live in the module's memory: copied before
                // the module is unloaded.
                throw core::Exception(QString::fromUtf8(e.what()));
            }
        }

        db::execute(handle, QStringLiteral("SELECT SYSDATE FROM DUAL"));
        out << "Módulo descarregado; a conexão do host continua aberta.\n";
    } catch (...) {
        session.closeHandle(handle);
        throw;
    }
    session.closeHandle(handle);
    return 0;
}

const host::CommandRegistration registration {
    "run", "[BANCO] [--user USUÁRIO] [--settings ARQUIVO] [--language N] [--company N] [--modeless] [--module ARQUIVO]",
    "abre a tela do Sumário de Inventário sobre o BANCO (sem ele, o SERVER NAME da configuração), como o "
    "sistema da planta a abre, e espera que seja fechada (não modal com --modeless); precisa de uma sessão gráfica",
    &runModule};

} // namespace
