/*
 * Runs labour price lookup, copying and updating against small tables built for each test, then
 * the catalogue sessions that take their labour prices from the same tables. The fixture opens the
 * user and period price tables, fills the catalogue and its map, and installs a scripted condition
 * dialog. A session receives pointers to those tables, is initialised on the project, and writes
 * project rows that the tests read back. Without codes a session copies what is marked; with codes
 * it steps through the project rows they name. The tables have to be handed over before a session
 * is initialised.
 */
#include "pricedb/labourdb.h"

#include "catalogue_fixture.h"
#include "pricedb/sicode.h"

using namespace vyn;
using vyntest::Cp949;

namespace {

// Keeps the four price tables open for a whole test. The pointers in tables refer to these members
// and own nothing, so a session that copies them must not outlive the fixture.
class LabourDbTest : public vyntest::CatalogueTest {
protected:
    TVynTable uinfo, uprices, periods, pprices;
    TLabourDbTables tables;
    // The dialog handler that was installed before SetUp, kept so that TearDown can put it back.
    std::function<bool()> oldCdt;

    void SetUp() override {
        CatalogueTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so the failure has to be
        // tested here before the tables are opened.
        if (HasFatalFailure()) return;
        const std::string sys = SyscomDir().string();
        ASSERT_TRUE(uinfo.OpenTable(sys, "LDBUINFO.DBF", "CDX"));
        ASSERT_TRUE(uprices.OpenTable(sys, "LDBUSER.DBF", "CDX"));
        ASSERT_TRUE(periods.OpenTable(sys, "LDBCINFO.DBF", "CDX"));
        ASSERT_TRUE(pprices.OpenTable(sys, "LDBCOST.DBF", "CDX"));
        tables.userInfo = &uinfo, tables.userPrices = &uprices, tables.periods = &periods,
        tables.periodPrices = &pprices;
        // The period is found by name and description together, and F_DBFLD names the price
        // column: "01" leads to F_CS01, the field filled in the two price rows below.
        vyntest::AddRow(periods, {{"F_DBNAME", "NOIM2026"}, {"F_DBDES", "1H"}, {"F_DBFLD", "01"}});
        vyntest::AddRow(pprices, {{"F_CODE", "L1"},
                                  {"F_DES", Cp949(u8"보통인부")},
                                  {"F_QUNIT", Cp949(u8"인")},
                                  {"F_CS01", "150000"}});
        vyntest::AddRow(
            pprices, {{"F_CODE", "L2"}, {"F_DES", "B"}, {"F_QUNIT", "EA"}, {"F_CS01", "200000"}});
        // Three codes share the start 5690001 and one does not, so a page limited to labour codes
        // can be told from the whole catalogue.
        Fill("SICODE.DBF", {{{"F_CODE", "56900010001"},
                             {"F_DES", Cp949(u8"노무비")},
                             {"F_SIZE", Cp949(u8"보통인부")},
                             {"F_QUNIT", Cp949(u8"인")}},
                            {{"F_CODE", "56900010002"},
                             {"F_DES", Cp949(u8"노무비")},
                             {"F_SIZE", Cp949(u8"미장공")},
                             {"F_QUNIT", Cp949(u8"인")}},
                            {{"F_CODE", "56900017172"},
                             {"F_DES", Cp949(u8"노무비")},
                             {"F_SIZE", Cp949(u8"보통인부")},
                             {"F_QUNIT", Cp949(u8"인")}},
                            {{"F_CODE", "12345670001"}, {"F_DES", "SAND"}, {"F_QUNIT", "M3"}}});
        // L1 is mapped twice, through F_SCODE to 56900010001 and through F_SCODE_G to 56900017172.
        // Copies into the labour table use the first link, copies into the G table the second.
        Fill("MAPPINGL.DBF", {{{"F_LCODE", "L1"}, {"F_SCODE", "56900010001"}},
                              {{"F_LCODE", "L1"}, {"F_SCODE_G", "56900017172"}}});
        Fill("SICODECDMK.DBF", {{{"F_ACODE", "L"}, {"F_DES", "LABOUR"}, {"F_CODE", "X5690001"}},
                                {{"F_ACODE", "E"}, {"F_DES", "HEAVY"}, {"F_CODE", "X7777777"}},
                                {{"F_ACODE", ".0101"}, {"F_DES", "SAND"}, {"F_CODE", "X1234567"}}});
        p.LaDb1 = "NOIM2026";
        p.LaDb2 = "1H";
        // The handler reads cond, condOk and condContinue when it is called, so a test may change
        // them after its session is open. It also counts its calls in condAsked.
        oldCdt = SetCopyConditionDialog([this] {
            ++condAsked;
            DbCdt.Options = cond;
            DbCdt.Done = condOk;
            DbCdt.Continue = condContinue;
            return condOk;
        });
    }
    void TearDown() override {
        // The installed handler captures this fixture, so it has to be replaced before the fixture
        // is destroyed.
        SetCopyConditionDialog(oldCdt);
        CatalogueTest::TearDown();
    }
};

// The project name first matches only a period. After a user book of the same name is added the
// same call returns the user table, with the column taken from the book's own F_DBFLD: "03" gives
// F_CS03.
TEST_F(LabourDbTest, UserBookWinsOverAPeriodOfTheSameName) {
    TLabourSource s = ResolveLabourSource(p, tables);
    ASSERT_TRUE(s.prices);
    EXPECT_EQ(s.prices, &pprices);
    EXPECT_EQ(s.priceField, "F_CS01");
    vyntest::AddRow(uinfo, {{"F_DBNAME", "NOIM2026"}, {"F_DBFLD", "03"}});
    s = ResolveLabourSource(p, tables);
    EXPECT_EQ(s.prices, &uprices);
    EXPECT_EQ(s.priceField, "F_CS03");
    p.LaDb1 = "";
    EXPECT_FALSE(ResolveLabourSource(p, tables).prices);
}

TEST_F(LabourDbTest, CopyFromTheLabourDbAndTheCatalogue) {
    TLaDbSession s;
    s.tables = tables;
    ASSERT_TRUE(s.InitLabourDb(p, {}, false));
    ASSERT_TRUE(s.Prepare(SyscomDir().string()));
    EXPECT_EQ(s.dbLine, "NOIM2026,1H");
    // The catalogue page holds the labour codes only.
    std::vector<std::string> page;
    // Walks the session's own table without setting a filter here, so the page shows the limit
    // that Prepare put on it.
    for (s.siCode.GoTop(); !s.siCode.Eof(); s.siCode.Skip(1))
        page.push_back(Trim(s.siCode.Data().GetString("F_CODE")));
    EXPECT_EQ(page, (std::vector<std::string>{"56900010001", "56900010002", "56900017172"}));
    EXPECT_FALSE(s.Copy());
    EXPECT_EQ(msgs.texts().back(), Cp949(u8"복사할 데이타를 선택하십시오."));
    // Mixes a price table code, a mapped catalogue code, an unmapped one and one found nowhere.
    // The last is passed over without failing the run, so four marks give three copied rows.
    for (const char* c : {"L2", "56900010001", "56900010002", "NOWHERE"})
        s.marks.Toggle(c);
    ASSERT_TRUE(s.Copy());
    EXPECT_EQ(s.copied, 3);
    // A null unit stands for 인, which has to go through Cp949 before it can be compared.
    struct {
        const char *code, *code2, *scode;
        double la1;
        const char* unit;
    } rows[] = {
        {"L2", "L2", "", 200000, "EA"},
        {"L1", "L1", "56900010001", 150000, nullptr},
        {"L56900010002", "", "56900010002", 0, nullptr}, // no map: "L" + code, no price
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(Str(TblLCode, r.code, "F_CODE2"), r.code2);
        EXPECT_EQ(Str(TblLCode, r.code, "F_SCODE"), r.scode);
        EXPECT_EQ(Str(TblLCode, r.code, "F_SCODE1"), r.scode);
        EXPECT_EQ(Num(TblLCode, r.code, "F_LA1"), r.la1);
        EXPECT_EQ(Str(TblLCode, r.code, "F_QUNIT"), r.unit ? r.unit : Cp949(u8"인"));
    }
}

// Uses one existing row for both routes. F_LA1 follows UP1 alone, while the unit also depends on
// the route: with only UP1 set, a copy keeps EA and an update writes 인.
TEST_F(LabourDbTest, UnitOfExistingRowsInCopyAndUpdate) {
    struct {
        bool update;
        std::array<bool, 3> prices;
        bool unitWritten;
    } cases[] = {
        {false, {true, false, false}, false}, // copy: only with all three
        {false, {true, true, true}, true},
        {true, {true, false, false}, true}, // update: with any one
        {true, {false, false, false}, false},
    };
    TLabourSource source = ResolveLabourSource(p, tables);
    TVynTable siCode, mappingL;
    ASSERT_TRUE(siCode.OpenTable(SyscomDir().string(), "SICODE.DBF", "CDX"));
    ASSERT_TRUE(mappingL.OpenTable(SyscomDir().string(), "MAPPINGL.DBF", "CDX"));
    // The row exists beforehand, so the copy route counts it as updated and not as copied.
    AddTarget(TblLCode, {{"F_CODE", "L1"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.update) + std::to_string(c.prices[1]));
        auto& t = p.Table(TblLCode);
        ASSERT_TRUE(t.Engine().SeekExact("L1"));
        // Each case starts again from unit EA and price 1. Otherwise the values written by one
        // case could pass for the result of the next.
        ASSERT_EQ(t.Data().PutString("F_QUNIT", "EA"), xbase::Status::Ok);
        ASSERT_EQ(t.Data().PutDouble("F_LA1", 1), xbase::Status::Ok);
        ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
        CopyConditions cc;
        cc.UP1 = c.prices[0], cc.UP2 = c.prices[1], cc.UP3 = c.prices[2];
        int updated = 0, copied = 0;
        if (c.update) {
            // UpdateLabourTarget reads the current record of the source table, so that table must
            // stand on L1 first. The copy route below gets the code in a list instead.
            ASSERT_TRUE(source.prices->Engine().SeekExact("L1"));
            EXPECT_TRUE(UpdateLabourTarget(p, *source.prices, true, mappingL, false, source, "L1",
                                           cc, updated));
        } else {
            CopyLabourFromDb(p, siCode, mappingL, false, false, updated, copied, source, {"L1"},
                             cc);
        }
        EXPECT_EQ(updated, 1);
        EXPECT_EQ(Str(TblLCode, "L1", "F_QUNIT"), c.unitWritten ? Cp949(u8"인") : "EA");
        EXPECT_EQ(Num(TblLCode, "L1", "F_LA1"), c.prices[0] ? 150000 : 1);
    }
    // From the catalogue page the price is 0.
    ASSERT_TRUE(siCode.SetOrder(1) && siCode.Engine().SeekExact("56900010002"));
    CopyConditions cc;
    int updated = 0;
    // The last loop case left price 1, so the 0 read below shows that the price was really
    // written. F_CODE2 is emptied because this catalogue code has no labour code mapped to it.
    EXPECT_TRUE(UpdateLabourTarget(p, siCode, false, mappingL, false, source, "L1", cc, updated));
    EXPECT_EQ(Num(TblLCode, "L1", "F_LA1"), 0);
    EXPECT_EQ(Str(TblLCode, "L1", "F_CODE2"), "");
    EXPECT_EQ(Str(TblLCode, "L1", "F_SCODE"), "56900010002");
}

// Follows two targets of different origin: L1 is found in the labour prices, while L56900010002
// leads to a catalogue row. NOPE is not in the project and gets no target, which leaves two.
TEST_F(LabourDbTest, UpdateTargetsStepAndPosition) {
    AddTarget(TblLCode, {{"F_CODE", "L1"}, {"F_DES", "A"}});
    AddTarget(TblLCode, {{"F_CODE", "L56900010002"}, {"F_DES", "B"}});
    msgs.QueueAnswer(MsgButton::Yes);
    TLaDbSession s;
    s.tables = tables;
    ASSERT_TRUE(s.InitLabourDb(p, {"L1", "L56900010002", "NOPE"}, false));
    ASSERT_TRUE(s.Prepare(SyscomDir().string()));
    ASSERT_EQ(s.targets.size(), 2u);
    // A number jumps to that target, counted from 1; 0 with a word such as NEXT steps from the
    // current one.
    EXPECT_EQ(s.SetUpdate(1, ""), TLaDbShown::Labour);
    EXPECT_EQ(s.MappedCode(true), Cp949(u8" 시설자재코드 : ") + "56900010001 ");
    EXPECT_EQ(s.SetUpdate(0, "NEXT"), TLaDbShown::Facility); // code without its "L"
    EXPECT_EQ(Trim(s.siCode.Data().GetString("F_CODE")), "56900010002");
    // No map row names 56900010002, so the place of the labour code is filled with blanks.
    EXPECT_EQ(s.MappedCode(false), Cp949(u8"노임DB코드 :             "));
    // Stepping past the last target only switches the next button off; the update below still
    // works on the second target.
    s.SetUpdate(0, "NEXT");
    EXPECT_FALSE(s.nextEnabled);
    // Update the last one from the catalogue row: the window closes.
    cond = {};
    cond.UDes = true;
    EXPECT_TRUE(s.Update(false));
    EXPECT_TRUE(s.changed);
    EXPECT_EQ(s.targets[1].status, "갱신");
    EXPECT_EQ(Str(TblLCode, "L56900010002", "F_DES"), Cp949(u8"노무비"));
}

// Runs the catalogue session over the same labour tables, map and catalogue rows, so the prices
// expected here are those of the labour tests.
class SICodeTest : public LabourDbTest {
protected:
    // Passing no codes opens the session for copying. The assertion ends only this helper, not the
    // test that calls it.
    void Open(TSICodeSession& s, int index, std::vector<std::string> sel = {}) {
        s.labourTables = tables;
        ASSERT_TRUE(s.SetInit(p, sel, index));
    }
};

// Both passes write the same project rows. The first has no labour book and stores price 0; the
// second finds 56900017172 in F_SCODE_G, goes on to L1 and stores 150000. The new code is "G" plus
// the catalogue code.
TEST_F(SICodeTest, CopyPricesLabourCodesThroughTheMap) {
    for (bool labourDb : {false, true}) {
        SCOPED_TRACE(labourDb);
        p.LaDb1 = labourDb ? "NOIM2026" : "";
        TSICodeSession s;
        Open(s, TblGCode);
        EXPECT_FALSE(s.Copy());
        EXPECT_EQ(msgs.texts().back(), Cp949(u8"선택된 데이타가 없습니다."));
        s.marks.Toggle("56900017172");
        s.marks.Toggle("12345670001");
        ASSERT_TRUE(s.Copy());
        EXPECT_EQ(Str(TblGCode, "G56900017172", "F_SCODE"), "56900017172");
        EXPECT_EQ(Str(TblGCode, "G56900017172", "F_SCODE1"), "56900017172");
        EXPECT_EQ(Num(TblGCode, "G56900017172", "F_LA1"), labourDb ? 150000 : 0);
        EXPECT_EQ(Str(TblGCode, "G12345670001", "F_QUNIT"), "M3");
        EXPECT_EQ(Count(TblGCode), 2); // the second pass updates
    }
}

TEST_F(SICodeTest, ExistingRowsTakeTheUpdatedRowConditionsAndCancelDiscards) {
    AddTarget(TblGCode, {{"F_CODE", "G56900017172"}, {"F_DES", "OLD"}, {"F_QUNIT", Cp949(u8"인")}});
    AddTarget(TblGCode, {{"F_CODE", "G12345670001"}, {"F_DES", "OLD"}, {"F_QUNIT", "M3"}});
    cond = {};
    // SDes and UDes are set against each other: the name stays OLD, so an existing row follows the
    // U flags.
    cond.SDes = true, cond.UDes = false, cond.UP1 = true;
    TSICodeSession s;
    Open(s, TblGCode);
    s.marks.Toggle("56900017172");
    ASSERT_TRUE(s.Copy());
    EXPECT_EQ(Str(TblGCode, "G56900017172", "F_DES"), "OLD");
    EXPECT_EQ(Num(TblGCode, "G56900017172", "F_LA1"), 150000);

    // M3 against 인: the conversion is asked; cancel leaves the row whole.
    auto& t = p.Table(TblGCode);
    ASSERT_TRUE(t.Engine().SeekExact("G56900017172"));
    ASSERT_EQ(t.Data().PutString("F_QUNIT", "M3"), xbase::Status::Ok);
    // The emptied link and the price 1 are markers: if a cancelled copy wrote part of the row, one
    // of them would change.
    ASSERT_EQ(t.Data().PutString("F_SCODE", ""), xbase::Status::Ok);
    ASSERT_EQ(t.Data().PutDouble("F_LA1", 1), xbase::Status::Ok);
    ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
    cond.UDes = true;
    units.answer.reset();
    // The marks survive a copy, so the same code is taken again without being toggled. Copy
    // returns true even when the conversion is cancelled.
    ASSERT_TRUE(s.Copy());
    ASSERT_EQ(units.asked.size(), 1u);
    // The question names the source unit first and the row's unit second, and the pair in
    // units.answer follows that order.
    EXPECT_EQ(units.asked[0], Cp949(u8"인") + "|M3|OLD ");
    EXPECT_EQ(Str(TblGCode, "G56900017172", "F_DES"), "OLD");
    EXPECT_EQ(Str(TblGCode, "G56900017172", "F_SCODE"), "");
    EXPECT_EQ(Num(TblGCode, "G56900017172", "F_LA1"), 1);
    // 1 인 = 2 M3: the price per M3 is halved.
    units.answer = std::pair{1.0, 2.0};
    ASSERT_TRUE(s.Copy());
    // 150000 for 1 인, spread over 2 M3, is 150000 * 1 / 2 = 75000.
    EXPECT_EQ(Num(TblGCode, "G56900017172", "F_LA1"), 75000);
}

// Checks how the table a session is opened for decides its targets, its groups and the part of the
// labour codes it shows.
TEST_F(SICodeTest, EquipmentGroupsFindAndTargetsOfTableFive) {
    AddTarget(TblJlme, {{"F_CODE", "G12345670001"}, {"F_DES", "T"}});
    msgs.QueueAnswer(MsgButton::Yes);
    TSICodeSession s;
    Open(s, TblECode2, {"G12345670001"});
    ASSERT_TRUE(s.updateMode); // read from JLME, which the update writes
    ASSERT_EQ(s.targets.size(), 1u);
    EXPECT_TRUE(s.SetUpdate(1, ""));
    // The row has no unit, so the brackets stay empty.
    EXPECT_EQ(s.targetLine, "G12345670001 T  []");
    std::string path;
    bool unchanged = false;
    // Of the three groups in the fixture only the one with F_ACODE "E" is listed for this table.
    auto rows = s.ListGroups(0, TClassNode{}, nullptr, path, unchanged);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "...HEAVY");

    TSICodeSession g;
    Open(g, TblGCode);
    TClassNode labourClass{".5001", "L", "", "", {}};
    rows = g.ListGroups(3, labourClass, nullptr, path, unchanged);
    ASSERT_EQ(rows.size(), 1u);
    // The group code X5690001 stands for codes starting with 5690001. 56900010001 and 56900010002
    // lie below 56900017172 and drop out, although the labour session shows all three.
    g.OpenGroupRow(rows[0]); // the labour group starts at 7172
    std::vector<std::string> codes;
    for (; !g.siCode.Eof(); g.siCode.Skip(1))
        codes.push_back(Trim(g.siCode.Data().GetString("F_CODE")));
    EXPECT_EQ(codes, std::vector<std::string>{"56900017172"});
    // A word matching no group lists the labour codes whose job title holds it.
    std::string header;
    rows = g.FindInCatalogue(Cp949(u8"보통"), header);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, Cp949(u8"노무비 / 보통인부"));
    EXPECT_EQ(rows[0].kind, "L");
    EXPECT_EQ(header, Cp949(u8"        경비 추림:  [보통]"));
    // SAND is the name of a group as well as of a catalogue row; the group is what comes back,
    // marked CDMK instead of L.
    rows = g.FindInCatalogue("SAND", header);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].kind, "CDMK");
}

} // namespace
