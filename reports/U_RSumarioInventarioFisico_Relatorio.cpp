// The printed summary: A4 landscape, one line per product, box list per
// product group, totals and a page footer. The elements are the table
// kLayout; the bands and their events are code.

#include "U_RSumarioInventarioFisico.h"
#include "U_RSumarioInventarioFisico_Caixas.h"

#include "db/database.h"
#include "db/query.h"
#include "db/session.h"
#include "report/band.h"
#include "report/layouttable.h"
#include "report/querypipeline.h"
#include "report/report.h"
#include "ui/buttons.h"

namespace {

using report::Align;
using report::Band;
using report::ElementKind;
using report::LayoutRow;

constexpr double kLarguraUtil = 284.163;
// Height given to the horizontal rules in kLayout. Band heights count on it: the page header ends
// exactly where its last rule does.
constexpr double kLinha = 0.265;
// Used as the width of the horizontal rules, which start at 0. The box list's own rules use it
// too, so it is not a fixed figure in millimetres for the main page only.
constexpr double kToda = report::kFullWidth;

// Fonts named by face, size and style, so that a row of kLayout stays on one line. They are
// constexpr because the table itself is.
constexpr report::LayoutFont arial7 {"Arial", 7, report::Regular};
constexpr report::LayoutFont arial7Negrito {"Arial", 7, report::Bold};
constexpr report::LayoutFont arial8 {"Arial", 8, report::Regular};
constexpr report::LayoutFont arial8Negrito {"Arial", 8, report::Bold};
constexpr report::LayoutFont arial8Italico {"Arial", 8, report::Italic};
constexpr report::LayoutFont arial9 {"Arial", 9, report::Regular};
constexpr report::LayoutFont arial14Negrito {"Arial", 14, report::Bold};
// For rules and rectangles, which print no text; the size of 0 only fills the font column of their
// rows.
constexpr report::LayoutFont semFonte {"Arial", 0, report::Regular};

// Short names for the kind and alignment columns of kLayout. The kinds used only once or twice
// there, such as the page number and the date, are written in full.
constexpr auto Label = ElementKind::Label;
constexpr auto Field = ElementKind::Field;
constexpr auto Sum = ElementKind::Sum;
constexpr auto Line = ElementKind::Line;
constexpr auto Rect = ElementKind::Rectangle;
constexpr auto L = Align::Left;
constexpr auto R = Align::Right;
constexpr auto C = Align::Center;

// Band keys of the layout table.
constexpr const char *kCabecalho = "ppHeaderBand2";
constexpr const char *kDetalhe = "ppDetailBand3";
// The keys of the box list are not band names: they only link rows of kLayout to the bands handed
// to buildBands. The other keys are also the names desenhaRelatorio gives its bands. A new key in
// the table needs an entry in that call as well.
constexpr const char *kTituloCaixas = "caixas.title";
constexpr const char *kDetalheCaixas = "caixas.detail";
constexpr const char *kResumoCaixas = "caixas.summary";
constexpr const char *kResumo = "ppSummaryBand1";
constexpr const char *kRodape = "ppFooterBand2";

// Positions in millimetres inside the margins; the height of texts comes from their font.
// clang-format off
constexpr LayoutRow kLayout[] = {
    // band           kind   name                 text                     left     top     width    height  font            align format              autoSize
    // Page header
    {kCabecalho,      Label, "ppLabel19",         "Sumário de Inventário", 227.542,  3.704, 55.563,  0,      arial14Negrito, R, nullptr,             false},
    {kCabecalho,      Line,  "ppLine1",           nullptr,                 0,       10.583, kToda,   kLinha, semFonte,       L, nullptr,             false},
    {kCabecalho,      Label, "ppLabel3",          "Inventário:",           4.498,   12.171, 13.229,  0,      arial8Italico,  R, nullptr,             false},
    {kCabecalho,      Field, "ppDBText3",         "ID_INVENTARIO",         18.256,  12.171, 21.696,  0,      arial8Italico,  L, nullptr,             true},
    {kCabecalho,      Label, "ppLabel4",          "Data:",                 47.890,  12.171, 6.879,   0,      arial8Italico,  R, nullptr,             false},
    {kCabecalho,      Field, "ppDBText4",         "DATA",                  55.298,  12.171, 18.785,  0,      arial8Italico,  L, "dd/mm/yyyy",        false},
    {kCabecalho,      Label, "ppLabel13",         "Data Início Contagem:", 226.219, 12.171, 28.310,  0,      arial8Italico,  R, nullptr,             false},
    {kCabecalho,      Field, "ppDBText11",        "DATA_INICIO_CONTAGEM",  255.059, 12.171, 27.252,  0,      arial8Italico,  L, "dd/mm/yyyy hh:mm",  false},
    {kCabecalho,      Label, "ppLabel14",         "Data Fim Contagem:",    228.336, 15.875, 26.194,  0,      arial8Italico,  R, nullptr,             false},
    {kCabecalho,      Field, "ppDBText12",        "DATA_FIM_CONTAGEM",     255.059, 15.875, 27.252,  0,      arial8Italico,  L, "dd/mm/yyyy hh:mm",  false},
    {kCabecalho,      Label, "ppLabel12",         "Situação:",             5.821,   16.140, 11.906,  0,      arial8Italico,  R, nullptr,             false},
    {kCabecalho,      Field, "ppDBText13",        "DESCRICAO_SITUACAO",    18.256,  16.140, 110.331, 0,      arial8Italico,  L, nullptr,             false},
    {kCabecalho,      Label, "ppLabel2",          "Almoxarifado:",         0.529,   20.108, 17.198,  0,      arial8Italico,  R, nullptr,             false},
    {kCabecalho,      Field, "ppDBText2",         "ALMOXARIFADO",          18.256,  20.108, 110.596, 0,      arial8Italico,  L, nullptr,             false},
    {kCabecalho,      Label, "ppLabel7",          "Data Base:",            3.439,   30.692, 14.288,  0,      arial8Italico,  R, nullptr,             false},
    {kCabecalho,      Field, "ppDBText23",        "DATA_BASE_ESTOQUE",     18.256,  30.692, 19.315,  0,      arial8Italico,  L, "dd/mm/yyyy",        false},
    {kCabecalho,      Rect,  "ppShape1",          nullptr,                 132.557, 31.485, 50.800,  13.229, semFonte,       L, nullptr,             false},
    {kCabecalho,      Rect,  "ppShape2",          nullptr,                 183.092, 31.485, 50.800,  13.229, semFonte,       L, nullptr,             false},
    {kCabecalho,      Rect,  "ppShape5",          nullptr,                 233.628, 31.485, 50.800,  13.229, semFonte,       L, nullptr,             false},
    {kCabecalho,      Label, "ppLabel25",         "Saldo Anterior",        132.821, 34.396, 50.271,  0,      arial8Negrito,  C, nullptr,             false},
    {kCabecalho,      Label, "ppLabel15",         "Etiquetas Lidas",       183.621, 34.396, 50.006,  0,      arial8Negrito,  C, nullptr,             false},
    {kCabecalho,      Label, "ppLabel20",         "Variação",              233.892, 34.396, 50.271,  0,      arial8Negrito,  C, nullptr,             false},
    {kCabecalho,      Line,  "ppLine5",           nullptr,                 0,       39.688, kToda,   kLinha, semFonte,       L, nullptr,             false},
    {kCabecalho,      Label, "ppLabel5",          "Produto",               3.059,   40.481, 9.906,   0,      arial8,         R, nullptr,             false},
    {kCabecalho,      Label, "ppLabel6",          "Descrição",             14.288,  40.481, 12.615,  0,      arial8,         L, nullptr,             false},
    {kCabecalho,      Label, "ppLabel16",         "Qtde",                  146.050, 40.746, 6.138,   0,      arial8,         R, nullptr,             false},
    {kCabecalho,      Label, "ppLabel17",         "Peso",                  171.980, 40.746, 6.350,   0,      arial8,         R, nullptr,             false},
    {kCabecalho,      Label, "ppLabel34",         "Qtde",                  196.321, 40.746, 6.085,   0,      arial8,         R, nullptr,             false},
    {kCabecalho,      Label, "ppLabel35",         "Peso",                  222.780, 40.746, 6.350,   0,      arial8,         R, nullptr,             false},
    {kCabecalho,      Label, "ppLabel8",          "Qtde",                  248.444, 40.746, 6.085,   0,      arial8,         R, nullptr,             false},
    {kCabecalho,      Label, "ppLabel9",          "Peso",                  273.844, 40.746, 6.350,   0,      arial8,         R, nullptr,             false},
    {kCabecalho,      Line,  "ppLine3",           nullptr,                 0,       44.450, kToda,   kLinha, semFonte,       L, nullptr,             false},
    // One line per product
    {kDetalhe,        Field, "ppDBText5",         "CODIGO_PRODUTO",        0.000,   0.794,  12.965,  0,      arial7Negrito,  R, nullptr,             false},
    {kDetalhe,        Field, "ppDBText6",         "DESCRICAO",             14.288,  0.794,  79.111,  0,      arial7Negrito,  L, nullptr,             false},
    {kDetalhe,        Field, "ppDBText7",         "SALDO_ANTERIOR_UN",     139.436, 0.794,  12.700,  0,      arial7,         R, "#,0;-#,0",          false},
    {kDetalhe,        Field, "ppDBText8",         "SALDO_ANTERIOR_KG",     153.988, 0.794,  24.342,  0,      arial7,         R, "#,0.00;-#,0.00",    false},
    {kDetalhe,        Field, "ppDBText20",        "CONTAGEM_UN",           191.823, 0.794,  10.583,  0,      arial7,         R, "#,0;-#,0",          false},
    {kDetalhe,        Field, "ppDBText21",        "CONTAGEM_KG",           207.434, 0.794,  21.696,  0,      arial7,         R, "#,0.00;-#,0.00",    false},
    {kDetalhe,        Field, "ppDBText18",        "DIVERGENCIA_UN",        241.300, 0.794,  13.229,  0,      arial7,         R, "#,0;-#,0",          false},
    {kDetalhe,        Field, "ppDBText19",        "DIVERGENCIA_KG",        258.763, 0.794,  21.431,  0,      arial7,         R, "#,0.00;-#,0.00",    true},
    // The boxes of a product (subreport in the product group's footer)
    {kTituloCaixas,   Line,  "ppLine7",           nullptr,                 0,       0,      kToda,   kLinha, semFonte,       L, nullptr,             false},
    {kDetalheCaixas,  Field, "ppDBText9",         "NUMERO_CAIXA",          0.529,   0.265,  19.579,  0,      arial7,         L, nullptr,             false},
    {kDetalheCaixas,  Field, "ppDBText10",        "PESO",                  20.638,  0.265,  11.113,  0,      arial7,         R, "#,0.00",            false},
    {kDetalheCaixas,  ElementKind::RightLine, "ppLine4", nullptr,          32.279,  0,      0.529,   3.704,  semFonte,       L, nullptr,             false},
    {kResumoCaixas,   Line,  "ppLine8",           nullptr,                 0,       0,      kToda,   kLinha, semFonte,       L, nullptr,             false},
    // Totals
    {kResumo,         Line,  "ppLine9",           nullptr,                 0,       0,      kToda,   kLinha, semFonte,       L, nullptr,             false},
    {kResumo,         Line,  "ppLine10",          nullptr,                 0,       5.556,  kToda,   kLinha, semFonte,       L, nullptr,             false},
    {kResumo,         Sum,   "ppDBCalc1",         "SALDO_ANTERIOR_UN",     136.790, 1.323,  15.346,  0,      arial8Negrito,  R, "#,0;-#,0",          false},
    {kResumo,         Sum,   "ppDBCalc2",         "SALDO_ANTERIOR_KG",     153.459, 1.323,  24.871,  0,      arial8Negrito,  R, "#,0.00;-#,0.00",    false},
    {kResumo,         Sum,   "ppDBCalc8",         "CONTAGEM_UN",           192.617, 1.323,  9.790,   0,      arial8Negrito,  R, "#,0;-#,0",          false},
    {kResumo,         Sum,   "ppDBCalc7",         "CONTAGEM_KG",           206.640, 1.323,  22.490,  0,      arial8Negrito,  R, "#,0.00;-#,0.00",    false},
    {kResumo,         Sum,   "ppDBCalc10",        "DIVERGENCIA_UN",        242.888, 1.323,  11.642,  0,      arial8Negrito,  R, "#,0;-#,0",          false},
    {kResumo,         Sum,   "ppDBCalc9",         "DIVERGENCIA_KG",        258.763, 1.323,  21.431,  0,      arial8Negrito,  R, "#,0.00;-#,0.00",    true},
    // Page footer (ppLabel28's text: setNomeFabricante)
    {kRodape,         Line,  "ppLine6",           nullptr,                 0,       0,      kToda,   kLinha, semFonte,       L, nullptr,             false},
    {kRodape,         Label, "ppLabel28",         nullptr,                 0.000,   0.529,  29.422,  0,      arial9,         L, nullptr,             false},
    {kRodape,         Label, "ppLabel1",          "Usuário:",              73.290,  0.529,  14.817,  0,      arial9,         R, nullptr,             false},
    {kRodape,         Field, "ppDBText1",         "USUARIO",               88.371,  0.529,  14.563,  0,      arial9,         L, nullptr,             true},
    {kRodape,         Label, "ppLabel29",         "Emissão:",              224.103, 0.529,  14.023,  0,      arial9,         L, nullptr,             false},
    {kRodape,         ElementKind::Date, "ppSystemVariable5", nullptr,     239.448, 0.529,  16.404,  0,      arial9,         L, nullptr,             false},
    {kRodape,         Label, "ppLabel30",         "Página:",               264.584, 0.529,  10.837,  0,      arial9,         L, nullptr,             false},
    {kRodape,         ElementKind::PageNumber, "ppSystemVariable6", nullptr, 280.723, 0.529, 1.852, 0,       arial9,         R, nullptr,             false},
};
// clang-format on

} // namespace

// Text for the left of the page footer until setNomeFabricante is given another; desenhaRelatorio
// applies it as its last step.
QString TF_RSumarioInventarioFisico::nomeFabricantePadrao()
{
    return QStringLiteral("Kevra Sistemas");
}

void TF_RSumarioInventarioFisico::setNomeFabricante(const QString &nome)
{
    // The label comes from kLayout with no text, so this works only after buildBands has created
    // it. The name is looked up again at each call, and the text can be changed at any time after
    // the report is drawn.
    ppReport->element<report::Label>(QStringLiteral("ppLabel28"))->setText(nome);
}

// Builds the whole report in code, in an order that matters: first the report and its bands, then
// the product group and the box list inside its footer, then the elements from kLayout, and last
// the pointers and settings that need those elements. Both pipelines must exist beforehand,
// because they are handed over here. setOpcoes relies on the names and heights set here.
void TF_RSumarioInventarioFisico::desenhaRelatorio()
{
    ppReport = new report::Report(this);
    ppReport->setObjectName(QStringLiteral("ppReport"));
    // The main report runs on the summary rows; the box list gets its own pipeline further down,
    // so each advances independently of the other.
    ppReport->setDataPipeline(PipelineRelatorio);
    ppReport->setPaper(report::Paper::a4(), report::Orientation::Landscape);
    ppReport->setMargins({6.350, 8.890, 6.350, 6.350});
    ppReport->setDocumentName(QStringLiteral("Sumário de Inventário"));
    ppReport->setCachePages(true);
    ppReport->setDeviceType(report::DeviceType::Screen);
    ppReport->setShowPrintDialog(true);
    ppReport->setShowCancelDialog(true);
    ppReport->setAllowPrintToFile(true);
    ppReport->setDefaultFileDevice(QStringLiteral("PDF"));
    // The path starts with a folder token, not a real directory; it is passed on as text and
    // nothing in this method resolves it. The same goes for the archive name below.
    ppReport->setDefaultFileName(QStringLiteral("($MyDocuments)\\sumario-inventario.pdf"));
    ppReport->setAllowPrintToArchive(true);
    ppReport->setArchiveFileName(QStringLiteral("($MyDocuments)\\ReportArchive.raf"));
    // The handlers hold a pointer to this object and forward to its methods, so it has to live as
    // long as the report can print.
    ppReport->beforePrint = [this](report::Report &sender) { ppReportBeforePrint(sender); };

    // The bands; their elements come from kLayout.
    Band *cabecalho = ppReport->pageHeader();
    cabecalho->setName(QStringLiteral("ppHeaderBand2"));
    // Ends with the last rule of the header: ppLine3 lies at 44.450 and is 0.265 high, which gives
    // 44.715. Moving that rule or adding something below it means changing this height too.
    cabecalho->setHeight(44.715);
    cabecalho->beforePrint = [this](Band &sender) { ppHeaderBand2BeforePrint(sender); };

    Band *detalhe = ppReport->detail();
    detalhe->setName(QStringLiteral("ppDetailBand3"));
    // Same value as kAlturaDetalhe, which setOpcoes sets again on each call. Changing only one of
    // them would make the line height depend on whether options were applied.
    detalhe->setHeight(4.498);

    // Product group: nothing above, the box list below
    report::Group *grupo = ppReport->addGroup(QStringLiteral("ppGroup1"), QStringLiteral("ID_INVENTARIO_PRODUTO"));
    grupo->setPipeline(PipelineRelatorio);
    // Asks for the product line and its boxes to stay on the same page, so that a list is not
    // parted from the product it belongs to.
    grupo->setKeepTogether(true);
    grupo->header()->setName(QStringLiteral("ppGroupHeaderBand1"));
    grupo->header()->setHeight(0);
    Band *rodapeProduto = grupo->footer();
    rodapeProduto->setName(QStringLiteral("RodapeProduto"));
    // Room for the gap above the box list and one row of boxes: 0.265 plus 3.704 is 3.969. With
    // the dynamic height set next, the band follows the length of the list instead of staying at
    // this size.
    rodapeProduto->setHeight(3.969);
    rodapeProduto->setDynamicHeight(true);
    // Runs before each product's footer prints, which is the moment to decide whether the boxes
    // show and to fill Q_Caixas for that product.
    rodapeProduto->beforePrint = [this](Band &sender) { RodapeProdutoBeforePrint(sender); };
    report::SubReport *subRelatorio =
        rodapeProduto->addSubReport(QStringLiteral("subRelatorioCaixas"), 0.000, 0.265, kLarguraUtil, 3.704);

    // A reference to the report inside the subreport; what is set through it changes the box list
    // itself. The pipeline set here is the one whose rows repeat its detail band.
    report::ChildReport &caixas = subRelatorio->report();
    caixas.setDataPipeline(PipelineCaixas);
    // Six columns of 32.896, each starting where the one before ends, to within rounding: the
    // sixth starts at 5 times 32.896, about 164.478. Elements of the box detail are placed
    // relative to their column and must fit in that width; the separating rule ends at 32.808.
    caixas.setColumnPositions({0.000, 32.896, 65.791, 98.687, 131.582, 164.478}, 32.896);
    caixas.title()->setHeight(0.529);
    caixas.columnHeader()->setHeight(0);
    // Also the height of ppLine4 in kLayout, so the rule between columns runs unbroken from box to
    // box. setOpcoes changes the two together when the marks need more room.
    caixas.detail()->setHeight(3.704);
    caixas.columnFooter()->setHeight(0);
    caixas.summary()->setHeight(2.646);

    // Totals
    Band *resumo = ppReport->summary();
    resumo->setName(QStringLiteral("ppSummaryBand1"));
    // Leaves space under the second rule at 5.556. The plain height is repeated as kAlturaResumo,
    // which setOpcoes uses when no footer sentence is asked for.
    resumo->setHeight(7.144);

    // Page footer
    Band *rodape = ppReport->pageFooter();
    rodape->setName(QStringLiteral("ppFooterBand2"));
    rodape->setHeight(5.027);

    // Pairs each key of kLayout with its band and creates the elements. It has to come after the
    // group and the box list exist, since three of the bands belong to that list, and before any
    // lookup by name below.
    report::buildBands({{QString::fromLatin1(kCabecalho), cabecalho},
                        {QString::fromLatin1(kDetalhe), detalhe},
                        {QString::fromLatin1(kTituloCaixas), caixas.title()},
                        {QString::fromLatin1(kDetalheCaixas), caixas.detail()},
                        {QString::fromLatin1(kResumoCaixas), caixas.summary()},
                        {QString::fromLatin1(kResumo), resumo},
                        {QString::fromLatin1(kRodape), rodape}},
                       kLayout);
    // Kept as members because ppHeaderBand2BeforePrint shows or hides them on every page header
    // and would otherwise search by name each time.
    ppLabel7 = ppReport->element<report::Label>(QStringLiteral("ppLabel7"));
    ppDBText23 = ppReport->element<report::DataField>(QStringLiteral("ppDBText23"));
    subRelatorioCaixas = subRelatorio;
    // The box fields are bound to the box pipeline explicitly: NUMERO_CAIXA and PESO are columns
    // of the box list, not of the summary rows that feed the rest of the report.
    caixas.element<report::DataField>(QStringLiteral("ppDBText9"))->setPipeline(PipelineCaixas);
    caixas.element<report::DataField>(QStringLiteral("ppDBText10"))->setPipeline(PipelineCaixas);
    setNomeFabricante(nomeFabricantePadrao());
}

void TF_RSumarioInventarioFisico::ppHeaderBand2BeforePrint(report::Band &)
{
    // Tests for null rather than for an empty text, as the field is a date. The value is taken
    // from the row Q_Relatorio stands on when the header prints.
    const bool semDataBase = Q_Relatorio->fieldByName(QStringLiteral("DATA_BASE_ESTOQUE")).isNull();
    // Label and date go together, so an inventory without a base date does not print a lone "Data
    // Base:".
    ppLabel7->setVisible(!semDataBase);
    ppDBText23->setVisible(!semDataBase);
}

// Visibility comes first and the data after it. With the box option off the subreport is hidden
// and the method ends, so no box statement is run for the product.
void TF_RSumarioInventarioFisico::RodapeProdutoBeforePrint(report::Band &)
{
    const bool detalhes = cbCaixas->isChecked();
    // Set on each call in both directions: the same subreport serves every product, and a report
    // printed without boxes may be followed by one with them.
    subRelatorioCaixas->setVisible(detalhes);
    if (!detalhes)
        return;
    // Q_Caixas gets the rows its statement gives for the closing group's
    // product; they come from the box statement of the run of products it
    // belongs to, read in the run's read snapshot the first time a product
    // of the run closes, instead of a round trip per group.
    if (!m_caixas->preparada())
        preparaCaixas();
    // Taken from the summary row that is current as the group closes. This one value goes both to
    // the parameter of Q_Caixas and to m_caixas, so the rows and the parameter speak of the same
    // product.
    const double produto = Q_Relatorio->fieldByName(QStringLiteral("ID_INVENTARIO_PRODUTO")).asFloat();
    // Closed before its parameter changes, so the previous product's boxes are gone before this
    // product's arrive.
    Q_Caixas->close();
    Q_Caixas->paramByName(QStringLiteral("ID_INVENTARIO_PRODUTO")).setAsFloat(produto);
    // Q_CaixasProdutos is the source, with the boxes of a run of products, and Q_Caixas the
    // destination that the box pipeline prints from. The parameter is already set by then, so
    // Q_Caixas matches the rows it is given.
    m_caixas->abre(*Q_CaixasProdutos, *Q_Caixas, produto);
}

// Hands m_caixas the list of products in the report, so that it can split them into runs.
// RodapeProdutoBeforePrint calls this only while m_caixas is not prepared, so the list is not
// built again for every group.
void TF_RSumarioInventarioFisico::preparaCaixas()
{
    // May be null; the test below then stops before asking for a handle, and the products are
    // prepared the general way.
    const db::TDatabase *banco = Q_CaixasProdutos->database();
    if (banco && db::onServer(banco->handle()))
        m_caixas->preparaNaOrdem(produtosDoRelatorio());
    else
        m_caixas->prepara(produtosDoRelatorio());
}

void TF_RSumarioInventarioFisico::ppReportBeforePrint(report::Report &)
{
}
