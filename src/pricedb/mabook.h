#pragma once
// The material price comparison sheet without its widgets: the texts of a
// slot's details from its entry code, the code-system footer, the first
// related supplier, the titles.

#include <array>
#include <string>

#include "core/vyntable.h"

namespace vyn {

class TProjInfo;

// Details of one slot's price: the commission or agency/factory mark, the
// delivery condition and the region or book.
struct TSlotDetails {
    std::string mark, delivery, area;
};
// From the entry code (book letter, region letter, entry number) of slot
// `slotName`.
TSlotDetails DecodeEntryCode(const std::string& entry, const std::string& slotName);

// The code-system footer of a material: code, standard code, facility code
// and the catalogue facility code it comes from.
std::string CodeSystemText(const std::string& code, const std::string& standard,
                           const std::string& facility, const std::string& facility1);

// "<관련업체없음> ", or the first supplier linked to the class of the
// standard code: its name followed by its telephone.
std::string GetCompany(const std::string& standard, TVynTable& links, TVynTable& suppliers);

// "(k)" + name, k the first position of the condition order naming slot n
// (the name alone when the order does not name it).
std::string SlotTitle(int slot, const std::string& name, const std::array<int, 5>& order);
// "적용단가(최저값)" / "(최고값)" / "(중간값)" by the rule.
std::string AppliedPriceTitle(int rule);
// Thousands separators, up to 3 decimals, trailing zeros and point removed.
std::string SheetPriceText(double value);

// The sheet's settings: false after "설정된 DB가 없습니다." with no database,
// false silently with no slot name.
bool CanShowMaterialBook(const TProjInfo& project);

} // namespace vyn
