#pragma once

// What the pick-list dialogs share: the form ("Pesquisa "), the toolbar strip
// with OK, Cancela, the divider, Localizar (where the dialog has it) and the
// hidden Tabela, the query on Data_Base, the grid's menu (Pesquisar1, N1, OK1,
// Cancela1) and the search panel's menu with its one item, and the handlers
// that pass a click on. Each dialog adds its search panel and its grid.

#include "ui/form.h"

#include <QString>

namespace db {
class TQuery;
}

// The components of the lookup dialogs.
namespace ui {
class Bevel;
class CheckBox;
class ComboBox;
class DataGrid;
class Edit;
class GridColumn;
class Label;
class MenuItem;
class Panel;
class PopupMenu;
class RadioButton;
class SpeedButton;
class ToolBar;
class ToolDivider;
} // namespace ui

class TF_PesquisaBase : public ui::Form
{
    Q_OBJECT
public:
    ~TF_PesquisaBase() override;

    // The predicate for an operator of the list and a typed value.
    QString Predicado(const QString &operador, const QString &valor);

    // Components.
    ui::Panel *Panel_ToolBar;
    ui::Panel *Panel_TopToolBar;
    ui::Bevel *Bevel_Panel;
    ui::SpeedButton *B_OK;
    ui::SpeedButton *B_Cancela;
    ui::ToolDivider *ToolButton1;
    // Only in the dialogs whose search runs from the toolbar.
    ui::SpeedButton *B_Localiza = nullptr;
    ui::SpeedButton *B_Tabela;
    // The search panel and its text, made by each dialog.
    ui::Panel *Panel1 = nullptr;
    ui::Edit *Word_Search = nullptr;
    db::TQuery *Query;
    ui::PopupMenu *PopupMenu1 = nullptr;
    ui::MenuItem *Pesquisar1 = nullptr;
    ui::MenuItem *N1 = nullptr;
    ui::MenuItem *OK1 = nullptr;
    ui::MenuItem *Cancela1 = nullptr;
    ui::PopupMenu *PopupMenu2 = nullptr;
    // The search panel's item (Pesquisar2 in F_PesquisaGlobal).
    ui::MenuItem *Localizar1 = nullptr;

    // Handlers.
    void Pesquisar1Click(QObject *Sender);
    void Localizar1Click(QObject *Sender);
    void OK1Click(QObject *Sender);
    void Cancela1Click(QObject *Sender);
    void B_OKClick(QObject *Sender);
    void B_CancelaClick(QObject *Sender);
    void Word_SearchChange(QObject *Sender);
    void Word_SearchKeyDown(QObject *Sender, quint16 &Key, ui::ShiftState Shift);

protected:
    struct Molde
    {
        QString nome;          // the form's name
        int largura = 0;       // client width
        int altura = 0;        // client height
        QString nomeBarra;     // the toolbar's name
        bool localiza = false; // B_Localiza on the toolbar
    };
    TF_PesquisaBase(QWidget *owner, const Molde &molde);

    ui::ToolBar *barra() const { return m_barra; }

    // The two menus, made after the grid. legendaPesquisar1: Pesquisar1's
    // caption; nomeItem, legendaItem: the search panel's item.
    void criaMenus(const QString &legendaPesquisar1, const QString &nomeItem, const QString &legendaItem);

    // The read-only grid over Query with bold titles, docked in the rest of
    // the form; a double click accepts the row.
    ui::DataGrid *criaGrade(const QString &nome);

    // The button a search runs from (B_Pesquisa, or B_Localiza) and the grid
    // the search panel's item moves to; set by each dialog.
    ui::SpeedButton *m_busca = nullptr;
    QWidget *m_grade = nullptr;

    // FormShow of the dialogs opened with a search (tag 1): the search text,
    // selected; else the grid.
    void focaInicial();

    // After a search: no row, nothing; one row, accepted; two or more, back
    // to the first and the action ends here.
    void aceitaSeUnica();

private:
    ui::ToolBar *m_barra = nullptr;
};
