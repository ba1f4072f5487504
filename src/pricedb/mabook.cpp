/*
 * Builds the texts of the material price comparison sheet from codes, settings and prices. Most
 * functions are plain conversions that keep no state; GetCompany also moves the two tables it is
 * given, and CanShowMaterialBook may show a warning.
 */
#include "pricedb/mabook.h"

#include <cctype>
#include <cstdlib>

#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "pricedb/mpsprice.h"

namespace vyn {

// Positions in the code count from 1: book 1, region 2, mark 4, delivery 5 to 6, and 7 choosing
// the kind of mark. In "AB01051" the mark is 1 with 1 in position 7, so 수수료포함, and the delivery
// number is 5. A code that is too short leaves the affected texts empty.
TSlotDetails DecodeEntryCode(const std::string& e, const std::string& slotName) {
    TSlotDetails d;
    auto at = [&](size_t n) { return n <= e.size() ? e.substr(n - 1, 1) : std::string(); };
    const std::string d2 = at(4), d5 = at(7);
    const std::string d34 = e.size() >= 6 ? e.substr(4, 2) : std::string();
    if (d2 == "1" || d2 == "2") {
        if (d5 == "1" || d5 == "3")
            d.mark = d2 == "1" ? "수수료포함" : "수수료별도";
        else
            d.mark = d2 == "1" ? "[대리점]" : "[공장도]";
    }
    const std::string n = Trim(d34);
    // Only pure digits are converted, and numbers outside 1 to 29 leave the delivery empty.
    if (!n.empty() && n.find_first_not_of("0123456789") == std::string::npos) {
        const int k = std::atoi(n.c_str());
        if (k >= 1 && k <= 29) d.delivery = MpsDeliveryName(k);
    }
    const std::string region = at(2);
    if (!region.empty() &&
        std::string("ABCDEFGHIJKLMN").find(char(std::toupper((unsigned char)region[0]))) !=
            std::string::npos) {
        const std::string name = Trim(slotName);
        const std::string books = "가격정보|물가정보|거래가격|물가자료|유통물가";
        if (!name.empty() && books.find(name) != std::string::npos)
            d.area = MpsRegionName(region, 'N');
        else
            d.area = MpsBookName(at(1), 'N', region);
    }
    return d;
}

std::string CodeSystemText(const std::string& code, const std::string& standard,
                           const std::string& facility, const std::string& facility1) {
    if (IsBlank(code)) return "";
    std::string out;
    if (TrimRight(code) == TrimRight(standard))
        out = "[표준코드체계]";
    else if (!IsBlank(standard))
        out = " [표준코드.." + TrimRight(standard) + "]";
    else
        out = "[사용자코드]";
    // The facility part is added on its own, so one footer can carry both a standard-code and a
    // facility-code remark.
    if (IsBlank(facility1) && !IsBlank(facility))
        out += " [사용자코드]";
    else if (!IsBlank(facility1) && TrimRight(facility1) != TrimRight(facility))
        out += " [시설코드.." + TrimRight(facility1) + "]";
    else if (!IsBlank(facility1))
        out += " [시설코드체계]";
    return out;
}

std::string GetCompany(const std::string& standard, TVynTable& links, TVynTable& suppliers) {
    std::string out = "<관련업체없음> ";
    if (!EnsureTableOpen(links) || !EnsureTableOpen(suppliers)) return out;
    links.SetOrder(1);
    suppliers.SetOrder(1);
    std::string cls = standard.substr(0, std::min<size_t>(6, standard.size()));
    cls.resize(6, ' ');
    std::string key = cls;
    key.resize(12, ' ');
    // The class padded with blanks sorts before its full codes, so the soft seek lands on the
    // first link of the class or beyond it; the next check tells which.
    links.Engine().SeekSoft(key);
    if (links.Eof() || links.Data().GetString("F_CODE").substr(0, 6) != cls) return out;
    std::string co = TrimRight(links.Data().GetString("F_COCODE"));
    co.resize(std::max<size_t>(co.size(), 12), ' ');
    if (!suppliers.Engine().SeekExact(co)) return out;
    return Trim(suppliers.Data().GetString("F_CONAME")) + Trim(suppliers.Data().GetString("F_TEL"));
}

std::string SlotTitle(int slot, const std::string& name, const std::array<int, 5>& order) {
    // With the order {3, 1, 2, 0, 0}, slot 1 stands second and gets "(2)".
    for (int k = 1; k <= 5; ++k)
        if (order[size_t(k - 1)] == slot) return "(" + std::to_string(k) + ")" + Trim(name);
    return Trim(name);
}

std::string AppliedPriceTitle(int rule) {
    return std::string("적용단가(") +
           (rule == 1   ? "최저값"
            : rule == 3 ? "최고값"
                        : "중간값") +
           ")";
}

std::string SheetPriceText(double value) {
    std::string s = FixedText(value, 3, true);
    // Zeros are stripped only behind a decimal point, or 1,200 would lose its own. 1,234.500
    // becomes 1,234.5 and 1,200.000 becomes 1,200.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

bool CanShowMaterialBook(const TProjInfo& p) {
    if (IsBlank(p.MaDb1)) {
        ShowMessage(MsgKind::Warning, "설정된 DB가 없습니다.", "경고");
        return false;
    }
    for (const std::string* n : {&p.MaName1, &p.MaName2, &p.MaName3, &p.MaName4, &p.MaName5})
        if (!IsBlank(*n)) return true;
    return false;
}

} // namespace vyn
