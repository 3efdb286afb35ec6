#include "ui/toolbarstrip.h"

#include "ui/buttons.h"
#include "ui/containers.h"
#include "ui/control.h"
#include "ui/style.h"

namespace ui {

namespace {

Panel *whitePanel(QWidget *parent, const QString &name, int width, int height)
{
    auto *panel = new Panel(parent);
    panel->setObjectName(name);
    panel->resize(width, height);
    panel->setColor(clWhite());
    panel->setBevelOuter(BevelCut::None);
    setAlign(panel, Align::Top);
    return panel;
}

} // namespace

ToolbarStrip createToolbarStrip(QWidget *form, const ToolbarStripLayout &layout)
{
    ToolbarStrip strip;
    const int width = form->width();
    strip.panel = whitePanel(form, QStringLiteral("Panel_ToolBar"), width, 37);
    strip.topStrip = whitePanel(strip.panel, QStringLiteral("Panel_TopToolBar"), width, 5);

    strip.toolBar = new ToolBar(strip.panel);
    strip.toolBar->setObjectName(layout.toolBarName);
    strip.toolBar->resize(width, layout.toolBarHeight);
    strip.toolBar->setButtonHeight(26);
    strip.toolBar->setButtonWidth(layout.buttonWidth);
    strip.toolBar->setColor(clWhite());
    setAlign(strip.toolBar, Align::Top);

    strip.bottomLine = new Bevel(strip.panel);
    strip.bottomLine->setObjectName(QStringLiteral("Bevel_Panel"));
    strip.bottomLine->setShape(Bevel::Shape::BottomLine);
    strip.bottomLine->resize(width, 3);
    setAlign(strip.bottomLine, Align::Bottom);
    return strip;
}

SpeedButton *createToolbarButton(QWidget *parent, const QString &name, const QString &caption, const QString &hint,
                                 ToolbarButtonText text)
{
    auto *button = new SpeedButton(parent);
    button->setObjectName(name);
    button->resize(65, 26);
    button->setCaption(caption);
    button->setHint(hint);
    button->setShowHint(true);
    button->setFlat(true);
    button->setLayout(SpeedButton::Layout::GlyphTop);
    if (text == ToolbarButtonText::Emphasized) {
        button->setFont(sansFont(8, true));
        setFontColor(button, clNavy());
    }
    return button;
}

} // namespace ui
