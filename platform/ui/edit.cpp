#include "ui/edit.h"

#include "ui/application.h"
#include "ui/style.h"

#include <QMouseEvent>
#include <QRegularExpression>

namespace ui {

Edit::Edit(QWidget *parent)
    : QLineEdit(parent)
    , Control(this)
{
    connect(this, &QLineEdit::textChanged, this, [this] { fire(OnChange, this); });
}

int Edit::selStart() const
{
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

int Edit::selLength() const
{
    return hasSelectedText() ? int(selectedText().size()) : 0;
}

void Edit::setSelStart(int position)
{
    setCursorPosition(position);
}

void Edit::setSelLength(int length)
{
    const int start = selStart();
    if (length <= 0)
        setCursorPosition(start);
    else
        setSelection(start, length);
}

void Edit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        fire(OnClick, this);
}

void Edit::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    fire(OnDblClick, this);
}

Memo::Memo(QWidget *parent)
    : QPlainTextEdit(parent)
    , Control(this)
{
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { fire(OnChange, this); });
}

QStringList Memo::lines() const
{
    const QString plain = toPlainText();
    if (plain.isEmpty())
        return {};
    return plain.split(QLatin1Char('\n'));
}

void Memo::setLines(const QStringList &lines)
{
    setPlainText(lines.join(QLatin1Char('\n')));
}

QString Memo::text() const
{
    QString result;
    for (const QString &line : lines())
        result += line + QStringLiteral("\r\n");
    return result;
}

void Memo::setText(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList parts = text.split(breaks);
    // A text ending in a line break has no empty last line.
    if (!parts.isEmpty() && parts.constLast().isEmpty())
        parts.removeLast();
    setLines(parts);
}

} // namespace ui
