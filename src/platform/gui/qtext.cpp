/*
 * Converts text between QString and CP949 through UTF-16, and paths through QFile's file name
 * encoding; text can also be checked line by line, with the first line that fails reported to the
 * user.
 */
#include "platform/gui/qtext.h"

#include "platform/cp949.h"
#include "platform/msgbox.h"

#include <QFile>

namespace vyn {

QString QStringFromCp949(const std::string& cp949) {
    std::u16string u = Cp949ToUtf16(cp949).text;
    return QString::fromUtf16(u.data(), qsizetype(u.size()));
}

std::string Cp949FromQString(const QString& text) {
    // The view carries the length, so a NUL inside the text does not cut it short.
    return Utf16ToCp949(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                            std::size_t(text.size())))
        .text;
}

int LineCp949CannotHold(const QString& text) {
    int line = 1;
    // For "가\n😀" the first piece passes, line becomes 2, and the emoji is refused, so 2 is
    // returned.
    for (const QStringView l : QStringView(text).split(u'\n')) {
        if (!Utf16ToCp949(std::u16string_view(reinterpret_cast<const char16_t*>(l.utf16()),
                                              std::size_t(l.size())),
                          Unmappable::Reject))
            return line;
        ++line;
    }
    return 0;
}

bool Cp949Storable(const QString& text) {
    const int line = LineCp949CannotHold(text);
    if (line == 0) return true;
    ShowMessage(MsgKind::Error, std::to_string(line) + "번째 줄에 저장할 수 없는 문자가 있습니다.");
    return false;
}

QString QStringFromPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

std::filesystem::path PathFromQString(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace vyn
