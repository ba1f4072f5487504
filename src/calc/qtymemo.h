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
    bool colon = true; // false: a line without ":", its whole text in name
};

// The lines at CR LF; a last piece without CR LF ends the list when it is
// blank; a line without ":" is left out unless withBare asks for it (blank
// ones never come). Names are not trimmed and may be blank.
std::vector<QtyMemoLine> SplitQtyMemo(std::string_view memo, bool withBare = false);

} // namespace vyn
