#include "reports/framework/rptcover.h"

#include <cctype>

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

bool StoreCoverLayout(const std::string& workDir, const TCoverSettings& s, std::string& memo) {
    WriteCoverSettings(s, memo);
    return WriteWorkingRptMemo(workDir, kCoverCode, memo);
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

    // The report name, centred; its size places the project name and subtitle.
    const RptFont reportFont = font(2);
    const int wr = static_cast<int>(s.reportName.size()) * reportFont.width;
    const int hr = reportFont.height;
    canvas.Text({X(10), Y(23), X(100), Y(33)}, s.reportName, RptAlign::Centre, reportFont);

    // The project name starts where the report name starts, on the line
    // ending half a report line above the middle of the report name's band.
    const RptFont projFont = font(1);
    const int projBottom = 25 * g + top - hr / 2;
    canvas.Text({X(10) + (90 * f - wr) / 2, projBottom - projFont.height, X(100), projBottom},
                s.projName, RptAlign::Left, projFont);

    const RptFont subFont = font(3);
    const int subTop = 33 * g + top + hr / 2;
    canvas.Text({X(10), subTop, X(100), subTop + subFont.height}, s.subName, RptAlign::Centre,
                subFont);

    if (s.companyText) {
        canvas.Text({X(10), Y(85), X(100), Y(93)}, s.company, RptAlign::Centre, font(4));
    } else if (IsCoverLogoAccepted(s.logo) && logoWidth > 0 && logoHeight > 0) {
        canvas.Picture({X(50) - logoWidth / 2, Y(90) - logoHeight / 2, X(50) + logoWidth / 2,
                        Y(90) + logoHeight / 2},
                       s.logo);
    }

    if (s.border) canvas.Rectangle({X(10), Y(10), X(100), Y(100)}, 1);
}

} // namespace vyn::rpt
