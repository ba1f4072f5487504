/*
 * Cuts a take-off memo into name and value lines in one forward pass, copying each piece out of
 * the given text.
 */
#include "calc/qtymemo.h"

#include "core/utils.h"

namespace vyn {

std::vector<QtyMemoLine> SplitQtyMemo(std::string_view memo, bool withBare) {
    std::vector<QtyMemoLine> lines;
    size_t pos = 0;
    while (pos < memo.size()) {
        const size_t end = memo.find("\r\n", pos);
        const std::string_view line =
            memo.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        // Steps over both bytes of CR LF; without one, pos lands on the end and this piece is the
        // last.
        pos = end == std::string_view::npos ? memo.size() : end + 2;
        if (IsBlank(line) && pos >= memo.size()) break;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            if (withBare && !IsBlank(line)) lines.push_back({std::string(line), {}, false});
            continue;
        }
        lines.push_back({std::string(line.substr(0, colon)), std::string(line.substr(colon + 1))});
    }
    return lines;
}

} // namespace vyn
