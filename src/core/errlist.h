#pragma once
// The error list of calculation-like runs and its files.
//
// A run never stops at its first fault: it adds a record to CalcErrorList
// and goes on; at the end it writes the list to the error file of its kind
// in the work folder and shows the error-list window, from which a
// double-click jumps to the row at fault.
//
// Error file: one line per record, CP949, lines ending in CR LF:
//   bytes   1-100  text, cut (never inside a double-byte character) or
//                  padded with blanks
//   bytes 101-105  class as a decimal integer, left-aligned
//   bytes 106-122  code (12) and Seq (5) of the row, cut or padded
// File names are matched without regard to case through the path layer, so
// an existing file keeps its spelling.
//
// The window itself is Qt (core/gui/errlistwin.h); logic code reaches it
// through ErrorListHost, which by default shows nothing.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vyn {

class TLumpSumList; // core/runflags.h

struct TVynError {
    std::string Text; // the Korean message of the fault
    int Class = 100;  // code class of the row to jump to, or another value
    std::string Code; // the row: code padded to 12, for a detail line + Seq in 5
};

// The process-wide list of the running job's faults, in the order added.
extern std::vector<TVynError> CalcErrorList;

void AddCalcError(const std::string& text, int codeClass, const std::string& code);

// The row key of an error: the code padded to 12, and for a detail line the
// Seq right-aligned in 5.
std::string ErrorRowKey(std::string_view code);
std::string ErrorRowKey(std::string_view code, int seq);

inline constexpr int ErrorTextWidth = 100;
inline constexpr int ErrorClassWidth = 5;
inline constexpr int ErrorCodeWidth = 17;
inline constexpr int ErrorLineWidth = ErrorTextWidth + ErrorClassWidth + ErrorCodeWidth;

// One line of the error file without its CR LF (ErrorLineWidth bytes). Line
// breaks inside the text become blanks so a record stays one line.
std::string FormatErrorLine(const TVynError& error);

// Writes every record as one line, replacing the file (written beside it and
// renamed into place). An empty list leaves an empty file. False, with the
// old file untouched, when it cannot be written: the user is told the file
// and why (the list window would show the old file's lines).
bool WriteErrorFile(const std::vector<TVynError>& list, const std::filesystem::path& file);

// A line of an error file as read: columns 1-100, 101-105 and 106-122 (short
// lines give what they hold).
struct ErrorFileLine {
    std::string text;
    std::string classText;
    std::string codeText;
};
// The lines of an error file; a missing or unreadable file gives none.
std::vector<ErrorFileLine> ReadErrorFile(const std::filesystem::path& file);

// The class a line jumps with: its class text as an integer, 100 when it is
// not one.
int ErrorLineClass(std::string_view classText);

// ---- kinds of run ----

enum class ErrorKind {
    Calc,    // amount and quantity calculations
    Bor,     // BOR run
    Bow,     // BOW run
    Macro,   // work macros
    Copy,    // copying materials to another project
    Update,  // bulk price updates
    Jisu,    // index-adjusted calculation (no run writes it)
    Gita,    // purge of unrelated data, lump-sum posting
    LumpSum, // the lump-sum list of the work window
};
inline constexpr int ErrorKindCount = 9;

struct ErrorKindInfo {
    const char* comboItem; // item of the window's class list
    const char* fileName;  // file in the work folder
    const char* caption;   // caption that selects it
};
const ErrorKindInfo& ErrorKindOf(ErrorKind kind);

// The kind a window caption selects ("금액계산", "BOR계산" ... "Lump-Sum보기");
// false for any other caption.
bool ErrorKindOfCaption(std::string_view caption, ErrorKind& kind);

// The error file of a kind in the work folder (an existing file matched
// without regard to case).
std::filesystem::path ErrorFilePath(ErrorKind kind);

// WriteErrorFile(CalcErrorList, ErrorFilePath(kind)).
bool WriteRunErrors(ErrorKind kind);

// The lines of a BOR run's lump-sum list, each ended by CR LF, as
// "CalcBorList.Txt" of the work folder (written beside it and renamed). A
// failed write keeps the old file and says so; false then.
bool WriteLumpSumFile(const TLumpSumList& lines);

// ---- the error-list window ----

// The window is open.
extern bool ErrListShowing;
// The caption the window was last asked for.
extern std::string ErrListClassCaption;

// A jump to the row of an error: class and code text as the file holds them.
using ErrorJump = std::function<void(int codeClass, const std::string& code)>;

// The main window installs its jump (GoErrPoint) here.
void SetErrorJumpHandler(ErrorJump jump);
const ErrorJump& ErrorJumpHandler();

class ErrorListHost {
public:
    virtual ~ErrorListHost() = default;
    // Creates and shows the window for the caption (it reads the file of the
    // class as it shows); jump may be empty.
    virtual void Open(const std::string& caption, const ErrorJump& jump) = 0;
    // Brings the open window to the front.
    virtual void Raise() = 0;
    // Closes and destroys the open window.
    virtual void Close() = 0;
};

// Installs a host (nullptr: none, nothing shown) and returns the one replaced.
ErrorListHost* SetErrorListHost(ErrorListHost* host);

// Opens the window for a caption, or when it is open stores the new caption
// and raises it without reading again; jumps go to the installed handler.
void ShowCalcErrList(const std::string& caption);
// The same with the caption "Lump-Sum보기".
void ShowLumpSumList();
// Like ShowCalcErrList without linking the jump.
void ShowErrorListWindow(const std::string& caption);
// Closes the window when it is open and clears ErrListShowing.
void CloseCalcErrList();

// Closes the window and empties CalcErrorList, as every run does first.
void ResetCalcErrors();

} // namespace vyn
