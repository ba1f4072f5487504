#pragma once
// The option dialog's work without its window: the working memo of a code
// fitted to the open projects, the choices it shows and their saving into
// the memo and the working catalogue.
//
// Choice lists (SORT, OPT1..OPT4, BIGO) are "codes|selected|": the codes
// separated by ",", the selected one counted from 1.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vyn {
class TProjInfo;
}

namespace vyn::rpt {

// The trimmed codes of the open projects by slot (slot 1 first).
using OpenProjectCodes = std::vector<std::string>;

// The comparison layout was fitted to exactly these projects in these slots
// (RPTD07: slots against PROJLIST parts 1,4,2,5,3,6).
bool RptLayoutFitsProjects(std::string_view memo, std::string_view code,
                           const OpenProjectCodes& open);
// Refits a delivered memo to the open projects: PROJ part 6 the number of
// stages, PROJLIST their codes (RPTD07 in its yearly order, its specs left
// as delivered); the stage lines (V-specs marked "P") or stage column groups
// (F-specs marked "P") of the first stages get their project's code and are
// shown, those beyond are hidden; positions are renumbered.
void RefitRptProjects(std::string& memo, std::string_view code, const OpenProjectCodes& open);
// PROJLIST part that slot i (1-based) of RPTD07 is compared with.
int RptD07ListPart(int slot);

struct RptChoice {
    std::vector<std::string> codes;
    std::vector<std::string> captions;
    int selected = 0; // index into codes
    bool enabled() const { return codes.size() > 1; }
};

// Captions of sort, option and remark codes (an unknown code: empty).
std::string RptSortCaption(std::string_view code);
std::string RptOptionCaption(std::string_view code);
std::string RptBigoCaption(std::string_view code, std::string_view reportCode);
// The codes of a choice list value, upper case: the stored form
// "count|selected|code1|code2|...|" (every part after the selection), or "code1,code2|selected|" as
// some layouts written by earlier versions hold them.
std::vector<std::string> RptChoiceCodes(std::string_view value);
// The code chosen in a choice list key (part 2 counts the codes from 1); a
// value that is no list counts as it stands (trimmed); "" when none.
std::string ChosenRptOption(std::string_view memo, std::string_view key);

// The items of a choice list key ("SORT", "OPT1".., "BIGO"); no codes when
// the key is empty.
RptChoice ReadRptChoice(std::string_view memo, std::string_view key, std::string_view reportCode);

// What the dialog holds for one code.
struct RptOptionState {
    std::string code; // upper case
    std::string memo; // the working memo
    int nF = 1, nV = 1, nColumns = 1;

    // "P_RPTA01_" style prefix (orientation letter and RPTNAME characters 2-9)
    std::string Prefix() const;
    // RPTNAME from character 10.
    std::string Name() const;
    // The printed column items joined by "/".
    std::string FieldList() const;
    // The print range edits for the selected sort code.
    std::array<std::string, 2> PrintScopeEdits() const;
};

// The dialog's choices written back by a save.
struct RptOptionInput {
    std::string name;         // the name edit
    int sort = -1, bigo = -1; // selected items (-1 keep)
    std::array<int, 4> options{-1, -1, -1, -1};
    std::string printStart, printEnd;       // range edits
    std::array<int, 4> margins{8, 0, 4, 4}; // top, bottom, left, right
};

// What the option dialog hands the builders besides the memo (set before
// every build).
struct RptBuildChoices {
    bool autoTotal = true;     // "호표 계 자동출력" (RPTB03, RPTB10, RPTB14, RPTB15)
    bool facilityCode = false; // "VYN 코드 대신 시설코드로 출력"
    bool zeroExcluded = true;  // "수량이 0인 ... 출력 제외" (RPTB14..RPTB16)
    std::string workTypeCode;  // chosen bill work type (RPTB14..RPTB16)
    int workTypeFirstSeq = 0, workTypeLastSeq = 0;
    int priceBookDecimals = 3; // RPTA03 price-book columns
    std::string priceBookFormat = "#,###.000";
};
RptBuildChoices& RptBuildOptions();
// The number format of a decimals count 0..3 ("#,###" .. "#,###.000").
std::string RptDecimalsFormat(int decimals);
// Which of the dialog's switches a code shows.
bool RptShowsAutoTotal(std::string_view code);
bool RptShowsFacilityCode(std::string_view code);
bool RptNeedsWorkType(std::string_view code);
// The work type the dialog's "공종 선택" asks of the bill browser (its unit
// fills it at start-up): done false when nothing was chosen.
struct RptWorkTypeChoice {
    bool done = false;
    std::string code;
    int firstSeq = 0, lastSeq = 99999;
};
std::function<RptWorkTypeChoice(TProjInfo& project)>& RptWorkTypeBrowser();

// Prepares the working memo of the code for the project (algorithm of the
// dialog's preparation): false after the message.
bool PrepareRptOption(RptOptionState& state, std::string_view code, const OpenProjectCodes& open,
                      const std::string& syscomDir, const std::string& workDir);
// Writes the input and the project's keys into the memo (no file written).
void ApplyRptOption(RptOptionState& state, const RptOptionInput& input, const TProjInfo& project);
// The material list's five price-book column pairs (specs 5..14) named
// after the project's publications; a pair without one is named
// "[물가지없음]" and left out (noted under BOOKSOUT); a pair an earlier
// fitting left out comes back once the project names it, after the printed
// column before it; the printed columns of specs 1..16 are then numbered
// from 1 in their order, the left-out ones after them.
void FitPriceBookColumns(std::string& memo, const std::array<std::string, 5>& publications);

// Writes the print range for the selected sort code into PRINTSCOPE.
void ApplyRptPrintScope(std::string& memo, std::string_view start, std::string_view end);

} // namespace vyn::rpt
