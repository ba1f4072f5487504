/*
 * Tests number entry from the pure functions up to the widgets. Formatting, parsing and the key
 * filter are checked as tables, with no window needed. The filter gets the rules, the text with
 * its selection and one key, and answers whether the key may pass or what text and selection
 * should take its place. The widget tests then repeat the main paths with real focus and key
 * events, where message boxes are captured by the fixture and the display changes as the focus
 * comes and goes.
 */
#include "controls/numedit.h"
#include "core/gui/munjawindow.h"
#include "support/testutil.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace vyn;

namespace {

TEST(NumEditFormat, Table) {
    // General ignores the digit count and shows the number as short as it is, while the other two
    // kinds pad or round to it. Halves round away from zero, so -1234567.125 with 2 digits ends in
    // .13, and rounding carries over, as in 999.995 to 1000.00. A value that rounds to zero loses
    // its minus sign. Digit counts above 18 are cut to 18.
    struct Case {
        long double x;
        NumDisplay kind;
        int digits;
        const char* want;
    } cases[] = {
        {0, NumDisplay::Separated, 0, "0"},
        {1234.5L, NumDisplay::Separated, 2, "1,234.50"},
        {1234.5L, NumDisplay::General, 2, "1234.5"},
        {1234.5L, NumDisplay::Separated, 3, "1,234.500"},
        {1234.5L, NumDisplay::Fixed, 3, "1234.500"},
        {-1234567.125L, NumDisplay::Separated, 2, "-1,234,567.13"},
        {999.995L, NumDisplay::Fixed, 2, "1000.00"},
        {-0.001L, NumDisplay::Separated, 2, "0.00"},
        {0.1, NumDisplay::General, 0, "0.1"}, // from a double: no binary tail
        {0.1, NumDisplay::Fixed, 18, "0.100000000000000000"},
        {999999999999.0L, NumDisplay::Separated, 0, "999,999,999,999"},
        {100, NumDisplay::General, 0, "100"},
        {0.00001L, NumDisplay::General, 0, "0.00001"},
        {1e20L, NumDisplay::General, 0, "1E20"},
        {5, NumDisplay::Separated, 25, "5.000000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumEdit(c.x, c.kind, c.digits), c.want)
            << double(c.x) << " digits " << c.digits;
}

TEST(NumEditParse, Table) {
    // The whole text has to be a number, otherwise the result is 0: "1a" does not read as 1.
    // Commas and outer blanks are ignored, and digits may be absent on one side of the point but
    // not on both.
    struct Case {
        const char* text;
        long double want;
    } cases[] = {
        {"1,234.5", 1234.5L},
        {" 12 ", 12},
        {"-7", -7},
        {"abc", 0},
        {"1a", 0},
        {"", 0},
        {"-", 0},
        {".", 0},
        {"1-2", 0},
        {"1.2.3", 0},
        {".5", 0.5L},
        {"-.5", -0.5L},
        {"1.", 1},
        {"--1", 0},
        {"1,000,000", 1e6L},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseNumber(c.text), c.want) << c.text;
    EXPECT_EQ(NumEditValue("abc", 5, 10), 5); // no number reads as 0, then Min
    EXPECT_EQ(NumEditValue("", -5, 10), 0);
    EXPECT_EQ(NumEditValue("1,234", 0, 100), 100);
}

// (rules, text, selection, key) -> pass or the replaced text and selection.
TEST(NumEditKeyFilter, Table) {
    // Each rule set gives the minimum, the maximum, the allowed decimals and the display kind. A
    // minus is accepted only where the minimum is below zero, and a separator only where decimals
    // are allowed.
    NumEditRules plain{0, 999999999999.0L, 0, NumDisplay::Separated};
    NumEditRules neg{-50, 100, 0, NumDisplay::Separated};
    NumEditRules dec1{0, 1000, 1, NumDisplay::Separated};
    NumEditRules small{1, 99, 0, NumDisplay::Separated};
    NumEditRules dec2{0, 9999, 2, NumDisplay::Separated};
    struct Case {
        const char* name;
        NumEditRules rules;
        const char* text;
        // Text and selection are those before the key. The filter judges what the key would
        // produce: in "123" a point after the 1 would give "1.23", two decimals where dec1 allows
        // one, so it is refused.
        int selStart, selLength;
        char key;
        bool pass;
        bool message;
        const char* replaced; // nullptr: text unchanged by the filter
        // The selection set by a replacement matters for the next key. A lone minus becomes "-0"
        // with the 0 selected, so typing 7 gives "-7". A value out of range becomes the limit with
        // all of it selected: "-5" plus "1" would be -51, so "-50" is shown with selection 0 to 3.
        int newSelStart, newSelLength;
    } cases[] = {
        {"digit", plain, "12", 2, 0, '3', true, false, nullptr, 0, 0},
        {"letter refused", plain, "12", 2, 0, 'a', false, false, nullptr, 0, 0},
        {"comma refused", plain, "12", 2, 0, ',', false, false, nullptr, 0, 0},
        {"backspace passes", plain, "12", 2, 0, '\b', true, false, nullptr, 0, 0},
        {"minus refused with Min 0", plain, "", 0, 0, '-', false, false, nullptr, 0, 0},
        {"minus alone", neg, "", 0, 0, '-', false, false, "-0", 1, 1},
        {"digit after minus", neg, "-0", 1, 1, '7', true, false, nullptr, 0, 0},
        {"second minus", neg, "-7", 2, 0, '-', false, false, nullptr, 0, 0},
        {"minus not first", neg, "7", 1, 0, '-', false, false, nullptr, 0, 0},
        {"minus replacing selection", neg, "-7", 0, 2, '-', false, false, "-0", 1, 1},
        {"below Min shows Min", neg, "-5", 2, 0, '1', false, true, "-50", 0, 3},
        {"separator alone", dec1, "", 0, 0, '.', false, false, "0.0", 2, 1},
        {"second decimal digit", dec1, "0.5", 3, 0, '3', false, false, nullptr, 0, 0},
        {"decimal into selection", dec1, "0.0", 2, 1, '5', true, false, nullptr, 0, 0},
        {"second separator", dec1, "1.5", 1, 0, '.', false, false, nullptr, 0, 0},
        {"separator with Digits 0", plain, "1", 1, 0, '.', false, false, nullptr, 0, 0},
        {"separator moves too many digits", dec1, "123", 1, 0, '.', false, false, nullptr, 0, 0},
        {"zero below Min 1", small, "5", 0, 1, '0', false, true, "1", 0, 1},
        {"9 into selection", small, "5", 0, 1, '9', true, false, nullptr, 0, 0},
        {"99", small, "9", 1, 0, '9', true, false, nullptr, 0, 0},
        {"999 above Max", small, "99", 2, 0, '9', false, true, "99", 0, 2},
        {"thousands in text", plain, "1,234", 5, 0, '5', true, false, nullptr, 0, 0},
        {"above Max shows separated Max", dec2, "9999", 4, 0, '9', false, true, "9,999.00", 0, 8},
        {"non-ASCII refused", plain, "1", 1, 0, '?', false, false, nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        NumKeyResult r = NumEditKeyFilter(c.rules, {c.text, c.selStart, c.selLength}, c.key);
        EXPECT_EQ(r.pass, c.pass) << c.name;
        EXPECT_EQ(r.showMessage, c.message) << c.name;
        EXPECT_EQ(r.replace, c.replaced != nullptr) << c.name;
        // The replaced text is compared only when both sides agree that there is one; a
        // disagreement has already failed on the line above.
        if (c.replaced && r.replace) {
            EXPECT_EQ(r.after.text, c.replaced) << c.name;
            EXPECT_EQ(r.after.selStart, c.newSelStart) << c.name;
            EXPECT_EQ(r.after.selLength, c.newSelLength) << c.name;
        }
    }
    // Enter inserts nothing. The filter only asks for the focus to move on, which the widget test
    // below checks with a real Return key.
    NumKeyResult enter = NumEditKeyFilter(plain, {"1", 1, 0}, '\r');
    EXPECT_TRUE(enter.focusNext);
    EXPECT_FALSE(enter.pass);
}

class NumEditWidget : public ::testing::Test {
protected:
    // Collects the texts of message boxes, so a test can check them and does not wait for somebody
    // to close a box.
    ScriptedMessages boxes;
};

TEST_F(NumEditWidget, DefaultsAndDisplay) {
    TNumberEdit e;
    EXPECT_EQ(e.text(), "0");
    EXPECT_TRUE(e.alignment() & Qt::AlignRight);
    e.SetDigits(2);
    e.SetValue(1234.5L);
    EXPECT_EQ(e.text(), "1,234.50");
    e.SetIsComa(false);
    EXPECT_EQ(e.text(), "1234.5");
    e.SetDigits(25);
    EXPECT_EQ(e.Digits(), 18);

    e.SetErrorMessage(QStringLiteral("범위를 벗어났습니다"));
    // The value 1234.5 is now above the maximum and drops to 100 without a message. SetValue(500)
    // below is a direct attempt to leave the range and does report the error.
    e.SetMax(100);
    EXPECT_TRUE(boxes.texts().empty()); // bringing the value back into range is silent
    EXPECT_EQ(e.Value(), 100);
    e.SetValue(500);
    ASSERT_EQ(boxes.texts().size(), 1u);
    // The message was set as a QString but is recorded in CP949 bytes, so the expected text has to
    // be converted before comparing.
    EXPECT_EQ(boxes.texts()[0], vyntest::Cp949(u8"범위를 벗어났습니다"));
    // A minimum above the maximum is reported and ends up equal to the maximum, 100. That makes
    // the following SetMax(50) fall below the minimum, so it is reported too and the maximum stays
    // at 100.
    e.SetMin(200);
    EXPECT_EQ(boxes.texts().back(), "Min-Value has to be less than or equal to Max-Value !");
    EXPECT_EQ(e.Min(), 100);
    e.SetMax(50);
    EXPECT_EQ(boxes.texts().back(), "Max-Value has to be greater than or equal to Min-Value !");
    EXPECT_EQ(e.Max(), 100);
}

TEST_F(NumEditWidget, TypingAndFocus) {
    QWidget form;
    auto* lay = new QVBoxLayout(&form);
    auto* vq = new TVq_NumberEdit;
    auto* e = new TNumberEdit;
    auto* next = new QLineEdit;
    lay->addWidget(vq);
    lay->addWidget(e);
    lay->addWidget(next);
    vq->SetDigits(3);
    vq->SetValue(1234.5L);
    EXPECT_EQ(vq->text(), "1,234.500");
    // Parking the focus on the plain edit lets vq->setFocus() further down cause a real focus
    // change. That change removes the thousands separators, keeps the three decimals and selects
    // the whole text.
    next->setFocus();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    vq->setFocus();
    EXPECT_EQ(vq->text(), "1234.500");
    EXPECT_EQ(vq->selectedText(), "1234.500");

    // The minus key is refused unless the minimum is negative, so this has to come before the
    // typing.
    e->SetMin(-50);
    e->setFocus();
    e->clear();
    QTest::keyClick(e, Qt::Key_Minus);
    EXPECT_EQ(e->text(), "-0");
    EXPECT_EQ(e->selectedText(), "0");
    QTest::keyClick(e, Qt::Key_7);
    EXPECT_EQ(e->text(), "-7");
    QTest::keyClicks(e, "x");
    EXPECT_EQ(e->text(), "-7");
    EXPECT_EQ(e->Value(), -7);
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(e->text(), "-7");
}

TEST_F(NumEditWidget, AltQGivesNothingToNumbers) {
    InstallMunjaShortcut(qApp);
    QWidget form;
    auto* lay = new QVBoxLayout(&form);
    auto* vq = new TVq_NumberEdit;
    auto* text = new QLineEdit;
    lay->addWidget(vq);
    lay->addWidget(text);
    vq->SetDigits(3);
    vq->SetValue(1234.5L);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Whatever window Alt+Q opens is noted and closed.
    auto pressAltQ = [](QWidget* w) {
        bool opened = false;
        // The timer is set before the key is sent because a modal window would keep keyClick from
        // returning; the timer then fires inside that window's own event loop and closes it. If
        // nothing opens, it fires in processEvents below, while the local flag it refers to still
        // exists.
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = true;
                modal->close();
            }
        });
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Q, Qt::AltModifier);
        QApplication::processEvents();
        return opened;
    };
    // The plain edit proves that the shortcut is installed and working. Without it, no window for
    // the number edit would prove nothing.
    EXPECT_TRUE(pressAltQ(text)); // a text edit gets the picker
    EXPECT_FALSE(pressAltQ(vq));
    // Moving the focus away brings back the display with separators, and the value must have
    // survived the key.
    text->setFocus();
    EXPECT_EQ(vq->text(), "1,234.500");
    EXPECT_EQ(vq->Value(), 1234.5L);
}

} // namespace
