/*
 * Holds a line edit to a CP949 byte budget by converting each candidate text and measuring the
 * result. Typed input goes through the validator to ByteLimitAccepts, while text set through
 * SetCp949Text is cut to fit instead of refused. The validator asks the edit for its limit and
 * case flag at each check, so changed settings apply without a new validator.
 */
#include "controls/bytelimitedit.h"

#include "platform/cp949.h"
#include "platform/gui/qtext.h"

#include <QToolTip>
#include <QValidator>

namespace vyn {

namespace {

QString UpperAsciiQ(const QString& s) {
    QString out = s;
    for (QChar& c : out) {
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
    }
    return out;
}

class ByteLimitValidator : public QValidator {
public:
    explicit ByteLimitValidator(TByteLimitEdit* edit) : QValidator(edit), edit_(edit) {}

    State validate(QString& input, int& pos) const override {
        QString accepted;
        if (!ByteLimitAccepts(input, edit_->MaxBytes(), edit_->UpperCase(), &accepted)) {
            // Refused for its length (not for a character CP949 lacks): the
            // field says where it stops.
            if (ByteLimitAccepts(input, 0, false, nullptr)) edit_->ShowStop();
            return Invalid;
        }
        // Upper-casing swaps characters one for one, so the cursor position still fits the
        // rewritten text.
        input = accepted;
        (void)pos;
        return Acceptable;
    }

private:
    TByteLimitEdit* edit_;
};

} // namespace

bool ByteLimitAccepts(const QString& text, int maxBytes, bool upperCase, QString* accepted) {
    QString t = upperCase ? UpperAsciiQ(text) : text;
    std::u16string u16(reinterpret_cast<const char16_t*>(t.utf16()),
                       static_cast<std::size_t>(t.size()));
    auto conv = Utf16ToCp949(u16, Unmappable::Reject);
    if (!conv.exact) return false;
    // With a limit of 5, two Korean syllables and one digit (2+2+1) pass; a third syllable makes 6
    // and fails.
    if (maxBytes > 0 && conv.text.size() > static_cast<std::size_t>(maxBytes)) return false;
    if (accepted) *accepted = t;
    return true;
}

TByteLimitEdit::TByteLimitEdit(QWidget* parent, int maxBytes, bool upperCase)
    : QLineEdit(parent), maxBytes_(maxBytes), upper_(upperCase) {
    setValidator(new ByteLimitValidator(this));
    // The stop is shown until the text changes again.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (stopText_.isEmpty()) return;
        stopText_.clear();
        QToolTip::hideText();
    });
}

QString ByteLimitStopText(int maxBytes) {
    // Integer division rounds down: a limit of 5 is shown as 2 syllables.
    return QString::fromUtf16(u"%1바이트(한글 %2자)까지 입력할 수 있습니다.")
        .arg(maxBytes)
        .arg(maxBytes / 2);
}

void TByteLimitEdit::ShowStop() {
    stopText_ = ByteLimitStopText(maxBytes_);
    QToolTip::showText(mapToGlobal(QPoint(0, height())), stopText_, this);
}

void TByteLimitEdit::SetMaxBytes(int maxBytes) {
    maxBytes_ = maxBytes;
    // Setting the text again cuts what the field already holds to the new limit.
    if (maxBytes_ > 0) SetCp949Text(Cp949Text());
}

void TByteLimitEdit::SetUpperCase(bool on) {
    upper_ = on;
    if (upper_) setText(UpperAsciiQ(text()));
}

std::string TByteLimitEdit::Cp949Text() const {
    return Cp949FromQString(text());
}

void TByteLimitEdit::SetCp949Text(std::string_view cp949) {
    std::string s(cp949);
    // Cut while still in bytes; upper-casing ASCII afterwards cannot change the byte count.
    if (maxBytes_ > 0 && s.size() > static_cast<std::size_t>(maxBytes_)) s = CutBytes(s, maxBytes_);
    QString q = QStringFromCp949(s);
    if (upper_) q = UpperAsciiQ(q);
    setText(q);
}

} // namespace vyn
