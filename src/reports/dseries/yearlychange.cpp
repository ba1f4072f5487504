/*
 * Builds RPTD07, which sets up to six projects against each other: three stage columns across and
 * one or two record lines down, each line showing one group of three stages. BuildRptD07 resolves
 * the named projects, reads which group goes on which line, makes the work tables and has
 * YearlyBuild write each head followed by its lines. Rows go straight into the report table
 * between Begin and End, and totals are read back from the row being written. Once saved, the
 * stage positions are restored on success and failure alike. YearlyChangeLayout supplies a layout
 * to start from.
 */
#include "reports/dseries/yearlychange.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "reports/dseries/amountreports.h"
#include "reports/dseries/comparework.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptprogress.h"

namespace vyn::rpt {

namespace {

constexpr int kGroups = 2;
// Stages 1 to 3 form group 1 and stages 4 to 6 group 2; StageOf depends on this split.
constexpr int kStageColumns = 3;
constexpr const char* kCaption = "연차설변 보고서를 작성중입니다.";

// A number field of the row as written; 0 for an absent or blank field.
double Held(const xbase::Table& t, const std::string& field) {
    // Reading back gives the figure as the report field holds it, so the totals add up what the
    // columns show and not the source values. A column the report table lacks adds nothing.
    const int f = t.FieldIndex(field);
    return f < 0 ? 0.0 : t.GetDouble(f);
}

// The six stage projects from PROJLIST (an empty name: no project); false
// after the message for a name no open project has.
bool ResolveYearlyStages(CompareRun& run) {
    run.StageSlots.fill(0);
    std::array<std::string, 17> names;
    SplitRptFields(GetRptInfoValue(run.LayoutMemo, kProjList), names);
    // The place of a name in the list is its stage: "A||B|" makes A stage 1 and B stage 3 and
    // leaves stage 2 empty, so the columns do not close up.
    for (int i = 1; i <= kMaxStages; ++i) {
        const std::string name = Trim(names[static_cast<size_t>(i - 1)]);
        if (name.empty()) continue;
        int slot = 0;
        for (int k = 1; k <= OpenStageCount(run) && slot == 0; ++k)
            if (TProjInfo* p = OpenStageSlot(run, k); p && Trim(p->Code) == name) slot = k;
        if (slot == 0) {
            ShowMessage(MsgKind::Error, name + "프로젝트가 현재 실행중이 아닙니다", "오류");
            return false;
        }
        run.StageSlots[static_cast<size_t>(i)] = slot;
    }
    return true;
}

// Record lines: which group each shows, and the legend into DES.
struct RecordLines {
    bool orderFlag = false;
    int count = 1;
    int GroupOf(int line) const { return (line == 1) == orderFlag ? 1 : 2; }
};

RecordLines ReadRecordLines(CompareRun& run) {
    const std::string v1 = GetRptInfoValue(run.LayoutMemo, VSpecKey(1));
    const std::string v2 = GetRptInfoValue(run.LayoutMemo, VSpecKey(2));
    const auto printed = [](const std::string& v) {
        return !v.empty() && GetRptFieldInt(kVSelector, v, 0) < kExcludedLine;
    };
    const auto title = [](const std::string& v) { return GetRptField(kVTitle, v, ""); };
    RecordLines r;
    const bool p1 = printed(v1), p2 = printed(v2);
    r.orderFlag = p1 && GetRptFieldInt(kVLine, v1, 0) == 1;
    std::string legend;
    int shown = 0;
    for (const bool p : {p1, p2}) {
        if (!p) continue;
        if (++shown == 1)
            legend += "1단: " + title(r.orderFlag ? v1 : v2) + ", ";
        else
            legend += "2단: " + title(r.orderFlag ? v2 : v1) + ", ";
    }
    if (legend.size() >= 2) legend.resize(legend.size() - 2);
    SetRptInfoValue(run.LayoutMemo, kDes, legend);
    // The memo inside run.Layout is a second copy and would keep the old legend without this.
    run.Layout.memo = run.LayoutMemo;
    // A layout printing neither line still gets one row a record.
    r.count = std::max(shown, 1);
    return r;
}

class YearlyBuild {
public:
    // lines, f1 and f2 are kept as references and must outlive the builder. The flag of spec 3, 6
    // or 9 switches a stage's whole group on or off: quantity, unit price and amount together.
    YearlyBuild(CompareRun& run, const RecordLines& lines, TVynTable& f1, TVynTable& f2)
        : run_(run), lines_(lines), f1_(f1), f2_(f2), out_(run.ReportTable->Data()),
          row_(run, run.ReportTable->Data()) {
        perPage_ = std::max(run.RowsPerPage - 1, 1);
        for (int n = 1; n <= kStageColumns; ++n)
            columnOn_[static_cast<size_t>(n)] = run.Flag(3 * n) != 0;
        billLines_ = run.Opt1 == "NP";
    }

    // False after a cancel.
    bool Item() {
        const xbase::Table& w = f2_.Data();
        const std::string code = Trim(w.GetString("F_CODE"));
        double first = 0;
        for (int a = 1; a <= lines_.count; ++a) {
            Begin();
            if (a == 1) Describe(w, StripUnderscore(code));
            double amount = 0;
            for (int n = 1; n <= kStageColumns; ++n) {
                TProjInfo* p = StageOf(a, n);
                if (!p) continue;
                TVynTable& heads = p->Table(run_.HeadTableIndex);
                // A stage that lacks the item leaves its cells unwritten and adds nothing to the
                // row's amount.
                if (!heads.Engine().SeekExact(RptCodeKey(code))) continue;
                const xbase::Table& h = heads.Data();
                const std::string k = std::to_string(n);
                row_.Number("F_QQTY" + k, h.GetDouble("F_QQTY"));
                row_.Number("F_TOT" + k,
                            h.GetDouble("F_MA") + h.GetDouble("F_LA") + h.GetDouble("F_EQ"));
                amount += Held(out_, "F_TOT" + k);
            }
            // An item's total quantity is 1, not the sum of its stage quantities.
            if (run_.Flag(12) != 0) row_.Number(row_.SpecField(12), 1);
            if (run_.Flag(13) != 0) Totals(a, amount, first);
            row_.Text("F_TYPE", "M");
            End();
        }
        if (!ItemLines(code)) return false;
        return StepRptProgress(1, page_, kCaption);
    }

private:
    // The project of stage column n on record line a; nullptr when none.
    TProjInfo* StageOf(int a, int n) const {
        // Group 2, column 3 gives (2 - 1) * 3 + 3, stage 6. A column switched off yields nullptr,
        // so its stage is not looked up and stays out of the totals.
        if (!columnOn_[static_cast<size_t>(n)]) return nullptr;
        return run_.Stage((lines_.GroupOf(a) - 1) * kStageColumns + n);
    }

    void Begin() {
        // The page start is noted after the append because RecNo must be the new row's. Begin
        // followed directly by End leaves a row with only its page number, which is how ItemLines
        // fills up a page.
        RequireRptWrite(out_, out_.Append());
        run_.PageStarts.Note(page_, out_.RecNo());
        if (const int f = out_.FieldIndex("F_PAGE"); f >= 0) PutRptInteger(out_, f, page_);
    }
    void End() {
        RequireRptWrite(out_, out_.Commit());
        ++run_.RowsWritten;
        Count();
    }
    void Count() {
        if (++run_.RowInPage % perPage_ == 0) {
            run_.RowInPage = 0;
            ++page_;
        }
    }

    // F1, F2, F15 and F_SIZE of the first record line.
    void Describe(const xbase::Table& w, const std::string& code) {
        for (int n : {1, 2}) {
            const int flag = run_.Flag(n);
            const std::string& field = row_.SpecField(n);
            if (flag == 0 || flag == 9 || field.empty() || w.FieldIndex(field) < 0) continue;
            const std::string text = w.GetTrimmed(w.FieldIndex(field));
            row_.Text(field, field == "F_DES" ? ConvertLevelMark(text) : text);
        }
        if (run_.Flag(15) != 0 && run_.Flag(15) != 9 && !row_.SpecField(15).empty())
            row_.Text(row_.SpecField(15), code);
        if (out_.FieldIndex("F_SIZE") >= 0) row_.Text("F_SIZE", Trim(w.GetString("F_SIZE")));
    }

    // F_TOTX and, from the second record line on, the BIGO "M" difference.
    void Totals(int a, double amount, double& first) {
        row_.Number(row_.SpecField(13), amount);
        if (a == 1) {
            first = amount;
            return;
        }
        if (run_.Bigo != "M") return;
        const double d = amount - first;
        if (d != 0) row_.Text("F_BIGO", ChangeRemarkText(d));
    }

    // A bill line whose child is a bill item (or "F") counts 1; the child
    // comes from the first stage, else from the work table.
    bool ChildIsBillItem(const std::string& key) {
        std::string child;
        // Stage 1 is asked even when its column is off. The seek moves its line table, which does
        // no harm because ItemLines calls this after its stage loop has finished reading.
        if (TProjInfo* p = run_.Stage(1)) {
            TVynTable& lines = p->Table(run_.LineTableIndex);
            if (lines.Engine().SeekExact(key)) child = Trim(lines.Data().GetString("F_CODE1"));
        }
        if (child.empty()) child = Trim(f1_.Data().GetString("F_CODE1"));
        if (child == "F") return true;
        return !child.empty() &&
               std::string_view("ABCD0123456789").find(child[0]) != std::string_view::npos;
    }

    // The rows `rows` more rows would leave on the page.
    int RowInPageAfter(int rows) const {
        // Plays Count forward without touching the page. With 34 rows to a page and 33 used, two
        // more rows give 0 and then 1.
        int r = run_.RowInPage;
        for (int k = 0; k < rows; ++k)
            if (++r % perPage_ == 0) r = 0;
        return r;
    }

    bool ItemLines(const std::string& code) {
        xbase::Table& l = f1_.Data();
        // The code arrives trimmed while F_CODE is stored padded, so the padded key has to serve
        // both the seek and the comparison.
        const std::string padded = RptCodeKey(code);
        f1_.Engine().SeekSoft(padded);
        for (; !f1_.Eof() && l.GetString("F_CODE") == padded; f1_.Skip()) {
            const std::string key = RptLineKey(code, l.GetDouble("F_SEQ"));
            const bool pageBreak = Trim(l.GetString("F_SOS")) == "S";
            // Worked out before a row is appended, so a line that is dropped needs no undoing.
            // With two record lines, an empty page gives 2 / 2 = 1, the top; two rows already used
            // give 4 / 2 = 2, which is below it.
            const bool firstOnPage = RowInPageAfter(lines_.count) / lines_.count <= 1;
            // A blank page-break line that would open its page leaves no
            // rows; the page and its count stay as they were.
            if (pageBreak && firstOnPage &&
                Trim(l.GetString("F_CODE1") + l.GetString("F_DES")).empty())
                continue;
            double first = 0;
            for (int a = 1; a <= lines_.count; ++a) {
                Begin();
                if (a == 1) Describe(l, "  " + StripUnderscore(Trim(l.GetString("F_CODE1"))));
                double qty = 0, amount = 0;
                for (int n = 1; n <= kStageColumns; ++n) {
                    TProjInfo* p = StageOf(a, n);
                    if (!p) continue;
                    TVynTable& lines = p->Table(run_.LineTableIndex);
                    if (!lines.Engine().SeekExact(key)) continue;
                    const xbase::Table& s = lines.Data();
                    const std::string k = std::to_string(n);
                    row_.Number("F_QQTY" + k, s.GetDouble("F_QQTY"));
                    row_.Number("F_TOT0" + k,
                                s.GetDouble("F_MA0") + s.GetDouble("F_LA0") + s.GetDouble("F_EQ0"));
                    row_.Number("F_TOT" + k,
                                s.GetDouble("F_MA") + s.GetDouble("F_LA") + s.GetDouble("F_EQ"));
                    qty += Held(out_, "F_QQTY" + k);
                    amount += Held(out_, "F_TOT" + k);
                }
                const int f12 = run_.Flag(12), f13 = run_.Flag(13);
                if (f12 != 0 && f12 != 9)
                    row_.Number(row_.SpecField(12), billLines_ && ChildIsBillItem(key) ? 1 : qty);
                if (f13 != 0 && f13 != 9) Totals(a, amount, first);
                End();
            }
            // Filler rows run until Count wraps RowInPage to 0, so a page the line itself has just
            // filled gets none. They count in RowsWritten through End, and a page-break line takes
            // no progress step.
            if (pageBreak) {
                if (!firstOnPage)
                    while (run_.RowInPage != 0) {
                        Begin();
                        End();
                    }
                continue;
            }
            if (!StepRptProgress(1, page_, kCaption)) return false;
        }
        return true;
    }

    CompareRun& run_;
    const RecordLines& lines_;
    TVynTable &f1_, &f2_;
    xbase::Table& out_;
    CompareRow row_;
    std::array<bool, kStageColumns + 1> columnOn_{};
    bool billLines_ = false;
    int perPage_ = 35;
    int page_ = 1;
};

} // namespace

bool BuildRptD07(CompareRun& run) {
    run.HeadTableIndex = run.Opt1 == "NP" ? 1 : 3;
    run.LineTableIndex = run.Opt1 == "NP" ? 0 : 2;
    if (!ResolveYearlyStages(run)) return false;
    // Every named stage takes part in the work tables, whatever PROJ says.
    run.StageCount = kMaxStages;
    const RecordLines lines = ReadRecordLines(run);
    run.RecordLineCount = lines.count;
    MakeCompareFillFlags(run, false);

    // Saved before SetOrder and the seeks move the stage tables; from here on each way out has to
    // restore the positions.
    SaveStagePositions(run, kMaxStages);
    StageHold held(run);
    if (!PrepareRptTempTables(run)) {
        RestoreStagePositions(run, kMaxStages);
        return false;
    }
    TVynTable f1, f2;
    if (OpenRptWorkTable(f1, run.WorkDir, "RptF1.DBF") &&
        OpenRptWorkTable(f2, run.WorkDir, "RptF2.DBF")) {
        f1.SetOrder(1);
        f2.SetOrder(1);
        StartRptProgress(static_cast<int>(f1.Data().PhysicalCount() + f2.Data().PhysicalCount()),
                         kCaption);
        for (int i = 1; i <= kMaxStages; ++i)
            if (TProjInfo* p = run.Stage(i)) {
                p->Table(run.HeadTableIndex).SetOrder(1);
                p->Table(run.LineTableIndex).SetOrder(1);
            }
        // YearlyBuild counts on from these values, and RowsWritten decides at the end whether the
        // report has anything in it.
        run.RowInPage = 0;
        run.RowsWritten = 0;
        YearlyBuild build(run, lines, f1, f2);
        for (f2.GoTop(); !f2.Eof(); f2.Skip())
            if (!build.Item()) break; // cancelled: the rows so far stay
    }
    // The positions go back while the tables are still held. The hold is then released before the
    // empty-scope warning, so that nothing stays held while the message waits.
    RestoreStagePositions(run, kMaxStages);
    f1.Close();
    f2.Close();
    EndRptProgress();
    if (!held.Release()) return false;
    if (run.RowsWritten == 0) {
        ShowMessage(MsgKind::Warning, kEmptyScopeText, "경고");
        return false;
    }
    return true;
}

std::string YearlyChangeLayout() {
    std::string m;
    SetRptInfoValue(m, kRptCode, "RPTD07");
    SetRptInfoValue(m, kCField, "Y");
    SetRptInfoValue(m, kOutline, "0");
    SetRptInfoValue(m, kLine, "35|23|1|");
    SetRptInfoValue(m, kPageSpace, "8|0|4|4|");
    SetRptInfoValue(m, kOptionSet, "1|1|2|1|5|3|1|");
    SetRptInfoValue(m, kFont, "굴림체|9|100|0|129|");
    SetRptInfoValue(m, kTitleFont, "굴림체|16|100|0|129|");
    SetRptInfoValue(m, kTitle, "연  차  설  변");
    // Left empty here because ReadRecordLines writes the legend into it when the report is built.
    SetRptInfoValue(m, kDes, "");
    SetRptInfoValue(m, kSort, "1|1|C|");
    SetRptInfoValue(m, kPrintScope, "1|||1|999999999|");
    SetRptInfoValue(m, kOpt1, "2|1|NP|IP|");
    SetRptInfoValue(m, kOpt2, "3|1|SL|DL|NL|");
    SetRptInfoValue(m, kBigo, "2|1|M|N|");
    SetRptInfoValue(m, kProj, "1|1|0|1|6|6|");
    SetRptInfoValue(m, kProjList, "||||||");
    SetRptInfoValue(m, kFieldCount, "15|2|15|");
    // position|group|group size|line|width %|share|kind|field|item name|item
    // title|column title|colour|number kind|align|P|field width|decimals|print|
    SetRptInfoValue(m, "F1", "1|1|1|1|16|100|S|F_DES|품명|품명|품명|0|N|L||40|0|1|");
    SetRptInfoValue(m, "F2", "2|2|1|1|4|100|S|F_QUNIT|단위|단위|단위|0|N|C||6|0|1|");
    // Makes specs 3 to 11, three to a stage: n = 2 gives specs 6, 7 and 8 at position 4 in group
    // 6, for F_QQTY2, F_TOT02 and F_TOT2. YearlyBuild puts the same digit behind the same names,
    // so the two must change together.
    for (int n = 1; n <= kStageColumns; ++n) {
        const std::string k = std::to_string(n), group = std::to_string(3 * n);
        const std::string head = std::to_string(2 + n) + "|" + group + "|3|1|";
        const std::string name = k + "차|";
        SetRptInfoValue(m, FSpecKey(3 * n),
                        head + "5|100|D|F_QQTY" + k + "|" + name + "수량|" + name +
                            "0|N|R||19|7|1|");
        SetRptInfoValue(m, FSpecKey(3 * n + 1),
                        head + "6|100|D|F_TOT0" + k + "|" + name + "단가|" + name +
                            "0|D|R||19|6|1|");
        SetRptInfoValue(m, FSpecKey(3 * n + 2),
                        head + "7|100|D|F_TOT" + k + "|" + name + "금액|" + name +
                            "0|G|R||19|6|1|");
    }
    // With the specs from here on the column widths add up to 100: 16 + 4 + 3 * (5 + 6 + 7) + 5 +
    // 8 + 7 + 6. Widening one column means narrowing another.
    SetRptInfoValue(m, "F12", "6|12|2|1|5|100|D|F_QQTYX|합계|수량|합계|0|N|R||19|7|1|");
    SetRptInfoValue(m, "F13", "6|12|2|1|8|100|D|F_TOTX|합계|금액|합계|0|G|R||19|6|1|");
    SetRptInfoValue(m, "F14", "7|14|1|1|7|100|S|F_BIGO|비고|비고|비고|0|N|L||40|0|1|");
    SetRptInfoValue(m, "F15", "8|15|1|1|6|100|S|F_CODE|코드|코드|코드|0|N|L||14|0|1|");
    // Record lines: line|selector|item name|title|stage|colour|bold|
    SetRptInfoValue(m, "V1", "1|1|1단|1년차||0|0|");
    SetRptInfoValue(m, "V2", "2|1|2단|2년차||0|0|");
    // The stage columns, sums and remark print on each record line.
    SetRptInfoValue(m, kDotLine, "12|3|4|5|6|7|8|9|10|11|12|13|14|");
    return m;
}

bool RunRptD07(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options) {
    return RunCompareReport(project, workDir, name, mode, options, "RPTD07", BuildRptD07);
}

} // namespace vyn::rpt
