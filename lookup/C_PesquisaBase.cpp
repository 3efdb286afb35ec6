#include "lookup/C_PesquisaBase.h"

#include "core/errors.h"
#include "db/query.h"
#include "lookup/ConsultaMarcada.h"
#include "lookup/PartesPesquisa.h"
#include "ui/buttons.h"
#include "ui/containers.h"
#include "ui/datagrid.h"
#include "ui/edit.h"
#include "ui/menu.h"
#include "ui/style.h"

TF_PesquisaBase::TF_PesquisaBase(QWidget *owner, const Molde &molde)
    : ui::Form(owner)
{
    setObjectName(molde.nome);
    setCaption(QStringLiteral("Pesquisa "));
    setFont(ui::formFont());
    setClientSize(molde.largura, molde.altura);

    const lookup::FaixaFerramentas faixa = lookup::criaToolbar(this, molde.nomeBarra);
    Panel_ToolBar = faixa.Panel_ToolBar;
    Panel_TopToolBar = faixa.Panel_TopToolBar;
    m_barra = faixa.barra;
    Bevel_Panel = faixa.Bevel_Panel;

    B_OK = lookup::criaBotao(m_barra, QStringLiteral("B_OK"), QStringLiteral("&OK"), true);
    B_Cancela = lookup::criaBotao(m_barra, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"));
    ToolButton1 = new ui::ToolDivider(m_barra);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    m_barra->addControl(ToolButton1);
    if (molde.localiza) {
        B_Localiza = lookup::criaBotao(m_barra, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"));
        B_Localiza->setHint(QStringLiteral("Localiza um registro"));
        B_Localiza->setEnabled(false);
        m_busca = B_Localiza;
    }
    B_Tabela = lookup::criaBotao(m_barra, QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"));
    B_Tabela->setVisible(false);

    Query = new db::TQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->setDatabaseName(QStringLiteral("Data_Base"));

    B_OK->OnClick = [this](QObject *sender) { B_OKClick(sender); };
    B_Cancela->OnClick = [this](QObject *sender) { B_CancelaClick(sender); };
}

TF_PesquisaBase::~TF_PesquisaBase() = default;

void TF_PesquisaBase::criaMenus(const QString &legendaPesquisar1, const QString &nomeItem,
                                const QString &legendaItem)
{
    PopupMenu1 = new ui::PopupMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = PopupMenu1->addItem(QStringLiteral("Pesquisar1"), legendaPesquisar1, QKeySequence(Qt::Key_F3));
    N1 = PopupMenu1->addSeparatorItem(QStringLiteral("N1"));
    OK1 = PopupMenu1->addItem(QStringLiteral("OK1"), QStringLiteral("OK"), QKeySequence(Qt::Key_Return));
    Cancela1 = PopupMenu1->addItem(QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                                   QKeySequence(Qt::Key_Escape));
    PopupMenu2 = new ui::PopupMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = PopupMenu2->addItem(nomeItem, legendaItem, QKeySequence(Qt::Key_Return));

    Pesquisar1->OnClick = [this](QObject *sender) { Pesquisar1Click(sender); };
    Localizar1->OnClick = [this](QObject *sender) { Localizar1Click(sender); };
    OK1->OnClick = [this](QObject *sender) { OK1Click(sender); };
    Cancela1->OnClick = [this](QObject *sender) { Cancela1Click(sender); };
}

ui::DataGrid *TF_PesquisaBase::criaGrade(const QString &nome)
{
    auto *grade = new ui::DataGrid(this);
    grade->setObjectName(nome);
    grade->setReadOnly(true);
    grade->setTitleBold(true);
    grade->setQuery(Query);
    ui::setAlign(grade, ui::Align::Client);
    grade->OnDblClick = [this](QObject *) { B_OK->click(); };
    m_grade = grade;
    return grade;
}

QString TF_PesquisaBase::Predicado(const QString &operador, const QString &valor)
{
    return lookup::predicado(operador, valor);
}

void TF_PesquisaBase::focaInicial()
{
    if (tag() == 1) {
        setActiveControl(Word_Search);
        Word_Search->selectAll();
    } else {
        setActiveControl(m_grade);
    }
}

void TF_PesquisaBase::aceitaSeUnica()
{
    if (Query->isEmpty())
        return;
    int passos = 0;
    Query->first();
    while (!Query->eof()) {
        Query->next();
        if (++passos == 2) {
            Query->first();
            core::abortSilently();
        }
    }
    Query->first();
    B_OK->click();
}

void TF_PesquisaBase::Pesquisar1Click(QObject *)
{
    m_busca->click();
}

void TF_PesquisaBase::Localizar1Click(QObject *)
{
    m_busca->click();
    setActiveControl(m_grade);
}

void TF_PesquisaBase::OK1Click(QObject *)
{
    B_OK->click();
}

void TF_PesquisaBase::Cancela1Click(QObject *)
{
    B_Cancela->click();
}

void TF_PesquisaBase::B_OKClick(QObject *)
{
    setModalResult(ui::mrOk);
}

void TF_PesquisaBase::B_CancelaClick(QObject *)
{
    setModalResult(ui::mrCancel);
}

void TF_PesquisaBase::Word_SearchChange(QObject *)
{
    if (B_Localiza)
        B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaBase::Word_SearchKeyDown(QObject *, quint16 &Key, ui::ShiftState)
{
    if (Key == ui::VK_RETURN)
        m_busca->click();
}
