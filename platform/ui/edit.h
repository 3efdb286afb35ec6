#pragma once

#include "ui/control.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>

namespace ui {

// A single-line edit box. Keys reach it through the form: key preview, then
// OnKeyDown (key zeroed: consumed), then OnKeyPress (the character may be
// changed or discarded), then the box itself.
class Edit : public QLineEdit, public Control
{
    Q_OBJECT
public:
    explicit Edit(QWidget *parent = nullptr);

    // Raised whenever the text changes, by the user or in code.
    NotifyEvent OnChange;
    NotifyEvent OnClick;
    NotifyEvent OnDblClick;

    int selStart() const;
    int selLength() const;
    void setSelStart(int position);
    void setSelLength(int length);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

// A multi-line text box. Enter inserts a line break; Tab moves on.
class Memo : public QPlainTextEdit, public Control
{
    Q_OBJECT
public:
    explicit Memo(QWidget *parent = nullptr);

    QStringList lines() const;
    void setLines(const QStringList &lines);
    // Every line followed by CR LF.
    QString text() const;
    // Splits at CR LF, LF or CR.
    void setText(const QString &text);
    bool isReadOnly() const { return QPlainTextEdit::isReadOnly(); }
    void setReadOnly(bool on) { QPlainTextEdit::setReadOnly(on); }

    NotifyEvent OnChange;

    bool wantsReturn() const override { return true; }
};

} // namespace ui
