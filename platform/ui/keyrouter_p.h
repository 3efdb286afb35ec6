#pragma once

#include "ui/application.h"

#include <QObject>

class QKeyEvent;

namespace ui {

// Application-wide filter for the key events of our forms. A key aimed at
// the focused widget of a form goes, in this order, to the context-menu
// shortcuts (the focused control's menus up to the form's own), the Alt
// accelerators of the form's buttons, the key-down events (the form's with key
// preview, then the control's), and, for a key that types a character, the
// key-press events (the form's, then the control's). A handler that zeroes the
// key ends its way; a changed character is delivered in place of the typed one.
class Application::KeyRouter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool keyPress(Form *form, QWidget *target, QKeyEvent *event);
    bool keyRelease(Form *form, QWidget *target, QKeyEvent *event);
    bool menuShortCut(Form *form, QWidget *target, int key, Qt::KeyboardModifiers modifiers);
    bool accelerator(Form *form, QChar letter);
    void deliverChar(QWidget *target, QChar ch);

    QEvent *m_delivering = nullptr;
};

} // namespace ui
