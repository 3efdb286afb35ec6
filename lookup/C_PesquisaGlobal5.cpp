#include "lookup/C_PesquisaGlobal5.h"

#include "core/errors.h"
#include "db/query.h"
#include "lookup/ConsultaMarcada.h"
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
    : TF_PesquisaBase(owner, {QStringLiteral("F_PesquisaGlobal5"), 540, 438, QStringLiteral("ToolBar2"), true})
{
    setBorderStyle(BorderStyle::Sizeable);
    ToolBar2 = barra();

    const lookup::PainelBusca painel =
        lookup::criaPainelBusca(this, 540, lookup::operadoresPesquisaGlobal5(), QRect(8, 29, 314, 21));
    Panel1 = painel.Panel1;
    ComboBox1 = painel.ComboBox1;
    ComboBox2 = painel.ComboBox2;
    Word_Search = painel.Word_Search;

    const lookup::BotoesCaixa radios = lookup::criaBotoesCaixa(Panel1);
    RadioMaiuscula = radios.RadioMaiuscula;
    RadioMinuscula = radios.RadioMinuscula;
    RadioIdentico = radios.RadioIdentico;
    RadioMaiuscula->setGeometry(440, 2, 95, 16);
    RadioMinuscula->setGeometry(440, 18, 95, 16);
    RadioIdentico->setGeometry(440, 34, 95, 16);

    DBGrid1 = criaGrade(QStringLiteral("DBGrid1"));
    // After the grid, so that the grid has its columns when this runs.
    connect(Query, &db::TQuery::opened, this, [this] { ui::guard(this, [this] { QueryAfterOpen(); }); });

    criaMenus(QStringLiteral("&Localizar"), QStringLiteral("Localizar1"), QStringLiteral("Localizar"));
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
    B_Localiza->OnClick = [this](QObject *sender) { B_LocalizaClick(sender); };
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
            ComboBox1->setItemIndex(selecionado == rowid  ? -1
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

lookup::BotoesCaixa TF_PesquisaGlobal5::botoesCaixa() const
{
    return {RadioMaiuscula, RadioMinuscula, RadioIdentico};
}

void TF_PesquisaGlobal5::FormShow(QObject *)
{
    focaInicial();
}

void TF_PesquisaGlobal5::B_LocalizaClick(QObject *)
{
    {
        ui::WaitCursor espera;
        lookup::buscaNaQuery(*Query, lookup::itemCondicao(lookup::modoCaixa(botoesCaixa()), ComboBox1->text(),
                                                          ComboBox2->text(), Word_Search->text()));
    }
    aceitaSeUnica();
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
