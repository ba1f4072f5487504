#pragma once
// The resource summary report of one target item (소요자원 집계, RPTC01).
//
// From the item's PROJBOR rows it writes one report line per printed line:
// first the direct rows (kind letter = part letter) grouped by class letter
// and, within a group, one line per code; then the moved rows, one line each,
// grouped by their suffix ("L=M" and the like). Every group begins a page
// with a title line ("T"); a page holds at most lastLine + 1 lines, a break
// repeating the current title. The expense group ends with the lump-sum
// line, its total and the list of the items below the target that carry
// lump sums.
//
// The lines are made in memory (BuildBorReportLines) from a source of
// resource prices and item data, then written into the report table
// (WriteBorReportTable) or shown by the item view.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vyn {

class TProjInfo;

// Pieces of a trimmed resource key: part "1" class letter, "50" kind
// letter, "100" part letter, "E=L" suffix, "CODE" the code; any other part
// gives an empty text.
std::string GetGubun(const std::string& key, const std::string& part);

// A resource as the report prices it: name, size, unit and the three parts
// of its unit price in the applied price columns.
struct BorResource {
    std::string des, size, unit;
    long double la = 0, ma = 0, eq = 0;
};

// One item holding lump sums, for the list after the expense group.
struct BorLumpItem {
    std::string code;
    bool billItem = true;    // a bill item (or in no list table), else a unit-price analysis
    std::string des;         // blank when not found
    long double lumpQty = 0; // sum of its direct lump-sum rows (GL=L, GM=M, GE=E)
    // Bill items: the amounts (F_LA + F_MA + F_EQ) of the detail lines whose
    // child code is "G", with their Seq, in Seq order.
    struct Line {
        int seq = 0;
        long double amount = 0;
    };
    std::vector<Line> lines;
};

// What the builder reads besides the item's rows.
class BorReportSource {
public:
    virtual ~BorReportSource() = default;
    // letter: "L" labour (LCODE), "M" material (MCODE), "E" equipment
    // (ECODE2), "G" expense (GCODE); code padded or trimmed.
    virtual std::optional<BorResource> Resource(char letter, const std::string& code) = 0;
    // The items below the target that hold lump sums (in the order of the
    // collected sub-codes); nothing when they cannot be collected.
    virtual std::vector<BorLumpItem> LumpItems(const std::string& item) = 0;
    // The exchange-rate factor of a trimmed unit ("$", "$/TON" ...; 1 for a
    // unit that is no currency); nothing when evaluating it failed.
    virtual std::optional<long double> CurrencyFactor(const std::string& unit) {
        (void)unit;
        return 1.0L;
    }
    // Decimals a converted unit price is cut to (the project's DecPMa).
    virtual int MaterialPriceDigits() { return 0; }
};

struct BorRptRow {
    std::string key; // trimmed resource key
    long double qty = 0;
};

struct BorRptLine {
    int page = 0;
    std::string sos; // "T" on title lines
    std::string code, des, size;
    long double qty = 0;
    std::string unit;
    long double prc = 0, amt = 0;
    std::string bigo;
};

// The second pass (the moved rows): called with (0, n) when it begins over
// its n rows, then after each row with the rows done. It cannot be stopped.
using BorMovedSteps = std::function<void(int done, int total)>;

// Builds the lines of the item's rows (any order). lastLine: lines a page
// holds below its title line (at least 1). `step` is called once per row
// of the first pass; false stops the build there (the lines so far kept).
std::vector<BorRptLine> BuildBorReportLines(const std::vector<BorRptRow>& rows,
                                            BorReportSource& source, const std::string& item,
                                            int lastLine, const std::function<bool()>& step = {},
                                            const BorMovedSteps& moved = {});

// The same resources as the item view shows them (BORCODE.DBF): no pages,
// a single title line per group ("< 직  종 >" ...), totals "▶...◀", the
// lump sum "G" as a line of the expense group (quantity 1) and no lump-sum
// list; codes keep a leading "_".
std::vector<BorRptLine> BuildBorViewLines(const std::vector<BorRptRow>& rows,
                                          BorReportSource& source,
                                          const std::function<bool()>& step = {},
                                          const BorMovedSteps& moved = {});

// The source over the project's tables (ECODE2, GCODE, MCODE, LCODE in the
// applied price columns; PROJBOR of the project folder; NCODE1/NCODE2/
// HCODE2). `collect` gives the composite codes below an item (bill items
// and unit-price analyses reachable through child codes and memo
// references); unset, the lump-sum list stays empty.
class TableBorReportSource : public BorReportSource {
public:
    using Collect =
        std::function<std::optional<std::vector<std::string>>(TProjInfo&, const std::string&)>;
    TableBorReportSource(TProjInfo& project, Collect collect);
    std::optional<BorResource> Resource(char letter, const std::string& code) override;
    std::vector<BorLumpItem> LumpItems(const std::string& item) override;
    // Through the evaluator, with the project's global variables loaded
    // once (US2WON and the like).
    std::optional<long double> CurrencyFactor(const std::string& unit) override;
    int MaterialPriceDigits() override;

private:
    TProjInfo& p_;
    Collect collect_;
    bool variablesLoaded_ = false;
};

// The item's rows of the project folder's PROJBOR.DBF (or another result
// table such as PROJBOW.DBF); none without the table.
std::vector<BorRptRow> ReadBorRows(TProjInfo& project, const std::string& item,
                                   const std::string& table = "PROJBOR.DBF");

// Creates the report table folder/name (files of the name deleted first)
// and writes the lines in order; the layout memo goes into F_INIT of the
// first record. False when the table cannot be made, or (with `fault` set
// to the message's text, NumberTooWideText, and no table left) when a
// line's quantity, price or amount does not fit its field.
bool WriteBorReportTable(const std::string& folder, const std::string& name,
                         const std::vector<BorRptLine>& lines, const std::string& layoutMemo,
                         int qtyDecimals = 7, std::string* fault = nullptr);

// The table of an item view (BORCODE or BOWCODE in the work folder, files
// of the name deleted first): F_SOS, F_CODE, F_DES, F_SIZE, F_QTY (with
// qtyDecimals), F_UNIT, F_PRC, F_AMT, F_BIGO; no page, no layout. False
// when it cannot be made or a number does not fit, as WriteBorReportTable.
bool WriteBorViewTable(const std::string& folder, const std::string& name,
                       const std::vector<BorRptLine>& lines, int qtyDecimals,
                       std::string* fault = nullptr);

} // namespace vyn
