#include "reports/bseries/appendixreport.h"

#include <algorithm>
#include <filesystem>

#include "calc/calcstate.h"
#include "calc/calcvars.h"
#include "calc/costmemo.h"
#include "calc/vqmacro.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/projinfo.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "reports/bseries/memorender.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptprogress.h"

namespace vyn::rpt {

namespace {

constexpr int kCodeWidth = 12;
constexpr int kMemoWidth = 200;
constexpr const char* kCaption = "별표 보고서를 작성중입니다.";

const std::vector<FieldDef>& B07Fields() {
    static const std::vector<FieldDef> fields = {
        {"F_MEMO", 'C', kMemoWidth, 0}, {"F_INIT", 'M', 10, 0}, {"F_PAGE", 'N', 5, 0}};
    return fields;
}

std::string PadRightTo(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

class B07Builder {
public:
    B07Builder(LineTableRun& run, TVynTable& report, int sortChoice, int headerStyle,
               int newPageChoice)
        : run_(run), p_(*run.project), list_(p_.Table(TblHCode2)), detail_(p_.Table(TblHCode1)),
          t_(report.Data()), sort_(sortChoice), header_(headerStyle), newPage_(newPageChoice == 1) {
        memo_ = t_.FieldIndex("F_MEMO");
        page_ = t_.FieldIndex("F_PAGE");
        paging_.rowsPerPage = run.rowsPerPage;
    }

    void Run() {
        if (!list_.Active()) return;
        const uint32_t listRec = list_.RecNo();
        // Read for the run without a lock or a fresh look each time; let go
        // before the report goes on (or however the run ends): a table that
        // could not be written out (told by the release) stops it.
        TableHold hold({&list_, &detail_}, IfLocked::RowByRow);
        BeginCalc(p_);
        const std::vector<std::pair<std::string, uint32_t>> walk = WalkOrder();
        const int count = static_cast<int>(list_.Data().Count());
        StartRptProgress(count, kCaption);
        const std::string from = run_.codeRange ? PadRightTo(run_.fromCode, kCodeWidth)
                                                : PadLeft(std::to_string(run_.fromNo), 4);
        // An empty "to" code ends after the letters: "_" codes sort beyond it.
        const std::string toCode = Trim(run_.toCode).empty() ? "ZZZZZZZZZZ" : run_.toCode;
        const std::string to =
            run_.codeRange ? PadRightTo(toCode, kCodeWidth) : PadLeft(std::to_string(run_.toNo), 4);
        for (const auto& [key, recNo] : walk) {
            if (key < from) continue;
            if (key > to) break;
            list_.Go(recNo);
            if (!Item(recNo)) break;
            MacroEngine().ClearVariables();
            if (!StepRptProgress(1, paging_.page, kCaption)) break;
        }
        StepRptProgress(count, paging_.page, kCaption);
        EndRptProgress();
        const bool released = hold.Release();
        list_.SetOrder(1);
        if (listRec > 0) list_.Go(listRec);
        if (!released) throw RptWriteFailure(xbase::Status::IoError, "");
    }

private:
    // HCODE2's records by the order's key: F_CODE, or F_TFNOS then F_CODE.
    std::vector<std::pair<std::string, uint32_t>> WalkOrder() {
        std::vector<std::pair<std::string, uint32_t>> items;
        const xbase::Table& t = list_.Data();
        const int code = t.FieldIndex("F_CODE"), tfnos = t.FieldIndex("F_TFNOS");
        list_.SetOrder(0);
        for (list_.GoTop(); !list_.Eof(); list_.Skip()) {
            const std::string c =
                PadRightTo(code >= 0 ? t.GetString(code) : std::string(), kCodeWidth);
            const std::string n = tfnos >= 0 ? t.GetString(tfnos) : std::string();
            items.emplace_back(sort_ == 2 ? n + "\x01" + c : c, list_.RecNo());
        }
        std::stable_sort(items.begin(), items.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        if (sort_ == 2)
            for (auto& item : items)
                item.first.resize(item.first.find('\x01'));
        list_.SetOrder(1);
        return items;
    }

    std::string ListText(const char* field) { return list_.Data().GetString(field); }

    // One item (true: the walk goes on).
    bool Item(uint32_t recNo) {
        if (Trim(ListText("F_TF")) != "A") return true;
        // An appendix item without its number has no place among the tables.
        const std::string number = Trim(ListText("F_TFNOS"));
        if (number.empty()) return true;
        const std::string storedCode = ListText("F_CODE");
        const std::string rest = std::string(6, ' ') +
                                 PadRightTo(TruncateDbcs(TrimRight(ListText("F_DES")), 40), 40) +
                                 Trim(ListText("F_SIZE"));
        std::string header;
        if (header_ == 1) header = "별표 - " + number + rest;
        if (header_ == 2) header = "산근 - " + number + rest;
        if (header_ == 3) header = StripUnderscore(Trim(storedCode)) + rest;
        Put(header);
        Put({});
        Put({});

        int priceDec = 0, amountDec = 0, listDec = 0;
        GetAmountDecimals(p_, storedCode, priceDec, amountDec, listDec);
        CurPriceDec = priceDec;
        CurAmountDec = amountDec;
        CurListDec = listDec;

        std::string memo;
        ReadRowMemo(list_, memo);
        CopyVariables("G->M");
        if (!Trim(memo).empty()) {
            CopyVariables("M->N");
            LoadCodeFieldVariables(p_, "FILE2", ClassH);
            std::vector<std::string> texts;
            EvalCostMemo(p_, list_, ClassH, memo, &texts, true, false, false);
            list_.SetOrder(1);
            list_.Go(recNo);
            RenderAppendixTemplate(texts);
            Lines(texts);
        }

        for (const uint32_t line : DetailLines(storedCode)) {
            detail_.Go(line);
            if (Trim(detail_.Data().GetString("F_SOS")) == "N") continue;
            CopyVariables("M->N");
            LoadCodeFieldVariables(p_, "FILE1", ClassH);
            std::string lineMemo;
            ReadRowMemo(detail_, lineMemo);
            std::vector<std::string> texts;
            EvalCostMemo(p_, detail_, ClassH, lineMemo, &texts, true, false, false);
            list_.SetOrder(1);
            list_.Go(recNo);
            RenderAppendixTemplate(texts);
            std::string all;
            for (const std::string& s : texts)
                all += s;
            if (!Trim(all).empty()) Lines(texts);
            Put({});
        }

        if (newPage_) {
            ++paging_.page;
            paging_.n = 1;
        } else {
            Advance();
        }
        return true;
    }

    // The detail lines of an item in Seq order.
    std::vector<uint32_t> DetailLines(const std::string& storedCode) {
        std::vector<uint32_t> lines;
        if (!detail_.Active()) return lines;
        const std::string key = PadRightTo(UpperAscii(Trim(storedCode)), kCodeWidth);
        detail_.SetOrder(1);
        detail_.Engine().SeekSoft(key);
        for (; !detail_.Eof(); detail_.Skip()) {
            if (PadRightTo(detail_.Data().GetString("F_CODE"), kCodeWidth) != key) break;
            lines.push_back(detail_.RecNo());
        }
        return lines;
    }

    void Lines(const std::vector<std::string>& texts) {
        for (const std::string& text : texts) {
            if (IsPageSkipLine(text)) {
                Store({});
                ++paging_.page;
                paging_.n = 1;
                continue;
            }
            Put(text);
        }
    }

    // A row, then the row step.
    void Put(const std::string& text) {
        Store(text);
        Advance();
    }
    // The row step: a page change opens the new page with a filler row.
    void Advance() {
        if (paging_.Step()) {
            Store({});
            ++paging_.n;
        }
    }

    void Store(const std::string& text) {
        RequireRptWrite(t_, t_.Append());
        if (memo_ >= 0 && !text.empty()) PutRptText(t_, memo_, TruncateDbcs(text, kMemoWidth));
        if (page_ >= 0) PutRptInteger(t_, page_, paging_.page);
        RequireRptWrite(t_, t_.Commit());
    }

    LineTableRun& run_;
    TProjInfo& p_;
    TVynTable& list_;
    TVynTable& detail_;
    xbase::Table& t_;
    int memo_ = -1, page_ = -1;
    int sort_, header_;
    bool newPage_;
    LinePaging paging_;
};

} // namespace

bool BuildRptB07(LineTableRun& run, int sortChoice, int headerStyle, int newPageChoice) {
    std::error_code ec;
    std::filesystem::create_directories(run.reportFolder, ec);
    RequireRptFile(TVynTable::CreateTableFile(run.reportFolder, run.fileName + ".DBF", FoxDriver,
                                              B07Fields()),
                   TablePath(run.reportFolder, run.fileName + ".DBF"));
    TVynTable report;
    report.SetExclusive(true); // held alone for the run of writes
    if (!report.OpenTable(run.reportFolder, run.fileName + ".DBF", "CDX")) return false;
    B07Builder(run, report, sortChoice, headerStyle, newPageChoice).Run();
    RequireRptWrite(report.Data(), report.Engine().Flush()); // rows buffered until now
    report.Close();
    // The memos' faults do not stop the tables; they are listed, never lost.
    ListLineTableFaults(run);
    return true;
}

bool PrepareRptB07(LineTableRun& run) {
    const int sortChoice = ReadLinePrintScope(run);
    run.opt1 = GetRptInfoValue(run.memo, kOpt1);
    run.opt2 = GetRptInfoValue(run.memo, kOpt2);
    if (!BuildRptB07(run, sortChoice, GetRptFieldInt(2, run.opt1, 1),
                     GetRptFieldInt(2, run.opt2, 1)))
        return false;
    return FinishLineTable(run);
}

bool RunRptB07(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const LineTableOptions& options) {
    LineTableRun run;
    run.code = "RPTB07";
    run.project = &project;
    run.workDir = workDir;
    run.options = options;
    run.plainPage = true;
    return RunLineTable(run, name, mode, PrepareRptB07);
}

std::string LineTableB07Layout() {
    std::string m;
    SetRptInfoValue(m, kRptCode, "RPTB07");
    SetRptInfoValue(m, kFieldCount, "1|0|1|");
    // position|column|group size|line|width%|share|kind|field|item name|item title|column
    // title|colour|number kind|align|P|field width|decimals|print|
    SetRptInfoValue(m, "F1", "1|1|1|1|100|100|S|F_MEMO|별표|별표|별    표|0|N|L||200|0|1|");
    SetRptInfoValue(m, kLine, "35|23|1|");
    SetRptInfoValue(m, kPageSpace, "8|4|4|4|");
    SetRptInfoValue(m, kOptionSet, "1|0|2|1|5|3|1|");
    SetRptInfoValue(m, kFont, "굴림체|9|100|0|129|");
    SetRptInfoValue(m, kTitleFont, "굴림체|16|100|0|129|");
    SetRptInfoValue(m, kTitle, "별          표");
    SetRptInfoValue(m, kRptType, "K");
    // Choice lists: the codes the option dialog offers, the chosen one, then
    // each choice's value.
    SetRptInfoValue(m, kSort, "C,N|2|C|N|");
    SetRptInfoValue(m, kPrintScope, "0|||1|999999999|");
    SetRptInfoValue(m, kOpt1, "1,2,3,4|1|1|2|3|4|");
    SetRptInfoValue(m, kOpt2, "P,C|2|P|C|");
    return m;
}

} // namespace vyn::rpt
