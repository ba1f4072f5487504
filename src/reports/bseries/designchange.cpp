#include "reports/bseries/designchange.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/numfmt.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptprogress.h"

namespace vyn::rpt {

namespace {

constexpr int kCodeWidth = 12;
constexpr const char* kInitialFile = "RPT2.DBF";
constexpr const char* kChangedFile = "RPT1.DBF";
constexpr const char* kNotSameText =
    "두 프로젝트는 동일한 프로젝트가 아닙니다. 확인 후 다시 실행하십시오.";

// The report table: the work tables' fields with F_COLOR before F_SCODE.
const std::vector<FieldDef>& ReportFields() {
    static const std::vector<FieldDef> fields = {
        {"F_CODE", 'C', kCodeWidth, 0}, {"F_MEMO", 'C', 100, 0},
        {"F_MA", 'N', 19, 6},           {"F_LA", 'N', 19, 6},
        {"F_EQ", 'N', 19, 6},           {"F_TOT", 'N', 19, 6},
        {"F_BIGO", 'C', 12, 0},         {"F_LINE", 'C', 1, 0},
        {"F_PAGE", 'N', 5, 0},          {"F_ESC", 'N', 1, 0},
        {"F_INIT", 'M', 10, 0},         {"F_HEAD", 'C', 1, 0},
        {"F_COLOR", 'C', 1, 0},         {"F_SCODE", 'C', kCodeWidth - 1, 0},
    };
    return fields;
}

std::string Padded(std::string s) {
    if (s.size() < static_cast<size_t>(kCodeWidth)) s.append(kCodeWidth - s.size(), ' ');
    return s;
}

std::string BeforeDot(const std::string& text) {
    return text.substr(0, text.find('.'));
}

// The chosen letter of a choice list (part k + 2, k = part 2).
std::string ChosenLetter(std::string_view memo, std::string_view key) {
    const std::string list = GetRptInfoValue(memo, key);
    return Trim(GetRptField(GetRptFieldInt(2, list, 1) + 2, list, ""));
}

// A field of the current record of the resource table `index` found by
// `code`; nullopt when the code is not there. The table's order and record
// are put back.
std::optional<double> ResourceValue(TProjInfo& project, int index, const std::string& code,
                                    const std::vector<std::string>& fields) {
    TVynTable& t = project.Table(index);
    if (!t.Active() || code.empty()) return std::nullopt;
    const int order = t.IndexOrd();
    const uint32_t rec = t.RecNo();
    t.SetOrder(1);
    std::optional<double> value;
    if (t.Engine().SeekExact(Padded(UpperAscii(code)))) {
        double sum = 0;
        for (const std::string& f : fields)
            if (const int i = t.Data().FieldIndex(f); i >= 0) sum += t.Data().GetDouble(i);
        value = sum;
    }
    t.SetOrder(order);
    if (rec > 0) t.Go(rec);
    return value;
}

std::string Column(const char* prefix, int c) {
    return prefix + std::to_string(std::clamp(c, 1, 3));
}

// The second line's memo: the marker alone for a line without a code, the
// marker with the referenced resource's unit price in the initial design,
// or blank when the code is not found or names no resource.
std::string SecondLineMemo(TProjInfo& initial, const std::string& ref, bool refersToCode) {
    if (!refersToCode)
        return "\x01"
               "CODE";
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(ref[0])));
    const std::string code = BeforeDot(ref);
    const int portion = SuffixPortion(ref);
    const auto parts = [&](const std::string& ma, const std::string& la, const std::string& eq) {
        if (portion == 1) return std::vector<std::string>{ma};
        if (portion == 2) return std::vector<std::string>{la};
        if (portion == 3) return std::vector<std::string>{eq};
        return std::vector<std::string>{ma, la, eq};
    };
    std::optional<double> v;
    if (first == 'E') {
        v = ResourceValue(initial, TblECode2, code, parts("F_MA", "F_LA", "F_EQ"));
    } else if (first == 'G') {
        const int c = initial.AcostEq;
        v = ResourceValue(initial, TblGCode, code,
                          parts(Column("F_MA", c), Column("F_LA", c), Column("F_EQ", c)));
    } else if (first == 'L') {
        v = ResourceValue(initial, TblLCode, code, {Column("F_LA", initial.AcostLa)});
    } else if (first == 'M') {
        v = ResourceValue(initial, TblMCode, code, {Column("F_MA", initial.AcostMa)});
    }
    if (!v) return {};
    return "\x01"
           "CODE(" +
           AddThousandSeparators(GeneralNumberText(*v), ',', 7) + ")";
}

// The open project of PROJLIST part `part` (blank: slot 1); nullptr after
// the message naming a code no open project has.
// The faults a build left in CalcErrorList, each named by its project;
// only the report's own project's faults keep their jump to the row.
std::vector<TVynError> ProjectFaults(const LineTableRun& run, const TProjInfo& project) {
    std::vector<TVynError> faults = std::move(CalcErrorList);
    CalcErrorList.clear();
    for (TVynError& e : faults) {
        e.Text = "[" + Trim(project.Code) + "] " + e.Text;
        if (&project != run.project) e = {e.Text, TVynError{}.Class, {}};
    }
    return faults;
}

TProjInfo* ComparedProject(const LineTableRun& run, int part) {
    const LineTableOptions& o = run.options;
    const int open = o.openCount ? o.openCount() : OpenProjectCount;
    const auto slot = [&](int k) { return o.slot ? o.slot(k) : ProjSlot(k); };
    const std::string name = Trim(GetRptField(part, GetRptInfoValue(run.memo, kProjList), ""));
    if (name.empty()) return open >= 1 ? slot(1) : nullptr;
    for (int k = 1; k <= open; ++k)
        if (TProjInfo* p = slot(k); p && Trim(p->Code) == name) return p;
    ShowMessage(MsgKind::Warning, name + "프로젝트가 현재 실행중이 아닙니다", "경고");
    return nullptr;
}

// Pages the merged rows: R - 3 rows a page; OPT1 "P" starts every item
// after the first on a new page with its spacer line; remarks are cut
// before their "." unless they are item numbers ("#."). Every row's page
// is noted in `notes` once all are paged.
void PageMergedRows(TVynTable& report, int rowsPerPage, bool itemPages, RptPageStarts& notes) {
    xbase::Table& t = report.Data();
    const int fHead = t.FieldIndex("F_HEAD"), fPage = t.FieldIndex("F_PAGE"),
              fBigo = t.FieldIndex("F_BIGO");
    const int count = static_cast<int>(t.PhysicalCount());
    StartRptProgress(count, "Page를 설정하고 있습니다.");
    int p = 1, n = 1;
    bool firstItem = true;
    std::vector<int> pages(static_cast<size_t>(std::max(count, 0)));
    for (uint32_t rec = 1; rec <= static_cast<uint32_t>(count); ++rec) {
        RequireRptWrite(t, t.Go(rec));
        if (rowsPerPage > 2 && n % (rowsPerPage - 2) == 0) {
            ++p;
            n = 1;
        }
        if (itemPages && Trim(t.Raw(fHead)) == "1") {
            if (firstItem) {
                firstItem = false;
            } else if (n > 2) {
                ++p;
                n = 1;
                if (rec > 1) {
                    RequireRptWrite(t, t.Go(rec - 1));
                    PutRptInteger(t, fPage, p);
                    RequireRptWrite(t, t.Commit());
                    pages[rec - 2] = p;
                    RequireRptWrite(t, t.Go(rec));
                    n = 2;
                }
            }
        }
        PutRptInteger(t, fPage, p);
        pages[rec - 1] = p;
        const std::string bigo = TrimRight(t.Raw(fBigo));
        if (const size_t dot = bigo.find('.');
            dot != std::string::npos && (dot == 0 || bigo[dot - 1] != '#'))
            PutRptText(t, fBigo, bigo.substr(0, dot));
        RequireRptWrite(t, t.Commit());
        StepRptProgress(1, p);
        ++n;
    }
    EndRptProgress();
    for (size_t k = 0; k < pages.size(); ++k)
        notes.Note(pages[k], static_cast<uint32_t>(k + 1));
}

} // namespace

int SuffixPortion(std::string_view text) {
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos) return 0;
    const std::string rest = UpperAscii(std::string(text.substr(dot + 1)));
    return rest == "M" ? 1 : rest == "L" ? 2 : rest == "E" ? 3 : 0;
}

bool IsBillCodeText(std::string_view text) {
    if (text.empty()) return false;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return (c >= 'A' && c <= 'D') || (c >= '0' && c <= '9');
}

std::string BuildRptD11Project(LineTableRun& run, TProjInfo& project,
                               const std::string& sortLetter, const std::string& bigoLetter,
                               const std::string& opt2Letter, const std::string& workFile,
                               const std::string& caption) {
    const int sortChoice = sortLetter == "C" ? 1 : sortLetter == "N" ? 2 : 0;
    const int remarkChoice = bigoLetter == "N" ? 1 : bigoLetter == "C" ? 2 : 0;
    const int opt2Choice = opt2Letter == "B" ? 1 : opt2Letter == "NB" ? 2 : 0;
    return BuildDesignChangeTable(run, project, sortChoice, remarkChoice, opt2Choice, workFile,
                                  caption);
}

bool MergeDesignChangeTables(LineTableRun& run, TProjInfo& initialProject, TVynTable& initial,
                             TVynTable& changed, const std::string& caption,
                             const std::string& opt1Letter) {
    std::error_code ec;
    std::filesystem::create_directories(run.reportFolder, ec);
    if (!TVynTable::CreateTableFile(run.reportFolder, run.fileName + ".DBF", FoxDriver,
                                    ReportFields()))
        return false;
    TVynTable report;
    // Held alone for the run of writes; its rows are written out and synced
    // before a page is shown from them: a power cut after that never leaves
    // a damaged report.
    report.SetExclusive(true);
    if (!report.OpenTable(run.reportFolder, run.fileName + ".DBF", "CDX")) return false;
    xbase::Table& out = report.Data();
    xbase::Table& a = initial.Data();
    xbase::Table& b = changed.Data();
    initial.SetOrder(0);
    changed.SetOrder(0);

    // The fields by number, looked up once (the same names in all three).
    struct Fields {
        int code, memo, bigo, head, line, ref, esc, amounts[4];
        explicit Fields(const xbase::Table& t)
            : code(t.FieldIndex("F_CODE")), memo(t.FieldIndex("F_MEMO")),
              bigo(t.FieldIndex("F_BIGO")), head(t.FieldIndex("F_HEAD")),
              line(t.FieldIndex("F_LINE")), ref(t.FieldIndex("F_REF")),
              esc(t.FieldIndex("F_ESC")), amounts{t.FieldIndex("F_MA"), t.FieldIndex("F_LA"),
                                                  t.FieldIndex("F_EQ"), t.FieldIndex("F_TOT")} {}
        int tot() const { return amounts[3]; }
    };
    const Fields fa(a), fb(b), fo(out);
    // The same project line by line: as many lines, each pair of the same
    // item and kind.
    bool same = a.PhysicalCount() == b.PhysicalCount();
    for (initial.GoTop(), changed.GoTop(); same && !initial.Eof() && !changed.Eof();
         initial.Skip(), changed.Skip())
        same = a.Raw(fa.code) == b.Raw(fb.code) && a.Raw(fa.head) == b.Raw(fb.head);
    if (!same) {
        ShowMessage(MsgKind::Warning, kNotSameText, "경고");
        report.Close();
        return false;
    }

    ProgressStart(static_cast<int>(b.PhysicalCount()), caption);
    for (initial.GoTop(), changed.GoTop(); !initial.Eof() && !changed.Eof();
         initial.Skip(), changed.Skip()) {
        // The remark as codes (beside a facility-code remark).
        std::string ref = Trim(b.Raw(fb.ref));
        const bool head = Trim(b.Raw(fb.head)) == "1";
        const std::string group = CodeGroupKey(ref);
        const bool refersToCode = !head && (group == "M" || group == "L" || group == "E" ||
                                            group == "G" || IsBillCodeText(ref));
        const bool second =
            b.GetDouble(fb.tot()) != 0 || a.GetDouble(fa.tot()) != 0 || refersToCode;

        RequireRptWrite(out, out.Append());
        for (int Fields::*f :
             {&Fields::code, &Fields::memo, &Fields::bigo, &Fields::head, &Fields::line})
            PutRptText(out, fo.*f, b.Raw(fb.*f));
        for (int k = 0; k < 4; ++k)
            PutRptNumber(out, fo.amounts[k], b.GetDouble(fb.amounts[k]), b.Raw(fb.code));
        PutRptInteger(out, fo.esc, 0);
        if (second) PutRptText(out, fo.line, "0");
        RequireRptWrite(out, out.Commit());
        if (second) {
            RequireRptWrite(out, out.Append());
            PutRptText(out, fo.code, b.Raw(fb.code));
            PutRptText(out, fo.memo, SecondLineMemo(initialProject, ref, refersToCode));
            PutRptInteger(out, fo.esc, 1);
            for (int k = 0; k < 4; ++k)
                PutRptNumber(out, fo.amounts[k], a.GetDouble(fa.amounts[k]), b.Raw(fb.code));
            PutRptText(out, fo.line, a.Raw(fa.line));
            RequireRptWrite(out, out.Commit());
        }
        ProgressStep(1, caption);
    }
    ProgressEnd();
    PageMergedRows(report, run.rowsPerPage, opt1Letter == "P", run.pageStarts);
    RequireRptWrite(out, out.Flush()); // the rows reach the file here
    report.Close();
    return true;
}

bool PrepareRptD11(LineTableRun& run) {
    const std::string& m = run.memo;
    const std::string sortLetter = ChosenLetter(m, kSort);
    TProjInfo* initial = ComparedProject(run, 1);
    if (!initial) return false;
    TProjInfo* changedProject = ComparedProject(run, 2);
    if (!changedProject) return false;
    ReadLinePrintScope(run);
    const std::string bigo = ChosenLetter(m, kBigo);
    const std::string opt1 = ChosenLetter(m, kOpt1);
    const std::string opt2 = ChosenLetter(m, kOpt2);

    // Work tables of an earlier build are never merged.
    std::string fault;
    for (const char* stem : {"RPT2", "RPT1"})
        if (fault.empty() && !DeleteRptFiles(run.workDir, stem))
            fault = OldFilesFault(run.workDir, stem);
    if (fault.empty())
        fault = BuildRptD11Project(run, *initial, sortLetter, bigo, opt2, kInitialFile,
                                   "원설계 프로젝트를 계산중입니다.");
    // Each build starts its own fault list: the first one's are kept aside.
    std::vector<TVynError> faults = ProjectFaults(run, *initial);
    if (fault.empty())
        fault = BuildRptD11Project(run, *changedProject, sortLetter, bigo, opt2, kChangedFile,
                                   "등락가 프로젝트를 계산중입니다.");
    std::vector<TVynError> changedFaults = ProjectFaults(run, *changedProject);
    faults.insert(faults.end(), changedFaults.begin(), changedFaults.end());
    // A report on a memo that did not evaluate says so: its faults are listed.
    struct ListFaults {
        const LineTableRun& run;
        std::vector<TVynError>& faults;
        ~ListFaults() {
            CalcErrorList = std::move(faults);
            ListLineTableFaults(run);
        }
    } listFaults{run, faults};
    if (!fault.empty()) {
        ShowWorkTableFault(run.workDir, fault);
        return false;
    }
    bool merged = false;
    {
        TVynTable initialTable, changedTable;
        initialTable.SetExclusive(true);
        changedTable.SetExclusive(true);
        if (initialTable.OpenTable(run.workDir, kInitialFile, "CDX") &&
            changedTable.OpenTable(run.workDir, kChangedFile, "CDX"))
            merged = GuardRptWrites(
                [&] {
                    return MergeDesignChangeTables(run, *initial, initialTable, changedTable,
                                                   "설계변경 데이터를 작성중입니다.", opt1);
                },
                [] { ProgressEnd(); });
    }
    // Said why already when the projects differ.
    if (!merged) return false;
    return FinishLineTable(run);
}

bool RunRptD11(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const LineTableOptions& options) {
    LineTableRun run;
    run.code = "RPTD11";
    run.project = &project;
    run.workDir = workDir;
    run.options = options;
    return RunLineTable(run, name, mode, PrepareRptD11);
}

std::string LineTableD11Layout() {
    std::string m = LineTableB04Layout();
    SetRptInfoValue(m, kRptCode, "RPTD11");
    SetRptInfoValue(m, kTitle, "산 출 근 거 (설 계 변 경)");
    SetRptInfoValue(m, kDes, "(  ) : 원설계");
    SetRptInfoValue(m, kBigo, "N,C|2|N|C|");
    SetRptInfoValue(m, kOpt1, "P,C|1|P|C|");
    SetRptInfoValue(m, kOpt2, "B,NB,S|1|B|NB|S|");
    SetRptInfoValue(m, kProjList, "||");
    SetRptInfoValue(m, kOrgProjectColor, "255|");
    return m;
}

} // namespace vyn::rpt
