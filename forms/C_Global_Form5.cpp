#include "C_Global_Form5.h"

#include "ui/buttons.h"
#include "ui/datagrid.h"
#include "ui/style.h"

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

    Panel_ToolBar = new ui::Panel(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->resize(width(), 37);
    Panel_ToolBar->setColor(ui::clWhite());
    Panel_ToolBar->setBevelOuter(ui::BevelCut::None);
    ui::setAlign(Panel_ToolBar, ui::Align::Top);

    Panel_TopToolBar = new ui::Panel(Panel_ToolBar);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->resize(width(), 5);
    Panel_TopToolBar->setColor(ui::clWhite());
    Panel_TopToolBar->setBevelOuter(ui::BevelCut::None);
    ui::setAlign(Panel_TopToolBar, ui::Align::Top);

    ToolBar1 = new ui::ToolBar(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->resize(width(), 30);
    ToolBar1->setButtonHeight(26);
    ToolBar1->setButtonWidth(70);
    ToolBar1->setColor(ui::clWhite());
    ui::setAlign(ToolBar1, ui::Align::Top);

    Panel_Separator_1 = new ui::Panel(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->resize(1, 26);
    Panel_Separator_1->setColor(ui::clWhite());
    Panel_Separator_1->setBevelOuter(ui::BevelCut::None);
    ToolBar1->addControl(Panel_Separator_1);

    Bevel_Panel = new ui::Bevel(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setShape(ui::Bevel::Shape::BottomLine);
    Bevel_Panel->resize(width(), 3);
    ui::setAlign(Bevel_Panel, ui::Align::Bottom);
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

ui::SpeedButton *criaBotaoBarra(QWidget *parent, const QString &name, const QString &caption,
                                const QString &hint)
{
    auto *button = new ui::SpeedButton(parent);
    button->setObjectName(name);
    button->resize(65, 26);
    button->setCaption(caption);
    button->setHint(hint);
    button->setShowHint(true);
    button->setFlat(true);
    button->setLayout(ui::SpeedButton::Layout::GlyphTop);
    button->setFont(ui::sansFont(8, true));
    ui::setFontColor(button, ui::clNavy());
    return button;
}
