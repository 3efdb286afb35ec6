#include "lookup/C_PesquisaGlobal.h"

#include "db/query.h"
#include "lookup/ComandoMarcado.h"
#include "lookup/ConsultaMarcada.h"
#include "ui/application.h"
#include "ui/buttons.h"
#include "ui/containers.h"
#include "ui/datagrid.h"
#include "ui/edit.h"
#include "ui/label.h"
#include "ui/menu.h"
#include "ui/services.h"
#include "ui/style.h"

#include <QStyle>

TF_PesquisaGlobal *F_PesquisaGlobal = nullptr;

void OrdenaPorTitulo(ui::DataGrid *Grid, ui::GridColumn *Column)
{
    ui::WaitCursor espera;
    db::TQuery *query = Grid ? Grid->query() : nullptr;
    if (!query || !Column)
        return;
    lookup::ordenaQueryPorTitulo(*query, Column->fieldName(), [] {
        ui::messageDlg(QStringLiteral("Erro no filtro!"), ui::MessageIcon::Error, ui::mbOK);
    });
}

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget *owner)
    : TF_PesquisaBase(owner, {QStringLiteral("F_PesquisaGlobal"), 426, 336, QStringLiteral("ToolBar1"), false})
{
    setPosition(Position::ScreenCenter);
    ToolBar1 = barra();

    Panel1 = new ui::Panel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->resize(426, 62);
    ui::setAlign(Panel1, ui::Align::Top);

    Label1 = new ui::Label(QStringLiteral("Modo de Pesquisa:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(8, 8);
    const auto radio = [this](const char *name, const QString &caption, const QString &hint, int x) {
        auto *button = new ui::RadioButton(caption, Panel1);
        button->setObjectName(QString::fromLatin1(name));
        button->setHint(hint);
        button->setGeometry(x, 6, 95, 17);
        return button;
    };
    RadioButton1 = radio("RadioButton1", QStringLiteral("Conteúdo"),
                         QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"), 110);
    QFont italico(QStringLiteral("Liberation Serif"));
    italico.setPixelSize(13);
    italico.setItalic(true);
    RadioButton1->setFont(italico);
    RadioButton1->setChecked(true);
    RadioButton2 = radio("RadioButton2", QStringLiteral("Iniciado por"),
                         QStringLiteral("Considera o início do campo para executar a pesquisa"), 200);
    RadioButton3 = radio("RadioButton3", QStringLiteral("Finalizado por"),
                         QStringLiteral("Considera o final do campo para executar a pesquisa"), 300);
    Word_Search = new ui::Edit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setGeometry(8, 32, 311, 21);
    Word_Search->setText(QStringLiteral("%"));
    B_Pesquisa = new ui::SpeedButton(Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setCaption(QStringLiteral("&Pesquisar"));
    B_Pesquisa->setLayout(ui::SpeedButton::Layout::GlyphLeft);
    B_Pesquisa->setGlyph(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    B_Pesquisa->setGeometry(324, 30, 94, 25);
    m_busca = B_Pesquisa;

    DBGrid1 = criaGrade(QStringLiteral("DBGrid1"));

    criaMenus(QStringLiteral("&Pesquisar"), QStringLiteral("Pesquisar2"), QStringLiteral("&Localizar"));
    Pesquisar2 = Localizar1;
    DBGrid1->setPopupMenu(PopupMenu1);
    ui::setPopupMenu(Panel1, PopupMenu2);

    setTabOrder(RadioButton1, RadioButton2);
    setTabOrder(RadioButton2, RadioButton3);
    setTabOrder(RadioButton3, Word_Search);
    setTabOrder(Word_Search, DBGrid1);

    OnShow = [this](QObject *sender) { FormShow(sender); };
    B_Pesquisa->OnClick = [this](QObject *sender) { B_PesquisaClick(sender); };
    Pesquisar2->OnClick = [this](QObject *sender) { Pesquisar2Click(sender); };
    DBGrid1->OnTitleClick = [this](ui::GridColumn *column) { DBGrid1TitleClick(column); };
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() = default;

QVariant TF_PesquisaGlobal::Open()
{
    QVariant result;
    if (showModal() == ui::mrOk) {
        result = Query->field(ResultField - 1).value();
        Results.clear();
        for (int i = 0; i < Query->fieldCount(); ++i)
            Results.append(Query->field(i).value());
    }
    Query->close();
    return result;
}

QVariant TF_PesquisaGlobal::GetResults(int index) const
{
    if (index < 1 || index > Results.size())
        return {};
    return Results.at(index - 1);
}

QString TF_PesquisaGlobal::padraoPesquisa() const
{
    const QString texto = lookup::aparaTexto(lookup::maiusculasAscii(Word_Search->text()));
    const QString percent = QStringLiteral("%");
    if (RadioButton1->isChecked())
        return percent + texto + percent;
    if (RadioButton2->isChecked())
        return texto + percent;
    return percent + texto;
}

void TF_PesquisaGlobal::FormShow(QObject *)
{
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->clear();
    if (WordSearch) {
        Panel1->setVisible(true);
        setActiveControl(Word_Search);
        Query->paramByName(QStringLiteral("WordSearch")).setAsString(padraoPesquisa());
    } else {
        Panel1->setVisible(false);
        setActiveControl(DBGrid1);
    }
    Query->close();
    Query->open();
}

void TF_PesquisaGlobal::B_PesquisaClick(QObject *)
{
    Query->paramByName(QStringLiteral("WordSearch")).setAsString(padraoPesquisa());
    Query->close();
    Query->open();
}

void TF_PesquisaGlobal::Pesquisar2Click(QObject *Sender)
{
    Localizar1Click(Sender);
}

void TF_PesquisaGlobal::DBGrid1TitleClick(ui::GridColumn *Column)
{
    OrdenaPorTitulo(DBGrid1, Column);
}
