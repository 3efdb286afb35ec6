#include "U_RSumarioInventarioFisico.h"

#include "U_Preview.h"
#include "U_RSumarioInventarioFisico_Caixas.h"
#include "U_RSumarioInventarioFisico_Sql.h"

#include "core/convert.h"
#include "core/errors.h"
#include "db/query.h"
#include "i18n/formtranslator.h"
#include "i18n/languagedispatcher.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "report/querypipeline.h"
#include "report/report.h"
#include "ui/application.h"
#include "ui/buttons.h"
#include "ui/edit.h"
#include "ui/glyphs.h"
#include "ui/label.h"
#include "ui/services.h"
#include "ui/style.h"

TF_RSumarioInventarioFisico *F_RSumarioInventarioFisico = nullptr;

namespace {

constexpr quint16 kTeclaF3 = ui::VK_F3;

// The keys the box's context menu shows beside its items (Ctrl+Z undo,
// Ctrl+Y redo, Ctrl+X cut, Ctrl+C copy, Ctrl+V paste, Ctrl+A select all)
// reach the box as these control characters; they do what the menu does. Pasted text is not filtered: "Colar" from the menu takes it too.
bool teclaDoMenuDaCaixa(QChar key)
{
    switch (key.unicode()) {
    case 1:  // Ctrl+A
    case 3:  // Ctrl+C
    case 22: // Ctrl+V
    case 24: // Ctrl+X
    case 25: // Ctrl+Y
    case 26: // Ctrl+Z
        return true;
    default:
        return false;
    }
}

db::TQuery *criaConsulta(QObject *owner, const QString &nome, const QStringList &linhas)
{
    auto *query = new db::TQuery(owner);
    query->setObjectName(nome);
    query->setDatabaseName(QStringLiteral("Data_Base"));
    for (const QString &linha : linhas)
        query->sql().add(linha);
    return query;
}

ui::Label *criaRotulo(QWidget *parent, const QString &nome, const QString &caption, const QRect &posicao,
                      Qt::Alignment alinhamento = Qt::AlignLeft)
{
    auto *label = new ui::Label(caption, parent);
    label->setObjectName(nome);
    if (posicao.width() > 0) {
        label->setAutoSize(false);
        // Our sans font runs wider than the design's: a caption that does not
        // fit grows away from its aligned edge instead of being cut off.
        QRect area = posicao;
        const int largura = label->sizeHint().width();
        if (largura > area.width()) {
            if (alinhamento & Qt::AlignRight)
                area.setLeft(area.right() + 1 - largura);
            else
                area.setWidth(largura);
        }
        label->setGeometry(area);
    } else {
        label->move(posicao.topLeft());
    }
    label->setTextAlignment(alinhamento);
    return label;
}

} // namespace

TF_RSumarioInventarioFisico::TF_RSumarioInventarioFisico(QWidget *owner)
    : TF_Print_Form5(owner)
{
    setObjectName(QStringLiteral("F_RSumarioInventarioFisico"));
    setCaption(QStringLiteral("Relatório - Sumário de Inventário"));
    // The base's translator writes its generic "Relatorio" over the caption
    // whenever it applies a language; this screen keeps its own title.
    siLang_F_Print_Form5->addText(QString(), i18n::FormTranslator::Property::Caption,
                                  {QStringLiteral("Relatório - Sumário de Inventário")});
    setClientSize(531, 196);
    criaControles();
    criaConsultas();
    desenhaRelatorio();

    B_Visualiza->OnClick = [this](QObject *sender) { VisualizaImprime(sender); };
    B_Imprime->OnClick = [this](QObject *sender) { VisualizaImprime(sender); };
}

TF_RSumarioInventarioFisico::~TF_RSumarioInventarioFisico()
{
    if (F_RSumarioInventarioFisico == this)
        F_RSumarioInventarioFisico = nullptr;
}

void TF_RSumarioInventarioFisico::criaControles()
{
    Label1 = criaRotulo(this, QStringLiteral("Label1"), QStringLiteral("Inventário"), QRect(75, 74, 47, 13));

    edtInventario = new ui::Edit(this);
    edtInventario->setObjectName(QStringLiteral("edtInventario"));
    edtInventario->setGeometry(126, 69, 88, 21);
    edtInventario->OnExit = [this](QObject *sender) { edtInventarioExit(sender); };
    edtInventario->OnKeyDown = [this](QObject *sender, quint16 &key, ui::ShiftState shift) {
        edtInventarioKeyDown(sender, key, shift);
    };
    edtInventario->OnKeyPress = [this](QObject *sender, QChar &key) { edtInventarioKeyPress(sender, key); };

    bPsqInventario = new ui::SpeedButton(this);
    bPsqInventario->setObjectName(QStringLiteral("bPsqInventario"));
    bPsqInventario->setGeometry(215, 69, 20, 20);
    bPsqInventario->setFlat(true);
    bPsqInventario->setGlyph(ui::glyph(ui::Glyph::Search));
    bPsqInventario->OnClick = [this](QObject *sender) { bPsqInventarioClick(sender); };

    lbl1 = criaRotulo(this, QStringLiteral("lbl1"), QStringLiteral("Almoxarifado"), QRect(64, 97, 60, 13),
                      Qt::AlignRight);
    lbl2 = criaRotulo(this, QStringLiteral("lbl2"), QStringLiteral("Data"), QRect(101, 116, 23, 13), Qt::AlignRight);

    lblAlmoxarifado = criaRotulo(this, QStringLiteral("lblAlmoxarifado"), QStringLiteral("Almoxarifado"),
                                 QRect(129, 97, 0, 0));
    lblData = criaRotulo(this, QStringLiteral("lblData"), QStringLiteral("Data"), QRect(129, 116, 0, 0));
    for (ui::Label *destaque : {lblAlmoxarifado, lblData}) {
        destaque->setFont(ui::sansFont(8, true));
        ui::setFontColor(destaque, ui::clNavy());
    }

    cbCaixas = new ui::CheckBox(this);
    cbCaixas->setObjectName(QStringLiteral("cbCaixas"));
    cbCaixas->setCaption(QStringLiteral("Exibir detalhes das etiquetas lidas"));
    cbCaixas->setGeometry(126, 141, 214, 17);

    // Tab order: the box, the check box, then the toolbar.
    setTabOrder(edtInventario, cbCaixas);
    setTabOrder(cbCaixas, Panel_ToolBar);
    setActiveControl(edtInventario);
}

void TF_RSumarioInventarioFisico::criaConsultas()
{
    Q_Relatorio = criaConsulta(this, QStringLiteral("Q_Relatorio"), sumario::sqlRelatorio());
    Q_Inventario = criaConsulta(this, QStringLiteral("Q_Inventario"), sumario::sqlInventario());
    Q_Inventario->setCachedUpdates(true);
    Q_Caixas = criaConsulta(this, QStringLiteral("Q_Caixas"), sumario::sqlCaixas());
    Q_CaixasProdutos = criaConsulta(this, QStringLiteral("Q_CaixasProdutos"), sumario::sqlCaixasProdutos());
    m_caixas = std::make_unique<sumario::CaixasDoInventario>();

    m_pipelineRelatorio = std::make_unique<report::QueryPipeline>(QStringLiteral("PipelineRelatorio"), Q_Relatorio);
    m_pipelineCaixas = std::make_unique<report::QueryPipeline>(QStringLiteral("PipelineCaixas"), Q_Caixas);
    m_pipelineCaixas->declareField(QStringLiteral("NUMERO_CAIXA"));
    m_pipelineCaixas->declareField(QStringLiteral("PESO"));
    PipelineRelatorio = m_pipelineRelatorio.get();
    PipelineCaixas = m_pipelineCaixas.get();
}

std::vector<double> TF_RSumarioInventarioFisico::produtosDoRelatorio() const
{
    // Each line's id as the footer binds it (TField::asFloat of the line).
    const int coluna = Q_Relatorio->fieldByName(QStringLiteral("ID_INVENTARIO_PRODUTO")).index();
    std::vector<double> produtos;
    produtos.reserve(size_t(Q_Relatorio->recordCount()));
    for (int linha = 0; linha < Q_Relatorio->recordCount(); ++linha)
        produtos.push_back(sumario::comoNumero(Q_Relatorio->row(linha)[size_t(coluna)]));
    return produtos;
}

QString TF_RSumarioInventarioFisico::sqlPesquisaInventario()
{
    return sumario::sqlPesquisaInventario();
}

void TF_RSumarioInventarioFisico::VisualizaImprime(QObject *Sender)
{
    const QString inventario = edtInventario->text().trimmed();
    if (inventario.isEmpty()) {
        ui::messageBox(QStringLiteral("Informe o inventário para poder continuar!"),
                       QStringLiteral(".:: Advertência ::."), ui::MessageIcon::Warning, ui::mbOK);
        core::abortSilently();
    }

    Q_Relatorio->close();
    Q_Relatorio->paramByName(QStringLiteral("ID_INVENTARIO")).setAsFloat(core::strToFloat(inventario));
    Q_Relatorio->open();

    Q_Caixas->close();
    Q_Caixas->paramByName(QStringLiteral("ID_INVENTARIO_PRODUTO")).setAsFloat(-1);
    Q_Caixas->open();
    m_caixas->limpa();
    if (cbCaixas->isChecked()) {
        // The runs of box lists are set now; on a server the first one
        // goes at once, to be read there while the print starts.
        preparaCaixas();
        m_caixas->adianta(*Q_CaixasProdutos);
    }

    ppReport->setAllowPrintToFile(true);
    // The print dialog offers a file named after the inventory.
    ppReport->setDefaultFileName(QStringLiteral("($MyDocuments)\\sumario-inventario-%1.pdf").arg(inventario));

    if (Sender == B_Imprime) {
        ppReport->setAllowPrintToFile(true);
        ppReport->setDeviceType(report::DeviceType::Printer);
        ppReport->print(this);
        return;
    }

    ppReport->setDeviceType(report::DeviceType::Screen);
    try {
        Preview(Sender, ppReport);
    } catch (...) {
        Q_Relatorio->close();
        throw;
    }
    Q_Relatorio->close();
}

void TF_RSumarioInventarioFisico::edtInventarioExit(QObject *)
{
    if (edtInventario->text().trimmed().isEmpty())
        edtInventario->setText(QStringLiteral("0"));

    Q_Inventario->close();
    Q_Inventario->paramByName(QStringLiteral("id_inventario"))
        .setAsFloat(core::strToFloat(edtInventario->text().trimmed()));
    Q_Inventario->open();

    lblAlmoxarifado->setCaption(Q_Inventario->fieldByName(QStringLiteral("almoxarifado")).asString());
    lblData->setCaption(Q_Inventario->fieldByName(QStringLiteral("data")).asString());
}

void TF_RSumarioInventarioFisico::edtInventarioKeyDown(QObject *, quint16 &Key, ui::ShiftState)
{
    if (Key == kTeclaF3 && bPsqInventario->isEnabled() && bPsqInventario->isVisible())
        bPsqInventarioClick(nullptr);
}

void TF_RSumarioInventarioFisico::edtInventarioKeyPress(QObject *, QChar &Key)
{
    const bool digito = Key >= QLatin1Char('0') && Key <= QLatin1Char('9');
    if (!digito && Key != QChar(8) && !teclaDoMenuDaCaixa(Key))
        Key = QChar(0);
}

void TF_RSumarioInventarioFisico::bPsqInventarioClick(QObject *)
{
    setActiveControl(edtInventario);
    const QVariant resultado =
        F_PesquisaGlobal5->Open(sqlPesquisaInventario(), 2, 1, 1, pgWordSearch, QString());
    if (resultado.isNull() || !resultado.isValid())
        return;
    edtInventario->setText(resultado.typeId() == QMetaType::Double ? core::floatToStr(resultado.toDouble())
                                                                   : resultado.toString());
    edtInventarioExit(nullptr);
}
