/*
 * Expands a table of CP949 code ranges into lists of two-byte characters for a picker, loads and
 * saves the picker's last position in an INI file, and works out its next cell. The lists are
 * built once, at the first request for a group's entries, and live until the program ends, so a
 * caller may keep the reference it gets. Settings are brought into range when they are loaded but
 * written just as they are given.
 */
#include "core/munja.h"

#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"

#include <algorithm>
#include <tuple>

namespace vyn {

namespace {

// The loop in Items() simply counts upward, so a range has to stay within one lead byte: 0xA1FE to
// 0xA2A1 would also yield pairs with second bytes such as 0x00.
struct Range {
    unsigned first, last;
};

struct GroupDef {
    const char* caption;
    std::vector<Range> ranges;
};

// Codes in display order; a range holds every code from first to last.
const std::vector<GroupDef>& Groups() {
    // Callers index this list after checking against MunjaGroupCount, so the number of entries
    // must equal that constant. The first entry has no ranges because Items() supplies its texts.
    static const std::vector<GroupDef> groups = {
        {"Free Hand", {}},
        {"기 술 기 호",
         {{0xA3A1, 0xA3A1},
          {0xA3A7, 0xA3A7},
          {0xA3AC, 0xA3AC},
          {0xA3AE, 0xA3AF},
          {0xA3BA, 0xA3BB},
          {0xA3BF, 0xA3BF},
          {0xA3DE, 0xA3E0},
          {0xA3FC, 0xA3FC},
          {0xA3FE, 0xA3FE},
          {0xA1A2, 0xA1AD},
          {0xA2A5, 0xA2B0}}},
        {"괄 호 기 호",
         {{0xA3A2, 0xA3A2},
          {0xA3A8, 0xA3A9},
          {0xA3DB, 0xA3DB},
          {0xA3DD, 0xA3DD},
          {0xA3FB, 0xA3FB},
          {0xA3FD, 0xA3FD},
          {0xA1AE, 0xA1BD}}},
        {"학 술 기 호",
         {{0xA3AB, 0xA3AB},
          {0xA3AD, 0xA3AD},
          {0xA3BC, 0xA3BE},
          {0xA1BE, 0xA1C5},
          {0xA1CE, 0xA1D6},
          {0xA1EC, 0xA1FE},
          {0xA2A1, 0xA2A4},
          {0xA5D5, 0xA5D5},
          {0xA5D2, 0xA5D2},
          {0xA5D0, 0xA5D0}}},
        {"단 위 기 호",
         {{0xA3A4, 0xA3A5},
          {0xA3DC, 0xA3DC},
          {0xA1C6, 0xA1CD},
          {0xA2B4, 0xA2B6},
          {0xA7A1, 0xA7E3},
          {0xA7E5, 0xA7E6},
          {0xA7E4, 0xA7E4},
          {0xA7E7, 0xA7EF}}},
        {"일 반 기 호",
         {{0xA3A3, 0xA3A3},
          {0xA3A6, 0xA3A6},
          {0xA3AA, 0xA3AA},
          {0xA3C0, 0xA3C0},
          {0xA1D7, 0xA1EB},
          {0xA2B7, 0xA2E5}}},
        {"괘 선 조 각", {{0xA6A1, 0xA6E4}}},
        {"표제기호(1)", {{0xA8B1, 0xA8CC}, {0xA9B1, 0xA9CC}}},
        {"표제기호(2)", {{0xA8CD, 0xA8F5}, {0xA9CD, 0xA9F5}}},
        {"로 마 숫 자", {{0xA3B0, 0xA3B9}, {0xA5A1, 0xA5AA}, {0xA5B0, 0xA5B9}}},
        {"분 수/첨 자", {{0xA8F6, 0xA8FE}, {0xA9F6, 0xA9FE}}},
        {"로 마 문 자", {{0xA3C1, 0xA3DA}, {0xA3E1, 0xA3FA}}},
        {"그리스문자", {{0xA5C1, 0xA5D8}, {0xA5E1, 0xA5F8}}},
        {"라 틴 문 자", {{0xA8A1, 0xA8A4}, {0xA8A6, 0xA8A6}, {0xA8A8, 0xA8AF}, {0xA9A1, 0xA9B0}}},
        {"히 라 가 나", {{0xAAA1, 0xAAF3}}},
        {"가 타 카 나", {{0xABA1, 0xABF6}}},
        {"러시아문자", {{0xACA1, 0xACC1}, {0xACD1, 0xACF1}}},
    };
    return groups;
}

const std::vector<std::vector<std::string>>& Items() {
    static const std::vector<std::vector<std::string>> items = [] {
        std::vector<std::vector<std::string>> all;
        for (const GroupDef& g : Groups()) {
            std::vector<std::string> list;
            // The high byte goes first: 0xA3A1 becomes the bytes A3 A1.
            for (Range r : g.ranges)
                for (unsigned code = r.first; code <= r.last; ++code)
                    list.push_back({char(code >> 8), char(code & 0xFF)});
            all.push_back(std::move(list));
        }
        // Must follow the loop, which is what creates all[0], as an empty list.
        all[0] = {"'재료비 : '", "'노무비 : '", "'경  비 : '", "'소  계 : '"};
        return all;
    }();
    return items;
}

const char* const kSection = "MUNJA";

} // namespace

std::string MunjaGroupCaption(int group) {
    if (group < 0 || group >= MunjaGroupCount) return {};
    return Groups()[group].caption;
}

const std::vector<std::string>& MunjaGroupItems(int group) {
    // Static because the function returns a reference, which must outlive the call.
    static const std::vector<std::string> none;
    if (group < 0 || group >= MunjaGroupCount) return none;
    return Items()[group];
}

std::filesystem::path MunjaOptionFile() {
    return WorkDir() / "SAVEOPTION.INI";
}

MunjaOptions LoadMunjaOptions(const std::filesystem::path& file) {
    MunjaOptions o;
    TIniFile ini(file);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        TIniSave save(ini);
        ini.WriteInteger(kSection, "Group", 0);
        ini.WriteInteger(kSection, "XCODE", 0);
        ini.WriteInteger(kSection, "YCODE", 0);
        ini.WriteBool(kSection, "EXPAND", true);
        // Defaults laid down at a first use: one the file does not take
        // loses nothing of the user's, and the next use lays them down again.
        std::ignore = save.Commit();
        // The initial values of MunjaOptions equal the defaults written above, so this use and the
        // next agree whether or not the commit succeeded.
        return o;
    }
    // A stored XCODE of 12 becomes 9, so the group and the cell stay within the lists and the
    // grid.
    o.group = std::clamp(ini.ReadInteger(kSection, "Group", 0), 0, MunjaGroupCount - 1);
    o.xcode = std::clamp(ini.ReadInteger(kSection, "XCODE", 0), 0, MunjaGridSize - 1);
    o.ycode = std::clamp(ini.ReadInteger(kSection, "YCODE", 0), 0, MunjaGridSize - 1);
    o.expand = ini.ReadBool(kSection, "EXPAND", false);
    return o;
}

bool SaveMunjaOptions(const std::filesystem::path& file, const MunjaOptions& o) {
    TIniFile ini(file);
    TIniSave save(ini);
    // The chain stops at the first write that fails, and then nothing is committed.
    if (ini.WriteInteger(kSection, "Group", o.group) &&
        ini.WriteInteger(kSection, "XCODE", o.xcode) &&
        ini.WriteInteger(kSection, "YCODE", o.ycode) &&
        ini.WriteBool(kSection, "EXPAND", o.expand) && save.Commit())
        return true;
    ShowMessage(MsgKind::Error, FileWriteFailure("특수문자 설정", file));
    return false;
}

// Whether to append is decided from the cell before the move. From column 8 of row 0 the character
// is appended and the cell moves to column 9; the next press appends nothing and goes to column 0
// of row 1. In row 9 the cell still moves right, without appending, and stays at column 9. The
// snippet grid leaves col alone.
bool MunjaAppendStep(bool snippetGrid, int& col, int& row) {
    const int last = MunjaGridSize - 1;
    if (snippetGrid) {
        bool append = row != last;
        row = std::min(row + 1, last);
        return append;
    }
    bool append = row != last && col != last;
    if (col < last)
        ++col;
    else if (row < last) {
        col = 0;
        ++row;
    }
    return append;
}

} // namespace vyn
