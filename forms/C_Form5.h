#pragma once

#include "C_Global_Form5.h"

#include "ui/buttons.h"
#include "ui/menu.h"

// A plain window: exit button B_Sair, Esc as exit, Enter moves on like Tab.
class TF_Single_Form5 : public TF_Global_Form5
{
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget *owner = nullptr);

    ui::SpeedButton *B_Sair;
    ui::PopupMenu *PopupMenu3;
    ui::MenuItem *Sair1;

    // Handlers; a descendant's handler calls these first.
    virtual void FormCreate(QObject *Sender);
    virtual void FormShow(QObject *Sender);
    virtual void FormDestroy(QObject *Sender);
    virtual void FormKeyPress(QObject *Sender, QChar &Key);
    virtual void B_SairClick(QObject *Sender);
    virtual void Sair1Click(QObject *Sender);
};
