#include "ui/combobox.h"

#include "ui/application.h"

#include <QLineEdit>

namespace ui {

ComboBox::ComboBox(QWidget *parent, Style style)
    : QComboBox(parent)
    , Control(this)
    , m_style(style)
{
    setComboStyle(style);
    connect(this, &QComboBox::activated, this, [this] { fire(OnChange, this); });
}

void ComboBox::setComboStyle(Style style)
{
    m_style = style;
    setEditable(style == Style::DropDown);
    QLineEdit *edit = lineEdit();
    if (edit && !edit->property("kevra_changeConnected").toBool()) {
        edit->setProperty("kevra_changeConnected", true);
        connect(edit, &QLineEdit::textEdited, this, [this] {
            if (!m_settingInCode)
                fire(OnChange, this);
        });
    }
}

QStringList ComboBox::items() const
{
    QStringList result;
    for (int i = 0; i < count(); ++i)
        result << itemText(i);
    return result;
}

void ComboBox::setItems(const QStringList &items)
{
    m_settingInCode = true;
    const QString typed = m_style == Style::DropDown ? currentText() : QString();
    clear();
    addItems(items);
    setCurrentIndex(-1);
    if (m_style == Style::DropDown)
        setEditText(typed);
    m_settingInCode = false;
}

void ComboBox::setItemIndex(int index)
{
    m_settingInCode = true;
    setCurrentIndex(index);
    m_settingInCode = false;
}

void ComboBox::setText(const QString &text)
{
    m_settingInCode = true;
    const int index = findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (m_style == Style::DropDown) {
        setCurrentIndex(index);
        setEditText(text);
    } else if (index >= 0) {
        setCurrentIndex(index);
    }
    m_settingInCode = false;
}

} // namespace ui
