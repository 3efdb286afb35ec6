#include "lookup/PartesPesquisa.h"

#include "ui/buttons.h"
#include "ui/combobox.h"
#include "ui/containers.h"
#include "ui/edit.h"
#include "ui/style.h"

#include <QRect>

namespace lookup {

FaixaFerramentas criaToolbar(QWidget *form, const QString &nomeBarra)
{
    FaixaFerramentas faixa;
    faixa.Panel_ToolBar = new ui::Panel(form);
    faixa.Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    faixa.Panel_ToolBar->setBevelOuter(ui::BevelCut::None);
    faixa.Panel_ToolBar->setColor(ui::clWhite());
    faixa.Panel_ToolBar->resize(form->width(), 37);
    ui::setAlign(faixa.Panel_ToolBar, ui::Align::Top);

    faixa.Panel_TopToolBar = new ui::Panel(faixa.Panel_ToolBar);
    faixa.Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    faixa.Panel_TopToolBar->setBevelOuter(ui::BevelCut::None);
    faixa.Panel_TopToolBar->setColor(ui::clWhite());
    faixa.Panel_TopToolBar->resize(form->width(), 5);
    ui::setAlign(faixa.Panel_TopToolBar, ui::Align::Top);

    faixa.barra = new ui::ToolBar(faixa.Panel_ToolBar);
    faixa.barra->setObjectName(nomeBarra);
    faixa.barra->setColor(ui::clWhite());
    faixa.barra->setButtonHeight(26);
    faixa.barra->setButtonWidth(65);
    faixa.barra->resize(form->width(), 29);
    ui::setAlign(faixa.barra, ui::Align::Top);

    faixa.Bevel_Panel = new ui::Bevel(faixa.Panel_ToolBar);
    faixa.Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    faixa.Bevel_Panel->setShape(ui::Bevel::Shape::BottomLine);
    faixa.Bevel_Panel->resize(form->width(), 3);
    ui::setAlign(faixa.Bevel_Panel, ui::Align::Bottom);
    return faixa;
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

PainelBusca criaPainelBusca(QWidget *form, int largura, const QStringList &operadores, const QRect &busca)
{
    PainelBusca painel;
    painel.Panel1 = new ui::Panel(form);
    painel.Panel1->setObjectName(QStringLiteral("Panel1"));
    painel.Panel1->resize(largura, 54);
    ui::setAlign(painel.Panel1, ui::Align::Top);

    painel.ComboBox1 = new ui::ComboBox(painel.Panel1, ui::ComboBox::Style::DropDownList);
    painel.ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    painel.ComboBox1->setGeometry(8, 5, 200, 21);
    painel.ComboBox2 = new ui::ComboBox(painel.Panel1, ui::ComboBox::Style::DropDownList);
    painel.ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    painel.ComboBox2->setGeometry(212, 5, 110, 21);
    painel.ComboBox2->setItems(operadores);
    painel.Word_Search = new ui::Edit(painel.Panel1);
    painel.Word_Search->setObjectName(QStringLiteral("Word_Search"));
    painel.Word_Search->setGeometry(busca);
    return painel;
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
