/*
 * Turns a window caption or a picked list position into an error kind, reads that kind's file into
 * memory and lays lines out as printable pages. Open and SelectClass both set the class index and
 * end in ReadClass, so the held lines follow the selection. Jump targets come from those held
 * lines, while Clear works on the file and then reads it again. The page layout functions use no
 * model state and take the texts they print as arguments.
 */
#include "core/errlistmodel.h"

#include "platform/cp949.h"
#include "platform/msgbox.h"

#include <algorithm>
#include <system_error>

namespace vyn {

namespace {

// Relies on the lump-sum list being the last enumerator, so that indexes 0 to 7 are exactly the
// other kinds.
constexpr int kRegularClasses = ErrorKindCount - 1; // all but the lump-sum list

} // namespace

void ErrorListModel::Open(const std::string& caption) {
    ErrorKind kind{};
    lumpSum_ = false;
    classIndex_ = -1;
    if (ErrorKindOfCaption(caption, kind)) {
        classIndex_ = static_cast<int>(kind);
        lumpSum_ = kind == ErrorKind::LumpSum;
    }
    ReadClass();
}

std::vector<std::string> ErrorListModel::ComboItems() const {
    std::vector<std::string> items;
    // An item's position equals its ErrorKind value, and the casts in this class depend on that;
    // adding the lump-sum item last keeps it at position 8.
    for (int i = 0; i < kRegularClasses; ++i)
        items.push_back(ErrorKindOf(static_cast<ErrorKind>(i)).comboItem);
    if (lumpSum_) items.push_back(ErrorKindOf(ErrorKind::LumpSum).comboItem);
    return items;
}

std::string ErrorListModel::WindowCaption() const {
    return lumpSum_ ? "G(Lump-Sum) 리스트" : "에러 리스트 조회";
}

std::string ErrorListModel::ClassText() const {
    if (classIndex_ < 0) return {};
    return ErrorKindOf(static_cast<ErrorKind>(classIndex_)).comboItem;
}

void ErrorListModel::SelectClass(int index) {
    const int count = lumpSum_ ? ErrorKindCount : kRegularClasses;
    // Index 8 is accepted only in lump-sum mode. Whatever falls outside the range, including the
    // -1 of an empty combo, becomes "no class".
    classIndex_ = index >= 0 && index < count ? index : -1;
    ReadClass();
}

void ErrorListModel::ReadClass() {
    // Emptied before the check, so choosing no class also drops the lines of the class before.
    lines_.clear();
    if (classIndex_ < 0) return;
    lines_ = ReadErrorFile(CurrentFile());
}

std::filesystem::path ErrorListModel::CurrentFile() const {
    if (classIndex_ < 0) return {};
    return ErrorFilePath(static_cast<ErrorKind>(classIndex_));
}

bool ErrorListModel::JumpTarget(int index, int& codeClass, std::string& code) const {
    if (index < 0 || index >= Count()) return false;
    codeClass = ErrorLineClass(lines_[index].classText);
    code = lines_[index].codeText;
    return true;
}

bool ErrorListModel::Clear() {
    MessageBackend& box = CurrentMessageBackend();
    if (lines_.empty()) {
        box.Show(MsgKind::Warning, "확인", "삭제할 에러내용이 없습니다.", MsgButtons::Ok,
                 MsgButton::Ok);
        return false;
    }
    if (box.Show(MsgKind::Question, "삭제확인", "에러리스트를 지우시겠습니까?", MsgButtons::YesNo,
                 MsgButton::Yes) != MsgButton::Yes)
        return false;
    std::error_code ec;
    std::filesystem::remove(CurrentFile(), ec);
    ReadClass();
    return true;
}

ErrorPrintLayout ErrorPrintLayoutFor(char orientation) {
    if (orientation == 'P') return {100, 55};
    return {150, 35};
}

std::vector<ErrorPrintPage> LayoutTextPages(const TextPageSpec& spec,
                                            const std::vector<std::string>& lines) {
    const std::string rule(static_cast<size_t>(std::max(spec.width, 0)), '=');
    std::vector<ErrorPrintPage> pages;
    int row = 0;
    // Writes to the last page, so newPage must have run once before the first call.
    const auto put = [&](std::string text) { pages.back().push_back({row++, std::move(text)}); };
    const auto newPage = [&] {
        pages.emplace_back();
        row = 2;
        put(spec.header ? spec.header(static_cast<int>(pages.size())) : std::string());
        put(rule);
    };

    newPage();
    const int n = static_cast<int>(lines.size());
    for (int j = 0; j < n; ++j) {
        // With 55 lines per page the breaks follow j = 55 and j = 110, giving 56 lines, then 55.
        // Exactly 56 lines stay on one page, because j = 55 is then the last. A limit of zero or
        // less never breaks, and testing it first keeps the remainder from dividing by zero.
        put(lines[j]);
        // No break after the last line: the closing rows end that page.
        if (j > 0 && spec.linesPerPage > 0 && j % spec.linesPerPage == 0 && j + 1 < n) {
            put(rule);
            put(spec.footer);
            newPage();
        }
    }
    put(rule);
    put(spec.closing);
    return pages;
}

std::vector<ErrorPrintPage> LayoutErrorPages(const std::string& classText,
                                             const std::vector<std::string>& lines,
                                             char orientation) {
    const ErrorPrintLayout layout = ErrorPrintLayoutFor(orientation);
    // The left part takes 50 bytes and this one the rest of the row: 50 + 50 in portrait, 50 + 100
    // in landscape.
    const auto rightPart = [&](const std::string& s) { return PadBytesLeft(s, layout.width - 50); };
    TextPageSpec spec;
    spec.width = layout.width;
    spec.linesPerPage = layout.linesPerPage;
    spec.header = [&](int page) {
        return FitBytes(classText, 50) + rightPart(std::to_string(page) + " Page");
    };
    spec.footer = "VYN DUMP LIST";
    spec.closing = FitBytes("End Of LIST", 50) +
                   rightPart("에러갯수 : " + std::to_string(lines.size()) + " 개");
    return LayoutTextPages(spec, lines);
}

} // namespace vyn
