#pragma once
// CP949 text and native paths at the edge of Qt.

#include <QString>
#include <filesystem>
#include <string>

namespace vyn {

// CP949 bytes as a QString ('?' for broken bytes).
QString QStringFromCp949(const std::string& cp949);
// A QString as CP949 bytes ('?' for what CP949 cannot hold).
std::string Cp949FromQString(const QString& text);
// The first line (1-based, lines split at "\n") holding a character CP949
// cannot hold; 0 when every line can be stored.
int LineCp949CannotHold(const QString& text);
// "N번째 줄에 저장할 수 없는 문자가 있습니다." shown for that line; false then.
bool Cp949Storable(const QString& text);

QString QStringFromPath(const std::filesystem::path& path);
std::filesystem::path PathFromQString(const QString& path);

} // namespace vyn
