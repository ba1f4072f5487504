#pragma once
// The report layout memo: one CP949 text per report code that names the
// columns of the report table, the record lines, the page (orientation,
// rows, margins, fonts, labels), the user's report options and the project's
// decimal settings. Entries are CR LF, "<" KEY ">", "=" MARK, value, MARK,
// where MARK is the double-byte character A2 DD (♬); most values are lists
// whose every part is followed by "|".
//
// Every reader falls back to a default and never throws; a key is matched
// with its brackets, so F1 never matches inside F10, and the first
// occurrence wins.

#include <span>
#include <string>
#include <string_view>

namespace vyn::rpt {

// The entry mark, CP949 A2 DD.
inline constexpr std::string_view kMark = "\xA2\xDD";

// ---- keys of the column layout ----
inline constexpr const char* kFieldCount = "FIELDCOUNT"; // nF|nV|nColumns|
inline constexpr const char* kSync = "SYNC";             // "S": F-specs share column groups
inline constexpr const char* kCField = "CFIELD";         // extra fields, one letter each
inline constexpr const char* kDotLine = "DOTLINE";       // count|F-spec numbers...|
inline constexpr const char* kOutline = "OUTLINE";       // "0" all rules, "1" columns, "2" none
inline constexpr const char* kRptType = "RPTTYPE";       // "K" Korean, "E" English titles
inline constexpr const char* kUserOpt = "USEROPT";       // fixed items | editor allowed
inline constexpr const char* kNotEdit = "NOTEDIT";
inline constexpr const char* kNoBlank = "NOBLANK";
inline constexpr const char* kSpecial = "SPECIAL";
// Column specs "F1", "F2" ... (18 parts) and record-line specs "V1" ... (7).
std::string FSpecKey(int n);
std::string VSpecKey(int n);

// Parts of an F-spec, 1-based.
enum FSpecPart {
    kFPosition = 1,
    kFColumn = 2,
    kFGroupSize = 3,
    kFLine = 4,
    kFWidthPercent = 5,
    kFShare = 6,
    kFKind = 7,
    kFField = 8,
    kFItemName = 9,
    kFItemTitle = 10,
    kFColumnTitle = 11,
    kFColour = 12,
    kFNumberKind = 13,
    kFAlign = 14,
    kFPerProject = 15,
    kFFieldWidth = 16,
    kFFieldDecimals = 17,
    kFPrintContent = 18,
};
inline constexpr int kFSpecParts = 18;
// Parts of a V-spec, 1-based.
enum VSpecPart {
    kVLine = 1,
    kVSelector = 2,
    kVItemName = 3,
    kVTitle = 4,
    kVStage = 5,
    kVColour = 6,
    kVBold = 7,
};
inline constexpr int kVSpecParts = 7;
// A line part (F part 4, V part 2) of this value or more is not printed.
inline constexpr int kExcludedLine = 10;
// The most a stored layout may hold; a memo beyond them is refused.
inline constexpr int kMaxFSpecs = 20;
inline constexpr int kMaxRecordLines = 6;
// The comparison reports (codes "RPTD..") hold up to eight.
inline constexpr int kMaxComparisonRecordLines = 8;
inline constexpr int kMaxListParts = 19;

// ---- keys of the page ----
inline constexpr const char* kLine = "LINE"; // portrait rows|landscape rows|heading rows|
inline constexpr int kDefaultRowsPortrait = 35;
inline constexpr int kDefaultRowsLandscape = 23;
inline constexpr int kDefaultHeadingRows = 1;
inline constexpr const char* kPageSpace = "PAGESPACE"; // top|bottom|left|right| in 2 mm steps
inline constexpr int kDefaultMarginTop = 8;
inline constexpr int kDefaultMarginBottom = 0;
inline constexpr int kDefaultMarginLeft = 4;
inline constexpr int kDefaultMarginRight = 4;
inline constexpr int kMarginUnit = 20; // one stored step in 0.1 mm
// fixed decimals|orientation|title|comment|page number|company|page style|
inline constexpr const char* kOptionSet = "OPTIONSET";
inline constexpr const char* kFont = "FONT";           // face|size|width%|colour|charset|
inline constexpr const char* kTitleFont = "TITLEFONT"; // as FONT
inline constexpr const char* kTitle = "TITLE";
inline constexpr const char* kDes = "DES";
inline constexpr const char* kComName = "COMNAME";

// ---- identity and options ----
inline constexpr const char* kRptCode = "RPTCODE";
inline constexpr const char* kRptName = "RPTNAME";
inline constexpr const char* kSort = "SORT";
inline constexpr const char* kPrintScope = "PRINTSCOPE";
inline constexpr const char* kOpt1 = "OPT1";
inline constexpr const char* kOpt2 = "OPT2";
inline constexpr const char* kOpt3 = "OPT3";
inline constexpr const char* kOpt4 = "OPT4";
inline constexpr const char* kBigo = "BIGO";
// RPTA03: per price-book pair 1..5, "1" when the project's fitting left it
// out for want of a publication (it comes back for a project that has one).
inline constexpr const char* kPriceBooksOut = "BOOKSOUT";

// ---- project settings ----
inline constexpr const char* kNCut = "NCUT";
inline constexpr const char* kPrcDec = "PRCDEC";
inline constexpr const char* kCstDec = "CSTDEC";
inline constexpr const char* kMokDec = "MOKDEC";
inline constexpr const char* kQDecPMa = "QDECPMA";
inline constexpr const char* kQDecCMa = "QDECCMA";
inline constexpr const char* kQDecMa = "QDECMA";
inline constexpr const char* kQDecPLa = "QDECPLA";
inline constexpr const char* kQDecCLa = "QDECCLA";
inline constexpr const char* kQDecLa = "QDECLA";
inline constexpr const char* kQDecPEq = "QDECPEQ";
inline constexpr const char* kQDecCEq = "QDECCEQ";
inline constexpr const char* kQDecEq = "QDECEQ";
inline constexpr const char* kQDecP = "QDECP";
inline constexpr const char* kQDecC = "QDECC";
inline constexpr const char* kQDecM = "QDECM";

// ---- comparison reports ----
inline constexpr const char* kProj = "PROJ";
inline constexpr const char* kProjList = "PROJLIST";
inline constexpr const char* kOrgProjectColor = "ORGPROJECTCOLOR";
inline constexpr const char* kRptVer = "RPTVER";

// ---- cover, approval sheet and budget statement ----
inline constexpr const char* kProjName = "PROJNAME";
inline constexpr const char* kReportName = "REPORTNAME";
inline constexpr const char* kSubName = "SUBNAME";
inline constexpr const char* kPicLoc = "PICLOC";
inline constexpr const char* kPicTxt = "PICTXT";
inline constexpr const char* kOrientation = "ORIENTATION";
inline constexpr const char* kEdgLine = "EDGLINE";
inline constexpr const char* kHeader = "HEADER";
inline constexpr const char* kLineSpace = "LINESPACE";

// The message of a malformed layout.
inline constexpr const char* kLayoutErrorText = "보고서 기본정보에 오류가 발생했습니다.";

// ---- memo access ----

// The value of the key; "" when the key is absent or lacks its marks.
std::string GetRptInfoValue(std::string_view memo, std::string_view key);
// Replaces the value in place (every other byte unchanged), or appends
// CR LF "<" key ">=" MARK value MARK when the key is absent.
void SetRptInfoValue(std::string& memo, std::string_view key, std::string_view value);

// ---- lists ----

// The parts of the list into `parts` from the first element on; stops at the
// end of the text, after kMaxListParts parts or when `parts` is full.
// Elements past the last part keep their contents. Returns the parts read.
int SplitRptFields(std::string_view list, std::span<std::string> parts);
// Number of "|"-terminated parts of the list.
int CountRptFields(std::string_view list);
// Part n (1-based); `def` when it is empty or missing.
std::string GetRptField(int n, std::string_view list, std::string_view def);
// The first nine characters of part n as a whole number; `def` when empty or
// not a number.
int GetRptFieldInt(int n, std::string_view list, int def);
double GetRptFieldFloat(int n, std::string_view list, double def);
// Replaces part n. A list that does not end with "|" is refused with the
// message kLayoutErrorText + "[Error-2]" and becomes empty (false); a list
// of fewer than n parts stays as it was (false).
bool SetRptField(int n, std::string& list, std::string_view value);

} // namespace vyn::rpt
