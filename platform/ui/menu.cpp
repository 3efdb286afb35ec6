#include "ui/menu.h"

#include "ui/application.h"

#include <QPointer>
#include <QWidget>

namespace ui {

namespace {

const char menuProperty[] = "kevra_popupMenu";

} // namespace

MenuItem::MenuItem(QObject *parent)
    : QAction(parent)
{
    // Shortcuts are routed by the form (they act form-wide); Qt's own
    // shortcut machinery stays out of it.
    setShortcutContext(Qt::WidgetShortcut);
    connect(this, &QAction::triggered, this, [this] { guard(this, [this] { click(); }); });
}

void MenuItem::setCaption(const QString &caption)
{
    const bool separator = caption == QLatin1String("-");
    setSeparator(separator);
    setText(separator ? QString() : caption);
}

void MenuItem::setShortCut(const QKeySequence &shortCut)
{
    m_shortCut = shortCut;
    setShortcut(shortCut);
}

bool MenuItem::matches(int qtKey, Qt::KeyboardModifiers modifiers) const
{
    if (m_shortCut.isEmpty())
        return false;
    const QKeyCombination combination = m_shortCut[0];
    int key = combination.key();
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    if (qtKey == Qt::Key_Enter)
        qtKey = Qt::Key_Return;
    const Qt::KeyboardModifiers mask = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    return key == qtKey && (combination.keyboardModifiers() & mask) == (modifiers & mask);
}

void MenuItem::click()
{
    if (OnClick)
        OnClick(this);
}

PopupMenu::PopupMenu(QWidget *parent)
    : QMenu(parent)
{
    connect(this, &QMenu::aboutToShow, this, [this] { fire(OnPopup, this); });
}

MenuItem *PopupMenu::addItem(const QString &name, const QString &caption, const QKeySequence &shortCut)
{
    auto *item = new MenuItem(this);
    item->setObjectName(name);
    item->setCaption(caption);
    if (!shortCut.isEmpty())
        item->setShortCut(shortCut);
    addAction(item);
    return item;
}

MenuItem *PopupMenu::addSeparatorItem(const QString &name)
{
    return addItem(name, QStringLiteral("-"));
}

QList<MenuItem *> PopupMenu::items() const
{
    QList<MenuItem *> result;
    for (QAction *action : actions()) {
        if (auto *item = qobject_cast<MenuItem *>(action))
            result << item;
    }
    return result;
}

MenuItem *PopupMenu::findShortCut(int qtKey, Qt::KeyboardModifiers modifiers) const
{
    for (MenuItem *item : items()) {
        if (item->isEnabled() && item->matches(qtKey, modifiers))
            return item;
    }
    return nullptr;
}

void PopupMenu::popupAt(const QPoint &globalPos)
{
    exec(globalPos);
}

void setPopupMenu(QWidget *widget, PopupMenu *menu)
{
    QObject *old = widget->property(menuProperty).value<QObject *>();
    if (old == menu)
        return;
    widget->setProperty(menuProperty, QVariant::fromValue<QObject *>(menu));
    if (menu) {
        QObject::connect(menu, &QObject::destroyed, widget, [widget, menu] {
            if (widget->property(menuProperty).value<QObject *>() == menu)
                widget->setProperty(menuProperty, QVariant());
        });
    }
    // One connection per widget: the request reads the current menu.
    if (!widget->property("kevra_popupConnected").toBool()) {
        widget->setProperty("kevra_popupConnected", true);
        QObject::connect(widget, &QWidget::customContextMenuRequested, widget,
                         [widget](const QPoint &pos) {
                             if (PopupMenu *current = popupMenuOf(widget))
                                 current->popupAt(widget->mapToGlobal(pos));
                         });
    }
    widget->setContextMenuPolicy(menu ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
}

PopupMenu *popupMenuOf(const QWidget *widget)
{
    QObject *menu = widget->property(menuProperty).value<QObject *>();
    return qobject_cast<PopupMenu *>(menu);
}

} // namespace ui
