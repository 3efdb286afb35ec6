#include "smalldisk.h"
#include "workbookreader.h"

#include "core/datetime.h"
#include "xlsx/error.h"
#include "xlsx/workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using testxlsx::ReadCell;

namespace {

class WorkbookTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QStringList leftovers() const
    {
        return QDir(dir.path()).entryList({QStringLiteral(".kevra-*")}, QDir::Files | QDir::Hidden);
    }

    QTemporaryDir dir;
};

TEST_F(WorkbookTest, NewWorkbookHasOneSheetAndAddedSheetsAreNumberedByCount)
{
    xlsx::Workbook book;
    ASSERT_EQ(book.sheetCount(), 1);
    EXPECT_EQ(book.sheet(0).name(), QStringLiteral("Sheet1"));
    EXPECT_EQ(book.addSheet().name(), QStringLiteral("Sheet2"));
    book.renameSheet(0, QStringLiteral("Relatório"));
    EXPECT_EQ(book.addSheet().name(), QStringLiteral("Sheet3"));
    // The name for the new count is taken: the next free one.
    book.renameSheet(2, QStringLiteral("Sheet4"));
    EXPECT_EQ(book.addSheet().name(), QStringLiteral("Sheet5"));
    EXPECT_EQ(book.indexOf(QStringLiteral("relatório")), 0);
    EXPECT_THROW(book.sheet(4), xlsx::Error);
    EXPECT_THROW(book.sheet(-1), xlsx::Error);
}

TEST_F(WorkbookTest, SheetNamesFollowTheWorksheetRules)
{
    xlsx::Workbook book;
    const QStringList bad = {QString(), QString(32, QLatin1Char('x')), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                             QStringLiteral("[x]"), QStringLiteral("a:b"), QStringLiteral("a*"), QStringLiteral("a?"),
                             QStringLiteral("'x"), QStringLiteral("x'"), QStringLiteral("SHEET1")};
    for (const QString &name : bad) {
        EXPECT_THROW(book.addSheet(name), xlsx::Error) << name.toStdString();
    }
    EXPECT_EQ(book.sheetCount(), 1);
    // 31 characters, counted as characters, not bytes.
    EXPECT_NO_THROW(book.addSheet(QString(31, QChar(0x00E7))));
    EXPECT_NO_THROW(book.renameSheet(0, QStringLiteral("sheet1")));
}

TEST_F(WorkbookTest, CellsOutsideTheSheetOrTooLongAreRefused)
{
    xlsx::Sheet sheet(QStringLiteral("S"));
    EXPECT_THROW(sheet.setNumber(xlsx::MaxRows, 0, 1), xlsx::Error);
    EXPECT_THROW(sheet.setNumber(0, xlsx::MaxColumns, 1), xlsx::Error);
    EXPECT_THROW(sheet.setNumber(-1, 0, 1), xlsx::Error);
    EXPECT_THROW(sheet.setText(0, 0, QString(xlsx::MaxTextLength + 1, QLatin1Char('a'))), xlsx::Error);
    EXPECT_THROW(sheet.setNumber(0, 0, std::nan("")), xlsx::Error);
    EXPECT_THROW(sheet.setColumnWidth(0, 256), xlsx::Error);
    EXPECT_TRUE(sheet.isEmpty());
    sheet.setNumber(xlsx::MaxRows - 1, xlsx::MaxColumns - 1, 7);
    EXPECT_EQ(sheet.cell(xlsx::MaxRows - 1, xlsx::MaxColumns - 1).number, 7);
}

TEST_F(WorkbookTest, WrittenCellsReadBackWithTheirTypes)
{
    xlsx::Workbook book;
    book.renameSheet(0, QStringLiteral("Relatório"));
    xlsx::Sheet &s = book.sheet(0);
    s.setText(0, 0, QStringLiteral("Código"));
    s.setText(0, 1, QStringLiteral("Peso <kg> & \"líquido\""));
    s.setNumber(1, 0, 123);
    s.setNumber(1, 1, -1234.5);
    s.setDateTime(1, 2, core::encodeDate(2026, 3, 5));
    s.setDateTime(1, 3, core::encodeDateTime(2026, 3, 5, 14, 7, 30));
    s.setText(1, 4, QString()); // stays empty
    s.setText(2, 0, QStringLiteral("00123"));
    s.setColumnWidth(1, 30);
    book.addSheet();

    book.writeTo(path(QStringLiteral("out.xlsx")));
    const auto read = testxlsx::readWorkbook(path(QStringLiteral("out.xlsx")));

    ASSERT_EQ(read.sheetNames(), (QStringList {QStringLiteral("Relatório"), QStringLiteral("Sheet2")}));
    const auto &sheet = read.sheet(QStringLiteral("Relatório"));
    ASSERT_TRUE(sheet.has(QStringLiteral("A1")));
    EXPECT_EQ(sheet.at(QStringLiteral("A1"))->text, QStringLiteral("Código"));
    EXPECT_EQ(sheet.at(QStringLiteral("B1"))->text, QStringLiteral("Peso <kg> & \"líquido\""));
    EXPECT_EQ(sheet.at(QStringLiteral("A2"))->type, ReadCell::Type::Number);
    EXPECT_EQ(sheet.at(QStringLiteral("A2"))->number, 123);
    EXPECT_EQ(sheet.at(QStringLiteral("B2"))->number, -1234.5);
    EXPECT_EQ(sheet.at(QStringLiteral("C2"))->type, ReadCell::Type::Date);
    EXPECT_DOUBLE_EQ(sheet.at(QStringLiteral("C2"))->number, core::encodeDate(2026, 3, 5));
    EXPECT_EQ(sheet.at(QStringLiteral("C2"))->format, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(sheet.at(QStringLiteral("D2"))->type, ReadCell::Type::Date);
    EXPECT_EQ(sheet.at(QStringLiteral("D2"))->format, QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    EXPECT_NEAR(sheet.at(QStringLiteral("D2"))->number, core::encodeDateTime(2026, 3, 5, 14, 7, 30), 1e-9);
    EXPECT_FALSE(sheet.has(QStringLiteral("E2")));
    EXPECT_EQ(sheet.at(QStringLiteral("A3"))->type, ReadCell::Type::Text);
    EXPECT_EQ(sheet.at(QStringLiteral("A3"))->text, QStringLiteral("00123"));
    EXPECT_DOUBLE_EQ(sheet.widths.at(2), 30);
    EXPECT_EQ(sheet.widths.count(1), 0u);
    EXPECT_TRUE(read.sheet(QStringLiteral("Sheet2")).cells.empty());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(WorkbookTest, EverySaveWritesAllSheetsOfTheInstance)
{
    xlsx::Workbook book;
    book.sheet(0).setText(0, 0, QStringLiteral("primeira"));
    book.sheet(0).setColumnWidth(0, 20);
    book.addSheet().setNumber(0, 0, 2);
    book.setFileName(path(QStringLiteral("a.xlsx")));
    book.write();

    book.sheet(0).clear();
    EXPECT_FALSE(book.sheet(0).columnWidth(0).has_value());
    book.sheet(0).setText(1, 1, QStringLiteral("segunda"));
    book.addSheet();
    book.setFileName(path(QStringLiteral("b.xlsx")));
    book.write();

    const auto first = testxlsx::readWorkbook(path(QStringLiteral("a.xlsx")));
    const auto second = testxlsx::readWorkbook(path(QStringLiteral("b.xlsx")));
    EXPECT_EQ(first.sheetNames(), (QStringList {QStringLiteral("Sheet1"), QStringLiteral("Sheet2")}));
    EXPECT_EQ(second.sheetNames(),
              (QStringList {QStringLiteral("Sheet1"), QStringLiteral("Sheet2"), QStringLiteral("Sheet3")}));
    const auto &s1 = second.sheet(QStringLiteral("Sheet1"));
    EXPECT_FALSE(s1.has(QStringLiteral("A1")));
    EXPECT_EQ(s1.at(QStringLiteral("B2"))->text, QStringLiteral("segunda"));
    EXPECT_TRUE(s1.widths.empty());
    EXPECT_EQ(second.sheet(QStringLiteral("Sheet2")).at(QStringLiteral("A1"))->number, 2);
}

TEST_F(WorkbookTest, AnyExtensionGetsAWorkbookAndAnExistingFileIsReplaced)
{
    xlsx::Workbook book;
    book.sheet(0).setText(0, 0, QStringLiteral("x"));
    for (const QString &name : {QStringLiteral("inv"), QStringLiteral("inv.xls"), QStringLiteral("inv.pdf")}) {
        QFile old(path(name));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
        old.close();
        book.writeTo(path(name));
        EXPECT_TRUE(testxlsx::isWorkbookFile(path(name))) << name.toStdString();
        EXPECT_EQ(testxlsx::readWorkbook(path(name)).sheets.at(0).at(QStringLiteral("A1"))->text, QStringLiteral("x"));
    }
    // A new file gets the usual mode, not the private one of a temporary file.
    const auto permissions = QFileInfo(path(QStringLiteral("inv"))).permissions();
    EXPECT_TRUE(permissions & QFileDevice::ReadOwner);
    QFile::remove(path(QStringLiteral("fresh.xlsx")));
    book.writeTo(path(QStringLiteral("fresh.xlsx")));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("fresh.xlsx"))).permissions() & QFileDevice::ReadOther);
}

TEST_F(WorkbookTest, UnwritablePathRaisesAndLeavesNothingBehind)
{
    xlsx::Workbook book;
    book.sheet(0).setText(0, 0, QStringLiteral("x"));

    EXPECT_THROW(book.writeTo(path(QStringLiteral("no/such/folder/x.xlsx"))), xlsx::Error);
    EXPECT_THROW(book.writeTo(QString()), xlsx::Error);

    // The target is a folder: the finished temporary file cannot take its place.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("taken/inside")));
    try {
        book.writeTo(path(QStringLiteral("taken")));
        ADD_FAILURE() << "writing over a folder succeeded";
    } catch (const xlsx::Error &e) {
        EXPECT_TRUE(e.message().contains(path(QStringLiteral("taken")))) << e.message().toStdString();
    }
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("taken/inside"))).isDir());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
}

// A workbook bigger than the small disk: it does not fit, and the file that
// was there stays; nor does any target that is not a regular file get
// replaced by one, while a link is written through.
TEST_F(WorkbookTest, FullDiskAndSpecialTargetsKeepWhatWasThere)
{
    xlsx::Workbook book;
    QRandomGenerator random(7);
    for (int row = 0; row < 1500; ++row) {
        book.sheet(0).setNumber(row, 0, random.generateDouble());
        QString text;
        for (int i = 0; i < 16; ++i)
            text += QChar(u'a' + int(random.bounded(26)));
        book.sheet(0).setText(row, 1, text);
    }

    testdisk::SmallDisk disk;
    ASSERT_TRUE(disk.isValid());
    const QString full = disk.filePath(QStringLiteral("cheio.xlsx"));
    {
        QFile old(full);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("planilha anterior");
    }
    try {
        const auto limit = disk.limit();
        book.writeTo(full);
        ADD_FAILURE() << "a workbook bigger than the disk was written";
    } catch (const xlsx::Error &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível gravar o arquivo \"%1\"").arg(full)))
            << e.message().toStdString();
    }
    QFile kept(full);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("planilha anterior"));
    EXPECT_TRUE(QDir(disk.path()).entryList({QStringLiteral(".kevra-*")}, QDir::Files | QDir::Hidden).isEmpty());

    // A FIFO is refused and stays one.
    const QString fifo = path(QStringLiteral("fila.xlsx"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    try {
        book.writeTo(fifo);
        ADD_FAILURE() << "a FIFO was replaced";
    } catch (const xlsx::Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("não um arquivo comum"))) << e.message().toStdString();
    }
    struct stat status
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));

    // A link is written through: it stays a link, its file gets the workbook.
    const QString real = path(QStringLiteral("real.xlsx"));
    const QString link = path(QStringLiteral("link.xlsx"));
    {
        QFile old(real);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    ASSERT_EQ(::symlink("real.xlsx", QFile::encodeName(link).constData()), 0);
    book.writeTo(link);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(testxlsx::isWorkbookFile(real));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
}

} // namespace
