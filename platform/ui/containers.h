#pragma once

// Panels, the toolbar and its dividers, bevels, images, and the docking of
// child widgets to the sides of their parent.

#include "ui/events.h"

#include <QFrame>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace ui {

// Docking of a widget in its parent. Docked widgets take the parent's
// width (Top, Bottom) or height (Left, Right) and stack in the order they were
// docked; Client takes what is left. Hidden widgets take no room.
enum class Align { None,
                   Top,
                   Bottom,
                   Left,
                   Right,
                   Client };
void setAlign(QWidget *widget, Align align);
Align alignOf(const QWidget *widget);
// Lays out the docked children of a container now (also done on resize).
void realign(QWidget *container);

enum class BevelCut { None,
                      Lowered,
                      Raised };

// A container with an optional caption and bevels.
class Panel : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    explicit Panel(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    BevelCut bevelOuter() const { return m_outer; }
    void setBevelOuter(BevelCut cut);
    BevelCut bevelInner() const { return m_inner; }
    void setBevelInner(BevelCut cut);
    void setColor(const QColor &color);

    NotifyEvent OnClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_caption;
    BevelCut m_outer = BevelCut::Raised;
    BevelCut m_inner = BevelCut::None;
};

// A toolbar: its controls stand side by side from the left, in the order
// they were added, at the top of the bar; hidden ones take no room.
class ToolBar : public QWidget
{
    Q_OBJECT
public:
    explicit ToolBar(QWidget *parent = nullptr);

    int buttonHeight() const { return m_buttonHeight; }
    void setButtonHeight(int height) { m_buttonHeight = height; }
    int buttonWidth() const { return m_buttonWidth; }
    void setButtonWidth(int width) { m_buttonWidth = width; }
    void setColor(const QColor &color);

    // Appends a control (reparented to the bar).
    void addControl(QWidget *control);
    // Inserts a control before position index.
    void insertControl(int index, QWidget *control);
    QList<QWidget *> controls() const;

private:
    int m_buttonHeight = 22;
    int m_buttonWidth = 23;
};

// A divider between toolbar buttons: an etched vertical line.
class ToolDivider : public QWidget
{
    Q_OBJECT
public:
    explicit ToolDivider(QWidget *parent = nullptr, int width = 8);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A bevel: a box, a frame or one line, lowered or raised.
class Bevel : public QWidget
{
    Q_OBJECT
public:
    enum class Shape { Box,
                       Frame,
                       TopLine,
                       BottomLine,
                       LeftLine,
                       RightLine,
                       Spacer };
    enum class Style { Lowered,
                       Raised };

    explicit Bevel(QWidget *parent = nullptr);

    Shape shape() const { return m_shape; }
    void setShape(Shape shape);
    Style bevelStyle() const { return m_style; }
    void setBevelStyle(Style style);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Shape m_shape = Shape::Box;
    Style m_style = Style::Lowered;
};

// A picture.
class Image : public QWidget
{
    Q_OBJECT
public:
    explicit Image(QWidget *parent = nullptr);

    QPixmap picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);
    // Scales the picture to the whole control.
    void setStretch(bool on);
    void setCenter(bool on);

    NotifyEvent OnClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPixmap m_picture;
    bool m_stretch = false;
    bool m_center = false;
};

} // namespace ui
