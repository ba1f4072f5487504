/*
 * Makes and paints the sheet of basic data behind the equipment costs. The wording comes from a
 * template file in the Syscom folder; markers in it are replaced by fields of the project's
 * basic-data table, and section signs cut the filled text into three parts. The build writes each
 * line as one record with its page number and two titles, starting every section on a new page.
 * The painter takes the heading from the first record of a page and prints one line a row. The
 * template has to be installed beforehand: the build reports a missing one and does not create it.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/catalogcreate.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/filereplace.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptprogress.h"
#include "reports/framework/rptregistry.h"
#include "reports/pricelists/equipreports.h"
#include "reports/pricelists/equipunit.h"

namespace vyn::rpt {

namespace fs = std::filesystem;

namespace {

// The delivered wording. Markers are ♬Q and a JUNG.DBF field name without
// its "F_", as the table reports it (upper case); "§" closes a section, and
// standing first on a line it lets the next section begin with that line.
constexpr const char* kJungTemplate[] = {
    "",
    " 1. 환율 적용기준",
    "    미화       1 US$ = ♬QUS2WON♬ 원",
    "    미화(기계) 1 US$ = ♬QUS2WON1♬ 원",
    "    일화       1 엔  = ♬QYEN2WON♬ 원",
    "    독일       1 DM  = ♬QDM2WON♬ 원",
    "    국제통화   1 SDR = ♬QSDR2WON♬ 원",
    "",
    " 2. 시간당 손료계수 (상각비 + 정비비 + 관리비)",
    "    일반 중기     : ♬QEQTY1♬",
    "    할증 중기 (1) : ♬QEQTY2♬",
    "    할증 중기 (2) : ♬QEQTY3♬",
    "",
    " 3. 손료 할증률",
    "    할증 중기 (1) : ♬QEINC2♬",
    "    할증 중기 (2) : ♬QEINC3♬",
    "",
    " 4. 경비 자리수 (소수점 이하)",
    "    단가 ♬QDECPEQ♬ 자리,  금액 ♬QDECCEQ♬ 자리,  합계 ♬QDECEQ♬ 자리",
    "§",
    " 1. 운전 노무비 시간당 환산식",
    "    운전사 (육상)     : ♬QH1♬",
    "    운전사 (기계)     : ♬QH2♬",
    "    조수              : ♬QH21♬",
    "    특수 운전사       : ♬QH31♬",
    "    운전 조수 (특수)  : ♬QH32♬",
    "    기타 운전원       : ♬QH33♬",
    "",
    " 2. 노무비 할증률",
    "    기본 ♬QLINC1♬,  야간 ♬QLINC2♬,  위험 ♬QLINC3♬",
    "    A ♬QLINCA♬,  B ♬QLINCB♬,  C ♬QLINCC♬",
    "    D ♬QLINCD♬,  E ♬QLINCE♬,  F ♬QLINCF♬",
    "    X ♬QLINCX♬,  Y ♬QLINCY♬,  Z ♬QLINCZ♬",
    "",
    " 3. 노무비 자리수 (소수점 이하)",
    "    단가 ♬QDECPLA♬ 자리,  금액 ♬QDECCLA♬ 자리,  합계 ♬QDECLA♬ 자리",
    "§",
    " 1. 재료비 할증률",
    "    연료 할증  : ♬QMINC2♬",
    "    유지 할증  : ♬QMINC3♬",
    "",
    " 2. 재료비 자리수 (소수점 이하)",
    "    단가 ♬QDECPMA♬ 자리,  금액 ♬QDECCMA♬ 자리,  합계 ♬QDECMA♬ 자리",
    "§",
};

// Matched by position to the three sections cut in BuildRptE01; another section needs a title here
// and a place in that vector.
constexpr const char* kSectionTitles[] = {"경비", "노무비", "재료비"};
// Both signs are given as bytes of the Korean double-byte code page and compared byte by byte. In
// a template saved as UTF-8 neither would be found: the markers would stay in the text, no section
// would be cut and the report would count as empty.
constexpr const char* kMarkerSign = "\xA2\xDD";  // ♬
constexpr const char* kSectionSign = "\xA1\xD7"; // §

// The numeric field types of dBASE and FoxPro tables: numeric, float, integer, double and
// currency. Fields of other types are filled in as trimmed text.
bool IsNumberType(char type) {
    return type == 'N' || type == 'F' || type == 'I' || type == 'B' || type == 'Y';
}

// The file's lines, each followed by CR LF (an empty file gives one empty
// line).
std::string ReadTemplate(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text, line, out;
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    size_t start = 0;
    while (true) {
        const size_t nl = text.find('\n', start);
        line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        // Dropping the CR lets files with LF and with CR LF line ends come out alike, which
        // matters because the build splits at CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (nl == std::string::npos) {
            // What follows the last line feed counts as a line when it holds something, so "a\n"
            // gives one line, not two. The second test gives an empty file its one empty line.
            if (!line.empty() || out.empty()) out += line + "\r\n";
            break;
        }
        out += line + "\r\n";
        start = nl + 1;
    }
    return out;
}

} // namespace

std::string JungTemplateText() {
    std::string text;
    for (const char* line : kJungTemplate)
        text += std::string(line) + "\r\n";
    return text;
}

bool InstallJungTemplate(const std::string& syscomDir) {
    // A template already there, in whatever letter case its name is written, is left as it is, so
    // changed wording survives another call.
    if (!FindFileNoCase(syscomDir, kJungTemplateName).empty()) return true;
    std::error_code ec;
    // The error code is not looked at, because writing the file decides the result.
    fs::create_directories(syscomDir, ec);
    return CreateFileContents(fs::path(syscomDir) / kJungTemplateName, JungTemplateText());
}

// Goes through the fields of the table, not through the markers, so a marker that names no field
// stays in the text as written. Values are taken from the table's current record, which the caller
// must have set.
std::string FillJungTemplate(std::string text, const xbase::Table& jung) {
    for (int f = 0; f < jung.FieldCount(); ++f) {
        const xbase::FieldInfo& info = jung.Field(f);
        // substr(2) below throws for a name shorter than two characters.
        if (info.name.size() < 2) continue;
        // F_US2WON gives ♬QUS2WON♬. The closing sign is part of the search text, so this does not
        // hit the start of ♬QUS2WON1♬.
        const std::string marker =
            std::string(kMarkerSign) + "Q" + info.name.substr(2) + kMarkerSign;
        if (text.find(marker) == std::string::npos) continue;
        const std::string value =
            IsNumberType(info.type) ? GeneralNumberText(jung.GetDouble(f)) : jung.GetTrimmed(f);
        text = ReplaceAll(text, marker, value);
    }
    return text;
}

bool BuildRptE01(RptPageState& s) {
    const std::string tpl = FindFileNoCase(SyscomDir().string(), kJungTemplateName);
    if (tpl.empty()) {
        EndRptProgress();
        ShowMessage(MsgKind::Error, "중기사용료산출기초자료(" + PathText(ProgramDir()) +
                                        "/Syscom/Jung.jsg)가 없습니다.");
        return false;
    }
    std::string text = ReadTemplate(tpl);
    const std::string projectDir = RptProjectFolder(*s.project);
    const std::string jungFile = FindFileNoCase(projectDir, JungFileName);
    TVynTable jung;
    // Opened under the name found on disk, since the search ignores letter case and the file
    // system may not.
    if (jungFile.empty() ||
        !jung.OpenTable(projectDir, fs::path(jungFile).filename().string(), "CDX")) {
        EndRptProgress();
        ShowMessage(MsgKind::Warning, "중기기초자료DB가 없습니다.\r\r 내역화면 메뉴에 "
                                      "[프로젝트]-[중기기초자료정보]\r 를 실행해 주십시요" +
                                          OpenFaultLine(jung));
        return false;
    }
    jung.SetOrder(0);
    jung.GoTop();
    // A table without records leaves the text unfilled, and the report is still made with the
    // markers showing.
    if (!jung.Eof()) text = FillJungTemplate(std::move(text), jung.Data());
    jung.Close();

    // The three sections and their lines, cut off the front of the text.
    std::vector<std::vector<std::string>> sections(3);
    size_t total = 0;
    for (auto& lines : sections) {
        // A section exists only up to its closing sign: text after the last sign is dropped, and
        // with fewer than three signs the remaining sections stay empty.
        const size_t mark = text.find(kSectionSign);
        if (mark == std::string::npos) break;
        const std::string section = text.substr(0, mark);
        // 2 is the byte length of the sign. The CR LF behind a sign that stands alone on its line
        // stays in the text, so the next section begins with an empty line, just as the first one
        // does in the delivered wording.
        text.erase(0, mark + 2);
        size_t start = 0;
        for (size_t crlf; (crlf = section.find("\r\n", start)) != std::string::npos;
             start = crlf + 2)
            lines.push_back(section.substr(start, crlf - start));
        // Keeps a last line that has no CR LF because the section sign follows directly on it.
        if (start < section.size()) lines.push_back(section.substr(start));
        total += lines.size();
    }

    EquipRecordWriter w(s.report->Data());
    const int perPage = s.BodyLines();
    int page = 1, onPage = 0, lastPage = 0, shownPercent = 0;
    bool cancelled = false;
    for (size_t k = 0; k < sections.size() && !cancelled; ++k) {
        for (const std::string& line : sections[k]) {
            if (!w.Append(page)) break;
            w.Text("F_MEMO", line);
            w.Text("F_TITLE1", "중기산출근거 기초자료");
            w.Text("F_TITLE2", kSectionTitles[k]);
            w.Post();
            // `page` may already point past the last page written, so the page count is taken from
            // here.
            lastPage = page;
            if (++onPage % perPage == 0) {
                onPage = 0;
                ++page;
            }
        }
        // Starts the next section on a new page. When the last line just filled its page, `page`
        // has already moved on and the count is 0, so no empty page comes between.
        if (onPage != 0) {
            onPage = 0;
            ++page;
        }
        // The share of lines written so far; the progress call gets the difference to the share
        // shown before. It is asked after a section, so a cancel takes effect there and keeps the
        // pages already written.
        const int percent = total ? static_cast<int>(100 * w.Written() / total) : 100;
        if (percent != shownPercent) {
            cancelled =
                !StepRptProgress(percent - shownPercent, page, "중기기초 보고서를 작성중입니다.");
            shownPercent = percent;
        }
    }
    if (w.Written() == 0) {
        EndRptProgress();
        ShowMessage(MsgKind::Error, kEmptyScopeText);
        return false;
    }
    s.pageCount = lastPage;
    StepRptProgress(100, 1, "중기기초보고서를 작성중입니다.");
    EndRptProgress();
    return true;
}

void PaintRptE01Page(TRptRun& run, RptCanvas& c, int page, int printedNumber) {
    const RptPageLayout& L = run.layout;
    const RptPageGeometry& g = run.Geometry();
    const RptFont& font = RptBodyFont(run);
    const int x1 = g.left, x2 = g.left + g.tableWidth;
    const int bandBottom = g.top + L.bandHeight, bottom = g.top + g.tableHeight;
    c.Rectangle({x1, g.top, x2, bottom}, 2);
    DrawRptPageLabels(run, c, page, printedNumber);

    const std::string outline = Trim(GetRptInfoValue(L.memo, kOutline));
    const char o = outline.empty() ? ' ' : outline[0];
    // The rule under the heading is drawn for every outline choice. "0" adds rules under the rows;
    // "0" and "1" draw column rules down the whole table, "3" only through the heading band.
    c.Line(x1, bandBottom, x2, bandBottom, 1, false);
    if (o == '0')
        for (int u = 1; u <= L.rowsPerPage - 2; ++u)
            c.Line(x1, bandBottom + u * g.rowHeight, x2, bandBottom + u * g.rowHeight, 1, false);
    if (o == '0' || o == '1' || o == '3')
        for (size_t b = 0; b + 1 < L.columns.size(); ++b) {
            if (L.columns[b + 1].continuesGroup) continue;
            c.Line(L.columns[b].right, g.top, L.columns[b].right, o == '3' ? bandBottom : bottom, 1,
                   false);
        }

    if (!SeekRptPage(run, page)) return;
    xbase::Table& t = run.Table().Data();
    // The heading cells show the fields of the page's first record.
    for (size_t j = 0; j < L.columns.size(); ++j) {
        const RptPageColumn& col = L.columns[j];
        const bool inGroup =
            col.continuesGroup || (j + 1 < L.columns.size() && L.columns[j + 1].continuesGroup);
        const int left = j == 0 ? g.left : L.columns[j - 1].right;
        const int f = t.FieldIndex(col.field);
        // A column that stands alone shows the value of its field, such as F_TITLE1. A grouped
        // column, or one whose field the report table lacks, shows its fixed title.
        const std::string text = inGroup || f < 0 ? col.columnTitle : Trim(t.GetString(f));
        c.CellText({left + 8, g.top, col.right - 6, bandBottom}, text, RptAlign::Left, font);
    }
    const int memo = t.FieldIndex("F_MEMO");
    // Lines run across the first two columns up to the right edge of the second, less a margin of
    // 6; with one column they end at its edge, with none at the table's.
    const int right = (L.columns.size() >= 2 ? L.columns[1].right
                       : L.columns.empty()   ? x2
                                             : L.columns[0].right) -
                      6;
    TVynTable& table = run.Table();
    for (int r = 0; !table.Eof() && t.GetInteger("F_PAGE") == page; ++r, table.Skip()) {
        std::string line;
        if (memo >= 0) xbase::Ignore(t.ReadMemo("F_MEMO", line)); // printed: a damaged memo prints empty
        line = TrimRight(line);
        if (!line.empty())
            c.CellText(
                {x1 + 8, bandBottom + r * g.rowHeight, right, bandBottom + (r + 1) * g.rowHeight},
                line, RptAlign::Left, font);
    }
}

} // namespace vyn::rpt
