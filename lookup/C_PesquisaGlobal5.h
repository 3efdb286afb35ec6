#pragma once

// Pick-list dialog over a caller's statement: a search by column, operator,
// value and case mode, ordering by a click on a title, and the value of one
// column of the accepted row. A search that finds one row accepts it at once.

#include "lookup/LookupParts.h"
#include "lookup/pgStyle.h"
#include "ui/form.h"

#include <QString>
#include <QVariant>

namespace db {
class TQuery;
}

namespace ui {
class ComboBox;
class DataGrid;
class Edit;
class GridColumn;
class MenuItem;
class Panel;
class PopupMenu;
class SpeedButton;
class ToolBar;
class ToolDivider;
} // namespace ui

class TF_PesquisaGlobal5 : public ui::Form
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget *owner = nullptr);
    ~TF_PesquisaGlobal5() override;

    // Shows the rows of SQL and returns the value of column ResultField
    // (1-based) of the accepted row, or null when the user cancelled.
    // DefaultField and DefaultOperator (1-based) preselect the search column
    // and operator with pgWordSearch; OrderField orders the first display.
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                  pgStyle Style, const QString &OrderField);

    // The predicate for an operator of the list and a typed value.
    QString Predicado(const QString &operador, const QString &valor);

    // Components.
    ui::Panel *Panel_ToolBar;
    ui::Panel *Panel_TopToolBar;
    ui::ToolBar *ToolBar2;
    ui::Bevel *Bevel_Panel;
    ui::SpeedButton *B_OK;
    ui::SpeedButton *B_Cancela;
    ui::ToolDivider *ToolButton1;
    ui::SpeedButton *B_Localiza;
    ui::SpeedButton *B_Tabela;
    ui::Panel *Panel1;
    ui::ComboBox *ComboBox1;
    ui::ComboBox *ComboBox2;
    ui::Edit *Word_Search;
    ui::RadioButton *RadioMaiuscula;
    ui::RadioButton *RadioMinuscula;
    ui::RadioButton *RadioIdentico;
    ui::DataGrid *DBGrid1;
    db::TQuery *Query;
    ui::PopupMenu *PopupMenu1;
    ui::MenuItem *Pesquisar1;
    ui::MenuItem *N1;
    ui::MenuItem *OK1;
    ui::MenuItem *Cancela1;
    ui::PopupMenu *PopupMenu2;
    ui::MenuItem *Localizar1;

    // Handlers.
    void FormShow(QObject *Sender);
    void Word_SearchChange(QObject *Sender);
    void Word_SearchKeyDown(QObject *Sender, quint16 &Key, ui::ShiftState Shift);
    void Localizar1Click(QObject *Sender);
    void Pesquisar1Click(QObject *Sender);
    void OK1Click(QObject *Sender);
    void Cancela1Click(QObject *Sender);
    void B_OKClick(QObject *Sender);
    void B_CancelaClick(QObject *Sender);
    void B_LocalizaClick(QObject *Sender);
    void DBGrid1DblClick(QObject *Sender);
    void DBGrid1TitleClick(ui::GridColumn *Column);
    void QueryAfterOpen();

private:
    lookup::BotoesCaixa botoesCaixa() const;
};

extern TF_PesquisaGlobal5 *F_PesquisaGlobal5;
