#pragma once

// Context menus. Their items' shortcuts act form-wide: a key goes first to
// the menus of the focused control and of its parents up to the form (the
// form's own menu last); the first enabled item with that shortcut is
// clicked and the key goes no further (no key events, no character).

#include "ui/events.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace ui {

class MenuItem : public QAction
{
    Q_OBJECT
public:
    explicit MenuItem(QObject *parent = nullptr);

    QString caption() const { return isSeparator() ? QStringLiteral("-") : text(); }
    // "-" makes the item a separator, a plain line: the "-" is no text of
    // it (styles draw a separator's text as a section title).
    void setCaption(const QString &caption);

    QKeySequence shortCut() const { return m_shortCut; }
    void setShortCut(const QKeySequence &shortCut);
    bool matches(int qtKey, Qt::KeyboardModifiers modifiers) const;

    // Runs OnClick directly; a failure goes on to the caller.
    void click();
    NotifyEvent OnClick;

private:
    QKeySequence m_shortCut;
};

class PopupMenu : public QMenu
{
    Q_OBJECT
public:
    explicit PopupMenu(QWidget *parent = nullptr);

    // Adds an item named name (objectName).
    MenuItem *addItem(const QString &name, const QString &caption,
                      const QKeySequence &shortCut = QKeySequence());
    MenuItem *addSeparatorItem(const QString &name);
    QList<MenuItem *> items() const;

    // The enabled item with this shortcut, or nullptr.
    MenuItem *findShortCut(int qtKey, Qt::KeyboardModifiers modifiers) const;

    NotifyEvent OnPopup;

    // Shows the menu at a screen position (modal until an item is chosen).
    void popupAt(const QPoint &globalPos);
};

// The context menu of any widget (right click, and its shortcuts).
void setPopupMenu(QWidget *widget, PopupMenu *menu);
PopupMenu *popupMenuOf(const QWidget *widget);

} // namespace ui
