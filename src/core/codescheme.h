#pragma once
// Codes and code classes.
//
// Every row of a project's code tables is identified by a code (at most
// CodeWidth bytes, upper case, stored padded with blanks) whose first letter
// tells what it is. Here: the numeric code classes, the table indexes of the
// project tables and the mapping between them, the first letters each kind of
// code may start with, and the small classifiers the rest of the program
// calls all the time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/catalog.h"

namespace vyn {

class TVynTable;

// Code classes (nClass of the work panels).
enum CodeClass : int {
    ClassN = 0,    // bill of quantities item (내역서)
    ClassH = 1,    // unit-price analysis (일위대가)
    ClassE = 2,    // equipment-cost analysis (중기사용료)
    ClassM = 3,    // material (자재)
    ClassL = 4,    // labour (노임)
    ClassG = 5,    // expense (경비)
    ClassQ = 6,    // quantity take-off (수량산출)
    ClassJ = 7,    // cost summary sheet (총괄집계장)
    ClassJlme = 8, // equipment base data
    ClassF = 9,    // formula (공식)
};

// Table indexes: positions in the project's table array.
enum TableIndex : int {
    TblNCode1 = 0,
    TblNCode2 = 1,
    TblHCode1 = 2,
    TblHCode2 = 3,
    TblECode1 = 4,
    TblECode2 = 5,
    TblMCode = 6,
    TblLCode = 7,
    TblGCode = 8,
    TblQCode = 9,
    TblJCode1 = 10,
    TblJCode2 = 11,
    TblJlme = 12,
    TblFormula = 13, // the system formula table
    TblAll = 100,    // every table, where a routine accepts it
};

// First characters of bill-item codes.
inline constexpr std::string_view BillCodeLetters = "ABCD0123456789";

// True when the first character of the upper-cased, trimmed code is allowed
// for the kind ("A" bill item, "H" unit-price analysis, "E", "L", "M", "G",
// "Q", "F", "Z" work macro). A blank code fails every listed kind; any other
// kind accepts everything. When the code fails and showMessage is set, the
// kind's warning is shown first.
bool ValidateCodePrefix(std::string_view code, std::string_view kind, bool showMessage);

// The detail and list table of a class: N, H, E, J, M, L, 8 and 9 (the last
// four name one table twice). False and the pair 0, 1 for G, Q and any other
// value.
bool TablesOfClass(int codeClass, int& detailIndex, int& listIndex);

// Base name of the table file ("NCODE1" .. "JCODE2") for indexes 0 to 11;
// empty for anything else.
std::string TableFileName(int tableIndex);

// Class of a table: 0,1 N; 2,3 H; 4,5 E; 6 M; 7 L; 8 G; 9 Q; 10,11 J; any
// other index H.
int ClassOfTable(int tableIndex);

struct CodeClassMemory;

// Where a code is registered: its class (-1: in no list table) and the record
// of its list row.
struct CodePlace {
    int cls = -1;
    uint32_t recno = 0;
};

// The code as the classifiers seek it: its first CodeWidth bytes, padded
// with blanks.
std::string CodeClassKey(std::string_view code);
// The same key held in place (no text of its own), with a hash for tables
// of codes.
struct CodeBytes {
    char bytes[CodeWidth];
    CodeBytes() = default; // bytes not set
    explicit CodeBytes(std::string_view code);
    std::string_view View() const { return {bytes, CodeWidth}; }
    bool operator==(const CodeBytes& o) const { return View() == o.View(); }
    uint64_t Hash() const;
};

// Exact lookups in the list tables of an open project (NCODE2, HCODE2,
// ECODE2), as the classifiers need them. The open-project object implements
// it over its tables.
class CodeLookup {
public:
    CodeLookup() = default;
    CodeLookup(const CodeLookup&) = delete;
    CodeLookup& operator=(const CodeLookup&) = delete;
    virtual ~CodeLookup() = default;
    // Exact seek (soft seek off) of a key in the table's current order, its
    // code tag. A miss leaves the table where the seek put it; a table that
    // cannot be sought answers false.
    virtual bool SeekExact(int tableIndex, const std::string& key) = 0;
    virtual uint32_t RecNo(int tableIndex) = 0;
    virtual void Go(int tableIndex, uint32_t recno) = 0;

private:
    friend class CodeClassScope;
    friend int ClassOfCode(CodeLookup&, std::string_view);
    friend int ClassOfCodeEx(CodeLookup&, std::string_view);
    CodeClassMemory* classes_ = nullptr; // while a CodeClassScope is open
};

// While one lives, ClassOfCode and ClassOfCodeEx remember what they find per
// code (its class and the list record it is on) and answer a repeat from
// memory, leaving the tables as the seeks would have: a code found stands its
// list on that record, a code found nowhere moves nothing (a bill code that
// is not in NCODE2 is sought every time, as the seek moves NCODE2). The
// opener promises that meanwhile no row of NCODE2, HCODE2 or ECODE2 is
// added, deleted, recalled or given another code and their order stays the
// code tag; a change of the engine's deleted setting bypasses the memory. A
// scope opened inside another adds nothing. One thread at a time.
class CodeClassScope {
public:
    explicit CodeClassScope(CodeLookup& project);
    ~CodeClassScope();
    CodeClassScope(const CodeClassScope&) = delete;
    CodeClassScope& operator=(const CodeClassScope&) = delete;

    // What the open scope of `project` remembers for a code (by its key,
    // CodeClassKey; the code may be given as its key or unpadded): nullptr
    // when nothing, or when no scope is open or in use. The place stays valid
    // while the scope lives.
    static const CodePlace* Recall(CodeLookup& project, std::string_view code);
    // Gives the open scope a code's place as ClassOfCode would find it (the
    // first place given for a key stays). Without a scope in use, nothing.
    static void Remember(CodeLookup& project, std::string_view code, CodePlace place);

private:
    CodeLookup& project_;
    std::unique_ptr<CodeClassMemory> own_; // the memory this scope made (empty: nested)
};

// CodeLookup over open tables reached by table index (a table that is
// missing or closed finds nothing).
class TableCodeLookup : public CodeLookup {
public:
    explicit TableCodeLookup(std::function<TVynTable*(int tableIndex)> table)
        : table_(std::move(table)) {}
    bool SeekExact(int tableIndex, const std::string& key) override;
    uint32_t RecNo(int tableIndex) override;
    void Go(int tableIndex, uint32_t recno) override;

private:
    TVynTable* Open(int tableIndex) const;
    std::function<TVynTable*(int)> table_;
};

// Class of a composite code by the list table that registers it: N, E or H,
// or -1 when none of the tables concerned holds it. A bill code leaves
// NCODE2 where the seek put it; an E code found in ECODE2 leaves it on the
// record; every other miss puts the table's record back.
int ClassOfCode(CodeLookup& project, std::string_view code);
// Like ClassOfCode, but never fails: a code in neither table is E when it
// begins with "E", else H. Tables are left on their records.
int ClassOfCodeEx(CodeLookup& project, std::string_view code);

// False when the code is blank or begins (upper-cased) with L, M, F or G:
// the codes that own detail lines.
bool IsCompositeCode(std::string_view code);

// The project settings GetCodeDecimals reads (its register row).
struct CodeDecimalSettings {
    std::string status; // F_STATUS
    int prcDec = 0;     // F_PRCDEC
    int cstDec = 0;     // F_CSTDEC
    int mokDec = 0;     // F_USERCNT
};

// Price, amount and list decimals of a code: all 0 for a bill code in a
// project whose status is not "N" (bill items are then whole numbers),
// otherwise the project's settings. Always true.
bool GetCodeDecimals(const CodeDecimalSettings& project, std::string_view code, int& priceDecimals,
                     int& amountDecimals, int& listDecimals);

// Group letter of a code (upper-cased, trimmed): its first letter, except
// "G" followed by anything gives "G", the bare "G" (the lump-sum code) "$"
// and "F" followed by anything "F/". A blank code gives "".
std::string CodeGroupKey(std::string_view code);

// Report letter of a list item from its type letter (F_TF): H, D, M, J give
// "J", A "A", F "F", anything else "T"; a code beginning with E is "J".
std::string CodeKindLetter(std::string_view code, std::string_view typeLetter);

// The code without a leading "_" (how such unit-price codes are printed);
// as a view of the code itself.
std::string StripUnderscore(std::string_view code);
inline std::string_view StrippedOfUnderscore(std::string_view code) {
    if (!code.empty() && code[0] == '_') code.remove_prefix(1);
    return code;
}

// True for the reserved equipment-cost variable names (QEQTY1, QH31 ...),
// compared trimmed and without regard to case.
bool IsJungVariable(std::string_view name);

} // namespace vyn
