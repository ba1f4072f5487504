#pragma once
// What the error-list window does, without widgets: the class chosen by the
// caption it was opened with, the lines of the class's file, the jump of a
// line, clearing the file, and the rows of the printed listing.

#include "core/errlist.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vyn {

class ErrorListModel {
public:
    // What the window shows as it opens for a caption: the class the caption
    // selects (none for an unknown caption: an empty list), the lump-sum
    // mode for "Lump-Sum보기", and the lines of the class's file.
    void Open(const std::string& caption);

    // Items of the class list: the eight classes, and "Lump-Sum 리스트" in
    // lump-sum mode.
    std::vector<std::string> ComboItems() const;
    // The selected item, -1 for none.
    int ClassIndex() const { return classIndex_; }
    bool LumpSumMode() const { return lumpSum_; }
    std::string WindowCaption() const; // "에러 리스트 조회" or "G(Lump-Sum) 리스트"
    std::string ClassText() const;     // the selected item's text, "" for none

    // Selects a class (a combo change) and reads its file.
    void SelectClass(int index);
    // Reads the selected class's file again (a missing file: no lines).
    void ReadClass();

    const std::vector<ErrorFileLine>& Lines() const { return lines_; }
    int Count() const { return static_cast<int>(lines_.size()); }
    // The file of the selected class; empty when none is selected.
    std::filesystem::path CurrentFile() const;

    // Class and code of line `index` to jump to; false for no such line.
    bool JumpTarget(int index, int& codeClass, std::string& code) const;

    // The clear command: with no lines says so; otherwise asks, and Yes
    // deletes the class's file and reads it again. True when cleared.
    bool Clear();

private:
    int classIndex_ = -1;
    bool lumpSum_ = false;
    std::vector<ErrorFileLine> lines_;
};

// ---- the printed listing ----

struct ErrorPrintLayout {
    int width = 100;       // characters of a full row
    int linesPerPage = 55; // error lines per page after the first
};
// 'P' portrait: 100 characters, 55 lines; anything else landscape: 150, 35.
ErrorPrintLayout ErrorPrintLayoutFor(char orientation);

// Row heights and the drawn span, in 0.1 mm.
inline constexpr int ErrorPrintRowHeight = 45;
inline constexpr int ErrorPrintLeft = 100;
inline constexpr int ErrorPrintRight = 2970;

struct ErrorPrintRow {
    int row = 0; // 1-based; row r spans 45*(r-1) .. 45*r from the top
    std::string text;
};
using ErrorPrintPage = std::vector<ErrorPrintRow>;

// A direct text listing as pages (the error list and the other plain
// listings print through it): row 1 empty, row 2 the page header, row 3 a
// rule of `width` "=", the lines from row 4; after line j (0-based) with
// j > 0 and j a multiple of linesPerPage, unless it is the last line, a rule,
// the footer and a new page (so the first page holds one line more); at the
// end a rule and the closing line.
struct TextPageSpec {
    int width = 100;
    int linesPerPage = 55;
    std::function<std::string(int page)> header; // page counted from 1
    std::string footer;
    std::string closing;
};
std::vector<ErrorPrintPage> LayoutTextPages(const TextPageSpec& spec,
                                            const std::vector<std::string>& lines);

// The pages of the listing: row 1 empty, row 2 the class text and the page
// number, row 3 a rule, the lines from row 4; a page ends after 56 lines on
// the first page (55 after) with a rule and "VYN DUMP LIST"; the last page
// ends with a rule and the count.
std::vector<ErrorPrintPage> LayoutErrorPages(const std::string& classText,
                                             const std::vector<std::string>& lines,
                                             char orientation);

} // namespace vyn
