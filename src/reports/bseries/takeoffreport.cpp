#include "reports/bseries/takeoffreport.h"

#include <algorithm>
#include <filesystem>

#include "calc/calcstate.h"
#include "calc/calcvars.h"
#include "calc/costmemo.h"
#include "calc/funcsets.h"
#include "calc/vqmacro.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "reports/bseries/memorender.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptprogress.h"

namespace vyn::rpt {

namespace {

constexpr int kCodeWidth = 12;
constexpr const char* kFaultText =
    "수량산출 보고서 작성 중 오류가 발생했습니다. 더이상 진행하지 않습니다.\r\r* "
    "전체금액계산을 수행하여 계산오류가 있으면 보고서를 작성할 수 없습니다";

// The eight fields of the take-off line table.
const std::vector<FieldDef>& B05Fields() {
    static const std::vector<FieldDef> fields = {
        {"F_CODE", 'C', kCodeWidth, 0}, {"F_MEMO", 'C', 100, 0}, {"F_QQTY", 'N', 19, 6},
        {"F_BIGO", 'C', 12, 0},         {"F_LINE", 'C', 1, 0},   {"F_PAGE", 'N', 5, 0},
        {"F_ESC", 'N', 1, 0},           {"F_INIT", 'M', 10, 0},
    };
    return fields;
}

struct QtyRow {
    std::string code, memo, bigo, line;
    double qty = 0;
    bool esc = false;
    bool marks = true; // F_ESC written (error rows leave it blank)
};

class B05Builder {
public:
    B05Builder(LineTableRun& run, TVynTable& report, int sortChoice, int remarkChoice,
               int newPageChoice)
        : run_(run), p_(*run.project), q_(p_.Table(TblQCode)), t_(report.Data()), sort_(sortChoice),
          remark_(remarkChoice), newPage_(newPageChoice == 1) {
        for (const char* name :
             {"F_CODE", "F_MEMO", "F_QQTY", "F_BIGO", "F_LINE", "F_PAGE", "F_ESC"})
            f_.push_back(t_.FieldIndex(name));
        paging_.rowsPerPage = run.rowsPerPage;
    }

    void Run() {
        const uint32_t startRec = q_.Active() ? q_.RecNo() : 0;
        // Stale faults of an earlier run would stop the report at once.
        ResetCalcErrors();
        // Held for the run, the order's pass included: the quantities are
        // written back item by item, and a held table is read from its mapping.
        TableHold hold({&q_}, IfLocked::RowByRow);
        const std::vector<uint32_t> walk = WalkOrder();
        StartRptProgress(static_cast<int>(walk.size()), "수량산출 보고서를 작성중입니다.");
        for (size_t i = 0; i < walk.size() && tooWide_.empty(); ++i) {
            q_.Go(walk[i]);
            if (!Item(walk[i], i + 1 == walk.size())) break;
        }
        EndRptProgress();
        // The quantities written back reach the disk here; a failure is
        // told by the release and stops the report.
        const bool released = hold.Release();
        if (q_.Active()) {
            q_.SetOrder(1);
            if (startRec > 0) q_.Go(startRec);
        }
        if (!tooWide_.empty()) throw RptWriteFailure(xbase::Status::Overflow, tooWide_);
        if (!released) throw RptWriteFailure(xbase::Status::IoError, "");
    }

private:
    // QCODE's records in the chosen order: code (tag CODE), description
    // (F_DES as stored, ties in record order) or physical.
    std::vector<uint32_t> WalkOrder() {
        std::vector<uint32_t> recs;
        if (!q_.Active()) return recs;
        q_.SetOrder(sort_ == 1 ? 1 : 0);
        std::vector<std::pair<std::string, uint32_t>> byDes;
        const int des = q_.Data().FieldIndex("F_DES");
        for (q_.GoTop(); !q_.Eof(); q_.Skip()) {
            recs.push_back(q_.RecNo());
            if (sort_ == 2)
                byDes.emplace_back(des >= 0 ? q_.Data().GetString(des) : "", q_.RecNo());
        }
        if (sort_ == 2) {
            std::stable_sort(byDes.begin(), byDes.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (size_t i = 0; i < byDes.size(); ++i)
                recs[i] = byDes[i].second;
        }
        return recs;
    }

    std::string Text(const char* field) { return q_.Data().GetString(field); }

    // One item (`last`: the report's last); false when the build ends there
    // (fault or cancel).
    bool Item(uint32_t recNo, bool last) {
        code_ = TrimRight(Text("F_CODE"));
        QtyRow head;
        head.code = code_;
        head.memo =
            "  수량산출 : " + Trim(code_) + " " + Trim(Text("F_DES")) + " " + Trim(Text("F_SIZE"));
        if (remark_ == 1) head.bigo = Trim(code_);
        head.line = "0";
        Put(head);
        Put({});

        std::string memo;
        ReadRowMemo(q_, memo);
        if (!Trim(memo).empty()) {
            // The take-off function set and the project's variables (SANVAR),
            // made ready at the first memo: no evaluation of the build
            // registers another set, and a take-off memo never writes "G".
            if (!functionsReady_) {
                functionsReady_ = RegisterFormulaFunctions(3);
                LoadSanVar(p_);
            }
            CopyVariables("G->N");
            LoadCodeFieldVariables(p_, "QCODE", ClassQ);
            std::vector<std::string> texts;
            EvalQtyMemo(p_, memo, &texts, true);
            q_.Go(recNo);
            if (!CalcErrorList.empty()) return Fault();
            // A quantity its field cannot hold is an error of the take-off.
            const MemoStore stored = StoreMemoResults(p_, "QCODE", ClassQ, 1);
            if (stored == MemoStore::TooWide) {
                ReportMemoTooWide(p_, "QCODE", ClassQ);
                return Fault();
            }
            // A quantity that cannot be written back stops the report: the
            // file and the reason are told.
            if (stored == MemoStore::NotWritten)
                RequireRptWrite(q_.Data(), xbase::Status::IoError);
            TextList values, refs, kinds;
            RenderQtyMemoTemplate(texts, values, refs, kinds);
            MacroEngine().ClearVariables();
            for (size_t i = 0; i < texts.size(); ++i)
                Line(texts[i], std::move(values[i]), kinds[i]);
        }
        if (!StepRptProgress(1, paging_.page)) return false;
        // The trailing blank row never stands alone on a page: where it would
        // open one (the item's last line filled its page, or ended it) and
        // nothing follows it there (a new page per item, or the last item),
        // it is left out, and the next item opens that page.
        if (storedPage_ != paging_.page && (newPage_ || last)) {
            paging_.n = 1;
            return true;
        }
        // Otherwise it steps the counter once: by the item's own new page,
        // or as any row.
        Store({});
        if (newPage_)
            NewPage();
        else
            paging_.Step();
        return true;
    }

    void Line(const std::string& text, std::string value, const std::string& kind) {
        if (IsPageSkipLine(text)) {
            QtyRow skip;
            skip.code = code_;
            skip.marks = false;
            Store(skip);
            NewPage();
            return;
        }
        QtyRow r;
        r.code = code_;
        r.memo = text;
        r.esc = value.find('(') != std::string::npos;
        std::erase(value, '(');
        std::erase(value, ')');
        double v = 0;
        r.qty = ParseNumber(value, v) ? v : 0.0; // blanks at either end are skipped
        r.line = kind;
        Put(r);
    }

    bool Fault() {
        MacroEngine().ClearVariables();
        for (const TVynError& e : CalcErrorList) {
            QtyRow r;
            r.code = code_;
            r.memo = e.Text;
            r.marks = false;
            Put(r);
        }
        run_.faulted = true;
        EndRptProgress();
        ShowMessage(MsgKind::Error, kFaultText, "오류");
        return false;
    }

    // Stores a row, then the row step (no filler row at a page change).
    void Put(const QtyRow& r) {
        Store(r);
        paging_.Step();
    }
    // A page begun whatever the rows before it.
    void NewPage() {
        ++paging_.page;
        paging_.n = 1;
    }

    void Store(const QtyRow& r) {
        RequireRptWrite(t_, t_.Append());
        auto text = [this](int k, const std::string& s, int width) {
            if (f_[size_t(k)] >= 0 && !s.empty())
                PutRptText(t_, f_[size_t(k)], TruncateDbcs(s, width));
        };
        text(0, r.code, kCodeWidth);
        text(1, r.memo, 100);
        text(3, r.bigo, 12);
        text(4, r.line, 1);
        // A quantity the column cannot hold ends the build with its message.
        if (f_[2] >= 0 && r.qty != 0 && t_.PutDouble(f_[2], r.qty) == xbase::Status::Overflow &&
            tooWide_.empty())
            tooWide_ = NumberTooWideText(r.code, "F_QQTY", r.qty);
        if (f_[5] >= 0) PutRptInteger(t_, f_[5], paging_.page);
        if (f_[6] >= 0 && r.marks) PutRptInteger(t_, f_[6], r.esc ? 1 : 0);
        RequireRptWrite(t_, t_.Commit());
        storedPage_ = paging_.page;
        run_.pageStarts.Note(f_[5] >= 0 ? paging_.page : 0, t_.RecNo());
    }

    LineTableRun& run_;
    TProjInfo& p_;
    TVynTable& q_;
    xbase::Table& t_;
    std::vector<int> f_;
    int sort_, remark_;
    bool newPage_;
    LinePaging paging_;
    std::string code_;
    bool functionsReady_ = false;
    int storedPage_ = 0; // the page of the last row stored
    std::string tooWide_; // the message of a quantity the report cannot hold
};

} // namespace

bool BuildRptB05(LineTableRun& run, int sortChoice, int remarkChoice, int newPageChoice) {
    std::error_code ec;
    std::filesystem::create_directories(run.reportFolder, ec);
    RequireRptFile(TVynTable::CreateTableFile(run.reportFolder, run.fileName + ".DBF", FoxDriver,
                                              B05Fields()),
                   TablePath(run.reportFolder, run.fileName + ".DBF"));
    TVynTable report;
    // Held alone for the run of writes; its rows are written out and synced
    // before a page is shown from them: a power cut after that never leaves
    // a damaged report.
    report.SetExclusive(true);
    if (!report.OpenTable(run.reportFolder, run.fileName + ".DBF", "CDX")) return false;
    B05Builder(run, report, sortChoice, remarkChoice, newPageChoice).Run();
    RequireRptWrite(report.Data(), report.Engine().Flush()); // rows buffered until now
    report.Close();
    return true;
}

bool PrepareRptB05(LineTableRun& run) {
    const std::string& m = run.memo;
    const int sortChoice = GetRptFieldInt(2, GetRptInfoValue(m, kSort), 1);
    int remarkChoice = GetRptFieldInt(4, GetRptInfoValue(m, "F3"), 1);
    if (remarkChoice == 0) remarkChoice = 2;
    run.opt1 = GetRptInfoValue(m, kOpt1);
    if (!BuildRptB05(run, sortChoice, remarkChoice, GetRptFieldInt(2, run.opt1, 1))) return false;
    return FinishLineTable(run);
}

bool RunRptB05(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const LineTableOptions& options) {
    LineTableRun run;
    run.code = "RPTB05";
    run.project = &project;
    run.workDir = workDir;
    run.options = options;
    return RunLineTable(run, name, mode, PrepareRptB05);
}

std::string LineTableB05Layout() {
    std::string m;
    SetRptInfoValue(m, kRptCode, "RPTB05");
    SetRptInfoValue(m, kFieldCount, "3|0|3|");
    // position|column|group size|line|width%|share|kind|field|item name|item title|column
    // title|colour|number kind|align|P|field width|decimals|print|
    SetRptInfoValue(m, "F1",
                    "1|1|1|1|64|100|S|F_MEMO|수량산출|수량산출|수 량 산 출|0|N|L||100|0|1|");
    SetRptInfoValue(m, "F2", "2|2|1|1|20|100|D|F_QQTY|수량|수량|수 량|0|G|R||19|6|1|");
    SetRptInfoValue(m, "F3", "3|3|1|1|16|100|S|F_BIGO|비고|비고|비 고|0|N|L||12|0|1|");
    SetRptInfoValue(m, kLine, "35|23|1|");
    SetRptInfoValue(m, kPageSpace, "8|4|4|4|");
    SetRptInfoValue(m, kOptionSet, "1|0|2|1|5|3|1|");
    SetRptInfoValue(m, kFont, "굴림체|9|100|0|129|");
    SetRptInfoValue(m, kTitleFont, "굴림체|16|100|0|129|");
    SetRptInfoValue(m, kTitle, "수  량  산  출");
    SetRptInfoValue(m, kRptType, "K");
    // Choice lists: the codes the option dialog offers, the chosen one, then
    // each choice's value.
    SetRptInfoValue(m, kSort, "C,D|1|C|D|");
    SetRptInfoValue(m, kOpt1, "P,C|2|P|C|");
    return m;
}

} // namespace vyn::rpt
