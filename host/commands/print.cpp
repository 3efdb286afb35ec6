// kevra-host print PATH --inventario N [--detalhes] --pdf OUT [--language N]
//                  [--limite-kg X] [--limite-pct Y] [--so-diferencas] [--duplicadas]
//                  [--xlsx OUT] [--json OUT]
//
// Loads the module as "run" does and works its report screen as a user
// would: types the inventory number, ticks the label details when asked,
// clicks "&Imprime", prints to a PDF file in the print dialog and closes the
// screen. Windows are shown on the offscreen platform when there is no
// display.

#include "command.h"
#include "hostdatabase.h"
#include "installpaths.h"
#include "modulehost.h"
#include "print_data.h"
#include "progress.h"
#include "windowicon.h"

#include "db/gateway.h"

#include "core/convert.h"
#include "core/errors.h"
#include "core/safefile.h"
#include "core/workprogress.h"
#include "ui/useractions.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

const QString kForm = QStringLiteral("F_RSumarioInventarioFisico");
const QString kPrintDialog = QStringLiteral("QPrintDialog");

struct PrintRequest
{
    QString inventario;
    bool detalhes = false;
    QString pdf; // absolute
};

QString inventoryOption(const host::Arguments &arguments)
{
    const std::optional<QString> text = arguments.value(QStringLiteral("--inventario"));
    if (!text)
        throw host::UsageError(QStringLiteral("Informe o inventário (--inventario N)."));
    // The screen's box takes digits only.
    bool digits = !text->isEmpty() && text->size() <= 15;
    for (const QChar c : *text)
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits)
        throw host::UsageError(QStringLiteral("O inventário deve ser um número inteiro sem sinal: %1").arg(*text));
    return *text;
}

QString pdfOption(const host::Arguments &arguments)
{
    const std::optional<QString> text = arguments.value(QStringLiteral("--pdf"));
    if (!text || text->isEmpty())
        throw host::UsageError(QStringLiteral("Informe o arquivo PDF de saída (--pdf ARQUIVO)."));
    const QFileInfo info(*text);
    if (!info.absoluteDir().exists())
        throw core::Exception(QStringLiteral("A pasta do arquivo de saída não existe: %1").arg(info.absolutePath()));
    if (info.isDir())
        throw core::Exception(QStringLiteral("O arquivo de saída é uma pasta: %1").arg(info.absoluteFilePath()));
    return info.absoluteFilePath();
}

// Without a display the windows live on Qt's offscreen platform.
void chooseOffscreenWithoutDisplay()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The offscreen platform's remarks about what it cannot do are no news to
// a user of this command.
QtMessageHandler g_previousHandler = nullptr;

void dropOffscreenNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && (message.contains(QLatin1String("does not support propagateSizeHints")) || message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Exit codes of a print that has nothing to print (see the help).
constexpr int kInventoryMissing = 3;
constexpr int kInventoryEmpty = 4;

// 0 when the inventory has lines to print; else the exit code, with the
// sentence that says why in problem. The screen would preview an empty
// report; from the command line an empty PDF is no answer.
int checkInventory(db::Handle handle, const QString &inventario, QString &problem)
{
    const QVariant number(inventario.toDouble());
    const db::ResultSet found = db::execute(
        handle, QStringLiteral("select count(*) from kevra_pcp.inventario where id_inventario = :n"), {{QStringLiteral("n"), number}});
    if (found.rows.at(0).at(0).toInt() == 0) {
        problem = QStringLiteral("o inventário %1 não existe; nenhum PDF foi gravado.").arg(inventario);
        return kInventoryMissing;
    }
    const db::ResultSet lines = db::execute(
        handle, QStringLiteral("select count(*) from kevra_pcp.inventario_produto where id_inventario = :n"),
        {{QStringLiteral("n"), number}});
    if (lines.rows.at(0).at(0).toInt() == 0) {
        problem = QStringLiteral("o inventário %1 não tem linhas (nenhum produto); nenhum PDF foi gravado.").arg(inventario);
        return kInventoryEmpty;
    }
    return 0;
}

// Keeps the terminal's progress line on the print's phase: opening the
// database, running the statements, the pages laid out and written (told by
// the report engine page by page), writing the file.
class PrintProgress
{
public:
    explicit PrintProgress(host::ProgressLine &line)
        : m_line(line)
    {
        if (!line.enabled())
            return;
        m_line.show(QStringLiteral("Abrindo o banco"));
        m_line.startTicking();
        m_previous = core::setWorkObserver([this](const core::WorkProgress &progress) {
            m_pages = progress.pages;
            if (progress.phase == core::WorkPhase::Pages)
                m_line.show(QStringLiteral("Gerando as páginas: %1").arg(progress.pages));
            else
                m_line.show(QStringLiteral("Gravando o arquivo: %1 páginas").arg(progress.pages));
        });
        m_observing = true;
    }
    ~PrintProgress()
    {
        if (m_observing)
            core::setWorkObserver(std::move(m_previous));
    }
    PrintProgress(const PrintProgress &) = delete;
    PrintProgress &operator=(const PrintProgress &) = delete;

    void statements()
    {
        if (m_line.enabled())
            m_line.show(QStringLiteral("Consultando o inventário"));
    }
    void done()
    {
        if (m_pages > 0)
            m_line.show(QStringLiteral("Páginas geradas: %1").arg(m_pages));
        m_line.finish();
    }

private:
    host::ProgressLine &m_line;
    core::WorkObserver m_previous;
    bool m_observing = false;
    int m_pages = 0;
};

// What a user does on the screen, and in the print dialog it opens.
void scriptPrint(ui::UserScript &script, const PrintRequest &request, PrintProgress &progress)
{
    script.when(kForm, [request, &progress](ui::UserActions &form) {
        form.focus(QStringLiteral("edtInventario"));
        form.type(request.inventario);
        const QString typed = form.widget(QStringLiteral("edtInventario"))->property("text").toString();
        if (typed != request.inventario)
            throw ui::UserActionError(
                QStringLiteral("A caixa do inventário ficou com \"%1\" em vez de \"%2\".").arg(typed, request.inventario));
        if (request.detalhes)
            form.setChecked(QStringLiteral("cbCaixas"), true);
        progress.statements();
        form.click(QStringLiteral("B_Imprime")); // returns after the print dialog and the print
        if (form.isOpen())
            form.click(QStringLiteral("B_Sair"));
    });
    script.when(kPrintDialog, [target = request.pdf](ui::UserActions &dialog) { dialog.printToPdf(target); });
    // Long prints show their progress; that window is left alone.
    script.allow(QStringLiteral("QProgressDialog"));
}

int print(const QStringList &argv)
{
    host::OptionList options = host::loginOptions();
    options << host::OptionSpec {QStringLiteral("inventario"), QStringLiteral("N"), QStringLiteral("número do inventário")}
            << host::OptionSpec {QStringLiteral("detalhes"), QString(),
                                 QStringLiteral("marca \"Exibir detalhes das etiquetas lidas\" (lista as caixas)")}
            << host::OptionSpec {QStringLiteral("pdf"), QStringLiteral("ARQUIVO"), QStringLiteral("arquivo PDF de saída")}
            << host::OptionSpec {QStringLiteral("language"), QStringLiteral("N"),
                                 QStringLiteral("idioma da tela: 1 português (padrão), 2 espanhol, 3 inglês")}
            << host::OptionSpec {QStringLiteral("module"), QStringLiteral("ARQUIVO"),
                                 QStringLiteral("o módulo a carregar (sem ela: $KEVRA_MODULE, ou o instalado ao lado do programa)")}
            << host::OptionSpec {QStringLiteral("quiet"), QString(), QStringLiteral("não mostra o andamento no terminal")}
            << printdata::summaryOptions();
    const host::Arguments arguments(argv, options);
    const QString path = arguments.positional(0, QStringLiteral("o banco (BANCO: caminho do arquivo ou endereço postgresql://)"));
    arguments.expectAtMost(1);
    PrintRequest request;
    request.inventario = inventoryOption(arguments);
    request.detalhes = arguments.has(QStringLiteral("--detalhes"));
    request.pdf = pdfOption(arguments);
    const printdata::Request dados = printdata::readRequest(arguments);
    printdata::handOptionsToModule(dados);
    const int language = host::languageOption(arguments);
    const QString modulePath = arguments.value(QStringLiteral("--module")).value_or(host::defaultModulePath());
    host::checkDatabaseLocation(path);
    const host::CommandLogin login = host::resolveLogin(arguments);

    // OUT is checked before any work (a folder, a pipe, a device is
    // refused). The report's PDF device writes it whole or not at all: the
    // file has no name until it is complete, and a failed print leaves an
    // existing OUT as it was.
    core::resolveWriteTarget(request.pdf);

    chooseOffscreenWithoutDisplay();
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        g_previousHandler = qInstallMessageHandler(dropOffscreenNoise);
    static int argc = 1;
    static char programName[] = "kevra-host";
    static char *programArgv[] = {programName, nullptr};
    QApplication application(argc, programArgv);
    QApplication::setWindowIcon(host::programIcon());

    QTextStream err(stderr);
    ui::UserScript script;
    script.onProblem([&err](const ui::UserScript::Problem &problem) {
        err << "kevra-host print: " << problem.describe() << '\n';
        err.flush();
    });
    host::ProgressLine line(host::showProgress(arguments));
    PrintProgress progress(line);
    scriptPrint(script, request, progress);

    db::Session &session = db::Session::defaultSession();
    db::Handle handle = host::openHostSession(session, path, login.login, login.rolePassword, login.company);
    printdata::Summary resumo;
    try {
        QString problem;
        if (const int status = checkInventory(handle, request.inventario, problem)) {
            session.closeHandle(handle);
            line.finish();
            err << "kevra-host print: " << problem << '\n';
            return status;
        }
        resumo = printdata::readSummary(handle, request.inventario, dados);
        const host::ModuleSessionRows rows(
            handle, host::moduleSessionParameters(path, login.login, language, int(login.company)));
        host::ModuleLibrary module(modulePath);
        try {
            module.DBSync(nullptr, handle, nullptr);
            module.Ex_F_RSumarioInventarioFisico(nullptr, 1);
            QCoreApplication::processEvents(); // the script's last looks at the closed screen
            module.libExit();
        } catch (const core::Exception &e) {
            // The exception may live in the module's memory: copied before
            // the module is unloaded.
            throw core::Exception(e.message());
        } catch (const std::exception &e) {
            throw core::Exception(QString::fromUtf8(e.what()));
        }
    } catch (...) {
        session.closeHandle(handle);
        throw;
    }
    session.closeHandle(handle);
    progress.done();

    QStringList failures;
    if (script.shownCount(kForm) == 0)
        failures << QStringLiteral("A tela %1 não abriu.").arg(kForm);
    else if (script.shownCount(kPrintDialog) == 0)
        failures << QStringLiteral("O diálogo de impressão não abriu.");
    if (!script.problems().empty())
        failures << QStringLiteral("A impressão não seguiu o roteiro (veja acima).");
    if (!failures.isEmpty()) {
        failures << QStringLiteral("O relatório não foi gravado em %1.").arg(request.pdf);
        throw core::Exception(failures.join(u'\n'));
    }
    QFile written(request.pdf);
    if (!written.open(QIODevice::ReadOnly) || !core::isCompletePdf(written))
        throw core::Exception(QStringLiteral("O relatório não foi gravado em %1.").arg(request.pdf));
    QTextStream(stdout) << "Relatório gravado em " << request.pdf << '\n';
    printdata::writeSummaryData(resumo, dados);
    if (!dados.xlsx.isEmpty())
        QTextStream(stdout) << "Planilha gravada em " << dados.xlsx << '\n';
    if (!dados.json.isEmpty())
        QTextStream(stdout) << "Linhas gravadas em " << dados.json << '\n';
    return 0;
}

const host::CommandRegistration registration {
    "print", "BANCO --inventario N [--detalhes] --pdf ARQUIVO [--language N] [--user USUÁRIO] [--settings ARQUIVO] "
             "[--module ARQUIVO] [--quiet] [--limite-kg X] [--limite-pct Y] [--so-diferencas] [--duplicadas] "
             "[--xlsx ARQUIVO] [--json ARQUIVO]",
    "carrega o módulo e imprime o Sumário de Inventário do inventário N no arquivo PDF como um usuário faria na "
    "tela (digita o número, marca \"Exibir detalhes das etiquetas lidas\" com --detalhes, clica em Imprime e "
    "imprime em arquivo); funciona também sem monitor",
    &print};

} // namespace
