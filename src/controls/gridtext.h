#pragma once
// CP949 <-> QString for the grid family: table data and layout captions are
// CP949 bytes, the widgets show UTF-16.

#include <QRect>
#include <QString>
#include <string>
#include <string_view>

class QPainter;

namespace vyn {

QString GridFromCp949(std::string_view bytes);
// Characters CP949 cannot hold become '?'.
std::string GridToCp949(const QString& text);

// One line of text in a cell, left-aligned after `indent` pixels and
// centred vertically; the caller clips to the cell. Cheaper than the
// wrapping QPainter::drawText(QRect, ...), which lays the text out first.
void GridDrawText(QPainter& p, const QRect& cell, const QString& text, int indent = 2);

} // namespace vyn
