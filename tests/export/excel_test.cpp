// exportar_excel: the dataset through the spreadsheet object model, cells
// typed by their text, widths grown by it.

#include "export_fixture.h"

#include "core/errors.h"

using testxlsx::ReadCell;

namespace export_test {
namespace {

// Each test drives the form's spreadsheet export over a query of the scratch database, then opens
// the written workbook and checks its cells and column widths. exportar does both steps and
// returns the single sheet. Tests about refusals and failures call the form directly, because
// there may be no workbook to read back. A column count of 0 exports every column of the query,
// and a positive count only the leading ones. Messages the form shows are recorded, and an answer
// to a question has to be queued before the export that asks it.
class ExportarExcelTest : public ExportTest
{
protected:
    testxlsx::ReadSheet exportar(db::TQuery &q, int colunas, const QString &name = QStringLiteral("auto.xlsx"))
    {
        form->exportar_excel(&q, path(name), colunas);
        const auto book = testxlsx::readWorkbook(path(name));
        EXPECT_EQ(book.sheets.size(), 1u);
        return book.sheets.at(0);
    }
};

TEST_F(ExportarExcelTest, CellsAreTypedByTheirText)
{
    // The rows come ordered by description, so Costela suína is sheet row 2, Picanha row 3 and Sem
    // peso row 4, below the header in row 1.
    auto q = produtos();
    const auto s = exportar(*q, 0);

    ASSERT_EQ(uitest::messages().count(), 1);
    const auto &shown = uitest::messages().last().request;
    EXPECT_EQ(shown.text, Sucesso);
    EXPECT_EQ(shown.icon, ui::MessageIcon::Information);
    EXPECT_EQ(shown.buttons, ui::MessageButtons(ui::mbOK));
    // The export walks the query to its end and does not rewind it, so a caller that wants the
    // rows again must go back to the first one.
    EXPECT_TRUE(q->eof());
    EXPECT_FALSE((form->cursor().shape() != Qt::ArrowCursor));

    EXPECT_EQ(s.at(QStringLiteral("A1"))->text, QStringLiteral("CODIGO"));
    EXPECT_EQ(s.at(QStringLiteral("E1"))->text, QStringLiteral("OBS"));
    // A code of digits loses its leading zeros.
    EXPECT_EQ(s.at(QStringLiteral("A2"))->type, ReadCell::Type::Number);
    EXPECT_EQ(s.at(QStringLiteral("A2"))->number, 123);
    EXPECT_EQ(s.at(QStringLiteral("A3"))->text, QStringLiteral("A-7"));
    EXPECT_EQ(s.at(QStringLiteral("C2"))->number, 1234.5);
    EXPECT_EQ(s.at(QStringLiteral("D2"))->type, ReadCell::Type::Date);
    EXPECT_DOUBLE_EQ(s.at(QStringLiteral("D2"))->number, core::encodeDate(2026, 3, 5));
    // A date with a time does not read as a date.
    EXPECT_EQ(s.at(QStringLiteral("D3"))->type, ReadCell::Type::Text);
    EXPECT_EQ(s.at(QStringLiteral("D3"))->text, QStringLiteral("06/03/2026 14:30:00"));
    // The text 05/03/2026 14:07:00 stays text for the same reason as D3, although this column
    // holds strings and not dates.
    EXPECT_EQ(s.at(QStringLiteral("E4"))->type, ReadCell::Type::Text);
    // Nulls are empty cells.
    EXPECT_FALSE(s.has(QStringLiteral("A4")));
    EXPECT_FALSE(s.has(QStringLiteral("C4")));
    EXPECT_FALSE(s.has(QStringLiteral("D4")));
    // DESCRICAO: 9 > 8.43 -> 12; "Costela suína": 13 > 12 -> 23.
    EXPECT_NEAR(s.widths.at(2), 23, 0.01);
    // CODIGO has 6 characters and its longest value 5, both under the default 8.43, so no width is
    // stored for column 1.
    EXPECT_EQ(s.widths.count(1), 0u);
}

TEST_F(ExportarExcelTest, TextsReadAsNumbersOrDatesUnderTheUsersFormat)
{
    // ORDEM runs from 1 to 6, so the text numbered n lands in sheet row n + 1.
    auto q = query(QStringLiteral("select T from KEVRA.TEXTO order by ORDEM"));
    const auto s = exportar(*q, 0);
    struct Expected
    {
        const char *cell;
        ReadCell::Type type;
        double number;
        const char *text;
    };
    // Days come first and the comma is the decimal sign: 5/3/26 is 5 March 2026 and 1,5 is 1.5.
    // Spaces around 7 are ignored. A day that does not exist, 31/02/2026, stays text, and so does
    // 1.234,5 because of its thousands point.
    const Expected expected[] = {
        {"A2", ReadCell::Type::Date, core::encodeDate(2026, 3, 5), ""},
        {"A3", ReadCell::Type::Number, 1.5, ""},
        {"A4", ReadCell::Type::Text, 0, "31/02/2026"},
        {"A5", ReadCell::Type::Number, 7, ""},
        {"A6", ReadCell::Type::Date, core::encodeDate(2026, 3, 5), ""},
        {"A7", ReadCell::Type::Text, 0, "1.234,5"},
    };
    for (const Expected &e : expected) {
        const ReadCell *cell = s.at(QLatin1String(e.cell));
        // The pointer is null for a cell that is not there, so the test must stop here before it
        // is followed.
        ASSERT_NE(cell, nullptr) << e.cell;
        EXPECT_EQ(cell->type, e.type) << e.cell;
        if (e.type == ReadCell::Type::Text)
            EXPECT_EQ(cell->text, QString::fromUtf8(e.text)) << e.cell;
        else
            EXPECT_DOUBLE_EQ(cell->number, e.number) << e.cell;
    }
}

TEST_F(ExportarExcelTest, ColumnsGrowByHeaderAndValuesAndNeverShrink)
{
    // Header of 10 characters, then values of 20, 25 and 31 characters; a
    // null value leaves the width alone.
    struct Case
    {
        const char *rows;
        const char *order;
        double width;
    };
    // A header longer than the current width sets its length plus 3, a longer value its length
    // plus 10. The header gives 10 + 3 = 13; 20 > 13 gives 30; 25 is not above 30 and changes
    // nothing; 31 > 30 gives 41. In descending order 31 comes first and gives 41, which the 20
    // after it leaves alone.
    const Case cases[] = {{"0", "asc", 13}, {"0, 1", "asc", 30}, {"0, 1, 2", "asc", 30}, {"1, 2, 3", "asc", 41}, {"1, 3", "desc", 41}};
    int n = 0;
    for (const Case &c : cases) {
        auto q = query(QStringLiteral("select TITULO_10C from KEVRA.LARGURA where ORDEM in (%1) order by ORDEM %2")
                           .arg(QLatin1String(c.rows), QLatin1String(c.order)));
        // A new file name for each case keeps the question about overwriting from coming up.
        const auto s = exportar(*q, 0, QStringLiteral("largura%1.xlsx").arg(++n));
        ASSERT_EQ(s.widths.count(1), 1u) << c.rows;
        EXPECT_NEAR(s.widths.at(1), c.width, 0.01) << c.rows;
        EXPECT_EQ(s.at(QStringLiteral("A1"))->text, QStringLiteral("TITULO_10C"));
    }
}

TEST_F(ExportarExcelTest, OnlyTheLeadingColumnsAsked)
{
    auto q = produtos();
    const auto s = exportar(*q, 2);
    EXPECT_EQ(s.lastColumn(), 2);
    // Four rows are the header and the three products; the column limit does not cut rows.
    EXPECT_EQ(s.lastRow(), 4);
    EXPECT_EQ(s.at(QStringLiteral("B1"))->text, QStringLiteral("DESCRICAO"));
    EXPECT_EQ(s.at(QStringLiteral("B4"))->text, QStringLiteral("Sem peso"));
}

TEST_F(ExportarExcelTest, EmptyDatasetGetsNoHeader)
{
    auto q = query(QStringLiteral("select CODIGO, PESO from KEVRA.VAZIO"));
    const auto s = exportar(*q, 0);
    // Without rows even the column titles are left out, yet the export still counts as a success.
    EXPECT_TRUE(s.cells.empty());
    EXPECT_EQ(uitest::messages().texts(), QStringList {Sucesso});
}

TEST_F(ExportarExcelTest, ExistingFileIsReplacedOnlyWhenTheUserSaysYes)
{
    auto q = produtos();
    const QString file = path(QStringLiteral("existe.xlsx"));
    writeFile(file, "primeiro");

    uitest::messages().answerNext(ui::mrNo);
    form->exportar_excel(q.get(), file, 0);
    ASSERT_NO_FATAL_FAILURE(expectOverwriteQuestion());
    EXPECT_EQ(contents(file), QByteArray("primeiro"));

    // Forgets the first question, so the list checked below holds only what the second export
    // shows.
    uitest::messages().clear();
    uitest::messages().answerNext(ui::mrYes);
    form->exportar_excel(q.get(), file, 0);
    EXPECT_EQ(uitest::messages().texts(), (QStringList {Sobrescrever, Sucesso}));
    EXPECT_TRUE(testxlsx::isWorkbookFile(file));
}

TEST_F(ExportarExcelTest, FailuresGoToTheCallerWithTheCursorBack)
{
    auto q = produtos();
    // The query has five columns, so asking for six is an error, and it must come before a file is
    // made.
    EXPECT_THROW(form->exportar_excel(q.get(), path(QStringLiteral("demais.xlsx")), 6), core::Exception);
    EXPECT_FALSE((form->cursor().shape() != Qt::ArrowCursor));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("demais.xlsx"))));

    EXPECT_THROW(form->exportar_excel(q.get(), path(QStringLiteral("nao/existe.xlsx")), 0), core::Exception);
    // Covers both failures above: the form shows nothing itself and leaves the error to its
    // caller.
    EXPECT_TRUE(uitest::messages().texts().isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());
}

} // namespace
} // namespace export_test
