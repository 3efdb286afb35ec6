#pragma once

#include "C_Form5.h"

#include "ui/containers.h"
#include "ui/datagrid.h"
#include "ui/dialogs.h"

// A consultation window: search, details, print and chart buttons, and the
// ordering of a grid's query by a clicked title.
class TF_Consult_Form5 : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget *owner = nullptr);

    ui::ToolDivider *ToolButton1;
    ui::SpeedButton *B_Localiza;
    ui::SpeedButton *b_detalhe;
    ui::SpeedButton *b_imprime;
    ui::SpeedButton *b_grafico;
    ui::PrintDialog *PrintDialog1;

    // Takes the focus from every control, so a pending edit runs its exit
    // handling before a descendant's search.
    virtual void B_LocalizaClick(QObject *Sender);
    // For a grid's title click: orders the grid's query (a statement with
    // the marker lines) by the column's field, ascending.
    virtual void CliqueTitulo(ui::GridColumn *Column);
};
