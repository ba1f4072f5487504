#pragma once
// A single-line edit whose length counts CP949 bytes, as the tables store
// text: a Korean syllable counts two, a character CP949 cannot hold is
// refused, and ASCII letters can be forced to upper case. (QLineEdit's own
// maxLength counts UTF-16 units.) Input stopped at the limit is said, never
// dropped silently.

#include <QLineEdit>
#include <string>
#include <string_view>

namespace vyn {

class TByteLimitEdit : public QLineEdit {
public:
    explicit TByteLimitEdit(QWidget* parent = nullptr, int maxBytes = 0, bool upperCase = false);

    // 0 or less: no limit.
    void SetMaxBytes(int maxBytes);
    int MaxBytes() const { return maxBytes_; }
    void SetUpperCase(bool on);
    bool UpperCase() const { return upper_; }

    // The text as CP949 bytes, and set from CP949 bytes (cut to the limit,
    // never inside a character).
    std::string Cp949Text() const;
    void SetCp949Text(std::string_view cp949);

    // Typing or pasting past the limit is refused, and the field says so: a
    // tip under it names the limit (ByteLimitStopText) until the text next
    // changes. The tip's text while shown, else empty.
    QString StopText() const { return stopText_; }
    void ShowStop();

private:
    int maxBytes_ = 0;
    bool upper_ = false;
    QString stopText_;
};

// "N바이트(한글 N/2자)까지 입력할 수 있습니다."
QString ByteLimitStopText(int maxBytes);

// The check the edit applies, headless: the accepted form of `text` (upper-
// cased when asked), or false when it is too long or CP949 cannot hold it.
bool ByteLimitAccepts(const QString& text, int maxBytes, bool upperCase, QString* accepted);

} // namespace vyn
