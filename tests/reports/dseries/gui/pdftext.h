#pragma once
// Reading report pages that were written to PDF and read back as text.

#include <QString>
#include <QStringList>

namespace vyntest {

inline QString S(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The row of the page that holds `text`, with runs of blanks made one.
inline QString LineWith(const QString& page, const QString& text) {
    for (const QString& line : page.split(QChar(u'\n')))
        if (line.simplified().contains(text)) return line.simplified();
    return {};
}

} // namespace vyntest
