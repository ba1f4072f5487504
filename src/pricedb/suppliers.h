#pragma once
// Suppliers (CMPYINFO) and their links to material classes (CMPYRELA).
// Links numbered 99 or less come with the price databases and are replaced
// at every registration; the user's own links are numbered above 99.

#include <string>
#include <vector>

namespace vyn {

class TVynTable;

// The class key of a material's standard code: its first six characters,
// blank-padded to 12.
std::string SupplierClassKey(const std::string& standardCode);

struct TSupplierLink {
    std::string coCode;
    int seq = 0;
    uint32_t recno = 0;
};
// The links of a class in key order (soft seek, while F_CODE is the key).
std::vector<TSupplierLink> ReadSupplierLinks(TVynTable& rela, const std::string& classKey);

// The F_SEQ of a new user link after `selectedCode`'s link (or after the
// class's last link): above 99, unused in the class, sorting directly after
// the selected user link where there is room.
int NextUserLinkSeq(const std::vector<TSupplierLink>& links, const std::string& selectedCode);

enum class LinkResult { Added, AlreadyLinked, NoCode, Failed };
// Links the chosen supplier to the class: a class without links, or whose
// first link is a blank placeholder, takes it with F_SEQ 0; a supplier
// already linked is refused; otherwise a user link (NextUserLinkSeq).
LinkResult AddSupplierLink(TVynTable& rela, const std::string& classKey,
                           const std::string& chosenCode, const std::string& selectedCode);
// Deletes the class's link of the supplier (trimmed codes compared).
bool DeleteSupplierLink(TVynTable& rela, const std::string& classKey, const std::string& coCode);

// One row of the suppliers of a material.
struct TSupplierRow {
    std::string code, name, tel, addr, zip, fax, owner, bigo;
    uint32_t recno = 0;
};
// The linked suppliers found in CMPYINFO, in link order; links whose
// supplier is missing give blank rows at the end; no links: one blank row.
std::vector<TSupplierRow> RelatedSuppliers(TVynTable& rela, TVynTable& info,
                                           const std::string& classKey);

// Adds or changes a supplier. Add: a code already present is refused
// ("동일한 코드가 존재합니다."). Mod: the current row is written.
struct TSupplier {
    std::string code, name, owner, addr, zip, tel, fax, bigo;
};
bool SaveSupplier(TVynTable& info, const TSupplier& s, bool add, std::string* message);
TSupplier CurrentSupplier(TVynTable& info);

} // namespace vyn
