/*
 * Runs the material price session against a small price database, a catalogue and the map between
 * them. In copy mode codes are marked in a selection table, and the copy run turns each mark into
 * a new or updated project row. In update mode the session steps through project rows and
 * refreshes the current one from the record shown. Other tests cover ranges of marks, how often
 * the selection table is held and synced, and the class lists that narrow the tables. The scripted
 * dialogs must be set before the call that asks.
 */
#include "pricedb/madbcopy.h"

#include "catalogue_fixture.h"
#include "core/errlist.h"
#include "core/startup.h"
#include "core/tablehold.h"
#include "xbase/fileio.h"

using namespace vyn;
using vyntest::Cp949;
using vyntest::MpsEntryBytes;

namespace {

// Supplies one material priced per ton with a smaller unit, one with a single unit, and two
// catalogue codes of which only one is mapped to a material.
class MaDbCopyTest : public vyntest::CatalogueTest {
protected:
    // A member and not a local, because a session keeps a pointer to it and has to be destroyed
    // first.
    TVynTable cdmk;

    void SetUp() override {
        CatalogueTest::SetUp();
        if (HasFatalFailure()) return;
        // The first material is quoted per TON with 1000 KG to the ton, so its 500000 is stored as
        // 500000 / 1000 = 500 per KG. The second has no smaller unit and a factor of 0, and keeps
        // its price of 4000.
        std::vector<vyntest::MpsCostRow> rows = {
            {"M100001",
             Cp949(u8"철근"),
             "D10",
             "TON",
             "KG",
             1000,
             {{MpsEntryBytes('A', 'b', 101, 10), 500000},
              {MpsEntryBytes('B', 'b', 102, 11), 520000}}},
            {"M100002",
             Cp949(u8"시멘트"),
             "40KG",
             Cp949(u8"개"),
             "",
             0,
             {{MpsEntryBytes('A', 'b', 7, 5), 4000}}},
        };
        RegisterMpsDb(rows);
        Fill("SICODE.DBF", {{{"F_CODE", "12345678901"},
                             {"F_DES", Cp949(u8"모래")},
                             {"F_SIZE", "S"},
                             {"F_QUNIT", "M3"}},
                            {{"F_CODE", "22222222222"},
                             {"F_DES", Cp949(u8"시멘트")},
                             {"F_SIZE", "SI"},
                             {"F_QUNIT", Cp949(u8"포")}}});
        // With this row 22222222222 takes its price from M100002, while 12345678901 has no price
        // to take.
        Fill("MAPPING.DBF", {{{"F_MPSCODE", "M100002"}, {"F_SCODE", "22222222222"}}});
    }
    // A session on the project in copy mode (no codes passed).
    void Open(TMaDbSession& s, std::vector<std::string> codes = {}) {
        ASSERT_TRUE(s.Init(p, codes, false));
    }
};

// Covers every kind of mark in one run. The row made from the mapped facility code is named
// M100002 after the material and takes its price, but has the catalogue's unit 포 and not the 개 of
// the price database.
TEST_F(MaDbCopyTest, CopyRunWritesEachKindOfSource) {
    TMaDbSession s;
    Open(s);
    ASSERT_FALSE(s.noDb);
    EXPECT_FALSE(s.CopyRun()); // nothing marked
    EXPECT_EQ(msgs.texts().back(), Cp949(u8"선택된 데이타가 없습니다."));
    s.AddSelect("M100001");     // a database record
    s.AddSelect("12345678901"); // a facility code without map
    s.AddSelect("22222222222"); // a facility code mapped to M100002
    s.AddSelect("99999999999"); // no source: passed over
    // A mark without a source does not fail the run; it is only missing from the count, so four
    // marks give three rows.
    EXPECT_TRUE(s.CopyRun());
    EXPECT_TRUE(s.changed);
    EXPECT_EQ(s.copied, 3);
    EXPECT_EQ(Count(TblMCode), 3);

    struct {
        const char* code;
        const char8_t *des, *unit;
        const char *code2, *scode, *pg1, *id1;
        const char8_t* pgjy;
        double cs1, cs2, csjy, ma1;
    } expect[] = {
        // per KG: 500 and 520, the lowest applied from slot 1
        {"M100001", u8"철근", u8"KG", "M100001", "", "10", "Ab  101", u8"가정/10", 500, 520, 500,
         500},
        {"M12345678901", u8"모래", u8"M3", "", "12345678901", "", "", u8"", 0, 0, 0, 0},
        {"M100002", u8"시멘트", u8"포", "M100002", "22222222222", "5", "Ab    7", u8"가정/5", 4000,
         0, 4000, 4000},
    };
    for (const auto& e : expect) {
        SCOPED_TRACE(e.code);
        EXPECT_EQ(Str(TblMCode, e.code, "F_DES"), Cp949(e.des));
        EXPECT_EQ(Str(TblMCode, e.code, "F_QUNIT"), Cp949(e.unit));
        EXPECT_EQ(Str(TblMCode, e.code, "F_CODE2"), e.code2);
        EXPECT_EQ(Str(TblMCode, e.code, "F_SCODE"), e.scode);
        EXPECT_EQ(Str(TblMCode, e.code, "F_SCODE1"), e.scode);
        EXPECT_EQ(Str(TblMCode, e.code, "F_PG01"), e.pg1);
        // The entry number is right-aligned in five places after the two letters, so 101 gives "Ab
        // 101" and 7 gives "Ab    7".
        EXPECT_EQ(Str(TblMCode, e.code, "F_ID01"), e.id1);
        EXPECT_EQ(Str(TblMCode, e.code, "F_PGJY"), Cp949(e.pgjy));
        EXPECT_EQ(Num(TblMCode, e.code, "F_CS01"), e.cs1);
        EXPECT_EQ(Num(TblMCode, e.code, "F_CS02"), e.cs2);
        EXPECT_EQ(Num(TblMCode, e.code, "F_CSJY"), e.csjy);
        EXPECT_EQ(Num(TblMCode, e.code, "F_MA1"), e.ma1);
        EXPECT_EQ(Num(TblMCode, e.code, "F_MA2"), 0);
    }

    // The facility code copied again is the row "M" + code, updated in place.
    cond.UDes = true;
    // A new session starts without the marks of the first, so only the one code added here is
    // processed.
    TMaDbSession again;
    Open(again);
    again.AddSelect("12345678901");
    EXPECT_TRUE(again.CopyRun());
    EXPECT_EQ(again.copied, 0);
    EXPECT_EQ(again.updated, 1);
    EXPECT_EQ(Count(TblMCode), 3);
}

// Sends one existing row through each outcome of the unit check. A cancelled conversion leaves
// even the name alone, although its flag is set.
TEST_F(MaDbCopyTest, ExistingMaterialsMatchUnitsUnderTheUpdatedRowConditions) {
    struct {
        const char8_t* unit;
        std::optional<std::pair<double, double>> answer;
        // The answer to the question whether the row's unit is to be replaced: Yes in the second
        // case turns EA into 개.
        MsgButton replace;
        bool des, prices;
        const char8_t *unitAfter, *desAfter;
        double cs1, csjy, ma1;
        int asked;
    } cases[] = {
        {u8"EA", std::nullopt, MsgButton::No, true, true, u8"EA", u8"OLD", 7, 9, 9,
         1}, // cancel: as it was
        {u8"EA", std::pair{1.0, 1.0}, MsgButton::Yes, false, true, u8"개", u8"OLD", 4000, 4000,
         4000, 1},
        {u8"EA", std::pair{1.0, 100.0}, MsgButton::No, false, true, u8"EA", u8"OLD", 400000, 400000,
         400000, 1},
        {u8"개", std::nullopt, MsgButton::No, false, true, u8"개", u8"OLD", 4000, 4000, 4000, 0},
        // only the name: no unit check, prices and the applied price kept
        {u8"EA", std::nullopt, MsgButton::No, true, false, u8"EA", u8"시멘트", 7, 9, 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Cp949(c.unit) + (c.answer ? "" : " cancel"));
        auto& t = p.Table(TblMCode);
        // The row is added on the first pass and reused later, which is why the count at the end
        // of each pass stays 1.
        if (!t.Engine().SeekExact("M100002")) AddTarget(TblMCode, {{"F_CODE", "M100002"}});
        ASSERT_TRUE(t.Engine().SeekExact("M100002"));
        ASSERT_EQ(t.Data().PutString("F_QUNIT", Cp949(c.unit)), xbase::Status::Ok);
        ASSERT_EQ(t.Data().PutString("F_DES", "OLD"), xbase::Status::Ok);
        // 7 and 9 match no price in the database, so a price field that was not written can be
        // recognised.
        ASSERT_EQ(t.Data().PutDouble("F_CS01", 7), xbase::Status::Ok);
        ASSERT_EQ(t.Data().PutDouble("F_CSJY", 9), xbase::Status::Ok);
        ASSERT_EQ(t.Data().PutDouble("F_MA1", 9), xbase::Status::Ok);
        ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
        cond = {};
        cond.UDes = c.des;
        cond.UPage = cond.UP1 = c.prices;
        // The recorder keeps its questions from case to case, so it is cleared before they are
        // counted.
        units.asked.clear();
        units.answer = c.answer;
        // The unit question comes only when both amounts are equal. An answer queued in another
        // case would be left over for some later message.
        if (c.answer && c.answer->first == c.answer->second) msgs.QueueAnswer(c.replace);
        TMaDbSession s;
        Open(s);
        s.AddSelect("M100002");
        EXPECT_TRUE(s.CopyRun());
        EXPECT_EQ(int(units.asked.size()), c.asked);
        // Here the row's unit is named first, so {1, 100} means 1 EA = 100 개 and the price per EA
        // is 4000 * 100 / 1 = 400000.
        if (c.asked) EXPECT_EQ(units.asked[0], "EA|" + Cp949(u8"개") + "|OLD ");
        EXPECT_EQ(Str(TblMCode, "M100002", "F_QUNIT"), Cp949(c.unitAfter));
        EXPECT_EQ(Str(TblMCode, "M100002", "F_DES"), Cp949(c.desAfter));
        EXPECT_EQ(Num(TblMCode, "M100002", "F_CS01"), c.cs1);
        EXPECT_EQ(Num(TblMCode, "M100002", "F_CSJY"), c.csjy);
        EXPECT_EQ(Num(TblMCode, "M100002", "F_MA1"), c.ma1);
        EXPECT_EQ(Count(TblMCode), 1);
    }
}

TEST_F(MaDbCopyTest, JlmeModeWritesNoBookFields) {
    TMaDbSession s;
    // The third argument sends the copy to the JLME table. The same 500 per KG arrives there, and
    // the material table stays empty.
    ASSERT_TRUE(s.Init(p, {}, true));
    EXPECT_EQ(s.targetTable, TblJlme);
    s.AddSelect("M100001");
    EXPECT_TRUE(s.CopyRun());
    EXPECT_EQ(Num(TblJlme, "M100001", "F_MA1"), 500);
    EXPECT_EQ(Count(TblMCode), 0);
}

// Goes through the ways a session can open: with known codes, with none that exist, and with
// database settings that give no prices.
TEST_F(MaDbCopyTest, OpeningModesAndTargets) {
    AddTarget(TblMCode, {{"F_CODE", "M100001"}, {"F_DES", "A"}, {"F_QUNIT", "KG"}});
    AddTarget(TblMCode, {{"F_CODE", "M100002"}, {"F_DES", "B"}, {"F_QUNIT", "EA"}});
    {
        msgs.QueueAnswer(MsgButton::Yes);
        TMaDbSession s;
        // The unknown code in the middle is dropped and the others keep their order, so M100002
        // becomes target 2.
        Open(s, {"M100001", "NOPE", "M100002"});
        ASSERT_TRUE(s.updateMode);
        ASSERT_EQ(s.targets.size(), 2u);
        EXPECT_EQ(s.SetUpdate(1, ""), TMaDbShown::Cost);
        // After a direct jump the code is padded to twelve characters; after a step, as below, it
        // is trimmed.
        EXPECT_EQ(s.targetLine, "M100001      A  [KG]");
        // A step beyond either end leaves the index where it was and only switches off the button
        // for that direction.
        s.SetUpdate(0, "PREV"); // before the first
        EXPECT_FALSE(s.prevEnabled);
        EXPECT_EQ(s.targetIndex, 1);
        s.SetUpdate(0, "NEXT");
        EXPECT_EQ(s.targetIndex, 2);
        EXPECT_EQ(s.targetLine, "M100002 B  [EA]");
        s.SetUpdate(0, "NEXT"); // beyond the last
        EXPECT_FALSE(s.nextEnabled);
        EXPECT_EQ(s.targetIndex, 2);

        // Update the last target from the shown record: it closes the window.
        cond = {};
        cond.UDes = true;
        // With page and price off, the row's EA is not matched against the record's 개, so no
        // conversion has to be answered here.
        cond.UPage = cond.UP1 = false;
        condContinue = true;
        s.SetUpdate(2, "");
        // The result tells whether the window may close: true after the last target, false for the
        // first one below.
        EXPECT_TRUE(s.UpdateCurrent());
        EXPECT_TRUE(s.changed);
        EXPECT_EQ(s.targets[1].status, "갱신");
        EXPECT_EQ(Str(TblMCode, "M100002", "F_DES"), Cp949(u8"시멘트"));
        // The links to the material and the catalogue are written although only the name flag is
        // set; the catalogue code comes from the map.
        EXPECT_EQ(Str(TblMCode, "M100002", "F_CODE2"), "M100002");
        EXPECT_EQ(Str(TblMCode, "M100002", "F_SCODE"), "22222222222");
        // 계속적용: the first target updates without asking again.
        s.SetUpdate(1, "");
        // The dialog count is taken just before the call, so an unchanged value shows that the
        // earlier conditions were used again.
        const int asked = condAsked;
        EXPECT_FALSE(s.UpdateCurrent());
        EXPECT_EQ(condAsked, asked);
        EXPECT_EQ(Str(TblMCode, "M100001", "F_DES"), Cp949(u8"철근"));
    }
    {
        // No code found in the project: copy mode, not target 1 of none.
        msgs.QueueAnswer(MsgButton::Yes);
        TMaDbSession s;
        Open(s, {"NOPE"});
        EXPECT_FALSE(s.updateMode);
        EXPECT_TRUE(s.selection.Active());
    }
    struct {
        const char* db;
        bool noDb;
        const char8_t* said;
    } dbs[] = {{"[EMPTY DB]", true, u8""},
               {"", true, u8""},
               {"199901", true, u8"DB 설정이 잘못되었습니다."}};
    for (const auto& d : dbs) {
        SCOPED_TRACE(d.db);
        // Collects the messages of this case alone, so the first text cannot come from an earlier
        // case.
        vyn::ScriptedMessages said;
        p.MaDb1 = d.db;
        TMaDbSession s;
        // Init succeeds even without a usable database; noDb is what tells the caller.
        ASSERT_TRUE(s.Init(p, {}, false));
        EXPECT_EQ(s.noDb, d.noDb);
        EXPECT_EQ(said.texts().empty() ? std::string() : said.texts()[0], Cp949(d.said));
    }
}

// Checks marking by range in both directions, then how a class chosen from the list limits the
// material table.
TEST_F(MaDbCopyTest, MarksRangesAndClassScopes) {
    TMaDbSession s;
    p.MaDb1 = "";
    Fill("SICODE.DBF",
         {{{"F_CODE", "12345678903"}}, {{"F_CODE", "12345678904"}}, {{"F_CODE", "12345678905"}}});
    Open(s);
    auto& grid = s.siCode;
    auto go = [&](int n) { // the n-th row of the catalogue
        grid.GoTop();
        grid.Skip(n - 1);
    };
    // Shortens each marked code to its last two digits, so 12345678903 reads as 03.
    auto codes = [&] {
        std::vector<std::string> out;
        for (auto& c : s.Selected())
            out.push_back(Trim(c).substr(9));
        return out;
    };
    // rows: ...01, ...03, ...04, ...05, 22222222222
    go(2);
    s.AddSelect(grid.Data().GetString("F_CODE"));
    go(4);
    // The single mark set the anchor on row 2, and the range runs from there to the current row 4.
    // The table returns to row 4 afterwards.
    s.SelectRange(grid);
    EXPECT_EQ(codes(), (std::vector<std::string>{"03", "04", "05"}));
    EXPECT_EQ(Trim(grid.Data().GetString("F_CODE")), "12345678905");
    s.ClearSelection();
    go(2);
    s.AddSelect(grid.Data().GetString("F_CODE"));
    go(1);
    // The current row may also lie above the anchor; the marks still come out in code order.
    s.SelectRange(grid);
    EXPECT_EQ(codes(), (std::vector<std::string>{"01", "03"}));
    s.AddSelect("12345678901"); // toggles off
    EXPECT_EQ(codes(), (std::vector<std::string>{"03"}));
    // Unmarking 01 does not make it the anchor, so a further range would start from 03.
    EXPECT_EQ(Trim(s.anchor), "12345678903");

    // Lowest material classes: 99999 scopes nothing, so the scope is lifted.
    ASSERT_TRUE(cdmk.OpenTable(SyscomDir().string(), "MpsCdmk.DBF", "CDX"));
    vyntest::AddRow(cdmk, {{"F_CODE", "10000"}, {"F_DES", "A"}});
    vyntest::AddRow(cdmk, {{"F_CODE", "99999"}, {"F_DES", "B"}});
    p.MaDb1 = "200212";
    TMaDbSession m;
    Open(m);
    // The class table has to be attached before OpenLowestClass, which is given only a record
    // number in it.
    m.mpsCdmk = &cdmk;
    struct {
        uint32_t rec;
        std::vector<std::string> rows;
    } scopes[] = {{1, {"M100001", "M100002"}}, {2, {"M100001", "M100002"}}};
    // This material lies outside class 10000, so it tells a limited table from an open one: the
    // first scope must hide it and the second must show it.
    vyntest::AddRow(m.db.Cost(), {{"F_CODE", "M200001"}});
    scopes[1].rows.push_back("M200001");
    for (const auto& sc : scopes) {
        TVynTable* g = m.OpenLowestClass(1, sc.rec);
        ASSERT_TRUE(g);
        std::vector<std::string> rows;
        // Starts without GoTop, so it also checks that the table is handed back standing on its
        // first row.
        for (; !g->Eof(); g->Skip(1))
            rows.push_back(Trim(g->Data().GetString("F_CODE")));
        EXPECT_EQ(rows, sc.rows) << sc.rec;
    }
}

// Guards the cost of marking many rows: a range must hold the selection table once and not once
// for each mark.
TEST_F(MaDbCopyTest, ARangeOfMarksIsOneHeldRun) {
    // 60 facility codes after the two of the fixture; the range marks them all.
    std::vector<vyntest::Row> rows;
    // The number is too large for a 32-bit int, so the literal takes a wider type. With the
    // leading "3" the codes run from 33000000000 to 33000000059.
    for (int i = 0; i < 60; ++i)
        rows.push_back({{"F_CODE", "3" + std::to_string(3000000000 + i)}});
    Fill("SICODE.DBF", rows);
    TMaDbSession s;
    Open(s);
    TVynTable& grid = s.siCode;
    ASSERT_TRUE(grid.Engine().SeekExact("33000000000"));
    s.AddSelect(grid.Data().GetString("F_CODE"));
    ASSERT_TRUE(grid.Engine().SeekExact("33000000059"));
    int holds = 0;
    // The probe is given the tables of each hold and counts those that include the selection
    // table. It refers to local variables, so the old probe has to be restored before they go out
    // of scope.
    auto old = SetTableHoldProbe([&](const std::vector<TVynTable*>& held) {
        for (TVynTable* t : held)
            holds += t == &s.selection;
    });
    // The counter is running, so only the difference taken around the range belongs to it.
    const uint64_t syncs = xbase::SyncCount();
    s.SelectRange(grid);
    const uint64_t rangeSyncs = xbase::SyncCount() - syncs;
    SetTableHoldProbe(old);
    EXPECT_EQ(holds, 1);
    // The limit does not depend on the number of marks; one sync for each of the 60 would go far
    // beyond it.
    EXPECT_LE(rangeSyncs, 4u) << "syncs grow with the marks";
    EXPECT_EQ(s.Selected().size(), 60u);
    // The marks are in the selection table the copy run reads.
    int stored = 0;
    for (s.selection.GoTop(); !s.selection.Eof(); s.selection.Skip(1))
        ++stored;
    EXPECT_EQ(stored, 60);
    // A run of single marks (AddSelects) is held the same way.
    s.ClearSelection();
    // Without this reset the hold of the range would be counted again.
    holds = 0;
    old = SetTableHoldProbe([&](const std::vector<TVynTable*>& held) {
        for (TVynTable* t : held)
            holds += t == &s.selection;
    });
    s.AddSelects({"33000000001", "33000000002", "33000000003"});
    SetTableHoldProbe(old);
    EXPECT_EQ(holds, 1);
    EXPECT_EQ(s.Selected().size(), 3u);
}

// Builds the class tree from the catalogue's class table and follows it down to one group and its
// codes. The groups hang on the classes through F_ACODE, so G1 belongs to A1.
TEST_F(MaDbCopyTest, FacilityTreeAndClassList) {
    Fill("SICODECLAS.DBF", {{{"F_CODE", "..01"}, {"F_DES", "A"}},
                            {{"F_CODE", "..50"}, {"F_DES", "STOP"}},
                            {{"F_CODE", ".0101"}, {"F_DES", "A1"}},
                            {{"F_CODE", ".0102"}, {"F_DES", "A2"}}});
    Fill("SICODECDMK.DBF", {{{"F_ACODE", ".0101"}, {"F_DES", "G1"}, {"F_CODE", "X1234567"}},
                            {{"F_ACODE", ".0102"}, {"F_DES", "G2"}, {"F_CODE", "X7654321"}}});
    TMaDbSession s;
    Open(s);
    TClassNode root = s.FacilityTree();
    ASSERT_EQ(root.children.size(), 1u); // "..50" ends the walk
    ASSERT_EQ(root.children[0].children.size(), 2u);
    std::string path;
    auto rows = s.ClassRows(2, 0, root, nullptr, path);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, ".A");
    // The path is put together from the parent's name and the node's own, which is why both are
    // passed.
    rows = s.ClassRows(2, 2, root.children[0].children[0], &root.children[0], path);
    EXPECT_EQ(path, Cp949(u8"전체=>") + "A=>A1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "...G1");
    // G1 covers 12345670000 .. 12345679999.
    ASSERT_EQ(s.OpenLowestClass(2, rows[0].recno), &s.siCode);
    EXPECT_EQ(Trim(s.siCode.Data().GetString("F_CODE")), "12345678901");
    // 22222222222 is in the catalogue too but outside the group, so one step from the only
    // matching code reaches the end.
    s.siCode.Skip(1);
    EXPECT_TRUE(s.siCode.Eof());
    rows = s.FindClasses(2, "G2");
    ASSERT_EQ(rows.size(), 1u);
    // Quotes and brackets delimit strings in xBase expressions. A search made up of them alone
    // must end as an ordinary search without result, with the usual message.
    EXPECT_TRUE(s.FindClasses(2, "\"'][").empty());
    EXPECT_EQ(msgs.texts().back(), Cp949(u8"조건에 맞는 데이타가 없습니다."));
}

} // namespace
