#include "reports/framework/rptcover.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "core/vyntable.h"
#include "reports/framework/rptcanvas.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptlayout.h"
#include "reports/framework/rptmemo.h"

namespace vyn::rpt {

namespace {

const char* Flag(bool b) {
    return b ? "T" : "F";
}

} // namespace

TCoverSettings ReadCoverSettings(std::string_view memo) {
    TCoverSettings s;
    const std::string space = GetRptInfoValue(memo, kPageSpace);
    s.top = GetRptFieldInt(1, space, 5);
    s.left = GetRptFieldInt(3, space, 5);
    s.projName = GetRptInfoValue(memo, kProjName);
    s.reportName = GetRptInfoValue(memo, kReportName);
    s.subName = GetRptInfoValue(memo, kSubName);
    s.company = GetRptInfoValue(memo, kComName);
    s.logo = GetRptInfoValue(memo, kPicLoc);
    s.companyText = GetRptInfoValue(memo, kPicTxt) != "F";
    s.portrait = GetRptInfoValue(memo, kOrientation) != "F";
    s.border = GetRptInfoValue(memo, kEdgLine) != "F";
    return s;
}

void WriteCoverSettings(const TCoverSettings& s, std::string& memo) {
    SetRptInfoValue(memo, kPageSpace,
                    std::to_string(s.top) + "|0|" + std::to_string(s.left) + "|0|");
    SetRptInfoValue(memo, kProjName, s.projName);
    SetRptInfoValue(memo, kReportName, s.reportName);
    SetRptInfoValue(memo, kSubName, s.subName);
    SetRptInfoValue(memo, kComName, s.company);
    SetRptInfoValue(memo, kPicLoc, s.logo);
    SetRptInfoValue(memo, kPicTxt, Flag(s.companyText));
    SetRptInfoValue(memo, kOrientation, Flag(s.portrait));
    SetRptInfoValue(memo, kEdgLine, Flag(s.border));
}

bool StoreCoverLayout(const std::string& workDir, const TCoverSettings& s, std::string& memo,
                      std::string* fault) {
    WriteCoverSettings(s, memo);
    return WriteWorkingRptMemo(workDir, kCoverCode, memo, fault);
}

bool ReadStoredRptMemo(const std::string& workDir, const std::string& code, std::string& memo) {
    TVynTable use;
    if (!use.OpenTable(workDir, kRptUseName, "CDX") || !FindRptCode(use, code)) return false;
    return use.Data().ReadMemo("F_MEMO", memo) == xbase::Status::Ok;
}

void FillMissingCoverFonts(std::string& memo) {
    static constexpr const char* kSizes[] = {"20", "36", "16", "20"};
    for (int n = 1; n <= 4; ++n) {
        const std::string key = kFont + std::to_string(n);
        if (GetRptInfoValue(memo, key).empty())
            SetRptInfoValue(memo, key, std::string("굴림체|") + kSizes[n - 1] + "|100|0|1|");
    }
}

std::string CoverLogoKind(std::string_view path) {
    // The file name only: a dot in a folder name says nothing of the type.
    const size_t slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    const size_t dot = path.find('.');
    if (dot == std::string_view::npos) return {};
    std::string ext(path.substr(dot + 1));
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

bool IsCoverLogoAccepted(std::string_view path) {
    const std::string kind = CoverLogoKind(path);
    return kind == "BMP" || kind == "JPG";
}

int CoverPaperWidth(const TCoverSettings& s) {
    return s.portrait ? 2100 : 2970;
}

int CoverPaperHeight(const TCoverSettings& s) {
    return s.portrait ? 2970 : 2100;
}

namespace {

// In portrait the grid's point 100 is the paper's right edge (21 x 100);
// the border's right and bottom sides and the texts stay this far inside
// the paper, so that they print whole on any printer.
constexpr int kCoverEdge = 60;
// Texts keep this far from the border's sides.
constexpr int kCoverPad = 20;

} // namespace

void DrawCoverPage(RptCanvas& canvas, std::string_view memo, const TCoverSettings& s, int logoWidth,
                   int logoHeight) {
    const int top = (s.top - 5) * kMarginUnit;
    const int left = (s.left - 5) * kMarginUnit;
    const int x0 = left;
    const int width = CoverPaperWidth(s) + 3;
    const int height = CoverPaperHeight(s) - top;
    const int tableHeight = (height / 100) * 99;
    const int f = (x0 + width) / 100;
    const int g = (tableHeight + top) / 100;
    auto X = [&](int i) { return i * f + left; };
    auto Y = [&](int j) { return j * g + top; };
    auto font = [&](int n) {
        return MakeRptFont(GetRptInfoValue(memo, kFont + std::to_string(n)));
    };
    const int right = std::min(X(100), CoverPaperWidth(s) - kCoverEdge);
    const int bottom = std::min(Y(100), CoverPaperHeight(s) - kCoverEdge);
    const int textLeft = X(10) + kCoverPad, textRight = right - kCoverPad;

    // The report name, centred, narrowed when wider than the border; its
    // size places the project name and subtitle.
    const RptFont reportFont = font(2);
    const int wr = std::min(canvas.TextWidth(s.reportName, reportFont), textRight - textLeft);
    const int hr = reportFont.height;
    canvas.CellText({textLeft, Y(23), textRight, Y(33)}, s.reportName, RptAlign::Centre, reportFont,
                    RptCellFit::Narrow);

    // The project name starts where the report name starts, on the line
    // ending half a report line above the middle of the report name's band.
    // A name too wide for the rest of the border goes on over lines above
    // that one (from the border's left side when there is no room for them
    // under the border's top), narrowed only when even that is too little.
    RptFont projFont = font(1);
    const int projBottom = 25 * g + top - hr / 2;
    const int h = std::max(projFont.height, 1);
    const int maxLines = std::max(1, (projBottom - Y(10) - kCoverPad) / h);
    int projLeft = X(10) + (right - X(10) - wr) / 2;
    std::vector<std::string> lines =
        WrapRptText(canvas, s.projName, projFont, textRight - projLeft);
    if (static_cast<int>(lines.size()) > maxLines) {
        projLeft = textLeft;
        lines = WrapRptText(canvas, s.projName, projFont, textRight - projLeft);
    }
    while (static_cast<int>(lines.size()) > maxLines && projFont.width > 1) {
        projFont.width = projFont.width * 9 / 10;
        lines = WrapRptText(canvas, s.projName, projFont, textRight - projLeft);
    }
    int lineBottom = projBottom - (static_cast<int>(lines.size()) - 1) * h;
    for (const std::string& line : lines) {
        canvas.CellText({projLeft, lineBottom - projFont.height, textRight, lineBottom}, line,
                        RptAlign::Left, projFont, RptCellFit::Narrow);
        lineBottom += h;
    }

    const RptFont subFont = font(3);
    const int subTop = 33 * g + top + hr / 2;
    canvas.CellText({textLeft, subTop, textRight, subTop + subFont.height}, s.subName,
                    RptAlign::Centre, subFont, RptCellFit::Narrow);

    if (s.companyText) {
        canvas.CellText({textLeft, Y(85), textRight, Y(93)}, s.company, RptAlign::Centre, font(4),
                        RptCellFit::Narrow);
    } else if (IsCoverLogoAccepted(s.logo) && logoWidth > 0 && logoHeight > 0) {
        canvas.Picture({X(50) - logoWidth / 2, Y(90) - logoHeight / 2, X(50) + logoWidth / 2,
                        Y(90) + logoHeight / 2},
                       s.logo);
    }

    if (s.border) canvas.Rectangle({X(10), Y(10), right, bottom}, 1);
}

} // namespace vyn::rpt
