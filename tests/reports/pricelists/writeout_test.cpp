// The price lists, the equipment-cost reports and the budget statement
// built while their files cannot all reach the disk (reports/writeout.h):
// each failure stops the build, told with the file and the reason, and no
// half report is shown or left.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/budgetseeds.h"
#include "core/catalogcreate.h"
#include "costsummary/budget.h"
#include "platform/msgbox.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptregistry.h"
#include "reports/pricelists/budgetport.h"
#include "reports/pricelists/budgetstatements.h"
#include "reports/pricelists/equipfixture.h"
#include "reports/pricelists/listreports.h"
#include "reports/pricelists/periphfixture.h"
#include "reports/pricelists/periphlayouts.h"
#include "reports/pricelists/pricelists.h"
#include "reports/writeout.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;

namespace {

using Entry = bool (*)(TProjInfo&, const std::string&, const std::string&, int,
                       const PriceListOptions&);

// One build of `entry` named "W": what it answered, showed and left.
vyntest::ReportRun BuildOnce(vyntest::RptProject& p, Entry entry, const std::string& code,
                             ScriptedMessages& msgs) {
    // The caller fills in the run's "what" field. The row list stays empty when the build leaves
    // no report, and a missing report is recognised by that.
    vyntest::ReportRun f;
    PriceListOptions o;
    // The callback stands in for showing pages: the assignment sets the flag and also gives the
    // true it returns. It holds f by reference, so it may run only while this function is active.
    o.preview = [&](TRptRun&) { return f.previewed = true; };
    f.built = entry(p.project, p.WorkDir(), "W", kRptBuild, o);
    // The name has to match the one each test passes on to FailEachReportStep. Code RPTA01, for
    // example, gives P_RPTA01_W, whose files are P_RPTA01_W.DBF and P_RPTA01_W.FPT.
    const std::string file = "P_" + code + "_W";
    f.left = p.ReportExists(file);
    // Two runs count as equal when these four fields agree in every row, so a difference in
    // another field goes unnoticed.
    if (f.left) f.rows = p.ReadReport(file, {"F_CODE", "F_DES", "F_MEMO", "F_PAGE"});
    for (const auto& m : msgs.shown())
        f.shown.push_back(m.text);
    return f;
}

// JUNG.DBF of the project with its one row, the dollar at 1200, and the
// calculation basis template.
void AddJung(vyntest::RptProject& p) {
    const std::string dir = RptProjectFolder(p.project);
    p.project.Dir = dir;
    // A failed ASSERT here returns from this helper alone. The calling test goes on, with the
    // failure recorded.
    ASSERT_TRUE(CreateJungDbf(dir));
    TVynTable jung;
    ASSERT_TRUE(jung.OpenTable(dir, "JUNG.DBF", "CDX"));
    // Appending only to an empty table keeps it at one row, whether or not creation already put
    // one in.
    if (jung.Data().PhysicalCount() == 0) ASSERT_EQ(jung.Data().Append(), xbase::Status::Ok);
    ASSERT_TRUE(jung.GoTop());
    // The value goes into the current record, so GoTop has to come first, and the commit has to
    // follow before a report reads the table.
    ASSERT_EQ(jung.Data().PutDouble("F_US2WON", 1200), xbase::Status::Ok);
    ASSERT_EQ(jung.Data().Commit(), xbase::Status::Ok);
    std::filesystem::create_directories(vyntest::SyscomFolder());
    vyntest::WriteBytes(std::filesystem::path(vyntest::SyscomFolder()) / "Jung.jsg",
                        "경비 ♬QUS2WON♬\n§노무비\n§재료비");
}

TEST(ReportWriteOut, EveryFailedSyncOrWriteOfAPriceOrEquipmentListStopsItAndIsTold) {
    // Declared ahead of the projects so that it is destroyed after them, while their folders are
    // still in use up to that point.
    vyntest::TempFoldersInMemory inMemory;
    struct Case {
        const char* code;
        Entry entry;
        std::string memo;
    } cases[] = {
        {"RPTA01", RunRptA01, vyntest::PriceMemo("RPTA01")}, // rows copied from a price table
        {"RPTA05", RunRptA05, vyntest::PriceMemo("RPTA05")}, // the analyses in their groups
        {"RPTS02", RunRptS02, PeripheryLayout("RPTS02")},    // memo lines of the formula library
        {"RPTE01", RunRptE01, vyntest::EquipMemo("RPTE01")}, // the basis from its template
        {"RPTE02", RunRptE02, vyntest::EquipMemo("RPTE02")},
        {"RPTE03", RunRptE03, vyntest::EquipMemo("RPTE03")},
        {"RPTE04", RunRptE04, vyntest::EquipMemo("RPTE04")},
        {"RPTE05", RunRptE05, vyntest::EquipMemo("RPTE05")},
        {"RPTE06", RunRptE06, vyntest::EquipMemo("RPTE06")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        vyntest::RptProject p;
        p.WriteCatalogue({{c.code, c.memo}});
        // Every case gets the same labour, analysis, formula and equipment data, whichever of it
        // the report reads, so the cases differ only in layout and entry.
        AddRows(p.Table(TblLCode), {"F_CODE", "F_SCODE", "F_DES", "F_SIZE", "F_QUNIT", "F_LA1"},
                vyntest::NumberedRows("L", 40, "직종"));
        AddRows(p.Table(TblHCode2), {"F_CODE", "F_DES", "F_TF", "F_TFNO", "F_MA", "F_LA"},
                {{"H001", "터파기", "F", "", "100", "200"},
                 {"H002", "콘크리트타설", "T", "1", "10", "20"}});
        vyntest::WriteFormulaLibrary({{"F001", "굴삭기 작업량", "Q = 3600 * q * k\r\nq = 0.7"},
                                      {"F002", "덤프 운반", "T = L / V1 + L / V2"}});
        vyntest::AddEquipment(p);
        AddJung(p);
        const std::string file = std::string("P_") + c.code + "_W";
        int runs = 0, wrong = 0;
        // The runs of one case share the project, so each build works over whatever the one before
        // left. The number of runs is at most twice the syncs plus the write steps: 3 syncs, 4
        // steps on the .DBF and 2 on the .FPT give up to 12. Steps that were not reached are not
        // counted.
        vyntest::FailEachReportStep(
            {file,
             [&](ScriptedMessages& msgs) { return BuildOnce(p, c.entry, c.code, msgs); },
             {file + ".DBF", file + ".FPT"}},
            runs, wrong);
        // FormulaTable outlives the project of this round, so it is closed before that project
        // goes and the next round writes the library again.
        FormulaTable.Close();
        // Without a single failed run, a count of zero wrong ones would prove nothing.
        EXPECT_GT(runs, 0);
        EXPECT_EQ(wrong, 0);
    }
}

// The budget statement's table is made by the budget window from its work
// table; the report adds the layout and writes the table out.
TEST(ReportWriteOut, EveryFailedSyncOrWriteOfTheBudgetStatementStopsItAndIsTold) {
    vyntest::TempFoldersInMemory inMemory;
    vyntest::RptProject p;
    p.WriteCatalogue({{"RPTB09", PeripheryLayout("RPTB09")}});
    const std::filesystem::path seeds = std::filesystem::path(p.WorkDir()) / "seeds";
    std::filesystem::create_directories(seeds);
    TableDef def = BudgetSeedDefinition(true);
    // The definition's own seed rows give way to the four lines below, which keeps the statement
    // small and known.
    def.seeds.clear();
    int seq = 10;
    for (const auto& [level, name] : std::vector<std::pair<int, const char*>>{
             {1, "총공사비"}, {2, "순공사비"}, {3, "재료비"}, {3, "노무비"}}) {
        // Each seed value is a field name, a text and a number, with the unused one left empty or
        // 0. The sequence runs 10, 20, 30, 40 for the levels 1, 2, 3, 3.
        def.seeds.push_back({{"F_SEQ", "", double(seq)},
                             {"F_LVL", "", double(level)},
                             {"F_SUM", "T", 0},
                             {"F_DES", name, 0},
                             {"F_PROTECT", "F", 0},
                             {"F_CS", "", 0}});
        seq += 10;
    }
    ASSERT_TRUE(CreateTableFromDef(seeds.string(), "RptB09If", FoxDriver, def));
    const std::filesystem::path folder(p.project.ProjPath);
    {
        // The block ends the budget object and its message script before the first report build
        // starts.
        ScriptedMessages msgs;
        TBudget b;
        ASSERT_EQ(b.Open(folder, "RPTB09", seeds), TBudget::OpenResult::Ok);
        EXPECT_FALSE(b.SetAmount(2, 1500000, "1500000").empty());
        EXPECT_FALSE(b.SetAmount(3, 700000, "700000").empty());
    }
    BudgetReportPort port;
    port.rptDbCreate = [](const std::string& code, const std::filesystem::path& projectFolder,
                          const std::string& fileName, std::string& memo) {
        BudgetInfo info;
        ReadBudgetInfo(projectFolder, BudgetWorkName(code), info);
        return RptDbCreate(projectFolder, code, fileName, memo, info);
    };
    // RunRptB09 takes no port argument and finds this one through shared state. It must be set
    // before the first build, and it is emptied after the last so that later tests do not build
    // through it.
    SetBudgetReportPort(port);
    int runs = 0, wrong = 0;
    vyntest::FailEachReportStep(
        {"P_RPTB09_W",
         [&](ScriptedMessages& msgs) { return BuildOnce(p, RunRptB09, "RPTB09", msgs); },
         {"P_RPTB09_W.DBF", "P_RPTB09_W.FPT"}},
        runs, wrong);
    SetBudgetReportPort({});
    EXPECT_GT(runs, 0);
    EXPECT_EQ(wrong, 0);
}

} // namespace
