#pragma once

// Pieces the lookup dialogs share: the white toolbar strip along the top,
// their flat toolbar buttons and the case mode of the search panel.

#include "lookup/ComandoMarcado.h"

#include <QString>
#include <QStringList>

class QWidget;

class QRect;

namespace ui {
class Bevel;
class ComboBox;
class Edit;
class Panel;
class RadioButton;
class SpeedButton;
class ToolBar;
} // namespace ui

namespace lookup {

struct FaixaFerramentas
{
    ui::Panel *Panel_ToolBar = nullptr;
    ui::Panel *Panel_TopToolBar = nullptr;
    ui::ToolBar *barra = nullptr;
    ui::Bevel *Bevel_Panel = nullptr;
};

// Panel_ToolBar (white, 37 high, docked at the top) with its 5-pixel strip,
// the toolbar (buttons 26 high) and the bottom line.
FaixaFerramentas criaToolbar(QWidget *form, const QString &nomeBarra);

// A flat toolbar button 65 wide; bold navy for the accepting one.
ui::SpeedButton *criaBotao(ui::ToolBar *bar, const QString &name, const QString &caption,
                           bool destaque = false);

// The search panel of the dialogs that search by column and operator:
// Panel1 (largura wide, 54 high, docked at the top) with the column list
// ComboBox1, the operator list ComboBox2 (holding operadores) and the text
// Word_Search at busca.
struct PainelBusca
{
    ui::Panel *Panel1 = nullptr;
    ui::ComboBox *ComboBox1 = nullptr;
    ui::ComboBox *ComboBox2 = nullptr;
    ui::Edit *Word_Search = nullptr;
};
PainelBusca criaPainelBusca(QWidget *form, int largura, const QStringList &operadores, const QRect &busca);

// The three case-mode buttons; "&Maiúsculas" checked.
struct BotoesCaixa
{
    ui::RadioButton *RadioMaiuscula = nullptr;
    ui::RadioButton *RadioMinuscula = nullptr;
    ui::RadioButton *RadioIdentico = nullptr;
};
BotoesCaixa criaBotoesCaixa(QWidget *parent);

// The first checked of RadioMaiuscula and RadioMinuscula decides; otherwise Identico.
ModoCaixa modoCaixa(const BotoesCaixa &botoes);

} // namespace lookup
