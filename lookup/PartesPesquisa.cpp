#include "lookup/PartesPesquisa.h"

#include "ui/buttons.h"
#include "ui/combobox.h"
#include "ui/containers.h"
#include "ui/edit.h"
#include "ui/style.h"
#include "ui/toolbarstrip.h"

#include <QRect>

namespace lookup {

FaixaFerramentas criaToolbar(QWidget *form, const QString &nomeBarra)
{
    const ui::ToolbarStrip strip = ui::createToolbarStrip(form, {nomeBarra, 29, 65});
    return FaixaFerramentas {strip.panel, strip.topStrip, strip.toolBar, strip.bottomLine};
}

ui::SpeedButton *criaBotao(ui::ToolBar *bar, const QString &name, const QString &caption, bool destaque)
{
    auto *button = ui::createToolbarButton(bar, name, caption, QString(),
                                           destaque ? ui::ToolbarButtonText::Emphasized : ui::ToolbarButtonText::Plain);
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
