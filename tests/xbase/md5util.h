#pragma once
// MD5 of a byte string as 32 lower-case hex digits (for comparing memo
// contents with the fixture facts).

#include <string>
#include <string_view>

namespace xbasetest {

std::string Md5Hex(std::string_view data);

} // namespace xbasetest
