#pragma once
// What the program does with the text of calculation-basis memos without
// interpreting it: reading a memo field safely, renaming a code or a variable
// inside memo text, collecting the codes a memo refers to, and renaming a
// code throughout a project.
//
// A memo refers to other codes between tildes (a code, optionally followed by
// "." and a part name such as LA), between double quotes, in brackets inside
// single-quoted text, and as the argument of MA(, LA(, EQ( and TOT(. Lines
// end in CR LF. Texts are CP949: a code is only ever matched where a
// character begins, never at the second byte of a Korean syllable.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/status.h"

namespace vyn::xbase {
class Table;
}

namespace vyn {

class TProjInfo;
class TVynTable;

// A memo longer than this is treated as damaged.
inline constexpr size_t MemoMaxLength = 65518;
// A damaged memo was met (set by ReadMemoField; the calculation clears it
// when a run begins).
extern bool FatalMemoFlag;

// Blank memo: text "". Readable memo of at most MemoMaxLength bytes: text =
// the memo. Otherwise (damaged, too long, no such memo field) the damage
// message (caption "치명적오류"), FatalMemoFlag set and text left as it was;
// false then.
bool ReadMemoField(xbase::Table& table, std::string_view field, std::string& text);
// text = "" first; true for a blank or readable memo (text = the memo);
// false, silently, for a damaged or too long one.
bool ReadMemoQuiet(xbase::Table& table, std::string_view field, std::string& text);

// For readers on other threads while nobody writes the table: the memo of
// field `field` of a record image (xbase::Table::ReadRecordAt) as
// ReadMemoField reads it, with its memo block (0: blank), but from the file
// alone (not from the live MemoReadCache) and with no message, no flag and
// nothing kept. False (a damaged or too long memo) leaves the read to
// ReadMemoField.
bool ReadMemoFieldIn(const xbase::Table& table, const char* record, int field, std::string& text,
                     uint32_t& block);
// What ReadMemoField does with a memo it read: keeps it in the live
// MemoReadCache, unless kept already.
void KeepReadMemo(const xbase::Table& table, uint32_t block, std::string_view text);
// Whether the live MemoReadCache keeps the memos of the table (false
// without one).
bool KeepsReadMemos(const xbase::Table& table);
// Reads the memos of the blocks listed (by table, each table one the live
// MemoReadCache keeps) on a thread of its own, in block order, while the
// caller goes on; ReadMemoField answers a memo from there once it is read
// and reads one not read yet itself (a damaged memo is always left to it).
// Only while nobody writes the tables' memos: it ends at
// StopReadingMemosAhead, ForgetReadMemos or the cache's end. Nothing
// without a cache; a second call ends the first.
void ReadMemosAhead(std::vector<std::pair<const xbase::Table*, std::vector<uint32_t>>> blocks);
// Ends the reading ahead, at once or (readAll) once every memo listed is
// read; what it read stays for ReadMemoField.
void StopReadingMemosAhead(bool readAll = false);

// While a MemoReadCache lives, ReadMemoField keeps the memos it reads from
// the tables named (they stay open meanwhile) and answers a later read of the
// same memo (same table, same memo block) from memory: a run's passes read
// the same memos one after the other. A memo written while one lives is
// followed by ForgetReadMemos() (the write may reuse a freed block for
// another text). A nested cache leaves the outer one as it is.
class MemoReadCache {
public:
    explicit MemoReadCache(std::vector<const xbase::Table*> tables);
    ~MemoReadCache();
    MemoReadCache(const MemoReadCache&) = delete;
    MemoReadCache& operator=(const MemoReadCache&) = delete;

private:
    bool outer_ = false;
};
// Drops every memo the live cache keeps (nothing without one).
void ForgetReadMemos();

// At the first ".": code = the trimmed text before it, suffix = the trimmed
// text from the "." on; without ".": the trimmed reference and "".
void SplitCodeSuffix(std::string_view ref, std::string& code, std::string& suffix);
// The memo with every reference to `oldCode` (trimmed, upper case) between
// tildes, double quotes or brackets replaced by `newCode`; blanks around the
// code and its suffix inside the markers are dropped where old occurs.
std::string ReplaceCodeInMemo(std::string_view memo, std::string_view oldCode,
                              std::string_view newCode);
// "" for a blank memo, else ReplaceCodeInMemo with both codes trimmed and
// upper-cased.
std::string ReplaceCodeRef(std::string_view memo, std::string_view oldCode,
                           std::string_view newCode);
// The memo with the variable `oldName` (upper case) replaced by newName where
// it stands between tildes (or before ".": ~NAME.LA~), between double quotes,
// or in brackets inside single-quoted text; a bare name is kept. Every line,
// the last included, ends in CR LF; trailing blanks of a line are dropped.
std::string ReplaceMemoToken(std::string_view memo, std::string_view oldName,
                             std::string_view newName);

// Whether a name whose nearest non-blank neighbours are `before` and `after`
// ('\0' at either end of the line) stands as a code reference: "~" before and
// "~" or "." after, a double quote on both sides, or "[" before and "]" after
// inside single-quoted text (`quoted`).
bool IsMarkedRef(char before, char after, bool quoted);

// The text holds an odd number of "'".
bool HasOddQuotes(std::string_view text);
// Upper-cased, trimmed, every "~" removed, cut before the first "." (and
// trimmed again).
std::string RefCodePart(std::string_view ref);
// Every part from a "'" to the next "'" removed with both quotes; an
// unclosed quote removes the rest.
std::string RemoveQuoted(std::string_view text);
// The assignment lines of a memo: each line trimmed, its quoted parts and
// every blank removed, upper-cased, kept when it holds "=". The list is
// emptied first.
void CollectAssignLines(std::string_view memo, std::vector<std::string>& lines);
// The codes the lines refer to between tildes (cut before ".") and as the
// argument of MA(, LA(, EQ( and TOT(, each once (without regard to case).
// The output is emptied first.
void CollectTildeRefs(const std::vector<std::string>& lines, std::vector<std::string>& refs);
// Appends the codes referred to by the memo's assignment lines whose first
// letter fits the kind: 1 M, 2 L, 3 E, 4 G, 5 every code.
void ExtractMemoRefs(std::string_view memo, int kind, std::vector<std::string>& list);
// Number of "." (">") at the start of the text after its leading blanks.
int LeadingDotCount(std::string_view text);
int LeadingGtCount(std::string_view text);

// What a project-wide code change did.
struct CodeChangeResult {
    bool ok = true;
    // Base names of the tables in which at least one record was written, in
    // the order they were first written.
    std::vector<std::string> changedTables;
    // Base name of the table where the change stopped (empty when ok).
    std::string failedTable;
    // Why it stopped, when known, and what it was doing (told before the
    // file; may be empty).
    xbase::Status why = xbase::Status::IoError;
    std::string context;
};

// Renames a code throughout the project: in the three pairs (NCODE1,NCODE2),
// (HCODE1,HCODE2), (ECODE1,ECODE2) the keys of the detail table (changeKeys,
// for composite codes), every memo of the list and detail tables that
// mentions it, and the child code F_CODE1 of the detail lines. `mode` names
// the kind of the code ("NAE", "MCODE", "LCODE", "GCODE", "JLME" or empty):
// "JLME" (equipment base data) changes only the equipment-cost pair, a blank
// mode (material, labour or expense code) only the bill and unit-price pairs,
// any other mode all three.
// equipmentLines false also leaves the equipment-cost pair alone (a
// material, labour or expense code renamed in its own table).
// Each record is written whole or not at all. A record that cannot be
// written stops the change: the message names the table and the tables
// already changed, and the result tells the same. The tables are put back on
// the records they stood on.
CodeChangeResult ChangeCodeInProject(TProjInfo& project, const std::string& oldCode,
                                     const std::string& newCode, const std::string& mode,
                                     bool changeKeys, bool showProgress,
                                     bool equipmentLines = true);
// The code's own row given its new code (a row of `table`, written by
// `write`, which answers its commit), when a run renames the row together
// with what names it.
struct CodeRowWrite {
    TVynTable* table = nullptr;
    std::function<xbase::Status()> write;
};
// ChangeCodeInProject as one run that is all or nothing over the three
// pairs and the take-off table (see WholeRun), with the code's own row
// (`row`, when given) written first inside it and `more` (when given) run
// inside it after the change (not ok: its failure, told with the run's): a kill, a
// power cut, a refused write or a failed sync leaves every table as it was
// or every table changed, the code's row with them; a failure is said,
// naming the file. The result is not ok when the tables stand as they were.
CodeChangeResult ChangeCodeWhole(TProjInfo& project, const std::string& oldCode,
                                 const std::string& newCode, const std::string& mode,
                                 bool changeKeys, bool showProgress, bool equipmentLines = true,
                                 const std::function<CodeChangeResult()>& more = {},
                                 const CodeRowWrite& row = {});
// Every row of the detail table whose key F_CODE is the old code gets the
// new code; the table's current record is restored. False when a row cannot
// be written (that row keeps the old code).
bool RenameDetailKeys(TProjInfo& project, int detailIndex, const std::string& newCode,
                      const std::string& oldCode);

} // namespace vyn
