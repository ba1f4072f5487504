#pragma once
// The automatic cost summary builder without its window: the sheet of named
// cost items (재료비, 노무비, 경비, their detail rows, 순공사원가, overheads,
// profit, totals), the row commands with their variable names, the
// calculation in dependency order, the "*.Jib" sheet files, the profit
// adjustment to a target total and the application of the sheet to the bill
// (calculation-basis lines of the head item and the rows of the summary
// sheet).

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vyn {

class TProjInfo;
struct AppliedJib;

// One sheet row as the builder's grid shows it (cells 1 to 10).
struct JibRow {
    std::string name;      // 1: with its indent (five blanks group, ten detail)
    std::string var;       // 2
    std::string sos;       // 3: "*" excluded from the amount calculation
    std::string formula;   // 4
    std::string rate;      // 5: percent, plain text
    std::string add;       // 6: additional amount, commas
    std::string amount;    // 7: commas
    std::string share;     // 8
    std::string tag;       // 9: MA, LA, EQ or a rate-kind abbreviation
    std::string shortName; // 10
};

// One cost item of a calculation (a sheet row with a name and a variable).
struct JibItem {
    std::string var, formula, name, shortName, sos, tag;
    int kind = 0; // 1 material, 2 labour, 3 expense, 4 excluded D row or ABC, 0 group
    double rate = 0, add = 0, amount = 0;
    bool computed = false;
    int row = 0;     // index into the sheet rows
    int billNo = -1; // filled by the application
    int billSeq = 0;
    std::string partMemo;
    int order = -1;
};

struct JibProfit {
    bool found = false;
    int row = -1;
    std::string var;
    double base = 0, rate = 0, before = 0;
};

// The input of the row editor.
struct JibRowInput {
    std::string name;
    bool excluded = false;
    std::string formula;
    double rate = 0, add = 0, amount = 0;
};

enum class JibInsert { Above, Below, Sub, AtBlank };

// Text helpers of the sheet.
std::string JibPlain(double v); // plain decimal text, no separators
std::string JibComma(double v); // thousands commas, decimals kept
// A rate in percent as the sheet shows and stores it: at most nine decimals
// (those of the rate field and the row editor), trailing zeros dropped.
inline constexpr int JibRateDecimals = 9;
std::string JibRateText(double percent);
// The profit rate as a fraction cut to eleven decimals on its decimal text
// (nine decimals of percent), so 0.15 stays 0.15.
double CutProfitFraction(double q);
// A sheet cell's number, its thousands commas dropped: false when the rest
// is not a number (an empty cell is not one).
bool ParseJibNumber(const std::string& cell, double& v);
double JibNumber(const std::string& cell); // commas dropped; 0 when empty or not a number
// Names of a formula: maximal runs of 0-9 ':' ';' A-Z of the upper-cased,
// trimmed text, distinct, in order of appearance (numbers included).
std::vector<std::string> ExtractJibNames(const std::string& formula);
// The tag a row gets from its exact name when inserted above or below.
std::string TagForName(const std::string& name);

class TAutoJib {
public:
    std::vector<JibRow> rows; // the sheet rows; the grid's blank last row is not held
    std::string headCode;
    std::string headName;         // the head item's name, for captions and the statement
    std::string folder, fileName; // of the sheet last loaded or saved
    bool applied = false;

    // ---- row commands ----
    // The next free variable of a group letter ("A01".."A99"); empty when the
    // group is full.
    std::string NextVarName(char letter) const;
    // Inserts relative to row `at` (rows.size() for the blank row); false
    // with the reason in `error` when the group already holds 99 rows.
    bool InsertRow(int at, JibInsert where, const JibRowInput& in, std::string* error = nullptr);
    void ModifyRow(int at, const JibRowInput& in);
    JibRowInput RowInput(int at) const;
    void DeleteRow(int at);

    // ---- calculation ----
    std::vector<JibItem> JibItemList;  // bottom row first
    std::vector<std::string> messages; // text, optionally a tab and the grid row (1-based)
    JibProfit profit;
    // Orders and evaluates the rows, writes amounts and shares.
    void Calculate();
    const JibItem* ItemOf(const std::string& var) const;
    // Short names of the items named by the formula of `var`, sorted by
    // name, joined with ","; "의 <rate>%" follows when the rate is not 100.
    std::string FormatRateRefs(const std::string& var) const;
    double Total() const; // amount of the last row

    // ---- files ----
    // Head item amounts for the MA, LA and EQ rows.
    struct HeadAmounts {
        double ma = 0, la = 0, eq = 0;
        std::string name; // the item's trimmed F_DES
    };
    // Paths are native (a Hangul name as the file system spells it).
    bool LoadJibFile(const std::string& path, const std::optional<HeadAmounts>& head);
    // The empty sheet table at `path` (one file: the sheet has no memo
    // field); a file there is replaced.
    static bool CreateJibFile(const std::string& path);
    // The rows into the empty table at `path`, as one run; not synced (the
    // file is one written aside, synced as it is put in place). False when a
    // write failed or a rate does not fit F_Rate N(19,9) (`problem` then
    // names the row and the rate: never a rate stored as 0).
    bool WriteJibFile(const std::string& path, std::string* problem = nullptr) const;
    // Saves the sheet as `path` for good, through the writer of whole files
    // (`AsideFile`): written aside under a hidden name of its own in the same
    // folder, synced, renamed over the old file and the folder synced, so
    // that a crash leaves the old sheet or the new one, whole; a link at
    // `path` is written through and kept, the file's mode carries over.
    // False with the reason (for the user) in `reason`; the old file is
    // then as it was.
    bool SaveJibFile(const std::string& path, std::string* reason = nullptr) const;
    // The additional amounts and the typed amounts, which the sheet file does
    // not hold, go beside the applied sheet only (JibAmountsPath, see
    // SaveAppliedJib), each set under the size and CRC-32 of the sheet file
    // it belongs to. LoadJibAmounts puts back, by variable after LoadJibFile,
    // the set of the sheet file as it is. None: no such file; Stale: no set
    // belongs to the sheet file (nothing is taken then).
    enum class Amounts { None, Loaded, Stale };
    Amounts LoadJibAmounts(const std::string& path);

    // ---- profit adjustment ----
    // Coefficient of `profitVar` in the total `totalVar`; -1 when it does not
    // reach it.
    double ProfitCoefficientOf(const std::string& totalVar, const std::string& profitVar) const;
    // Checks and messages of the adjust command before the dialog; the
    // total and coefficient when it may go on. `matchProfit` is asked for
    // the row to tag "이윤" when there is none (index, -1 none, nullopt cancel).
    struct AdjustStart {
        bool ok = false;
        double total = 0, coefficient = 0;
    };
    AdjustStart StartAdjust(const std::function<std::optional<int>()>& matchProfit);
    // Solves the profit rate for the target total and leaves it in the
    // profit row (recalculated). Returns the nudges made.
    int AdjustProfit(double existing, double target, double coefficient);

    // ---- application ----
    std::string ExpandGroupRefs(const std::string& formula) const;
    std::string BuildPartExpression(const JibItem& item, const std::string& expanded,
                                    int part) const;
    void NumberBillRows(int s0);
    void BuildBillMemos(int s0);
    // Takes back, by variable, the rates an application wrote (the rate
    // texts of its summary rows, the memos of its bill lines) and the
    // additional and typed amounts of its memos; rows the application does
    // not name stay as they are.
    void RestoreApplied(const AppliedJib& applied);
};

// The file of a sheet's additional and typed amounts: the sheet's path with
// the extension ".JAM".
std::string JibAmountsPath(const std::string& jibPath);
inline constexpr const char* JibAmountsStaleText =
    "의 추가 금액과 직접 입력한 금액은 집계장 화일이 저장된 뒤에 바뀌어 불러오지 "
    "않았습니다.\n비율과 산출근거만 불러왔습니다.";
inline constexpr const char* JibAmountsMissingText =
    "의 추가 금액과 직접 입력한 금액을 적어 둔 화일(.JAM)이 없어 불러오지 "
    "않았습니다.\n비율과 산출근거만 불러왔습니다.";
// Whether a sheet file is an applied sheet (named AppliedJibFile, any case):
// the only sheets whose amounts are kept beside them.
bool IsAppliedJibPath(const std::string& path);
// Saves the applied sheet as `path` with its amounts: the new sheet is
// written aside and synced; then the amounts file, holding the amounts under
// the new sheet's fingerprint and the old sheet's (kept from the file there),
// is put in place; then the sheet is renamed over the old one; then the
// amounts file is trimmed to the new sheet's. After a crash at any point the
// sheet there finds its own amounts. False with the reason in `reason` when
// the sheet could not be put in place (the old sheet and its amounts stay).
bool SaveAppliedJib(const TAutoJib& jib, const std::string& path, std::string* reason = nullptr);

// A chosen sheet file name: ".Jib" appended unless it already ends in it
// (any case) from its first point.
std::string JibFileNameWithExtension(const std::string& name);

// The template's path in the program folder's SYSCOM; empty when missing.
std::string JibTemplatePath();
inline constexpr const char* JibTemplateMissingText = "화일이 존재 하지 않습니다.";
inline constexpr const char* JibInitErrorCaption = "총괄집계장 자동작성 초기화 에러";

// What an earlier application left in the project: its lines in the bill
// ("J" lines of any item) and the rows of the summary sheet, with what the
// builder needs to take its rates back.
struct AppliedJib {
    struct Item {
        std::string var, name, rateText; // F_FORM, F_DES, F_SIZE of the summary row
        int billSeq = 0;
        std::string memo; // the bill line's memo
    };
    std::string head;        // the item the summary was applied to (trimmed)
    std::string headName;    // its name in the bill list
    int s0 = -1;             // the head's highest own Seq then (the direct-cost line's - 10)
    int billLines = 0;       // "J" lines in the bill
    int sheetRows = 0;       // rows of the summary sheet
    std::vector<Item> items; // the summary rows after the direct cost, in order
    bool Empty() const { return billLines == 0 && sheetRows == 0; }
};
AppliedJib ReadAppliedJib(TProjInfo& project);
// The question asked before an earlier application is taken out: what goes
// (the item, its lines and rows, the rates) and what each answer does.
std::string AppliedJibQuestion(const AppliedJib& applied);
inline constexpr const char* AppliedJibCaption = "총괄집계장 자동작성";

// The outcome of the preparation, handed to the window.
struct JibPreparation {
    AppliedJib earlier;    // empty: nothing was there
    bool takenOut = false; // the preparation took it out of the bill
};
// Checks the template (message and false when missing). When the bill or the
// summary sheet holds an earlier application, says what would go and asks:
// Yes takes it out now, the bill's lines and the sheet's rows all or nothing
// (the caller recalculates the bill; the sheet opens with its rates), No
// leaves it until a new summary is applied, Cancel opens nothing (false).
bool PrepareAutoJib(TProjInfo& project, JibPreparation& prep);
// The sheet an application saves beside the project, so that the builder
// opens again on what was applied.
inline constexpr const char* AppliedJibFile = "APPLIED.Jib";
std::string AppliedJibPath(const TProjInfo& project);
inline constexpr const char* AppliedJibUnsavedText =
    "집계는 내역서에 반영하였으나 반영한 집계장을 저장하지 못했습니다.";
// Puts the sheet of an earlier application back: the sheet saved with it
// when it matches the summary rows (else the sheet as loaded), then the
// rates, additional amounts and typed amounts read from the summary rows and
// the bill lines, and calculates.
void LoadAppliedSheet(TAutoJib& jib, TProjInfo& project, const AppliedJib& applied);
// The head item as captions name it: "[code] name".
std::string JibHeadTitle(const std::string& code, const std::string& name);
// Reads the head item's amounts and name from the bill list. While an
// application stands in the bill, the item's own amounts are those of its
// direct-cost line (the list's carry the overheads).
std::optional<TAutoJib::HeadAmounts> ReadHeadAmounts(TProjInfo& project,
                                                     const std::string& headCode);
// Writes the sheet into the project: deletes the earlier application's "J"
// lines and the summary rows, appends the direct-cost line and one line per
// cost item to the head item's lines and the matching summary rows, all or
// nothing over the bill and the sheet (a WholeRun: a refused write or a
// failed sync is said, naming the file, and the project stands as before),
// and saves the sheet as AppliedJibFile (when that fails,
// AppliedJibUnsavedText with the path and the reason is shown; the
// application stands). False with "내역파일에서 목록코드를 찾을 수 없습니다."
// when the head item has no line; nothing is written then.
bool WriteJibToBill(TProjInfo& project, TAutoJib& jib);
inline constexpr const char* NoHeadLineText = "내역파일에서 목록코드를 찾을 수 없습니다.";
inline constexpr const char* DirectCostName = "직 접 공 사 비";

// ---- rates ----

// The nine rate kinds by tag, in kind order (1 간노 .. 9 환보), and the
// position of each kind's rate in `OverheadRates::rate`.
inline constexpr const char* RateKindTags[9] = {"간노", "산보", "안관", "기경", "일관",
                                                "이윤", "고보", "퇴부", "환보"};
inline constexpr int RateKindPosition[9] = {1, 2, 3, 5, 6, 7, 8, 9, 10};
// The overhead-rate wizard's result: rates in percent by position (1..10)
// and the safety management cost's base amount (position 11).
struct OverheadRates {
    double rate[12] = {};
    bool applied = false;
};
// A row that no kind's tag names (name and row), offered for a missing kind.
struct RateCandidate {
    std::string name;
    int row = 0; // index into the rows; rows.size() for the blank row
};
struct RateFill {
    bool found[9] = {};
    std::string foundName[9];
    std::vector<RateCandidate> candidates;
};
// Fills the rates (and the 안관 base amount) of the tagged rows.
RateFill FillRatesByTag(TAutoJib& jib, const OverheadRates& rates);
// Writes a kind's rate and tag into the candidates chosen (index per kind,
// -1 none).
void MatchRateKinds(TAutoJib& jib, const OverheadRates& rates, const RateFill& fill,
                    const int match[9]);
// The wizard (TFM_DodRatio) the rate command shows; the wizard's subsystem
// fills it. Empty: "제경비율(%): 준비 중인 기능입니다.".
struct JibRatePort {
    std::function<OverheadRates(TProjInfo& project, const std::string& headCode)> runWizard;
};
JibRatePort& JibRates();

// A statutory rate of JGRatio.ini (sections "Imployment", "Retirement",
// "Environment"): false with "재경 비율 정보 파일이 손상되었거나 없습니다."
// when the file or the value is missing; a value that is no number gives 0.
bool ReadStatutoryRate(const std::string& section, const std::string& key, double& rate);
inline constexpr const char* StatutoryRateMissingText =
    "재경 비율 정보 파일이 손상되었거나 없습니다.";

// ---- amount copy ----

// A bill row picked in the bill browser: `done` false when the browser was
// closed without the copy command; the row's material, labour and expense
// amounts otherwise.
struct BillAmountPick {
    bool done = false;
    double ma = 0, la = 0, eq = 0;
};
// The bill browser the row editor's 금액복사 shows, in the mode given, for a
// project; the browser's subsystem fills it. Empty: "금액복사: 준비 중인
// 기능입니다.".
struct JibBillBrowserPort {
    std::function<BillAmountPick(TProjInfo& project, const std::string& mode)> pick;
};
JibBillBrowserPort& JibBillBrowser();
inline constexpr const char* JibBrowserMode = "JIBGAE";
// The amount a choice of the copy-condition dialog takes: 1 material,
// 6 labour, 8 expense, 10 the sum of the three; nothing for another result.
std::optional<double> CopiedAmount(int choice, const BillAmountPick& pick);

// The builder open at the moment (nullptr when none): the cost statement
// report reads its items and rate texts while the window is open.
const TAutoJib* CurrentAutoJib();
void SetCurrentAutoJib(const TAutoJib* jib);

// The report the builder's 공사원가계산서 command opens: the report option
// dialog prepared for the project and a report code; the report subsystem
// fills it. Empty: "공사원가계산서: 준비 중인 기능입니다." in the status bar.
struct JibReportPort {
    std::function<void(TProjInfo& project, const std::string& reportCode)> openReportOption;
};
JibReportPort& JibReports();
inline constexpr const char* CostStatementReport = "RPTB13";

} // namespace vyn
