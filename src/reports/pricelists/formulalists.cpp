#include <algorithm>
#include <vector>

#include "core/startup.h"
#include "platform/msgbox.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptprogress.h"
#include "reports/pricelists/listreports.h"
#include "reports/pricelists/listwriter.h"

namespace vyn::rpt {

namespace {

// The library as the builder found it; put back when the build ends, however
// it ends. The walk never closes the library, so its filter stays.
class LibraryPlace {
public:
    explicit LibraryPlace(TVynTable& t) : t_(t), order_(t.IndexOrd()), eof_(t.Eof()) {
        recNo_ = eof_ ? 0 : t.RecNo();
    }
    ~LibraryPlace() {
        t_.SetOrder(order_);
        if (recNo_ > 0) {
            t_.Go(recNo_);
        } else {
            t_.GoBottom();
            if (!t_.Eof()) t_.Skip();
        }
    }
    LibraryPlace(const LibraryPlace&) = delete;
    LibraryPlace& operator=(const LibraryPlace&) = delete;

private:
    TVynTable& t_;
    int order_;
    bool eof_;
    uint32_t recNo_ = 0;
};

// The formulas in the order the sort choice asks: "C" the code tag, "D"
// by the bytes of F_DES (ties in the order walked, as a tag orders them),
// anything else the library's current order; filtered records stay out.
std::vector<uint32_t> FormulaOrder(TVynTable& lib, const std::string& sort) {
    if (sort == "C") lib.SetOrder(1);
    const int des = lib.Data().FieldIndex("F_DES");
    const bool byDes = sort == "D" && des >= 0;
    return RecordsByKey(lib, [des, byDes](const xbase::Table& t) {
        return byDes ? t.GetString(des) : std::string();
    });
}

// The text lines of a formula: split at CR LF, the piece after the last
// CR LF only when it is not empty; an empty text has none.
std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        const size_t at = text.find("\r\n", from);
        if (at == std::string::npos) {
            lines.push_back(text.substr(from));
            break;
        }
        lines.push_back(text.substr(from, at - from));
        from = at + 2;
    }
    return lines;
}

// One build of a formula list; `perFormula` writes the lines of the
// current formula and answers false when the report table refused one.
template <typename PerFormula>
bool BuildFormulaList(RptPageState& s, const char* caption, PerFormula perFormula) {
    TVynTable& lib = FormulaTable;
    if (!lib.Active()) {
        ShowMessage(MsgKind::Error, "공식 라이브러리(FILE2F.DBF)가 열려 있지 않습니다.");
        return false;
    }
    ListWriter out(*s.report);
    {
        LibraryPlace place(lib);
        const std::vector<uint32_t> records =
            FormulaOrder(lib, ChosenRptOption(s.layout.memo, kSort));
        StartRptProgress(static_cast<int>(records.size()), caption);
        int page = 1;
        for (size_t i = 0; i < records.size(); ++i) {
            if (!lib.Go(records[i])) break;
            if (!perFormula(lib, out, page, i == 0)) break;
            if (!StepRptProgress(1, page, caption)) break;
        }
    }
    if (out.Written() == 0) {
        EndRptProgress();
        ShowMessage(MsgKind::Warning, kEmptyScopeText);
        return false;
    }
    EndRptProgress();
    return true;
}

// The visible columns' fields among specs 1..last.
std::vector<std::string> VisibleFields(const RptPageState& s, int last) {
    std::vector<std::string> fields;
    for (int n = 1; n <= last && n <= kMaxFSpecs; ++n)
        if (s.positions[n] > 0 && !s.fields[n].empty()) fields.push_back(s.fields[n]);
    return fields;
}

} // namespace

namespace {

// Writes the report lines of the formula under the library's cursor: the
// visible columns' fields on every line, and counts them into the pages.
class FormulaLines {
public:
    FormulaLines(const RptPageState& s, int lastSpec)
        : fields_(VisibleFields(s, lastSpec)), perPage_(s.BodyLines()) {}

    // One line; `text` (RPTS02) goes into F_MEMO.
    bool Line(TVynTable& lib, ListWriter& out, int& page, const std::string* text) {
        if (!out.Begin(page)) return false;
        for (const std::string& f : fields_)
            out.Copy(lib.Data(), f);
        if (text) out.Text("F_MEMO", *text);
        if (!out.End()) return false;
        if (++onPage_ % perPage_ == 0) {
            onPage_ = 0;
            ++page;
        }
        return true;
    }
    // The next formula begins on a page of its own.
    void NewPage(int& page) {
        if (onPage_ == 0) return;
        onPage_ = 0;
        ++page;
    }

private:
    std::vector<std::string> fields_;
    int perPage_;
    int onPage_ = 0;
};

} // namespace

bool BuildRptS01(RptPageState& s) {
    FormulaLines lines(s, s.layout.specCount);
    return BuildFormulaList(s, "공식목록 보고서를 작성중입니다.",
                            [&](TVynTable& lib, ListWriter& out, int& page, bool) {
                                return lines.Line(lib, out, page, nullptr);
                            });
}

bool BuildRptS02(RptPageState& s) {
    // The last spec is the text column; the others are copied on every line.
    FormulaLines lines(s, s.layout.specCount - 1);
    return BuildFormulaList(s, "공식내역 보고서를 작성중입니다.",
                            [&](TVynTable& lib, ListWriter& out, int& page, bool first) {
                                if (!first) lines.NewPage(page);
                                std::string text;
                                // A text the build cannot read stops it.
                                RequireRptWrite(lib.Data(), lib.Data().ReadMemo("F_MEMO", text));
                                std::vector<std::string> textLines = TextLines(text);
                                if (textLines.empty()) textLines.emplace_back();
                                for (const std::string& line : textLines)
                                    if (!lines.Line(lib, out, page, &line)) return false;
                                return true;
                            });
}

void ApplyListReportOptions(RptPageLayout& layout) {
    RptPageOptions::Lists& o = layout.options.lists;
    const std::string& code = layout.reportCode;
    o = {};
    o.outlineThree = code == "RPTS01" || code == "RPTS02";
    o.textOnly = code == "RPTS01";
    o.recordHeadings = code == "RPTS02";
    o.memoColumns = code == "RPTS02" ? 3 : 0;
    o.generalNumbers = code == "RPTQ99";
}

bool RunRptS01(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options) {
    return RunPriceListCode("RPTS01", project, workDir, name, mode, options);
}

bool RunRptS02(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options) {
    return RunPriceListCode("RPTS02", project, workDir, name, mode, options);
}

} // namespace vyn::rpt
