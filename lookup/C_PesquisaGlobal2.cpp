#include "lookup/C_PesquisaGlobal2.h"

#include "db/query.h"
#include "lookup/QueryStatement.h"
#include "ui/application.h"
#include "ui/buttons.h"
#include "ui/combobox.h"
#include "ui/containers.h"
#include "ui/datagrid.h"
#include "ui/edit.h"
#include "ui/menu.h"
#include "ui/style.h"

#include <QStyle>

TF_PesquisaGlobal2 *F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget *owner)
    : ui::Form(owner)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    setCaption(QStringLiteral("Pesquisa "));
    setFont(ui::formFont());
    setClientSize(705, 440);
    setPosition(Position::ScreenCenter);

    const lookup::ToolbarStrip strip = lookup::criaToolbar(this, QStringLiteral("ToolBar1"));
    Panel_ToolBar = strip.Panel_ToolBar;
    Panel_TopToolBar = strip.Panel_TopToolBar;
    ToolBar1 = strip.toolBar;
    Bevel_Panel = strip.Bevel_Panel;

    B_OK = lookup::criaBotao(ToolBar1, QStringLiteral("B_OK"), QStringLiteral("&OK"), true);
    B_Cancela = lookup::criaBotao(ToolBar1, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"));
    ToolButton1 = new ui::ToolDivider(ToolBar1);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolBar1->addControl(ToolButton1);
    B_Tabela = lookup::criaBotao(ToolBar1, QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"));
    B_Tabela->setVisible(false);

    Panel1 = new ui::Panel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->resize(705, 54);
    ui::setAlign(Panel1, ui::Align::Top);

    ComboBox1 = new ui::ComboBox(Panel1, ui::ComboBox::Style::DropDownList);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(8, 5, 200, 21);
    ComboBox2 = new ui::ComboBox(Panel1, ui::ComboBox::Style::DropDownList);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setGeometry(212, 5, 110, 21);
    ComboBox2->setItems(lookup::operadoresPesquisaGlobal2());
    Word_Search = new ui::Edit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setGeometry(326, 5, 260, 21);
    B_Pesquisa = new ui::SpeedButton(Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setCaption(QStringLiteral("&Pesquisar"));
    B_Pesquisa->setLayout(ui::SpeedButton::Layout::GlyphLeft);
    B_Pesquisa->setGlyph(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    B_Pesquisa->setGeometry(592, 3, 90, 25);

    const lookup::BotoesCaixa radios = lookup::criaBotoesCaixa(Panel1);
    RadioMaiuscula = radios.RadioMaiuscula;
    RadioMinuscula = radios.RadioMinuscula;
    RadioIdentico = radios.RadioIdentico;
    RadioMaiuscula->setGeometry(8, 32, 95, 17);
    RadioMinuscula->setGeometry(108, 32, 95, 17);
    RadioIdentico->setGeometry(208, 32, 95, 17);

    Query = new db::TQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->setDatabaseName(QStringLiteral("Data_Base"));

    DBGrid1 = new ui::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->setTitleBold(true);
    DBGrid1->setQuery(Query);
    ui::setAlign(DBGrid1, ui::Align::Client);

    PopupMenu1 = new ui::PopupMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = PopupMenu1->addItem(QStringLiteral("Pesquisar1"), QStringLiteral("&Pesquisar"),
                                     QKeySequence(Qt::Key_F3));
    N1 = PopupMenu1->addSeparatorItem(QStringLiteral("N1"));
    OK1 = PopupMenu1->addItem(QStringLiteral("OK1"), QStringLiteral("OK"), QKeySequence(Qt::Key_Return));
    Cancela1 = PopupMenu1->addItem(QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                                   QKeySequence(Qt::Key_Escape));
    PopupMenu2 = new ui::PopupMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = PopupMenu2->addItem(QStringLiteral("Localizar1"), QStringLiteral("&Localizar"),
                                     QKeySequence(Qt::Key_Return));
    setPopupMenu(PopupMenu1);
    DBGrid1->setPopupMenu(PopupMenu1);
    ui::setPopupMenu(Panel1, PopupMenu2);

    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, Word_Search);
    setTabOrder(Word_Search, RadioMaiuscula);
    setTabOrder(RadioMaiuscula, DBGrid1);

    OnShow = [this](QObject *sender) { FormShow(sender); };
    Word_Search->OnKeyDown = [this](QObject *sender, quint16 &key, ui::ShiftState shift) {
        Word_SearchKeyDown(sender, key, shift);
    };
    DBGrid1->OnKeyDown = [this](QObject *sender, quint16 &key, ui::ShiftState shift) {
        DBGrid1KeyDown(sender, key, shift);
    };
    Localizar1->OnClick = [this](QObject *sender) { Localizar1Click(sender); };
    Pesquisar1->OnClick = [this](QObject *sender) { Pesquisar1Click(sender); };
    OK1->OnClick = [this](QObject *sender) { OK1Click(sender); };
    Cancela1->OnClick = [this](QObject *sender) { Cancela1Click(sender); };
    B_OK->OnClick = [this](QObject *sender) { B_OKClick(sender); };
    B_Cancela->OnClick = [this](QObject *sender) { B_CancelaClick(sender); };
    B_Pesquisa->OnClick = [this](QObject *sender) { B_PesquisaClick(sender); };
    DBGrid1->OnDblClick = [this](QObject *sender) { DBGrid1DblClick(sender); };
    DBGrid1->OnTitleClick = [this](ui::GridColumn *column) { DBGrid1TitleClick(column); };
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() = default;

QVariant TF_PesquisaGlobal2::Open(const QString &SQL, int ResultField, int DefaultField,
                                  int DefaultOperator, pgStyle Style)
{
    Query->close();
    Query->sql().setLines(lookup::comandoMarcado(SQL));
    Query->open();

    const bool pesquisa = Style == pgWordSearch;
    B_Pesquisa->setVisible(pesquisa);
    Panel1->setVisible(pesquisa);
    Pesquisar1->setEnabled(pesquisa);
    if (pesquisa) {
        const QStringList campos = Query->fieldNames();
        ComboBox1->setItems(campos);
        ComboBox1->setItemIndex(DefaultField - 1 < campos.size() ? DefaultField - 1 : -1);
        ComboBox2->setItemIndex(DefaultOperator - 1 < ComboBox2->count() ? DefaultOperator - 1 : -1);
    }

    QVariant result;
    if (showModal() == ui::mrOk)
        result = Query->field(ResultField - 1).value();
    Query->close();
    return result;
}

QString TF_PesquisaGlobal2::Predicado(const QString &operador, const QString &valor)
{
    return lookup::predicado(operador, valor);
}

void TF_PesquisaGlobal2::FormShow(QObject *)
{
    if (!Panel1->isHidden() && Word_Search->isEnabled())
        setActiveControl(Word_Search);
}

void TF_PesquisaGlobal2::Word_SearchKeyDown(QObject *, quint16 &Key, ui::ShiftState)
{
    if (Key == ui::VK_RETURN)
        B_Pesquisa->click();
}

void TF_PesquisaGlobal2::DBGrid1KeyDown(QObject *, quint16 &Key, ui::ShiftState)
{
    if (Key == ui::VK_RETURN)
        B_OK->click();
}

void TF_PesquisaGlobal2::Localizar1Click(QObject *)
{
    B_Pesquisa->click();
    setActiveControl(DBGrid1);
}

void TF_PesquisaGlobal2::Pesquisar1Click(QObject *)
{
    B_Pesquisa->click();
}

void TF_PesquisaGlobal2::OK1Click(QObject *)
{
    B_OK->click();
}

void TF_PesquisaGlobal2::Cancela1Click(QObject *)
{
    B_Cancela->click();
}

void TF_PesquisaGlobal2::B_OKClick(QObject *)
{
    setModalResult(ui::mrOk);
}

void TF_PesquisaGlobal2::B_CancelaClick(QObject *)
{
    setModalResult(ui::mrCancel);
}

void TF_PesquisaGlobal2::B_PesquisaClick(QObject *)
{
    ui::WaitCursor espera;
    lookup::buscaNaQuery(*Query, lookup::itemCondicao(lookup::modoCaixa({RadioMaiuscula, RadioMinuscula, RadioIdentico}),
                                                      ComboBox1->text(), ComboBox2->text(), Word_Search->text()));
}

void TF_PesquisaGlobal2::DBGrid1DblClick(QObject *)
{
    B_OK->click();
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(ui::GridColumn *Column)
{
    ui::WaitCursor espera;
    lookup::ordenaQueryPorMarca(*Query, Column->fieldName());
}
