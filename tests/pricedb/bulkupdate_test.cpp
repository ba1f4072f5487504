/*
 * Checks the bulk price update from labour databases and from another open project, first through
 * its copying functions and then through the state behind its dialog. BulkUpdateTest builds two
 * projects and a small labour database, runs an update and looks at the target rows, the count and
 * CalcErrorList. BulkUpdateDialog calls PrepareBulkUpdate to fill a TIlUpdateState and
 * RunBulkUpdate to act on it, in that order. The error list and the unit question are shared by
 * the whole program, so the fixture resets them around each test.
 */
#include "pricedb/bulkupdate.h"

#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "panellayer/common_fixture.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "pricedb_fixture.h"
#include "support/runstops.h"
#include "support/testutil.h"
#include "xbase/fileio.h"

#include <gtest/gtest.h>

using namespace vyn;
using vyntest::AddRow;
using vyntest::Cp949;

namespace {

// Stands in for the dialog that asks how two units convert. An empty answer means the user
// cancelled, and asked keeps each question as "target|source", so a test can also prove that none
// was put.
struct ScriptedUnits : TUnitQuestion {
    std::optional<std::pair<double, double>> answer;
    std::vector<std::string> asked;
    std::optional<std::pair<double, double>>
    AskUnitFactors(const std::string& pu, const std::string& du, const std::string&) override {
        asked.push_back(pu + "|" + du);
        return answer;
    }
};

class BulkUpdateTest : public testing::Test {
protected:
    // Declared first, so the temporary home exists before the other members are built and is
    // removed after them.
    vyntest::TempHome home;
    vyntest::TempDir dbDir, here, there;
    TProjInfo p, q; // the target project and the other open one
    // noTable is never opened; it fills the two table arguments of CopyFromProject that these
    // tests do not use.
    TVynTable noTable, uinfo, uprices, periods, pprices;
    TLabourDbTables ldb;
    ScriptedUnits units;
    TUnitQuestion* oldUnits = nullptr;
    vyn::ScriptedMessages msgs;

    void SetUp() override {
        ASSERT_TRUE(EnsureProgramFolders());
        // SetUnitQuestion hands back the previous handler. TearDown must restore it, because the
        // program would otherwise keep a pointer to a member of a destroyed fixture.
        oldUnits = SetUnitQuestion(&units);
        CalcErrorList.clear();
        for (auto [proj, dir] : {std::pair{&p, &here}, std::pair{&q, &there}}) {
            // The table files have to exist before Open, so each project is created on disk, given
            // its path and then opened.
            ASSERT_TRUE(CreateProjectTables(dir->str(), FoxDriver));
            proj->SetProjPath(dir->str());
            ASSERT_TRUE(proj->Open(true));
        }
        MakeTable(uinfo, "LDBUINFO.DBF", {{"F_DBNAME", 'C', 12, 0}, {"F_DBFLD", 'C', 2, 0}},
                  "F_DBNAME");
        MakeTable(periods, "LDBCINFO.DBF",
                  {{"F_DBNAME", 'C', 12, 0}, {"F_DBDES", 'C', 20, 0}, {"F_DBFLD", 'C', 2, 0}},
                  "F_DBNAME");
        // User books and periods keep prices in tables of the same shape, one F_CSnn column for
        // each book or period.
        for (auto [t, name] :
             {std::pair{&uprices, "LDBUSER.DBF"}, std::pair{&pprices, "LDBCOST.DBF"}})
            MakeTable(*t, name,
                      {{"F_CODE", 'C', 12, 0},
                       {"F_DES", 'C', 40, 0},
                       {"F_SIZE", 'C', 40, 0},
                       {"F_CS01", 'N', 12, 0},
                       {"F_CS02", 'N', 12, 0}},
                      "F_CODE");
        ldb.userInfo = &uinfo, ldb.userPrices = &uprices, ldb.periods = &periods,
        ldb.periodPrices = &pprices;
        // F_DBFLD names the price column: MYBOOK with "02" reads F_CS02. The two periods share the
        // name LDB2026 and are told apart by F_DBDES.
        AddRow(uinfo, {{"F_DBNAME", "MYBOOK"}, {"F_DBFLD", "02"}});
        AddRow(periods, {{"F_DBNAME", "LDB2026"}, {"F_DBDES", "1H"}, {"F_DBFLD", "01"}});
        AddRow(periods, {{"F_DBNAME", "LDB2026"}, {"F_DBDES", "2H"}, {"F_DBFLD", "02"}});
        // L1 is in both price tables with different names and prices, so the result tells which
        // table and column were read.
        AddRow(uprices, {{"F_CODE", "L1"}, {"F_DES", "USER"}, {"F_CS02", "777"}});
        AddRow(pprices, {{"F_CODE", "L1"},
                         {"F_DES", "DB"},
                         {"F_SIZE", "S"},
                         {"F_CS01", "100"},
                         {"F_CS02", "200"}});
    }
    void TearDown() override {
        SetUnitQuestion(oldUnits);
        CalcErrorList.clear();
    }

    void MakeTable(TVynTable& t, const char* name, const std::vector<FieldDef>& fields,
                   const char* key) {
        ASSERT_TRUE(TVynTable::CreateTableFile(TablePath(dbDir.str(), name), FoxDriver, fields));
        ASSERT_TRUE(t.OpenTable(dbDir.str(), name, "CDX"));
        // The index on the key field is what lets a row be found by its name or code.
        ASSERT_TRUE(t.CreateIndex("", "KEY", key, 0, false, "", "CDX"));
    }
    // Seeks the code first, which moves the table's current record, and then reads the field from
    // there.
    double Num(TProjInfo& proj, int table, const char* code, const char* field) {
        EXPECT_TRUE(proj.Table(table).Engine().SeekExact(code)) << code;
        return proj.Table(table).Data().GetDouble(field);
    }
    std::string Str(TProjInfo& proj, int table, const char* code, const char* field) {
        EXPECT_TRUE(proj.Table(table).Engine().SeekExact(code)) << code;
        return Trim(proj.Table(table).Data().GetString(field));
    }
    // Joins text and class with #, so one string comparison covers both: an entry of class 4 ends
    // in "#4".
    std::vector<std::string> Errors() {
        std::vector<std::string> out;
        for (auto& e : CalcErrorList)
            out.push_back(e.Text + "#" + std::to_string(e.Class));
        return out;
    }
};

TEST_F(BulkUpdateTest, LabourFromUserBookOrPeriod) {
    struct {
        const char *db, *period;
        bool ok;
        double la2;
        const char* des;
    } rows[] = {
        {"MYBOOK", "", true, 777, "USER"},  // the user book, column 02
        {"LDB2026", "2H", true, 200, "DB"}, // the period's column
        {"LDB2026", "3H", false, 5, "OLD"}, // no such period: said, not silent
        {"NOBOOK", "", false, 5, "OLD"},    // no such name
    };
    AddRow(p.Table(TblLCode), {{"F_CODE", "L1"}});
    for (const auto& r : rows) {
        // The row is set back to OLD and 5 for each case. Without that, a refused case would find
        // the values of the case before it.
        auto& row = p.Table(TblLCode).Data();
        ASSERT_TRUE(p.Table(TblLCode).Engine().SeekExact("L1"));
        ASSERT_EQ(row.PutString("F_DES", "OLD"), xbase::Status::Ok);
        ASSERT_EQ(row.PutDouble("F_LA2", 5), xbase::Status::Ok);
        ASSERT_EQ(row.Commit(), xbase::Status::Ok);
        CalcErrorList.clear();
        // A new recorder for each case, so texts() holds just the messages of this run.
        vyn::ScriptedMessages said;
        p.LaDb1 = r.db, p.LaDb2 = r.period;
        int updated = 0;
        TMpsTargets t;
        // The three flags choose the target price columns; with the second one set, the price goes
        // to F_LA2.
        t.name = true, t.price = {false, true, false};
        // L9 is in neither price table. A missing code becomes an error entry and the run still
        // succeeds, while a database that cannot be found makes it fail with a message and no row
        // changed.
        EXPECT_EQ(UpdateLabourFromDb(p, p.Table(TblLCode), {"L1", "L9"}, t, updated, ldb), r.ok)
            << r.db << r.period;
        EXPECT_EQ(Num(p, TblLCode, "L1", "F_LA2"), r.la2) << r.db << r.period;
        EXPECT_EQ(Str(p, TblLCode, "L1", "F_DES"), r.des);
        EXPECT_EQ(updated, r.ok ? 1 : 0);
        if (r.ok)
            EXPECT_EQ(Errors(),
                      std::vector<std::string>{Cp949(u8"L9는 노임DB에 존재하지 않습니다.#4")});
        else
            EXPECT_EQ(said.texts(), std::vector<std::string>{Cp949(u8"Db설정이 잘못 되었습니다.")});
    }
}

TEST_F(BulkUpdateTest, CopyFromAnotherProjectByKind) {
    // The copies below read price column 2 of the source and write column 1 of the target. L1
    // therefore gets 2 in F_LA1 in place of its 9.
    AddRow(q.Table(TblLCode), {{"F_CODE", "L1"}, {"F_DES", "QL"}, {"F_LA1", "1"}, {"F_LA2", "2"}});
    AddRow(p.Table(TblLCode), {{"F_CODE", "L1"}, {"F_DES", "PL"}, {"F_LA1", "9"}});
    // M1: blank unit here takes the source's; links only where blank here.
    AddRow(q.Table(TblMCode), {{"F_CODE", "M1"},
                               {"F_QUNIT", "KG"},
                               {"F_CODE1", "S1"},
                               {"F_CODE2", "S2"},
                               {"F_MA2", "30"}});
    AddRow(p.Table(TblMCode), {{"F_CODE", "M1"}, {"F_CODE1", "OWN"}});
    // M2: ton against kg, 1 ton = 1000 kg: the price is converted.
    AddRow(q.Table(TblMCode), {{"F_CODE", "M2"}, {"F_QUNIT", "KG"}, {"F_MA2", "3"}});
    AddRow(p.Table(TblMCode), {{"F_CODE", "M2"}, {"F_QUNIT", "TON"}, {"F_MA1", "8"}});
    // An expense row has material, labour and equipment prices, and one chosen column copies all
    // three.
    AddRow(q.Table(TblGCode),
           {{"F_CODE", "G1"}, {"F_QUNIT", "EA"}, {"F_MA2", "1"}, {"F_LA2", "2"}, {"F_EQ2", "3"}});
    AddRow(p.Table(TblGCode), {{"F_CODE", "G1"}, {"F_QUNIT", "EA"}});
    // One target unit equals 1000 source units, so the price of 3 per KG becomes 3 * 1000 / 1 =
    // 3000 per TON.
    units.answer = std::pair{1.0, 1000.0};
    TMpsTargets t;
    t.name = true, t.price = {true, false, false};
    // The count is carried through the three calls: L1, M1, M2 and G1 make 4, and the missing L7
    // is not counted.
    int updated = 0;
    CopyFromProject(p.Table(TblLCode), q.Table(TblLCode), "QQ", TBulkKind::Labour, 2, {"L1", "L7"},
                    t, noTable, noTable, updated);
    CopyFromProject(p.Table(TblMCode), q.Table(TblMCode), "QQ", TBulkKind::Material, 2,
                    {"M1", "M2"}, t, noTable, noTable, updated);
    CopyFromProject(p.Table(TblGCode), q.Table(TblGCode), "QQ", TBulkKind::Expense, 2, {"G1"}, t,
                    noTable, noTable, updated);
    EXPECT_EQ(updated, 4);
    EXPECT_EQ(Num(p, TblLCode, "L1", "F_LA1"), 2);
    EXPECT_EQ(Str(p, TblLCode, "L1", "F_DES"), "QL");
    EXPECT_EQ(Str(p, TblMCode, "M1", "F_QUNIT"), "KG");
    EXPECT_EQ(Str(p, TblMCode, "M1", "F_CODE1"), "OWN");
    EXPECT_EQ(Str(p, TblMCode, "M1", "F_CODE2"), "S2");
    EXPECT_EQ(Num(p, TblMCode, "M1", "F_MA1"), 30);
    EXPECT_EQ(Str(p, TblMCode, "M2", "F_QUNIT"), "TON");
    EXPECT_EQ(Num(p, TblMCode, "M2", "F_MA1"), 3000);
    // Only M2 leads to a question. M1 has no unit of its own and G1 has the same unit on both
    // sides.
    EXPECT_EQ(units.asked, std::vector<std::string>{"TON|KG"});
    // The third character of the field name picks the expected value: M gives 1, L gives 2, and E
    // gives 3.
    for (const char* f : {"F_MA1", "F_LA1", "F_EQ1"})
        EXPECT_EQ(Num(p, TblGCode, "G1", f), f[2] == 'M' ? 1 : f[2] == 'L' ? 2 : 3) << f;
    EXPECT_EQ(Errors(), std::vector<std::string>{Cp949(u8"L7는 [QQ]에 존재하지 않습니다.#4")});

    // A cancelled conversion leaves the whole row as it was and says so.
    CalcErrorList.clear();
    // No answer now stands for a cancelled question, so M2 keeps the 3000 from the first run.
    units.answer.reset();
    updated = 0;
    CopyFromProject(p.Table(TblMCode), q.Table(TblMCode), "QQ", TBulkKind::Material, 1, {"M2"}, t,
                    noTable, noTable, updated);
    EXPECT_EQ(updated, 0);
    EXPECT_EQ(Num(p, TblMCode, "M2", "F_MA1"), 3000);
    EXPECT_EQ(Str(p, TblMCode, "M2", "F_DES"), "");
    EXPECT_EQ(Errors(),
              std::vector<std::string>{Cp949(u8"M2는 단위가 달라 갱신하지 않았습니다.#3")});

    // The errors go to UpdateErr.Txt and the list is emptied.
    FinishBulkUpdateErrors();
    EXPECT_TRUE(CalcErrorList.empty());
    // Read back from disk, since the list in memory is already empty. Text, class and code are
    // separate fields there, and the first and last are trimmed before comparing.
    const auto lines = ReadErrorFile(ErrorFilePath(ErrorKind::Update));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(TrimRight(lines[0].text), Cp949(u8"M2는 단위가 달라 갱신하지 않았습니다."));
    EXPECT_EQ(ErrorLineClass(lines[0].classText), 3);
    EXPECT_EQ(TrimRight(lines[0].codeText), "M2");
    EXPECT_EQ(ErrListClassCaption, Cp949(u8"일괄갱신"));
}

// Prices at the limit of F_MA1 (16 places, 3 decimals), here through a
// unit conversion (1 ton = 1000 kg): the largest that fits is stored whole;
// one over, or a large negative, leaves the whole row as it was, is not
// counted, and an error entry names the code, the field and the price.
TEST_F(BulkUpdateTest, APriceThatDoesNotFitIsAnErrorAndKeepsTheRow) {
    // Sign, point and three decimals count towards the 16 places. 999999999.999 * 1000 is
    // 999999999999.000, exactly 16, while 1000000000 * 1000 needs 17. On the negative side
    // -99999999999.000 takes 16 and -1000000000000.000 takes 18.
    struct Case {
        const char* code;
        const char* price; // per kg
        double stored;     // F_MA1 per ton afterwards
        // An empty text marks a price that fits; otherwise this is the whole expected entry with
        // its class.
        const char8_t* error;
    } cases[] = {
        {"M3", "999999999.999", 999999999999.0, u8""},
        {"M4", "1000000000", 8,
         u8"M4의 F_MA1 1,000,000,000,000 : 숫자가 필드 폭을 넘습니다. 갱신하지 못했습니다.#3"},
        {"M5", "-99999999.999", -99999999999.0, u8""},
        {"M6", "-1000000000", 8,
         u8"M6의 F_MA1 -1,000,000,000,000 : 숫자가 필드 폭을 넘습니다. 갱신하지 못했습니다.#3"},
    };
    TMpsTargets t;
    t.name = true, t.price = {true, false, false};
    units.answer = std::pair{1.0, 1000.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Source and target names differ, so a refused price can be seen to hold back the name as
        // well. Each case has its own code and does not touch the rows of the others.
        AddRow(q.Table(TblMCode),
               {{"F_CODE", c.code}, {"F_DES", "NEW"}, {"F_QUNIT", "KG"}, {"F_MA2", c.price}});
        AddRow(p.Table(TblMCode),
               {{"F_CODE", c.code}, {"F_DES", "OLD"}, {"F_QUNIT", "TON"}, {"F_MA1", "8"}});
        CalcErrorList.clear();
        int updated = 0;
        CopyFromProject(p.Table(TblMCode), q.Table(TblMCode), "QQ", TBulkKind::Material, 2,
                        {c.code}, t, noTable, noTable, updated);
        // The first character of an empty text is its terminating zero.
        const bool fits = *c.error == 0;
        EXPECT_EQ(updated, fits ? 1 : 0);
        EXPECT_DOUBLE_EQ(Num(p, TblMCode, c.code, "F_MA1"), c.stored);
        EXPECT_EQ(Str(p, TblMCode, c.code, "F_DES"), fits ? "NEW" : "OLD");
        EXPECT_EQ(Errors(),
                  fits ? std::vector<std::string>{} : std::vector<std::string>{Cp949(c.error)});
    }
}

class BulkUpdateDialog : public vyntest::CommonFixture {};

TEST_F(BulkUpdateDialog, SourceChoiceAndProjectRun) {
    TProjInfo& a = AddProject("A");
    vyn::ScriptedMessages msgs;
    TIlUpdateState s;
    // Alone: expenses still open, and OK asks for a project.
    ASSERT_TRUE(PrepareBulkUpdate(s, a, {"G1"}, TblGCode));
    TMpsPriceDb mps;
    EXPECT_FALSE(RunBulkUpdate(s, mps));
    EXPECT_EQ(msgs.texts().back(), Cp949(u8"갱신해올 프로젝트를 선택하십시오."));
    // Alone, with no database: nothing to update from.
    EXPECT_FALSE(PrepareBulkUpdate(s, a, {"M1"}, TblMCode));
    EXPECT_EQ(msgs.texts().back(), Cp949(u8"갱신해올 대상이 없습니다."));
    a.MaDb1 = "[EMPTY DB]"; // the stored "no database" is not a database
    EXPECT_FALSE(PrepareBulkUpdate(s, a, {"M1"}, TblMCode));
    a.LaDb1 = "LDB2026";
    EXPECT_TRUE(PrepareBulkUpdate(s, a, {"L1"}, TblLCode));
    EXPECT_EQ(s.source, TBulkSource::Db);
    // With no second project open, the labour database is the one source left.
    EXPECT_FALSE(s.projectEnabled);

    TProjInfo& b = AddProject("B");
    AddRow(b.Table(TblGCode), {{"F_CODE", "G1"}, {"F_DES", "BG"}, {"F_MA1", "5"}});
    AddRow(a.Table(TblGCode), {{"F_CODE", "G1"}});
    // What is offered depends on the table and, for TblJlme, on the kind: "LA" behaves like
    // labour. A database that is set is preferred; without one the source is the other project and
    // its list is enabled.
    struct {
        int table;
        const char* kind;
        TBulkSource source;
        bool dbVisible, listEnabled;
    } rows[] = {
        {TblMCode, "", TBulkSource::Project, true, true},  // no material database
        {TblLCode, "", TBulkSource::Db, true, false},      // labour database set
        {TblGCode, "", TBulkSource::Project, false, true}, // expenses never offer a database
        {TblJlme, "LA", TBulkSource::Db, true, false},
    };
    for (const auto& r : rows) {
        ASSERT_TRUE(PrepareBulkUpdate(s, a, {"G1"}, r.table, r.kind)) << r.table;
        EXPECT_EQ(s.source, r.source) << r.table;
        EXPECT_EQ(s.dbVisible, r.dbVisible) << r.table;
        EXPECT_EQ(s.projectListEnabled, r.listEnabled) << r.table;
        // The project being updated is left out of its own list of sources.
        EXPECT_EQ(s.projects, std::vector<std::string>{"B"});
    }
    // The expense run copies from B and reports the count.
    ASSERT_TRUE(PrepareBulkUpdate(s, a, {"G1"}, TblGCode));
    // Set after PrepareBulkUpdate, which fills the state. Price column and source project are used
    // as they stand after that call, and F_MA1 still receives the 5.
    s.targets.name = true;
    EXPECT_TRUE(RunBulkUpdate(s, mps));
    EXPECT_TRUE(s.done);
    EXPECT_EQ(s.updated, 1);
    EXPECT_EQ(msgs.texts().back(), Cp949(u8"총 1개 갱신되었습니다."));
    ASSERT_TRUE(a.Table(TblGCode).Engine().SeekExact("G1"));
    EXPECT_EQ(a.Table(TblGCode).Data().GetDouble("F_MA1"), 5);
    // A project that is no longer open: asked to choose, the dialog stays.
    s.chosenProject = "GONE";
    EXPECT_FALSE(RunBulkUpdate(s, mps));
    EXPECT_FALSE(s.done);
    EXPECT_EQ(msgs.texts().back(), Cp949(u8"갱신해올 프로젝트를 선택하십시오."));
}

TEST_F(BulkUpdateDialog, AppliedPriceUpdateCutsToTheChosenDecimals) {
    TProjInfo& a = AddProject("A");
    vyn::ScriptedMessages msgs;
    // AcostMa from 1 to 3 would name a column, and 2 ticks the second; 7 names none, so the first
    // is ticked.
    a.AcostMa = 2;
    EXPECT_EQ(AppliedPriceDefaultColumns(a), (std::array<bool, 3>{false, true, false}));
    a.AcostMa = 7;
    EXPECT_EQ(AppliedPriceDefaultColumns(a), (std::array<bool, 3>{true, false, false}));
    AddRow(a.Table(TblMCode), {{"F_CODE", "M1"}, {"F_CS01", "12345.678"}, {"F_MA2", "1"}});
    TMpsPriceDb mps;
    // No compared slots (no database set): refused, the typed price stays.
    EXPECT_FALSE(RunAppliedPriceUpdate(a, {"M1"}, {false, true, false}, 0, mps));
    EXPECT_EQ(msgs.texts().back(), Cp949(u8"설정된 DB가 없습니다."));
    ASSERT_TRUE(a.Table(TblMCode).Engine().SeekExact("M1"));
    EXPECT_EQ(a.Table(TblMCode).Data().GetDouble("F_MA2"), 1);
    a.MaName1 = Cp949(u8"가격정보");
    EXPECT_FALSE(RunAppliedPriceUpdate(a, {"M1"}, {false, false, false}, 0, mps));
    EXPECT_EQ(msgs.texts().back(), Cp949(u8"최소한 하나의 단가는 선택해야 합니다."));
    EXPECT_TRUE(RunAppliedPriceUpdate(a, {"M1"}, {false, true, false}, 0, mps));
    ASSERT_TRUE(a.Table(TblMCode).Engine().SeekExact("M1"));
    // The price 12345.678 is cut to 0 decimals, giving 12345; rounding would have given 12346.
    EXPECT_EQ(a.Table(TblMCode).Data().GetDouble("F_MA2"), 12345);
}

// Each sync of a project-to-project update failed in turn (EIO, ENOSPC):
// the run is not said done ("총 n개 갱신되었습니다.") and the file is named.
TEST_F(BulkUpdateDialog, AFailedSyncIsToldAndNeverSaidDone) {
    TProjInfo& a = AddProject("A");
    TProjInfo& b = AddProject("B");
    vyn::ScriptedMessages msgs;
    AddRow(b.Table(TblGCode), {{"F_CODE", "G1"}, {"F_DES", "BG"}, {"F_MA1", "5"}});
    AddRow(a.Table(TblGCode), {{"F_CODE", "G1"}});
    TIlUpdateState s;
    TMpsPriceDb mps;
    // Each run prepares the state afresh, so it does not depend on how the run before it ended.
    // True means both that the run succeeded and that the state says done.
    const auto run = [&] {
        if (!PrepareBulkUpdate(s, a, {"G1"}, TblGCode)) return false;
        s.targets.name = true;
        s.chosenProject = "B";
        return RunBulkUpdate(s, mps) && s.done;
    };
    const int syncs = vyntest::SyncsOf(run);
    // With no syncs counted the loops below would not run, and the test would pass without having
    // tried a failure.
    ASSERT_GT(syncs, 0);
    // Just the end of the closing message, so it is found whatever the count in front of it.
    const std::string done = Cp949(u8"갱신되었습니다.");
    int saidDone = 0, runs = 0;
    for (const int error : {EIO, ENOSPC})
        for (int k = 0; k < syncs; ++k) {
            SCOPED_TRACE("sync " + std::to_string(k + 1) + " error " + std::to_string(error));
            const size_t shown = msgs.texts().size();
            // Removed before the run, so that what is read from the file afterwards cannot come
            // from an earlier round.
            std::filesystem::remove(ErrorFilePath(ErrorKind::Update));
            // Lets k syncs pass and fails the next one, so k = 0 hits the first. The call with 0
            // ends this before the checks and the reopening.
            xbase::FailSyncsForTests(1, k, error);
            run();
            xbase::FailSyncsForTests(0);
            // The failure may be told in a message or in the error file, so both are gathered into
            // one text before the file name is looked for.
            std::string told;
            bool announced = false;
            told += vyntest::ReadBytes(ErrorFilePath(ErrorKind::Update)); // the error list
            for (size_t i = shown; i < msgs.texts().size(); ++i) {
                told += msgs.texts()[i] + "\n";
                announced = announced || msgs.texts()[i].find(done) != std::string::npos;
            }
            ++runs;
            if (announced) ++saidDone;
            EXPECT_FALSE(announced) << told;
            EXPECT_FALSE(s.done);
            // The name is matched up to its dot, so any file of the GCODE table counts, whatever
            // its extension.
            EXPECT_NE(UpperAscii(told).find("GCODE."), std::string::npos) << told;
            // A failed sync holds until the table is closed.
            ASSERT_TRUE(a.Table(TblGCode).Reopen());
        }
    std::printf("%d of %d updates with a failed sync said done\n", saidDone, runs);
}

} // namespace
