#include "reports/framework/rptgabji.h"

#include <cmath>
#include <filesystem>

#include "platform/cp949.h"
#include "platform/inifile.h"
#include "reports/framework/rptcanvas.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptfontvalue.h"
#include "reports/framework/rptlayout.h"
#include "reports/framework/rptmemo.h"

namespace vyn::rpt {

namespace {

constexpr std::array<const char*, 4> kLineSections{"Date", "Name", "Etc", "Brief"};

std::filesystem::path InfoPath(const std::string& workDir) {
    return std::filesystem::path(workDir) / kGabJiInfoName;
}

std::string ColKey(int i) {
    return "Col_" + std::to_string(i);
}

} // namespace

TGabJiInfo LoadGabJiInfo(const std::string& workDir) {
    TGabJiInfo info;
    const TIniFile ini(InfoPath(workDir));
    for (int i = 0; i < 9; ++i)
        info.cols[i] = ini.ReadString("Header", ColKey(i + 1), "");
    for (int k = 0; k < 4; ++k) {
        info.check[k] = ini.ReadBool(kLineSections[k], "Check", info.check[k]);
        info.contents[k] = ini.ReadString(kLineSections[k], "Contents", "");
    }
    info.text = ini.ReadString("Text", "Text", "");
    for (char& c : info.text)
        if (c == '\t') c = '\n';
    return info;
}

bool SaveGabJiInfo(const std::string& workDir, const TGabJiInfo& info) {
    TIniFile ini(InfoPath(workDir));
    TIniSave save(ini);
    bool ok = true;
    for (int i = 0; i < 9; ++i)
        ok = ini.WriteString("Header", ColKey(i + 1), info.cols[i]) && ok;
    for (int k = 0; k < 4; ++k) {
        ok = ini.WriteBool(kLineSections[k], "Check", info.check[k]) && ok;
        ok = ini.WriteString(kLineSections[k], "Contents", info.contents[k]) && ok;
    }
    std::string text;
    for (size_t i = 0; i < info.text.size(); ++i) {
        const char c = info.text[i];
        if (c == '\r' && i + 1 < info.text.size() && info.text[i + 1] == '\n') continue;
        text += c == '\n' ? '\t' : c;
    }
    ok = ini.WriteString("Text", "Text", text) && ok;
    return ok && save.Commit();
}

bool SpreadGabJiTitle(std::string_view text, std::array<std::string, 3>& labels) {
    const size_t n = text.size();
    if (n == 0 || n > 6) return false;
    // Up to two bytes per label, never ending inside a character.
    auto take = [&text] {
        std::string part = CutBytes(text, 2);
        text.remove_prefix(part.size());
        return part;
    };
    if (n <= 2) {
        labels = {"", std::string(text), ""};
    } else if (n <= 4) {
        std::string top = take();
        labels = {std::move(top), "", std::string(text)};
    } else {
        std::string top = take();
        std::string middle = take();
        labels = {std::move(top), std::move(middle), std::string(text)};
    }
    return true;
}

std::string StripGabJiBlanks(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

TApprovalSettings ReadApprovalSettings(std::string_view memo) {
    TApprovalSettings s;
    const std::string space = GetRptInfoValue(memo, kPageSpace);
    s.top = GetRptFieldInt(1, space, 5);
    s.left = GetRptFieldInt(3, space, 5);
    s.portrait = GetRptInfoValue(memo, kOrientation) != "F";
    return s;
}

bool StoreApprovalLayout(const std::string& workDir, const TApprovalSettings& s,
                         std::string& memo, std::string* fault) {
    SetRptInfoValue(memo, kPageSpace,
                    std::to_string(s.top) + "|0|" + std::to_string(s.left) + "|0|");
    SetRptInfoValue(memo, kOrientation, s.portrait ? "T" : "F");
    return WriteWorkingRptMemo(workDir, kApprovalCode, memo, fault);
}

void FillMissingApprovalFonts(std::string& memo) {
    static constexpr const char* kValues[] = {"10|100|0|1|C|", "14|100|0|1|L|", "14|100|0|1|L|",
                                              "14|100|0|1|L|", "14|100|0|1|L|", "11|100|0|1|L|"};
    for (int n = 0; n <= 5; ++n) {
        const std::string key = kFont + std::to_string(n);
        if (GetRptInfoValue(memo, key).empty())
            SetRptInfoValue(memo, key, std::string("굴림체|") + kValues[n]);
    }
}

void ClearGabJiHeader(std::array<TGabJiHeaderInfo, 9>& cells) {
    for (TGabJiHeaderInfo& c : cells)
        c.Width = 0;
    cells[0].Width = 500;
}

ApprovalTextFit DrawApprovalSheetPage(RptCanvas& canvas, std::string_view memo,
                                      const TApprovalPage& page, const TApprovalSettings& s) {
    constexpr int kRight = 2 * kMarginUnit, kBottom = 2 * kMarginUnit;
    const int top = s.top * kMarginUnit;
    const int left = s.left * kMarginUnit;
    const int paperWidth = s.portrait ? 2100 : 2970;
    const int paperHeight = s.portrait ? 2970 : 2100;
    const int X0 = left - 60, x0 = left, Y0 = top;
    int W = paperWidth - kRight - left + 3;
    const int H = paperHeight - kBottom - top;
    const int tableHeight = 99 * (H / 100);
    const int u = static_cast<int>(std::lround(tableHeight / 100.0));

    // Cell edges: each cell's share of the table in whole percent.
    std::array<int, 9> right{};
    int total = 0;
    for (int i = 0; i < 9; ++i) {
        total += static_cast<int>(std::lround(page.cells[i].Width * 0.2));
        right[i] = X0 + static_cast<int>(std::lround(W * total / 100.0));
    }
    W = W * total / 100;

    canvas.Rectangle({X0, Y0, X0 + W, Y0 + tableHeight}, 4);
    auto fontValue = [&](int n) { return GetRptInfoValue(memo, kFont + std::to_string(n)); };
    auto align = [](const std::string& value) {
        const int a = GabJiAlignIndex(value);
        return a == 2 ? RptAlign::Right : a == 1 ? RptAlign::Centre : RptAlign::Left;
    };

    if (page.header) {
        const int boxBottom = Y0 + 10 * u;
        canvas.Line(X0, boxBottom, X0 + W, boxBottom, 2, false);
        for (int i = 0; i < 8; ++i)
            canvas.Line(right[i], Y0, right[i], boxBottom, 2, false);
        const std::string value = fontValue(0);
        const RptFont font = MakeRptFont(value);
        const RptAlign a = align(value);
        const int t = (10 * u) / 3;
        // A name wider than its cell is narrowed to it, never cut.
        auto cell = [&](const RptRect& r, const std::string& text) {
            canvas.CellText(r, text, a, font, RptCellFit::Narrow);
        };
        for (int i = 0; i < 9; ++i) {
            const TGabJiHeaderInfo& c = page.cells[i];
            const int l = i == 0 ? x0 : right[i - 1];
            if (c.LineCount == 3) {
                cell({l, Y0, right[i], Y0 + t}, c.Text1);
                cell({l, Y0 + t, right[i], Y0 + 2 * t}, c.Text2);
                cell({l, Y0 + 2 * t, right[i], boxBottom}, c.Text3);
            } else {
                cell({l, Y0, right[i], boxBottom}, c.Text1);
            }
        }
    }

    // Each line takes the whole hundredths its font needs, plus one.
    auto lineHeight = [&](const std::string& value) {
        if (u <= 0) return 0;
        const int size = GetRptFieldInt(2, value, 10);
        return static_cast<int>(std::trunc(3.0 * size / u + 1)) * u;
    };
    const int frameBottom = Y0 + tableHeight;
    // The lines of a text broken to the width of its place, drawn from y
    // down while they stay inside the frame; false when some did not.
    auto drawLines = [&](const std::string& text, int l, int r, int h, RptAlign a,
                         const RptFont& font, int& y) {
        std::vector<std::string> lines = WrapRptText(canvas, text, font, r - l);
        if (lines.empty()) lines.emplace_back(); // an empty typed line keeps its place
        for (const std::string& line : lines) {
            if (h <= 0 || y + h > frameBottom) return false;
            canvas.Text({l, y, r, y + h}, line, a, font);
            y += h;
        }
        return true;
    };
    int y = Y0 + (page.header ? 13 : 3) * u;
    for (int k = 0; k < 4; ++k) {
        if (page.lines[k].empty()) continue;
        const std::string value = fontValue(k + 1);
        drawLines(page.lines[k], x0 + 50, right[8] - 50, lineHeight(value), align(value),
                  MakeRptFont(value), y);
        y += 2 * page.spacing[k] * u;
    }
    y += 50;
    const std::string value = fontValue(5);
    const RptFont font = MakeRptFont(value);
    const int h = lineHeight(value);
    // Empty lines after the last written one (a final Enter) print nothing
    // and are not counted.
    size_t lines = page.text.size();
    while (lines > 0 && page.text[lines - 1].find_first_not_of(' ') == std::string::npos)
        --lines;
    ApprovalTextFit fit;
    fit.typed = static_cast<int>(lines);
    for (size_t i = 0; i < lines; ++i) {
        if (!drawLines(page.text[i], x0 + 300, right[8] - 300, h, align(value), font, y)) break;
        ++fit.printed;
    }
    return fit;
}

std::string ApprovalTextFitWarning(const ApprovalTextFit& fit) {
    if (fit.Whole()) return {};
    return "갑지의 내용 " + std::to_string(fit.typed) + "줄 중 " + std::to_string(fit.printed + 1) +
           "번째 줄부터는 테두리 안에 들어가지 않아 인쇄되지 않습니다.\r내용을 줄이거나 글자 "
           "크기를 "
           "줄여 주십시요.\r\r그대로 보고서를 작성하시겠습니까?";
}

} // namespace vyn::rpt
