#include "reports/dseries/comparework.h"

#include <algorithm>
#include <filesystem>

#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptprogress.h"

namespace vyn::rpt {

namespace fs = std::filesystem;

namespace {

constexpr const char* kF1 = "RptF1.DBF";
constexpr const char* kF2 = "RptF2.DBF";
constexpr const char* kOpenScopeEnd = "ZZZZZZZZZZZ";
constexpr const char* kEmptyResultText = kEmptyScopeText;

std::string PadCode(std::string_view code) {
    std::string s(code);
    if (s.size() < static_cast<size_t>(CodeWidth)) s.append(CodeWidth - s.size(), ' ');
    return s;
}

std::string SeqKey(double seq) {
    std::string s = std::to_string(static_cast<long long>(seq));
    return s.size() < 5 ? std::string(5 - s.size(), ' ') + s : s;
}

bool DropsCalculationItems(std::string_view code) {
    return code == "RPTD04" || code == "RPTD13" || code == "RPTD15";
}

// Every file of the folder whose name without extension is `stem` (any
// letter case); false when one stays.
bool DeleteStem(const std::string& folder, std::string_view stem) {
    std::error_code ec;
    bool ok = true;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (UpperAscii(e.path().stem().string()) != UpperAscii(std::string(stem))) continue;
        fs::remove(e.path(), ec);
        ok = ok && !fs::exists(e.path());
    }
    return ok;
}

bool MakeTable(const std::string& workDir, const char* stem, const char* file,
               const std::vector<FieldDef>& fields) {
    if (!FindFileNoCase(workDir, file).empty() && !DeleteStem(workDir, stem)) {
        ShowMessage(MsgKind::Error, "기존의 " + workDir + "\\" + stem + ".*를 삭제할 수 없습니다.",
                    "오류");
        return false;
    }
    if (!TVynTable::CreateTableFile(TablePath(workDir, file), FoxDriver, fields)) {
        ShowMessage(MsgKind::Error, workDir + "\\" + file + "를 생성할 수 없습니다.", "오류");
        return false;
    }
    return true;
}

// The visiting order of the stages: those with a project, reversed for
// RPTD04 and RPTD13 (the latest stage gives the texts).
std::vector<int> VisitOrder(const CompareRun& run) {
    std::vector<int> order;
    for (int i = 1; i <= run.StageCount; ++i)
        if (run.Stage(i)) order.push_back(i);
    if (run.ReportCode == "RPTD04" || run.ReportCode == "RPTD13")
        std::reverse(order.begin(), order.end());
    return order;
}

void Copy(xbase::Table& to, const xbase::Table& from, std::initializer_list<const char*> fields) {
    for (const char* f : fields)
        if (const int s = from.FieldIndex(f); s >= 0) to.PutString(f, from.GetTrimmed(s));
}

} // namespace

std::string RptCodeKey(std::string_view code) {
    return PadCode(code);
}

std::string RptLineKey(std::string_view code, double seq) {
    return PadCode(code) + SeqKey(seq);
}

bool MakeRptWorkTable(const std::string& workDir, const char* stem, const char* file,
                      const std::vector<FieldDef>& fields) {
    return MakeTable(workDir, stem, file, fields);
}

PercentSteps::PercentSteps(long long total, std::string caption)
    : total_(std::max(total, 1LL)), caption_(std::move(caption)) {
    StartRptProgress(100, caption_);
}

bool PercentSteps::Read() {
    const int now = static_cast<int>(++read_ * 100 / total_);
    if (now == shown_) return true;
    const int step = now - shown_;
    shown_ = now;
    return StepRptProgress(step, 0, caption_);
}

StageHold::StageHold(CompareRun& run) {
    for (int i = 1; i <= run.StageCount; ++i)
        if (TProjInfo* p = run.Stage(i))
            for (int index : {run.HeadTableIndex, run.LineTableIndex})
                if (TVynTable& t = p->Table(index); t.Active() && t.Hold()) held_.push_back(&t);
}

StageHold::~StageHold() {
    for (TVynTable* t : held_)
        t->Release();
}

bool UsesWideWorkTables(std::string_view code) {
    return code == "RPTD04" || code == "RPTD07" || code == "RPTD13" || code == "RPTD15";
}

bool CreateRptTempTables(const CompareRun& run) {
    const bool wide = UsesWideWorkTables(run.ReportCode);
    std::vector<FieldDef> f1 = {{"F_CODE", 'C', CodeWidth, 0}};
    if (wide) f1.push_back({"F_CODE1", 'C', CodeWidth, 0});
    f1.push_back({"F_SEQ", 'N', SeqWidth, 0});
    f1.push_back({"F_SOS", 'C', 1, 0});
    if (wide) {
        f1.push_back({"F_DES", 'C', DesWidth, 0});
        f1.push_back({"F_SIZE", 'C', DesWidth, 0});
        f1.push_back({"F_QUNIT", 'C', 6, 0});
    }
    std::vector<FieldDef> f2 = {{"F_CODE", 'C', CodeWidth, 0}};
    if (wide) {
        f2.push_back({"F_DES", 'C', DesWidth, 0});
        f2.push_back({"F_SIZE", 'C', DesWidth, 0});
        f2.push_back({"F_QUNIT", 'C', 6, 0});
        f2.push_back({"F_TF", 'C', 1, 0});
        f2.push_back({"F_TFNO", 'C', 4, 0});
        f2.push_back({"F_TFNOS", 'C', 4, 0});
    }
    return MakeTable(run.WorkDir, "RptF1", kF1, f1) && MakeTable(run.WorkDir, "RptF2", kF2, f2);
}

bool FillRptTempTables(const CompareRun& run) {
    const std::vector<int> order = VisitOrder(run);
    const bool wide = UsesWideWorkTables(run.ReportCode);
    const bool dropF = DropsCalculationItems(run.ReportCode);

    // Lines: every line of every visited stage.
    {
        TVynTable f1;
        f1.SetExclusive(true);
        if (!f1.OpenTable(run.WorkDir, kF1, "CDX") ||
            !f1.CreateIndex("", "F_CODE", "F_CODE+str(F_SEQ,5)", 0, false, "", "CDX") || !f1.Hold())
            return false;
        xbase::Table& out = f1.Data();
        long long total = 0;
        for (int i : order)
            total += run.Stage(i)->Table(run.LineTableIndex).Data().PhysicalCount();
        PercentSteps progress(total, "임시화일1을 작성중입니다.");
        for (int i : order) {
            TProjInfo& p = *run.Stage(i);
            TVynTable& lines = p.Table(run.LineTableIndex);
            TVynTable& heads = p.Table(run.HeadTableIndex);
            heads.SetOrder(1);
            lines.SetOrder(1);
            xbase::Table& src = lines.Data();
            std::string lastCode;
            bool lastIsF = false;
            for (lines.GoTop(); !lines.Eof(); lines.Skip()) {
                const std::string code = src.GetString("F_CODE");
                bool skip = false;
                if (dropF) {
                    if (code != lastCode) {
                        lastCode = code;
                        lastIsF = heads.Engine().SeekExact(PadCode(Trim(code))) &&
                                  Trim(heads.Data().GetString("F_TF")) == "F";
                    }
                    skip = lastIsF;
                }
                const std::string key = PadCode(code) + SeqKey(src.GetDouble("F_SEQ"));
                if (!skip && !f1.Engine().SeekExact(key)) {
                    out.Append();
                    out.PutString("F_CODE", code);
                    out.PutDouble("F_SEQ", src.GetDouble("F_SEQ"));
                    Copy(out, src, {"F_SOS"});
                    if (wide) Copy(out, src, {"F_CODE1", "F_DES", "F_SIZE", "F_QUNIT"});
                    out.Commit();
                }
                if (!progress.Read()) {
                    EndRptProgress();
                    return false;
                }
            }
        }
        EndRptProgress();
    }

    // Heads: within the print scope.
    TVynTable f2;
    f2.SetExclusive(true);
    if (!f2.OpenTable(run.WorkDir, kF2, "CDX") ||
        !f2.CreateIndex("", "F_CODE", "F_CODE", 0, false, "", "CDX") || !f2.Hold())
        return false;
    xbase::Table& out = f2.Data();
    const std::string scope = GetRptInfoValue(run.LayoutMemo, kPrintScope);
    const std::string first = Trim(GetRptField(2, scope, ""));
    std::string last = Trim(GetRptField(3, scope, ""));
    const bool openEnd = last.empty(); // "_" codes print too
    if (openEnd) last = kOpenScopeEnd;
    long long total = 0;
    for (int i : order)
        total += run.Stage(i)->Table(run.HeadTableIndex).Data().PhysicalCount();
    PercentSteps progress(total, "임시화일2를 작성중입니다.");
    for (int i : order) {
        TVynTable& heads = run.Stage(i)->Table(run.HeadTableIndex);
        heads.SetOrder(1);
        xbase::Table& src = heads.Data();
        if (first.empty())
            heads.GoTop();
        else
            heads.Engine().SeekSoft(first);
        for (; !heads.Eof(); heads.Skip()) {
            const std::string code = Trim(src.GetString("F_CODE"));
            if (!openEnd && code > last) break;
            const bool skip = dropF && Trim(src.GetString("F_TF")) == "F";
            if (!skip && !f2.Engine().SeekExact(PadCode(code))) {
                out.Append();
                out.PutString("F_CODE", code);
                if (wide) {
                    Copy(out, src, {"F_DES", "F_SIZE", "F_QUNIT", "F_TF", "F_TFNO", "F_TFNOS"});
                }
                out.Commit();
            }
            if (!progress.Read()) {
                EndRptProgress();
                return false;
            }
        }
    }
    EndRptProgress();
    return true;
}

bool PrepareRptTempTables(const CompareRun& run) {
    if (!CreateRptTempTables(run)) {
        ShowMessage(MsgKind::Error, run.WorkDir + "에 임시화일을 생성할 수 없습니다.", "오류");
        return false;
    }
    return FillRptTempTables(run);
}

int GetWorkUnitSortMode(const CompareRun& run) {
    const std::string sort = GetRptInfoValue(run.LayoutMemo, kSort);
    const int k = GetRptFieldInt(2, sort, 1);
    const std::string letter = Trim(GetRptField(k + 2, sort, ""));
    return run.Opt1 == "IP" && letter == "N" ? 2 : 1;
}

void IndexRptF2ByWorkUnit(const CompareRun& run, int mode, int kind, TVynTable& table) {
    if (mode != 2) return;
    // The tag goes into the table's own index (rptf2.CDX on a case-blind
    // file system): the table is made anew for every build.
    (void)run;
    SetWorkUnitOrder(table, kind == 1 ? "F" : "T", "");
}

bool SetWorkUnitOrder(TVynTable& table, std::string_view letter, const std::string& indexFile) {
    const std::string field = letter == "F" ? "F_TFNOS" : "F_TFNO";
    table.SetOrder(0);
    if (!ZeroPadField(table, field, 4)) return false;
    return table.CreateIndex(indexFile, field.substr(2), field + "+F_CODE", 0, false, "", "CDX");
}

bool IsItemOfKind(int kind, TVynTable& table) {
    const xbase::Table& t = table.Data();
    const std::string letter =
        CodeKindLetter(Trim(t.GetString("F_CODE")), Trim(t.GetString("F_TF")));
    if (kind == 1) return letter == "T";
    if (kind == 2) return letter == "F";
    return false;
}

std::string FormatItemNo(std::string_view kindLetter, std::string_view tfno,
                         std::string_view tfnos) {
    if (kindLetter == "T" || kindLetter == "A") return "No." + std::string(tfno);
    return "#." + std::string(tfnos);
}

std::string StageItemRef(std::string_view code, TProjInfo& project) {
    const std::string c = Trim(code);
    if (c.empty() || !ValidateCodePrefix(c, "H", false)) return {};
    TVynTable& list = project.Table(3); // HCODE2
    if (!list.Active()) return {};
    const int order = list.IndexOrd();
    const uint32_t record = list.RecNo();
    list.SetOrder(1);
    std::string text;
    if (list.Engine().SeekExact(PadCode(c))) {
        const xbase::Table& t = list.Data();
        text = FormatItemNo(CodeKindLetter(Trim(t.GetString("F_CODE")), Trim(t.GetString("F_TF"))),
                            Trim(t.GetString("F_TFNO")), Trim(t.GetString("F_TFNOS")));
    }
    list.SetOrder(order);
    if (record > 0) list.Go(record);
    return text;
}

void FormatStageItemRef(std::string_view code, TProjInfo& project, TVynTable& table,
                        std::string_view field) {
    const std::string text = StageItemRef(code, project);
    if (!text.empty() && table.Data().FieldIndex(field) >= 0) table.Data().PutString(field, text);
}

// ---- the report row ----

CompareRow::CompareRow(CompareRun& run, xbase::Table& table) : run_(run), t_(table) {}

int CompareRow::SpecCount() const {
    return static_cast<int>(run_.FillFlags.size());
}

const std::string& CompareRow::SpecField(int n) const {
    static const std::string none;
    for (const RptPageColumn& c : run_.Layout.columns)
        if (c.specIndex == n) return c.field;
    return none;
}

bool CompareRow::Allowed(int n, bool itemRow) const {
    const int flag = run_.Flag(n);
    return flag != 0 && (itemRow || flag != 9) && !SpecField(n).empty() &&
           t_.FieldIndex(SpecField(n)) >= 0;
}

void CompareRow::Text(std::string_view field, std::string_view text) {
    if (const int f = t_.FieldIndex(field); f >= 0) t_.PutString(f, text);
}

void CompareRow::Number(std::string_view field, double value) {
    const int f = t_.FieldIndex(field);
    if (f < 0) return;
    const char type = t_.Field(f).type;
    if (type == 'N' || type == 'F')
        t_.PutDouble(f, value);
    else
        t_.PutString(f, FormatNumMaxDecimals(value, 0, 2));
}

// ---- the walk ----

namespace {

class Walk {
public:
    Walk(CompareRun& run, const CompareWalkHooks& hooks, TVynTable& f1, TVynTable& f2)
        : run_(run), hooks_(hooks), f1_(f1), f2_(f2), out_(run.ReportTable->Data()),
          row_(run, run.ReportTable->Data()) {
        pageField_ = out_.FieldIndex("F_PAGE");
        perPage_ = std::max(run.RowsPerPage - 1, 1);
    }

    // False after a cancel.
    bool Item() {
        const std::string code = f2_.Data().GetString("F_CODE");
        Begin();
        bool first = true;
        for (int i : Stages()) {
            TProjInfo* p = run_.Stage(i);
            if (!p) continue;
            TVynTable& heads = p->Table(run_.HeadTableIndex);
            if (!heads.Engine().SeekExact(PadCode(Trim(code)))) continue;
            if (hooks_.itemRow) hooks_.itemRow(row_, i, heads, first);
            first = false;
        }
        if (hooks_.rowDone) hooks_.rowDone(row_, true);
        End();
        Count();
        if (hooks_.withLines && !Lines(code)) return false;
        if (hooks_.emptyRowAfterItem && run_.RowInPage != 0) {
            Begin();
            End();
            Count();
        }
        return StepRptProgress(1, page_, hooks_.stepCaption);
    }

    int Page() const { return page_; }

private:
    // The stages a row reads, in their order.
    std::vector<int> Stages() const {
        if (!hooks_.stageOrder.empty()) return hooks_.stageOrder;
        std::vector<int> all;
        for (int i = 1; i <= std::min(run_.StageCount, run_.PrintedStages); ++i)
            all.push_back(i);
        return all;
    }

    void Begin() {
        out_.Append();
        if (pageField_ >= 0) out_.PutInteger(pageField_, page_);
        ++run_.RowsWritten;
    }
    void End() { out_.Commit(); }

    // One row counted on the page, the page changed when full.
    void Count() {
        ++run_.RowInPage;
        if (run_.RowInPage % perPage_ == 0) {
            run_.RowInPage = 0;
            ++page_;
        }
    }

    // The stages holding the line `key`, in stage order.
    int FirstHolding(const std::string& key) {
        for (int i : Stages())
            if (TProjInfo* p = run_.Stage(i);
                p && p->Table(run_.LineTableIndex).Engine().SeekExact(key))
                return i;
        return 0;
    }

    // An "S" line at a page top that is blank in the stage the test reads.
    bool BlankAtTop(const std::string& key) {
        if (hooks_.blankTestOnWorkLine) {
            const xbase::Table& w = f1_.Data();
            return Trim(w.GetString("F_CODE1") + w.GetString("F_DES")).empty();
        }
        const int stage =
            hooks_.blankTestStage ? hooks_.blankTestStage(run_, key) : FirstHolding(key);
        TProjInfo* p = run_.Stage(stage);
        if (!p) return false; // nothing to read: not blank
        TVynTable& lines = p->Table(run_.LineTableIndex);
        if (!lines.Engine().SeekExact(key)) return true;
        const xbase::Table& t = lines.Data();
        return Trim(t.GetString("F_CODE1") + t.GetString("F_DES")).empty();
    }

    bool Lines(const std::string& code) {
        xbase::Table& l = f1_.Data();
        f1_.Engine().SeekSoft(code);
        for (; !f1_.Eof() && l.GetString("F_CODE") == code; f1_.Skip()) {
            const std::string key = code + SeqKey(l.GetDouble("F_SEQ"));
            const bool pageBreak = Trim(l.GetString("F_SOS")) == "S";
            if (pageBreak && run_.RowInPage == hooks_.blankTestAtRow && BlankAtTop(key)) continue;
            Begin();
            bool first = true;
            for (int i : Stages()) {
                TProjInfo* p = run_.Stage(i);
                if (!p) continue;
                TVynTable& lines = p->Table(run_.LineTableIndex);
                if (!lines.Engine().SeekExact(key)) continue;
                if (hooks_.lineRow) hooks_.lineRow(row_, i, lines, first);
                first = false;
            }
            if (hooks_.rowDone) hooks_.rowDone(row_, false);
            End();
            if (pageBreak) {
                // The line's own row counts; the rest of the page is left empty.
                const bool top = run_.RowInPage == 0;
                Count();
                if (!top)
                    while (run_.RowInPage != 0) {
                        Begin();
                        End();
                        Count();
                    }
                continue;
            }
            Count();
            if (!StepRptProgress(1, page_, hooks_.stepCaption)) return false;
        }
        return true;
    }

    CompareRun& run_;
    const CompareWalkHooks& hooks_;
    TVynTable &f1_, &f2_;
    xbase::Table& out_;
    CompareRow row_;
    int pageField_ = -1;
    int perPage_ = 35;
    int page_ = 1;
};

} // namespace

bool RunCompareWalk(CompareRun& run, const CompareWalkHooks& hooks) {
    run.HeadTableIndex = run.Opt1 == "NP" ? 1 : 3;
    run.LineTableIndex = run.Opt1 == "NP" ? 0 : 2;
    SaveStagePositions(run, run.StageCount);
    // The stage tables are only read: held for the build, they are read from
    // their mapping.
    StageHold hold(run);
    if (!PrepareRptTempTables(run)) {
        RestoreStagePositions(run, run.StageCount);
        return false;
    }
    TVynTable f1, f2;
    f1.SetExclusive(true);
    f2.SetExclusive(true);
    bool written = false;
    if (f1.OpenTable(run.WorkDir, kF1, "CDX") && f2.OpenTable(run.WorkDir, kF2, "CDX")) {
        f1.SetOrder(1);
        f2.SetOrder(1);
        long long steps = f2.Data().PhysicalCount();
        if (hooks.withLines) steps += f1.Data().PhysicalCount();
        StartRptProgress(static_cast<int>(steps), hooks.caption);
        for (int i = 1; i <= run.StageCount; ++i)
            if (TProjInfo* p = run.Stage(i)) {
                p->Table(run.HeadTableIndex).SetOrder(1);
                p->Table(run.LineTableIndex).SetOrder(1);
            }
        run.RowInPage = 0;
        run.RowsWritten = 0;
        Walk walk(run, hooks, f1, f2);
        for (f2.GoTop(); !f2.Eof(); f2.Skip())
            if (!walk.Item()) break; // cancelled: the rows so far stay
        written = run.RowsWritten > 0;
    }
    RestoreStagePositions(run, run.StageCount);
    f1.Close();
    f2.Close();
    if (!written) {
        EndRptProgress();
        ShowMessage(MsgKind::Warning, kEmptyResultText, "경고");
        return false;
    }
    EndRptProgress();
    return true;
}

} // namespace vyn::rpt
