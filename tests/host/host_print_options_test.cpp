// kevra-host print with the controller's options on the demo plant:
// without them the PDF is the same to the byte; repeated reads and
// thresholds are marked; the workbook and the JSON hold the PDF's lines.

#include "host_fixture.h"
#include "hostprogram.h"
#include "workbookreader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

using namespace hosttest;

namespace {

// Runs the built host program as a separate process against one demo database and judges it by its
// exit status, its error text and the files it writes. The PDF is the reference: its layout text
// is cut into product lines, and workbook, JSON and converted CSV are compared with those lines in
// the same order. The suite makes the settings file and the database once, and the tests share
// that directory, so each writes its PDF under a name of its own. Program status has to be
// asserted before an output is read.
QByteArray withoutCreationMoment(const QString &pdf)
{
    QFile file(pdf);
    // An unreadable file gives an empty array, so two failed reads would compare equal; the caller
    // checks for emptiness first.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression moment(QStringLiteral("/CreationDate \\(D:[0-9+\\-Z']*\\)"));
    // Latin-1 maps each byte to one character and back, so the binary parts of the PDF survive the
    // trip through QString unchanged.
    return QString::fromLatin1(file.readAll()).replace(moment, QStringLiteral("/CreationDate (D:)")).toLatin1();
}

// Reads a figure with points for thousands and a comma for decimals. The points must go before the
// comma becomes one: "1.234,50" turns into "1234,50", then "1234.50", which is 1234.5. Text that
// is no number gives 0.
double printedNumber(QString text)
{
    text.remove(u'.').replace(u',', u'.');
    return text.toDouble();
}

// A product line of the PDF: its code, the six figures and the mark.
struct PdfLine
{
    // Kept as text, since it is compared with text cells in the other outputs.
    QString code;
    // Holds exactly six values when it comes from productLines, so index 5 can be used unchecked.
    std::vector<double> figures;
    bool marked = false;
};

// Picks product lines out of the layout text by shape alone: a first word of digits only, six
// figures at the end and perhaps a star after them. Anything else is passed over, and the order of
// the PDF is kept.
std::vector<PdfLine> productLines(const QString &text)
{
    static const QRegularExpression figure(QStringLiteral("^-?[\\d.]+(,\\d\\d)?$"));
    std::vector<PdfLine> lines;
    for (const QString &line : text.split(u'\n')) {
        QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        // Eight words are the least that fit: a code, one word of description and six figures. The
        // size test comes first, because an empty line has no first word.
        if (words.size() < 8 || !words.first().contains(QRegularExpression(QStringLiteral("^\\d+$"))))
            continue;
        PdfLine l;
        l.code = words.first();
        // The star has to go before the figures are taken, or it would be one of the last six
        // words and the line would be dropped.
        if (words.last() == QLatin1String("*")) {
            l.marked = true;
            words.removeLast();
        }
        // Counted from the end, because the description has a varying number of words.
        const QStringList six = words.mid(words.size() - 6);
        bool all = true;
        for (const QString &w : six)
            all = all && figure.match(w).hasMatch();
        // Drops lines that begin with a number but do not end in six figures.
        if (!all)
            continue;
        for (const QString &w : six)
            l.figures.push_back(printedNumber(w));
        lines.push_back(l);
    }
    return lines;
}

// The cells of a CSV line (commas between, quotes around cells holding one).
QStringList csvCells(const QString &line)
{
    // Starts with one empty cell so that there is a last cell to append to; an empty line
    // therefore gives one empty cell.
    QStringList cells {QString()};
    bool quoted = false;
    for (const QChar c : line) {
        // Quotes only switch the state and are not kept: 7,"2,50",x gives the three cells 7 then
        // 2,50 then x.
        if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted)
            cells << QString();
        else if (c != u'\r')
            cells.last() += c;
    }
    return cells;
}

class HostPrintOptionsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        settings = dir->filePath(QStringLiteral("kevra.ini"));
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The three-argument form of arg replaces all places in one pass, so a percent sign and
        // digit inside a random password is not taken for a placeholder.
        file.write(QStringLiteral("[Conexao]\nUSER NAME=%1\nPASSWORD=%2\nDEFAULT COMPANY=1\n[Papel]\nKEVRA_USER=%3\n")
                       .arg(fixtureLoginName(Target::Sqlite), randomPassword(14), randomPassword())
                       .toUtf8());
        file.close();
        // The file holds passwords, so only its owner may read or write it.
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        database = dir->filePath(QStringLiteral("demo.db"));
        const testenv::HostRun init = testenv::runHost({QStringLiteral("init-db"), database, QStringLiteral("--demo"),
                                                        QStringLiteral("--settings"), settings, QStringLiteral("--quiet")});
        ASSERT_EQ(init.status, 0) << init.err.toStdString();
    }

    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the directory with the database and all outputs.
        delete dir;
        dir = nullptr;
    }

    // Prints inventory 1 with the extra options put last. The status is only returned, so the
    // caller has to check it.
    static testenv::HostRun print(const QString &pdf, const QStringList &extra)
    {
        return testenv::runHost(QStringList {QStringLiteral("print"), database, QStringLiteral("--settings"), settings,
                                             QStringLiteral("--inventario"), QStringLiteral("1"), QStringLiteral("--pdf"),
                                             pdf, QStringLiteral("--quiet")} +
                                extra);
    }

    static inline QTemporaryDir *dir = nullptr;
    static inline QString settings;
    static inline QString database;
};

TEST_F(HostPrintOptionsTest, WithoutOptionsThePdfIsTheSameToTheByteAlsoWhenTheDataIsWritten)
{
    const QString plain = dir->filePath(QStringLiteral("plain.pdf"));
    const QString withData = dir->filePath(QStringLiteral("data.pdf"));
    ASSERT_EQ(print(plain, {QStringLiteral("--detalhes")}).status, 0);
    const testenv::HostRun run = print(withData, {QStringLiteral("--detalhes"), QStringLiteral("--xlsx"),
                                                  dir->filePath(QStringLiteral("a.xlsx")), QStringLiteral("--json"),
                                                  dir->filePath(QStringLiteral("a.json"))});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Guards the comparison below against passing on two empty arrays.
    EXPECT_FALSE(withoutCreationMoment(plain).isEmpty());
    EXPECT_EQ(withoutCreationMoment(withData), withoutCreationMoment(plain));
    EXPECT_FALSE(testenv::pdfLayoutText(plain).contains(QStringLiteral("lida 2 vezes")));
}

TEST_F(HostPrintOptionsTest, RepeatedReadIsMarkedAndTheTotalsStay)
{
    const QString plain = dir->filePath(QStringLiteral("plain-d.pdf"));
    const QString marked = dir->filePath(QStringLiteral("dup.pdf"));
    ASSERT_EQ(print(plain, {QStringLiteral("--detalhes")}).status, 0);
    const testenv::HostRun run = print(marked, {QStringLiteral("--detalhes"), QStringLiteral("--duplicadas")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QString text = testenv::pdfLayoutText(marked);
    // Every place the box read twice is listed carries the mark, and only it
    // (the product's list shows up under both of its summary lines).
    EXPECT_GE(text.count(QStringLiteral("2601000002")), 2);
    EXPECT_EQ(text.count(QStringLiteral("lida 2 vezes")), text.count(QStringLiteral("2601000002"))) << text.toStdString();
    // A mark with another count, such as "lida 3 vezes", would raise only the left side. The space
    // after "lida" keeps the word "lidas" of the summary sentence out of the count.
    EXPECT_EQ(text.count(QStringLiteral("lida ")), text.count(QStringLiteral("lida 2 vezes")));
    // One label read twice makes 2 - 1 = 1 extra reading.
    EXPECT_TRUE(text.contains(QStringLiteral("Etiquetas lidas mais de uma vez: 1 (1 leitura a mais nos totais)")))
        << text.toStdString();
    // The same figures, line by line and in the totals.
    const std::vector<PdfLine> before = productLines(testenv::pdfLayoutText(plain));
    const std::vector<PdfLine> after = productLines(text);
    ASSERT_FALSE(before.empty());
    // Fatal on a mismatch, since the loop indexes both vectors with the same i.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i].figures, before[i].figures) << before[i].code.toStdString();
}

TEST_F(HostPrintOptionsTest, ThresholdMarksAndTheWorkbookAndJsonAgreeWithThePdf)
{
    const QString pdf = dir->filePath(QStringLiteral("limit.pdf"));
    const QString book = dir->filePath(QStringLiteral("sumario.xlsx"));
    const QString json = dir->filePath(QStringLiteral("sumario.json"));
    const testenv::HostRun run = print(pdf, {QStringLiteral("--limite-kg"), QStringLiteral("10"), QStringLiteral("--xlsx"),
                                             book, QStringLiteral("--json"), json});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const std::vector<PdfLine> lines = productLines(testenv::pdfLayoutText(pdf));
    ASSERT_GE(lines.size(), 3u);
    int marked = 0;
    for (const PdfLine &l : lines) {
        // The limit applies to the size of the sixth figure, whatever its sign, and is strict:
        // -12,50 is marked, 10,00 is not.
        EXPECT_EQ(l.marked, std::fabs(l.figures[5]) > 10.0) << l.code.toStdString();
        marked += l.marked;
    }
    // Without at least one marked line, the checks of the mark would hold even if marking never
    // happened.
    EXPECT_GT(marked, 0);

    // The workbook: header, one row per PDF line with the same numbers, totals.
    const testxlsx::ReadWorkbook workbook = testxlsx::readWorkbook(book);
    const testxlsx::ReadSheet &sheet = workbook.sheets.at(0);
    EXPECT_EQ(sheet.at(QStringLiteral("A1"))->text, QStringLiteral("Produto"));
    // Header and total add two rows: with 5 lines, row 1 is the header, rows 2 to 6 the lines and
    // row 7 the total.
    EXPECT_EQ(sheet.lastRow(), int(lines.size()) + 2);
    const QString columns = QStringLiteral("CDEFGH");
    std::vector<double> totals(6, 0.0);
    for (size_t i = 0; i < lines.size(); ++i) {
        const QString row = QString::number(i + 2);
        ASSERT_TRUE(sheet.has(QLatin1Char('A') + row));
        EXPECT_EQ(sheet.at(QLatin1Char('A') + row)->text, lines[i].code);
        for (int c = 0; c < 6; ++c) {
            const testxlsx::ReadCell *cell = sheet.at(columns.at(c) + row);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->type, testxlsx::ReadCell::Type::Number);
            // The PDF shows at most two decimals, so half of the last one is allowed as rounding.
            EXPECT_NEAR(cell->number, lines[i].figures[c], 0.005) << lines[i].code.toStdString() << " column " << c;
            // Summed from the PDF's lines, so the total row is checked against something other
            // than the workbook itself.
            totals[c] += lines[i].figures[c];
        }
        // Column J has a cell only in the rows of marked lines.
        EXPECT_EQ(sheet.has(QLatin1Char('J') + row), lines[i].marked) << lines[i].code.toStdString();
    }
    const QString last = QString::number(lines.size() + 2);
    EXPECT_EQ(sheet.at(QLatin1Char('B') + last)->text, QStringLiteral("Total"));
    for (int c = 0; c < 6; ++c)
        EXPECT_NEAR(sheet.at(columns.at(c) + last)->number, totals[c], 0.005);

    // The JSON: the same lines.
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(root.value(QStringLiteral("limites")).toObject().value(QStringLiteral("kg")).toDouble(), 10.0);
    const QJsonArray array = root.value(QStringLiteral("linhas")).toArray();
    ASSERT_EQ(array.size(), qsizetype(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i) {
        const QJsonObject o = array.at(qsizetype(i)).toObject();
        EXPECT_EQ(o.value(QStringLiteral("produto")).toString(), lines[i].code);
        EXPECT_NEAR(o.value(QStringLiteral("variacao_kg")).toDouble(), lines[i].figures[5], 0.005);
        EXPECT_EQ(o.value(QStringLiteral("acima_do_limite")).toBool(), lines[i].marked);
    }

    // LibreOffice opens it: its CSV carries the same numbers.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // Skipping leaves the test here, so this part comes last, after the checks that need no
    // LibreOffice.
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice is not installed (libreoffice-calc-nogui): the workbook was not opened in LibreOffice";
    QProcess convert;
    convert.setWorkingDirectory(dir->path());
    // A profile inside the temporary directory keeps the conversion apart from the user's own
    // profile and from an instance already running.
    convert.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir->filePath(QStringLiteral("lo-profile")),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                            // comma-separated, UTF-8
                            QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                            QStringLiteral("--outdir"), dir->path(), book});
    // Waits up to 170 seconds; false also comes back if the program did not start.
    ASSERT_TRUE(convert.waitForFinished(170000));
    QFile csv(dir->filePath(QStringLiteral("sumario.csv")));
    // The exit code is not looked at; a failed conversion shows up as a missing CSV, reported with
    // the program's error output.
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << convert.readAllStandardError().toStdString();
    // Skipping empty parts removes the piece after the final line break, which would otherwise
    // count as a row.
    const QStringList rows = QString::fromUtf8(csv.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), qsizetype(lines.size()) + 2);
    for (size_t i = 0; i < lines.size(); ++i) {
        const QStringList cells = csvCells(rows.at(qsizetype(i) + 1));
        // Cells 0 and 1 are code and description, and the figures take 2 to 7, so eight are
        // needed.
        ASSERT_GE(cells.size(), 8);
        EXPECT_EQ(cells.at(0), lines[i].code);
        for (int c = 0; c < 6; ++c)
            EXPECT_NEAR(printedNumber(cells.at(2 + c)), lines[i].figures[c], 0.005) << rows.at(qsizetype(i) + 1).toStdString();
    }
}

TEST_F(HostPrintOptionsTest, ABadThresholdIsRefusedBeforeAnythingIsWritten)
{
    const QString pdf = dir->filePath(QStringLiteral("bad.pdf"));
    const testenv::HostRun run = print(pdf, {QStringLiteral("--limite-kg"), QStringLiteral("-3")});
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.err.contains(QStringLiteral("--limite-kg"))) << run.err.toStdString();
    // Proves something only while no other test writes bad.pdf into the shared directory.
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace
