/*
 * Tests the numeric edit box TNumEdit from its text conversions up to real key and mouse input.
 * The static functions are checked first, without a window; then a fixture puts the box beside a
 * plain edit and counts beeps, entries and exits through the box's callbacks. Input goes through
 * QTest, so focus changes, the key filter and the events run as they do for a user. The format
 * settings, with decimal comma and thousand point, are set once for the whole program, and the
 * expected texts depend on them.
 */
#include "casename.h"
#include "numedit/NumEdit.h"

#include "core/errors.h"
#include "core/exceptionhandler.h"
#include "core/formatsettings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

// Widgets need a QApplication, and there may be only one at a time, so it is made once before the
// first test and destroyed after the last.
class QtEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Static because QApplication keeps references to argc and argv, which must stay valid as
        // long as it exists.
        static int argc = 1;
        static char name[] = "numedit_test";
        static char *argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
        // Brazilian settings, whatever the machine says.
        core::formatSettings().decimalSeparator = QLatin1Char(',');
        core::formatSettings().thousandSeparator = QLatin1Char('.');
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

// The variable exists for its initialiser, which registers the environment before the tests start.
// googletest takes ownership of the object, so it is not deleted here.
const auto *const qtEnvironment = testing::AddGlobalTestEnvironment(new QtEnvironment);

// A window with the numeric edit first in tab order and a plain edit after it.
class NumEditTest : public testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(240, 90);
        auto *layout = new QVBoxLayout(window.get());
        edit = new TNumEdit(window.get());
        edit->setObjectName(QStringLiteral("NumEdit1"));
        // A fixed size keeps the click positions and the room for digits the same in all tests
        // that do not resize the box.
        edit->setFixedSize(200, 24);
        other = new QLineEdit(window.get());
        layout->addWidget(edit);
        layout->addWidget(other);
        // The box calls this in place of the system sound, which makes a refused key countable.
        edit->systemBeep = [this] { ++beeps; };
        edit->OnExit = [this](QObject *) { ++exits; };
        edit->OnEnter = [this](QObject *) { ++enters; };
        window->show();
        window->activateWindow();
        // Focus arrives only in an active window, so without this wait the focus checks would
        // depend on timing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Each test starts with the box unfocused. The counters are cleared after this step,
        // because showing the window may already have moved the focus through the box.
        other->setFocus(Qt::OtherFocusReason);
        beeps = exits = enters = 0;
    }

    // A test's handler captures its local variables by reference, so it must not stay installed
    // after the test.
    void TearDown() override { core::setExceptionHandler({}); }

    // An ASSERT ends only the function it stands in: if the focus fails here, the calling test
    // records the failure and goes on.
    void enterEdit()
    {
        edit->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(edit->hasFocus());
    }

    // Focused box holding text, caret at caret (or the whole text selected).
    void prepare(const QString &text, int caret, int decimals = 2)
    {
        // The order matters: changing the decimals rewrites the text, and so does entering the
        // box. Setting the text after both leaves it exactly as given, even when it is not in
        // fixed form.
        edit->setDecimals(decimals);
        enterEdit();
        edit->setText(text);
        if (caret < 0)
            edit->selectAll();
        else
            edit->setCursorPosition(caret);
        // Beeps from the preparation do not count towards the test.
        beeps = 0;
    }

    // Sends one click per character, so the key filter sees them singly. Characters have to exist
    // in Latin-1.
    void type(const QString &keys)
    {
        for (const QChar c : keys)
            QTest::keyClick(edit, c.toLatin1());
    }

    std::unique_ptr<QWidget> window;
    // Both edits belong to window as their parent and are deleted with it.
    TNumEdit *edit = nullptr;
    QLineEdit *other = nullptr;
    int beeps = 0;
    int exits = 0;
    int enters = 0;
};

// Parsing and number texts ----------------------------------------------------

struct ParseCase
{
    const char *text;
    double value;
};

// The rules behind the cases: the first comma is the decimal separator and later ones are dropped,
// so "12,34,56" gives 12.3456; points and other characters are skipped, so "1.234,5x" gives
// 1234.5; a minus counts only as the first character, so "1-2" is 12 and "x-3" is 3. Text without
// digits is 0.
class ParseValueTest : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseValueTest, ReadsDigitsFirstSeparatorAndLeadingMinus)
{
    EXPECT_DOUBLE_EQ(TNumEdit::parseValue(QString::fromUtf8(GetParam().text)), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseValueTest,
                         testing::Values(ParseCase {"1.234,5x", 1234.5}, ParseCase {"-1.234", -1234},
                                         ParseCase {"1-2", 12}, ParseCase {"", 0}, ParseCase {",,.", 0},
                                         ParseCase {"-", 0}, ParseCase {"abc", 0},
                                         ParseCase {"12,34,56", 12.3456}, ParseCase {" 1 2 ", 12},
                                         ParseCase {"-0,5", -0.5}, ParseCase {"x-3", 3}),
                         [](const testing::TestParamInfo<ParseCase> &info) { return casename::fromText(info.param.text); });

TEST(NumEditText, NumberWithTooManyDigitsIsAConversionError)
{
    // 400 nines exceed the range of a double, about 1.8e308. The result is an exception, not
    // infinity.
    EXPECT_THROW(TNumEdit::parseValue(QString(400, QLatin1Char('9'))), core::ConversionError);
}

struct FormatCase
{
    double value;
    int decimals;
    // The form without thousand separators, which the box holds while it is edited.
    const char *fixed;
    // The form with thousand separators, as shown when the box has no focus.
    const char *number;
};

class FormatTest : public testing::TestWithParam<FormatCase>
{
};

// The forms differ only in the thousand separators. Rounding follows the number of decimals, so
// 1234567.891 with none becomes 1234568, while 1.5e20 turns scientific in both forms and ignores
// the two decimals asked for.
TEST_P(FormatTest, FixedAndNumberForms)
{
    const FormatCase &c = GetParam();
    EXPECT_EQ(TNumEdit::fixedText(c.value, c.decimals), QString::fromUtf8(c.fixed));
    EXPECT_EQ(TNumEdit::numberText(c.value, c.decimals), QString::fromUtf8(c.number));
}

INSTANTIATE_TEST_SUITE_P(Values, FormatTest,
                         testing::Values(FormatCase {1234.5, 2, "1234,50", "1.234,50"},
                                         FormatCase {-1234.5, 2, "-1234,50", "-1.234,50"},
                                         FormatCase {0, 0, "0", "0"},
                                         FormatCase {1234567.891, 0, "1234568", "1.234.568"},
                                         FormatCase {0.5, 3, "0,500", "0,500"},
                                         FormatCase {1.5e20, 2, "1,5E20", "1,5E20"}),
                         [](const testing::TestParamInfo<FormatCase> &info) { return casename::fromNumber(info.param.value) + "_" + std::to_string(info.param.decimals) + "Decimals"; });

// Values the fixed form cannot hold are written in scientific form and read
// back as the same number, never as its digits run together ("1E18" is not
// 118).
class LargeValueTest : public testing::TestWithParam<double>
{
};

// Compares with exact equality: the text must carry enough digits to restore the same double. It
// does so for the static functions and for a box, where the value passes through the text.
TEST_P(LargeValueTest, ReadsBackWhatItWrites)
{
    const double value = GetParam();
    // With and without decimals, since the fixed form of a value depends on them.
    for (const int decimals : {0, 2}) {
        const QString fixed = TNumEdit::fixedText(value, decimals);
        EXPECT_EQ(TNumEdit::parseValue(fixed), value) << fixed.toStdString();
        TNumEdit edit;
        edit.setDecimals(decimals);
        edit.setValue(value);
        EXPECT_EQ(edit.value(), value) << edit.text().toStdString();
        edit.setDecimals(decimals + 1); // rewrites the text from the value
        EXPECT_EQ(edit.value(), value) << edit.text().toStdString();
    }
}

// 999999999999999872 is 1e18 - 128, the nearest double below 1e18, so the list covers both sides
// of that value; the largest double marks the upper end.
INSTANTIATE_TEST_SUITE_P(Values, LargeValueTest,
                         testing::Values(1e18, -1e18, 1.5e18, 123456789012345678901.0, -2.5e20,
                                         9.87654321012345678e25, 1e300, std::numeric_limits<double>::max(),
                                         999999999999999872.0),
                         [](const testing::TestParamInfo<double> &info) { return casename::fromNumber(info.param); });

TEST(NumEditText, ValuesTheBoxCannotShowAreRefused)
{
    TNumEdit edit;
    // A known value first, to show that a refused one leaves the box as it was.
    edit.setValue(12);
    for (const double value : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_THROW(edit.setValue(value), core::ConversionError);
        EXPECT_EQ(edit.value(), 12);
    }
    // Text that only looks like a power of ten is read as before.
    EXPECT_EQ(TNumEdit::parseValue(QStringLiteral("Peso 1E2 kg")), 12);
}

// Entry, exit and painting ---------------------------------------------------

TEST_F(NumEditTest, CreatedWithTwoDecimalsRightAlignedAndSeparators)
{
    TNumEdit fresh;
    EXPECT_EQ(fresh.decimals(), 2);
    EXPECT_EQ(fresh.textAlignment(), TNumEdit::TAlignment::RightJustify);
    EXPECT_TRUE(fresh.showSeparator());
    // Minimum and maximum both at 0 mean that no limits apply; the range cases below rely on this.
    EXPECT_EQ(fresh.minValue(), 0);
    EXPECT_EQ(fresh.maxValue(), 0);
}

TEST_F(NumEditTest, UnfocusedShowsFormattedValueAndEntrySelectsFixedText)
{
    edit->setValue(1234.5);
    EXPECT_EQ(edit->formattedText(), QStringLiteral("1.234,50"));
    edit->setShowSeparator(false);
    EXPECT_EQ(edit->formattedText(), QStringLiteral("1234,50"));
    edit->setShowSeparator(true);

    // Without focus the text stays as set, with its thousand point and single decimal. Entry then
    // parses it to 1234.5 and rewrites it as 1234,50.
    edit->setText(QStringLiteral("1.234,5"));
    // The plain edit is last in the tab order, so Tab wraps round to the box.
    QTest::keyClick(other, Qt::Key_Tab);
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("1234,50"));
    EXPECT_EQ(enters, 1);
}

TEST_F(NumEditTest, DecimalsRewriteTheTextAtOnce)
{
    edit->setValue(2.5);
    edit->setDecimals(0);
    EXPECT_EQ(edit->text(), QStringLiteral("3")); // halves round away from zero
    edit->setDecimals(3);
    // The new text is made from the 3 shown before, not from the original 2.5: digits lost to
    // fewer decimals do not come back.
    EXPECT_EQ(edit->text(), QStringLiteral("3,000"));
}

TEST_F(NumEditTest, AlignmentChangeKeepsTheWholeTextSelectedWhenFocused)
{
    edit->setValue(7);
    enterEdit();
    edit->setTextAlignment(TNumEdit::TAlignment::Center);
    // The mask leaves out the vertical part of the alignment, which is not under test.
    EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(edit->selectedText(), edit->text());
}

TEST_F(NumEditTest, ReturningFromAnotherWindowIsNoNewEntry)
{
    enterEdit();
    // Not in fixed form on purpose: a new entry would rewrite it as 12,30.
    edit->setText(QStringLiteral("12,3"));
    QWidget popupWindow;
    popupWindow.show();
    popupWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&popupWindow));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(edit->hasFocus());
    // The one entry is that of enterEdit(); losing and regaining the active window adds neither an
    // entry nor an exit.
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(edit->text(), QStringLiteral("12,3")); // not rewritten
}

struct RangeCase
{
    double minValue;
    double maxValue;
    double value;
    // Whether Tab may leave the box with this value. A refusal means one beep, no exit event and
    // the whole text selected.
    bool leaves;
};

class NumEditRangeTest : public NumEditTest, public testing::WithParamInterface<RangeCase>
{
};

TEST_P(NumEditRangeTest, TabLeavesOnlyWithAValueInRange)
{
    const RangeCase &c = GetParam();
    edit->setMinValue(c.minValue);
    edit->setMaxValue(c.maxValue);
    enterEdit();
    edit->setValue(c.value);
    // Clears the selection made on entry, so that the selection found later must come from the
    // refused exit.
    edit->setCursorPosition(0);
    beeps = 0;
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(other->hasFocus(), c.leaves);
    EXPECT_EQ(edit->hasFocus(), !c.leaves);
    EXPECT_EQ(exits, c.leaves ? 1 : 0);
    EXPECT_EQ(beeps, c.leaves ? 0 : 1);
    if (!c.leaves) {
        EXPECT_EQ(edit->selectedText(), edit->text());
    }
}

// The bounds themselves are allowed, as 10 in 1 to 10 shows. With both at 0 nothing is checked, so
// -99999 passes. One bound other than 0 switches both on: with 5 and 0, the value 5 is above the
// maximum and 0 below the minimum, so neither can leave.
INSTANTIATE_TEST_SUITE_P(Bounds, NumEditRangeTest,
                         testing::Values(RangeCase {1, 10, 11, false}, RangeCase {1, 10, 10, true},
                                         RangeCase {1, 10, 0.5, false}, RangeCase {0, 0, -99999, true},
                                         RangeCase {5, 0, 5, false}, RangeCase {5, 0, 0, false}),
                         [](const testing::TestParamInfo<RangeCase> &info) { return casename::fromNumber(info.param.value) + "_In_" + casename::fromNumber(info.param.minValue) + "_" + casename::fromNumber(info.param.maxValue); });

TEST_F(NumEditTest, OutOfRangeEventReplacesTheBeep)
{
    int outOfRange = 0;
    QObject *sender = nullptr;
    // With a handler assigned the box stays silent, yet it still keeps the focus and raises no
    // exit event: the handler replaces the sound, not the refusal.
    edit->OnOutOfRange = [&](QObject *s) {
        ++outOfRange;
        sender = s;
    };
    edit->setMinValue(1);
    edit->setMaxValue(10);
    enterEdit();
    edit->setValue(11);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(outOfRange, 1);
    EXPECT_EQ(sender, edit);
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(exits, 0);
}

TEST_F(NumEditTest, OutOfRangeValueTakesTheFocusBackFromAClick)
{
    edit->setMinValue(1);
    edit->setMaxValue(10);
    enterEdit();
    edit->setValue(11);
    // A click gives the plain edit the focus first, unlike Tab, so the box has to take it back. By
    // the time the click returns it has done so, with the text selected and no exit reported.
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("11,00"));
}

TEST_F(NumEditTest, FailingExitHandlerGoesToTheExceptionHandlerAndFocusMoves)
{
    QString reported;
    // The handler receives an exception_ptr, so it has to rethrow it to get at the message.
    core::setExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const core::Exception &e) {
            reported = e.message();
        }
    });
    // Thrown inside Qt's event handling, where an exception must not pass through; the box hands
    // it to the core handler. The focus change is not undone by it.
    edit->OnExit = [](QObject *) { throw core::ConversionError(QStringLiteral("'2,5' is not a valid integer value")); };
    enterEdit();
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(reported, QStringLiteral("'2,5' is not a valid integer value"));
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(NumEditTest, ClickSelectsAllOnlyWhenTheBoxHadNoFocus)
{
    edit->setValue(1234.5);
    // The first click brings the focus and counts as an entry, so the text is rewritten and
    // selected as a whole.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(20, 12));
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("1234,50"));

    edit->repaint(); // the edit box lays its text out when it paints
    // The box already has the focus, so this click only places the caret. The text is
    // right-aligned, and six pixels from the edge puts the caret behind the last digit.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 6, 12));
    EXPECT_FALSE(edit->hasSelectedText());
    EXPECT_EQ(edit->cursorPosition(), edit->text().size());
}

// Painting -------------------------------------------------------------------

struct InkBounds
{
    // -1 means that no dark pixel was found; the paint test checks for this before using the
    // bounds.
    int left = -1;
    int right = -1;
};

// Horizontal extent of the dark pixels inside the client area.
InkBounds inkIn(const QImage &image, const QRect &area)
{
    InkBounds bounds;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            // One dark pixel settles a column, hence the break. left is set by the first such
            // column, and right moves on with each further one.
            if (qGray(image.pixel(x, y)) < 100) {
                if (bounds.left < 0)
                    bounds.left = x;
                bounds.right = x;
                break;
            }
        }
    }
    return bounds;
}

struct AlignCase
{
    TNumEdit::TAlignment alignment;
};

class NumEditPaintTest : public NumEditTest, public testing::WithParamInterface<TNumEdit::TAlignment>
{
};

TEST_P(NumEditPaintTest, UnfocusedValueIsPaintedAtTheAlignedPosition)
{
    edit->setTextAlignment(GetParam());
    edit->setValue(1234.5);
    // With focus the box would hold the fixed text 1234,50, while the width measured below is that
    // of 1.234,50.
    ASSERT_FALSE(edit->hasFocus());
    const QImage image = edit->grab().toImage();
    const QRect area = edit->clientArea();
    const InkBounds ink = inkIn(image, area);
    ASSERT_GE(ink.left, 0) << "nothing painted";

    const int textWidth = edit->fontMetrics().horizontalAdvance(QStringLiteral("1.234,50"));
    const QPoint margins = edit->textMarginsForPaint();
    int expectedLeft = 0;
    switch (GetParam()) {
    case TNumEdit::TAlignment::LeftJustify:
        expectedLeft = area.left() + margins.x();
        break;
    case TNumEdit::TAlignment::RightJustify:
        // Counted back from the right edge. With a width of 196, a text of 50 and a margin of 2,
        // the text starts 196 - 50 - 2 - 1 = 143 pixels into the area.
        expectedLeft = area.left() + area.width() - textWidth - margins.x() - 1;
        break;
    case TNumEdit::TAlignment::Center:
        // Centring uses the full width of the area and leaves the margins out.
        expectedLeft = area.left() + (area.width() - textWidth) / 2;
        break;
    }
    // Glyphs sit a pixel or two inside their advance.
    EXPECT_NEAR(ink.left, expectedLeft, 3);
    EXPECT_NEAR(ink.right, expectedLeft + textWidth, 3);
}

INSTANTIATE_TEST_SUITE_P(Alignments, NumEditPaintTest,
                         testing::Values(TNumEdit::TAlignment::LeftJustify, TNumEdit::TAlignment::RightJustify,
                                         TNumEdit::TAlignment::Center),
                         [](const testing::TestParamInfo<TNumEdit::TAlignment> &info) { return std::string(info.param == TNumEdit::TAlignment::LeftJustify ? "LeftJustify" : info.param == TNumEdit::TAlignment::RightJustify ? "RightJustify"
                                                                                                                                                                                                                              : "Center"); });

TEST_F(NumEditTest, TextMarginsFollowTheBorder)
{
    // The x value is the border's share plus a constant margin. The share is 1 at the start, so
    // subtracting it yields the constant against which the next states are measured: 2 without the
    // 3-D look, 0 without a border.
    const int editMargin = edit->textMarginsForPaint().x() - 1;
    EXPECT_EQ(edit->textMarginsForPaint(), QPoint(1 + editMargin, 1));
    edit->setCtl3D(false);
    EXPECT_EQ(edit->textMarginsForPaint(), QPoint(2 + editMargin, 2));
    edit->setBorderStyle(TNumEdit::TBorderStyle::None);
    EXPECT_EQ(edit->textMarginsForPaint(), QPoint(editMargin, 0));
}

// Key filter -----------------------------------------------------------------

struct KeyCase
{
    const char *name;
    const char *text;
    // Counts characters from 0, as expectedCaret does.
    int caret; // -1: whole text selected
    int decimals;
    const char *keys;
    const char *expected;
    int expectedCaret;
    int expectedBeeps;
};

class NumEditKeyTest : public NumEditTest, public testing::WithParamInterface<KeyCase>
{
};

TEST_P(NumEditKeyTest, TypedKeys)
{
    const KeyCase &c = GetParam();
    prepare(QString::fromUtf8(c.text), c.caret, c.decimals);
    type(QString::fromUtf8(c.keys));
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.expected));
    EXPECT_EQ(edit->cursorPosition(), c.expectedCaret);
    EXPECT_EQ(beeps, c.expectedBeeps);
}

// With both decimals filled, a digit replaces the one after the caret: 12,34 at caret 4 and a 5
// give 12,35. At the end there is nothing to replace, so it beeps. A separator typed into 123456
// after the 12 keeps two decimals and cuts the rest, giving 12,34; where one exists already, the
// caret just jumps behind it. A minus toggles the sign wherever the caret is, and the caret moves
// along with its digit, from 2 to 3 in -12,5. On zero it is dropped without a beep.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumEditKeyTest,
    testing::Values(KeyCase {"PointBecomesComma", "1234", 4, 2, ".", "1234,", 5, 0},
                    KeyCase {"NoSeparatorWithoutDecimals", "12", 2, 0, ",", "12", 2, 1},
                    KeyCase {"FullDecimalsReplaceLastDigit", "12,34", 4, 2, "5", "12,35", 5, 0},
                    KeyCase {"FullDecimalsAtEndBeep", "12,34", 5, 2, "5", "12,34", 5, 1},
                    KeyCase {"SeparatorJumpsToDecimals", "12,34", 0, 2, ",", "12,34", 3, 0},
                    KeyCase {"SeparatorCutsExtraDigits", "123456", 2, 2, ",", "12,34", 3, 0},
                    KeyCase {"NothingBeforeTheMinus", "-5", 0, 2, "7", "-5", 0, 1},
                    KeyCase {"MinusAtEndMakesPositive", "-5", 2, 2, "-", "5", 1, 0},
                    KeyCase {"MinusMakesNegativeCaretStays", "12,5", 2, 2, "-", "-12,5", 3, 0},
                    KeyCase {"MinusOnZeroIsDiscarded", "0,00", 2, 2, "-", "0,00", 2, 0},
                    KeyCase {"MinusReplacesWholeSelection", "0,00", -1, 2, "-", "-", 1, 0},
                    KeyCase {"LettersAreRefused", "12", 2, 2, "a", "12", 2, 1},
                    KeyCase {"DigitsAppend", "", 0, 2, "12,345", "12,34", 5, 1},
                    KeyCase {"SeparatorReplacesWholeSelection", "7", -1, 2, ",5", ",5", 2, 0}),
    [](const testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

// A key that types a character the box refuses types nothing with Alt or
// Meta held either (Alt+V, the habit from "&Visualiza", in the preview's page
// box).
TEST_F(NumEditTest, ModifiersDoNotLetRefusedCharactersIn)
{
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {Qt::Key_V, Qt::AltModifier},
        {Qt::Key_X, Qt::AltModifier},
        {Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier},
        {Qt::Key_Q, Qt::MetaModifier},
        {Qt::Key_Z, Qt::AltModifier | Qt::MetaModifier},
    };
    // One box takes all the keys in turn, so a character let in by any of them would still be
    // there at the end.
    prepare(QStringLiteral("12"), 2, 0);
    for (const Case &c : cases)
        QTest::keyClick(edit, c.key, c.modifiers);
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    EXPECT_EQ(edit->value(), 12);
}

TEST_F(NumEditTest, MinusReplacingTheSelectionReadsAsZero)
{
    prepare(QStringLiteral("0,00"), -1);
    type(QStringLiteral("-"));
    // A lone minus is an allowed step while typing a negative number, so it has to be readable as
    // a value.
    EXPECT_EQ(edit->value(), 0);
}

TEST_F(NumEditTest, BackspaceInAFullDecimalPartDeletes)
{
    prepare(QStringLiteral("12,34"), 5);
    // The limit on decimals concerns typed digits; deleting must pass the filter, or a full box
    // could not be corrected.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("12,3"));
    EXPECT_EQ(beeps, 0);
}

TEST_F(NumEditTest, CopyInAFullDecimalPartKeepsTheDigits)
{
    // At this caret a typed digit would overwrite the 4. The shortcut must not be taken for a
    // character there.
    prepare(QStringLiteral("12,34"), 4);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("12,34"));
    EXPECT_EQ(beeps, 0);
}

struct PasteCase
{
    const char *clipboard;
    double value;
};

class NumEditPasteTest : public NumEditTest, public testing::WithParamInterface<PasteCase>
{
};

// Pasting does not go through the key filter: the text arrives unchanged, even with letters, and
// the number comes from parsing it afterwards.
TEST_P(NumEditPasteTest, PastedTextReadsAsNumber)
{
    // The whole text is selected, so the paste replaces it.
    prepare(QStringLiteral("0,00"), -1);
    QApplication::clipboard()->setText(QString::fromUtf8(GetParam().clipboard));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QString::fromUtf8(GetParam().clipboard));
    EXPECT_DOUBLE_EQ(edit->value(), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Clipboard, NumEditPasteTest,
                         testing::Values(PasteCase {"1.234,5x", 1234.5}, PasteCase {"-1.234", -1234},
                                         PasteCase {"1-2", 12}),
                         [](const testing::TestParamInfo<PasteCase> &info) { return casename::fromText(info.param.clipboard); });

TEST_F(NumEditTest, TypingStopsWhenTheTextFillsTheWidth)
{
    // The preview's page box: 34 pixels, bold 10 pt.
    edit->setFixedSize(34, 24);
    // The font is set before typing, because the room for digits is measured with it.
    QFont bold = edit->font();
    bold.setPointSize(10);
    bold.setBold(true);
    edit->setFont(bold);
    prepare(QString(), 0, 0);
    type(QStringLiteral("12345678901234567890"));
    const int typed = int(edit->text().size());
    // The exact count depends on the installed font, so the test fixes only the range and derives
    // the rest from what was accepted.
    EXPECT_GE(typed, 1);
    EXPECT_LT(typed, 20);
    // Each refused digit beeps once: if 3 fit, 17 beeps are expected.
    EXPECT_EQ(beeps, 20 - typed);
    // What stands in the box is an unbroken start of the sequence, so no later digit slipped in
    // after the first refusal.
    EXPECT_EQ(edit->text(), QStringLiteral("12345678901234567890").left(typed));
    EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), edit->width());
    // Deleting still works in a full box.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text().size(), typed - 1);
}

// Events ---------------------------------------------------------------------

TEST_F(NumEditTest, KeyDownGetsVirtualKeysAndMayConsumeThem)
{
    std::vector<std::pair<int, Qt::KeyboardModifiers>> seen;
    // The key comes by reference as a Windows virtual key code, not a Qt one: Return is 13, Page
    // Down 34, End 35 and Left 37. Setting it to 0 consumes the key.
    edit->OnKeyDown = [&](QObject *, quint16 &key, Qt::KeyboardModifiers shift) {
        if (key != 17) // Ctrl itself
            seen.emplace_back(key, shift);
        if (key == '7')
            key = 0;
    };
    prepare(QStringLiteral("1"), 1);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_PageDown);
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, '7');
    // The 7 is among the five, because it is recorded before the handler sets it to 0.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].first, 13);
    EXPECT_EQ(seen[1].first, 34);
    EXPECT_EQ(seen[2].first, 35);
    EXPECT_EQ(seen[2].second, Qt::ControlModifier);
    EXPECT_EQ(seen[3].first, 37);
    EXPECT_EQ(edit->text(), QStringLiteral("1")); // the 7 was consumed
}

TEST_F(NumEditTest, KeyPressHandlerMayChangeOrDiscardTheCharacter)
{
    // The handler runs ahead of the number filter: the letter a would be refused but is turned
    // into 1 first, and a null character is dropped silently. So a9a gives 11 without a beep.
    edit->OnKeyPress = [](QObject *, QChar &key) {
        if (key == QLatin1Char('a'))
            key = QLatin1Char('1');
        else if (key == QLatin1Char('9'))
            key = QChar();
    };
    prepare(QString(), 0);
    type(QStringLiteral("a9a"));
    EXPECT_EQ(edit->text(), QStringLiteral("11"));
    EXPECT_EQ(beeps, 0);
}

TEST_F(NumEditTest, EnterIsNoNumberKey)
{
    prepare(QStringLiteral("3"), 1);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), QStringLiteral("3"));
    // Return inserts nothing and is treated like any other character that is not part of a number.
    EXPECT_EQ(beeps, 1);
}

TEST_F(NumEditTest, WindowShortcutsWithCtrlWinOverTheBox)
{
    int zooms = 0;
    auto *zoom = new QAction(window.get());
    zoom->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // A shortcut works only once its action belongs to a widget, here the window around the box.
    window->addAction(zoom);
    QObject::connect(zoom, &QAction::triggered, [&] { ++zooms; });
    prepare(QStringLiteral("3"), 1);
    // A line edit normally claims Ctrl+Z for its own undo, so the action fires only if the box
    // gives the key up.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(zooms, 1);
    EXPECT_EQ(beeps, 0);
}

TEST_F(NumEditTest, ChangeEventFollowsTheText)
{
    int changes = 0;
    edit->OnChange = [&](QObject *) { ++changes; };
    prepare(QString(), 0);
    // Preparing the box may itself change the text, so counting starts after it.
    changes = 0;
    type(QStringLiteral("42"));
    // One event for each accepted character.
    EXPECT_EQ(changes, 2);
}

} // namespace
