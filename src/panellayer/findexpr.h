#pragma once
// The find dialog's model: the kinds of table a find can search, the find
// expressions (the small query language of the find and list-selection
// dialogs) and their rewrite into a filter of the engine's own expression
// compiler, the page-1 expressions, FindOPTION.INI and the dialog's results.
//
// A filter can only select records: the compiler has no macros, no
// assignment and no function with side effects, and a text typed on the
// code page enters an expression only as one quoted literal.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vyn {

class TProjInfo;
class TVynTable;

// What group of keywords (and of layouts) a kind belongs to.
enum class FindGroup { Detail, List, MCode, LCode, GCode, QCode, Jlme, FCode, Ladb, None };

struct FindKind {
    const char* key; // "NCODE1" ... ("" for an unknown key)
    FindGroup group; // None: a key the dialogs do not know
    int table;       // project table index; -1 for FCODE, LADB and unknown keys
    int detailIndex; // tree kinds: the detail and list table indexes; else -1
    int listIndex;
    char jLetter;              // 'L', 'M', 'G' for the equipment-cost base-data kinds, else 0
    const char* findCaption;   // CP949
    const char* resultCaption; // CP949
    bool Tree() const { return detailIndex >= 0; }
    bool Known() const { return group != FindGroup::None; }
};

// The kind of a key (exact, upper case); an unknown key gives a kind whose
// captions are "찾기" and which finds nothing.
const FindKind& FindKindOf(std::string_view key);
// The fifteen kinds in order.
std::span<const FindKind> FindKinds();

// The table a kind searches: a project table, FormulaTable or LdbCostTable;
// nullptr for an unknown kind or a project kind without a project.
TVynTable* FindKindTable(const FindKind& kind, TProjInfo* project);

// ---- find expressions ----

struct FindKeyword {
    const char* word;
    const char* field;
};

// The keywords of the find dialog for a kind: the common ones first, then
// those of its group; empty for an unknown kind.
std::vector<FindKeyword> FindKeywords(const FindKind& kind);
// The list-selection dialog's keywords for its kind keys (NCODE1 ... QCODE,
// JLME); empty for the kinds it does not filter (FCODE, LADB, JLCODE ...).
std::vector<FindKeyword> SelectKeywords(std::string_view kind);

// The rewrite of a typed expression: ASCII letters upper-cased (quoted
// literals too), "DES = 'x'" and "SIZE = 'x'" as contains tests
// (DesSizeFilter), then every name that begins with a keyword gets the
// keyword's field expression in its place, the keywords tried in order.
// Quoted literals and function names (a name followed by "(") are left alone,
// and so is a name a keyword only appears inside ("F_DES").
std::string RewriteFindExpr(std::string_view text, std::span<const FindKeyword> keywords);

// Sets the filter on the table and counts: true when records pass; otherwise
// (nothing passes, an expression the engine cannot compile, no open table)
// the filter is cleared and the answer is false.
bool SetCountedFilter(TVynTable* table, const std::string& filter);

// TFm_Find.ChangeFilter: rewrites `expr` in place for the kind and sets it
// on the kind's table (JLME for the J kinds, without their first-letter
// condition). False for an unknown kind, which touches no table.
bool FindChangeFilter(std::string& expr, const FindKind& kind, TProjInfo* project);

// ---- page 1 ----

enum class FindPage1Mode { Code, HoNo, SanNo };

// The filter of page 1 for a trimmed, upper-cased text; false (and the
// message "호표번호는 숫자만 가능합니다." or "산근번호는 숫자만 가능합니다."
// shown) when a number is asked for and the text is not one.
bool BuildPage1Filter(const FindKind& kind, FindPage1Mode mode, std::string text,
                      std::string& filter);

// ---- FindOPTION.INI ----

struct TFindOptions {
    int iPage = 1;
    std::string sPG1 = " ";
    bool bCode = true, bSNO = false, bHNO = false;
    std::string sPG2 = " ";
    bool bDES = true, bSIZE = true, bUNIT = false, bBIGO = false;
    std::string sPG3 = " ";
    bool bCSan = true, bMSan = true;
};

std::filesystem::path FindOptionPath(); // <work folder>/FindOPTION.INI
// Reads section FIND (missing keys: defaults); a missing file or section
// gets the defaults written.
TFindOptions ReadFindOptions();
bool WriteFindOptions(const TFindOptions& options);

// How pages 1 and 2 are arranged for a kind.
struct FindPageLayout {
    bool numbers = false;           // "호표번호" and "산근번호" shown
    bool codeSan = false;           // page-1 "산출근거" shown
    bool codeSanFromOption = false; // set from bCSan (else off when shown)
    bool memoSan = false;           // page-2 "산출근거" shown (set from bMSan)
    bool bigo = true;               // "비고" shown
};
FindPageLayout FindLayoutOf(const FindKind& kind);

// ---- results (module state of the dialog) ----

extern bool FindDone;        // a record was chosen
extern uint32_t FindRecNo;   // its physical record number
extern std::string FindExpr; // the last filter built
// The caller's list for the keys of the marked rows (the caller owns it;
// nullptr: the keys are not wanted).
extern std::vector<std::string>* FindKeyList;

} // namespace vyn
