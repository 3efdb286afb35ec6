#include "lookup/C_PesquisaGlobal2.h"

#include "db/query.h"
#include "lookup/ConsultaMarcada.h"
#include "lookup/PartesPesquisa.h"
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
    : TF_PesquisaBase(owner, {QStringLiteral("F_PesquisaGlobal2"), 705, 440, QStringLiteral("ToolBar1"), false})
{
    setPosition(Position::ScreenCenter);
    ToolBar1 = barra();

    const lookup::PainelBusca painel =
        lookup::criaPainelBusca(this, 705, lookup::operadoresPesquisaGlobal2(), QRect(326, 5, 260, 21));
    Panel1 = painel.Panel1;
    ComboBox1 = painel.ComboBox1;
    ComboBox2 = painel.ComboBox2;
    Word_Search = painel.Word_Search;
    B_Pesquisa = new ui::SpeedButton(Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setCaption(QStringLiteral("&Pesquisar"));
    B_Pesquisa->setLayout(ui::SpeedButton::Layout::GlyphLeft);
    B_Pesquisa->setGlyph(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    B_Pesquisa->setGeometry(592, 3, 90, 25);
    m_busca = B_Pesquisa;

    const lookup::BotoesCaixa radios = lookup::criaBotoesCaixa(Panel1);
    RadioMaiuscula = radios.RadioMaiuscula;
    RadioMinuscula = radios.RadioMinuscula;
    RadioIdentico = radios.RadioIdentico;
    RadioMaiuscula->setGeometry(8, 32, 95, 17);
    RadioMinuscula->setGeometry(108, 32, 95, 17);
    RadioIdentico->setGeometry(208, 32, 95, 17);

    DBGrid1 = criaGrade(QStringLiteral("DBGrid1"));

    criaMenus(QStringLiteral("&Pesquisar"), QStringLiteral("Localizar1"), QStringLiteral("&Localizar"));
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
    B_Pesquisa->OnClick = [this](QObject *sender) { B_PesquisaClick(sender); };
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

void TF_PesquisaGlobal2::FormShow(QObject *)
{
    if (!Panel1->isHidden() && Word_Search->isEnabled())
        setActiveControl(Word_Search);
}

void TF_PesquisaGlobal2::DBGrid1KeyDown(QObject *, quint16 &Key, ui::ShiftState)
{
    if (Key == ui::VK_RETURN)
        B_OK->click();
}

void TF_PesquisaGlobal2::B_PesquisaClick(QObject *)
{
    ui::WaitCursor espera;
    lookup::buscaNaQuery(*Query, lookup::itemCondicao(lookup::modoCaixa({RadioMaiuscula, RadioMinuscula, RadioIdentico}),
                                                      ComboBox1->text(), ComboBox2->text(), Word_Search->text()));
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(ui::GridColumn *Column)
{
    ui::WaitCursor espera;
    lookup::ordenaQueryPorMarca(*Query, Column->fieldName());
}
