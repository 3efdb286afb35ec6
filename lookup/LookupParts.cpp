#include "lookup/LookupParts.h"

#include "ui/buttons.h"
#include "ui/containers.h"
#include "ui/style.h"

namespace lookup {

ToolbarStrip criaToolbar(QWidget *form, const QString &toolBarName)
{
    ToolbarStrip strip;
    strip.Panel_ToolBar = new ui::Panel(form);
    strip.Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    strip.Panel_ToolBar->setBevelOuter(ui::BevelCut::None);
    strip.Panel_ToolBar->setColor(ui::clWhite());
    strip.Panel_ToolBar->resize(form->width(), 37);
    ui::setAlign(strip.Panel_ToolBar, ui::Align::Top);

    strip.Panel_TopToolBar = new ui::Panel(strip.Panel_ToolBar);
    strip.Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    strip.Panel_TopToolBar->setBevelOuter(ui::BevelCut::None);
    strip.Panel_TopToolBar->setColor(ui::clWhite());
    strip.Panel_TopToolBar->resize(form->width(), 5);
    ui::setAlign(strip.Panel_TopToolBar, ui::Align::Top);

    strip.toolBar = new ui::ToolBar(strip.Panel_ToolBar);
    strip.toolBar->setObjectName(toolBarName);
    strip.toolBar->setColor(ui::clWhite());
    strip.toolBar->setButtonHeight(26);
    strip.toolBar->setButtonWidth(65);
    strip.toolBar->resize(form->width(), 29);
    ui::setAlign(strip.toolBar, ui::Align::Top);

    strip.Bevel_Panel = new ui::Bevel(strip.Panel_ToolBar);
    strip.Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    strip.Bevel_Panel->setShape(ui::Bevel::Shape::BottomLine);
    strip.Bevel_Panel->resize(form->width(), 3);
    ui::setAlign(strip.Bevel_Panel, ui::Align::Bottom);
    return strip;
}

ui::SpeedButton *criaBotao(ui::ToolBar *bar, const QString &name, const QString &caption, bool destaque)
{
    auto *button = new ui::SpeedButton(bar);
    button->setObjectName(name);
    button->setCaption(caption);
    button->setFlat(true);
    button->resize(65, 26);
    if (destaque) {
        ui::setFontColor(button, ui::clNavy());
        QFont font = button->font();
        font.setBold(true);
        button->setFont(font);
    }
    bar->addControl(button);
    return button;
}

BotoesCaixa criaBotoesCaixa(QWidget *parent)
{
    BotoesCaixa botoes;
    const auto cria = [parent](const char *name, const QString &caption) {
        auto *radio = new ui::RadioButton(caption, parent);
        radio->setObjectName(QString::fromLatin1(name));
        QFont font = ui::sansFont(7, true);
        radio->setFont(font);
        return radio;
    };
    botoes.RadioMaiuscula = cria("RadioMaiuscula", QStringLiteral("&Maiúsculas"));
    botoes.RadioMinuscula = cria("RadioMinuscula", QStringLiteral("Mi&núsculas"));
    botoes.RadioIdentico = cria("RadioIdentico", QStringLiteral("&Idêntico"));
    botoes.RadioMaiuscula->setChecked(true);
    return botoes;
}

ModoCaixa modoCaixa(const BotoesCaixa &botoes)
{
    if (botoes.RadioMaiuscula->isChecked())
        return ModoCaixa::Maiusculas;
    if (botoes.RadioMinuscula->isChecked())
        return ModoCaixa::Minusculas;
    return ModoCaixa::Identico;
}

} // namespace lookup
