#pragma once
// The construction budget statement without its widgets: the work table of
// one project (RKSBY.DBF for the KOPEC form RPTB09, RKSBY2.DBF for the KEPCO
// form RPTB11) seeded from SYSCOM, its information file, the level sums
// (a change of a line's amount moves the lines of lower level above it),
// the applied codes that take an amount from the project's bill, and the
// report table the two budget reports print (RptDbCreate).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/catalog.h"
#include "core/vyntable.h"

namespace vyn {

class TProjInfo;

inline constexpr const char* BudgetNoneName = "  * 없음 *";
inline constexpr int BudgetCodeWidth = 17; // F_CS
inline constexpr int BudgetCostWidth = 13; // F_COST, whole won

// An amount as the statement's messages name it ("10,000,000,000,000").
std::string BudgetAmountText(double amount);

// "RKSBY" for RPTB09, "RKSBY2" for every other code; the report code in any case.
std::string BudgetWorkName(const std::string& reportCode);
// "RptB09If.dbf" for RPTB09, "RptB11If.dbf" otherwise.
std::string BudgetSeedName(const std::string& reportCode);
bool IsKopecBudget(const std::string& reportCode);
// Grid rows under the header: 48 for RPTB09, 50 otherwise.
int BudgetGridRows(const std::string& reportCode);

// The work table's structure (tag "SEQ" unique on "Str(F_SEQ,6)").
TableDef BudgetWorkDefinition(const std::string& workName);

// The [Information] section of RKSBY.INI / RKSBY2.INI.
struct BudgetInfo {
    std::string title1, title2; // 공사명1, 공사명2
    double rate = 0;            // 낙찰률
    std::string date;           // 작성일, "YYYY-MM-DD"
    std::string writer;         // 작성자
    std::string reviewer1;      // 검토자1
    std::string reviewer2;      // 검토자2
    std::string scope = "T";    // ReportScope (the KEPCO form's applied-code scope)
};
// The file in the folder of the work table named workName.
std::filesystem::path BudgetInfoPath(const std::filesystem::path& folder,
                                     const std::string& workName);
// Reads the file; false when there is none, `info` then holds the blank
// form ("공사정보를 입력하십시오!", rate 0). A rate that is no number reads 100.
bool ReadBudgetInfo(const std::filesystem::path& folder, const std::string& workName,
                    BudgetInfo& info);
// Writes every key but the scope; WriteBudgetScope writes the scope alone.
bool WriteBudgetInfo(const std::filesystem::path& folder, const std::string& workName,
                     const BudgetInfo& info);
bool WriteBudgetScope(const std::filesystem::path& folder, const std::string& workName,
                      const std::string& scope);
// The rate as plain decimal text ("87.745", "100").
std::string BudgetRateText(double rate);

// One line of the work table.
struct BudgetLine {
    uint32_t rec = 0;
    int seq = 0;
    int level = 0;
    bool adds = true; // F_SUM is not "*"
    std::string item;
    double cost = 0;
    bool prot = false;
    std::string code; // F_CS, trimmed
    std::string bigo;
};

// The value and name an applied code finds.
struct BudgetCodeValue {
    std::string name;
    double value = 0;
    bool found = false;
};

// The applied code's amount from the project's bill (both bill tables back
// on their records afterwards). KOPEC form: "item.PART" or "item.Seq.PART",
// PART one of MA, LA, EQ, TOT (another part gives 0 under the found name).
// KEPCO form: a child code; the first line of the scope's item using it, or
// with scope "T" the sum over the first such line of every item (the name
// of the last). Not found: BudgetNoneName and 0; an empty code: "" and 0.
BudgetCodeValue LookupBudgetCode(TProjInfo& project, const std::string& reportCode,
                                 const std::string& scope, const std::string& code);

// The applied code made from a browser key (item code padded to 12, then
// the Seq for a line) and a part (1 material, 2 labour, 3 expense, 4 total).
// False, with `code` left empty, when it would not fit the 17 characters of
// F_CS: a cut code would read 0 without a word.
bool ComposeBudgetCode(const std::string& key, int part, std::string& code);

// The work table of one statement and its lines in Seq order.
class TBudget {
public:
    enum class OpenResult { Ok, NoSeed, Failed };
    // Opens the work table of the report code in `folder`, creating it (and
    // seeding it from seedFolder) when missing: made whole with its rows and
    // index beside and put in place as one set, so that a cut leaves no
    // table (the next open makes it again) or the whole one. A table of an older
    // structure (no F_BIGO) is rebuilt beside with its rows and put in
    // place. NoSeed: the seed table is missing (nothing was created).
    OpenResult Open(const std::filesystem::path& folder, const std::string& reportCode,
                    const std::filesystem::path& seedFolder);
    // After Open answered Failed: the path of the file that failed, a line
    // break and the reason (CP949); empty otherwise.
    const std::string& FailureText() const { return failure_; }
    void Close();
    // Empties the work table and copies every seed line (amount 0). False
    // when that failed: FailureText() then names the file and the reason
    // (empty when the failure was said already).
    [[nodiscard]] bool Seed();
    // Re-reads the lines from the table.
    bool Load();

    std::vector<BudgetLine> lines;
    const std::string& WorkName() const { return work_; }
    const std::string& ReportCode() const { return code_; }
    int IndexOfSeq(int seq) const;

    // Stores the amount of line i and applies the level sums: every line of
    // lower level above it (walking up, each found line lowering the level)
    // moves by new - old, unless the line does not add ("*") or is of level
    // 1. Answers the indices whose amount changed, line i first. All of them
    // are stored or none: an amount or a level sum that does not fit F_COST
    // is refused with the bad-number message (`typed`, else the amount, and
    // the level sum's line when that is what does not fit), nothing written
    // and none answered; a write or a sync the table refuses takes back the
    // lines written and reads the lines again, so `lines` holds what the
    // table holds, and answers none (the amount, and a code going with it,
    // not kept).
    std::vector<int> SetAmount(int i, double value, const std::string& typed = {});
    // The line's name, remark or applied code stored; a write the table
    // refuses is told (the file and the reason) and the line keeps what the
    // table holds.
    bool SetItem(int i, const std::string& text);
    bool SetBigo(int i, const std::string& text);
    bool SetCode(int i, const std::string& code);

private:
    // The failed step's status (a refused put or commit, or the row not read).
    xbase::Status WriteLine(const BudgetLine& line);
    // `line` written as line i and kept; a refusal told.
    bool StoreLine(int i, const BudgetLine& line);
    // The work table CopySeedLines fills: the open one, emptied first once
    // the seed could be opened (its hold and release say their failures),
    // or a new one made in a private folder (its hold and release told in
    // failure_ alone: no box names that folder).
    enum class SeedInto { OpenTable, MadeAside };
    // Appends a work line for every seed line to `work` (held for the run).
    bool CopySeedLines(TVynTable& work, SeedInto into);
    // Makes the seeded work table with its SEQ tag in `dir`; false with
    // failure_ set.
    bool MakeSeededTable(const std::string& dir);
    TVynTable table_;
    std::filesystem::path folder_, seedPath_;
    std::string code_, work_;
    std::string failure_;
};

// The report table of RPTB09 or RPTB11: deletes an earlier one of that name
// in the project's report folder, creates it from the layout memo, writes
// the information keys into the memo (TITLE1, TITLE2, DATE with "." for
// "-", RATE, MAN1, MAN2, MAN3) and appends one record per work line in Seq
// order (F_NUM from 1, F_ITEM, F_COST, F_BIGO), written out before it
// answers. False after a message (a refused write or sync names the file).
bool RptDbCreate(const std::filesystem::path& projectFolder, const std::string& reportCode,
                 const std::string& fileName, std::string& layoutMemo, const BudgetInfo& values);

} // namespace vyn
