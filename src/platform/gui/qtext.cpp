#include "platform/gui/qtext.h"

#include "platform/cp949.h"

#include <QFile>

namespace vyn {

QString QStringFromCp949(const std::string& cp949) {
    std::u16string u = Cp949ToUtf16(cp949).text;
    return QString::fromUtf16(u.data(), qsizetype(u.size()));
}

std::string Cp949FromQString(const QString& text) {
    return Utf16ToCp949(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                            std::size_t(text.size())))
        .text;
}

QString QStringFromPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

std::filesystem::path PathFromQString(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace vyn
