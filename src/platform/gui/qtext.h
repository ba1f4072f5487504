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

QString QStringFromPath(const std::filesystem::path& path);
std::filesystem::path PathFromQString(const QString& path);

} // namespace vyn
