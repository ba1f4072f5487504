#include "controls/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace vyn {

QFont VynFixedFont(int pointSize) {
    static const bool haveNanum =
        QFontDatabase::families().contains(QStringLiteral("NanumGothicCoding"));
    QFont f;
    if (haveNanum) {
        f = QFont(QStringLiteral("NanumGothicCoding"));
    } else {
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    }
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(pointSize > 0 ? pointSize : 9);
    return f;
}

} // namespace vyn
