/*
 * Keeps the number as the text of the edit and nowhere else: Value parses the text, SetValue
 * clamps a number and writes it back formatted, and a change of digits, limits or separator reads
 * and rewrites it through WriteBack. Typed characters and Enter are put to NumEditKeyFilter, whose
 * verdict keyPressEvent carries out. The subclasses choose the formats through Display and
 * EnterDisplay, and gaining or losing the focus switches between the two.
 */
#pragma once
// Single-line edits that hold one number: TNumberEdit for dialog fields and
// TVq_NumberEdit for the amount fields of code entry. Header only (no moc,
// no library) so that dialogs in any GUI library can hold them.

#include "core/gui/uihelpers.h"
#include "core/numeditlogic.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace vyn {

inline const QString NumEditNoText = QStringLiteral("[No Text]");

class TNumberEditBase : public QLineEdit {
public:
    explicit TNumberEditBase(QWidget* parent = nullptr) : QLineEdit(parent) {
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The dialog-key routine treats it as a numeric edit.
        setProperty(kNumberEditProperty, true);
        // Composed (input-method) text would pass by the key filter; numbers need none.
        setAttribute(Qt::WA_InputMethodEnabled, false);
        // Nor special characters: Alt+Q (the picker) gives nothing here.
        setProperty("vynNoMunja", true);
    }

    long double Value() const { return NumEditValue(ToAscii(text()), min_, max_); }
    // The number that NumEditClamp returns is written even when it reports bad input; the error
    // message, if one is set, comes first.
    void SetValue(long double x) {
        bool bad = false;
        long double v = NumEditClamp(x, min_, max_, &bad);
        if (bad) ShowError();
        setText(QString::fromLatin1(FormatNumEdit(v, Display(), digits_).c_str()));
    }

    int Digits() const { return digits_; }
    // The old text is read back and written with the new digit count, so decimals that the new
    // form leaves out are lost.
    void SetDigits(int d) {
        d = std::clamp(d, 0, NumMaxDigits);
        if (d == digits_) return;
        digits_ = d;
        WriteBack();
    }
    long double Min() const { return min_; }
    // A minimum above the maximum is lowered to it, so the order of calls counts: to go from 0..10
    // to 20..30, SetMax(30) has to come first, or SetMin(20) would leave the minimum at 10. To
    // move below the old range, start with SetMin.
    void SetMin(long double x) {
        if (x == min_) return;
        if (x > max_) {
            Message(QStringLiteral("Min-Value has to be less than or equal to Max-Value !"));
            x = max_;
        }
        min_ = x;
        WriteBack();
    }
    long double Max() const { return max_; }
    void SetMax(long double x) {
        if (x == max_) return;
        if (x < min_) {
            Message(QStringLiteral("Max-Value has to be greater than or equal to Min-Value !"));
            x = min_;
        }
        max_ = x;
        WriteBack();
    }
    QString ErrorMessage() const { return errorMessage_; }
    void SetErrorMessage(const QString& m) { errorMessage_ = m; }
    QString FormatStr() const { return formatStr_; }
    void SetFormatStr(const QString& f) { formatStr_ = f; }

protected:
    virtual NumDisplay Display() const = 0;
    virtual NumDisplay EnterDisplay() const { return Display(); }

    // Arrows, Backspace and Ctrl combinations go straight to QLineEdit; typed characters and Enter
    // are judged by NumEditKeyFilter. Its answers are taken in order: move the focus, let
    // QLineEdit have the key, or replace the text. A message is shown after a replacement.
    void keyPressEvent(QKeyEvent* ev) override {
        QString t = ev->text();
        bool enter = ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter;
        bool typed =
            t.size() == 1 && t[0] >= QChar(' ') && !(ev->modifiers() & Qt::ControlModifier);
        if (!enter && !typed) {
            QLineEdit::keyPressEvent(ev);
            return;
        }
        char key = enter ? '\r' : (t[0].unicode() < 0x80 ? char(t[0].unicode()) : '?');
        NumEditRules rules{min_, max_, digits_, Display()};
        NumEditText now{ToAscii(text()), 0, 0};
        if (hasSelectedText()) {
            now.selStart = selectionStart();
            now.selLength = selectedText().size();
        } else {
            now.selStart = cursorPosition();
        }
        NumKeyResult r = NumEditKeyFilter(rules, now, key);
        ev->accept();
        if (r.focusNext) {
            focusNextChild();
            return;
        }
        if (r.pass) {
            QLineEdit::keyPressEvent(ev);
            return;
        }
        if (r.replace) {
            // setText drops the selection and moves the cursor to the end, so the filter's
            // selection is set after it.
            setText(QString::fromLatin1(r.after.text.c_str()));
            setSelection(r.after.selStart, r.after.selLength);
        }
        if (r.showMessage) ShowError();
    }

    // selectAll comes last because setText would clear the selection; the first typed character
    // then replaces the number.
    void focusInEvent(QFocusEvent* ev) override {
        setText(QString::fromLatin1(FormatNumEdit(Value(), EnterDisplay(), digits_).c_str()));
        QLineEdit::focusInEvent(ev);
        selectAll();
    }
    void focusOutEvent(QFocusEvent* ev) override {
        setText(QString::fromLatin1(FormatNumEdit(Value(), Display(), digits_).c_str()));
        QLineEdit::focusOutEvent(ev);
    }

    void WriteBack() { SetValue(Value()); }

private:
    // Non-ASCII characters stand as '?', one for one, so positions match.
    static std::string ToAscii(const QString& s) {
        std::string out;
        out.reserve(s.size());
        for (QChar c : s)
            out += c.unicode() < 0x80 ? char(c.unicode()) : '?';
        return out;
    }
    static void Message(const QString& m) { ShowMessage(MsgKind::Warning, Cp949FromQString(m)); }
    // NumEditNoText marks that no message was set, and errors then pass silently. The limit
    // warnings in SetMin and SetMax call Message and appear regardless.
    void ShowError() {
        if (errorMessage_ != NumEditNoText) Message(errorMessage_);
    }

    int digits_ = 0;
    long double min_ = 0;
    long double max_ = 999999999999.0L;
    QString errorMessage_ = NumEditNoText;
    QString formatStr_ = QStringLiteral("%12.0n");
};

// Thousands separators when IsComa (the default), the general format otherwise.
class TNumberEdit : public TNumberEditBase {
public:
    // The first text is written here and not in the base constructor, where Display is still pure
    // virtual.
    explicit TNumberEdit(QWidget* parent = nullptr) : TNumberEditBase(parent) { SetValue(0); }
    bool IsComa() const { return isComa_; }
    void SetIsComa(bool on) {
        if (on == isComa_) return;
        isComa_ = on;
        WriteBack();
    }

protected:
    NumDisplay Display() const override {
        return isComa_ ? NumDisplay::Separated : NumDisplay::General;
    }

private:
    bool isComa_ = true;
};

// Separated everywhere, fixed while being edited.
class TVq_NumberEdit : public TNumberEditBase {
public:
    explicit TVq_NumberEdit(QWidget* parent = nullptr) : TNumberEditBase(parent) { SetValue(0); }

protected:
    NumDisplay Display() const override { return NumDisplay::Separated; }
    NumDisplay EnterDisplay() const override { return NumDisplay::Fixed; }
};

} // namespace vyn
