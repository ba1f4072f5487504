// A report build whose rows, or the take-off quantities it writes back,
// cannot all reach the disk (reports/writeout.h). A take-off keeps its old
// quantity or holds the new one.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "calc/vqmacro.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/utils.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "reports/bseries/appendixreport.h"
#include "reports/bseries/billmemo.h"
#include "reports/bseries/billreports.h"
#include "reports/bseries/bseriesentries.h"
#include "reports/bseries/linetable.h"
#include "reports/bseries/takeoffreport.h"
#include "reports/writeout.h"
#include "support/rptproject.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;

namespace {

// The bill-series builds write their table alone and write it out before
// its pages are shown.
TEST(ReportWriteOut, EveryFailedSyncOrWriteOfABillReportStopsItAndIsTold) {
    struct Case {
        const char* code;
        bool (*entry)(TProjInfo&, const std::string&, const std::string&, int,
                      const BillRunOptions&);
    } cases[] = {{"RPTB01", RunRptB01}, {"RPTB02", RunRptB02}};
    const std::vector<std::string> listFields = {"F_CODE", "F_DES", "F_SIZE", "F_QQTY",
                                                 "F_QUNIT", "F_MA", "F_LA"};
    const std::vector<std::string> lineFields = {"F_CODE", "F_SEQ", "F_CODE1", "F_DES",
                                                 "F_QUNIT", "F_QQTY", "F_MA0", "F_MA"};
    vyntest::TempFoldersInMemory inMemory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        vyntest::RptProject p;
        p.WriteCatalogue({{c.code, vyntest::BillMemo(c.code)}});
        for (int table : {TblNCode2, TblJCode2})
            AddRows(p.Table(table), listFields,
                    {{"A01", "토공", "", "2", "식", "1000", "10"},
                     {"A02", "철근", "HD13", "1", "TON", "500", "0"}});
        for (int table : {TblNCode1, TblJCode1})
            AddRows(p.Table(table), lineFields,
                    {{"A01", "1", "M0001", "레미콘", "M3", "3", "100", "300"},
                     {"A01", "2", "H0012", "타설", "M3", "3", "20", "60"},
                     {"A02", "1", "L0001", "철근공", "인", "2", "0", "0"}});
        const std::string file = std::string("P_") + c.code + "_W";
        const auto run = [&](ScriptedMessages& msgs) {
            vyntest::ReportRun f;
            BillRunOptions o;
            o.preview = [&](TRptRun&) { return f.previewed = true; };
            f.built = c.entry(p.project, p.WorkDir(), "W", kBillBuild, o);
            f.left = p.ReportExists(file);
            if (f.left) f.rows = p.ReadReport(file, {"F_DES", "F_MA", "F_PAGE"});
            for (const auto& m : msgs.shown())
                f.shown.push_back(m.text);
            return f;
        };
        int runs = 0, wrong = 0;
        vyntest::FailEachReportStep({file, run, {file + ".DBF", file + ".FPT"}}, runs, wrong);
        EXPECT_GT(runs, 0);
        EXPECT_EQ(wrong, 0);
    }
}

// The take-off report writes each item's quantity back into QCODE in a
// held run and then builds its table: a quantity that cannot be written or
// synced stops it, and QCODE holds the old quantity or the new one.
TEST(ReportWriteOut, EveryFailedSyncOrWriteOfTheTakeoffReportStopsItAndIsTold) {
    vyntest::TempFoldersInMemory inMemory;
    CreateMacroEngine();
    CalcErrorList.clear();
    vyntest::RptProject p;
    p.WriteCatalogue({{"RPTB05", LineTableB05Layout()}});
    TVynTable& q = p.Table(TblQCode);
    for (const auto& [code, memo] : {std::pair<const char*, const char*>{"Q-01", "A = 3 * 4 =? QTY+"},
                                     {"Q-02", "B = 12.5 =? QTY+"}}) {
        AddRows(q, {"F_CODE", "F_DES"}, {{code, "항목"}});
        q.SetOrder(0);
        q.GoBottom();
        ASSERT_EQ(q.Data().WriteMemo("F_MEMO", memo), xbase::Status::Ok);
        ASSERT_EQ(q.Data().Commit(), xbase::Status::Ok);
    }
    const auto quantities = [&] {
        std::vector<double> qty;
        q.SetOrder(1);
        for (q.GoTop(); !q.Eof(); q.Skip())
            qty.push_back(q.Data().GetDouble("F_QTY"));
        return qty;
    };
    const std::vector<double> before = quantities(), after = {12, 12.5};
    // Each try starts from the old quantities, the project opened again (a
    // table whose sync failed takes no more writes until then).
    const auto prepare = [&] {
        p.project.Open(false);
        EXPECT_TRUE(p.project.Open(true));
        q.SetOrder(0);
        for (q.GoTop(); !q.Eof(); q.Skip()) {
            EXPECT_TRUE(xbase::Done(q.Data().PutDouble("F_QTY", 0)));
            EXPECT_EQ(q.Data().Commit(), xbase::Status::Ok);
        }
        CalcErrorList.clear();
    };
    const auto run = [&](ScriptedMessages& msgs) {
        vyntest::ReportRun f;
        LineTableOptions o;
        std::string file;
        o.preview = [&](TRptRun& pages) {
            file = pages.layout.fileName;
            return f.previewed = true;
        };
        f.built = RunRptB05(p.project, p.WorkDir(), "T1", 1, o);
        for (const char* name : {"L_RPTB05_T1", "P_RPTB05_T1"})
            if (p.ReportExists(name)) {
                f.left = true;
                f.rows = p.ReadReport(name, {"F_CODE", "F_MEMO", "F_QQTY", "F_PAGE"});
            }
        for (const auto& m : msgs.shown())
            f.shown.push_back(m.text);
        MacroEngine().ClearVariables();
        return f;
    };
    // Old or new, one item at a time (as a kill between items leaves it),
    // read by code in the same session and at the next open.
    const auto state = [&]() -> std::string {
        for (const char* when : {"in the same session", "after opening again"}) {
            if (when[0] == 'a') {
                p.project.Open(false); // as the next open finds it
                EXPECT_TRUE(p.project.Open(true));
            }
            const std::vector<double> now = quantities();
            if (now.size() != after.size())
                return std::to_string(now.size()) + " items read " + when;
            for (size_t i = 0; i < now.size(); ++i)
                if (now[i] != before[i] && now[i] != after[i])
                    return "quantity " + std::to_string(now[i]) + " " + when;
        }
        return {};
    };
    int runs = 0, wrong = 0;
    // A quantity QCODE does not take is told as the project's tables tell it.
    vyntest::FailEachReportStep(
        {"RPTB05", run, {"QCODE.DBF", "RPTB05_T1.DBF"}, prepare, state, false}, runs, wrong);
    EXPECT_GT(runs, 0);
    EXPECT_EQ(wrong, 0);
    // The report table itself reaches the disk before a page is shown: its
    // own sync failed stops the build and is told.
    {
        prepare();
        ScriptedMessages msgs;
        vyntest::ReportRun f;
        int synced = 0;
        {
            vyntest::FailedSyncFor fail("RPTB05_T1.DBF", 1);
            f = run(msgs);
            synced = fail.Syncs();
        }
        EXPECT_GE(synced, 1) << "the report table was never synced";
        EXPECT_EQ(vyntest::ReportRunFault(f, {}, true, true), "");
    }
    MacroEngine().ClearVariables();
    CalcErrorList.clear();
}

// The calculation basis, its one-work-type form and the appendix tables walk
// the project's analyses held for the run and write their own line table:
// each failure stops the build, told with the file and the reason, and no
// half report is shown or left; the analyses are let go however it ends.
TEST(ReportWriteOut, EveryFailedSyncOrWriteOfALineTableReportStopsItAndIsTold) {
    vyntest::TempFoldersInMemory inMemory;
    CreateMacroEngine();
    CalcErrorList.clear();
    vyntest::RptProject p;
    const auto memo = [&](int table, const char* text) {
        TVynTable& t = p.Table(table);
        t.SetOrder(0);
        t.GoBottom();
        ASSERT_EQ(t.Data().WriteMemo("F_MEMO", text), xbase::Status::Ok);
        ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
    };
    const std::vector<std::string> items = {"F_CODE", "F_TF",    "F_TFNOS", "F_DES",
                                            "F_QUNIT", "F_MA",   "F_LA"};
    AddRows(p.Table(TblHCode2), items, {{"H0001", "F", "   1", "콘크리트 타설", "M3", "1200", "50"}});
    memo(TblHCode2, "레미콘 = 3 * 400 =? MA+\r\n인부 = 50 =? LA+");
    AddRows(p.Table(TblHCode1), {"F_CODE", "F_SEQ", "F_DES"}, {{"H0001", "1", "재료비"}});
    memo(TblHCode1, "철근 = 2 * 100 =? MA+");
    AddRows(p.Table(TblHCode2), items, {{"H0002", "A", "   2", "거푸집 손료", "M2", "0", "0"}});
    memo(TblHCode2, "손료 = 3 * 400 =? MA+");
    AddRows(p.Table(TblNCode2), {"F_CODE"}, {{"A01"}});
    AddRows(p.Table(TblNCode1), {"F_CODE", "F_SEQ", "F_CODE1", "F_QQTY"}, {{"A01", "1", "H0001", "2"}});
    using Entry = bool (*)(TProjInfo&, const std::string&, const std::string&, int,
                           const LineTableOptions&);
    struct Case {
        const char* code;
        Entry entry;
        std::string layout;
    } cases[] = {{"RPTB04", RunRptB04, LineTableB04Layout()},
                 {"RPTB16", RunRptB16, LineTableB16Layout()},
                 {"RPTB07", RunRptB07, LineTableB07Layout()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        p.WriteCatalogue({{c.code, c.layout}});
        const std::string file = std::string("P_") + c.code + "_W";
        const auto run = [&](ScriptedMessages& msgs) {
            vyntest::ReportRun f;
            LineTableOptions o;
            o.workType = "A01";
            o.preview = [&](TRptRun&) { return f.previewed = true; };
            f.built = c.entry(p.project, p.WorkDir(), "W", 1, o);
            f.left = p.ReportExists(file);
            if (f.left) f.rows = p.ReadReport(file, {"F_MEMO", "F_PAGE"});
            for (const auto& m : msgs.shown())
                f.shown.push_back(m.text);
            MacroEngine().ClearVariables();
            CalcErrorList.clear();
            return f;
        };
        const auto held = [&]() -> std::string {
            for (int table : {TblHCode1, TblHCode2, TblNCode1, TblNCode2})
                if (p.Table(table).Held()) return "project table held";
            return {};
        };
        int runs = 0, wrong = 0;
        vyntest::FailEachReportStep(
            {file, run, {file + ".DBF", file + ".FPT"}, [] {}, held, true, true}, runs, wrong);
        EXPECT_GT(runs, 0);
        EXPECT_EQ(wrong, 0);
    }
    MacroEngine().ClearVariables();
    CalcErrorList.clear();
}

} // namespace
