#include "C_Global_Form5.h"

#include "ui/buttons.h"
#include "ui/datagrid.h"
#include "ui/style.h"
#include "ui/toolbarstrip.h"

#include <QPlainTextEdit>
#include <QTextEdit>

TF_Global_Form5::TF_Global_Form5(QWidget *owner)
    : ui::Form(owner)
{
    setObjectName(QStringLiteral("F_Global_Form5"));
    setCaption(QStringLiteral("<Inserir um Título>"));
    setBorderStyle(BorderStyle::Single);
    setPosition(Position::ScreenCenter);
    setFont(ui::formFont());
    setClientSize(398, 210);

    const ui::ToolbarStrip strip = ui::createToolbarStrip(this);
    Panel_ToolBar = strip.panel;
    Panel_TopToolBar = strip.topStrip;
    ToolBar1 = strip.toolBar;
    Bevel_Panel = strip.bottomLine;

    Panel_Separator_1 = new ui::Panel(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->resize(1, 26);
    Panel_Separator_1->setColor(ui::clWhite());
    Panel_Separator_1->setBevelOuter(ui::BevelCut::None);
    ToolBar1->addControl(Panel_Separator_1);
}

void TeclaEnterComoTab(ui::Form &form, QChar &Key)
{
    if (Key != QChar(13))
        return;
    QWidget *active = form.activeControl();
    if (auto *grid = dynamic_cast<ui::DataGrid *>(active)) {
        int next = grid->selectedIndex() + 1;
        if (next >= grid->fieldCount())
            next = 0;
        grid->setSelectedIndex(next);
        return;
    }
    if (qobject_cast<QPlainTextEdit *>(active) || qobject_cast<QTextEdit *>(active))
        return;
    Key = QChar(0);
    form.selectNext(true);
}
