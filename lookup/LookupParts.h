#pragma once

// Pieces the lookup dialogs share: the white toolbar strip along the top,
// their flat toolbar buttons and the case mode of the search panel.

#include "lookup/MarkedStatement.h"

#include <QString>

class QWidget;

namespace ui {
class Bevel;
class Panel;
class RadioButton;
class SpeedButton;
class ToolBar;
} // namespace ui

namespace lookup {

struct ToolbarStrip {
    ui::Panel *Panel_ToolBar = nullptr;
    ui::Panel *Panel_TopToolBar = nullptr;
    ui::ToolBar *toolBar = nullptr;
    ui::Bevel *Bevel_Panel = nullptr;
};

// Panel_ToolBar (white, 37 high, docked at the top) with its 5-pixel strip,
// the toolbar (buttons 26 high) and the bottom line.
ToolbarStrip criaToolbar(QWidget *form, const QString &toolBarName);

// A flat toolbar button 65 wide; bold navy for the accepting one.
ui::SpeedButton *criaBotao(ui::ToolBar *bar, const QString &name, const QString &caption,
                           bool destaque = false);

// The three case-mode buttons; "&Maiúsculas" checked.
struct BotoesCaixa {
    ui::RadioButton *RadioMaiuscula = nullptr;
    ui::RadioButton *RadioMinuscula = nullptr;
    ui::RadioButton *RadioIdentico = nullptr;
};
BotoesCaixa criaBotoesCaixa(QWidget *parent);

// The first checked of RadioMaiuscula and RadioMinuscula decides; otherwise Identico.
ModoCaixa modoCaixa(const BotoesCaixa &botoes);

} // namespace lookup
