#include "reports/bseries/billreports.h"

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
#include "reports/framework/rptuse.h"

namespace vyn::rpt {

namespace {

constexpr const char* kEmptyResultText =
    "인쇄범위내에 Data가 없습니다.\r인쇄범위 및 Data를 확인해 주십시요";
constexpr const char* kBillCaption = "내역서 보고서를 작성중입니다.";
constexpr int kCodeWidth = 12;

std::string PadCode(std::string_view code) {
    std::string s(code);
    if (s.size() < kCodeWidth) s.append(kCodeWidth - s.size(), ' ');
    return s;
}

void EmptyResult() {
    EndRptProgress();
    ShowMessage(MsgKind::Warning, kEmptyResultText);
}

// A whole-number text of a list field; anything that is not one reads 0.
int FlagValue(std::string_view text) {
    const std::string t = Trim(text);
    return IsSignedIntStr(t) ? GetRptFieldInt(1, t + "|", 0) : 0;
}

bool IsNumberField(const xbase::Table& t, int field) {
    const char type = t.Field(field).type;
    return type == 'N' || type == 'F' || type == 'I' || type == 'B' || type == 'Y';
}

// Keeps a table's record and puts it back.
class KeepPosition {
public:
    explicit KeepPosition(TVynTable& t) : t_(t), recNo_(t.Active() ? t.RecNo() : 0) {}
    ~KeepPosition() {
        if (t_.Active() && recNo_ > 0) t_.Go(recNo_);
    }
    KeepPosition(const KeepPosition&) = delete;
    KeepPosition& operator=(const KeepPosition&) = delete;

private:
    TVynTable& t_;
    uint32_t recNo_;
};

// Writes the rows of the report table.
class RowWriter {
public:
    explicit RowWriter(BillRun& run) : run_(run), t_(run.report->Data()) {
        page_ = t_.FieldIndex("F_PAGE");
        type_ = t_.FieldIndex("F_TYPE");
    }

    bool Begin(int page) {
        code_.clear();
        RequireRptWrite(t_, t_.Append());
        if (page_ >= 0) PutRptInteger(t_, page_, page);
        ++written_;
        return true;
    }
    void End() { RequireRptWrite(t_, t_.Commit()); }

    void Type(std::string_view type) {
        if (type_ >= 0) PutRptText(t_, type_, type);
    }

    // Rule 2: the flagged columns from the source row; `skipZeroAmounts`
    // leaves the *0 amounts empty (list rows).
    void Columns(const xbase::Table& src, bool listRow) {
        if (const int f = src.FieldIndex("F_CODE"); f >= 0) code_ = src.GetTrimmed(f);
        for (const BillColumn& c : run_.columns) {
            if (!c.fill || c.target < 0) continue;
            if (c.field == "F_DES") {
                PutRptText(t_, c.target, ConvertLevelMark(src.GetTrimmed(src.FieldIndex("F_DES"))));
                // The description that carries the size prints it beside.
                const int size = t_.FieldIndex("F_SIZE"), from = src.FieldIndex("F_SIZE");
                if (run_.layout.sizeInDescription && size >= 0 && from >= 0)
                    PutRptText(t_, size, src.GetTrimmed(from));
            } else if (c.field == "F_TOT") {
                Put(c.target, Sum(src, "F_MA", "F_LA", "F_EQ"));
            } else if (c.field == "F_TOT0") {
                if (!listRow) Put(c.target, Sum(src, "F_MA0", "F_LA0", "F_EQ0"));
            } else if (listRow &&
                       (c.field == "F_MA0" || c.field == "F_LA0" || c.field == "F_EQ0")) {
                continue;
            } else {
                const int s = src.FieldIndex(c.field);
                if (s < 0) continue;
                if (IsNumberField(t_, c.target))
                    Number(c.target, IsNumberField(src, s)
                                         ? src.GetDouble(s)
                                         : StrToFloatDef0(Trim(src.GetString(s))));
                else
                    PutRptText(t_, c.target, src.GetTrimmed(s));
            }
        }
    }

    // A flagged column by name (nothing when absent or not flagged).
    void Set(std::string_view field, double value) {
        if (const BillColumn* c = Flagged(field)) Put(c->target, value);
    }
    void SetText(std::string_view field, std::string_view text) {
        if (const BillColumn* c = Flagged(field)) PutRptText(t_, c->target, text);
    }
    // A field of the table whatever its flag.
    void Raw(std::string_view field, std::string_view text) {
        if (const int f = t_.FieldIndex(field); f >= 0) PutRptText(t_, f, text);
    }
    void Zero(std::initializer_list<std::string_view> fields) {
        for (std::string_view f : fields)
            if (const int i = t_.FieldIndex(f); i >= 0) Put(i, 0.0);
    }

    // An empty row carrying only its page.
    bool Filler(int page) {
        if (!Begin(page)) return false;
        End();
        return true;
    }

    int Written() const { return written_; }

private:
    static double Sum(const xbase::Table& src, const char* a, const char* b, const char* c) {
        double s = 0;
        for (const char* n : {a, b, c})
            if (const int f = src.FieldIndex(n); f >= 0) s += src.GetDouble(f);
        return s;
    }
    void Put(int field, double value) {
        if (IsNumberField(t_, field))
            Number(field, value);
        else
            PutRptText(t_, field, FormatNumMaxDecimals(value, 0, 2));
    }
    // A number that does not fit its report field stops the build with a
    // message naming the row (RequireRptNumber).
    void Number(int field, double value) {
        RequireRptNumber(t_.PutDouble(field, value), code_, t_.Field(field).name, value);
    }
    const BillColumn* Flagged(std::string_view field) const {
        for (const BillColumn& c : run_.columns)
            if (c.fill && c.target >= 0 && c.field == field) return &c;
        return nullptr;
    }

    BillRun& run_;
    xbase::Table& t_;
    int page_ = -1, type_ = -1;
    int written_ = 0;
    std::string code_; // of the row's source
};

// F_PAGE of the last record; 1 when that is 0 or the table is empty.
int LastPage(TVynTable& table) {
    xbase::Table& t = table.Data();
    const int f = t.FieldIndex("F_PAGE");
    table.SetOrder(0);
    table.GoBottom();
    if (f < 0 || table.Eof()) return 1;
    return std::max<int>(1, static_cast<int>(t.GetInteger(f)));
}

// False when the pages cannot be opened (said).
bool ShowPages(BillRun& run, const std::string& fileName) {
    TRptRun pages;
    // The layout is read again from the table, as stored; the body's options
    // are kept through the read.
    pages.layout.options.billSeries = true;
    if (!pages.OpenPages(run.reportFolder, fileName)) return false;
    ApplyBillSeriesLayout(pages.layout);
    pages.layout.totalPages = run.pageCount;
    pages.Relayout();
    if (run.options.preview) run.options.preview(pages);
    pages.ClosePages();
    return true;
}

bool RunBill(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
             const BillRunOptions& options, const std::string& code, const BillBuilder& build) {
    BillRun run;
    run.code = code;
    run.project = &project;
    run.workDir = workDir;
    run.options = options;
    run.reportFolder = RptFolder(project.ProjPath);

    if (mode != kBillBuild) {
        TVynTable saved;
        if (!saved.OpenTable(run.reportFolder, name + ".DBF", "CDX")) {
            ShowMessage(MsgKind::Error,
                    "보고서화일이 사용중이거나 사용할 수 없는 보고서입니다." + OpenFaultLine(saved));
            return false;
        }
        run.pageCount = LastPage(saved);
        saved.Close();
        return ShowPages(run, name);
    }
    if (!BuildBillReport(run, name, build)) return false;
    return ShowPages(run, run.layout.fileName);
}

// The layout as the bill item reports' table is made from it: a unit price
// or amount column holds at least the decimals the project prints it with
// (a layout may give its field fewer, and the stored figure would be cut
// before it is printed).
std::string WithProjectDecimals(std::string memo, int specCount) {
    const RptDecimals d = GetRptDecimals(memo, "H");
    for (int n = 1; n <= specCount; ++n) {
        std::string spec = GetRptInfoValue(memo, FSpecKey(n));
        const std::string kind = Trim(GetRptField(kFNumberKind, spec, ""));
        if (kind != "D" && kind != "G") continue;
        const int want = std::max(kind == "D" ? d.price : d.amount, d.list);
        if (GetRptFieldInt(kFFieldDecimals, spec, 0) >= want) continue;
        if (!SetRptField(kFFieldDecimals, spec, std::to_string(want))) continue;
        SetRptInfoValue(memo, FSpecKey(n), spec);
    }
    return memo;
}

} // namespace

bool BuildBillReport(BillRun& run, const std::string& name, const BillBuilder& build) {
    const std::string& code = run.code;
    const BillRunOptions& options = run.options;
    std::string memo;
    if (!ReadRptUseMemo(run.workDir, code, memo)) return false;
    if (!ParseRptLayout(memo, name, kBillBuild, run.reportFolder, run.layout)) return false;
    run.layout.reportCode = code;
    ApplyBillSeriesLayout(run.layout);
    run.rowsPerPage = run.layout.rowsPerPage;
    const std::string fileName = run.layout.fileName;

    if (code == "RPTB08") {
        if (!options.premiumRecalc) {
            const std::string text = "할증내역서: 준비 중인 기능입니다.";
            if (options.notReady)
                options.notReady(text);
            else
                ShowMessage(MsgKind::Information, text);
            return false;
        }
        if (!options.premiumRecalc()) return false;
        StartRptProgress(100, kBillCaption);
    }

    // The report table: printed F-specs by position.
    std::vector<int> positions;
    std::array<std::string, kFSpecParts> p;
    for (int n = 1; n <= run.layout.specCount; ++n) {
        p.fill({});
        SplitRptFields(GetRptInfoValue(memo, FSpecKey(n)), p);
        const int line = GetRptFieldInt(1, p[kFLine - 1] + "|", 1);
        positions.push_back(line < kExcludedLine ? GetRptFieldInt(1, p[kFPosition - 1] + "|", 0)
                                                 : 0);
    }
    const std::string path = TablePath(run.reportFolder, fileName + ".DBF");
    const bool itemPrices = code == "RPTB01" || code == "RPTB02" || code == "RPTB08";
    if (!CreateRptDataFile(itemPrices ? WithProjectDecimals(memo, run.layout.specCount) : memo,
                           run.layout.specCount, run.layout.columnCount, positions,
                           run.layout.sizeInDescription, path)) {
        EndRptProgress();
        return false;
    }

    bool built = false;
    {
        TVynTable report;
        report.SetExclusive(true); // held alone for the run of writes
        if (report.OpenTable(run.reportFolder, fileName + ".DBF", "CDX")) {
            run.report = &report;
            MakeBillFillFlags(run);
            built = GuardRptWrites([&] {
                if (!build(run)) return false;
                // Every row (and RPTB08's layout) on the disk before a page
                // is printed from it.
                if (code == "RPTB08") return StoreRptLayout(report, memo);
                RequireRptWrite(report.Data(), report.Engine().Flush());
                return true;
            });
            if (built && code != "RPTB01" && code != "RPTB13") run.pageCount = LastPage(report);
            run.report = nullptr;
            report.Close();
        }
    }
    EndRptProgress();
    if (!built) {
        DeleteRptFiles(run.reportFolder, fileName);
        return false;
    }
    return true;
}

void ApplyBillSeriesLayout(RptPageLayout& L) {
    const std::string line = GetRptInfoValue(L.memo, kLine);
    const int heading = GetRptFieldInt(3, line, kDefaultHeadingRows);
    L.rowsPerPage = (L.orientation == 'P' ? GetRptFieldInt(1, line, kDefaultRowsPortrait)
                                          : GetRptFieldInt(2, line, 32)) +
                    heading;
    if (L.rowsPerPage <= 0) L.rowsPerPage = 100;
    L.recordLines = 1;
    L.lineSpecCount = 0;
    for (size_t i = 0; i < L.columns.size(); ++i) {
        RptPageColumn& c = L.columns[i];
        c.spansRecord = false;
        c.dotted = false;
        c.continuesGroup = i > 0 && c.group == L.columns[i - 1].group && c.line != 4;
    }
    L.bandHeight = RptLayoutBandHeight(L);
    L.options.bandHeight = L.bandHeight;
    L.options.billSeries = true;
}

void MakeBillFillFlags(BillRun& run) {
    run.columns.clear();
    const xbase::Table& t = run.report->Data();
    std::array<std::string, kFSpecParts> p;
    for (const RptPageColumn& c : run.layout.columns) {
        p.fill({});
        SplitRptFields(GetRptInfoValue(run.layout.memo, FSpecKey(c.specIndex)), p);
        BillColumn b;
        b.field = c.field;
        b.target = t.FieldIndex(c.field);
        b.fill = FlagValue(p[kFPrintContent - 1]) != 0 ||
                 (run.layout.sizeInDescription && c.specIndex == 2);
        run.columns.push_back(std::move(b));
    }
}

std::string FormatBillItemRef(std::string_view kind, std::string_view bigo, char firstLetter,
                              std::string_view sheetNo, std::string_view appendixNo, int baseNo) {
    if (kind != "T" && kind != "A") return "#." + std::string(appendixNo);
    if (bigo == "H") return "No." + std::string(sheetNo);
    if (bigo == "P") return "품셈." + std::string(sheetNo);
    if (bigo == "X") {
        if (firstLetter == 'H') return "품셈." + std::string(sheetNo);
        const int n = sheetNo.empty() ? 0 : static_cast<int>(StrToIntDef0(Trim(sheetNo)));
        return "부표." + std::to_string(n - baseNo);
    }
    return {};
}

bool BuildRptB01(BillRun& run) {
    TProjInfo& pr = *run.project;
    TVynTable& lines = pr.Table(TblJCode1);
    TVynTable& list = pr.Table(TblJCode2);
    StartRptProgress(static_cast<int>(lines.Data().Count()), "총괄내역 보고서를 작성중입니다.");
    const int P = run.RowsOnPage();
    RowWriter w(run);
    {
        KeepPosition keepList(list);
        list.GoTop();
        if (!list.Eof() && w.Begin(1)) {
            w.Columns(list.Data(), true);
            w.End();
        }
    }
    int page = 1, count = w.Written();
    int lastPage = 1;
    bool any = false;
    {
        KeepPosition keepLines(lines);
        xbase::Table& src = lines.Data();
        const int sos = src.FieldIndex("F_SOS");
        for (lines.GoTop(); !lines.Eof(); lines.Skip()) {
            any = true;
            if (sos >= 0 && Trim(src.GetString(sos)) == "S") {
                if (count > 0) {
                    while (count < P) {
                        w.Filler(page);
                        ++count;
                    }
                    lastPage = page;
                    ++page;
                    count = 0;
                }
                continue;
            }
            if (count == P) {
                ++page;
                count = 0;
            }
            if (!w.Begin(page)) break;
            w.Columns(src, false);
            w.End();
            lastPage = page;
            ++count;
        }
    }
    if (!any) {
        EmptyResult();
        return false;
    }
    run.pageCount = lastPage;
    StoreRptLayout(*run.report, run.layout.memo);
    EndRptProgress();
    return true;
}

bool BuildRptB02(BillRun& run, int mode) {
    TProjInfo& pr = *run.project;
    run.opt1 = ChosenRptOption(run.layout.memo, kOpt1);
    run.bigo = ChosenRptOption(run.layout.memo, kBigo);

    TVynTable workHeads, workLines;
    TVynTable* heads = &pr.Table(TblNCode2);
    TVynTable* lines = &pr.Table(TblNCode1);
    if (mode == 1) {
        StartRptProgress(static_cast<int>(lines->Data().Count()), "내역 보고서를 작성중입니다.");
    } else {
        if (!workHeads.OpenTable(run.workDir, "BOQMOK.DBF", "CDX") ||
            !workLines.OpenTable(run.workDir, "BOQNAE.DBF", "CDX")) {
            EmptyResult();
            return false;
        }
        workHeads.SetOrder(1);
        workLines.SetOrder(1);
        heads = &workHeads;
        lines = &workLines;
    }
    TVynTable& analyses = pr.Table(TblHCode2);

    bool cancelled = false;
    RowWriter w(run);
    {
        KeepPosition keepLines(*lines), keepHeads(*heads), keepAnalyses(analyses);
        const int baseNo = run.bigo == "X" ? GetMaxTfNo(analyses) : 0;
        const int P = run.RowsOnPage();
        int page = 1, n = 0;
        auto nextPage = [&] {
            if (n > 0 && n % P == 0) {
                ++page;
                n = 0;
            }
        };

        xbase::Table& L = lines->Data();
        xbase::Table& H = heads->Data();
        xbase::Table& A = analyses.Data();
        const int lCode = L.FieldIndex("F_CODE"), lChild = L.FieldIndex("F_CODE1");
        const int lTunit = L.FieldIndex("F_TUNIT"), lSos = L.FieldIndex("F_SOS");
        const int lQinc = L.FieldIndex("F_QINC"), lBigo = L.FieldIndex("F_BIGO");
        auto text = [](const xbase::Table& t, int f) {
            return f >= 0 ? t.GetString(f) : std::string();
        };

        lines->GoTop();
        while (!lines->Eof() && !cancelled) {
            const std::string code = text(L, lCode);
            if (!heads->Engine().SeekExact(PadCode(Trim(code)))) {
                while (!lines->Eof() && text(L, lCode) == code)
                    lines->Skip();
                continue;
            }
            // Head row.
            if (!w.Begin(page)) break;
            w.Columns(H, true);
            if (H.GetDouble("F_QQTY") == 0) w.Zero({"F_MA", "F_LA", "F_EQ", "F_TOT"});
            w.Type("M");
            w.End();
            ++n;
            nextPage();

            for (; !lines->Eof() && text(L, lCode) == code; lines->Skip()) {
                const std::string child = text(L, lChild);
                const std::string tunit = Trim(text(L, lTunit));
                const bool suppliedUnit = tunit == "2" || tunit == "3";
                const bool supply =
                    mode == 1 ? (child.starts_with("M") && suppliedUnit) : suppliedUnit;
                const bool firstOnPage = n == 0;
                const bool marked = Trim(text(L, lSos)) == "S";

                if (!w.Begin(page)) {
                    cancelled = true;
                    break;
                }
                if (supply) w.Raw("F_TUNIT", tunit);
                w.Columns(L, false);
                w.Set("F_QQTY", L.GetDouble("F_QQTY"));

                // Remark.
                std::string extra;
                const double qinc = lQinc >= 0 ? L.GetDouble(lQinc) : 100.0;
                // A formula line (the overhead lines of the cost summary) has
                // no quantity to raise: no premium is shown for it.
                if (!child.empty() && child[0] != ' ' && child[0] != 'F' && run.opt1 == "HY" &&
                    qinc != 100) {
                    std::string q = FormatNumMaxDecimals(qinc, 0, 1);
                    extra = "/" + (q.empty() ? std::string("0") : q) + "%";
                }
                if (const std::string own = Trim(text(L, lBigo)); !own.empty()) extra += "/" + own;
                const std::string childCode = Trim(child);
                const char c0 = childCode.empty() ? ' ' : childCode[0];
                const bool analysis =
                    c0 == '_' || (c0 >= 'H' && c0 <= 'K') || (c0 >= 'N' && c0 <= 'Z');
                std::string remark;
                if (!analysis) {
                    remark = extra.empty() ? std::string() : extra.substr(1);
                } else if (analyses.Engine().SeekExact(PadCode(childCode))) {
                    if (run.bigo == "C") {
                        remark = Trim(run.options.facilityCodes ? A.GetString("F_SCODE")
                                                                : A.GetString("F_CODE"));
                        if (remark.starts_with("_")) remark.erase(0, 1);
                    } else {
                        const std::string kind =
                            CodeKindLetter(A.GetString("F_CODE"), Trim(A.GetString("F_TF")));
                        remark = FormatBillItemRef(kind, run.bigo, childCode[0],
                                                   Trim(A.GetString("F_TFNO")),
                                                   Trim(A.GetString("F_TFNOS")), baseNo) +
                                 extra;
                    }
                }
                w.SetText("F_BIGO", remark);
                if (supply)
                    w.Zero({"F_MA", "F_LA", "F_EQ", "F_TOT", "F_MA0", "F_LA0", "F_EQ0", "F_TOT0"});
                w.End();

                ++n;
                if (marked && !firstOnPage) {
                    while (n % P != 0) {
                        w.Filler(page);
                        ++n;
                    }
                    ++page;
                    n = 0;
                } else {
                    nextPage();
                }
                if (!(marked && firstOnPage)) {
                    StepRptProgress(1, page, kBillCaption);
                    if (RptProgress().cancelled) {
                        cancelled = true;
                        break;
                    }
                }
            }
        }
    }
    if (mode == 0) {
        workHeads.Close();
        workLines.Close();
    }
    if (w.Written() == 0) {
        EmptyResult();
        return false;
    }
    StoreRptLayout(*run.report, run.layout.memo);
    EndRptProgress();
    return true;
}

bool RunBillReport(TProjInfo& project, const std::string& workDir, const std::string& name,
                   int mode, const BillRunOptions& options, const std::string& code,
                   const BillBuilder& build) {
    return RunBill(project, workDir, name, mode, options, code, build);
}

bool RunRptB01(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BillRunOptions& options) {
    return RunBill(project, workDir, name, mode, options, "RPTB01", BuildRptB01);
}

bool RunRptB02(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BillRunOptions& options) {
    return RunBill(project, workDir, name, mode, options, "RPTB02",
                   [](BillRun& run) { return BuildRptB02(run, 1); });
}

bool RunRptB08(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BillRunOptions& options) {
    return RunBill(project, workDir, name, mode, options, "RPTB08",
                   [](BillRun& run) { return BuildRptB02(run, 0); });
}

} // namespace vyn::rpt
