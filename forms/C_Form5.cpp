#include "C_Form5.h"

#include "ui/application.h"
#include "ui/glyphs.h"
#include "ui/style.h"
#include "ui/toolbarstrip.h"

TF_Single_Form5::TF_Single_Form5(QWidget *owner)
    : TF_Global_Form5(owner)
{
    setObjectName(QStringLiteral("F_Single_Form5"));
    setBorderStyle(BorderStyle::Sizeable);
    setBorderIcons(BorderIcons(SystemMenu | Minimize));
    ui::setFontColor(this, ui::clBlack());
    setKeyPreview(true);

    B_Sair = ui::createToolbarButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                     QStringLiteral("Fechar a tela"));
    B_Sair->setGlyph(ui::glyph(ui::Glyph::Exit));
    ToolBar1->addControl(B_Sair);

    PopupMenu3 = new ui::PopupMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = PopupMenu3->addItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"),
                                QKeySequence(Qt::Key_Escape));
    setPopupMenu(PopupMenu3);

    OnCreate = [this](QObject *sender) { FormCreate(sender); };
    OnShow = [this](QObject *sender) { FormShow(sender); };
    OnDestroy = [this](QObject *sender) { FormDestroy(sender); };
    OnKeyPress = [this](QObject *sender, QChar &key) { FormKeyPress(sender, key); };
    B_Sair->OnClick = [this](QObject *sender) { B_SairClick(sender); };
    Sair1->OnClick = [this](QObject *sender) { Sair1Click(sender); };
}

void TF_Single_Form5::FormCreate(QObject *)
{
    if (ui::Application *app = ui::Application::instance())
        app->processMessages();
}

void TF_Single_Form5::FormShow(QObject *)
{
}

void TF_Single_Form5::FormDestroy(QObject *)
{
}

void TF_Single_Form5::FormKeyPress(QObject *, QChar &Key)
{
    TeclaEnterComoTab(*this, Key);
}

void TF_Single_Form5::B_SairClick(QObject *)
{
    closeForm();
}

void TF_Single_Form5::Sair1Click(QObject *)
{
    // Esc does whatever the exit button does, a descendant's handler included.
    B_Sair->click();
}
