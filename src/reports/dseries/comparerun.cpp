/*
 * Runs a comparison report from its stored layout to the preview. RunCompareReport either reopens
 * a saved report table or builds a new one: it reads the layout memo, applies the page rules,
 * matches stages to open project slots, creates the table and hands it to the report's builder. A
 * CompareRun carries the state between these steps, and their order matters, since page rules need
 * the report code and the builder needs the resolved stages. ShowPages ends both paths and derives
 * its layout afresh from the memo, so the same page rules apply to a new and a reopened report.
 */
#include "reports/dseries/comparerun.h"

#include <algorithm>

#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "reports/dseries/comparework.h"
#include "reports/dseries/stagelines.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptprogress.h"
#include "reports/framework/rptuse.h"

namespace vyn::rpt {

namespace {

// ResolveStageProjects compares DES with this text exactly. A match lets the legend built from the
// stages found replace it, while a text that differs by even one character is kept.
constexpr const char* kD04DefaultDes =
    "1단:원설계단가1, 2단:1차설계변경, 3단:2차설계변경, 4단:3차설계변경";
// RunCompareReport also writes this text into DES before each RPTD13 build, so the comparison in
// ResolveStageProjects matches and the legend is made again from the current stages.
constexpr const char* kD13DefaultDes =
    "1단:전체설계계획, 2단:전체설계변경, 3단:1차설계계획, 4단:1차설계변경, 5단:2차설계계획, "
    "6단:2차설계변경, 7단:3차설계계획, 8단:3차설계변경";

// Appending the separator turns a single part into a one-field record, so the shared field reader
// and its default can be used on it.
int PartInt(const std::string& part, int def) {
    return GetRptFieldInt(1, part + "|", def);
}

// Parts are numbered from 1 in the kF constants but stored from 0, hence the "- 1" at each use of
// the result.
std::array<std::string, kFSpecParts> SpecParts(std::string_view memo, int n) {
    std::array<std::string, kFSpecParts> p;
    SplitRptFields(GetRptInfoValue(memo, FSpecKey(n)), p);
    return p;
}

// The first open slot whose trimmed project code is `name`; 0 when none.
int SlotOf(const CompareRun& run, std::string_view name) {
    // `name` is compared as given, so callers trim it first. When two open projects share a code,
    // the lower slot wins.
    const int open = OpenStageCount(run);
    for (int k = 1; k <= open; ++k)
        if (TProjInfo* p = OpenStageSlot(run, k); p && Trim(p->Code) == name) return k;
    return 0;
}

// F_PAGE of the last record; 1 when that is 0 or the table is empty.
int LastPage(TVynTable& table) {
    xbase::Table& t = table.Data();
    const int f = t.FieldIndex("F_PAGE");
    // Order 0 walks the records as they were written, so the bottom record is the last row of the
    // report and carries its highest page.
    table.SetOrder(0);
    table.GoBottom();
    if (f < 0 || table.Eof()) return 1;
    return std::max<int>(1, static_cast<int>(t.GetInteger(f)));
}

// The pages of the report table under `memo` (as stored in F_INIT), with
// the family's page options, handed to the previewer.
void ShowPages(CompareRun& run, const std::string& fileName, const std::string& memo) {
    // This layout is separate from run.Layout, so whatever the build needs on the page must be in
    // the memo or be set again here.
    TRptRun pages;
    if (!ReadRptLayout(memo, pages.layout)) return;
    ApplyComparisonPageOptions(pages.layout);
    if (run.ReportCode == "RPTD09") pages.layout.recordLines = 1;
    pages.layout.fileName = fileName;
    // The pages keep a pointer to the run's page starts, not a copy, so the run has to stay alive
    // until ClosePages. On a reopened report nothing has filled them.
    pages.knownPages = &run.PageStarts;
    if (!pages.OpenPages(run.ReportFolder, fileName)) return;
    // The page total comes from the table's last record and is set after opening but before
    // Relayout, so the new layout works with it.
    pages.layout.totalPages = run.PageCount;
    pages.Relayout();
    if (run.Options.preview) run.Options.preview(pages);
    pages.ClosePages();
}

} // namespace

// Stages count from 1 and element 0 of StageSlots is unused. The slot is looked up again at each
// call, so a slot that has since dropped out of the open range gives nullptr.
TProjInfo* CompareRun::Stage(int i) const {
    if (i < 1 || i > kMaxStages || StageSlots[static_cast<size_t>(i)] == 0) return nullptr;
    return OpenStageSlot(*this, StageSlots[static_cast<size_t>(i)]);
}

// Spec n sits at index n - 1. Before MakeCompareFillFlags has run the list is empty and the answer
// is 0.
int CompareRun::Flag(int n) const {
    return n >= 1 && n <= static_cast<int>(FillFlags.size()) ? FillFlags[static_cast<size_t>(n - 1)]
                                                             : 0;
}

int OpenStageCount(const CompareRun& run) {
    return run.Options.openCount ? run.Options.openCount() : OpenProjectCount;
}

// The range check comes before either source is asked, so a caller's slot function sees only
// numbers from 1 to the open count.
TProjInfo* OpenStageSlot(const CompareRun& run, int slot) {
    if (slot < 1 || slot > OpenStageCount(run)) return nullptr;
    return run.Options.slot ? run.Options.slot(slot) : ProjSlot(slot);
}

// Branches on L.reportCode and reads the choices from L.memo, so both must be set before the call.
// It runs once on the build's layout and again on the preview's.
void ApplyComparisonPageOptions(RptPageLayout& L) {
    const std::string& memo = L.memo;
    bool grouped = false;
    for (RptPageColumn& c : L.columns) {
        // A part 15 that starts with 'P' makes the item name the printed title; other columns keep
        // the title they were parsed with.
        const auto p = SpecParts(memo, c.specIndex);
        if (!p[kFPerProject - 1].empty() && p[kFPerProject - 1][0] == 'P')
            c.columnTitle = p[kFItemName - 1];
        grouped = grouped || c.groupSize > 1;
    }
    L.bandHeight = grouped ? 120 : 80;
    RptPageOptions& o = L.options;
    o.bandHeight = L.bandHeight;
    o.columnColours = L.lineSpecCount == 0;
    o.comparison.on = true;
    o.comparison.billItems = ChosenRptOption(memo, kOpt1) == "NP";
    const std::string opt2 = ChosenRptOption(memo, kOpt2);
    const std::string opt3 = ChosenRptOption(memo, kOpt3);
    // "NL" in either option beats "DL" in the other: OPT2 "DL" with OPT3 "NL" gives 'N'. With
    // neither present the rules are 'S'.
    o.comparison.insideRules = (opt2 == "NL" || opt3 == "NL")   ? 'N'
                               : (opt2 == "DL" || opt3 == "DL") ? 'D'
                                                                : 'S';
    o.comparison.insideRuleEvery = L.reportCode == "RPTD13" ? 2 : 1;
    o.comparison.groupHalfRule = L.reportCode != "RPTD15";
    o.comparison.stackedTitles = L.reportCode == "RPTD15";
    o.comparison.escalationTitles = L.reportCode == "RPTD08";
    o.comparison.des2Numbers = ChosenRptOption(memo, kBigo) == "O";
    o.comparison.blackDescription = L.reportCode == "RPTD04";
    if (L.reportCode == "RPTD04")
        for (RptPageColumn& c : L.columns)
            if (c.line == 4) c.line = 1;
    if (L.reportCode == "RPTD04" || L.reportCode == "RPTD13")
        UseRemarkTextColumn(L, ChosenRptOption(memo, kBigo));
    // One row is the header and the rest is cut to whole groups: 36 rows become 35 / 4 * 4 + 1 =
    // 33, the header and eight groups. Applying it again leaves 33 unchanged.
    if (L.reportCode == "RPTD08") {
        // Whole groups of four rows a page; the item columns span the group.
        L.rowsPerPage = (L.rowsPerPage - 1) / 4 * 4 + 1;
        L.recordLines = 4;
        for (RptPageColumn& c : L.columns)
            if ((c.specIndex >= 1 && c.specIndex <= 4) || c.specIndex == 16) c.spansRecord = true;
    }
    if (L.reportCode == "RPTD07") {
        // The size always prints beneath the description.
        L.sizeInDescription = true;
        o.comparison.sizeBelow = true;
    }
    if (L.reportCode == "RPTD02") {
        const std::string bigo = ChosenRptOption(memo, kBigo);
        if (bigo == "D" || bigo == "E" || bigo == "M")
            for (RptPageColumn& c : L.columns)
                if (c.field == "F_BIGO") c.align = 'R';
    }
}

// The header row is taken off first. An RPTD08 page of 4 rows is cut to 1, leaving 0 rows for a
// record of 4, so it does not fit. A record counts as at least one line.
bool ComparisonPagesFit(const RptPageLayout& L) {
    return L.rowsPerPage - 1 >= std::max(L.recordLines, 1);
}

void ApplyComparisonLayout(CompareRun& run) {
    const std::string& memo = run.LayoutMemo;
    run.Opt1 = ChosenRptOption(memo, kOpt1);
    run.Opt2 = ChosenRptOption(memo, kOpt2);
    run.Opt3 = ChosenRptOption(memo, kOpt3);
    run.Bigo = ChosenRptOption(memo, kBigo);
    // The page options may change the rows per page and the record lines, as for RPTD08, so the
    // run copies both only afterwards.
    ApplyComparisonPageOptions(run.Layout);
    run.RowsPerPage = run.Layout.rowsPerPage;
    run.RecordLineCount = run.Layout.recordLines;
}

bool ResolveStageProjects(CompareRun& run) {
    // Slots of an earlier call are cleared, so a stage that is skipped or never reached has no
    // project.
    run.StageSlots.fill(0);
    const std::string& code = run.ReportCode;
    // A missing count reads as 1, and the clamp keeps the stage number inside StageSlots.
    run.StageCount =
        std::clamp(GetRptFieldInt(6, GetRptInfoValue(run.LayoutMemo, kProj), 1), 0, kMaxStages);
    std::array<std::string, 17> names;
    SplitRptFields(GetRptInfoValue(run.LayoutMemo, kProjList), names);
    std::string legend, missing;
    for (int i = 1; i <= run.StageCount; ++i) {
        const std::string name = Trim(names[static_cast<size_t>(i - 1)]);
        // An empty name leaves its stage without a project and the search goes on, unlike a name
        // that no open project has, which ends it.
        if (name.empty()) continue;
        const int k = SlotOf(run, name);
        if (k == 0) {
            missing = name;
            break;
        }
        // The slot is set only when a V spec stands on line i, so a named project that no V spec
        // uses gets no stage. Each matching spec adds its own legend entry.
        if (code == "RPTD04") {
            for (int j = 1; j <= run.StageCount; ++j) {
                const std::string v = GetRptInfoValue(run.LayoutMemo, VSpecKey(j));
                if (GetRptFieldInt(kVLine, v, 1) != i) continue;
                legend += std::to_string(i) + "단:" + GetRptField(kVItemName, v, "") + ", ";
                run.StageSlots[static_cast<size_t>(i)] = k;
            }
        } else if (code == "RPTD13") {
            if (i == 1) legend = "1단:전체설계계획, 2단:전체설계변경, ";
            for (int j = 1; j <= run.StageCount; ++j) {
                const std::string v = GetRptInfoValue(run.LayoutMemo, VSpecKey(j + 2));
                if (GetRptFieldInt(kVLine, v, 1) != i + 2) continue;
                legend += std::to_string(i + 2) + "단:" + GetRptField(kVItemName, v, "") + ", ";
                // The project comes from the V spec's own title rather than from the PROJLIST
                // name, which here only has to be open. A title that matches no open project
                // leaves the slot as it was.
                if (const int s = SlotOf(run, Trim(GetRptField(kVTitle, v, ""))); s > 0)
                    run.StageSlots[static_cast<size_t>(i)] = s;
            }
        } else {
            run.StageSlots[static_cast<size_t>(i)] = k;
        }
    }
    const char* defaultDes = code == "RPTD04"   ? kD04DefaultDes
                             : code == "RPTD13" ? kD13DefaultDes
                                                : nullptr;
    if (defaultDes && GetRptInfoValue(run.LayoutMemo, kDes) == defaultDes) {
        // Drops the ", " left after the last entry.
        if (legend.size() >= 2) legend.resize(legend.size() - 2);
        SetRptInfoValue(run.LayoutMemo, kDes, legend);
        // run.Layout holds its own memo, so it is brought in step with the new DES.
        run.Layout.memo = run.LayoutMemo;
    }
    if (missing.empty()) return true;
    // RPTD07 gives no message, but the result is still false.
    if (code != "RPTD07")
        ShowMessage(MsgKind::Warning, missing + "프로젝트가 현재 실행중이 아닙니다", "경고");
    return false;
}

void SaveStagePositions(CompareRun& run, int count) {
    // The count is kept for a restore after a failed write. While it is 0, that restore touches no
    // table.
    run.SavedStageCount = count;
    for (int i = 1; i <= std::min(count, kMaxStages); ++i) {
        TProjInfo* p = run.Stage(i);
        if (!p) continue;
        TVynTable& head = p->Table(run.HeadTableIndex);
        TVynTable& line = p->Table(run.LineTableIndex);
        StagePosition& s = run.SavedPositions[static_cast<size_t>(i)];
        s.headOrder = head.IndexOrd();
        // Record 0 marks a table that was not open, and the restore then sets no record.
        s.headRecord = head.Active() ? head.RecNo() : 0;
        s.lineOrder = line.IndexOrd();
        s.lineRecord = line.Active() ? line.RecNo() : 0;
    }
}

// Works through the slots in StageSlots, so these must be the same as when the positions were
// saved.
void RestoreStagePositions(CompareRun& run, int count) {
    for (int i = 1; i <= std::min(count, kMaxStages); ++i) {
        TProjInfo* p = run.Stage(i);
        if (!p) continue;
        const StagePosition& s = run.SavedPositions[static_cast<size_t>(i)];
        TVynTable& head = p->Table(run.HeadTableIndex);
        TVynTable& line = p->Table(run.LineTableIndex);
        if (head.Active()) {
            // The order goes back first and the record last, so the table ends on the saved record
            // under the saved order.
            head.SetOrder(s.headOrder);
            if (s.headRecord > 0) head.Go(s.headRecord);
        }
        if (line.Active()) {
            line.SetOrder(s.lineOrder);
            if (s.lineRecord > 0) line.Go(s.lineRecord);
        }
    }
}

// Needs the parsed layout for specCount and sizeInDescription, and replaces any earlier flags.
void MakeCompareFillFlags(CompareRun& run, bool sizeForcesSpec2) {
    run.FillFlags.assign(static_cast<size_t>(std::max(run.Layout.specCount, 0)), 0);
    for (int n = 1; n <= run.Layout.specCount; ++n) {
        const auto p = SpecParts(run.LayoutMemo, n);
        const std::string flag = Trim(p[kFPrintContent - 1]);
        // A part 18 that is empty or not a whole number counts as 0.
        int value = IsSignedIntStr(flag) ? PartInt(flag, 0) : 0;
        if (PartInt(p[kFLine - 1], 1) >= kExcludedLine) value = 0;
        // Placed after the exclusion test on purpose: spec 2 gets flag 1 even when its own column
        // is not printed, because the description needs the size.
        if (n == 2 && sizeForcesSpec2 && run.Layout.sizeInDescription) value = 1;
        run.FillFlags[static_cast<size_t>(n - 1)] = value;
    }
}

bool RunCompareReport(TProjInfo& project, const std::string& workDir, const std::string& name,
                      int mode, const CompareRunOptions& options, const std::string& code,
                      const CompareBuilder& build) {
    FileSweep sweep; // outlives the run's use of it
    CompareRun run;
    run.ReportCode = code;
    run.ReportProject = &project;
    run.WorkDir = workDir;
    run.ReportFolder = RptFolder(project.ProjPath);
    run.Options = options;

    if (mode != 1) {
        TVynTable saved;
        if (!saved.OpenTable(run.ReportFolder, name + ".DBF", "CDX")) {
            ShowMessage(MsgKind::Error,
                    "보고서화일이 사용중이거나 사용할 수 없는 보고서입니다." + OpenFaultLine(saved));
            return false;
        }
        // LastPage leaves the table at its end, so GoTop must follow before the layout is read
        // from the first record.
        run.PageCount = LastPage(saved);
        saved.GoTop();
        std::string memo;
        if (!saved.Eof() && !ReadRptMemo(saved, "F_INIT", memo)) return false;
        // Closed before ShowPages, which opens the same table for itself.
        saved.Close();
        ShowPages(run, name, memo);
        return true;
    }

    if (!ReadRptUseMemo(workDir, code, run.LayoutMemo)) return false;
    // The legend of the stages named is built anew at every build.
    if (code == "RPTD13") SetRptInfoValue(run.LayoutMemo, kDes, kD13DefaultDes);
    // The delivered "공사명 : " waits for the name; a comment the user wrote
    // stays as it is.
    if (Trim(GetRptInfoValue(run.LayoutMemo, kDes)) == Trim(kCompareNameLabel))
        SetRptInfoValue(run.LayoutMemo, kDes, kCompareNameLabel + Trim(project.Des));
    // If parsing fails, ReportName stays empty. The run still resolves the stages, so a missing
    // project is reported, and then stops before creating a table.
    if (ParseRptLayout(run.LayoutMemo, name, 1, run.ReportFolder, run.Layout, &sweep)) {
        // Set before ApplyComparisonLayout, whose rules for single reports depend on it.
        run.Layout.reportCode = code;
        run.ReportName = run.Layout.fileName;
    }
    ApplyComparisonLayout(run);
    if (!run.ReportName.empty() && !ComparisonPagesFit(run.Layout)) {
        ShowMessage(MsgKind::Warning, kLayoutErrorText);
        return false;
    }
    ResolveStageProjects(run); // the build goes on with the stages found
    if (run.ReportName.empty()) return false;

    std::vector<int> positions;
    // Gives one entry per spec in spec order; an excluded spec gets position 0 but keeps its place
    // in the list.
    for (int n = 1; n <= run.Layout.specCount; ++n) {
        const auto p = SpecParts(run.LayoutMemo, n);
        positions.push_back(
            PartInt(p[kFLine - 1], 1) < kExcludedLine ? PartInt(p[kFPosition - 1], 0) : 0);
    }
    if (!CreateRptDataFile(run.LayoutMemo, run.Layout.specCount, run.Layout.columnCount, positions,
                           run.Layout.sizeInDescription,
                           TablePath(run.ReportFolder, run.ReportName + ".DBF")))
        return false;

    bool built = false;
    {
        TVynTable report;
        // Held alone for the run of writes. Its rows and layout are written
        // out and synced before a page is shown from them (StoreRptLayout): a
        // power cut after that never leaves a damaged report.
        report.SetExclusive(true);
        if (report.OpenTable(run.ReportFolder, run.ReportName + ".DBF", "CDX") && report.Hold()) {
            // Points to a table local to this block, so it is cleared again before the table goes
            // out of scope.
            run.ReportTable = &report;
            run.Sweep = &sweep;
            MakeCompareFillFlags(run);
            run.PageStarts = {};
            // A write that failed stops the build; the stage tables go back
            // to where they stood.
            built = GuardRptWrites(
                [&] {
                    if (!build(run)) return false;
                    StoreRptLayout(report, run.LayoutMemo);
                    return true;
                },
                [&] { RestoreStagePositions(run, run.SavedStageCount); });
            // Counted from the rows actually written, while the table is still open.
            if (built) run.PageCount = LastPage(report);
            run.ReportTable = nullptr;
            // A failed release counts as a failed build, so the files are deleted below instead of
            // shown.
            if (!report.Release()) built = false;
            report.Close();
        }
    }
    // The background deletions finish before the run removes a failed report's files or opens the
    // new pages.
    sweep.Wait();
    EndRptProgress();
    if (!built) {
        DeleteRptFiles(run.ReportFolder, run.ReportName);
        return false;
    }
    ShowPages(run, run.ReportName, run.LayoutMemo);
    return true;
}

} // namespace vyn::rpt
