#include "numedit/NumEdit.h"
#include "numedit/NumEditKeys_p.h"

#include "core/convert.h"
#include "core/errors.h"
#include "core/exceptionhandler.h"
#include "core/formatsettings.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

#include <cmath>
#include <optional>

namespace {

// The character being processed by the key-press steps. Shared by every
// numeric edit; the steps always run to completion on the GUI thread.
QChar CurrentKey;

// Inner margin QLineEdit keeps between its contents rectangle and the text.
constexpr int LineEditHorizontalMargin = 2;
constexpr int LineEditVerticalMargin = 1;

// Digits the classic fixed format gives at most.
constexpr int MaxSignificantDigits = 18;

const QChar CopyKey(3);

QChar decimalSeparator()
{
    return core::formatSettings().decimalSeparator;
}

QString scientificText(double value)
{
    QString text = QLocale::c().toString(value, 'E', MaxSignificantDigits - 1);
    QString mantissa = text.section(QLatin1Char('E'), 0, 0);
    const int exponent = text.section(QLatin1Char('E'), 1, 1).toInt();
    if (mantissa.contains(QLatin1Char('.'))) {
        while (mantissa.endsWith(QLatin1Char('0')))
            mantissa.chop(1);
        if (mantissa.endsWith(QLatin1Char('.')))
            mantissa.chop(1);
    }
    mantissa.replace(QLatin1Char('.'), decimalSeparator());
    return mantissa + QLatin1Char('E') + QString::number(exponent);
}

QString pictureText(double value, int decimals, bool grouping)
{
    if (!std::isfinite(value))
        return core::floatToStr(value);
    if (std::fabs(value) >= 1e18)
        return scientificText(value);
    const int places = qMin(decimals, MaxSignificantDigits);
    QString picture = grouping ? QStringLiteral("#,0") : QStringLiteral("0");
    if (places > 0)
        picture += QLatin1Char('.') + QString(places, QLatin1Char('0'));
    return core::formatFloat(picture, value);
}

} // namespace

// Refuses edits that make the text longer than the visible width, so that
// the box never scrolls. Shorter or equal texts always pass.
class NumEditWidthValidator : public QValidator
{
public:
    explicit NumEditWidthValidator(TNumEdit *edit)
        : QValidator(edit)
        , m_edit(edit)
    {
    }

    State validate(QString &input, int &) const override
    {
        if (input.size() <= m_edit->text().size() || m_edit->textFits(input))
            return Acceptable;
        return Invalid;
    }

private:
    TNumEdit *m_edit;
};

TNumEdit::TNumEdit(QWidget *parent)
    : QLineEdit(parent)
    , systemBeep([] { QApplication::beep(); })
    , m_widthValidator(new NumEditWidthValidator(this))
{
    setValidator(m_widthValidator);
    setDragEnabled(false);
    applyAlignment();
    applyBorder();
    connect(this, &QLineEdit::textChanged, this, [this] {
        update();
        notify(OnChange);
    });
}

TNumEdit::~TNumEdit() = default;

double TNumEdit::parseValue(const QString &text)
{
    // Values from 1e18 up are written in scientific form ("-1,5E18"): that
    // form is read as a whole, so the box reads the number it wrote.
    static const QRegularExpression scientific(QStringLiteral("^(-?[0-9]+)(?:(.)([0-9]*))?E([+-]?[0-9]+)$"));
    if (const QRegularExpressionMatch m = scientific.match(text);
        m.hasMatch() && (!m.hasCaptured(2) || m.captured(2) == QString(decimalSeparator()))) {
        bool ok = false;
        const double value = QLocale::c().toDouble(m.captured(1) + QLatin1Char('.') + m.captured(3) + QLatin1Char('0') + QLatin1Char('e') + m.captured(4),
                                                   &ok);
        if (!ok || !std::isfinite(value))
            throw core::ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        return value;
    }
    const QChar separator = decimalSeparator();
    QString work = QStringLiteral("0");
    bool hasSeparator = false;
    for (const QChar c : text) {
        if (c == separator) {
            if (!hasSeparator) {
                work += c;
                hasSeparator = true;
            }
        } else if (c.unicode() >= '0' && c.unicode() <= '9') {
            work += c;
        }
    }
    double value = 0;
    if (!core::tryStrToFloat(work, value))
        throw core::ConversionError(QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(text));
    if (work != QLatin1String("0") && text.startsWith(QLatin1Char('-')))
        value = -value;
    return value;
}

QString TNumEdit::fixedText(double value, int decimals)
{
    return pictureText(value, decimals, false);
}

QString TNumEdit::numberText(double value, int decimals)
{
    return pictureText(value, decimals, true);
}

double TNumEdit::value() const
{
    return parseValue(text());
}

void TNumEdit::setValue(double value)
{
    if (!std::isfinite(value))
        throw core::ConversionError(QStringLiteral("A caixa numérica não mostra o valor %1.").arg(core::floatToStr(value)));
    setText(fixedText(value, m_decimals));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setTextAlignment(TAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    applyAlignment();
    if (hasFocus())
        selectAll();
}

void TNumEdit::setDecimals(int decimals)
{
    m_decimals = quint8(qBound(0, decimals, 255));
    setText(fixedText(value(), m_decimals));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setShowSeparator(bool show)
{
    if (show == m_showSeparator)
        return;
    m_showSeparator = show;
    update();
}

void TNumEdit::setBorderStyle(TBorderStyle style)
{
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    applyBorder();
}

void TNumEdit::setCtl3D(bool on)
{
    if (on == m_ctl3D)
        return;
    m_ctl3D = on;
    applyBorder();
}

QColor TNumEdit::color() const
{
    return palette().color(QPalette::Base);
}

void TNumEdit::setColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, color);
    setPalette(pal);
}

void TNumEdit::applyAlignment()
{
    Qt::Alignment flags = Qt::AlignTop;
    switch (m_alignment) {
    case TAlignment::LeftJustify:
        flags |= Qt::AlignLeft;
        break;
    case TAlignment::RightJustify:
        flags |= Qt::AlignRight;
        break;
    case TAlignment::Center:
        flags |= Qt::AlignHCenter;
        break;
    }
    setAlignment(flags);
    update();
}

void TNumEdit::applyBorder()
{
    // The styled frame is the 3-D border; the flat one is painted here.
    setFrame(m_borderStyle == TBorderStyle::Single && m_ctl3D);
    update();
}

QString TNumEdit::formattedText() const
{
    const double v = value();
    return m_showSeparator ? numberText(v, m_decimals) : fixedText(v, m_decimals);
}

QRect TNumEdit::clientArea() const
{
    if (!hasFrame())
        return rect();
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
}

QPoint TNumEdit::textMarginsForPaint() const
{
    int inset = 0;
    if (m_borderStyle == TBorderStyle::Single)
        inset = m_ctl3D ? 1 : 2;
    const int editLeftMargin = textMargins().left() + LineEditHorizontalMargin;
    return QPoint(inset + editLeftMargin, inset);
}

bool TNumEdit::textFits(const QString &candidate) const
{
    const QRect line = clientArea()
                           .marginsRemoved(textMargins())
                           .adjusted(LineEditHorizontalMargin, LineEditVerticalMargin,
                                     -LineEditHorizontalMargin, -LineEditVerticalMargin);
    // One pixel for the caret behind the last character.
    return fontMetrics().horizontalAdvance(candidate) + 1 <= line.width();
}

void TNumEdit::beep()
{
    if (systemBeep)
        systemBeep();
}

void TNumEdit::notify(const NotifyEvent &handler)
{
    if (handler)
        core::runGuarded([&] { handler(this); });
}

bool TNumEdit::wholeTextSelected() const
{
    const int selected = hasSelectedText() ? int(selectedText().size()) : 0;
    return selected == int(text().size());
}

// Focus and mouse ------------------------------------------------------------

bool TNumEdit::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Shortcuts of the window with Ctrl or Alt win over the edit box.
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            event->ignore();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TNumEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (event->reason() == Qt::MouseFocusReason)
        m_focusedByMouse = true;
    // Coming back from another window or a popup is no entry.
    if (!m_entered)
        enterControl();
    update();
}

void TNumEdit::enterControl()
{
    m_entered = true;
    core::runGuarded([this] { setText(fixedText(value(), m_decimals)); });
    notify(OnEnter);
    selectAll();
}

void TNumEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    m_focusedByMouse = false;
    const Qt::FocusReason reason = event->reason();
    const bool leftTheWindow = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
    if (!m_entered || leftTheWindow || m_refocusing) {
        update();
        return;
    }
    if (!checkRange())
        return;
    m_entered = false;
    update();
    notify(OnExit);
}

bool TNumEdit::focusNextPrevChild(bool next)
{
    // Tab out of a value outside the range keeps the focus here.
    if (m_entered && hasFocus() && !checkRange())
        return true;
    return QLineEdit::focusNextPrevChild(next);
}

bool TNumEdit::checkRange()
{
    if (m_maxValue == 0 && m_minValue == 0)
        return true;
    bool inRange = false;
    core::runGuarded([&] {
        const double v = value();
        inRange = m_minValue <= v && v <= m_maxValue;
    });
    if (inRange)
        return true;
    if (OnOutOfRange)
        notify(OnOutOfRange);
    else
        beep();
    selectAll();
    if (!hasFocus() && isVisible()) {
        m_refocusing = true;
        setFocus(Qt::OtherFocusReason);
        m_refocusing = false;
        selectAll();
    }
    return false;
}

void TNumEdit::mousePressEvent(QMouseEvent *event)
{
    const bool focusCameWithThisPress = m_focusedByMouse;
    m_focusedByMouse = false;
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && focusCameWithThisPress)
        selectAll();
}

void TNumEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        notify(OnClick);
}

void TNumEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        notify(OnDblClick);
}

// Keys -----------------------------------------------------------------------

void TNumEdit::keyPressEvent(QKeyEvent *event)
{
    const quint16 pressed = numedit::virtualKeyOf(event);
    quint16 key = pressed;
    if (OnKeyDown)
        core::runGuarded([&] { OnKeyDown(this, key, event->modifiers()); });
    if (pressed != 0 && key == 0) {
        event->accept(); // consumed by the handler
        return;
    }
    if (const std::optional<QChar> typed = numedit::typedCharacter(event)) {
        keyPressSteps(*typed);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TNumEdit::keyReleaseEvent(QKeyEvent *event)
{
    quint16 key = numedit::virtualKeyOf(event);
    if (OnKeyUp)
        core::runGuarded([&] { OnKeyUp(this, key, event->modifiers()); });
    QLineEdit::keyReleaseEvent(event);
}

void TNumEdit::keyPressSteps(QChar typed)
{
    QChar key = typed;
    if (OnKeyPress)
        core::runGuarded([&] { OnKeyPress(this, key); });
    if (isReadOnly()) {
        if (key == CopyKey)
            copy();
        return;
    }
    CurrentKey = key;
    core::runGuarded([this] {
        if (!CurrentKey.isNull())
            filterKey();
        if (CurrentKey == QLatin1Char('-'))
            toggleSign();
        if (CurrentKey == decimalSeparator())
            jumpToDecimals();
        if (!CurrentKey.isNull())
            limitDecimals();
    });
    if (!CurrentKey.isNull())
        passKeyToEdit(CurrentKey);
}

void TNumEdit::filterKey()
{
    if (CurrentKey == QLatin1Char(',') || CurrentKey == QLatin1Char('.'))
        CurrentKey = decimalSeparator();
    const char16_t c = CurrentKey.unicode();
    const bool accepted = c == 3 || c == 8 || c == 22 || c == 24 || c == u',' || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || CurrentKey == decimalSeparator();
    bool rejected = !accepted;
    if (!rejected && CurrentKey != QLatin1Char('-') && cursorPosition() == 0 && !hasSelectedText())
        rejected = value() < 0; // nothing goes in front of the minus sign
    if (!rejected && CurrentKey == decimalSeparator() && m_decimals == 0)
        rejected = true;
    if (rejected) {
        beep();
        CurrentKey = QChar();
    }
}

void TNumEdit::toggleSign()
{
    if (wholeTextSelected())
        return; // the minus replaces the selection
    const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
    const QString before = text();
    const double v = value();
    QString after = before;
    if (v > 0)
        after.prepend(QLatin1Char('-'));
    else if (v < 0)
        after.remove(0, 1);
    if (after != before)
        setText(after);
    setCursorPosition(qMax(0, caret + int(after.size() - before.size())));
    CurrentKey = QChar();
}

void TNumEdit::jumpToDecimals()
{
    const QString current = text();
    const int separatorPosition = int(current.indexOf(decimalSeparator())) + 1; // 1-based, 0: none
    const bool whole = wholeTextSelected();
    if (separatorPosition > 0 && !whole) {
        setCursorPosition(separatorPosition);
        CurrentKey = QChar();
        return;
    }
    const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
    if (!whole && caret + m_decimals < current.size()) {
        setText(current.left(caret + m_decimals));
        setCursorPosition(caret);
    }
}

void TNumEdit::limitDecimals()
{
    // Control characters (backspace, copy, cut, paste) type no digit.
    if (CurrentKey.unicode() < 32)
        return;
    const QString current = text();
    const int separatorPosition = int(current.indexOf(decimalSeparator())) + 1;
    const int caret = cursorPosition();
    if (separatorPosition == 0 || caret < separatorPosition || hasSelectedText())
        return;
    if (current.size() - separatorPosition < m_decimals)
        return;
    if (caret < current.size()) {
        setText(current.left(current.size() - 1));
        setCursorPosition(caret);
    } else {
        beep();
        CurrentKey = QChar();
    }
}

void TNumEdit::passKeyToEdit(QChar key)
{
    switch (key.unicode()) {
    case 3:
        copy();
        return;
    case 8:
        backspace();
        return;
    case 22:
        paste();
        return;
    case 24:
        cut();
        return;
    default:
        break;
    }
    QString candidate = text();
    if (hasSelectedText())
        candidate.replace(selectionStart(), selectedText().size(), key);
    else
        candidate.insert(cursorPosition(), key);
    if (candidate.size() > text().size() && !textFits(candidate)) {
        beep(); // the box does not scroll
        return;
    }
    insert(QString(key));
}

// Painting ---------------------------------------------------------------------

void TNumEdit::paintEvent(QPaintEvent *event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        if (m_borderStyle == TBorderStyle::Single && !m_ctl3D) {
            QPainter painter(this);
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        return;
    }
    paintValue();
}

void TNumEdit::paintValue()
{
    QString shown;
    try {
        shown = formattedText();
    } catch (const core::Exception &) {
        shown = text(); // not a number that fits a double: show it as typed
    }

    QPainter painter(this);
    if (hasFrame()) {
        QStyleOptionFrame option;
        initStyleOption(&option);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    }

    QRect area = clientArea();
    const QPoint origin = area.topLeft();
    if (m_borderStyle == TBorderStyle::Single && !m_ctl3D) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawRect(area.adjusted(0, 0, -1, -1));
        area.adjust(1, 1, -1, -1);
    }

    painter.setFont(font());
    const QFontMetrics metrics(font());
    const QColor textColor = isEnabled() ? palette().color(QPalette::Active, QPalette::Text)
                                         : palette().color(QPalette::Disabled, QPalette::Text);

    // Client coordinates with an exclusive right edge.
    const int left = area.left() - origin.x();
    const int right = left + area.width();
    const QPoint margins = textMarginsForPaint();
    const int width = metrics.horizontalAdvance(shown);
    int x = margins.x();
    switch (m_alignment) {
    case TAlignment::LeftJustify:
        x = margins.x();
        break;
    case TAlignment::RightJustify:
        x = right - width - margins.x() - 1;
        break;
    case TAlignment::Center:
        x = (left + right - width) / 2;
        break;
    }

    painter.setClipRect(area);
    painter.fillRect(area, palette().color(QPalette::Base));
    painter.setPen(textColor);
    painter.drawText(origin.x() + x, origin.y() + margins.y() + metrics.ascent(), shown);
}
