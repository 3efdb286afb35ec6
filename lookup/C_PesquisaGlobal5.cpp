#include "lookup/C_PesquisaGlobal5.h"

#include "core/errors.h"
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

TF_PesquisaGlobal5 *F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget *owner)
    : ui::Form(owner)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    setCaption(QStringLiteral("Pesquisa "));
    setFont(ui::formFont());
    setClientSize(540, 438);
    setBorderStyle(BorderStyle::Sizeable);

    const lookup::ToolbarStrip strip = lookup::criaToolbar(this, QStringLiteral("ToolBar2"));
    Panel_ToolBar = strip.Panel_ToolBar;
    Panel_TopToolBar = strip.Panel_TopToolBar;
    ToolBar2 = strip.toolBar;
    Bevel_Panel = strip.Bevel_Panel;

    B_OK = lookup::criaBotao(ToolBar2, QStringLiteral("B_OK"), QStringLiteral("&OK"), true);
    B_Cancela = lookup::criaBotao(ToolBar2, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"));
    ToolButton1 = new ui::ToolDivider(ToolBar2);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolBar2->addControl(ToolButton1);
    B_Localiza = lookup::criaBotao(ToolBar2, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"));
    B_Localiza->setHint(QStringLiteral("Localiza um registro"));
    B_Localiza->setEnabled(false);
    B_Tabela = lookup::criaBotao(ToolBar2, QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"));
    B_Tabela->setVisible(false);

    Panel1 = new ui::Panel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->resize(540, 54);
    ui::setAlign(Panel1, ui::Align::Top);

    ComboBox1 = new ui::ComboBox(Panel1, ui::ComboBox::Style::DropDownList);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(8, 5, 200, 21);
    ComboBox2 = new ui::ComboBox(Panel1, ui::ComboBox::Style::DropDownList);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setGeometry(212, 5, 110, 21);
    ComboBox2->setItems(lookup::operadoresPesquisaGlobal5());
    Word_Search = new ui::Edit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setGeometry(8, 29, 314, 21);

    const lookup::BotoesCaixa radios = lookup::criaBotoesCaixa(Panel1);
    RadioMaiuscula = radios.RadioMaiuscula;
    RadioMinuscula = radios.RadioMinuscula;
    RadioIdentico = radios.RadioIdentico;
    RadioMaiuscula->setGeometry(440, 2, 95, 16);
    RadioMinuscula->setGeometry(440, 18, 95, 16);
    RadioIdentico->setGeometry(440, 34, 95, 16);

    Query = new db::TQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->setDatabaseName(QStringLiteral("Data_Base"));

    DBGrid1 = new ui::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->setTitleBold(true);
    DBGrid1->setQuery(Query);
    ui::setAlign(DBGrid1, ui::Align::Client);
    // After the grid, so that the grid has its columns when this runs.
    connect(Query, &db::TQuery::opened, this, [this] { ui::guard(this, [this] { QueryAfterOpen(); }); });

    PopupMenu1 = new ui::PopupMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = PopupMenu1->addItem(QStringLiteral("Pesquisar1"), QStringLiteral("&Localizar"),
                                     QKeySequence(Qt::Key_F3));
    N1 = PopupMenu1->addSeparatorItem(QStringLiteral("N1"));
    OK1 = PopupMenu1->addItem(QStringLiteral("OK1"), QStringLiteral("OK"), QKeySequence(Qt::Key_Return));
    Cancela1 = PopupMenu1->addItem(QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                                   QKeySequence(Qt::Key_Escape));
    PopupMenu2 = new ui::PopupMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = PopupMenu2->addItem(QStringLiteral("Localizar1"), QStringLiteral("Localizar"),
                                     QKeySequence(Qt::Key_Return));
    setPopupMenu(PopupMenu1);
    DBGrid1->setPopupMenu(PopupMenu1);
    Word_Search->setPopupMenu(PopupMenu2);

    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, Word_Search);
    setTabOrder(Word_Search, RadioMaiuscula);
    setTabOrder(RadioMaiuscula, DBGrid1);
    setActiveControl(Word_Search);

    OnShow = [this](QObject *sender) { FormShow(sender); };
    Word_Search->OnChange = [this](QObject *sender) { Word_SearchChange(sender); };
    Word_Search->OnKeyDown = [this](QObject *sender, quint16 &key, ui::ShiftState shift) {
        Word_SearchKeyDown(sender, key, shift);
    };
    Localizar1->OnClick = [this](QObject *sender) { Localizar1Click(sender); };
    Pesquisar1->OnClick = [this](QObject *sender) { Pesquisar1Click(sender); };
    OK1->OnClick = [this](QObject *sender) { OK1Click(sender); };
    Cancela1->OnClick = [this](QObject *sender) { Cancela1Click(sender); };
    B_OK->OnClick = [this](QObject *sender) { B_OKClick(sender); };
    B_Cancela->OnClick = [this](QObject *sender) { B_CancelaClick(sender); };
    B_Localiza->OnClick = [this](QObject *sender) { B_LocalizaClick(sender); };
    DBGrid1->OnDblClick = [this](QObject *sender) { DBGrid1DblClick(sender); };
    DBGrid1->OnTitleClick = [this](ui::GridColumn *column) { DBGrid1TitleClick(column); };
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() = default;

QVariant TF_PesquisaGlobal5::Open(const QString &SQL, int ResultField, int DefaultField,
                                  int DefaultOperator, pgStyle Style, const QString &OrderField)
{
    Query->close();
    Query->sql().setLines(lookup::comandoMarcado(SQL, OrderField));
    Query->open();

    if (Style == pgWordSearch) {
        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);
        const QStringList campos = Query->fieldNames();
        ComboBox1->setItems(campos);
        int rowid = -1;
        for (int i = 0; i < campos.size(); ++i) {
            if (campos.at(i).toUpper() == QLatin1String("ROWID"))
                rowid = i;
        }
        ComboBox1->setItemIndex(DefaultField - 1 < campos.size() ? DefaultField - 1 : -1);
        if (rowid >= 0) {
            // The selection stays on its column; none when it was on ROWID.
            const int selecionado = ComboBox1->itemIndex();
            ComboBox1->removeItem(rowid);
            ComboBox1->setItemIndex(selecionado == rowid ? -1
                                        : selecionado > rowid ? selecionado - 1
                                                              : selecionado);
        }
        ComboBox2->setItemIndex(DefaultOperator - 1 < ComboBox2->count() ? DefaultOperator - 1 : -1);
        setTag(1);
    } else {
        B_Localiza->setVisible(false);
        Panel1->setVisible(false);
        Pesquisar1->setEnabled(false);
        setTag(0);
    }

    QVariant result;
    if (showModal() == ui::mrOk)
        result = Query->field(ResultField - 1).value();
    Query->close();
    return result;
}

QString TF_PesquisaGlobal5::Predicado(const QString &operador, const QString &valor)
{
    return lookup::predicado(operador, valor);
}

lookup::BotoesCaixa TF_PesquisaGlobal5::botoesCaixa() const
{
    return {RadioMaiuscula, RadioMinuscula, RadioIdentico};
}

void TF_PesquisaGlobal5::FormShow(QObject *)
{
    if (tag() == 1) {
        setActiveControl(Word_Search);
        Word_Search->selectAll();
    } else {
        setActiveControl(DBGrid1);
    }
}

void TF_PesquisaGlobal5::Word_SearchChange(QObject *)
{
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5::Word_SearchKeyDown(QObject *, quint16 &Key, ui::ShiftState)
{
    if (Key == ui::VK_RETURN)
        B_Localiza->click();
}

void TF_PesquisaGlobal5::Localizar1Click(QObject *)
{
    B_Localiza->click();
    setActiveControl(DBGrid1);
}

void TF_PesquisaGlobal5::Pesquisar1Click(QObject *)
{
    B_Localiza->click();
}

void TF_PesquisaGlobal5::OK1Click(QObject *)
{
    B_OK->click();
}

void TF_PesquisaGlobal5::Cancela1Click(QObject *)
{
    B_Cancela->click();
}

void TF_PesquisaGlobal5::B_OKClick(QObject *)
{
    setModalResult(ui::mrOk);
}

void TF_PesquisaGlobal5::B_CancelaClick(QObject *)
{
    setModalResult(ui::mrCancel);
}

void TF_PesquisaGlobal5::B_LocalizaClick(QObject *)
{
    {
        ui::WaitCursor espera;
        lookup::buscaNaQuery(*Query, lookup::itemCondicao(lookup::modoCaixa(botoesCaixa()), ComboBox1->text(),
                                                          ComboBox2->text(), Word_Search->text()));
    }
    if (Query->isEmpty())
        return;
    // Two or more rows: back to the first and the action ends here.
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

void TF_PesquisaGlobal5::DBGrid1DblClick(QObject *)
{
    B_OK->click();
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(ui::GridColumn *Column)
{
    ui::WaitCursor espera;
    lookup::ordenaQueryPorMarca(*Query, Column->fieldName());
}

void TF_PesquisaGlobal5::QueryAfterOpen()
{
    for (int i = 0; i < DBGrid1->columnCount(); ++i) {
        ui::GridColumn *column = DBGrid1->column(i);
        if (column->fieldName().toUpper() == QLatin1String("ROWID"))
            column->setVisible(false);
    }
}
