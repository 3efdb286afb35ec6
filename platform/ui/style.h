#pragma once

// Fonts and colours of the module's windows. The forms were designed for an
// 8-point "MS Sans Serif" (11 pixels high); Liberation Sans at 11 pixels has
// close metrics and is installed with the program.

#include <QColor>
#include <QFont>

class QWidget;

namespace ui {

// Family standing in for "MS Sans Serif" (and Arial).
QString sansFamily();
// The form font: sans, 11 pixels ("8 pt"), regular.
QFont formFont();
// A font of the sans family with a height in points as forms give it
// (8 pt -> 11 px, 10 pt -> 13 px), optionally bold/italic.
QFont sansFont(int points, bool bold = false, bool italic = false);

QColor clNavy();
QColor clWhite();
QColor clBlack();
QColor clBtnFace();
QColor clBtnShadow();
QColor clWindow();

// Text colour of a widget (palette WindowText, Text and ButtonText).
void setFontColor(QWidget *widget, const QColor &color);
// Background colour of a widget (palette Window and Base, filled).
void setColor(QWidget *widget, const QColor &color);

} // namespace ui
