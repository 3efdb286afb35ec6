#pragma once

#include <QString>

class QWidget;

namespace ui {

class Bevel;
class Panel;
class SpeedButton;
class ToolBar;

// The white strip along the top of a form: a panel 37 pixels high docked at
// the top ("Panel_ToolBar"), a 5-pixel white strip at its top
// ("Panel_TopToolBar"), the toolbar below it (buttons 26 high) and a bottom
// line ("Bevel_Panel"), all as wide as the form.
struct ToolbarStrip
{
    Panel *panel = nullptr;
    Panel *topStrip = nullptr;
    ToolBar *toolBar = nullptr;
    Bevel *bottomLine = nullptr;
};

struct ToolbarStripLayout
{
    QString toolBarName = QStringLiteral("ToolBar1");
    int toolBarHeight = 30;
    int buttonWidth = 70;
};

ToolbarStrip createToolbarStrip(QWidget *form, const ToolbarStripLayout &layout = {});

// A flat toolbar speed button, 65 x 26, glyph place above the caption, hint
// shown. Emphasized: the caption in bold navy, the forms' 8-point sans
// serif; otherwise in the parent's font and colour.
enum class ToolbarButtonText { Plain,
                               Emphasized };
SpeedButton *createToolbarButton(QWidget *parent, const QString &name, const QString &caption,
                                 const QString &hint = QString(),
                                 ToolbarButtonText text = ToolbarButtonText::Emphasized);

} // namespace ui
