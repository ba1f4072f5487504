#pragma once
// The calculation-basis memo of one row without widgets: loading and writing
// F_MEMO, the calculation of the memo being edited, the result rows the
// result window shows, the reference texts the editor inserts, the code at
// the caret, the editor font kept in SanFont.INI, memo text files and the
// printed pages of the memo dump and the result window.
//
// Texts are CP949; memo lines end in CR LF.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vyn {

class TProjInfo;

// ---- the loaded row ----

struct SanMemoRow {
    TProjInfo* project = nullptr;
    int tableIndex = 0; // the detail or list table of the class
    uint32_t recNo = 0; // 0: nothing loaded
    int codeClass = 0;
    int nFile1 = 0, nFile2 = 0;
    std::string code;  // F_CODE as stored
    std::string code1; // child code of a detail line
    std::string startKey;
    bool enabled = false;

    bool DetailLine() const { return recNo != 0 && tableIndex == nFile1; }
};

// Loads the memo of record recNo of the table; text is the memo. Record 0, a
// detail line of a lump-sum item ("T") that is no formula line, or a memo
// the reader refuses give an empty text and a disabled row. The list and
// detail tables end on the loaded row. A table index that is neither the
// class's detail nor its list table shows "산출근거 오류입니다." and changes
// nothing (false).
bool LoadSanMemo(SanMemoRow& row, int tableIndex, TProjInfo* project, int codeClass, uint32_t recNo,
                 std::string& text);
// The Seq of the loaded detail line (0 for a list item).
int LoadedSeq(SanMemoRow& row);

// The text as it is written: trailing blanks (and line ends) removed.
std::string MemoTextToStore(const std::string& text);
enum class MemoWrite { Ok, TooLong, Failed };
// Writes the text (trailing blanks removed) into F_MEMO of the loaded
// record. More than MemoMaxLength bytes: "내용이 너무 길어서 저장할 수
// 없습니다.", nothing written.
// keepTrailingBlanks: the text is written as it is (take-off memos).
MemoWrite WriteSanMemo(SanMemoRow& row, const std::string& text, bool keepTrailingBlanks = false);

// ---- the row's values before a calculation ----

// Every number and text field of the loaded record except the memo, as
// read; Restore writes them back (one edit).
struct RowSnapshot {
    uint32_t recNo = 0;
    int tableIndex = -1;
    std::vector<std::pair<int, std::string>> texts;
    std::vector<std::pair<int, double>> numbers;
    bool Empty() const { return tableIndex < 0; }
};
RowSnapshot SnapshotRow(SanMemoRow& row);
// Empty when the row holds the snapshot again (or there is none); otherwise
// the edit is dropped and the answer is the file that failed and the reason.
[[nodiscard]] std::string RestoreRow(SanMemoRow& row, const RowSnapshot& snap);

// ---- the calculation ----

struct SanCalcOutcome {
    std::vector<std::string> listing; // the result lines, or the error texts
    double ma = 0, la = 0, eq = 0;
    bool errors = false;
    bool stored = false;
    std::string caption; // the result window's caption
};
// Evaluates the editor's text for the loaded row (for a detail line the
// owning item's stored memo first, without listing), and stores the results
// into the row when no error was reported. Every table moved is put back.
SanCalcOutcome CalcSanMemo(SanMemoRow& row, const std::string& text);
// The take-off memo of the loaded QCODE row: function set 3, the global
// variables, the row's field variables; without errors F_QTY, F_QTYMEMO,
// F_DES and F_SIZE are stored, with errors nothing is written and the
// listing holds the error texts.
SanCalcOutcome CalcTakeOffMemo(SanMemoRow& row, const std::string& text);

// ---- result rows ----

struct ResultRow {
    std::string text;
    std::string ma, la, eq, total;
    int rule = 0; // 0 none, 1 single, 2 double, 3 third level
    bool description = false;
};
// The shortest decimal text with thousands separators.
std::string ShortAmountText(double v);
// A value as the grid shows it: separators added, parentheses kept.
std::string GroupedValue(const std::string& value);
// The result rows of listing lines; describe turns the marks of a line with
// reference calls into its description line (empty: none inserted).
std::vector<ResultRow>
SplitResultColumns(const std::vector<std::string>& listing,
                   const std::function<std::string(const std::string&)>& describe);
// The description line of the reference groups of the marks ("◐◑" ...);
// every table looked at is put back on its record.
// cache (optional) keeps each reference's text for the rest of a listing.
// takeoff: the references are take-off codes ("Q001.QTYA" looks up Q001)
// described as QTY(name size unit).
std::string DescribeReferences(TProjInfo& project, const std::string& marks,
                               std::map<std::string, std::string>* cache = nullptr,
                               bool takeoff = false);
// The rows of a take-off listing: the quantity in `ma` (blank for 0), with
// the description rows of its take-off references.
std::vector<ResultRow> TakeOffResultRows(TProjInfo& project,
                                         const std::vector<std::string>& listing);
// Column 0 of a result row with its rule marker (0x01 "LINE-", "LINE=",
// "LINE3").
std::string ResultLabel(const ResultRow& row);
// Grid row (1-based below the header) of the caret's memo line (0-based).
int ResultRowForCaret(const std::vector<ResultRow>& rows, int caretLine);
// Memo line (1-based) of a grid row, skipping the section rows at or above
// it; sectionRows ascending.
int MemoLineForResultRow(const std::vector<int>& sectionRows, int row);
// The money strip of the result window.
std::string MoneyText(double ma, double la, double eq);
bool IsSectionLabel(const std::string& label);
// A label without its rule marker, and the rule it names (0 none, 1 "LINE-",
// 2 "LINE=", 3 "LINE3").
std::string StripRuleMarker(const std::string& label, int* rule = nullptr);

// ---- references ----

// "~text~" for a pick without selected rows.
std::string PickedCodeText(const std::string& picked);
// The reference lines for Seq numbers: the range form (includeExcluded: ",0,"
// else ",-1,") or the list form.
std::string SeqRangeLines(const std::string& first, const std::string& last, bool includeExcluded);
std::string SeqListLines(const std::vector<std::string>& seqs);
// The markers for dropped list items or resource codes ("FILE2", "MCODE",
// "LCODE", "GCODE"); "" for another source.
std::string CodeMarkers(const std::string& tableName, const std::vector<std::string>& keys);
// The code the caret stands in (lines of the memo, 0-based line, column in
// bytes); "" when none. A code with "." keeps the part before it.
std::string CodeAtCaret(const std::vector<std::string>& lines, int line, int column);

// ---- editor font ----

struct SanFontSpec {
    std::string name = "굴림체";
    int size = 10;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    uint32_t color = 0; // 0xBBGGRR
    int charset = 129;  // Hangul
};
// The font as object text, lines joined by "@@".
std::string SanFontToText(const SanFontSpec& font);
// Reads the text back; a blank or unreadable text gives the default font
// (false for unreadable).
bool SanFontFromText(const std::string& text, SanFontSpec& font);
std::string ReplaceEvery(const std::string& text, const std::string& oldText,
                         const std::string& newText);
std::filesystem::path SanFontIniPath();
// Creates SanFont.INI with an empty value when it is missing.
bool EnsureSanFontIni();
// The stored value; "SanFont.Ini를 열 수 없습니다." when the file is missing.
std::string ReadSanFontText();
// Stores the value; false after the message ("SanFont.Ini를 열 수 없습니다."
// for a missing file, else the file and why it could not be written).
bool SaveSanFontText(const std::string& text);
// The font the calculation-basis editor starts with.
SanFontSpec LoadSanFont();

// ---- text files ----

// Lines joined by CR LF (a lone LF becomes CR LF), written beside the file
// and renamed over it: false, the old file kept, when the write fails.
bool SaveMemoTextFile(const std::filesystem::path& file, const std::string& text);
enum class MemoFileRead { Ok, Unreadable, TooLong };
// The file's text with CR LF line ends (LF alone read too). A file above
// MemoMaxLength bytes is refused before it is read.
MemoFileRead ReadMemoTextFile(const std::filesystem::path& file, std::string& text);

// ---- pages ----

// A printed row: the text and an optional rule under columns [ruleFrom,
// ruleFrom + ruleChars) (1 dotted, 2 double dotted, 3 thick).
struct LinePrintRow {
    int row = 0;
    std::string text;
    int rule = 0;
    int ruleFrom = 0;
    int ruleChars = 0;
};
using LinePrintPage = std::vector<LinePrintRow>;

// The memo dump: header in row 2, rule row 3, lines from row 4; after line j
// (j > 0, a multiple of the page's line count) the page ends with a rule and
// "VYN DUMP LIST"; the last with a rule and "End Of LIST".
std::vector<LinePrintPage> LayoutMemoDump(const std::string& header,
                                          const std::vector<std::string>& lines, char orientation);
// The dump header of the calculation-basis editor.
std::string SanDumpHeader(const SanMemoRow& row);
// The part-amounts print of the result window (grid rows below the header,
// column 0 with its marker); section rows are left out.
std::vector<LinePrintPage> LayoutAmountPrint(const std::string& caption,
                                             const std::vector<std::vector<std::string>>& rows,
                                             char orientation);
std::vector<LinePrintPage> LayoutQuantityPrint(const std::string& caption,
                                               const std::vector<std::vector<std::string>>& rows,
                                               char orientation);
// Cut or padded to exactly width bytes, never splitting a Korean character.
std::string FitText(const std::string& text, int width);

// ---- references into the loaded row ----

// What the auxiliary window answers after a pick.
struct SubWinPick {
    bool picked = false;
    std::string text;                      // the picked code text
    std::vector<std::string> selectedKeys; // slot digit, class digit, code(12), Seq(5)
};
// The auxiliary window as the memo editor calls it; the auxiliary-window
// subsystem installs it. Without one, CodeCall shows the not-ready notice.
class MemoSubWinPort {
public:
    virtual ~MemoSubWinPort() = default;
    virtual bool IsOpen() const = 0;
    // Binds and shows the window modally (tag "S", mode 2, or 52 for the
    // cost summary); false when it could not run.
    virtual bool Run(TProjInfo& project, const std::string& startKey, const std::string& tag,
                     int mode, int codeClass, SubWinPick& pick) = 0;
};
MemoSubWinPort* SetMemoSubWinPort(MemoSubWinPort* port);
MemoSubWinPort* CurrentMemoSubWinPort();
// The caller mode of the calculation-basis editor for a class.
int SanCallerMode(int codeClass);

// The text a pick inserts; "" when nothing is inserted (a refusal shows its
// message). ask answers the range question (Yes: true).
std::string PickedReference(SanMemoRow& row, const SubWinPick& pick,
                            const std::function<bool(const std::string&)>& ask);
// The text a drop of grid rows inserts; refused is set when the drop does
// not fit the loaded row (its message shown).
std::string DroppedReference(SanMemoRow& row, TProjInfo* source,
                             const std::vector<std::string>& keys, const std::string& tableName,
                             const std::function<bool(const std::string&)>& ask, bool& refused);

} // namespace vyn
