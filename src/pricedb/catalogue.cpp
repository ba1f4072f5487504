/*
 * Small helpers for keyed tables: fixed-width keys, tolerant field reads, indexed seeks, opening
 * with index repair, scoping and stepping. OpenCatalogueTable comes first; FieldText and SeekOrder
 * cope with a closed table, whereas ScopeOrLift expects an open one.
 */
#include "pricedb/catalogue.h"

#include <algorithm>
#include <filesystem>

#include "platform/msgbox.h"

namespace vyn {

// Width counts bytes: at width 4, "AB" gains two blanks and "ABCDE" is cut to "ABCD".
std::string PadKey(std::string_view s, size_t width) {
    std::string out(s.substr(0, std::min(s.size(), width)));
    out.resize(width, ' ');
    return out;
}

// The guard is needed because substr throws when the start lies past the end.
std::string MidText(const std::string& s, size_t from, size_t count) {
    return from >= s.size() ? std::string() : s.substr(from, count);
}

std::string FieldText(TVynTable& t, std::string_view name) {
    if (!t.Active() || t.Data().FieldIndex(name) < 0) return {};
    return t.Data().GetString(name);
}

// The chosen order stays set after the seek, found or not.
bool SeekOrder(TVynTable& t, int order, const std::string& key) {
    return t.Active() && t.SetOrder(order) && t.Engine().SeekExact(key);
}

bool OpenCatalogueTable(TVynTable& t, const std::string& syscom, const char* file, SyscomTable id) {
    const std::string base = std::filesystem::path(file).stem().string();
    // Asked before the open, so it tells whether the index stood beforehand; if it did, the tags
    // are not checked.
    const bool indexed = IndexFileStands(syscom, base + ".CDX");
    if (!t.OpenTable(syscom, file, "CDX")) {
        ShowMessage(MsgKind::Warning, std::string(file) + "를 찾을 수 없습니다." + OpenFaultLine(t),
                    "확인");
        return false;
    }
    // Built while no other user has the index open (or taken as another
    // user built it meanwhile); a tag not had leaves the table closed,
    // since rows it added would be missing from the index.
    if (!indexed)
        for (const TagDef& tag : SyscomTableDefinition(id).tags) {
            xbase::Status why = xbase::Status::Ok;
            // Tags already present are kept; only absent ones are built.
            if (t.Engine().TagArea(tag.tag) > 0 ||
                CreateIndexTag(t, tag.tag, tag.key, tag.condition, &why) > 0)
                continue;
            ShowMessage(MsgKind::Warning, TableFaultText(t, why), "확인");
            t.Close();
            return false;
        }
    return true;
}

void ScopeOrLift(TVynTable& t, const std::string& low, const std::string& high) {
    t.SetOrder(1);
    t.Engine().SetScope(low, high);
    t.GoTop();
    // An empty range shows the whole table from its top instead of nothing.
    if (t.Eof()) {
        t.Engine().ClearScope();
        t.GoTop();
    }
}

// With count 5, NEXT from 5 clears next and returns 0, PREV from 1 clears prev, and a direct 3
// returns 3. A successful step does not move current; the caller must.
int StepTarget(int n, std::string_view direction, int count, int& current, bool& prev, bool& next) {
    prev = next = true;
    if (n <= 0) {
        if (direction != "PREV" && direction != "NEXT") return 0;
        n = current + (direction == "NEXT" ? 1 : -1);
        if (n > count) {
            next = false;
            return 0;
        }
        if (n < 1) {
            prev = false;
            current = 1;
            return 0;
        }
    }
    return n > count ? 0 : n;
}

} // namespace vyn
