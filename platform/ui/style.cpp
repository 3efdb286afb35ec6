#include "ui/style.h"

#include <QPalette>
#include <QWidget>

namespace ui {

QString sansFamily()
{
    return QStringLiteral("Liberation Sans");
}

QFont sansFont(int points, bool bold, bool italic)
{
    QFont font(sansFamily());
    // Forms were laid out at 96 dots per inch: points * 96 / 72, rounded.
    font.setPixelSize((points * 96 + 36) / 72);
    font.setBold(bold);
    font.setItalic(italic);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont formFont()
{
    return sansFont(8);
}

QColor clNavy()
{
    return QColor(0, 0, 128);
}

QColor clWhite()
{
    return QColor(255, 255, 255);
}

QColor clBlack()
{
    return QColor(0, 0, 0);
}

QColor clBtnFace()
{
    return QColor(240, 240, 240);
}

QColor clBtnShadow()
{
    return QColor(160, 160, 160);
}

QColor clWindow()
{
    return QColor(255, 255, 255);
}

void setFontColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

void setColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Button, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace ui
