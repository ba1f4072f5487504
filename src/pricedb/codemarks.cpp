/*
 * Keeps a set of marked codes and turns a Shift+click into the run of codes between the clicked
 * row and the anchor. Toggle and Add store the padded key and let Settle move the anchor; Range
 * replaces the marks with what WalkCodeRange reports. The walk relies on a grid ordered by
 * ascending code.
 */
#include "pricedb/codemarks.h"

#include "core/codescheme.h"
#include "core/utils.h"

namespace vyn {

namespace {

std::string Key(const std::string& code) {
    std::string k = TrimRight(code);
    k.resize(std::max<size_t>(k.size(), CodeWidth), ' ');
    return k;
}

std::string RowCode(TVynTable& grid, const char* field) {
    return Key(grid.Data().FieldIndex(field) < 0 ? std::string() : grid.Data().GetString(field));
}

} // namespace

void WalkCodeRange(TVynTable& grid, const std::string& anchorIn,
                   const std::function<void(const std::string&)>& add) {
    const std::string anchor = Key(anchorIn);
    const std::string clicked = RowCode(grid, "F_CODE");
    const uint32_t here = grid.RecNo();
    if (anchor > clicked) {
        // Codes rise downward, so the first one above the anchor ends the walk, even when no row
        // holds the anchor itself.
        for (; !grid.Eof(); grid.Skip(1)) {
            std::string c = RowCode(grid, "F_CODE");
            if (c > anchor) break;
            add(c);
        }
    } else if (anchor < clicked) {
        while (true) {
            std::string c = RowCode(grid, "F_CODE");
            if (c < anchor) break;
            add(c);
            if (!grid.Skip(-1) || grid.Bof()) break;
        }
    } else {
        add(clicked);
    }
    grid.Go(here);
}

void TCodeMarks::Settle() {
    if (codes_.size() == 1) anchor_ = *codes_.begin();
}

bool TCodeMarks::Toggle(const std::string& code) {
    const std::string k = Key(code);
    const bool marked = codes_.erase(k) == 0;
    if (marked) codes_.insert(k);
    Settle();
    return marked;
}

void TCodeMarks::Add(const std::string& code) {
    codes_.insert(Key(code));
    Settle();
}

bool TCodeMarks::Has(const std::string& code) const {
    return codes_.count(Key(code)) != 0;
}

void TCodeMarks::Range(TVynTable& grid, const char* field) {
    if (!grid.Active() || grid.Eof()) return;
    const std::string clicked = RowCode(grid, field);
    if (IsBlank(clicked)) return;
    if (codes_.empty()) {
        Toggle(clicked);
        return;
    }
    const std::string anchor = anchor_;
    codes_.clear();
    // The first Add leaves a single code in the set, so Settle moves anchor_ to the clicked row
    // and the next Shift+click measures from there.
    WalkCodeRange(grid, anchor, [this](const std::string& c) { Add(c); });
}

} // namespace vyn
