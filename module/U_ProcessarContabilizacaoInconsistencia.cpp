#include "U_ProcessarContabilizacaoInconsistencia.h"

#include "U_KEVRA.h"

#include "core/convert.h"
#include "db/query.h"
#include "report/querypipeline.h"
#include "report/report.h"
#include "ui/application.h"
#include "ui/containers.h"
#include "ui/datagrid.h"
#include "ui/glyphs.h"
#include "ui/style.h"
#include "ui/toolbarstrip.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

TF_ProcessarContabilizacaoInconsistencia *F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

// Fixed text at the left of the page footer.
const char kSistema[] = "KEVRA - Sistema de Gestão Industrial";

struct Coluna
{
    const char *campo;
    const char *titulo;
    int largura; // 0: what is left
    Qt::Alignment alinhamento;
};

const Coluna kColunas[] = {
    {"CODIGO_EMPRESA", "Empresa", 76, Qt::AlignRight | Qt::AlignVCenter},
    {"DATA", "Data", 74, Qt::AlignLeft | Qt::AlignVCenter},
    {"CHAVE", "Chave", 69, Qt::AlignRight | Qt::AlignVCenter},
    {"ESPECIE", "Espécie", 126, Qt::AlignLeft | Qt::AlignVCenter},
    {"DOCUMENTO", "Documento", 146, Qt::AlignLeft | Qt::AlignVCenter},
    {"DESCRICAO", "Descrição", 0, Qt::AlignLeft | Qt::AlignVCenter},
};

} // namespace

TF_ProcessarContabilizacaoInconsistencia *CriaListaInconsistencias()
{
    if (ui::Application *app = ui::Application::instance())
        return app->createForm(F_ProcessarContabilizacaoInconsistencia);
    F_ProcessarContabilizacaoInconsistencia = ui::create<TF_ProcessarContabilizacaoInconsistencia>();
    return F_ProcessarContabilizacaoInconsistencia;
}

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget *owner)
    : TF_Single_Form5(owner)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setCaption(QStringLiteral("Inconsistências Contábeis"));
    setBorderIcons(BorderIcons(SystemMenu | Minimize | Maximize));
    setClientSize(885, 560);

    ToolButton1 = new ui::ToolDivider(ToolBar1, 8);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolBar1->addControl(ToolButton1);
    B_Imprime = ui::createToolbarButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                        QStringLiteral("Imprimir o relatório"));
    B_Imprime->setGlyph(ui::glyph(ui::Glyph::Print));
    ToolBar1->addControl(B_Imprime);

    Q_Inconsistencia = new db::TQuery(this);
    Q_Inconsistencia->setObjectName(QStringLiteral("Q_Inconsistencia"));
    Q_Inconsistencia->setDatabaseName(QStringLiteral("Data_Base"));
    Q_Inconsistencia->sql().add(QStringLiteral("select i.*,"));
    Q_Inconsistencia->sql().add(QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"));
    Q_Inconsistencia->sql().add(QStringLiteral("  from kevra_fis.inconsistencia_contabilizacao i"));
    Q_Inconsistencia->sql().add(QStringLiteral("order by i.data,"));
    Q_Inconsistencia->sql().add(QStringLiteral("         i.especie"));

    montaGrade();
    montaRelatorio();

    B_Imprime->OnClick = [this](QObject *sender) { B_ImprimeClick(sender); };
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    // The report walks the query: it goes first.
    Relatorio.reset();
    Q_Relatorio.reset();
}

void TF_ProcessarContabilizacaoInconsistencia::montaGrade()
{
    cxGrid1Rodape = nullptr;
    cxGrid1 = new ui::DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setReadOnly(true);
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    for (const Coluna &c : kColunas) {
        ui::GridColumn *coluna = cxGrid1->addColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo),
                                                    c.largura > 0 ? c.largura : 250);
        coluna->setAlignment(c.alinhamento);
    }
    // "Descrição" takes the width that is left.
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->setQuery(Q_Inconsistencia);

    cxGrid1Rodape = new RodapeGrade(cxGrid1, this);
    cxGrid1Rodape->setObjectName(QStringLiteral("cxGrid1Rodape"));
    const auto atualizaTotal = [this] {
        cxGrid1Rodape->setTexto(0, Q_Inconsistencia->active() ? textoTotal(Q_Inconsistencia->recordCount())
                                                              : QString());
    };
    connect(Q_Inconsistencia, &db::TQuery::opened, cxGrid1Rodape, atualizaTotal);
    connect(Q_Inconsistencia, &db::TQuery::closed, cxGrid1Rodape, atualizaTotal);

    ui::setAlign(cxGrid1Rodape, ui::Align::Bottom);
    ui::setAlign(cxGrid1, ui::Align::Client);
}

QString TF_ProcessarContabilizacaoInconsistencia::textoTotal(int registros)
{
    return core::formatFloat(QStringLiteral("'Total:',0"), registros);
}

void TF_ProcessarContabilizacaoInconsistencia::montaRelatorio()
{
    using report::Align;
    using report::Font;

    Q_Relatorio = std::make_unique<report::QueryPipeline>(QStringLiteral("Q_Relatorio"), Q_Inconsistencia);
    Relatorio = std::make_unique<report::Report>();
    Relatorio->setObjectName(QStringLiteral("Relatorio"));
    Relatorio->setDocumentName(QStringLiteral("Inconsistências Contábeis"));
    Relatorio->setPaper(report::Paper::a4(), report::Orientation::Portrait);
    Relatorio->setMargins({6.35, 19.05, 6.35, 6.35});
    Relatorio->setDataPipeline(Q_Relatorio.get());
    Relatorio->setDeviceType(report::DeviceType::Screen);
    Relatorio->setAllowPrintToFile(true);
    Relatorio->setDefaultFileName(QStringLiteral("($MyDocuments)\\Inconsistencias.pdf"));
    Relatorio->beforePrint = [this](report::Report &) { RelatorioBeforePrint(Relatorio.get()); };

    const Font titulo(QStringLiteral("Arial"), 14, report::Bold);
    const Font cabecalho(QStringLiteral("Arial"), 9, report::Italic);
    const Font texto8(QStringLiteral("Arial"), 8);
    const Font texto9(QStringLiteral("Arial"), 9);
    const double largura = 202.142;

    report::Band *header = Relatorio->pageHeader();
    header->setHeight(38.1);
    header->addLabel(QStringLiteral("ppLabel1"), QStringLiteral("Relação Inconsistências Contabilização"), 99.748,
                     11.377, 97.102, titulo, Align::Right);
    header->addLine(QStringLiteral("ppLine1"), 0.265, 18.256, largura, 0.265)->setWeight(0.75);
    header->addLabel(QStringLiteral("ppLabel2"), QStringLiteral("Empresa:"), 0.794, 20.638, 14.5, cabecalho);
    pplbEmpresa = header->addLabel(QStringLiteral("pplbEmpresa"), QString(), 15.610, 20.638, 113.242, cabecalho);
    header->addLabel(QStringLiteral("ppLabel3"), QStringLiteral("Período:"), 2.117, 25.4, 13.2, cabecalho);
    pplbPeriodo = header->addLabel(QStringLiteral("pplbPeriodo"), QString(), 15.610, 25.4, 67.733, cabecalho);
    header->addLine(QStringLiteral("ppLine2"), 0, 32.808, largura, 0.265);
    header->addLine(QStringLiteral("ppLine3"), 0, 37.306, largura, 0.265);
    const struct
    {
        const char *texto;
        double esquerda;
        double largura;
    } titulos[] = {
        {"Empresa", 0.794, 12.0},
        {"Data", 13.229, 16.9},
        {"Chave", 40.217, 9.0},
        {"Espécie", 49.477, 36.0},
        {"Documento", 86.519, 20.6},
        {"Descrição", 107.950, 85.0},
    };
    int n = 4;
    for (const auto &t : titulos)
        header->addLabel(QStringLiteral("ppLabel%1").arg(n++), QString::fromUtf8(t.texto), t.esquerda, 33.338,
                         t.largura, texto8);

    report::Band *detail = Relatorio->detail();
    detail->setHeight(3.704);
    detail->setDynamicHeight(true);
    detail->addField(QStringLiteral("ppDBText1"), QStringLiteral("CODIGO_EMPRESA"), 0.529, 0, 11.113, texto8,
                     Align::Right);
    detail->addField(QStringLiteral("ppDBText2"), QStringLiteral("DATA"), 13.229, 0, 16.933, texto8, Align::Left,
                     QStringLiteral("dd/mm/yyyy"));
    detail->addField(QStringLiteral("ppDBText3"), QStringLiteral("CHAVE"), 30.956, 0, 17.463, texto8, Align::Right);
    detail->addField(QStringLiteral("ppDBText4"), QStringLiteral("ESPECIE"), 49.213, 0, 35.983, texto8);
    detail->addField(QStringLiteral("ppDBText5"), QStringLiteral("DOCUMENTO"), 86.519, 0, 20.638, texto8);
    detail->addMemo(QStringLiteral("ppDBMemo1"), QStringLiteral("DESCRICAO_ERRO"), 107.950, 0, 85.461, 3.704, texto8);

    report::Band *footer = Relatorio->pageFooter();
    footer->setHeight(5.027);
    footer->addLine(QStringLiteral("ppLine4"), 0, 0, largura, 0.265);
    footer->addLabel(QStringLiteral("ppLabel10"), QString::fromUtf8(kSistema), 0, 0.529, 100, texto9);
    footer->addLabel(QStringLiteral("ppLabel11"), QStringLiteral("Emissão:"), 138.377, 0.529, 15, texto9);
    footer->addSystemVariable(QStringLiteral("ppSystemVariable1"), report::SystemVariable::Kind::Date, 153.723,
                              0.529, 20, texto9);
    footer->addLabel(QStringLiteral("ppLabel12"), QStringLiteral("Pag.:"), 178.859, 0.529, 9, texto9);
    footer->addSystemVariable(QStringLiteral("ppSystemVariable2"), report::SystemVariable::Kind::PageNumber, 194.998,
                              0.529, 7.144, texto9, Align::Right);
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject *Sender)
{
    TF_Single_Form5::FormCreate(Sender);
    Q_Inconsistencia->open();
    sEmpresaContabil = NomeEmpresa(EmpresaAtual().toDouble());
    const QString inicio = core::formatDateTime(core::formatSettings().shortDateFormat, DataServidor());
    const QString fim = core::formatDateTime(core::formatSettings().shortDateFormat, DataServidor());
    sPeriodoContabil = inicio + QStringLiteral(" a ") + fim;
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow(QObject *Sender)
{
    TF_Single_Form5::FormShow(Sender);
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(QObject *Sender)
{
    Q_UNUSED(Sender);
    pplbEmpresa->setText(sEmpresaContabil);
    pplbPeriodo->setText(sPeriodoContabil);
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    // The engine's print dialog comes first: the user may still cancel, or
    // print to a file (PDF by default).
    Relatorio->setDeviceType(report::DeviceType::Printer);
    Relatorio->print(this);
}

// --- RodapeGrade ---------------------------------------------------------------

RodapeGrade::RodapeGrade(ui::DataGrid *grade, QWidget *parent)
    : QWidget(parent)
    , m_grade(grade)
{
    setFont(ui::formFont());
    setFixedHeight(sizeHint().height());
    QHeaderView *cabecalho = grade->horizontalHeader();
    const auto repinta = [this] { update(); };
    connect(cabecalho, &QHeaderView::sectionResized, this, repinta);
    connect(cabecalho, &QHeaderView::sectionMoved, this, repinta);
    connect(cabecalho, &QHeaderView::geometriesChanged, this, repinta);
    connect(grade->horizontalScrollBar(), &QScrollBar::valueChanged, this, repinta);
}

void RodapeGrade::setTexto(int coluna, const QString &texto)
{
    if (m_textos.value(coluna) == texto)
        return;
    m_textos.insert(coluna, texto);
    update();
}

QString RodapeGrade::texto(int coluna) const
{
    return m_textos.value(coluna);
}

QSize RodapeGrade::sizeHint() const
{
    return QSize(100, fontMetrics().height() + 10);
}

void RodapeGrade::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ui::clBtnFace());
    const QHeaderView *cabecalho = m_grade->horizontalHeader();
    // Cells line up with the grid's columns (the grid's frame and row
    // header come first).
    const int origem = m_grade->viewport()->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
    const QRect faixa = rect().adjusted(0, 3, 0, -3);
    for (int i = 0; i < cabecalho->count(); ++i) {
        if (cabecalho->isSectionHidden(i))
            continue;
        const int x = origem + cabecalho->sectionViewportPosition(i);
        QRect celula(x + 1, faixa.top(), cabecalho->sectionSize(i) - 2, faixa.height());
        celula = celula.intersected(QRect(origem, faixa.top(), m_grade->viewport()->width(), faixa.height()));
        if (celula.isEmpty())
            continue;
        p.setPen(ui::clBtnShadow());
        p.drawLine(celula.topLeft(), celula.topRight());
        p.drawLine(celula.topLeft(), celula.bottomLeft());
        p.setPen(ui::clWhite());
        p.drawLine(celula.bottomLeft(), celula.bottomRight());
        p.drawLine(celula.topRight(), celula.bottomRight());
        const QString texto = m_textos.value(i);
        if (!texto.isEmpty()) {
            p.setPen(ui::clBlack());
            p.save();
            p.setClipRect(celula.adjusted(1, 1, -1, -1));
            p.drawText(celula.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter, texto);
            p.restore();
        }
    }
}
