#include "reports/framework/rptsearch.h"

#include <cmath>
#include <cstdlib>

#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "reports/framework/rptmemo.h"

namespace vyn::rpt {

namespace {

// Finds `needle` in `hay` starting on character boundaries only.
bool ContainsDbcs(std::string_view hay, std::string_view needle) {
    if (needle.empty()) return true;
    for (size_t i = 0; i + needle.size() <= hay.size();) {
        if (hay.compare(i, needle.size(), needle) == 0) return true;
        i += static_cast<unsigned char>(hay[i]) >= 0x81 ? 2 : 1;
    }
    return false;
}

bool ParseNumber(std::string_view text, double& value) {
    std::string s(text);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return false;
    const char* start = s.c_str() + b;
    char* end = nullptr;
    value = std::strtod(start, &end);
    return end != start && *end == '\0';
}

bool ParseInteger(std::string_view text, long long& value) {
    std::string s(text);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return false;
    const char* start = s.c_str() + b;
    char* end = nullptr;
    value = std::strtoll(start, &end, 10);
    return end != start && *end == '\0';
}

} // namespace

std::vector<RptSearchItem> RptSearchItems(std::string_view memo) {
    std::vector<RptSearchItem> items;
    const int nF = GetRptFieldInt(1, GetRptInfoValue(memo, kFieldCount), 1);
    for (int n = 1; n <= nF && n <= kMaxFSpecs; ++n) {
        const std::string spec = GetRptInfoValue(memo, FSpecKey(n));
        if (spec.empty()) continue;
        if (GetRptFieldInt(kFLine, spec, 1) >= kExcludedLine) continue;
        RptSearchItem item;
        item.text = GetRptField(kFItemName, spec, "");
        if (GetRptFieldInt(kFGroupSize, spec, 1) >= 2)
            item.text += "_" + GetRptField(kFItemTitle, spec, "");
        item.field = GetRptField(kFField, spec, "");
        items.push_back(std::move(item));
    }
    return items;
}

char RptSearchKind(TVynTable& table, std::string_view field) {
    if (!table.Active()) return 0;
    int f = table.Data().FieldIndex(field);
    if (f < 0) return 0;
    switch (table.Data().Field(f).type) {
    case 'N':
    case 'F':
    case 'Y':
        return 'N';
    case 'B':
        return 'M'; // the older tables' binary memo
    case 'I':
        return 'I';
    case 'C':
        return 'C';
    case 'M':
        return 'M';
    default:
        return 0;
    }
}

bool CheckRptSearchText(char kind, std::string_view text) {
    if (kind == 'N') {
        double v = 0;
        if (!ParseNumber(text, v)) {
            ShowMessage(MsgKind::Warning, "실수형 항목입니다. 숫자만 검색가능합니다.");
            return false;
        }
    } else if (kind == 'I') {
        long long v = 0;
        if (!ParseInteger(text, v)) {
            ShowMessage(MsgKind::Warning, "정수형 항목입니다. 정수만 검색가능합니다.");
            return false;
        }
    }
    return true;
}

void PositionRptSearch(TVynTable& table, int currentPage) {
    table.GoTop();
    if (currentPage == 0) return;
    xbase::Table& d = table.Data();
    int f = d.FieldIndex("F_PAGE");
    if (f < 0) return;
    while (!table.Eof() && d.GetInteger(f) <= currentPage)
        table.Skip();
}

bool FindRptValue(TVynTable& table, std::string_view field, char kind, std::string_view text,
                  bool fromCurrent) {
    xbase::Table& d = table.Data();
    const int f = d.FieldIndex(field);
    double number = 0;
    long long integer = 0;
    const std::string needle = UpperAscii(text);
    bool usable =
        f >= 0 && (kind == 'C' || kind == 'M' || (kind == 'N' && ParseNumber(text, number)) ||
                   (kind == 'I' && ParseInteger(text, integer)));
    if (usable) {
        if (!fromCurrent) table.GoTop();
        for (; !table.Eof(); table.Skip()) {
            bool match = false;
            if (kind == 'N') {
                match =
                    std::fabs(d.GetDouble(f) - number) <= 1e-9 * std::max(1.0, std::fabs(number));
            } else if (kind == 'I') {
                match = d.GetInteger(f) == integer;
            } else {
                std::string value;
                if (kind == 'M')
                    xbase::Ignore(d.ReadMemo(f, value)); // a memo that cannot be read matches nothing
                else
                    value = d.GetString(f);
                match = ContainsDbcs(UpperAscii(value), needle);
            }
            if (match) return true;
        }
    }
    ShowMessage(MsgKind::Information, "찾는 내용이 없습니다.");
    table.GoTop();
    return false;
}

} // namespace vyn::rpt
