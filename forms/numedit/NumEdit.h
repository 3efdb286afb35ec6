#pragma once

#include <QChar>
#include <QLineEdit>
#include <QString>

#include <functional>

class QValidator;

// Single-line edit box for numbers. While focused the user edits a plain
// number (digits, one decimal separator, an optional leading minus) and the
// keystrokes are filtered so that the text stays such a number with at most
// Decimals decimals. While not focused the control paints the value itself,
// with Decimals decimals and, optionally, thousands separators. Leaving the
// box with a value outside MinValue..MaxValue is refused (unless both are 0).
//
// Separators come from core::formatSettings(). The text never scrolls: typing
// stops when the text fills the visible width.
class TNumEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(double Value READ value WRITE setValue)
    Q_PROPERTY(int Decimals READ decimals WRITE setDecimals)
    Q_PROPERTY(double MinValue READ minValue WRITE setMinValue)
    Q_PROPERTY(double MaxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(bool ShowSeparator READ showSeparator WRITE setShowSeparator)
    Q_PROPERTY(TAlignment Alignment READ textAlignment WRITE setTextAlignment)

public:
    enum class TAlignment { LeftJustify,
                            RightJustify,
                            Center };
    Q_ENUM(TAlignment)

    enum class TBorderStyle { None,
                              Single };
    Q_ENUM(TBorderStyle)

    // Sender is the control itself.
    using NotifyEvent = std::function<void(QObject *sender)>;
    // Key is a Windows-style virtual key code (13 Enter, 33 Page Up, 34 Page
    // Down, 35 End, 36 Home, 37..40 arrows, 46 Delete, '0'..'9', 'A'..'Z',
    // 112.. F1..); setting it to 0 consumes the key.
    using KeyEvent = std::function<void(QObject *sender, quint16 &key, Qt::KeyboardModifiers shift)>;
    // Key is the typed character (8 backspace, 3 copy, 22 paste, 24 cut,
    // 13 Enter); setting it to character 0 discards it.
    using KeyPressEvent = std::function<void(QObject *sender, QChar &key)>;

    explicit TNumEdit(QWidget *parent = nullptr);
    ~TNumEdit() override;

    // The number shown. Read from the text on every call; writing sets the
    // text to the fixed-point form with Decimals decimals, from 1e18 up to
    // the scientific form ("1,5E18"), which reads back as the same number.
    // Writing an infinite or NaN value raises core::ConversionError and
    // changes nothing.
    double value() const;
    void setValue(double value);

    TAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TAlignment alignment);

    int decimals() const { return m_decimals; }
    void setDecimals(int decimals); // 0..255

    double minValue() const { return m_minValue; }
    void setMinValue(double value) { m_minValue = value; }
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value) { m_maxValue = value; }

    bool showSeparator() const { return m_showSeparator; }
    void setShowSeparator(bool show);

    TBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(TBorderStyle style);
    // 3-D look of the single border; off gives a flat frame line.
    bool ctl3D() const { return m_ctl3D; }
    void setCtl3D(bool on);

    // Background colour (the palette's base colour).
    QColor color() const;
    void setColor(const QColor &color);

    // The text painted while the control has no focus ("1.234,50").
    QString formattedText() const;
    // Left and top margin of the painted text inside the client area.
    QPoint textMarginsForPaint() const;
    // Client area in widget coordinates: the inside of the frame.
    QRect clientArea() const;

    // Text to number: digits and the first decimal separator count, all
    // else is skipped; a leading minus negates.
    static double parseValue(const QString &text);
    // Fixed-point text without thousands separators ("1234,50").
    static QString fixedText(double value, int decimals);
    // Number text with thousands separators ("1.234,50").
    static QString numberText(double value, int decimals);

    // Events. Each runs guarded: a failure goes to core::handleException.
    NotifyEvent OnOutOfRange;
    NotifyEvent OnChange;
    NotifyEvent OnClick;
    NotifyEvent OnDblClick;
    NotifyEvent OnEnter;
    NotifyEvent OnExit;
    KeyEvent OnKeyDown;
    KeyEvent OnKeyUp;
    KeyPressEvent OnKeyPress;

    // The default system beep; replaceable (tests record it).
    std::function<void()> systemBeep;

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class NumEditWidthValidator;

    void applyAlignment();
    void applyBorder();
    void enterControl();
    bool checkRange();
    void paintValue();
    bool textFits(const QString &text) const;
    void beep();
    void notify(const NotifyEvent &handler);

    // Key-press steps, working on CurrentKey.
    void keyPressSteps(QChar typed);
    void filterKey();
    void toggleSign();
    void jumpToDecimals();
    void limitDecimals();
    void passKeyToEdit(QChar key);
    bool wholeTextSelected() const;

    TAlignment m_alignment = TAlignment::RightJustify;
    quint8 m_decimals = 2;
    double m_maxValue = 0;
    double m_minValue = 0;
    bool m_showSeparator = true;
    TBorderStyle m_borderStyle = TBorderStyle::Single;
    bool m_ctl3D = true;

    bool m_entered = false;        // entry processing ran, exit not yet
    bool m_focusedByMouse = false; // the focus came with the current press
    bool m_refocusing = false;
    QValidator *m_widthValidator = nullptr;
};
