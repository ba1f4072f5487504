#pragma once
// The premium statement without its widgets. Per-line percentages of the
// bill (rate lines RBOQINF1 and rate items RBOQINF2 in the project folder)
// and the premium copy of the bill (work lines BOQNAE and work items BOQMOK
// in the work folder), which the premium bill report prints.
//
// The copy is computed through its own table set: a second project object
// whose bill tables are the work tables and whose other tables are the
// project's, opened beside the project's own. Only bill items of the copy
// are computed; the project's tables are never written by the pass.

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/catalog.h"
#include "core/vyntable.h"

namespace vyn {

class TProjInfo;

// The rate lines' structure (tag CODE on "F_CODE+str(F_SEQ,5)").
TableDef RateLinesDefinition();

// f_binfo: RBOQINF1 built anew from the project's bill lines, every
// percentage 100. False when it cannot be created.
bool BuildRateLines(TProjInfo& project, const std::filesystem::path& folder);
// f_minfo: RBOQINF2 (.DBF, .FPT, .CDX) copied from the bill list table's
// files in place of the old items, the set put in place together (a failure
// or a cut leaves the old items or the new); no bill list table removes the
// items. False after the message naming the file that failed and why.
bool BuildRateItems(TProjInfo& project, const std::filesystem::path& folder);
// f_boq, f_boqMok: the empty work tables in the work folder.
bool CreatePremiumWorkTables(const std::filesystem::path& workFolder);

// The lump-sum conversion of a copied line: a child whose first character
// is none of "ABCD0123456789 F" becomes "G" with F_QINC 100; F_TUNIT "1",
// "2" or "3" is cleared unless the source child is a material ("M").
void ConvertPremiumLine(xbase::Table& line, const std::string& sourceChild);

// Which percentage of a rate line.
enum class RatePart { Ma, La, Eq };
const char* RatePartField(RatePart part);

// The commit of a typed percentage into the rate line at `rec`: blank is 0;
// a text that is no number is refused (false) after the message
// "입력[text]이 잘못되어 습니다.". When a percentage then differs from 100
// the line takes over what lies under it: a bill sub-item's own rate item
// and rate lines are deleted, otherwise the following rate lines of the
// same item with more leading dots in their name.
bool CommitRate(TVynTable& lines, TVynTable& items, uint32_t rec, RatePart part,
                const std::string& text);

struct PremiumRates {
    double ma = 100, la = 100, eq = 100; // the overall percentages
};

// The window's tables: rate lines and items in the project folder, work
// lines and items in the work folder.
class TPremium {
public:
    ~TPremium();
    // OpenRateTables: builds the rate tables that are missing, creates the
    // work tables and opens the four. False when a table cannot be made.
    bool Open(TProjInfo& project, const std::filesystem::path& projectFolder,
              const std::filesystem::path& workFolder);
    void Close();
    // C_Sbt_InitClick after the question: every table built anew.
    bool Reinitialise();
    // C_Sbt_PackClick: the four tables packed, one progress step each.
    bool Pack();
    // F_BOQBLD: the copy of the bill with the lump-sum conversion.
    bool FillWorkTables();
    // f_24calc: the copy filled, the rate rows applied and the copy computed.
    // False when the calculation listed errors (written and shown).
    bool Calc(const PremiumRates& rates);

    TVynTable RateLines, RateItems, WorkLines, WorkItems;
    TProjInfo* Project() const { return project_; }
    const std::filesystem::path& ProjectFolder() const { return folder_; }
    const std::filesystem::path& WorkFolder() const { return work_; }

private:
    bool OpenTables();
    TProjInfo* project_ = nullptr;
    std::filesystem::path folder_, work_;
};

// The window open now answers the premium bill's recalculation; false (not
// ready) when none is open.
TPremium*& CurrentPremium();
PremiumRates& CurrentPremiumRates();

} // namespace vyn
