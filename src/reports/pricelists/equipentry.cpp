/*
 * Runs the equipment price reports from build to preview. The report code picks a row of kUnits,
 * and RunEquipReport carries that row's builder through a fixed order: read the layout, create the
 * report table, open it exclusively, fill it, store the layout in it, close it, then reopen it for
 * painting. Builders get their state through RptPageState and write rows with EquipRecordWriter,
 * where a row starts with Append, takes its fields and ends with Post. A mode other than kRptBuild
 * skips the building and shows the saved table. A build that fails has its files deleted and shows
 * nothing.
 */
#include <algorithm>
#include <filesystem>

#include "core/catalogcreate.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/sysupgrade.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptoption.h"
#include "reports/framework/rptprogress.h"
#include "reports/framework/rptregistry.h"
#include "reports/framework/rptuse.h"
#include "reports/pricelists/equipreports.h"
#include "reports/pricelists/equipunit.h"

namespace vyn::rpt {

// Gives the selected code of a choice, or an empty string when the memo holds nothing under the
// key. Without a code list from ReadRptChoice it falls back to the raw value: field 2 is the
// selection, 1 by default, and the code stands two fields further on, so selection 1 reads field
// 3.
std::string EquipChoice(std::string_view memo, const char* key, std::string_view code) {
    const RptChoice choice = ReadRptChoice(memo, key, code);
    if (!choice.codes.empty()) return choice.codes[choice.selected];
    const std::string value = GetRptInfoValue(memo, key);
    if (Trim(value).empty()) return {};
    return Trim(GetRptField(GetRptFieldInt(2, value, 1) + 2, value, ""));
}

bool IsNumberField(const xbase::Table& t, int field) {
    const char type = t.Field(field).type;
    return type == 'N' || type == 'F' || type == 'I' || type == 'B' || type == 'Y';
}

// The column number is joined to the field name, so kind "F_LA" with column 2 reads F_LA2. A
// column outside 1 to 3 counts as 1, and a field the table lacks gives 0.
double AppliedPrice(const xbase::Table& row, const char* kind, int column) {
    if (column < 1 || column > 3) column = 1;
    const int f = row.FieldIndex(std::string(kind) + std::to_string(column));
    return f >= 0 ? row.GetDouble(f) : 0.0;
}

// Clears code_ so that the code of the previous row is not passed on with the numbers of this one.
// The result is true whenever it returns; a write result goes to RequireRptWrite instead.
bool EquipRecordWriter::Append(int page) {
    RequireRptWrite(out_, out_.Append());
    if (page_ >= 0) PutRptInteger(out_, page_, page);
    ++written_;
    code_.clear();
    return true;
}

// The type of the target field decides the conversion, not the caller: text for a number field is
// parsed, and a memo field goes through WriteMemo. A field the report table lacks is skipped, so
// builders may offer more fields than a layout has.
void EquipRecordWriter::Text(std::string_view field, std::string_view text) {
    const int f = out_.FieldIndex(field);
    if (f < 0) return;
    if (IsNumberField(out_, f))
        PutRptNumber(out_, f, StrToFloatDef0(Trim(text)), code_);
    else if (out_.Field(f).type == 'M')
        RequireRptWrite(out_, out_.WriteMemo(out_.Field(f).name, text));
    else
        PutRptText(out_, f, text);
}

void EquipRecordWriter::Number(std::string_view field, double value) {
    const int f = out_.FieldIndex(field);
    if (f < 0) return;
    if (IsNumberField(out_, f))
        PutRptNumber(out_, f, value, code_);
    else
        PutRptText(out_, f, FormatNumMaxDecimals(value, 0, 2));
}

// Setting a field again replaces its value in place, so through this method a row holds one cell a
// field, in the order of first setting.
void PendingRow::Set(const std::string& field, std::variant<std::string, double> value) {
    for (auto& c : cells)
        if (c.first == field) {
            c.second = std::move(value);
            return;
        }
    cells.emplace_back(field, std::move(value));
}

void EquipRecordWriter::Post() {
    RequireRptWrite(out_, out_.Commit());
}

bool EquipRecordWriter::Write(int page, const PendingRow& row) {
    if (!Append(page)) return false;
    // The code is looked up before any cell is written, because PutRptNumber receives code_ with
    // each number and F_CODE may stand after the numbers in the row. It has to follow Append,
    // which clears code_.
    for (const auto& [field, value] : row.cells)
        if (const std::string* code = std::get_if<std::string>(&value); code && field == "F_CODE")
            code_ = Trim(*code);
    for (const auto& [field, value] : row.cells) {
        if (const double* v = std::get_if<double>(&value))
            Number(field, *v);
        else
            Text(field, std::get<std::string>(value));
    }
    Post();
    return true;
}

// Takes the source record's F_CODE along first, so that a copied number reaches PutRptNumber with
// the code of its own record.
void EquipRecordWriter::Copy(std::string_view field, const xbase::Table& source) {
    const int s = source.FieldIndex(field);
    if (s < 0) return;
    if (const int c = source.FieldIndex("F_CODE"); c >= 0) code_ = source.GetTrimmed(c);
    if (IsNumberField(source, s))
        Number(field, source.GetDouble(s));
    else
        Text(field, source.GetTrimmed(s));
}

// Closes a builder: a report without rows counts as failed, and the false result makes
// RunEquipReport delete the files.
bool FinishEquipBuild(RptPageState& s, const EquipRecordWriter& w) {
    if (w.Written() == 0) {
        EndRptProgress();
        ShowMessage(MsgKind::Warning, kEmptyScopeText);
        return false;
    }
    EndRptProgress();
    return true;
}

namespace {

// Shows the report table `fileName` with the painter of its code.
bool ShowEquipReport(RptPageState& s, const std::string& fileName) {
    TRptRun run;
    if (!run.OpenPages(s.reportFolder, fileName)) return false;
    // The code must be set before ApplyEquipReportOptions, which chooses the painter by it, and
    // the pages are counted after that call because it changes the band height and lays the run
    // out again.
    run.layout.reportCode = s.code;
    ApplyEquipReportOptions(run, s.project);
    s.pageCount = run.TotalPages();
    if (s.options.preview) s.options.preview(run);
    run.ClosePages();
    return true;
}

} // namespace

bool RunEquipReport(TProjInfo& project, const std::string& workDir, const std::string& name,
                    int mode, const PriceListOptions& options, const EquipUnit& unit) {
    RptPageState s;
    s.code = unit.code;
    s.project = &project;
    s.workDir = workDir;
    s.options = options;
    s.reportFolder = RptFolder(RptProjectFolder(project));
    if (mode != kRptBuild) return ShowEquipReport(s, name);

    // Only a build brings JUNG.DBF up to date: a saved report is shown
    // without touching project data.
    const std::string projectDir = RptProjectFolder(project);
    if (unit.upgradeJung && !FindFileNoCase(projectDir, JungFileName).empty() &&
        !UpgradeJungDbf(projectDir)) {
        // The rebuild's file and reason, when it got that far.
        const std::string& fault = LastRebuildFault();
        ShowMessage(MsgKind::Error, "중기사용료산출기초DB(" + PathText(projectDir) +
                                        "/Jung.dbf)갱신 중 오류가 발생했습니다." +
                                        (fault.empty() ? std::string() : "\r" + fault));
        return false;
    }
    if (unit.earlyCaption) StartRptProgress(100, unit.earlyCaption);
    std::string memo;
    if (!ReadRptUseMemo(workDir, s.code, memo) ||
        !ParseRptLayout(memo, name, kRptBuild, s.reportFolder, s.layout)) {
        EndRptProgress();
        return false;
    }
    s.layout.reportCode = s.code;
    // A unit may fix its own rows per page for the build, as RPTE03 does with 3; this has to
    // precede the flags and the builder.
    if (unit.buildRows > 0) s.layout.rowsPerPage = unit.buildRows;
    // Kept in the memo, which StoreRptLayout saves with the report, so the choice of the build
    // stays with the saved table.
    if (EquipDetailFormOf(s.code))
        SetRptInfoValue(s.layout.memo, kEquipFacilityKey, options.facilityCodes ? "1" : "0");
    MakePriceListFlags(s);
    const std::string fileName = s.layout.fileName;
    // Positions are counted from 1, so entry 0 is skipped: 8 specs take entries 1 to 8. The count
    // is capped at kMaxFSpecs.
    std::vector<int> positions(s.positions.begin() + 1,
                               s.positions.begin() + 1 + std::min(s.layout.specCount, kMaxFSpecs));
    const int shown = static_cast<int>(
        std::count_if(positions.begin(), positions.end(), [](int p) { return p > 0; }));
    if (!CreateRptDataFile(s.layout.memo, s.layout.specCount, shown, positions,
                           s.layout.sizeInDescription,
                           TablePath(s.reportFolder, fileName + ".DBF"))) {
        EndRptProgress();
        return false;
    }
    bool built = false;
    {
        TVynTable report;
        report.SetExclusive(true);
        if (report.OpenTable(s.reportFolder, fileName + ".DBF", "CDX")) {
            // The state borrows this local table only while the builder runs; the pointer is
            // cleared before the table closes.
            s.report = &report;
            // Every row and the layout on the disk before a page is printed
            // from them.
            built = GuardRptWrites(
                [&] { return unit.build(s) && StoreRptLayout(report, s.layout.memo); });
            s.report = nullptr;
            report.Close();
        } else {
            EndRptProgress();
            ShowMessage(MsgKind::Error,
                        "보고서화일이 사용중이거나 사용할 수 없는 보고서입니다." + OpenFaultLine(report));
        }
    }
    EndRptProgress();
    // Reached by a table that did not open as well as by a builder that returned false.
    if (!built) {
        DeleteRptFiles(s.reportFolder, fileName);
        return false;
    }
    return ShowEquipReport(s, fileName);
}

// Needs layout.reportCode to be set. Relayout comes last because the band height set here enters
// the page geometry.
void ApplyEquipReportOptions(TRptRun& run, TProjInfo* project) {
    RptPageLayout& L = run.layout;
    const std::string& code = L.reportCode;
    if (const EquipDetailForm* form = EquipDetailFormOf(code)) {
        L.options.bandHeight = form->bandHeight;
        // The painter keeps the bare project pointer, so the project must outlive the run.
        run.pagePainter = [project](TRptRun& r, RptCanvas& c, int page, int number) {
            RenderEquipDetailPage({r, c, page, number, project});
        };
    } else {
        L.options.bandHeight = 80;
        if (code == "RPTE01") run.pagePainter = PaintRptE01Page;
        if (code == "RPTE02" || code == "RPTE05") run.pagePainter = PaintRptE02Page;
        if (code == "RPTE05") SetRptInfoValue(L.memo, kDes, EquipPriceListComment(L.memo));
    }
    run.Relayout();
}

namespace {

// The first row also serves codes that UnitOf does not find. The table is static, which lets
// RegisterEquipReports keep references to its rows inside the registered entries.
const EquipUnit kUnits[] = {
    {"RPTE01", BuildRptE01, 0, "중기기초보고서를 작성중입니다.", true},
    {"RPTE02", BuildRptE02},
    {"RPTE03", BuildRptE03, 3},
    {"RPTE04", BuildRptE04},
    {"RPTE05", BuildRptE05},
    {"RPTE06", BuildRptE06},
};

const EquipUnit& UnitOf(std::string_view code) {
    for (const EquipUnit& u : kUnits)
        if (code == u.code) return u;
    return kUnits[0];
}

} // namespace

bool RunRptE01(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options) {
    return RunEquipReport(project, workDir, name, mode, options, UnitOf("RPTE01"));
}

bool RunRptE02(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options) {
    return RunEquipReport(project, workDir, name, mode, options, UnitOf("RPTE02"));
}

bool RunRptE03(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options) {
    return RunEquipReport(project, workDir, name, mode, options, UnitOf("RPTE03"));
}

bool RunRptE04(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options) {
    return RunEquipReport(project, workDir, name, mode, options, UnitOf("RPTE04"));
}

bool RunRptE06(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options) {
    return RunEquipReport(project, workDir, name, mode, options, UnitOf("RPTE06"));
}

bool RunRptE05(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options) {
    return RunEquipReport(project, workDir, name, mode, options, UnitOf("RPTE05"));
}

void RegisterEquipReports(
    const std::function<void(std::string_view code, PriceListEntry entry)>& registerEntry,
    const std::function<PriceListOptions()>& options) {
    // The options function is copied into each entry and called at every run, so a report takes
    // the options of that moment; an empty function gives the defaults.
    for (const EquipUnit& unit : kUnits)
        registerEntry(unit.code, [&unit, options](TProjInfo& p, const std::string& workDir,
                                                  const std::string& name, int mode) {
            return RunEquipReport(p, workDir, name, mode, options ? options() : PriceListOptions{},
                                  unit);
        });
}

} // namespace vyn::rpt
