#pragma once

// What every focusable control of ours adds to its Qt widget: the entry and
// exit events (raised only when the focus moves between controls of the same
// form, never when a menu, a message box or another window takes it), the key
// events, a hint, a context menu and a tag.
//
// The form runs the steps below; a control class that needs to act around
// its events (a numeric box checking its range on exit) overrides the step
// and calls the base step where the event is to be raised.

#include "ui/events.h"

#include <QString>

class QWidget;

namespace ui {

class PopupMenu;

class Control
{
public:
    explicit Control(QWidget *self);
    virtual ~Control();
    Control(const Control &) = delete;
    Control &operator=(const Control &) = delete;

    QWidget *widget() const { return m_self; }

    NotifyEvent OnEnter;
    NotifyEvent OnExit;
    KeyEvent OnKeyDown;
    KeyEvent OnKeyUp;
    KeyPressEvent OnKeyPress;

    QString hint() const { return m_hint; }
    void setHint(const QString &hint);
    bool showHint() const { return m_showHint; }
    void setShowHint(bool on);

    PopupMenu *popupMenu() const;
    void setPopupMenu(PopupMenu *menu);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // The steps the form runs. Failures go on to the caller.
    virtual void doEnter();
    virtual void doExit();
    virtual void doKeyDown(quint16 &key, ShiftState shift);
    virtual void doKeyUp(quint16 &key, ShiftState shift);
    virtual void doKeyPress(QChar &key);
    // Whether the control wants Enter for itself (a memo, a data grid): the
    // Enter rule of the base forms asks this.
    virtual bool wantsReturn() const { return false; }

    // The control part of a widget, or nullptr.
    static Control *of(const QWidget *widget);

private:
    void applyHint();

    QWidget *m_self;
    QString m_hint;
    bool m_showHint = true;
    int m_tag = 0;
};

} // namespace ui
