#pragma once

// Pick-list dialog whose search fills the parameter WordSearch of the
// caller's own statement with a LIKE pattern; a click on a title orders the
// rows with OrdenaPorTitulo.

#include "lookup/C_PesquisaBase.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

class TF_PesquisaGlobal : public TF_PesquisaBase
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget *owner = nullptr);
    ~TF_PesquisaGlobal() override;

    // 1-based position of the column whose value Open returns.
    int ResultField = 1;
    // The search panel shows and the statement has the parameter WordSearch.
    bool WordSearch = false;
    // Every column's value of the last accepted row.
    QVariantList Results;

    // Shows the rows of Query (statement and parameters set by the caller);
    // the value of column ResultField of the accepted row, or null.
    QVariant Open();
    // Element index (1-based) of Results; null outside them.
    QVariant GetResults(int index) const;

    // The LIKE pattern of the search box under the checked search mode.
    QString padraoPesquisa() const;

    // Components (the shared ones in TF_PesquisaBase).
    ui::ToolBar *ToolBar1;
    ui::Label *Label1;
    ui::RadioButton *RadioButton1;
    ui::RadioButton *RadioButton2;
    ui::RadioButton *RadioButton3;
    ui::SpeedButton *B_Pesquisa;
    ui::DataGrid *DBGrid1;
    // The search panel's menu item.
    ui::MenuItem *Pesquisar2;

    // Handlers.
    void FormShow(QObject *Sender);
    void B_PesquisaClick(QObject *Sender);
    void Pesquisar2Click(QObject *Sender);
    void DBGrid1TitleClick(ui::GridColumn *Column);
};

// Orders the grid's query by the clicked column: ascending, then descending
// on the next click of the same title. Keeps the statement's condition and
// parameter values; when the new statement fails, shows "Erro no filtro!"
// and goes back to the previous one. Nothing when the grid has no query.
void OrdenaPorTitulo(ui::DataGrid *Grid, ui::GridColumn *Column);

extern TF_PesquisaGlobal *F_PesquisaGlobal;
