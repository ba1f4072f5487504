// The auxiliary window's resource pick list without widgets: pages and moves
// over a material table, selection keys, the shared tables' filters left as
// other readers had them, Delete in the shown list only, the row strip texts,
// and the two copy commands between two fixture projects.

#include <gtest/gtest.h>

#include "auxwindows/subcopy.h"
#include "auxwindows/sublmelist.h"
#include "boq/enginefixture.h"
#include "core/codescheme.h"
#include "core/startup.h"
#include "core/syscom.h"

namespace vyn {
namespace {

using namespace enginetest;

std::string Code(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "M%02d", n);
    return buf;
}

class PickList : public EngineTest {
protected:
    TProjInfo* p1 = nullptr;
    TProjInfo* p2 = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        p1 = &Project(1, Codes({"A1"}));
        p2 = &Project(2, Codes({"A2"}));
        for (int n = 1; n <= 10; ++n)
            AddRow(*p1, TblMCode, {S("F_CODE", Code(n)), S("F_DES", "MAT" + std::to_string(n))});
        ClearSelection();
        SubState() = SubWinState{};
    }
    void TearDown() override {
        ClearSelection();
        if (FormulaTable.Active()) FormulaTable.Close();
        EngineTest::TearDown();
    }
    // Codes of the rows ("" an empty row).
    static std::vector<std::string> Rows(const TSubLmeList& l) {
        std::vector<std::string> v;
        for (int r = 1; r <= l.RowCount(); ++r)
            v.push_back(T(l.Row(r).code));
        return v;
    }
    // Every code the table shows to a reader walking it now.
    static std::vector<std::string> Walk(TVynTable& t) {
        std::vector<std::string> v;
        for (t.GoTop(); !t.Eof(); t.Skip(1))
            v.push_back(T(t.Data().GetString("F_CODE")));
        return v;
    }
};

TEST_F(PickList, PagesAndMoves) {
    struct Case {
        const char* name;
        int rows;
        const char* start;
        std::vector<std::string> words; // ScrollByKey words from the cursor
        std::string top;                // code on row 1 afterwards
        int cursor;
    };
    const Case cases[] = {
        {"no key: the first record", 4, "", {}, "M01", 1},
        {"a key found starts there", 4, "M05", {}, "M05", 1},
        {"a key not found: the first record", 4, "M055", {}, "M01", 1},
        {"a code past the last: the first record", 4, "M99", {}, "M01", 1},
        {"a code begun: the first that begins with it", 4, "M1", {}, "M10", 1},
        {"a code begun, padded as a hidden list leaves it", 4, "M1          ", {}, "M10", 1},
        {"down inside the page", 4, "", {"DOWN", "DOWN"}, "M01", 3},
        {"down at the last row scrolls", 4, "", {"DOWN", "DOWN", "DOWN", "DOWN"}, "M02", 4},
        {"page down goes to the last row first", 4, "", {"PGDOWN"}, "M01", 4},
        {"page down at the last row", 4, "", {"PGDOWN", "PGDOWN"}, "M05", 4},
        {"page down near the end: the last record alone", 4, "M08", {"PGDOWN", "PGDOWN"}, "M10", 4},
        {"up at the first row scrolls back", 4, "M05", {"UP"}, "M04", 1},
        {"up at the beginning stays", 4, "", {"UP", "PGUP"}, "M01", 1},
        {"page up at the first row", 4, "M09", {"PGUP"}, "M05", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSubLmeList l(c.rows);
        ASSERT_TRUE(l.Bind(p1, PickListViewOf(ClassN, ClassM)));
        l.Open(c.start);
        for (const std::string& w : c.words)
            l.ScrollByKey(w, l.Window().Cursor());
        EXPECT_EQ(T(l.Row(1).code), c.top);
        EXPECT_EQ(l.Window().Cursor(), c.cursor);
    }
    // Ten records on a 24-row page: rows 11 to 24 empty, record number 0.
    TSubLmeList l(24);
    ASSERT_TRUE(l.Bind(p1, PickListViewOf(ClassN, ClassM)));
    l.Open("");
    EXPECT_EQ(Rows(l)[9], "M10");
    for (int r = 11; r <= 24; ++r) {
        EXPECT_EQ(l.Row(r).recNo, 0u);
        EXPECT_TRUE(l.PickRowOf(r).mark.empty());
    }
    EXPECT_EQ(l.Row(1).source, TableFileName(TblMCode));
    l.ShowLast();
    EXPECT_EQ(Rows(l)[0], "M10");
    EXPECT_EQ(Rows(l)[1], "");
    l.ShowFirst();
    EXPECT_EQ(Rows(l)[0], "M01");
    // A jump (another project at the same code) to a code not held: the
    // first record; one held lands at the row asked for.
    l.GotoKey(PadCode("M055"), 3);
    EXPECT_EQ(Rows(l)[0], "M01");
    l.GotoKey(PadCode("M05"), 3);
    EXPECT_EQ(Rows(l)[0], "M03");
    EXPECT_EQ(l.Window().Cursor(), 3);
}

TEST_F(PickList, SelectionKeysAndToggles) {
    AddRow(*p1, TblJlme, {S("F_CODE", "M77"), S("F_DES", "EQUIP MAT")});
    AddRow(*p1, TblJlme, {S("F_CODE", "L77"), S("F_DES", "EQUIP LAB")});
    TSubLmeList l(4);
    ASSERT_TRUE(l.Bind(p1, PickListViewOf(ClassN, ClassM)));
    l.Open("M02");
    EXPECT_EQ(l.SelectKeyOf(1), "13" + PadCode("M02"));
    ASSERT_TRUE(l.Toggle(1));
    EXPECT_EQ(l.Row(1).mark, "+");
    EXPECT_EQ(SubSelectOrder, std::vector<std::string>{"13" + PadCode("M02")});
    ASSERT_TRUE(l.Toggle(1)); // twice: both lists as before
    EXPECT_TRUE(SubSelectList.items.empty());
    EXPECT_TRUE(SubSelectOrder.empty());
    EXPECT_EQ(l.Row(1).mark, "");

    // Opened from an equipment-cost analysis: the material rows of JLME,
    // whose keys carry the job digit 8.
    const PickListView v = PickListViewOf(ClassE, ClassM);
    EXPECT_EQ(v.jlme, "MA");
    ASSERT_TRUE(l.Bind(p1, v));
    l.Open("");
    EXPECT_EQ(Rows(l), (std::vector<std::string>{"M77", "", "", ""}));
    EXPECT_EQ(l.SelectKeyOf(1), "18" + PadCode("M77"));
    // A selected key marks its row when the list is read again.
    ToggleSelection("18" + PadCode("M77"));
    l.Reload(0);
    EXPECT_EQ(l.Row(1).mark, "+");
}

TEST_F(PickList, SharedFiltersStayAsOtherReadersHadThem) {
    TVynTable& jlme = p1->Table(TblJlme);
    for (const char* c : {"G1", "L1", "M1", "M2"})
        AddRow(*p1, TblJlme, {S("F_CODE", c)});
    std::filesystem::create_directories(SyscomDir());
    ASSERT_TRUE(CreateSyscomTable(SyscomDir().string(), SyscomTable::Formula));
    ASSERT_TRUE(OpenFormulaTable());
    for (const char* c : {"F1", "F2", "Z1"}) {
        ASSERT_TRUE(xbase::Done(FormulaTable.Data().Append()));
        ASSERT_EQ(FormulaTable.Data().PutString("F_CODE", c), vyn::xbase::Status::Ok);
        ASSERT_TRUE(xbase::Done(FormulaTable.Data().Commit()));
    }

    struct Case {
        const char* name;
        TVynTable* table;
        PickListView view;
        std::string foreign; // a filter another reader had set
        std::vector<std::string> listed, reader;
    };
    const Case cases[] = {
        {"equipment-basis labour",
         &jlme,
         PickListViewOf(ClassE, ClassL),
         "",
         {"L1"},
         {"G1", "L1", "M1", "M2"}},
        {"equipment-basis material over a foreign filter",
         &jlme,
         PickListViewOf(ClassE, ClassM),
         "SubStr(F_CODE,1,1)=\"G\"",
         {"M1", "M2"},
         {"G1"}},
        {"formulas",
         &FormulaTable,
         PickListViewOf(ClassN, ClassF),
         "",
         {"F1", "F2"},
         {"F1", "F2", "Z1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.foreign.empty())
            c.table->Data().ClearFilter();
        else
            ASSERT_EQ(c.table->Data().SetFilter(c.foreign), vyn::xbase::Status::Ok);
        TSubLmeList l(6);
        ASSERT_TRUE(l.Bind(p1, c.view));
        l.Open("");
        std::vector<std::string> rows = Rows(l);
        rows.resize(c.listed.size());
        EXPECT_EQ(rows, c.listed);
        // Between the list's operations another reader sees the table as it was.
        EXPECT_EQ(c.table->Data().FilterText(), c.foreign);
        EXPECT_EQ(Walk(*c.table), c.reader);
        l.ScrollByKey("PGDOWN", 6);
        l.ShowLast();
        EXPECT_EQ(Walk(*c.table), c.reader);
        c.table->Data().ClearFilter();
    }
}

TEST_F(PickList, DeleteTakesTheShownListsOwnCodes) {
    AddRow(*p1, TblLCode, {S("F_CODE", "L1")});
    AddRow(*p2, TblMCode, {S("F_CODE", "M01")});
    TSubLmeList l(4);
    ASSERT_TRUE(l.Bind(p1, PickListViewOf(ClassN, ClassM)));
    l.Open("");
    // Keys of this list, of another list and of another project.
    ToggleSelection("13" + PadCode("M02"));
    ToggleSelection("14" + PadCode("L1"));
    ToggleSelection("23" + PadCode("M01"));
    msgs->QueueAnswer(MsgButton::Yes);
    int deleted = 0;
    ASSERT_TRUE(DeleteInList(l, 1, deleted));
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(Has(*p1, TblMCode, PadCode("M02")));
    EXPECT_TRUE(Has(*p1, TblMCode, PadCode("M01")));
    EXPECT_TRUE(Has(*p1, TblLCode, PadCode("L1")));
    EXPECT_TRUE(Has(*p2, TblMCode, PadCode("M01")));
    EXPECT_EQ(SubSelectOrder,
              (std::vector<std::string>{"14" + PadCode("L1"), "23" + PadCode("M01")}));

    // Nothing of this list selected: the current row; No deletes nothing.
    msgs->QueueAnswer(MsgButton::No);
    deleted = 0;
    EXPECT_FALSE(DeleteInList(l, 1, deleted));
    EXPECT_TRUE(Has(*p1, TblMCode, PadCode("M01")));
    msgs->QueueAnswer(MsgButton::Yes);
    ASSERT_TRUE(DeleteInList(l, 1, deleted));
    EXPECT_FALSE(Has(*p1, TblMCode, PadCode("M01")));

    // Take-off lists delete nothing and ask nothing.
    const size_t asked = msgs->shown().size();
    ASSERT_TRUE(l.Bind(p1, PickListViewOf(ClassN, ClassQ)));
    EXPECT_FALSE(DeleteInList(l, 1, deleted));
    EXPECT_EQ(msgs->shown().size(), asked);
}

TEST(PickListStrip, CodeSystemLine) {
    struct Case {
        char kind;
        const char *code, *code2, *scode, *scode1, *line;
    } cases[] = {
        {'M', "M123", "M123", "S1", "S1", "[표준코드체계] [시설코드체계]"},
        {'M', "M123", "", "", "", "[사용자코드]"},
        {'M', "M123", "STD9  ", "S1", "S2  ", " [표준코드..STD9] [시설코드..S2]"},
        {'L', "L1", "", "S1", "", "[사용자코드] [사용자코드]"},
        {'G', "G1", "G1", "S1", "S1", "[시설코드체계]"},
        {'G', "G1", "", "S1", "", "[사용자코드]"},
        {'G', "G1", "", "", "", ""},
        {'M', "  ", "", "S1", "S1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeSystemText(c.kind, c.code, c.code2, c.scode, c.scode1), c.line) << c.code;
}

TEST_F(PickList, PriceRowsAndTheAppliedColumn) {
    AddRow(*p1, TblMCode, {S("F_CODE", "MX"), N("F_MA1", 1200), N("F_MA2", 0), N("F_MA3", 3.5)});
    AddRow(*p1, TblGCode, {S("F_CODE", "GX"), N("F_MA1", 1), N("F_LA1", 2), N("F_EQ1", 3)});
    ASSERT_TRUE(SeekExact(p1->Table(TblMCode), PadCode("MX")));
    LmeStrip m = LmeStripOf('M', p1->Table(TblMCode).Data(), 3);
    EXPECT_EQ(m.values[0], "1,200");
    EXPECT_EQ(m.values[1], ""); // zero blank
    EXPECT_EQ(m.values[2], "3.5");
    EXPECT_EQ(m.values[11], "3.5");
    EXPECT_EQ(m.values[3], "");
    // Row #3 red for the material labels and the total only.
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(m.red[i], i == 2 || i == 11) << i;
    ASSERT_TRUE(SeekExact(p1->Table(TblGCode), PadCode("GX")));
    LmeStrip g = LmeStripOf('G', p1->Table(TblGCode).Data(), 7);
    EXPECT_EQ(g.values[9], "6");
    for (size_t c = 0; c < 4; ++c)
        EXPECT_TRUE(g.red[c * 3]);
}

// ---- copying into the caller ----

class SubCopy : public PickList {
protected:
    void SetUp() override {
        PickList::SetUp();
        for (int seq : {10, 20, 30})
            AddLine(*p1, TblNCode1, "A1", seq, "X" + std::to_string(seq));
        AddRow(*p2, TblMCode, {S("F_CODE", "M77"), S("F_DES", "STONE")});
        SubState().SubCallMode = SubModeBillPanel;
        SubState().SubInitJob = ClassN;
        SubState().SubStartCode = PadCode("A1");
        SubState().SubStartSeq = 20;
    }
};

TEST_F(SubCopy, CopyToProjectHandsOnlyOtherProjectsKeys) {
    // Two keys of the caller's slot and one of slot 2.
    ToggleSelection("13" + PadCode("M01"));
    ToggleSelection("13" + PadCode("M02"));
    ToggleSelection("23" + PadCode("M77"));
    EXPECT_EQ(KeysFromOtherProjects(SubSelectOrder, 1),
              std::vector<std::string>{"23" + PadCode("M77")});
    ASSERT_TRUE(RunCopyToProject(*p1, 1, SubState()));
    EXPECT_TRUE(Has(*p1, TblMCode, PadCode("M77")));
    // Resource keys never ask about related codes.
    for (const auto& s : msgs->shown())
        EXPECT_NE(s.text, "관련코드도  복사하시겠습니까?");
    EXPECT_EQ(msgs->texts().back(), "1개 복사 되었습니다.");

    // Only keys of the caller's own project: nothing copied, and said so.
    ClearSelection();
    ToggleSelection("13" + PadCode("M01"));
    EXPECT_FALSE(RunCopyToProject(*p1, 1, SubState()));
    EXPECT_EQ(msgs->texts().back(), "동일한 프로젝트의 데이타는 복사할 수 없습니다.");
    ClearSelection();
    EXPECT_FALSE(RunCopyToProject(*p1, 1, SubState()));
    EXPECT_EQ(msgs->texts().back(), "복사할 데이타를 선택하십시오.");

    // A bill item of another project asks; Cancel changes nothing.
    ToggleSelection("20" + PadCode("A2"));
    msgs->QueueAnswer(MsgButton::Cancel);
    EXPECT_FALSE(RunCopyToProject(*p1, 1, SubState()));
    EXPECT_FALSE(Has(*p1, TblNCode2, PadCode("A2")));
    EXPECT_EQ(msgs->texts().back(), "관련코드도  복사하시겠습니까?");
    msgs->QueueAnswer(MsgButton::No);
    ASSERT_TRUE(RunCopyToProject(*p1, 1, SubState()));
    EXPECT_TRUE(Has(*p1, TblNCode2, PadCode("A2")));
}

TEST_F(SubCopy, InsertAfterTheCallersLine) {
    // From the caller's own slot: no question, related codes off.
    ToggleSelection("13" + PadCode("M01"));
    ASSERT_TRUE(RunInsertAfter(*p1, 1, SubState()));
    EXPECT_EQ(msgs->texts(), std::vector<std::string>{"1개 복사 되었습니다."});
    EXPECT_EQ(Lines(*p1, TblNCode1, "A1"),
              (std::vector<std::string>{"10 LINE 10", "20 LINE 20", "30 MAT1", "40 LINE 30"}));

    // A key of another project asks once; Cancel leaves everything.
    ClearSelection();
    ToggleSelection("23" + PadCode("M77"));
    msgs->QueueAnswer(MsgButton::Cancel);
    EXPECT_FALSE(RunInsertAfter(*p1, 1, SubState()));
    EXPECT_EQ(Lines(*p1, TblNCode1, "A1").size(), 4u);
    ClearSelection();
    ToggleSelection("23" + PadCode("M77"));
    msgs->QueueAnswer(MsgButton::No);
    ASSERT_TRUE(RunInsertAfter(*p1, 1, SubState()));
    EXPECT_EQ(Lines(*p1, TblNCode1, "A1").size(), 5u);
}

} // namespace
} // namespace vyn
