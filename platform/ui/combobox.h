#pragma once

#include "ui/control.h"

#include <QComboBox>
#include <QStringList>

namespace ui {

// A combo box: an editable box with a list (DropDown), or a list the user can
// only pick from (DropDownList). OnChange runs when the user picks an item or
// types; setting the item index or the text in code raises nothing.
class ComboBox : public QComboBox, public Control
{
    Q_OBJECT
public:
    enum class Style { DropDown,
                       DropDownList };

    explicit ComboBox(QWidget *parent = nullptr, Style style = Style::DropDownList);

    Style comboStyle() const { return m_style; }
    void setComboStyle(Style style);

    QStringList items() const;
    void setItems(const QStringList &items);

    // -1 when no item is selected.
    int itemIndex() const { return currentIndex(); }
    void setItemIndex(int index);

    // The text shown (the item's text, or what the user typed).
    QString text() const { return currentText(); }
    void setText(const QString &text);

    NotifyEvent OnChange;

private:
    Style m_style;
    bool m_settingInCode = false;
};

} // namespace ui
