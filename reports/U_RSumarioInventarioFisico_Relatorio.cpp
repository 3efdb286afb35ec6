// The printed summary: A4 landscape, one line per product, box list per
// product group, totals and a page footer. Positions in millimetres inside
// the margins.

#include "U_RSumarioInventarioFisico.h"

#include "db/query.h"
#include "report/band.h"
#include "report/querypipeline.h"
#include "report/report.h"
#include "ui/buttons.h"

namespace {

using report::Align;
using report::Band;
using report::Font;

constexpr double kLarguraUtil = 284.163;

Font arial(double pontos, unsigned estilo = report::Regular)
{
    return Font(QStringLiteral("Arial"), pontos, estilo);
}

void linhaHorizontal(Band *band, const QString &nome, double top)
{
    band->addLine(nome, 0, top, report::kFullWidth, 0.265);
}

struct Coluna
{
    const char *nome;
    const char *campo;
    const char *formato;
    double left;
    double width;
};

} // namespace

QString TF_RSumarioInventarioFisico::nomeFabricantePadrao()
{
    return QStringLiteral("Kevra Sistemas");
}

void TF_RSumarioInventarioFisico::setNomeFabricante(const QString &nome)
{
    ppReport->element<report::Label>(QStringLiteral("ppLabel28"))->setText(nome);
}

void TF_RSumarioInventarioFisico::desenhaRelatorio()
{
    ppReport = new report::Report(this);
    ppReport->setObjectName(QStringLiteral("ppReport"));
    ppReport->setDataPipeline(PipelineRelatorio);
    ppReport->setPaper(report::Paper::a4(), report::Orientation::Landscape);
    ppReport->setMargins({6.350, 8.890, 6.350, 6.350});
    ppReport->setDocumentName(QStringLiteral("Report"));
    ppReport->setCachePages(true);
    ppReport->setDeviceType(report::DeviceType::Screen);
    ppReport->setShowPrintDialog(true);
    ppReport->setShowCancelDialog(true);
    ppReport->setAllowPrintToFile(true);
    ppReport->setDefaultFileDevice(QStringLiteral("PDF"));
    ppReport->setDefaultFileName(QStringLiteral("($MyDocuments)\\Report.pdf"));
    ppReport->setAllowPrintToArchive(true);
    ppReport->setArchiveFileName(QStringLiteral("($MyDocuments)\\ReportArchive.raf"));
    ppReport->beforePrint = [this](report::Report &sender) { ppReportBeforePrint(sender); };

    // Page header
    Band *cabecalho = ppReport->pageHeader();
    cabecalho->setName(QStringLiteral("ppHeaderBand2"));
    cabecalho->setHeight(44.715);
    cabecalho->beforePrint = [this](Band &sender) { ppHeaderBand2BeforePrint(sender); };
    const Font italico = arial(8, report::Italic);
    cabecalho->addLabel(QStringLiteral("ppLabel19"), QStringLiteral("Sumário de Inventário"), 227.542, 3.704, 55.563,
                        arial(14, report::Bold), Align::Right);
    linhaHorizontal(cabecalho, QStringLiteral("ppLine1"), 10.583);
    cabecalho->addLabel(QStringLiteral("ppLabel3"), QStringLiteral("Inventário:"), 4.498, 12.171, 13.229, italico,
                        Align::Right);
    cabecalho->addField(QStringLiteral("ppDBText3"), QStringLiteral("ID_INVENTARIO"), 18.256, 12.171, 21.696, italico)
        ->setAutoSize(true);
    cabecalho->addLabel(QStringLiteral("ppLabel4"), QStringLiteral("Data:"), 47.890, 12.171, 6.879, italico,
                        Align::Right);
    cabecalho->addField(QStringLiteral("ppDBText4"), QStringLiteral("DATA"), 55.298, 12.171, 18.785, italico,
                        Align::Left, QStringLiteral("dd/mm/yyyy"));
    cabecalho->addLabel(QStringLiteral("ppLabel13"), QStringLiteral("Data Início Contagem:"), 226.219, 12.171, 28.310,
                        italico, Align::Right);
    cabecalho->addField(QStringLiteral("ppDBText11"), QStringLiteral("DATA_INICIO_CONTAGEM"), 255.059, 12.171, 27.252,
                        italico, Align::Left, QStringLiteral("dd/mm/yyyy hh:mm"));
    cabecalho->addLabel(QStringLiteral("ppLabel14"), QStringLiteral("Data Fim Contagem:"), 228.336, 15.875, 26.194,
                        italico, Align::Right);
    cabecalho->addField(QStringLiteral("ppDBText12"), QStringLiteral("DATA_FIM_CONTAGEM"), 255.059, 15.875, 27.252,
                        italico, Align::Left, QStringLiteral("dd/mm/yyyy hh:mm"));
    cabecalho->addLabel(QStringLiteral("ppLabel12"), QStringLiteral("Situação:"), 5.821, 16.140, 11.906, italico,
                        Align::Right);
    cabecalho->addField(QStringLiteral("ppDBText13"), QStringLiteral("DESCRICAO_SITUACAO"), 18.256, 16.140, 110.331,
                        italico);
    cabecalho->addLabel(QStringLiteral("ppLabel2"), QStringLiteral("Almoxarifado:"), 0.529, 20.108, 17.198, italico,
                        Align::Right);
    cabecalho->addField(QStringLiteral("ppDBText2"), QStringLiteral("ALMOXARIFADO"), 18.256, 20.108, 110.596, italico);
    cabecalho->addLabel(QStringLiteral("ppLabel7"), QStringLiteral("Data Base:"), 3.439, 30.692, 14.288, italico,
                        Align::Right);
    cabecalho->addField(QStringLiteral("ppDBText23"), QStringLiteral("DATA_BASE_ESTOQUE"), 18.256, 30.692, 19.315,
                        italico, Align::Left, QStringLiteral("dd/mm/yyyy"));
    cabecalho->addRectangle(QStringLiteral("ppShape1"), 132.557, 31.485, 50.800, 13.229);
    cabecalho->addRectangle(QStringLiteral("ppShape2"), 183.092, 31.485, 50.800, 13.229);
    cabecalho->addRectangle(QStringLiteral("ppShape5"), 233.628, 31.485, 50.800, 13.229);
    const Font negrito8 = arial(8, report::Bold);
    cabecalho->addLabel(QStringLiteral("ppLabel25"), QStringLiteral("Saldo Anterior"), 132.821, 34.396, 50.271,
                        negrito8, Align::Center);
    cabecalho->addLabel(QStringLiteral("ppLabel15"), QStringLiteral("Etiquetas Lidas"), 183.621, 34.396, 50.006,
                        negrito8, Align::Center);
    cabecalho->addLabel(QStringLiteral("ppLabel20"), QStringLiteral("Variação"), 233.892, 34.396, 50.271, negrito8,
                        Align::Center);
    linhaHorizontal(cabecalho, QStringLiteral("ppLine5"), 39.688);
    const Font normal8 = arial(8);
    cabecalho->addLabel(QStringLiteral("ppLabel5"), QStringLiteral("Produto"), 3.059, 40.481, 9.906, normal8,
                        Align::Right);
    cabecalho->addLabel(QStringLiteral("ppLabel6"), QStringLiteral("Descrição"), 14.288, 40.481, 12.615, normal8);
    const struct
    {
        const char *nome;
        const char *texto;
        double left;
        double width;
    } titulosColunas[] = {
        {"ppLabel16", "Qtde", 146.050, 6.138}, {"ppLabel17", "Peso", 171.980, 6.350},
        {"ppLabel34", "Qtde", 196.321, 6.085}, {"ppLabel35", "Peso", 222.780, 6.350},
        {"ppLabel8", "Qtde", 248.444, 6.085},  {"ppLabel9", "Peso", 273.844, 6.350},
    };
    for (const auto &titulo : titulosColunas)
        cabecalho->addLabel(QString::fromLatin1(titulo.nome), QString::fromUtf8(titulo.texto), titulo.left, 40.746,
                            titulo.width, normal8, Align::Right);
    linhaHorizontal(cabecalho, QStringLiteral("ppLine3"), 44.450);

    // One line per product
    Band *detalhe = ppReport->detail();
    detalhe->setName(QStringLiteral("ppDetailBand3"));
    detalhe->setHeight(4.498);
    const Font negrito7 = arial(7, report::Bold);
    const Font normal7 = arial(7);
    detalhe->addField(QStringLiteral("ppDBText5"), QStringLiteral("CODIGO_PRODUTO"), 0.000, 0.794, 12.965, negrito7,
                      Align::Right);
    detalhe->addField(QStringLiteral("ppDBText6"), QStringLiteral("DESCRICAO"), 14.288, 0.794, 79.111, negrito7);
    const Coluna colunas[] = {
        {"ppDBText7", "SALDO_ANTERIOR_UN", "#,0;-#,0", 139.436, 12.700},
        {"ppDBText8", "SALDO_ANTERIOR_KG", "#,0.00;-#,0.00", 153.988, 24.342},
        {"ppDBText20", "CONTAGEM_UN", "#,0;-#,0", 191.823, 10.583},
        {"ppDBText21", "CONTAGEM_KG", "#,0.00;-#,0.00", 207.434, 21.696},
        {"ppDBText18", "DIVERGENCIA_UN", "#,0;-#,0", 241.300, 13.229},
        {"ppDBText19", "DIVERGENCIA_KG", "#,0.00;-#,0.00", 258.763, 21.431},
    };
    for (const Coluna &coluna : colunas)
        detalhe->addField(QString::fromLatin1(coluna.nome), QString::fromLatin1(coluna.campo), coluna.left, 0.794,
                          coluna.width, normal7, Align::Right, QString::fromLatin1(coluna.formato));
    ppReport->element<report::DataField>(QStringLiteral("ppDBText19"))->setAutoSize(true);

    // Product group: nothing above, the box list below
    report::Group *grupo = ppReport->addGroup(QStringLiteral("ppGroup1"), QStringLiteral("ID_INVENTARIO_PRODUTO"));
    grupo->setPipeline(PipelineRelatorio);
    grupo->setKeepTogether(true);
    grupo->header()->setName(QStringLiteral("ppGroupHeaderBand1"));
    grupo->header()->setHeight(0);
    Band *rodapeProduto = grupo->footer();
    rodapeProduto->setName(QStringLiteral("RodapeProduto"));
    rodapeProduto->setHeight(3.969);
    rodapeProduto->setDynamicHeight(true);
    rodapeProduto->beforePrint = [this](Band &sender) { RodapeProdutoBeforePrint(sender); };
    report::SubReport *subRelatorio =
        rodapeProduto->addSubReport(QStringLiteral("subRelatorioCaixas"), 0.000, 0.265, kLarguraUtil, 3.704);

    report::ChildReport &caixas = subRelatorio->report();
    caixas.setDataPipeline(PipelineCaixas);
    caixas.setColumnPositions({0.000, 32.896, 65.791, 98.687, 131.582, 164.478}, 32.896);
    Band *tituloCaixas = caixas.title();
    tituloCaixas->setHeight(0.529);
    linhaHorizontal(tituloCaixas, QStringLiteral("ppLine7"), 0);
    caixas.columnHeader()->setHeight(0);
    Band *detalheCaixas = caixas.detail();
    detalheCaixas->setHeight(3.704);
    detalheCaixas->addField(QStringLiteral("ppDBText9"), QStringLiteral("NUMERO_CAIXA"), 0.529, 0.265, 19.579, normal7)
        ->setPipeline(PipelineCaixas);
    detalheCaixas
        ->addField(QStringLiteral("ppDBText10"), QStringLiteral("PESO"), 20.638, 0.265, 11.113, normal7, Align::Right,
                   QStringLiteral("#,0.00"))
        ->setPipeline(PipelineCaixas);
    detalheCaixas->addLine(QStringLiteral("ppLine4"), 32.279, 0, 0.529, 3.704, report::Line::Position::Right);
    caixas.columnFooter()->setHeight(0);
    Band *resumoCaixas = caixas.summary();
    resumoCaixas->setHeight(2.646);
    linhaHorizontal(resumoCaixas, QStringLiteral("ppLine8"), 0);

    // Totals
    Band *resumo = ppReport->summary();
    resumo->setName(QStringLiteral("ppSummaryBand1"));
    resumo->setHeight(7.144);
    linhaHorizontal(resumo, QStringLiteral("ppLine9"), 0);
    linhaHorizontal(resumo, QStringLiteral("ppLine10"), 5.556);
    const Coluna totais[] = {
        {"ppDBCalc1", "SALDO_ANTERIOR_UN", "#,0;-#,0", 136.790, 15.346},
        {"ppDBCalc2", "SALDO_ANTERIOR_KG", "#,0.00;-#,0.00", 153.459, 24.871},
        {"ppDBCalc8", "CONTAGEM_UN", "#,0;-#,0", 192.617, 9.790},
        {"ppDBCalc7", "CONTAGEM_KG", "#,0.00;-#,0.00", 206.640, 22.490},
        {"ppDBCalc10", "DIVERGENCIA_UN", "#,0;-#,0", 242.888, 11.642},
        {"ppDBCalc9", "DIVERGENCIA_KG", "#,0.00;-#,0.00", 258.763, 21.431},
    };
    for (const Coluna &total : totais)
        resumo->addSum(QString::fromLatin1(total.nome), QString::fromLatin1(total.campo), total.left, 1.323,
                       total.width, negrito8, Align::Right, QString::fromLatin1(total.formato));
    ppReport->element<report::SumField>(QStringLiteral("ppDBCalc9"))->setAutoSize(true);

    // Page footer
    Band *rodape = ppReport->pageFooter();
    rodape->setName(QStringLiteral("ppFooterBand2"));
    rodape->setHeight(5.027);
    const Font normal9 = arial(9);
    linhaHorizontal(rodape, QStringLiteral("ppLine6"), 0);
    rodape->addLabel(QStringLiteral("ppLabel28"), nomeFabricantePadrao(), 0.000, 0.529, 29.422, normal9);
    rodape->addLabel(QStringLiteral("ppLabel1"), QStringLiteral("Usuário:"), 73.290, 0.529, 14.817, normal9,
                     Align::Right);
    rodape->addField(QStringLiteral("ppDBText1"), QStringLiteral("USUARIO"), 88.371, 0.529, 14.563, normal9)
        ->setAutoSize(true);
    rodape->addLabel(QStringLiteral("ppLabel29"), QStringLiteral("Emissão:"), 224.103, 0.529, 14.023, normal9);
    rodape->addSystemVariable(QStringLiteral("ppSystemVariable5"), report::SystemVariable::Kind::Date, 239.448, 0.529,
                              16.404, normal9);
    rodape->addLabel(QStringLiteral("ppLabel30"), QStringLiteral("Página:"), 264.584, 0.529, 10.837, normal9);
    rodape->addSystemVariable(QStringLiteral("ppSystemVariable6"), report::SystemVariable::Kind::PageNumber, 280.723,
                              0.529, 1.852, normal9, Align::Right);
}

void TF_RSumarioInventarioFisico::ppHeaderBand2BeforePrint(report::Band &)
{
    const bool semDataBase = Q_Relatorio->fieldByName(QStringLiteral("DATA_BASE_ESTOQUE")).isNull();
    ppReport->element<report::Label>(QStringLiteral("ppLabel7"))->setVisible(!semDataBase);
    ppReport->element<report::DataField>(QStringLiteral("ppDBText23"))->setVisible(!semDataBase);
}

void TF_RSumarioInventarioFisico::RodapeProdutoBeforePrint(report::Band &)
{
    const bool detalhes = cbCaixas->isChecked();
    ppReport->element<report::SubReport>(QStringLiteral("subRelatorioCaixas"))->setVisible(detalhes);
    if (!detalhes)
        return;
    Q_Caixas->close();
    Q_Caixas->paramByName(QStringLiteral("ID_INVENTARIO_PRODUTO"))
        .setAsFloat(Q_Relatorio->fieldByName(QStringLiteral("ID_INVENTARIO_PRODUTO")).asFloat());
    Q_Caixas->open();
}

void TF_RSumarioInventarioFisico::ppReportBeforePrint(report::Report &)
{
}
