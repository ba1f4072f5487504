#pragma once
// The work-unit summary report of one target item (공종물량 집계, RPTC02).
//
// From the item's PROJBOW rows (a work-item key is the nested item's code
// and one part letter) it writes one line per nested item: its name, size,
// unit, quantity (the mean of its part rows' quantities), unit amount
// (F_LA + F_MA + F_EQ of its list row) and amount. Order 1 lists the items
// by code, a new page with the title line for every first letter; any
// other order lists them in three passes, each on a new page: the bill
// items by code, the 산근 and 별표 items by their number F_TFNOS ("#.n"),
// the 호표 and 별표 items by F_TFNO ("No.n"). Items of kind J (F_TF "H",
// "D", "M", "J") are in no pass. Paging as the resource summary's: at most
// lastLine + 1 lines a page, a break repeating the title line.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "borbow/borreport.h"

namespace vyn {

class TProjInfo;

inline constexpr const char* kBowTitle = "BOW(Bill Of WORK-UNIT):공종물량집계";

// A nested item's list row.
struct BowItem {
    std::string des, size, unit;
    long double amount = 0;      // F_LA + F_MA + F_EQ
    std::string tf, tfno, tfnos; // F_TF, F_TFNO, F_TFNOS
};

class BowReportSource {
public:
    virtual ~BowReportSource() = default;
    // The list row of a bill item (NCODE2), equipment-cost item (ECODE2) or
    // unit-price analysis (HCODE2); nothing when no list holds the code.
    virtual std::optional<BowItem> Item(const std::string& code) = 0;
};

// Over the project's list tables.
class TableBowReportSource : public BowReportSource {
public:
    explicit TableBowReportSource(TProjInfo& project) : p_(project) {}
    // Each code is looked up once per source.
    std::optional<BowItem> Item(const std::string& code) override;

private:
    std::optional<BowItem> Find(const std::string& key);
    TProjInfo& p_;
    std::map<std::string, std::optional<BowItem>> items_;
};

// The report lines of the item's rows (any order). `step` is called once
// per row taken by a pass (progress; nothing stops the build).
std::vector<BorRptLine>
BuildBowReportLines(const std::vector<BorRptRow>& rows, BowReportSource& source, int order,
                    int lastLine, const std::function<void(int done, int total)>& step = {});

// The item view's lines (BOWCODE.DBF): order 1 without pages or labels, a
// title line for every first letter, codes with a leading "_" kept.
std::vector<BorRptLine> BuildBowViewLines(const std::vector<BorRptRow>& rows,
                                          BowReportSource& source);

} // namespace vyn
