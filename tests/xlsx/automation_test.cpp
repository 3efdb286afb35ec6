#include "workbookreader.h"

#include "core/datetime.h"
#include "xlsx/automation.h"
#include "xlsx/error.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace xlsx::automation;
using testxlsx::ReadCell;

namespace {

TEST(AutomationTest, NewInstanceIsInvisibleWithoutWorkbooks)
{
    auto app = Application::start();
    EXPECT_TRUE(app->running());
    EXPECT_FALSE(app->visible());
    EXPECT_EQ(app->workbooks().count(), 0);
    EXPECT_THROW(app->activeWorkbook(), xlsx::Error);
    EXPECT_THROW(app->workbooks().item(1), xlsx::Error);

    Workbook book = app->workbooks().add(xlWBATWorksheet);
    EXPECT_EQ(app->workbooks().count(), 1);
    EXPECT_EQ(book.worksheetCount(), 1);
    EXPECT_EQ(app->workbooks().item(1).worksheets(1).name(), QStringLiteral("Sheet1"));
    EXPECT_THROW(app->workbooks().add(-4109), xlsx::Error);
    EXPECT_EQ(app->workbooks().count(), 1);
}

TEST(AutomationTest, ColumnWidthsStartAtTheDefaultAndKeepWhatIsSet)
{
    auto app = Application::start();
    Worksheet sheet = app->workbooks().add().worksheets(1);
    EXPECT_DOUBLE_EQ(sheet.columns(3).columnWidth(), 8.43);
    sheet.columns(3).setColumnWidth(13);
    EXPECT_DOUBLE_EQ(sheet.columns(3).columnWidth(), 13);
    EXPECT_DOUBLE_EQ(sheet.columns(2).columnWidth(), 8.43);
    EXPECT_THROW(sheet.columns(3).setColumnWidth(255.5), xlsx::Error);
    EXPECT_THROW(sheet.columns(3).setColumnWidth(-1), xlsx::Error);
    EXPECT_THROW(sheet.columns(0), xlsx::Error);
    EXPECT_THROW(sheet.cells(0, 1), xlsx::Error);
    EXPECT_THROW(app->workbooks().item(1).worksheets(2), xlsx::Error);
}

TEST(AutomationTest, CellValuesKeepTheirTypesInTheSavedWorkbook)
{
    QTemporaryDir dir;
    auto app = Application::start();
    Workbook book = app->workbooks().add(xlWBATWorksheet);
    Worksheet sheet = book.worksheets(1);

    const QDateTime when(QDate(2026, 3, 5), QTime(0, 0));
    sheet.cells(1, 1).setValue(QStringLiteral("Nome"));
    sheet.cells(2, 1).setValue(42.5);
    sheet.cells(2, 2).setValue(7);
    sheet.cells(2, 3).setValue(when);
    sheet.cells(2, 4).setValue(QDate(2026, 3, 6));
    sheet.cells(2, 5).setValue(QStringLiteral("x"));
    sheet.cells(2, 5).setValue(QVariant()); // cleared
    sheet.columns(1).setColumnWidth(41);
    EXPECT_THROW(sheet.cells(3, 1).setValue(QVariant::fromValue(QStringList {})), xlsx::Error);

    EXPECT_EQ(sheet.cells(1, 1).value(), QVariant(QStringLiteral("Nome")));
    EXPECT_EQ(sheet.cells(2, 2).value(), QVariant(7.0));
    EXPECT_EQ(sheet.cells(2, 3).value().toDateTime(), when);
    EXPECT_FALSE(sheet.cells(2, 5).value().isValid());

    const QString file = dir.filePath(QStringLiteral("auto.xlsx"));
    book.saveAs(file);
    EXPECT_EQ(book.fullName(), file);

    const auto read = testxlsx::readWorkbook(file);
    ASSERT_EQ(read.sheetNames(), QStringList {QStringLiteral("Sheet1")});
    const auto &s = read.sheets[0];
    EXPECT_EQ(s.at(QStringLiteral("A1"))->text, QStringLiteral("Nome"));
    EXPECT_EQ(s.at(QStringLiteral("A2"))->type, ReadCell::Type::Number);
    EXPECT_EQ(s.at(QStringLiteral("A2"))->number, 42.5);
    EXPECT_EQ(s.at(QStringLiteral("C2"))->type, ReadCell::Type::Date);
    EXPECT_DOUBLE_EQ(s.at(QStringLiteral("C2"))->number, core::encodeDate(2026, 3, 5));
    EXPECT_DOUBLE_EQ(s.at(QStringLiteral("D2"))->number, core::encodeDate(2026, 3, 6));
    EXPECT_FALSE(s.has(QStringLiteral("E2")));
    EXPECT_DOUBLE_EQ(s.widths.at(1), 41);
}

TEST(AutomationTest, AddedWorksheetsGoAfterTheLast)
{
    auto app = Application::start();
    Workbook book = app->workbooks().add();
    Worksheet added = book.addWorksheet();
    EXPECT_EQ(added.index(), 2);
    EXPECT_EQ(added.name(), QStringLiteral("Sheet2"));
    added.setName(QStringLiteral("Dados"));
    EXPECT_EQ(book.worksheets(QStringLiteral("dados")).index(), 2);
    EXPECT_THROW(book.worksheets(1).setName(QStringLiteral("DADOS")), xlsx::Error);
}

TEST(AutomationTest, HandlesFailOnceTheInstanceHasQuit)
{
    auto app = Application::start();
    Workbook book = app->workbooks().add();
    Worksheet sheet = book.worksheets(1);
    Range cell = sheet.cells(1, 1);
    app->quit();
    EXPECT_FALSE(app->running());
    EXPECT_THROW(cell.setNumber(1), xlsx::Error);
    EXPECT_THROW(sheet.columns(1).columnWidth(), xlsx::Error);
    EXPECT_THROW(book.saveAs(QStringLiteral("/tmp/never.xlsx")), xlsx::Error);
    EXPECT_THROW(app->workbooks().count(), xlsx::Error);

    Workbook orphan = Application::start()->workbooks().add();
    EXPECT_THROW(orphan.worksheetCount(), xlsx::Error);
}

} // namespace
