#include "lookup/C_PesquisaGlobal5Report.h"

#include "core/errors.h"
#include "db/query.h"
#include "lookup/ComandoMarcado.h"
#include "lookup/PartesPesquisa.h"
#include "lookup/SelectionGrid.h"
#include "ui/application.h"
#include "ui/buttons.h"
#include "ui/combobox.h"
#include "ui/containers.h"
#include "ui/edit.h"
#include "ui/menu.h"
#include "ui/services.h"
#include "ui/style.h"

#include <QStyle>

TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report = nullptr;

namespace {

const QString kSel = QStringLiteral("SEL");

ui::Panel *painel(QWidget *parent, const char *name, int height, ui::Align align)
{
    auto *panel = new ui::Panel(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setBevelOuter(ui::BevelCut::None);
    panel->resize(parent->width(), height);
    ui::setAlign(panel, align);
    return panel;
}

ui::SpeedButton *botaoMarcacao(QWidget *parent, const char *name, const QString &hint, QStyle::StandardPixmap glyph,
                               int x)
{
    auto *button = new ui::SpeedButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setHint(hint);
    button->setShowHint(true);
    button->setGlyph(parent->style()->standardIcon(glyph));
    button->setGeometry(x, 0, 28, 27);
    return button;
}

void defineMarca(db::TField &sel, bool marcado)
{
    if (sel.dataType() == db::FieldType::String)
        sel.setAsString(marcado ? QStringLiteral("1") : QStringLiteral("0"));
    else
        sel.setAsFloat(marcado ? 1 : 0);
}

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget *owner)
    : TF_PesquisaBase(owner, {QStringLiteral("F_PesquisaGlobal5Report"), 526, 380, QStringLiteral("ToolBar2"), true})
{
    setPosition(Position::ScreenCenter);
    ToolBar2 = barra();

    Panel1 = painel(this, "Panel1", 57, ui::Align::Top);
    Panel1->setBevelOuter(ui::BevelCut::Raised);
    Panel3 = painel(Panel1, "Panel3", 55, ui::Align::Right);
    Panel3->resize(100, 55);
    const lookup::BotoesCaixa radios = lookup::criaBotoesCaixa(Panel3);
    RadioMaiuscula = radios.RadioMaiuscula;
    RadioMinuscula = radios.RadioMinuscula;
    RadioIdentico = radios.RadioIdentico;
    RadioMaiuscula->setGeometry(4, 3, 94, 16);
    RadioMinuscula->setGeometry(4, 19, 94, 16);
    RadioIdentico->setGeometry(4, 35, 94, 16);
    Panel4 = painel(Panel1, "Panel4", 55, ui::Align::Client);
    Panel5 = painel(Panel4, "Panel5", 35, ui::Align::Top);
    ComboBox1 = new ui::ComboBox(Panel5, ui::ComboBox::Style::DropDownList);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(6, 7, 150, 21);
    ComboBox2 = new ui::ComboBox(Panel5, ui::ComboBox::Style::DropDownList);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setGeometry(160, 7, 90, 21);
    ComboBox2->setItems(lookup::operadoresPesquisaGlobal5());
    Word_Search = new ui::Edit(Panel5);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setGeometry(254, 7, 160, 21);
    pnlAtivo = painel(Panel4, "pnlAtivo", 22, ui::Align::Client);
    chkAtivos = new ui::CheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setGeometry(6, 2, 80, 17);
    chkAtivos->setChecked(true);
    chkInativos = new ui::CheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    chkInativos->setGeometry(90, 2, 80, 17);

    pnlMultiplasSelecao = painel(this, "pnlMultiplasSelecao", 27, ui::Align::Bottom);
    b_SelecionarTodos = botaoMarcacao(pnlMultiplasSelecao, "b_SelecionarTodos", QStringLiteral("Selecionar Todos"),
                                      QStyle::SP_DialogApplyButton, 2);
    b_DesmarcarTodos = botaoMarcacao(pnlMultiplasSelecao, "b_DesmarcarTodos", QStringLiteral("Desmarcar Todos"),
                                     QStyle::SP_DialogDiscardButton, 32);
    b_InverterSelecao = botaoMarcacao(pnlMultiplasSelecao, "b_InverterSelecao", QStringLiteral("Inverter Seleção"),
                                      QStyle::SP_BrowserReload, 62);

    // Ticks stay in the local copy of the rows; nothing is written back.
    Query->setCachedUpdates(true);

    cxGrid1 = new lookup::SelectionGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    lookup::SelectionGrid::Column selecionado;
    selecionado.name = QStringLiteral("grdColunSelecionado");
    selecionado.checkBox = true;
    selecionado.editable = true;
    selecionado.width = 41;
    cxGrid1->addColumn(selecionado);
    for (int i = 2; i <= 10; ++i) {
        lookup::SelectionGrid::Column coluna;
        coluna.name = QStringLiteral("cxGrid1DBTableView1Column%1").arg(i);
        coluna.minWidth = i == 2 ? 50 : 20;
        cxGrid1->addColumn(coluna);
    }
    lookup::SelectionGrid::Column ativo;
    ativo.name = QStringLiteral("grdAtivo");
    ativo.visible = false;
    cxGrid1->addColumn(ativo);
    cxGrid1->setDataSet(Query);
    ui::setAlign(cxGrid1, ui::Align::Client);
    m_grade = cxGrid1;

    criaMenus(QStringLiteral("&Localizar"), QStringLiteral("Localizar1"), QStringLiteral("Localizar"));
    setPopupMenu(PopupMenu1);
    Word_Search->setPopupMenu(PopupMenu2);

    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, Word_Search);
    setTabOrder(Word_Search, chkAtivos);
    setTabOrder(chkAtivos, chkInativos);
    setTabOrder(chkInativos, RadioMaiuscula);
    setTabOrder(RadioMaiuscula, cxGrid1);

    OnCreate = [this](QObject *sender) { FormCreate(sender); };
    OnShow = [this](QObject *sender) { FormShow(sender); };
    OnCloseQuery = [this](QObject *sender, bool &canClose) { FormCloseQuery(sender, canClose); };
    chkAtivos->OnClick = [this](QObject *sender) { chkAtivosClick(sender); };
    chkInativos->OnClick = [this](QObject *sender) { chkInativosClick(sender); };
    Word_Search->OnChange = [this](QObject *sender) { Word_SearchChange(sender); };
    Word_Search->OnKeyDown = [this](QObject *sender, quint16 &key, ui::ShiftState shift) {
        Word_SearchKeyDown(sender, key, shift);
    };
    B_Localiza->OnClick = [this](QObject *sender) { B_LocalizaClick(sender); };
    b_SelecionarTodos->OnClick = [this](QObject *sender) { b_SelecionarTodosClick(sender); };
    b_DesmarcarTodos->OnClick = [this](QObject *sender) { b_DesmarcarTodosClick(sender); };
    b_InverterSelecao->OnClick = [this](QObject *sender) { b_InverterSelecaoClick(sender); };
    cxGrid1->OnDblClick = [this](QObject *sender) { cxGrid1DBTableView1DblClick(sender); };
    cxGrid1->OnCustomDrawCell = [this](lookup::SelectionGrid::CellDraw &cell) {
        if (cell.selected) {
            cell.textColor = ui::clWhite();
            cell.background = QColor(10, 36, 106);
            return;
        }
        const bool ativo = pnlAtivo->isHidden() || cxGrid1->displayText(cell.record, grdAtivo) == QLatin1String("1");
        cell.textColor = ativo ? ui::clBlack() : QColor(Qt::red);
        cell.background = ui::clWindow();
    };
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() = default;

void TF_PesquisaGlobal5Report::LimpaParametros()
{
    parametrosPesquisa = TParametrosPesquisa {};
}

void TF_PesquisaGlobal5Report::AbreConsulta()
{
    montaComando(true);
}

void TF_PesquisaGlobal5Report::montaComando(bool abre)
{
    Query->close();
    Query->sql().setLines(lookup::comandoMarcadoRelatorio(parametrosPesquisa.Sql));
    if (abre)
        Query->open();
}

std::unique_ptr<QStringList> TF_PesquisaGlobal5Report::Open()
{
    std::unique_ptr<QStringList> lista;
    try {
        TParametrosPesquisa &p = parametrosPesquisa;
        const bool multipla = p.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multipla);
        cxGrid1->setColumnVisible(grdColunSelecionado, multipla);

        if (p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(QLatin1String("ATIVO")))
            p.nomeCampoAtivo = QStringLiteral("ATIVO");
        pnlAtivo->setVisible(!p.nomeCampoAtivo.isEmpty());

        for (int i = 0; i < cxGrid1->columnCount(); ++i)
            cxGrid1->bindColumn(i, -1);
        cxGrid1->sortByGridColumn(-1, Qt::AscendingOrder);
        AbreConsulta();
        if (!pnlAtivo->isHidden()) {
            const db::TField *campoAtivo = Query->findField(p.nomeCampoAtivo);
            cxGrid1->bindColumn(grdAtivo, campoAtivo ? campoAtivo->index() : -1);
        }

        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);

        const QStringList campos = Query->fieldNames();
        ComboBox1->setItems(campos);
        int entradaAtivo = -1;
        int entradaSel = -1;
        for (int i = 0; i < campos.size(); ++i) {
            const QString nome = campos.at(i).toUpper();
            if (!p.nomeCampoAtivo.isEmpty() && nome == p.nomeCampoAtivo)
                entradaAtivo = i;
            if (multipla && nome == kSel)
                entradaSel = i;
            cxGrid1->bindColumn(multipla ? i : i + 1, i);
        }
        if (entradaAtivo >= 0)
            ComboBox1->removeItem(entradaAtivo);

        // Columns that show a field; the rest (and grdAtivo) stay hidden.
        const int n = ComboBox1->count();
        for (int i = 1; i <= 9; ++i)
            cxGrid1->setColumnVisible(i, multipla ? i < n : i <= n);
        cxGrid1->setColumnCaption(grdColunSelecionado, multipla ? QStringLiteral("") : QString());
        if (n > 3) {
            cxGrid1->setAutoWidth(false);
            cxGrid1->fitColumnsToContent();
        } else {
            cxGrid1->setAutoWidth(true);
        }
        if (entradaSel >= 0)
            ComboBox1->removeItem(entradaAtivo >= 0 && entradaAtivo < entradaSel ? entradaSel - 1 : entradaSel);

        ComboBox1->setItemIndex(p.DefaultField.toInt() - 1);
        ComboBox2->setItemIndex(p.DefaultOperator.toInt() - 1);
        setTag(1);

        if (showModal() == ui::mrOk) {
            // OK over an empty grid picks no row: the single selection
            // gives no list, as a cancel does.
            if (multipla || !Query->isEmpty()) {
                lista = std::make_unique<QStringList>();
                preencheResultado(*lista);
            }
            LimpaParametros();
        }
        Query->close();
    } catch (...) {
        // The caller gets no list and nothing is reported; a list half
        // filled is not handed out as if it were the user's choice.
        LimpaParametros();
        lista.reset();
    }
    return lista;
}

void TF_PesquisaGlobal5Report::preencheResultado(QStringList &lista)
{
    const bool multipla = parametrosPesquisa.utilizaMultiplasSelecao;
    const int posicao = parametrosPesquisa.ResultField.toInt() - (multipla ? 0 : 1);
    if (!multipla) {
        lista << Query->field(posicao).asString();
        return;
    }
    Query->first();
    if (Query->recordCount() == 1) {
        lista << Query->field(posicao).asString();
        return;
    }
    db::TField &sel = Query->fieldByName(kSel);
    while (!Query->eof()) {
        if (sel.asFloat() == 1)
            lista << Query->field(posicao).asString();
        Query->next();
    }
}

void TF_PesquisaGlobal5Report::FormCreate(QObject *)
{
    LimpaParametros();
}

void TF_PesquisaGlobal5Report::FormShow(QObject *)
{
    focaInicial();
    m_semBusca = true;
    chkAtivos->setChecked(true);
    chkInativos->setChecked(false);
    m_semBusca = false;
    B_LocalizaClick(this);
}

void TF_PesquisaGlobal5Report::FormCloseQuery(QObject *, bool &CanClose)
{
    if (modalResult() != ui::mrOk)
        LimpaParametros();
    CanClose = true;
}

void TF_PesquisaGlobal5Report::chkAtivosClick(QObject *)
{
    if (!m_semBusca)
        B_LocalizaClick(chkAtivos);
}

void TF_PesquisaGlobal5Report::chkInativosClick(QObject *)
{
    if (!m_semBusca)
        B_LocalizaClick(chkInativos);
}

void TF_PesquisaGlobal5Report::B_LocalizaClick(QObject *)
{
    const bool situacao = !pnlAtivo->isHidden();
    if (situacao && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        ui::messageDlg(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"),
                       ui::MessageIcon::Information, ui::mbOK);
        return;
    }
    {
        ui::WaitCursor espera;
        montaComando(false);
        QStringList items = Query->sql().lines();
        lookup::reconstroiCondicao(items, lookup::itemCondicao(
                                              lookup::modoCaixa({RadioMaiuscula, RadioMinuscula, RadioIdentico}),
                                              ComboBox1->text(), ComboBox2->text(), Word_Search->text()));
        if (situacao) {
            const QString campo = lookup::identificador(parametrosPesquisa.nomeCampoAtivo);
            if (chkAtivos->isChecked() && !chkInativos->isChecked())
                items.append(QStringLiteral(" AND ") + campo + QStringLiteral(" = 1 "));
            else if (chkInativos->isChecked() && !chkAtivos->isChecked())
                items.append(QStringLiteral(" AND ") + campo + QStringLiteral(" = 0 "));
            else
                items.append(QString());
        }
        Query->sql().setLines(items);
        Query->close();
        Query->open();
    }
    aceitaSeUnica();
}

void TF_PesquisaGlobal5Report::marcaLinhas(Marcacao marcacao)
{
    if (!Query->active() || Query->isEmpty())
        return;
    const int lembrada = Query->recNo();
    for (int linha = 0; linha < cxGrid1->rowCount(); ++linha) {
        cxGrid1->setFocusedRow(linha);
        if (!Query->active())
            Query->open();
        Query->setRecNo(cxGrid1->recordOfRow(linha) + 1);
        db::TField &sel = Query->fieldByName(kSel);
        const bool marcado = marcacao == Marcacao::Todos    ? true
                             : marcacao == Marcacao::Nenhum ? false
                                                            : sel.asFloat() == 0;
        Query->edit();
        defineMarca(sel, marcado);
        Query->post();
    }
    Query->setRecNo(lembrada);
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick(QObject *)
{
    marcaLinhas(Marcacao::Todos);
}

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick(QObject *)
{
    marcaLinhas(Marcacao::Nenhum);
}

void TF_PesquisaGlobal5Report::b_InverterSelecaoClick(QObject *)
{
    marcaLinhas(Marcacao::Inverte);
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick(QObject *)
{
    if (!Query->active() || Query->isEmpty())
        return;
    if (parametrosPesquisa.utilizaMultiplasSelecao) {
        Query->edit();
        defineMarca(Query->fieldByName(kSel), true);
        Query->post();
    }
    B_OK->click();
}
