#include "reports/pricelists/pricelists.h"

#include <algorithm>

#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptoption.h"
#include "reports/framework/rptprogress.h"
#include "reports/framework/rptregistry.h"
#include "reports/framework/rptuse.h"
#include "reports/pricelists/listreports.h"

namespace vyn::rpt {

namespace {

using Builder = bool (*)(RptPageState&);

struct PriceList {
    const char* code;
    int source; // project table index
    int bandHeight;
    const char* caption;
    Builder build;
};

const PriceList kPriceLists[] = {
    {"RPTA01", TblLCode, 80, "노임단가 보고서를 작성중입니다.", BuildRptA01},
    {"RPTA02", TblMCode, 80, "자재단가 보고서를 작성중입니다.", BuildRptA02},
    {"RPTA03", TblMCode, 120, "자재조서 보고서를 작성중입니다.", BuildRptA03},
    {"RPTA04", TblGCode, 80, "경비단가 보고서를 작성중입니다.", BuildRptA04},
    {"RPTA05", TblHCode2, 80, "일위목록 보고서를 작성중입니다.", BuildRptA05},
    {"RPTA06", TblHCode2, 80, "일위내역 보고서를 작성중입니다.", BuildRptA06},
    // The take-off list, the formula library's lists (the library is no
    // project table) and the landscaping quantities of QtyJ.dbf.
    {"RPTA07", TblQCode, 80, "수량산출목록 보고서를 작성중입니다.", BuildRptA07},
    {"RPTS01", TblFormula, 80, "공식목록 보고서를 작성중입니다.", BuildRptS01},
    {"RPTS02", TblFormula, 80, "공식내역 보고서를 작성중입니다.", BuildRptS02},
    {"RPTQ99", -1, 80, "수량산출 보고서를 작성중입니다.", BuildRptQ99},
};

const PriceList& PriceListOf(std::string_view code) {
    for (const PriceList& p : kPriceLists)
        if (code == p.code) return p;
    return kPriceLists[0];
}

// A whole-number text of a list; anything that is not one reads 0.
int FlagValue(std::string_view text) {
    const std::string t = Trim(text);
    return IsSignedIntStr(t) ? GetRptFieldInt(1, t + "|", 0) : 0;
}

int PartInt(const std::string& part, int def) {
    return GetRptFieldInt(1, part + "|", def);
}

bool IsNumberField(const xbase::Table& t, int field) {
    const char type = t.Field(field).type;
    return type == 'N' || type == 'F' || type == 'I' || type == 'B' || type == 'Y';
}

// The source's records in the order the sort choice asks: "C" the first
// tag (code order), "D" by description (bytes of F_DES, ties in record
// order, as a description tag orders them), anything else the current
// order. The order is made in memory: no index file is written beside the
// report.
std::vector<uint32_t> SourceOrder(TVynTable& source, const std::string& sort) {
    std::vector<uint32_t> records;
    if (sort == "C") source.SetOrder(1);
    if (sort != "D") {
        for (source.GoTop(); !source.Eof(); source.Skip())
            records.push_back(source.RecNo());
        return records;
    }
    source.SetOrder(0);
    std::vector<std::pair<std::string, uint32_t>> keyed;
    const xbase::Table& t = source.Data();
    const int des = t.FieldIndex("F_DES");
    for (source.GoTop(); !source.Eof(); source.Skip())
        keyed.emplace_back(des >= 0 ? t.GetString(des) : std::string(), source.RecNo());
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    records.reserve(keyed.size());
    for (const auto& k : keyed)
        records.push_back(k.second);
    return records;
}

// One build: progress, source order, the restore of the source's order and
// record, the stored layout, the empty-result message.
class PriceListBuild {
public:
    explicit PriceListBuild(RptPageState& s)
        : s_(s), list_(PriceListOf(s.code)), source_(s.project->Table(list_.source)),
          src_(source_.Data()), out_(s.report->Data()) {
        sort_ = ChosenRptOption(s.layout.memo, kSort);
        recNo_ = source_.Eof() ? 0 : source_.RecNo();
        records_ = SourceOrder(source_, sort_);
        StartRptProgress(static_cast<int>(records_.size()), list_.caption);
        page_ = out_.FieldIndex("F_PAGE");
    }
    ~PriceListBuild() { EndRptProgress(); }
    PriceListBuild(const PriceListBuild&) = delete;
    PriceListBuild& operator=(const PriceListBuild&) = delete;

    const std::vector<uint32_t>& Records() const { return records_; }
    bool Go(uint32_t recNo) { return source_.Go(recNo); }

    bool Begin(int page) {
        RequireRptWrite(out_, out_.Append());
        if (page_ >= 0) PutRptInteger(out_, page_, page);
        ++written_;
        return true;
    }
    void End() { RequireRptWrite(out_, out_.Commit()); }

    // The source's field `from` into the report field `to`.
    void Copy(std::string_view to, std::string_view from) {
        const int s = src_.FieldIndex(from);
        if (s < 0) return;
        if (IsNumberField(src_, s))
            Number(to, src_.GetDouble(s));
        else
            Text(to, src_.GetTrimmed(s));
    }
    void Text(std::string_view to, std::string_view text) {
        const int f = out_.FieldIndex(to);
        if (f < 0) return;
        if (IsNumberField(out_, f))
            PutRptNumber(out_, f, StrToFloatDef0(Trim(text)), TextOf("F_CODE"));
        else
            PutRptText(out_, f, text);
    }
    // A number that does not fit its field stops the build naming the
    // source row's code.
    void Number(std::string_view to, double value) {
        const int f = out_.FieldIndex(to);
        if (f < 0) return;
        if (IsNumberField(out_, f))
            PutRptNumber(out_, f, value, TextOf("F_CODE"));
        else
            PutRptText(out_, f, FormatNumMaxDecimals(value, 0, 2));
    }
    double Value(const std::string& field) const {
        const int f = src_.FieldIndex(field);
        return f >= 0 ? src_.GetDouble(f) : 0.0;
    }
    std::string TextOf(std::string_view field) const {
        const int f = src_.FieldIndex(field);
        return f >= 0 ? Trim(src_.GetString(f)) : std::string();
    }

    bool Step(int page) { return StepRptProgress(1, page, list_.caption); }

    // Source back on its record (and the code order after a sort), the
    // layout stored; false with the message when nothing was written.
    bool Finish() {
        if (sort_ == "C" || sort_ == "D") source_.SetOrder(1);
        if (recNo_ > 0) source_.Go(recNo_);
        if (written_ == 0) {
            EndRptProgress();
            ShowMessage(MsgKind::Warning, kEmptyScopeText);
            return false;
        }
        return true;
    }

private:
    RptPageState& s_;
    const PriceList& list_;
    TVynTable& source_;
    const xbase::Table& src_;
    xbase::Table& out_;
    std::string sort_;
    uint32_t recNo_ = 0;
    std::vector<uint32_t> records_;
    int page_ = -1;
    int written_ = 0;
};

// A flagged column of a copy list: the source's field of the same name,
// but for the columns each list fills itself.
void CopyColumn(RptPageState& s, PriceListBuild& b, const std::string& field) {
    if (field == "F_CODE") {
        b.Copy(field, s.options.facilityCodes ? "F_SCODE" : "F_CODE");
        return;
    }
    if (s.code == "RPTA02" && field == "F_BIGO") {
        const std::string remark = b.TextOf("F_BIGO");
        b.Text(field, b.TextOf("F_PGJY") + (remark.empty() ? "" : "/" + remark));
        return;
    }
    if (s.code == "RPTA03" && field == "F_BIGO") {
        const bool book = GetRptFieldInt(2, GetRptInfoValue(s.layout.memo, kBigo), 0) == 1;
        if (book) b.Text(field, b.TextOf("F_PGJY"));
        return;
    }
    if (s.code == "RPTA03" && field == "F_CSJY") {
        const int column =
            s.project->AcostMa >= 1 && s.project->AcostMa <= 3 ? s.project->AcostMa : 1;
        b.Number(field, b.Value("F_MA" + std::to_string(column)));
        return;
    }
    b.Copy(field, field);
}

// RPTA01..RPTA03: one report line per source record.
bool BuildCopyList(RptPageState& s) {
    PriceListBuild b(s);
    const int lines = s.BodyLines();
    int page = 1, onPage = 0;
    for (uint32_t rec : b.Records()) {
        if (!b.Go(rec) || !b.Begin(page)) break;
        for (int n = 1; n <= s.layout.specCount && n <= kMaxFSpecs; ++n)
            if (s.flags[n] != 0 && !s.fields[n].empty()) CopyColumn(s, b, s.fields[n]);
        b.End();
        if (++onPage >= lines) {
            onPage = 0;
            ++page;
        }
        if (!b.Step(page)) break;
    }
    return b.Finish();
}

// The item line (1..6) each price column 1..3 of RPTA04 stands on (0
// hidden), from the record-line specs V1..V3.
std::array<int, 4> ExpenseColumnLines(const RptPageLayout& layout) {
    std::array<int, 4> lineOf{};
    std::array<std::string, kVSpecParts> v;
    for (int c = 1; c <= 3 && c <= layout.lineSpecCount; ++c) {
        v.fill({});
        SplitRptFields(GetRptInfoValue(layout.memo, VSpecKey(c)), v);
        if (PartInt(v[kVSelector - 1], 0) < kExcludedLine) lineOf[c] = PartInt(v[kVLine - 1], 1);
    }
    return lineOf;
}

} // namespace

int RptPageState::BodyLines() const {
    return std::max({layout.rowsPerPage - 1, layout.recordLines, 1});
}

void MakePriceListFlags(RptPageState& s) {
    s.positions.fill(0);
    s.flags.fill(0);
    s.fields.fill({});
    std::array<std::string, kFSpecParts> p;
    for (int n = 1; n <= s.layout.specCount && n <= kMaxFSpecs; ++n) {
        p.fill({});
        SplitRptFields(GetRptInfoValue(s.layout.memo, FSpecKey(n)), p);
        const int line = PartInt(p[kFLine - 1], 1);
        const int position = PartInt(p[kFPosition - 1], 0);
        const bool shown =
            line < kExcludedLine && position >= 1 && position <= s.layout.columnCount;
        s.fields[n] = UpperAscii(Trim(p[kFField - 1]));
        s.positions[n] = shown ? position : 0;
        s.flags[n] = shown ? FlagValue(p[kFPrintContent - 1]) : 0;
    }
    // The size printed inside the description is written all the same.
    if (s.layout.sizeInDescription) s.flags[3] = 1;
}

std::string ExpenseListComment(const std::vector<int>& columnOfLine) {
    std::string text = "경비단가 (";
    bool first = true;
    for (size_t n = 0; n < columnOfLine.size(); ++n) {
        if (columnOfLine[n] <= 0) continue;
        if (!first) text += ", ";
        first = false;
        text += std::to_string(n + 1) + "단:단가" + std::to_string(columnOfLine[n]);
    }
    return text + ")";
}

bool BuildRptA01(RptPageState& s) {
    return BuildCopyList(s);
}

bool BuildRptA02(RptPageState& s) {
    return BuildCopyList(s);
}

bool BuildRptA03(RptPageState& s) {
    return BuildCopyList(s);
}

bool BuildRptA04(RptPageState& s) {
    const std::array<int, 4> lineOf = ExpenseColumnLines(s.layout);
    const int perItem = std::max(s.layout.recordLines, 1);
    // The price column on each item line; a line no shown spec covers gets
    // no prices.
    std::vector<int> columnOfLine(static_cast<size_t>(perItem), 0);
    for (int line = 1; line <= perItem; ++line)
        for (int c = 1; c <= 3; ++c)
            if (lineOf[c] == line && columnOfLine[line - 1] == 0) columnOfLine[line - 1] = c;
    SetRptInfoValue(s.layout.memo, kDes, ExpenseListComment(columnOfLine));

    PriceListBuild b(s);
    const int lines = s.BodyLines();
    const char* heads[] = {"F_CODE", "F_DES", "F_SIZE", "F_QUNIT"};
    int page = 1, onPage = 0;
    bool stopped = false;
    for (uint32_t rec : b.Records()) {
        if (!b.Go(rec)) break;
        for (int line = 0; line < perItem && !stopped; ++line) {
            if (!b.Begin(page)) {
                stopped = true;
                break;
            }
            if (line == 0)
                for (int n = 1; n <= 4; ++n)
                    if (s.flags[n] != 0)
                        b.Copy(heads[n - 1],
                               n == 1 && s.options.facilityCodes ? "F_SCODE" : heads[n - 1]);
            if (const int c = columnOfLine[static_cast<size_t>(line)]; c > 0) {
                const std::string k = std::to_string(c);
                const double ma = b.Value("F_MA" + k), la = b.Value("F_LA" + k),
                             eq = b.Value("F_EQ" + k);
                if (s.flags[5] != 0) b.Number("F_MA", ma);
                if (s.flags[6] != 0) b.Number("F_LA", la);
                if (s.flags[7] != 0) b.Number("F_EQ", eq);
                if (s.flags[8] != 0) b.Number("F_TOT", ma + la + eq);
            }
            b.End();
            ++onPage;
        }
        if (stopped) break;
        if (onPage > 0 && onPage % lines == 0) {
            ++page;
            onPage = 0;
        }
        if (!b.Step(page)) break;
    }
    return b.Finish();
}

void ApplyPriceListOptions(TRptRun& run, int priceBookDecimals) {
    RptPageLayout& L = run.layout;
    L.options.bandHeight = L.reportCode == "RPTA03" ? 120 : 80;
    L.options.labelBlankByText = true;
    ApplyListReportOptions(L);
    if (L.reportCode == "RPTA03") {
        const std::string stored = Trim(GetRptInfoValue(L.memo, kPriceBookDecimals));
        int decimals =
            IsDigitStr(stored) && stored.size() == 1 ? stored[0] - '0' : priceBookDecimals;
        decimals = std::clamp(decimals, 0, 3);
        run.supplierPriceText = [decimals](double v) { return FixedText(v, decimals, true); };
    }
    run.Relayout();
}

namespace {

// Shows the report table `fileName` of the state's report folder.
bool ShowPriceList(RptPageState& s, const std::string& fileName) {
    TRptRun run;
    if (!run.OpenPages(s.reportFolder, fileName)) return false;
    run.layout.reportCode = s.code;
    ApplyPriceListOptions(run, s.options.priceBookDecimals);
    s.pageCount = run.TotalPages();
    if (s.options.preview) s.options.preview(run);
    run.ClosePages();
    return true;
}

bool RunPriceList(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
                  const PriceListOptions& options, const PriceList& list) {
    RptPageState s;
    s.code = list.code;
    s.project = &project;
    s.workDir = workDir;
    s.options = options;
    s.bandHeight = list.bandHeight;
    s.reportFolder = RptFolder(RptProjectFolder(project));
    if (mode != kRptBuild) return ShowPriceList(s, name);

    std::string memo;
    if (!ReadRptUseMemo(workDir, s.code, memo)) return false;
    if (!ParseRptLayout(memo, name, kRptBuild, s.reportFolder, s.layout)) return false;
    s.layout.reportCode = s.code;
    if (s.code == "RPTA03")
        SetRptInfoValue(s.layout.memo, kPriceBookDecimals,
                        std::to_string(std::clamp(options.priceBookDecimals, 0, 3)));
    MakePriceListFlags(s);
    const std::string fileName = s.layout.fileName;
    std::vector<int> positions(s.positions.begin() + 1,
                               s.positions.begin() + 1 + std::min(s.layout.specCount, kMaxFSpecs));
    const int shown = static_cast<int>(
        std::count_if(positions.begin(), positions.end(), [](int p) { return p > 0; }));
    if (!CreateRptDataFile(s.layout.memo, s.layout.specCount, shown, positions,
                           s.layout.sizeInDescription,
                           TablePath(s.reportFolder, fileName + ".DBF")))
        return false;

    bool built = false;
    {
        TVynTable report;
        report.SetExclusive(true); // held alone for the run of writes
        if (report.OpenTable(s.reportFolder, fileName + ".DBF", "CDX")) {
            s.report = &report;
            // Every row and the layout on the disk before a page is printed
            // from them.
            built = GuardRptWrites(
                [&] { return list.build(s) && StoreRptLayout(report, s.layout.memo); });
            s.report = nullptr;
            report.Close();
        } else {
            EndRptProgress();
            ShowMessage(MsgKind::Error,
                        "보고서화일이 사용중이거나 사용할 수 없는 보고서입니다." + OpenFaultLine(report));
        }
    }
    EndRptProgress();
    if (!built) {
        DeleteRptFiles(s.reportFolder, fileName);
        return false;
    }
    return ShowPriceList(s, fileName);
}

} // namespace

bool RunRptA01(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options) {
    return RunPriceList(project, workDir, name, mode, options, PriceListOf("RPTA01"));
}

bool RunRptA02(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options) {
    return RunPriceList(project, workDir, name, mode, options, PriceListOf("RPTA02"));
}

bool RunRptA03(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options) {
    return RunPriceList(project, workDir, name, mode, options, PriceListOf("RPTA03"));
}

bool RunRptA04(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options) {
    return RunPriceList(project, workDir, name, mode, options, PriceListOf("RPTA04"));
}

bool RunRptA05(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options) {
    return RunPriceList(project, workDir, name, mode, options, PriceListOf("RPTA05"));
}

bool RunRptA06(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options) {
    return RunPriceList(project, workDir, name, mode, options, PriceListOf("RPTA06"));
}

bool RunPriceListCode(std::string_view code, TProjInfo& project, const std::string& workDir,
                      const std::string& name, int mode, const PriceListOptions& options) {
    return RunPriceList(project, workDir, name, mode, options, PriceListOf(code));
}

void RegisterPriceListReports(
    const std::function<void(std::string_view code, PriceListEntry entry)>& registerEntry,
    const std::function<PriceListOptions()>& options) {
    for (const PriceList& list : kPriceLists)
        registerEntry(list.code, [&list, options](TProjInfo& p, const std::string& workDir,
                                                  const std::string& name, int mode) {
            return RunPriceList(p, workDir, name, mode, options ? options() : PriceListOptions{},
                                list);
        });
}

} // namespace vyn::rpt
