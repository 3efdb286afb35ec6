// A layout written as a table: each row becomes its element, in order, in
// the band it names.

#include "core/errors.h"
#include "report/band.h"
#include "report/layouttable.h"
#include "report/report.h"

#include <gtest/gtest.h>

using namespace report;

namespace {

constexpr LayoutFont kArial8 {"Arial", 8, Bold};

constexpr LayoutRow kRows[] = {
    {"cabecalho", ElementKind::Label, "titulo", "Sumário", 10, 2, 50, 0, kArial8, Align::Right, nullptr, false},
    {"cabecalho", ElementKind::Line, "linha", nullptr, 0, 9, kFullWidth, 0.265, kArial8, Align::Left, nullptr, false},
    {"detalhe", ElementKind::Field, "peso", "PESO", 100, 1, 20, 0, kArial8, Align::Right, "#,0.00", true},
    {"detalhe", ElementKind::RightLine, "borda", nullptr, 30, 0, 0.5, 3.7, kArial8, Align::Left, nullptr, false},
    {"cabecalho", ElementKind::Rectangle, "caixa", nullptr, 130, 30, 50, 13, kArial8, Align::Left, nullptr, false},
};

TEST(LayoutTableTest, RowsBecomeTheirElementsInTheirBands)
{
    Report report;
    Band *cabecalho = report.pageHeader();
    Band *detalhe = report.detail();
    buildBands({{QStringLiteral("cabecalho"), cabecalho}, {QStringLiteral("detalhe"), detalhe}}, kRows);

    ASSERT_EQ(cabecalho->elements().size(), 3u);
    EXPECT_EQ(cabecalho->elements()[0]->name(), QStringLiteral("titulo"));
    EXPECT_EQ(cabecalho->elements()[1]->name(), QStringLiteral("linha"));
    EXPECT_EQ(cabecalho->elements()[2]->name(), QStringLiteral("caixa"));
    auto *titulo = report.element<Label>(QStringLiteral("titulo"));
    EXPECT_EQ(titulo->text(), QStringLiteral("Sumário"));
    EXPECT_DOUBLE_EQ(titulo->left(), 10);
    EXPECT_DOUBLE_EQ(titulo->top(), 2);
    EXPECT_EQ(titulo->alignment(), Align::Right);
    EXPECT_EQ(titulo->font().family, QStringLiteral("Arial"));
    EXPECT_EQ(titulo->font().style, unsigned(Bold));
    EXPECT_EQ(report.element<Line>(QStringLiteral("linha"))->width(), kFullWidth);

    ASSERT_EQ(detalhe->elements().size(), 2u);
    auto *peso = report.element<DataField>(QStringLiteral("peso"));
    EXPECT_EQ(peso->fieldName(), QStringLiteral("PESO"));
    EXPECT_EQ(peso->displayFormat(), QStringLiteral("#,0.00"));
    EXPECT_TRUE(peso->autoSize());
    EXPECT_EQ(report.element<Line>(QStringLiteral("borda"))->position(), Line::Position::Right);
}

TEST(LayoutTableTest, ABandTheMapLacksIsAnError)
{
    Report report;
    EXPECT_THROW(buildBands({{QStringLiteral("cabecalho"), report.pageHeader()}}, kRows), core::Exception);
}

} // namespace
