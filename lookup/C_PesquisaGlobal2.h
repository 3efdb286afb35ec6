#pragma once

// Pick-list dialog over a caller's statement, the variant whose search button
// sits in the search panel: it lists a ROWID column like any other, never
// accepts a single hit by itself and takes no ordering field.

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

class TF_PesquisaGlobal2 : public ui::Form
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget *owner = nullptr);
    ~TF_PesquisaGlobal2() override;

    // Shows the rows of SQL and returns the value of column ResultField
    // (1-based) of the accepted row, or null when the user cancelled.
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                  pgStyle Style);

    QString Predicado(const QString &operador, const QString &valor);

    // Components.
    ui::Panel *Panel_ToolBar;
    ui::Panel *Panel_TopToolBar;
    ui::ToolBar *ToolBar1;
    ui::Bevel *Bevel_Panel;
    ui::SpeedButton *B_OK;
    ui::SpeedButton *B_Cancela;
    ui::ToolDivider *ToolButton1;
    ui::SpeedButton *B_Tabela;
    ui::Panel *Panel1;
    ui::ComboBox *ComboBox1;
    ui::ComboBox *ComboBox2;
    ui::Edit *Word_Search;
    ui::SpeedButton *B_Pesquisa;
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
    void Word_SearchKeyDown(QObject *Sender, quint16 &Key, ui::ShiftState Shift);
    void DBGrid1KeyDown(QObject *Sender, quint16 &Key, ui::ShiftState Shift);
    void Localizar1Click(QObject *Sender);
    void Pesquisar1Click(QObject *Sender);
    void OK1Click(QObject *Sender);
    void Cancela1Click(QObject *Sender);
    void B_OKClick(QObject *Sender);
    void B_CancelaClick(QObject *Sender);
    void B_PesquisaClick(QObject *Sender);
    void DBGrid1DblClick(QObject *Sender);
    void DBGrid1TitleClick(ui::GridColumn *Column);
};

extern TF_PesquisaGlobal2 *F_PesquisaGlobal2;
