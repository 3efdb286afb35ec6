#pragma once

#include "uitest.h"

#include "ui/buttons.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/menu.h"

#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

// A small form: two edits, a memo, a visible and a hidden button, a menu.
class TestForm : public ui::Form
{
public:
    explicit TestForm(QWidget *owner = nullptr)
        : ui::Form(owner)
    {
        setObjectName(QStringLiteral("F_Teste"));
        setCaption(QStringLiteral("Teste"));
        setClientSize(320, 200);
        edit1 = addEdit(QStringLiteral("edit1"), 10);
        edit2 = addEdit(QStringLiteral("edit2"), 40);
        memo = new ui::Memo(this);
        memo->setObjectName(QStringLiteral("memo"));
        memo->setGeometry(10, 70, 200, 60);
        B_Ok = new ui::SpeedButton(this);
        B_Ok->setObjectName(QStringLiteral("B_Ok"));
        B_Ok->setCaption(QStringLiteral("&Ok"));
        B_Ok->setGeometry(230, 10, 65, 26);
        B_Oculto = new ui::SpeedButton(this);
        B_Oculto->setObjectName(QStringLiteral("B_Oculto"));
        B_Oculto->setCaption(QStringLiteral("&Hidden"));
        B_Oculto->setGeometry(230, 40, 65, 26);
        B_Oculto->setVisible(false);
        menu = new ui::PopupMenu(this);
        menu->setObjectName(QStringLiteral("menu"));
        fechar = menu->addItem(QStringLiteral("fechar"), QStringLiteral("Fechar"),
                               QKeySequence(Qt::Key_Escape));
        setPopupMenu(menu);
    }

    ui::Edit *addEdit(const QString &name, int top)
    {
        auto *edit = new ui::Edit(this);
        edit->setObjectName(name);
        edit->setGeometry(10, top, 120, 21);
        return edit;
    }

    ui::Edit *edit1;
    ui::Edit *edit2;
    ui::Memo *memo;
    ui::SpeedButton *B_Ok;
    ui::SpeedButton *B_Oculto;
    ui::PopupMenu *menu;
    ui::MenuItem *fechar;
};

class UiTest : public ::testing::Test
{
protected:
    void SetUp() override { uitest::resetRecorders(); }
    void TearDown() override
    {
        uitest::processEvents();
        uitest::resetRecorders();
    }
};
