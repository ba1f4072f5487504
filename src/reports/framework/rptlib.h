#pragma once
// The report table and the report function library: the table a builder
// fills (one record per printed line, F_PAGE the page of each line, F_INIT of
// the first record the layout memo it was built with), its name and place,
// the decimals the memo carries, and the small shared routines the report
// units use.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog.h"
#include "xbase/status.h"

namespace vyn {
class TVynTable;
}
namespace vyn::xbase {
class SideJob;
class Table;
}

namespace vyn::rpt {

// ---- report names and files ----

// The folder of a project's report tables ("Report" inside the project folder).
std::string RptFolder(const std::string& projectDir);
// "P_" or "L_", the six-character code, "_" and the user's name part.
std::string RptFileName(char orientation, std::string_view reportCode, std::string_view name);
// The user's name part of a report: refused (false, after a Korean message
// that says which) when it is empty or blank, or when it holds "\", "/",
// "..", "*", "?", a control byte or another character no file name may carry.
bool CheckRptName(std::string_view name);
// What stopped a copy of a table's files: the file (a source that could not
// be read, or the file in the target folder that could not be written) and
// the reason, in Korean.
struct TableCopyFailure {
    std::filesystem::path file;
    std::string reason;
    bool source = false;
};

// Copies a table (the DBF at `dbf` and the memo and index files beside it,
// same base name, extension in any case) into `folder` as one set under the
// base name `stem` (UTF-8 as on disk), each file with its source's extension
// (lower-cased for the memo and index files when `lowerSides`): written in a
// private folder and put in place of the table's files there together
// (core TableSetReplacement), so a failure or a cut leaves the old set or the
// new one, never a table beside another's memo. Only a source set read
// whole is copied: a source folder that cannot be listed, a file that cannot
// be read, or a table whose header has memo fields without its memo file
// refuses the copy (failure->source) with the target unchanged. False when
// it failed, with what failed in *failure.
bool CopyRptTableSet(const std::filesystem::path& dbf, const std::filesystem::path& folder,
                     const std::string& stem, bool lowerSides, TableCopyFailure* failure = nullptr);

class FileSweep;
// Deletes the report's own files (fileName + .DBF, .FPT, .CDX, letter case
// ignored, and those a sweep left aside) in the folder; nothing else. False
// when one of them stays. Given a sweep, it takes them.
bool DeleteRptFiles(const std::string& folder, std::string_view fileName,
                    FileSweep* sweep = nullptr);
// A build's work tables could not be made: "<work folder>에 임시화일을
// 생성할 수 없습니다.", a line break and `fault` (the file that stood in the
// way and why), as one error (caption "오류").
void ShowWorkTableFault(const std::string& workDir, const std::string& fault);
// The fault of old files of `stem` in the folder that could not be deleted:
// "기존의 <folder/stem>.*를 삭제할 수 없습니다.".
std::string OldFilesFault(const std::string& folder, std::string_view stem);

// Deletes files away from the calling thread: freeing the pages of a large
// file takes its unlink tens of milliseconds. Each file is renamed at once
// (its name free for a new file; the new name keeps the stem, so a crash
// leaves it to the next delete of the stem) and unlinked on a side thread
// (at once without idle cores). The deletes end by Wait() or the end.
class FileSweep {
public:
    FileSweep();
    ~FileSweep();
    FileSweep(const FileSweep&) = delete;
    FileSweep& operator=(const FileSweep&) = delete;
    // Takes away every file of `folder` whose stem is `stem` (letter case
    // ignored); false when one of them keeps its name.
    bool Take(const std::string& folder, std::string_view stem);
    // Takes away the files at `paths`.
    bool Take(std::vector<std::string> paths);
    void Wait();

private:
    std::vector<std::unique_ptr<xbase::SideJob>> jobs_;
};

// ---- the report table ----

// The fields of the report table in order: the printed F-specs by position
// (ties in spec order), the CFIELD letters, F_PAGE (not for RPTB13), F_INIT,
// and F_SIZE when addSize and no printed F-spec is F_SIZE. `positions` holds
// for every F-spec in spec order its position or 0 when not printed; only the
// first `printedCount` collected specs are used.
std::vector<FieldDef> RptTableFields(std::string_view memo, int specCount, int printedCount,
                                     std::span<const int> positions, bool addSize);
// Creates the table at `path` (the full ".DBF" path), creating its folder
// when missing. Failures show their message and answer false.
bool CreateRptDataFile(std::string_view memo, int specCount, int printedCount,
                       std::span<const int> positions, bool addSize, const std::string& path);

// How a report file the disk did not take is told: this text, then the
// file and the reason, one a line.
// Nothing in the range a report was asked for.
inline constexpr const char* kEmptyScopeText =
    "인쇄범위내에 Data가 없습니다.\r인쇄범위 및 Data를 확인해 주십시요";
inline constexpr const char* kRptWriteFailureText = "보고서화일 작성 중에 오류가 발생했습니다.";

// A record of a report's tables (the report table or a work table) that
// could not be written: a full disk, a write error, an index that could not
// be had. Left unchecked, the next row's values would land in the last row
// written and the build would end as if whole.
class RptWriteFailure : public std::runtime_error {
public:
    explicit RptWriteFailure(xbase::Status s);
    // With a text of its own in place of the status's.
    RptWriteFailure(xbase::Status s, const std::string& text);
    xbase::Status status;
};
// Raises RptWriteFailure unless `s` (an Append, Commit, Flush or Release of
// `t`) is Ok: the build stops where it is. The failure names the file that
// failed (t's memo or index file when that one did, else the table).
void RequireRptWrite(const xbase::Table& t, xbase::Status s);
// Raises RptWriteFailure naming `path` unless `made` (a report or work table
// file created there); what a refused write left of it is removed.
void RequireRptFile(bool made, const std::string& path);
// Raises RptWriteFailure when a number put into a report table did not fit
// its field (`s` is Overflow): the report never prints a blank or 0 for it.
// The message names the row's code, the field and the number.
void RequireRptNumber(xbase::Status s, std::string_view code, std::string_view field,
                      double value);
// `value` into number field `field` of a report table, through
// RequireRptNumber with the row's `code`.
void PutRptNumber(xbase::Table& out, int field, double value, std::string_view code);
// The same naming the F_CODE of `source`'s current record.
void PutRptNumber(xbase::Table& out, int field, double value, const xbase::Table& source);
// A text or a whole number into field `field` (or the field named so) of a
// report row: a number too wide for its field stops the build as
// RequireRptNumber does (naming `code`), any other refusal as
// RequireRptWrite, so that no row is committed without it.
void PutRptText(xbase::Table& out, int field, std::string_view text, std::string_view code = {});
void PutRptText(xbase::Table& out, std::string_view field, std::string_view text,
                std::string_view code = {});
void PutRptInteger(xbase::Table& out, int field, int64_t value, std::string_view code = {});
// Runs a build. A write that failed inside it ends it: the progress closed,
// `undo` run (when given), the Korean message "보고서화일 작성 중에 오류가
// 발생했습니다." with the fault (none for a failure with an empty text: told
// where it happened, as by a table's release), and false.
bool GuardRptWrites(const std::function<bool()>& build, const std::function<void()>& undo = {});
// Runs `write` (puts, appends and commits through the helpers above) and
// answers whether all of it was taken: a refusal stops it (false), told by
// the caller. The record being changed is given up; `fault`, when given,
// then holds the file that failed and why.
bool RptWritesTaken(xbase::Table& t, const std::function<void()>& write,
                    std::string* fault = nullptr);

// ---- decimals ----

struct RptDecimals {
    int price = 2;  // PRCDEC
    int amount = 1; // CSTDEC
    int list = 0;   // MOKDEC
};
// The memo's decimals; all 0 for a bill-item code unless NCUT is "N".
RptDecimals GetRptDecimals(std::string_view memo, std::string_view itemCode);
// QDECM, QDECMA, QDECLA, QDECEQ, QDECPMA, QDECCMA, QDECPLA, QDECCLA, QDECPEQ,
// QDECCEQ in this order, each 0 when missing or not all digits.
std::array<int, 10> GetRptQtyDecimals(std::string_view memo);

// ---- small routines ----

std::string AddThousandsComma(std::string_view digits);
std::string DeleteComma(std::string_view text);
// At most `decimals` decimals, trailing zeros dropped (style as
// FormatNumMaxDecimals); a single blank becomes "0".
std::string FormatSignificantZero(double value, int style, int decimals);
// At most n bytes, cut on a character boundary (never half a Hangul syllable).
std::string TruncateDbcs(std::string_view text, int n);
// A leading run of "." becomes as many blanks, a leading run of ">" goes;
// anything else is returned unchanged.
std::string ConvertLevelMark(std::string_view description);
// The same without a copy where it can: the description or a part of it,
// else the converted text made in `room`.
std::string_view ConvertLevelMark(std::string_view description, std::string& room);
std::string StripLeadingZeros(std::string_view text);
bool IsDigitStr(std::string_view text);
bool IsSignedIntStr(std::string_view text);
bool IsSignedDecimalStr(std::string_view text);
int CountSubstr(std::string_view part, std::string_view text);
// "B" anywhere marks bold (every "B" removed); the rest read as an integer.
void ParseFontStyle(std::string_view text, std::string& boldMark, int& number);
std::string AddBackslash(std::string_view path);
// Clears flag k wherever mask k is zero, for k < n.
bool ClearMaskedChars(std::span<const int> mask, std::span<char> flags, int n);
// The text cut or blank-padded to `width` after FormatNumberTrim's rule: the
// integer part right-aligned to the picture's width before its first ".",
// the decimals padded or cut to the picture's decimals (no point for none).
std::string FormatNumberTrim(std::string_view picture, double value);

// ---- table routines ----

// The memo `field` of the table's current record into `memo`. One that
// cannot be read is told (the table's file and the reason): false.
bool ReadRptMemo(TVynTable& table, std::string_view field, std::string& memo);

// A table's order and record, put back when the keeper goes (or by Restore).
class RptTablePlace {
public:
    explicit RptTablePlace(TVynTable& t);
    ~RptTablePlace() { Restore(); }
    RptTablePlace(const RptTablePlace&) = delete;
    RptTablePlace& operator=(const RptTablePlace&) = delete;
    void Restore();

private:
    TVynTable& t_;
    int order_;
    uint32_t recNo_;
};

// The largest whole number in F_TFNO of the codes beginning with "H" of a
// unit-price analysis list table; order and record are kept.
int GetMaxTfNo(TVynTable& listTable);
// F_PAGE - 1 of the first record whose F_TF is "T"; 0 when none.
int GetPageBeforeFirstTfT(TVynTable& reportTable);
// Every record's field padded on the left with "0" to `length`; a refused
// write throws RptWriteFailure (see RequireRptWrite).
void ZeroPadField(TVynTable& table, std::string_view field, int length);

} // namespace vyn::rpt
