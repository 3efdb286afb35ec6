// Prints the physical inventory summary of a synthetic inventory with label
// details to a PDF through the report form, as a user does (number typed,
// details ticked, "&Imprime", "Print to File (PDF)" in the print dialog), and
// sets its time against the bare database work of the same run: the summary
// statement and one box statement per product group, through the form's own
// queries.
//
//   sumario_bench [PRODUTOS LEITURAS]     (default 2000 200000)
//
// Prints both times, their ratio, the PDF's pages and size and the peak
// resident memory of the process.

#include "U_RSumarioInventarioFisico.h"

#include "host/demodata.h"
#include "host/hostdatabase.h"
#include "host/sqlitefile.h"

#include "core/convert.h"
#include "db/database.h"
#include "db/query.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "ui/application.h"
#include "ui/buttons.h"
#include "ui/edit.h"
#include "ui/useractions.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

QString randomPassword(int length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString password;
    for (int i = 0; i < length; ++i)
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(36)]);
    return password;
}

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// Processor time (the machine may be shared) and elapsed time, in ms.
struct Timing
{
    double cpu = 0;
    double wall = 0;
};

Timing measure(const std::function<void()> &work)
{
    const double cpuStart = processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return Timing{processCpuMs() - cpuStart, elapsed.count()};
}

struct DatabaseWork
{
    int lines = 0;      // of the summary
    int groups = 0;     // box statements run: one per product group
    int boxesListed = 0;
};

// What the report asks of the database: the summary, and the boxes of each
// product group (the group breaks whenever ID_INVENTARIO_PRODUTO changes, so
// an inventory product whose lines are not next to each other in the order
// of description has its boxes read once per group, as the report does).
DatabaseWork bareDatabaseWork(TF_RSumarioInventarioFisico &form, int inventario)
{
    DatabaseWork work;
    db::TQuery &relatorio = *form.Q_Relatorio;
    db::TQuery &caixas = *form.Q_Caixas;
    relatorio.close();
    relatorio.paramByName(QStringLiteral("ID_INVENTARIO")).setAsFloat(inventario);
    relatorio.open();
    work.lines = relatorio.recordCount();
    double previous = -1;
    for (relatorio.first(); !relatorio.eof(); relatorio.next()) {
        const double produto = relatorio.fieldByName(QStringLiteral("ID_INVENTARIO_PRODUTO")).asFloat();
        if (produto == previous)
            continue;
        previous = produto;
        caixas.close();
        caixas.paramByName(QStringLiteral("ID_INVENTARIO_PRODUTO")).setAsFloat(produto);
        caixas.open();
        ++work.groups;
        work.boxesListed += caixas.recordCount();
    }
    relatorio.close();
    caixas.close();
    return work;
}

int pdfPageCount(const QString &file)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    if (!info.waitForFinished(60000))
        return -1;
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    int products = 2000;
    int reads = 200000;
    if (argc == 3) {
        products = core::strToInt(QString::fromLocal8Bit(argv[1]));
        reads = core::strToInt(QString::fromLocal8Bit(argv[2]));
    } else if (argc != 1) {
        std::fprintf(stderr, "Uso: %s [PRODUTOS LEITURAS]\n", argv[0]);
        return 2;
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::GuardedApplication qtApp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ui::Application app;
    int failures = 0;
    app.OnException = [&failures](QObject *, const std::exception &e) {
        ++failures;
        std::fprintf(stderr, "Falha: %s\n", ui::exceptionMessage(e).toLocal8Bit().constData());
    };
    app.createForm(F_PesquisaGlobal5);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    const host::Login login{QStringLiteral("BENCH"), randomPassword(16)};
    const QString rolePassword = randomPassword(29);
    host::createHostDatabase(path, host::HostDatabaseSetup{login, rolePassword, db::HashCost::Minimal});
    host::SyntheticInventory inventory;
    {
        host::SqliteFile file(path);
        inventory = host::generateSyntheticInventory(file, products, reads);
        file.exec(QStringLiteral("ANALYZE"));
    }
    std::printf("Inventário sintético %d: %d produtos, %d leituras, %lld caixas\n", inventory.inventario,
                inventory.products, inventory.reads, inventory.boxes);

    db::Handle handle = host::openHostSession(db::Session::defaultSession(), path, login, rolePassword, 1);
    {
        db::TDatabase database;
        database.setDatabaseName(QStringLiteral("Data_Base"));
        database.setHandle(handle);

        auto *form = ui::create<TF_RSumarioInventarioFisico>(nullptr);
        form->show();

        // The database work alone, twice; the better run counts.
        DatabaseWork work;
        Timing bare{1e300, 1e300};
        for (int run = 0; run < 2; ++run) {
            const Timing t = measure([&] { work = bareDatabaseWork(*form, inventory.inventario); });
            bare.cpu = std::min(bare.cpu, t.cpu);
            bare.wall = std::min(bare.wall, t.wall);
        }
        const double peakAfterQueries = peakMemoryMb();

        // The report as the user prints it.
        const QString pdf = dir.filePath(QStringLiteral("sumario.pdf"));
        form->edtInventario->setFocus();
        form->edtInventario->setText(QString::number(inventory.inventario));
        form->cbCaixas->setChecked(true);
        ui::UserScript script;
        script.onProblem([&failures](const ui::UserScript::Problem &problem) {
            ++failures;
            std::fprintf(stderr, "%s\n", problem.describe().toLocal8Bit().constData());
        });
        script.when(QStringLiteral("QPrintDialog"), [&](ui::UserActions &dialog) { dialog.printToPdf(pdf); });
        script.allow(QStringLiteral("QProgressDialog")); // the cancel dialog while printing
        const Timing printed = measure([&] {
            ui::UserActions(form).click(QStringLiteral("B_Imprime"));
            app.processMessages();
        });

        const int pages = pdfPageCount(pdf);
        std::printf("Resumo: %d linhas em %d grupos de produto; listas de caixas: %d caixas\n", work.lines,
                    work.groups, work.boxesListed);
        std::printf("Banco de dados (resumo + %d consultas de caixas):  %9.1f ms CPU (%9.1f ms decorridos)\n",
                    work.groups, bare.cpu, bare.wall);
        std::printf("Relatório com detalhes em PDF (%d páginas, %.1f MB): %9.1f ms CPU (%9.1f ms decorridos)\n",
                    pages, double(QFileInfo(pdf).size()) / 1e6, printed.cpu, printed.wall);
        std::printf("Razão relatório / banco de dados: %.2f (CPU), %.2f (decorrido)\n", printed.cpu / bare.cpu,
                    printed.wall / bare.wall);
        std::printf("Memória máxima: %.1f MB após as consultas, %.1f MB ao fim\n", peakAfterQueries, peakMemoryMb());

        form->free();
        app.processMessages();
        if (pages <= 0 || script.shownCount(QStringLiteral("QPrintDialog")) != 1)
            ++failures;
        database.closeDataSets();
        database.setHandle(nullptr);
    }
    db::Session::defaultSession().closeHandle(handle);
    delete F_PesquisaGlobal5;
    F_PesquisaGlobal5 = nullptr;
    return failures == 0 ? 0 : 1;
}
