#pragma once

#include "ui/buttons.h"
#include "ui/containers.h"
#include "ui/form.h"

// Base of the module's plain windows: a white toolbar strip along the top.
class TF_Global_Form5 : public ui::Form
{
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget *owner = nullptr);

    ui::Panel *Panel_ToolBar;
    ui::Panel *Panel_TopToolBar;
    ui::ToolBar *ToolBar1;
    ui::Panel *Panel_Separator_1;
    ui::Bevel *Bevel_Panel;
};

// The Enter rule of the module's forms, for a form's key-press handler with
// key preview: Enter in a data grid selects the next column (after the last,
// the first) and goes on to the grid; in a multi-line box it goes on to the
// box; anywhere else it is swallowed and the focus moves on as with Tab.
void TeclaEnterComoTab(ui::Form &form, QChar &Key);
