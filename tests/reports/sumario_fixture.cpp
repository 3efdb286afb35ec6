/*
 * Builds the database the summary tests run against and gives them the means to print from the
 * form and read the result back. SumarioDatabase writes three inventories with hand-picked boxes
 * and reads into a SQLite host file, then opens it in the default session as "Data_Base".
 * printToPdf works the form and its print dialog, and pdfPages, lineWith and wordsAfter turn the
 * PDF into pages, lines and words to compare. SumarioSuite shares one database and one lookup form
 * among its tests, while SumarioScreenSuite gives each test a fresh form and driver. The tests
 * hold their expected figures as literals, so a changed row here means changed figures there.
 */
#include "sumario_fixture.h"
#include "testenv.h"

#include "U_RSumarioInventarioFisico.h"

#include "host/hostdata.h"
#include "host/hostdatabase.h"
#include "host/sqlitefile.h"

#include "core/datetime.h"
#include "db/catalog.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "ui/application.h"
#include "ui/buttons.h"
#include "ui/edit.h"
#include "ui/useractions.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace sumario_test {

using core::encodeDate;
using core::encodeDateTime;

namespace {

// Inventory 20: warehouse 1 "CÂMARA 01", finished, base date 10/03/2026
// 14:00, so boxes labelled up to 10/03/2026 23:59:58 are in the balance and
// their 'M' reads count; 'A' reads count for boxes that left after 14:00:00.
//
//   line               balance (un, kg)   read (un, kg)    difference
//   ACEM BOVINO        2   21,75          0   0,00         -2   -21,75   balance only
//   BACON SUINO        0    0,00          2  11,40          2    11,40   reads only (boxes of warehouse 2)
//   CONTRAFILE BOVINO  3   63,00          2  41,00         -1   -22,00   both
//   COXAO DURO BOVINO  1   30,00          1  30,00          0     0,00   } one inventory product; a box of
//   COXAO MOLE BOVINO  0    0,00          1  28,00          1    28,00   } COXAO MOLE read under COXAO DURO
//   FRALDINHA BOVINA   3   14,25          2  11,25         -1    -3,00   'M'/'A' boundaries, below
//   PICANHA BOVINA     3 1.234,56         0   0,00         -3 -1.234,56  400 + 420 + 414,56
//   TOUCINHO SUINO     7   70,28          7  70,28          0     0,00   seven boxes, 10,01 to 10,07
//   XARQUE nn          1    n,00          0   0,00         -1    -n,00   n = 1..40, fill the first page
//
// FRALDINHA: 10601 (1,25) labelled 10/03 23:59:58 and read 'M': counts and is
// in the balance; 10602 (2,50) labelled 23:59:59 and read 'M': neither;
// 10603 (5,00) left at 14:00:00 and read 'A': neither; 10604 (10,00) left at
// 14:00:01 and read 'A': both; 10605 (3,00) in stock, not read: balance.
//
// Inventory 21: warehouse 3 "EXPEDIÇÃO", situation 3, no base date, count
// ends 21/04/2026 15:00: cut-off 20/04/2026 23:59:59. BACON SUINO: 12101
// (7,00) labelled 20/04 23:59:59 read 'M': counts, balance; 12102 (8,00)
// labelled 21/04 00:00 read 'M': neither; 12103 (9,00) not read: balance.
//   BACON SUINO        2   16,00          1   7,00         -1    -9,00
//
// Inventory 22: warehouse 3, started, base date 30/04/2026 10:00; TOUCINHO
// SUINO with box 12201 (4,00) read once; the tests add reads.
void loadRows(host::SqliteFile &file)
{
    // All rows go into one transaction, closed by the commit at the end.
    file.begin();
    host::HostDataWriter w(file);
    w.add(host::Empresa {1, QStringLiteral("Frigorífico Teste Ltda."), QString(), QString(), QString(), QString()});
    w.addAlmoxarifado(1, QStringLiteral("CÂMARA 01"));
    w.addAlmoxarifado(2, QStringLiteral("CÂMARA 02"));
    w.addAlmoxarifado(3, QStringLiteral("EXPEDIÇÃO"));

    // The position sets both id and code: FRALDINHA BOVINA at index 5 becomes product 6 with code
    // 206. The boxes and inventory products below use these ids as plain numbers, so a new name
    // belongs at the end.
    const char *const produtos[] = {"ACEM BOVINO", "BACON SUINO", "CONTRAFILE BOVINO",
                                    "COXAO DURO BOVINO", "COXAO MOLE BOVINO", "FRALDINHA BOVINA",
                                    "PICANHA BOVINA", "TOUCINHO SUINO"};
    for (int i = 0; i < 8; ++i)
        w.add(host::Produto {i + 1, QString::number(201 + i), QString::fromLatin1(produtos[i]), std::nullopt});
    // The two-digit number keeps text order equal to number order ("XARQUE 02" before "XARQUE
    // 10"), which the tests rely on when they look for XARQUE 40 as the last line.
    for (int k = 1; k <= kEnchimentos; ++k)
        w.add(host::Produto {100 + k, QString::number(300 + k), QStringLiteral("XARQUE %1").arg(k, 2, 10, QLatin1Char('0')),
                             std::nullopt});

    // Base, start and end share one type, so swapped arguments would still compile. std::nullopt
    // leaves a date unset.
    auto inventario = [&](int id, core::DateTime data, host::OptionalDate base, host::OptionalDate inicio,
                          host::OptionalDate fim, int situacao, int almoxarifado) {
        host::Inventario i;
        i.id = id;
        i.data = data;
        i.baseEstoque = base;
        i.inicioContagem = inicio;
        i.fimContagem = fim;
        i.situacao = situacao;
        i.almoxarifado = almoxarifado;
        w.add(i);
    };
    inventario(kInventarioCompleto, encodeDate(2026, 3, 10), encodeDateTime(2026, 3, 10, 14, 0, 0),
               encodeDateTime(2026, 3, 11, 7, 0, 0), encodeDateTime(2026, 3, 11, 16, 0, 0), 2, 1);
    inventario(kInventarioSemBase, encodeDateTime(2026, 4, 20, 8, 30, 0), std::nullopt,
               encodeDateTime(2026, 4, 20, 6, 0, 0), encodeDateTime(2026, 4, 21, 15, 0, 0), 3, 3);
    inventario(kInventarioAlterado, encodeDate(2026, 5, 1), encodeDateTime(2026, 4, 30, 10, 0, 0),
               encodeDateTime(2026, 5, 1, 7, 0, 0), std::nullopt, 1, 3);

    // Inventory product ids are 2000 plus the product id, so a read under 2004 belongs to COXAO
    // DURO.
    for (int i = 1; i <= 8; ++i) {
        if (i != 5) // COXAO MOLE is not a product of the inventory
            w.addInventarioProduto(2000 + i, kInventarioCompleto, i);
    }
    for (int k = 1; k <= kEnchimentos; ++k)
        w.addInventarioProduto(2100 + k, kInventarioCompleto, 100 + k);
    w.addInventarioProduto(3101, kInventarioSemBase, 2);
    w.addInventarioProduto(3201, kInventarioAlterado, 8);

    // The box number fills two fields of the row, and leitura refers to the box by that same
    // number. Without saida the box is still in stock.
    auto caixa = [&](qint64 numero, int produto, int almoxarifado, double peso, core::DateTime etiqueta,
                     host::OptionalDate saida = std::nullopt) {
        w.add(host::Caixa {numero, produto, almoxarifado, numero, peso, etiqueta, saida});
    };
    // One counter numbers the reads of all inventories in call order, so ids stay unique across
    // the file. Every read carries the same time, also those of inventories 21 and 22.
    qint64 leituras = 0;
    auto leitura = [&](qint64 inventarioProduto, qint64 numero, const char *codigo) {
        w.add(host::Leitura {++leituras, inventarioProduto, numero, QString::fromLatin1(codigo),
                             encodeDateTime(2026, 3, 11, 9, 0, 0), QStringLiteral("COLETOR01")});
    };

    caixa(10101, 1, 1, 10.50, encodeDateTime(2026, 3, 1, 8, 0, 0));
    caixa(10102, 1, 1, 11.25, encodeDateTime(2026, 3, 1, 8, 0, 0));

    // Warehouse 2 keeps these boxes out of the balance of inventory 20, which covers warehouse 1;
    // only the reads show, 5,00 + 6,40 = 11,40.
    caixa(10201, 2, 2, 5.00, encodeDateTime(2026, 3, 1, 8, 0, 0));
    caixa(10202, 2, 2, 6.40, encodeDateTime(2026, 3, 1, 8, 0, 0));
    leitura(2002, 10201, "M");
    leitura(2002, 10202, "M");

    caixa(10301, 3, 1, 20.00, encodeDateTime(2026, 3, 2, 8, 0, 0));
    caixa(10302, 3, 1, 21.00, encodeDateTime(2026, 3, 2, 8, 0, 0));
    caixa(10303, 3, 1, 22.00, encodeDateTime(2026, 3, 2, 8, 0, 0));
    leitura(2003, 10301, "M");
    leitura(2003, 10302, "M");

    caixa(10401, 4, 1, 30.00, encodeDateTime(2026, 3, 3, 8, 0, 0));
    // Product 5 in warehouse 2, read below under 2004: this read alone gives COXAO MOLE its line,
    // with a balance of zero.
    caixa(10501, 5, 2, 28.00, encodeDateTime(2026, 3, 3, 8, 0, 0));
    leitura(2004, 10401, "M");
    leitura(2004, 10501, "M");

    // No two selections of these five weights have the same sum, so a wrong total tells which
    // boxes were counted. Balance: 1,25 + 10,00 + 3,00 = 14,25; read: 1,25 + 10,00 = 11,25.
    caixa(10601, 6, 1, 1.25, encodeDateTime(2026, 3, 10, 23, 59, 58));
    caixa(10602, 6, 1, 2.50, encodeDateTime(2026, 3, 10, 23, 59, 59));
    caixa(10603, 6, 1, 5.00, encodeDateTime(2026, 3, 5, 8, 0, 0), encodeDateTime(2026, 3, 10, 14, 0, 0));
    caixa(10604, 6, 1, 10.00, encodeDateTime(2026, 3, 5, 8, 0, 0), encodeDateTime(2026, 3, 10, 14, 0, 1));
    caixa(10605, 6, 1, 3.00, encodeDateTime(2026, 3, 1, 8, 0, 0));
    leitura(2006, 10601, "M");
    leitura(2006, 10602, "M");
    leitura(2006, 10603, "A");
    leitura(2006, 10604, "A");

    // The sum passes a thousand, so the printed figure needs its thousands separator: 1.234,56.
    caixa(10701, 7, 1, 400.00, encodeDateTime(2026, 3, 4, 8, 0, 0));
    caixa(10702, 7, 1, 420.00, encodeDateTime(2026, 3, 4, 8, 0, 0));
    caixa(10703, 7, 1, 414.56, encodeDateTime(2026, 3, 4, 8, 0, 0));

    for (int n = 1; n <= 7; ++n) {
        // The divisor must be a double: n / 100 in integers would be 0 and all seven boxes would
        // weigh 10,00.
        caixa(10800 + n, 8, 1, 10.00 + n / 100.0, encodeDateTime(2026, 3, 6, 8, 0, 0));
        leitura(2008, 10800 + n, "M");
    }

    // Box k weighs k kg, 820 kg in all; with the 1.433,84 kg of the products above that makes the
    // balance total of 2.253,84.
    for (int k = 1; k <= kEnchimentos; ++k)
        caixa(20000 + k, 100 + k, 1, k, encodeDateTime(2026, 3, 1, 8, 0, 0));

    caixa(12101, 2, 3, 7.00, encodeDateTime(2026, 4, 20, 23, 59, 59));
    // A date alone means midnight, one second after the label of box 12101, which puts the two
    // boxes on either side of the cut-off.
    caixa(12102, 2, 3, 8.00, encodeDate(2026, 4, 21));
    caixa(12103, 2, 3, 9.00, encodeDateTime(2026, 4, 15, 8, 0, 0));
    leitura(3101, 12101, "M");
    leitura(3101, 12102, "M");

    caixa(12201, 8, 3, 4.00, encodeDateTime(2026, 4, 29, 8, 0, 0));
    leitura(3201, 12201, "M");

    file.commit();
}

} // namespace

// Serves as the login name and as the user the tests expect in the page footer, so both change
// together.
QString usuario()
{
    return QStringLiteral("ESTOQUE");
}

SumarioDatabase::SumarioDatabase()
{
    const QString path = m_dir.filePath(QStringLiteral("host.db"));
    const host::Login login {usuario(), testenv::randomPassword(16)};
    const QString rolePassword = testenv::randomPassword(29);
    host::createHostDatabase(path, host::HostDatabaseSetup {login, rolePassword, db::HashCost::Minimal});
    {
        // The block ends the writer's connection before the session opens the same file.
        host::SqliteFile file(path);
        loadRows(file);
    }
    m_handle = host::openHostSession(db::Session::defaultSession(), path, login, rolePassword, 1);
    m_database = std::make_unique<db::TDatabase>();
    m_database->setDatabaseName(QStringLiteral("Data_Base"));
    m_database->setHandle(m_handle);
}

// Takes things down in reverse: data sets are closed while the handle is still attached, and the
// handle is closed only once no TDatabase holds it.
SumarioDatabase::~SumarioDatabase()
{
    m_database->closeDataSets();
    m_database->setHandle(nullptr);
    m_database.reset();
    db::Session::defaultSession().closeHandle(m_handle);
}

// Runs on the session's own handle, the one the form's queries use, not on a second connection.
void SumarioDatabase::exec(const QString &script)
{
    db::executeNative(m_handle, script);
}

// On failure the test is marked failed and the list is empty, so callers check the size before
// they index a page.
QStringList pdfPages(const QString &pdfFile)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfFile, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << pdfFile.toStdString();
        return {};
    }
    // pdftotext ends each page with a form feed, so two pages split into three pieces, the last
    // one empty and dropped here.
    QStringList pages = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QString lineWith(const QString &page, const QString &text)
{
    const QStringList lines = page.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.contains(text))
            return line;
    }
    return QString();
}

// Takes the first line holding the text and splits what follows it: "ACEM BOVINO" gives its six
// figures. A neighbouring field on the same line comes along too, hence the callers that keep only
// the first words.
QStringList wordsAfter(const QString &page, const QString &text)
{
    const QString line = lineWith(page, text);
    if (line.isEmpty())
        return {};
    return line.mid(line.indexOf(text) + text.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A form already visible is used as it stands, so one form can print several times in a row.
void printToPdf(TF_RSumarioInventarioFisico *form, const QString &inventario, bool detalhes, const QString &pdfFile)
{
    uitest::FormDriver driver(form);
    if (!form->isVisible())
        driver.showModeless();
    driver.focus(QStringLiteral("edtInventario"));
    // Emptied first so that a number from an earlier print does not mix with the new one, which is
    // typed so that the form reacts as it does to a user.
    form->edtInventario->setText(QString());
    driver.type(inventario);
    // A click toggles the box, so it is made only when the state differs from the one wanted.
    if (form->cbCaixas->isChecked() != detalhes)
        driver.click(QStringLiteral("cbCaixas"));

    // The script has to be in place before the click on B_Imprime, because the dialog is answered
    // while that click is handled.
    ui::UserScript script;
    script.onProblem([](const ui::UserScript::Problem &problem) { ADD_FAILURE() << problem.describe().toStdString(); });
    script.when(QStringLiteral("QPrintDialog"), [&](ui::UserActions &dialog) { dialog.printToPdf(pdfFile); });
    script.allow(QStringLiteral("QProgressDialog")); // the cancel dialog of a long print
    driver.click(QStringLiteral("B_Imprime"));
    EXPECT_EQ(script.shownCount(QStringLiteral("QPrintDialog")), 1);
}

QString screensFolder()
{
    return testenv::screenshotDir();
}

// The database comes before the lookup form, and TearDownTestSuite deletes them the other way
// round. The pointers are cleared there because each suite derived from this one runs the pair
// again.
void SumarioSuite::SetUpTestSuite()
{
    uitest::application();
    banco = new SumarioDatabase;
    ui::Application::instance()->createForm(F_PesquisaGlobal5);
}

void SumarioSuite::TearDownTestSuite()
{
    delete F_PesquisaGlobal5;
    F_PesquisaGlobal5 = nullptr;
    delete banco;
    banco = nullptr;
}

void SumarioScreenSuite::SetUp()
{
    uitest::resetRecorders();
    form = ui::create<TF_RSumarioInventarioFisico>(nullptr);
    driver = std::make_unique<uitest::FormDriver>(form);
    driver->showModeless();
}

// The driver works on the form and so goes first. Pending events are run before the check, so that
// an exception raised while the form closes still counts against this test.
void SumarioScreenSuite::TearDown()
{
    driver.reset();
    form->free();
    uitest::processEvents();
    EXPECT_TRUE(uitest::exceptions().isEmpty()) << uitest::exceptions().join(u'\n').toStdString();
}

} // namespace sumario_test
