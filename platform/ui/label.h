#pragma once

#include "ui/events.h"

#include <QLabel>

namespace ui {

// A static text. Auto-sized by default: the label grows with its caption.
// An "&" in the caption underlines the next letter.
class Label : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    explicit Label(QWidget *parent = nullptr);
    Label(const QString &caption, QWidget *parent);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);

    // Horizontal alignment of the caption (Qt::AlignLeft, AlignRight, AlignHCenter).
    void setTextAlignment(Qt::Alignment alignment);

    NotifyEvent OnClick;
    NotifyEvent OnDblClick;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyCaption();
    QString m_caption;
    bool m_autoSize = true;
};

} // namespace ui
