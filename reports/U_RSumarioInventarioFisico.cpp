#include "U_RSumarioInventarioFisico.h"

#include "U_Preview.h"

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

QStringList sqlRelatorio()
{
    return {
        QStringLiteral("SELECT USER USUARIO,"),
        QStringLiteral("       Z.ID_INVENTARIO,"),
        QStringLiteral("       I.DATA,"),
        QStringLiteral("       I.DATA_INICIO_CONTAGEM,"),
        QStringLiteral("       I.DATA_FIM_CONTAGEM,"),
        QStringLiteral("       DECODE(I.SITUACAO, 0, 'Pendente', 1, 'Iniciado', 2, 'Finalizado') DESCRICAO_SITUACAO,"),
        QStringLiteral("       I.CODIGO_ALMOXARIFADO || ' - ' || A.NOME ALMOXARIFADO,"),
        QStringLiteral("       Z.ID_INVENTARIO_PRODUTO,"),
        QStringLiteral("       Z.CODIGO_PRODUTO,"),
        QStringLiteral("       Z.DESCRICAO,"),
        QStringLiteral("       SUM(Z.QUANTIDADE_ANTERIOR) SALDO_ANTERIOR_KG,"),
        QStringLiteral("       SUM(Z.QUANTIDADE2_ANTERIOR) SALDO_ANTERIOR_UN,"),
        QStringLiteral("       SUM(Z.QUANTIDADE_CONTAGEM) CONTAGEM_KG,"),
        QStringLiteral("       SUM(Z.QUANTIDADE2_CONTAGEM) CONTAGEM_UN,"),
        QStringLiteral("       SUM(Z.QUANTIDADE_CONTAGEM)  - SUM(Z.QUANTIDADE_ANTERIOR) DIVERGENCIA_KG,"),
        QStringLiteral("       SUM(Z.QUANTIDADE2_CONTAGEM) - SUM(Z.QUANTIDADE2_ANTERIOR) DIVERGENCIA_UN,"),
        QStringLiteral("       DECODE(I.DATA_BASE_ESTOQUE,NULL,DECODE(I.DATA_FIM_CONTAGEM,NULL,SYSDATE,I.DATA_FIM_CONTAGEM), "
                       "DECODE(I.DATA_BASE_ESTOQUE,NULL,I.DATA_FIM_CONTAGEM - 1,trunc(i.data_base_estoque)+ 0.99998)) DATA_SALDO_ANTERIOR,"),
        QStringLiteral("       I.DATA_BASE_ESTOQUE"),
        QStringLiteral("  FROM (SELECT T.ID_INVENTARIO,"),
        QStringLiteral("               T.ID_INVENTARIO_PRODUTO,"),
        QStringLiteral("               T.CODIGO_PRODUTO,"),
        QStringLiteral("               T.DESCRICAO,"),
        QStringLiteral("               SUM(T.QUANTIDADE) QUANTIDADE_ANTERIOR,"),
        QStringLiteral("               SUM(T.QUANTIDADE2) QUANTIDADE2_ANTERIOR,"),
        QStringLiteral("               0 QUANTIDADE_CONTAGEM,"),
        QStringLiteral("               0 QUANTIDADE2_CONTAGEM"),
        QStringLiteral("          FROM (select ppl.id_inventario,"),
        QStringLiteral("                       ppl.id_inventario_produto,"),
        QStringLiteral("                       ppl.codigo_produto,"),
        QStringLiteral("                       ppl.descricao_produto descricao,"),
        QStringLiteral("                       ppl.peso_estoque quantidade,"),
        QStringLiteral("                       ppl.quantidade_estoque quantidade2"),
        QStringLiteral("                  from table(kevra_pcp.pkg_inventario.PPL_SALDO_ANTERIOR(:id_inventario,0)) ppl) T"),
        QStringLiteral("         GROUP BY T.ID_INVENTARIO, T.ID_INVENTARIO_PRODUTO, T.CODIGO_PRODUTO, T.DESCRICAO"),
        QStringLiteral("        UNION ALL"),
        QStringLiteral("        select ip.id_inventario,"),
        QStringLiteral("               ip.id_inventario_produto,"),
        QStringLiteral("               p.codigo_produto,"),
        QStringLiteral("               p.descricao,"),
        QStringLiteral("               0 QUANTIDADE_ANTERIOR,"),
        QStringLiteral("               0 QUANTIDADE2_ANTERIOR,"),
        QStringLiteral("               sum(l.peso) QUANTIDADE_CONTAGEM,"),
        QStringLiteral("               count(*) QUANTIDADE2_CONTAGEM"),
        QStringLiteral("          from kevra_pcp.lote_entrada l,"),
        QStringLiteral("               kevra_pcp.inventario_contagem ic,"),
        QStringLiteral("               kevra_pcp.inventario_produto ip,"),
        QStringLiteral("               kevra_pcp.inventario i,"),
        QStringLiteral("               kevra_ven.produto p"),
        QStringLiteral("         where l.id_lote_entrada = ic.id_lote_entrada"),
        QStringLiteral("           and ic.id_inventario_produto = ip.id_inventario_produto"),
        QStringLiteral("           and i.id_inventario = ip.id_inventario"),
        QStringLiteral("           and p.sequencial_produto = l.sequencial_produto"),
        QStringLiteral("           and ip.id_inventario = :id_inventario"),
        QStringLiteral("           and (((ic.leitura = 'M')and (l.data_etiqueta <= nvl(trunc(i.data_base_estoque)+ 0.99998,"
                       "(trunc(i.data_fim_contagem) + 0.99999)-1) )) or ((ic.leitura = 'A') and "
                       "(l.data_movimentacao_saida > i.data_base_estoque)))"),
        QStringLiteral("         group by ip.id_inventario, ip.id_inventario_produto, p.codigo_produto, p.descricao) Z,"),
        QStringLiteral("       KEVRA_PCP.INVENTARIO I,"),
        QStringLiteral("       KEVRA_MAT.ALMOXARIFADO A"),
        QStringLiteral(" WHERE Z.ID_INVENTARIO = I.ID_INVENTARIO"),
        QStringLiteral("   AND I.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO"),
        QStringLiteral(" GROUP BY Z.ID_INVENTARIO, Z.ID_INVENTARIO_PRODUTO, Z.CODIGO_PRODUTO, Z.DESCRICAO, I.DATA,"),
        QStringLiteral("          I.DATA_INICIO_CONTAGEM, I.DATA_FIM_CONTAGEM, I.SITUACAO, I.CODIGO_ALMOXARIFADO, A.NOME,"),
        QStringLiteral("          I.DATA_BASE_ESTOQUE"),
        QStringLiteral(" ORDER BY Z.DESCRICAO"),
    };
}

QStringList sqlInventario()
{
    return {
        QStringLiteral("select /*PRG #8266*/"),
        QStringLiteral("i.*,"),
        QStringLiteral("(a.codigo_almoxarifado ||' - '||a.nome) almoxarifado,"),
        QStringLiteral("decode(i.situacao,0,'Pendente',1,'Iniciado',2,'Finalizado') descricao_situacao"),
        QStringLiteral("from kevra_pcp.inventario i,"),
        QStringLiteral("kevra_mat.almoxarifado a"),
        QStringLiteral("where i.codigo_almoxarifado = a.codigo_almoxarifado"),
        QStringLiteral("and i.id_inventario       = :id_inventario"),
    };
}

QStringList sqlCaixas()
{
    return {
        QStringLiteral("SELECT /*PRG #8266*/ L.NUMERO_CAIXA,"),
        QStringLiteral("       L.PESO"),
        QStringLiteral("  FROM KEVRA_PCP.LOTE_ENTRADA L,"),
        QStringLiteral("       KEVRA_PCP.INVENTARIO_CONTAGEM IC,"),
        QStringLiteral("       KEVRA_PCP.INVENTARIO_PRODUTO IP,"),
        QStringLiteral("       KEVRA_PCP.INVENTARIO I"),
        QStringLiteral(" WHERE L.ID_LOTE_ENTRADA        = IC.ID_LOTE_ENTRADA"),
        QStringLiteral("   AND IC.ID_INVENTARIO_PRODUTO = IP.ID_INVENTARIO_PRODUTO"),
        QStringLiteral("   AND IP.ID_INVENTARIO         = I.ID_INVENTARIO"),
        QStringLiteral("   and (((ic.leitura = 'M')and (l.data_etiqueta <= nvl(trunc(i.data_base_estoque)+ 0.99998,"
                       "(trunc(i.data_fim_contagem) + 0.99999)-1) )) or ((ic.leitura = 'A') and "
                       "(l.data_movimentacao_saida > i.data_base_estoque)))"),
        QStringLiteral("   AND IC.ID_INVENTARIO_PRODUTO = :ID_INVENTARIO_PRODUTO"),
    };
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
    Q_Relatorio = criaConsulta(this, QStringLiteral("Q_Relatorio"), sqlRelatorio());
    Q_Inventario = criaConsulta(this, QStringLiteral("Q_Inventario"), sqlInventario());
    Q_Inventario->setCachedUpdates(true);
    Q_Caixas = criaConsulta(this, QStringLiteral("Q_Caixas"), sqlCaixas());

    m_pipelineRelatorio = std::make_unique<report::QueryPipeline>(QStringLiteral("PipelineRelatorio"), Q_Relatorio);
    m_pipelineCaixas = std::make_unique<report::QueryPipeline>(QStringLiteral("PipelineCaixas"), Q_Caixas);
    m_pipelineCaixas->declareField(QStringLiteral("NUMERO_CAIXA"));
    m_pipelineCaixas->declareField(QStringLiteral("PESO"));
    PipelineRelatorio = m_pipelineRelatorio.get();
    PipelineCaixas = m_pipelineCaixas.get();
}

QString TF_RSumarioInventarioFisico::sqlPesquisaInventario()
{
    return QStringLiteral("Select /*PRG #8266*/ DATA ") + QStringLiteral("\"Data\"")
        + QStringLiteral(",ID_INVENTARIO ") + QStringLiteral("\"Código Inventário\"")
        + QStringLiteral(", CODIGO_ALMOXARIFADO ") + QStringLiteral("\"Código Almoxarifado\"")
        + QStringLiteral("   from Kevra_Pcp.Inventario I  order by DATA desc");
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

    ppReport->setAllowPrintToFile(true);

    if (Sender == B_Imprime) {
        ppReport->setAllowPrintToFile(true);
        ppReport->setDeviceType(report::DeviceType::Printer);
        ppReport->print(this);
        return;
    }

    ppReport->setDeviceType(report::DeviceType::Screen);
    F_Preview = ui::create<TF_Preview>(this);
    QPointer<TF_Preview> preview(F_Preview);
    try {
        F_Preview->Execute(ppReport);
    } catch (...) {
        if (preview)
            preview->release();
        Q_Relatorio->close();
        throw;
    }
    if (preview)
        preview->release();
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
    if (!digito && Key != QChar(8))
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
