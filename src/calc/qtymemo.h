#pragma once
// The named quantities of a take-off code (QCODE's F_QTYMEMO): one line per
// name, NAME ":" VALUE, each ending in CR LF, written by the take-off
// calculation. Every reader splits them here.

#include <string>
#include <string_view>
#include <vector>

namespace vyn {

struct QtyMemoLine {
    std::string name;  // the text before the first ":", as it stands
    std::string value; // the text after it, as it stands
};

// The lines at CR LF; a last piece without CR LF ends the list when it is
// blank; a line without ":" is left out. Names are not trimmed and may be
// blank.
std::vector<QtyMemoLine> SplitQtyMemo(std::string_view memo);

} // namespace vyn
