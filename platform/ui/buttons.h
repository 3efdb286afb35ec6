#pragma once

#include "ui/control.h"

#include <QCheckBox>
#include <QIcon>
#include <QRadioButton>
#include <QWidget>

namespace ui {

// The letter after a single "&" in a caption ("&Sair" -> 'S'), upper case;
// QChar(0) when there is none ("&&" is a literal ampersand).
QChar acceleratorOf(const QString &caption);
// The caption without its accelerator marks.
QString stripAccelerator(const QString &caption);

// A flat button that takes no focus: caption with an "&" accelerator (Alt
// plus the letter clicks it while it is visible and enabled), hint, a glyph
// above (or left of) the caption. click() runs OnClick directly: a failure
// goes on to the caller; a mouse click or an accelerator runs it guarded.
class SpeedButton : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(QString hint READ hint WRITE setHint)
public:
    enum class Layout { GlyphTop,
                        GlyphLeft };

    explicit SpeedButton(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QChar accelerator() const { return acceleratorOf(m_caption); }

    QString hint() const { return m_hint; }
    void setHint(const QString &hint);
    bool showHint() const { return m_showHint; }
    void setShowHint(bool on);

    QIcon glyph() const { return m_glyph; }
    void setGlyph(const QIcon &glyph);
    Layout layout() const { return m_layout; }
    void setLayout(Layout layout);
    bool flat() const { return m_flat; }
    void setFlat(bool on);
    bool isDown() const { return m_down; }

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    NotifyEvent OnClick;
    void click();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyHint();

    QString m_caption;
    QString m_hint;
    QIcon m_glyph;
    Layout m_layout = Layout::GlyphTop;
    bool m_showHint = true;
    bool m_flat = true;
    bool m_down = false;
    bool m_hover = false;
    int m_tag = 0;
};

// A check box. OnClick runs, guarded, when the box is toggled, by the user
// or by setChecked (also through QAbstractButton) with a new state.
class CheckBox : public QCheckBox, public Control
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    explicit CheckBox(QWidget *parent = nullptr);
    CheckBox(const QString &caption, QWidget *parent);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    NotifyEvent OnClick;

private:
    QString m_caption;
};

// A radio button; the buttons of one parent exclude each other. OnClick runs,
// guarded, when it becomes checked, by the user or by setChecked(true).
class RadioButton : public QRadioButton, public Control
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    explicit RadioButton(QWidget *parent = nullptr);
    RadioButton(const QString &caption, QWidget *parent);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    NotifyEvent OnClick;

private:
    QString m_caption;
};

} // namespace ui
