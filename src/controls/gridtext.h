#pragma once
// CP949 <-> QString for the grid family: table data and layout captions are
// CP949 bytes, the widgets show UTF-16.

#include <QString>
#include <string>
#include <string_view>

namespace vyn {

QString GridFromCp949(std::string_view bytes);
// Characters CP949 cannot hold become '?'.
std::string GridToCp949(const QString& text);

} // namespace vyn
