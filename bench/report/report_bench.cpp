// Report engine benchmark: a long inventory-style report (A4 landscape,
// 44.7 mm header with 30 elements, eight fields per line, groups kept
// together, page footer with date and page number).
//
//   report_bench [pages ...]   (default: 200 2000)
//
// For each length: time to the first page in the viewer, time to write the
// whole report to PDF (pages per second), PDF size; then the peak memory.

#include "report/devices.h"
#include "report/pipeline.h"
#include "report/report.h"
#include "report/reportrun.h"
#include "report/viewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

using namespace report;

namespace {

constexpr int kLinesPerPage = 32; // 4.498 mm lines in the body of the page

void fill(TablePipeline &pipeline, int lines)
{
    pipeline.setColumns({QStringLiteral("ID_INVENTARIO_PRODUTO"), QStringLiteral("CODIGO_PRODUTO"),
                         QStringLiteral("DESCRICAO"), QStringLiteral("SALDO_ANTERIOR_UN"),
                         QStringLiteral("SALDO_ANTERIOR_KG"), QStringLiteral("CONTAGEM_UN"), QStringLiteral("CONTAGEM_KG"),
                         QStringLiteral("DIVERGENCIA_UN"), QStringLiteral("DIVERGENCIA_KG"), QStringLiteral("DATA")});
    pipeline.reserve(lines);
    const QDateTime date(QDate(2026, 3, 5), QTime(14, 7));
    for (int i = 0; i < lines; ++i) {
        const double before = 1000 + (i * 37) % 900;
        const double counted = before - (i % 7) * 3;
        pipeline.addRow({double(i / 3), double(10000 + i), QStringLiteral("PRODUTO CONGELADO NUMERO %1").arg(i),
                         double(i % 50), before, double(i % 47), counted, double(i % 50 - i % 47), counted - before,
                         date});
    }
}

void declare(Report &r, TablePipeline &pipeline)
{
    const Font italic {QStringLiteral("Arial"), 8, Italic};
    const Font small {QStringLiteral("Arial"), 7};
    r.setPaper(Paper::a4(), Orientation::Landscape);
    r.setMargins({6.35, 8.89, 6.35, 6.35});
    r.setDataPipeline(&pipeline);
    Band *header = r.pageHeader();
    header->setHeight(44.715);
    header->addLabel(QStringLiteral("titulo"), QStringLiteral("Sumário de Inventário"), 227.542, 3.704, 55.563,
                     {QStringLiteral("Arial"), 14, Bold}, Align::Right);
    header->addLine(QStringLiteral("l1"), 0, 10.583, kFullWidth, 0.265);
    for (int i = 0; i < 8; ++i) {
        header->addLabel(QStringLiteral("lbl%1").arg(i), QStringLiteral("Rótulo %1:").arg(i), (i % 2) * 200, 12.171 + (i / 2) * 3.7,
                         25, italic, Align::Right);
        header->addField(QStringLiteral("fld%1").arg(i), QStringLiteral("DATA"), (i % 2) * 200 + 26, 12.171 + (i / 2) * 3.7,
                         27, italic, Align::Left, QStringLiteral("dd/mm/yyyy hh:mm"));
    }
    for (int i = 0; i < 3; ++i) {
        header->addRectangle(QStringLiteral("r%1").arg(i), 132.557 + i * 50.535, 31.485, 50.8, 13.229);
        header->addLabel(QStringLiteral("c%1").arg(i), QStringLiteral("Coluna %1").arg(i), 132.821 + i * 50.535, 34.396, 50.271,
                         {QStringLiteral("Arial"), 8, Bold}, Align::Center);
    }
    for (int i = 0; i < 6; ++i)
        header->addLabel(QStringLiteral("h%1").arg(i), i % 2 ? QStringLiteral("Peso") : QStringLiteral("Qtde"),
                         140 + i * 25, 40.746, 10, {QStringLiteral("Arial"), 8}, Align::Right);
    header->addLine(QStringLiteral("l3"), 0, 44.45, kFullWidth, 0.265);

    Group *group = r.addGroup(QStringLiteral("g"), QStringLiteral("ID_INVENTARIO_PRODUTO"));
    group->setKeepTogether(true);
    group->footer()->setHeight(1);

    Band *detail = r.detail();
    detail->setHeight(4.498);
    detail->addField(QStringLiteral("d1"), QStringLiteral("CODIGO_PRODUTO"), 0, 0.794, 12.965, {QStringLiteral("Arial"), 7, Bold},
                     Align::Right);
    detail->addField(QStringLiteral("d2"), QStringLiteral("DESCRICAO"), 14.288, 0.794, 79.111, {QStringLiteral("Arial"), 7, Bold});
    const char *fields[] = {"SALDO_ANTERIOR_UN", "SALDO_ANTERIOR_KG", "CONTAGEM_UN", "CONTAGEM_KG", "DIVERGENCIA_UN",
                            "DIVERGENCIA_KG"};
    for (int i = 0; i < 6; ++i) {
        detail->addField(QStringLiteral("n%1").arg(i), QLatin1String(fields[i]), 139.436 + i * 23, 0.794, 20, small,
                         Align::Right, i % 2 ? QStringLiteral("#,0.00;-#,0.00") : QStringLiteral("#,0;-#,0"));
        r.summary()->addSum(QStringLiteral("s%1").arg(i), QLatin1String(fields[i]), 139.436 + i * 23, 1.323, 20,
                            {QStringLiteral("Arial"), 8, Bold}, Align::Right,
                            i % 2 ? QStringLiteral("#,0.00;-#,0.00") : QStringLiteral("#,0;-#,0"));
    }
    r.summary()->setHeight(7.144);

    Band *footer = r.pageFooter();
    footer->setHeight(5.027);
    footer->addLine(QStringLiteral("f0"), 0, 0, kFullWidth, 0.265);
    footer->addLabel(QStringLiteral("f1"), QStringLiteral("Emissão:"), 224.103, 0.529, 14.023, {QStringLiteral("Arial"), 9});
    footer->addSystemVariable(QStringLiteral("f2"), SystemVariable::Kind::Date, 239.448, 0.529, 16.404,
                              {QStringLiteral("Arial"), 9});
    footer->addLabel(QStringLiteral("f3"), QStringLiteral("Página:"), 264.584, 0.529, 10.837, {QStringLiteral("Arial"), 9});
    footer->addSystemVariable(QStringLiteral("f4"), SystemVariable::Kind::PageNumber, 280.723, 0.529, 1.852,
                              {QStringLiteral("Arial"), 9}, Align::Right);
}

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void measure(int pages, const QString &dir)
{
    TablePipeline pipeline(QStringLiteral("PipelineRelatorio"));
    fill(pipeline, pages * kLinesPerPage);
    Report r;
    declare(r, pipeline);

    // Time to the first page in the viewer: generate and draw page 1.
    Viewer viewer;
    viewer.resize(979, 600);
    viewer.setReport(&r);
    QElapsedTimer timer;
    timer.start();
    viewer.generate();
    const QImage first = viewer.renderShownPage();
    const double firstMs = timer.nsecsElapsed() / 1e6;
    const int generatedThen = viewer.pageCount();

    // The whole report to PDF (a fresh run: generation and writing).
    const QString file = dir + QStringLiteral("/bench-%1.pdf").arg(pages);
    timer.restart();
    const double cpuBefore = cpuSeconds();
    auto run = r.startRun();
    writePdf(*run, file);
    const double pdfSeconds = timer.nsecsElapsed() / 1e9;
    const double pdfCpu = cpuSeconds() - cpuBefore;
    const int produced = run->availablePageCount();
    std::printf("%6d lines  %5d pages  first page in viewer %7.1f ms (pages generated then: %d, image %dx%d)\n",
                pages * kLinesPerPage, produced, firstMs, generatedThen, first.width(), first.height());
    std::printf("              PDF: %.2f s wall (%.0f pages/s), %.2f s CPU (%.0f pages/s), %.1f MB\n", pdfSeconds,
                produced / pdfSeconds, pdfCpu, produced / pdfCpu, QFileInfo(file).size() / 1048576.0);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> lengths;
    for (int i = 1; i < argc; ++i)
        lengths << QString::fromLocal8Bit(argv[i]).toInt();
    if (lengths.isEmpty())
        lengths = {200, 2000};
    QTemporaryDir dir;
    for (int pages : lengths)
        measure(pages, dir.path());
    std::printf("peak memory: %.1f MB\n", peakKilobytes() / 1024.0);
    return 0;
}
