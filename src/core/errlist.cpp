/*
 * Gathers calculation errors in a global list, stores them as fixed-width lines in a text file per
 * error kind under the work directory, and reads such files back into text, class and code
 * columns. The list window is reached only through a registered host, which receives the caption
 * and a jump handler. A run starts with ResetCalcErrors, adds its errors, then writes the file and
 * shows the list.
 */
#include "core/errlist.h"

#include "core/runflags.h"
#include "core/utils.h"
#include "platform/cp949.h"
#include "platform/filereplace.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"

#include <charconv>
#include <fstream>
#include <system_error>

namespace vyn {

// Grows until ResetCalcErrors empties it; writing the file does not, so without a reset the next
// file repeats the earlier errors.
std::vector<TVynError> CalcErrorList;
// OpenWindow reads this but does not set it: a second call raises the window only if the flag was
// set once it opened.
bool ErrListShowing = false;
std::string ErrListClassCaption;

namespace {

namespace fs = std::filesystem;

// Indexed by the value of ErrorKind, so the rows must keep the enum's order. Captions are also
// search keys, matched byte for byte by ErrorKindOfCaption.
const ErrorKindInfo kKinds[ErrorKindCount] = {
    {"1.금액계산 에러", "CalcErr.Txt", "금액계산"},
    {"2.BOR계산 에러", "BorErr.Txt", "BOR계산"},
    {"3.BOW계산 에러", "BowErr.Txt", "BOW계산"},
    {"4.매크로 에러", "MacroErr.Txt", "메크로"},
    {"5.복사 에러", "CopyErr.Txt", "복사"},
    {"6.일괄갱신 에러", "UpdateErr.Txt", "일괄갱신"},
    {"7.지수조정계산 에러", "JISUErr.Txt", "지수조정계산"},
    {"8.기   타", "GitaErr.Txt", "기타"},
    {"Lump-Sum 리스트", "CALCBORLIST.Txt", "Lump-Sum보기"},
};

ErrorJump& JumpHandler() {
    static ErrorJump jump;
    return jump;
}

ErrorListHost* g_host = nullptr;

// The test is needed because substr throws when the start lies past the end; a line cut short
// gives shorter or empty columns instead.
std::string Field(const std::string& line, std::size_t from, std::size_t width) {
    if (from >= line.size()) return {};
    return line.substr(from, width);
}

// A window already showing only gets the new caption and is raised; linkJump has no effect on it
// then.
void OpenWindow(const std::string& caption, bool linkJump) {
    if (ErrListShowing) {
        ErrListClassCaption = caption;
        if (g_host) g_host->Raise();
        return;
    }
    ErrListClassCaption = caption;
    // Static, so the empty handler outlives this call just as the one in JumpHandler does.
    static const ErrorJump none;
    if (g_host) g_host->Open(caption, linkJump ? JumpHandler() : none);
}

} // namespace

void AddCalcError(const std::string& text, int codeClass, const std::string& code) {
    CalcErrorList.push_back({text, codeClass, code});
}

std::string ErrorRowKey(std::string_view code) {
    return PadRight(Variant(std::string(code)), 12);
}

std::string ErrorRowKey(std::string_view code, int seq) {
    return ErrorRowKey(code) + PadBytesLeft(std::to_string(seq), 5);
}

std::string FormatErrorLine(const TVynError& error) {
    std::string text = error.Text;
    // ReadErrorFile splits at line feeds, so a break inside the text would turn one error into two
    // rows.
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    std::string line = FitBytes(text, ErrorTextWidth);
    line += FitBytes(std::to_string(error.Class), ErrorClassWidth);
    line += FitBytes(error.Code, ErrorCodeWidth);
    return line;
}

bool WriteErrorFile(const std::vector<TVynError>& list, const fs::path& file) {
    std::string text;
    for (const TVynError& e : list)
        text += FormatErrorLine(e) + "\r\n";
    int error = 0;
    if (ReplaceFileContents(file, text, &error)) return true;
    ShowMessage(MsgKind::Error, FileWriteFailure("오류 목록", file, error));
    return false;
}

std::vector<ErrorFileLine> ReadErrorFile(const fs::path& file) {
    std::vector<ErrorFileLine> lines;
    std::ifstream in(file, std::ios::binary);
    if (!in) return lines;
    std::string line;
    while (std::getline(in, line)) {
        // Binary mode keeps the carriage return that WriteErrorFile puts before each line feed;
        // left in, it would end up in the last column.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back({Field(line, 0, ErrorTextWidth),
                         Field(line, ErrorTextWidth, ErrorClassWidth),
                         Field(line, ErrorTextWidth + ErrorClassWidth, ErrorCodeWidth)});
    }
    return lines;
}

// Gives 100 for anything but a whole number that fits an int: "3  " gives 3, while "", "3x" and an
// overflowing number give 100.
int ErrorLineClass(std::string_view classText) {
    const std::string t = Trim(classText);
    int value = 0;
    const char* end = t.data() + t.size();
    auto [p, ec] = std::from_chars(t.data(), end, value);
    if (t.empty() || ec != std::errc() || p != end) return 100;
    return value;
}

const ErrorKindInfo& ErrorKindOf(ErrorKind kind) {
    return kKinds[static_cast<int>(kind)];
}

bool ErrorKindOfCaption(std::string_view caption, ErrorKind& kind) {
    for (int i = 0; i < ErrorKindCount; ++i) {
        if (caption == kKinds[i].caption) {
            kind = static_cast<ErrorKind>(i);
            return true;
        }
    }
    return false;
}

fs::path ErrorFilePath(ErrorKind kind) {
    const fs::path dir = WorkDir();
    PathResult r = JoinPath(dir, ErrorKindOf(kind).fileName);
    return r ? r.path : dir / ErrorKindOf(kind).fileName;
}

bool WriteRunErrors(ErrorKind kind) {
    return WriteErrorFile(CalcErrorList, ErrorFilePath(kind));
}

bool WriteLumpSumFile(const TLumpSumList& lines) {
    // Differs from the name in kKinds only in letter case, which Windows treats as the same file.
    const PathResult file = JoinPath(WorkDir(), "CalcBorList.Txt");
    if (file && ReplaceFileContents(file.path, lines.Text())) return true;
    const fs::path failed = file ? file.path : WorkDir() / "CalcBorList.Txt";
    ShowMessage(MsgKind::Error,
                "CalcBorList.Txt를 저장할 수 없습니다.\r" + FileAndWriteReason(failed));
    return false;
}

void SetErrorJumpHandler(ErrorJump jump) {
    JumpHandler() = std::move(jump);
}

const ErrorJump& ErrorJumpHandler() {
    return JumpHandler();
}

// The host is not owned. Returning the previous one lets a temporary host put it back.
ErrorListHost* SetErrorListHost(ErrorListHost* host) {
    ErrorListHost* previous = g_host;
    g_host = host;
    return previous;
}

void ShowCalcErrList(const std::string& caption) {
    OpenWindow(caption, true);
}

void ShowLumpSumList() {
    ShowCalcErrList(ErrorKindOf(ErrorKind::LumpSum).caption);
}

void ShowErrorListWindow(const std::string& caption) {
    OpenWindow(caption, false);
}

void CloseCalcErrList() {
    if (ErrListShowing && g_host) g_host->Close();
    // Cleared even without a host, so the next request opens a window instead of raising one.
    ErrListShowing = false;
}

void ResetCalcErrors() {
    CloseCalcErrList();
    CalcErrorList.clear();
}

} // namespace vyn
