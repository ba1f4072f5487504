// Field entry of the bill panel: the typing rules, the cells the grid will
// not edit in place, and the commits of list items and of the entry row over
// a fixture project.

#include <gtest/gtest.h>

#include "boq/boqfixture.h"
#include "boq/fieldentry.h"
#include "panellayer/rowwindow.h"
#include "panellayer/statusnotice.h"
#include "platform/msgbox.h"
#include "support/testutil.h"
#include "xbase/settings.h"

using namespace vyn;
using boqtest::Item;
using R = EntryRowKind;

namespace {

// Joins the texts without a separator, so one comparison checks the wording and also catches an
// unexpected second box. An empty result stands for a commit that said nothing.
std::string Joined(const ScriptedMessages& m) {
    std::string s;
    for (const std::string& t : m.texts())
        s += t;
    return s;
}

} // namespace

TEST(FieldEntry, TypingRules) {
    // text and caret are the cell as it stands just after the key, with the new character left of
    // the caret; out and outCaret are what the rules make of it.
    struct Case {
        BillCol col;
        R row;
        std::string text;
        int caret;
        std::string out;
        int outCaret;
        bool message;
    };
    // Code cells hold 12 characters. In "a1234x5678901" the caret at 6 stands behind the x, so the
    // x goes, the caret steps back to 5 and the tail survives. Names hold 40 bytes and 가 takes
    // two: after 38 letters it fits exactly, after 39 it would be split, so the whole character is
    // dropped.
    const std::vector<Case> cases = {
        {bcCode, R::List, "A12345678901", 12, "A12345678901", 12, false},
        {bcCode, R::List, "a1234x5678901", 6, "A12345678901", 5,
         false},                                    // the 13th is dropped in place
        {bcCode, R::List, "H01", 3, "01", 2, true}, // bill prefix rule
        {bcCode, R::Entry, "H01", 3, "H01", 3, false},
        {bcChild, R::Detail, "M123456789012", 13, "M12345678901", 12, false},
        {bcQCode, R::Detail, "Q123456789012", 13, "Q12345678901", 12, false},
        {bcQCode, R::Detail, "q01", 3, "Q01", 3, false}, // upper case at once
        {bcQCode, R::Detail, "Q01.qtywall", 11, "Q01.QTYWALL", 11, false},
        {bcSos, R::Detail, "x", 1, "", 0, false},
        {bcSos, R::Detail, "s", 1, "S", 1, false},
        {bcSos, R::Detail, "*s", 2, "*", 1, false},
        // a number cell takes every key as typed: no box while typing, the
        // commit refuses and the user corrects in place
        {bcQty, R::List, "12a", 3, "12a", 3, false},
        {bcMa, R::Detail, "12abc3", 6, "12abc3", 6, false},
        {bcMa, R::Detail, "1.2.3", 5, "1.2.3", 5, false},
        {bcInc, R::Detail, "1x", 2, "1x", 2, false},
        {bcUnit, R::List, "abcdefg", 7, "abcdef", 6, false},
        {bcName, R::List, std::string(38, 'a') + "가", 40, std::string(38, 'a') + "가", 40, false},
        {bcName, R::List, std::string(39, 'a') + "가", 41, std::string(39, 'a'), 39, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptedMessages msgs;
        // The hint outlives a case, so it is cleared first; otherwise a cut in one case would
        // still show in the next.
        SetStatusText(StatusPanelHint, "");
        TypingInput in;
        in.col = c.col;
        in.row = c.row;
        const TypingResult r = ApplyTypingRules(in, c.text, c.caret);
        EXPECT_EQ(r.text, c.out);
        EXPECT_EQ(r.caret, c.outCaret);
        EXPECT_EQ(!msgs.shown().empty(), c.message);
        // text cut to a name or unit field is said in the status bar
        const bool cut = (c.col == bcUnit || c.col == bcName) && c.out != c.text;
        EXPECT_EQ(!StatusText(StatusPanelHint).empty(), cut);
    }
}

TEST(FieldEntry, PickWindowOpensOnChildCodes) {
    struct Case {
        BillCol col;
        const char* text;
        bool open;
        bool subWinOpen;
    };
    // A lone class letter M or Q opens the window, even behind a blank, but F needs its slash and
    // G does not open it. Once a digit follows, as in M1, typing goes on undisturbed. While the
    // sub-window is already open, no second one is asked for and the result carries a job for it
    // instead.
    for (const Case& c : std::vector<Case>{{bcChild, "M", true, false},
                                           {bcChild, "f", false, false},
                                           {bcChild, "G", false, false},
                                           {bcChild, "F/", true, false},
                                           {bcChild, "M1", false, false},
                                           {bcQCode, " Q", true, false},
                                           {bcChild, "M", false, true},
                                           {bcQCode, "Q0", false, true}}) {
        TypingInput in;
        in.col = c.col;
        in.row = R::Detail;
        in.subWinOpen = c.subWinOpen;
        // The caret is put behind the last character, as after plain typing.
        const TypingResult r = ApplyTypingRules(in, c.text, int(std::string(c.text).size()));
        EXPECT_EQ(r.openPick, c.open) << c.text;
        EXPECT_EQ(r.subWinJob.has_value(), c.subWinOpen) << c.text;
    }
}

TEST(FieldEntry, RefusedCells) {
    struct Case {
        BillCol col;
        R row;
        const char* child;
        // With class number 0, an M1 line accepts bcInc and bcUnitConv; with 1 it refuses both,
        // and H0001 also refuses bcEtc. M1 still accepts bcEtc under either number.
        int panelClass, classNo;
        // Matters for the entry row: until it has a code, the name cell is refused and the code
        // cell is the way in.
        bool codeBlank;
        bool refused;
    };
    // The answer for a detail line depends on its child code. A G line takes an amount in bcMa
    // while M1 refuses it, and a line with no child refuses a take-off code that M1 accepts. In
    // list rows bcChild is refused for panel class 0 and accepted for class 1.
    const std::vector<Case> cases = {
        {bcTotal, R::Detail, "G", 0, 0, false, true},
        {bcName, R::List, "", 0, 0, false, false},
        {bcChild, R::List, "", 0, 0, false, true},
        {bcChild, R::List, "", 1, 0, false, false},
        {bcInc, R::List, "", 0, 0, false, true},
        {bcName, R::Entry, "", 0, 0, true, true},
        {bcCode, R::Entry, "", 0, 0, true, false},
        {bcName, R::Entry, "", 0, 0, false, false},
        {bcMa, R::Detail, "M1", 0, 0, false, true},
        {bcMa, R::Detail, "G", 0, 0, false, false},
        {bcQCode, R::Detail, "", 0, 0, false, true},
        {bcQCode, R::Detail, "M1", 0, 0, false, false},
        {bcEtc, R::Detail, "L1", 0, 0, false, true},
        {bcEtc, R::Detail, "M1", 0, 0, false, false},
        {bcUnitConv, R::Detail, "F/1", 0, 0, false, true},
        {bcInc, R::Detail, "F/1", 0, 0, false, true},
        {bcInc, R::Detail, "M1", 0, 0, false, false},
        {bcInc, R::Detail, "M1", 0, 1, false, true},
        {bcUnitConv, R::Detail, "M1", 0, 1, false, true},
        {bcEtc, R::Detail, "M1", 0, 1, false, false},
        {bcEtc, R::Detail, "H0001", 0, 1, false, true},
        {bcEtc, R::Detail, "H0001", 0, 0, false, false},
    };
    for (const Case& c : cases) {
        CellContext cell;
        cell.row = c.row;
        cell.panelClass = c.panelClass;
        cell.projectClassNo = c.classNo;
        cell.lineCode = "A0001";
        cell.childCode = c.child;
        cell.entryCodeBlank = c.codeBlank;
        EXPECT_EQ(CellRefused(c.col, cell), c.refused)
            << int(c.col) << " " << int(c.row) << " " << c.child << " " << c.classNo;
    }
    CellContext line;
    line.row = R::Detail;
    // The table above accepts bcQCode for the same child M1 under A0001, so the line's own code
    // decides here.
    line.lineCode = "H0001";
    line.childCode = "M1";
    EXPECT_TRUE(CellRefused(bcQCode, line)); // take-off codes belong to bill items
}

namespace {

// The folder is declared before the project, so on destruction the project goes first and its
// files are still there. job keeps a pointer to proj inside the same object, so an instance must
// not be copied or moved.
struct Project {
    vyntest::TempDir dir;
    TProjInfo proj;
    CommitJob job;
    // A00020 uses A00010 as a child, which gives the rename tests a reference that may or may not
    // follow.
    static std::vector<Item> TwoItems() {
        return {
            {"A00010", "", {{10, "M1", "", 0, 0, 0, 0, 1, "", ""}}, 0, 0, ""},
            {"A00020", "", {{10, "A00010", "", 0, 0, 0, 0, 1, "", ""}}, 0, 0, ""},
        };
    }
    explicit Project(const std::vector<Item>& items = TwoItems()) {
        xbase::EngineSettings().deleted = true;
        EXPECT_TRUE(boqtest::MakeProject(proj, dir.str(), items));
        job.project = &proj;
        // The class and the two table indexes describe the same panel and have to agree: class 0
        // goes with the bill's detail and list tables.
        job.panelClass = 0;
        job.detailIndex = TblNCode1;
        job.listIndex = TblNCode2;
    }
    TVynTable& List() { return proj.Table(TblNCode2); }
    TVynTable& Detail() { return proj.Table(TblNCode1); }
    // Moves the list table to the row it finds, and ListField reads from that position. Record
    // numbers start at 1, so 0 is free to mean that no row has the code.
    uint32_t ListRec(const std::string& code) {
        return List().Engine().Seek(PadCode(code), false) ? List().RecNo() : 0;
    }
    std::string ListField(const std::string& code, const char* field) {
        if (!ListRec(code)) return "<none>";
        std::string s = List().Data().GetString(field);
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        // Numbers may stand right-aligned in their field, so leading blanks go too. For a blank
        // field the search returns npos; the min turns that into 0, since substr would throw on
        // npos.
        return s.substr(std::min(s.find_first_not_of(' '), s.size()));
    }
    int LineCount(const std::string& code) {
        int n = 0;
        // The soft seek stops at the first key not below the padded code, and the walk ends when
        // F_CODE changes. For an item without lines it stops on a later item or at the end, which
        // gives 0.
        for (Detail().Engine().Seek(PadCode(code), true);
             !Detail().Eof() && Detail().Data().GetString("F_CODE") == PadCode(code);
             Detail().Skip(1))
            ++n;
        return n;
    }
};

} // namespace

TEST(FieldEntry, ListItemCommits) {
    struct Case {
        BillCol col;
        const char* typed;
        const char* field;
        // Read through ListField as text, so the decimals of the field show: 2.5 in F_QQTY comes
        // back as 2.5000000. On a refusal this is the value from before.
        const char* stored; // what the field holds afterwards
        bool ok;
        const char* message;
    };
    // Some columns go to another field in a list row than in a detail line: bcSos is stored in
    // F_AUTO and bcChild in F_TF. Their wrong letters are refused without a box, unlike numbers
    // and codes. A lone "-" has no digit and is refused as a number.
    const std::vector<Case> cases = {
        {bcName, "새 명칭", "F_DES", "새 명칭", true, ""},
        {bcQty, "2.5", "F_QQTY", "2.5000000", true, ""},
        {bcQty, "12a", "F_QQTY", "1.0000000", false, "입력[12a]이 잘못되어 습니다."},
        {bcMa, "-", "F_MA", "0.000000", false, "입력[-]이 잘못되어 습니다."},
        // amounts too wide for their fields: refused with the reason, the
        // field keeps what it held
        {bcMa, "1200000000000", "F_MA", "0.000000", false,
         "입력[1200000000000]이 잘못되어 습니다.\r숫자가 필드 폭을 넘습니다."},
        {bcLa, "-150000000000", "F_LA", "0.000000", false,
         "입력[-150000000000]이 잘못되어 습니다.\r숫자가 필드 폭을 넘습니다."},
        {bcSos, "n", "F_AUTO", "N", true, ""},
        {bcSos, "NY", "F_AUTO", "", false, ""},
        {bcChild, "x", "F_TF", "", false, ""},
        {bcChild, "f", "F_TF", "F", true, ""},
        {bcCode, "A00020", "F_CODE", "A00010", false, "동일한 코드가 존재합니다."},
        {bcCode, " ", "F_CODE", "A00010", false, "코드를 입력하십시오."},
        {bcCode, "a00010 ", "F_CODE", "A00010", true, ""}, // unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new project for each case, because a commit writes to the tables and the next case
        // expects the starting values.
        Project p;
        ScriptedMessages msgs;
        const CommitOutcome o =
            CommitListField(p.job, p.ListRec("A00010"), c.col, c.typed, "OLD", false);
        EXPECT_EQ(o.ok, c.ok);
        EXPECT_EQ(o.move, c.ok);
        // "OLD" stands for the cell text before the edit; a refusal hands it back so the grid can
        // restore the cell.
        if (!c.ok) EXPECT_EQ(o.cellText, std::optional<std::string>("OLD"));
        // The item is looked up under A00010 in every case, which works because no case here
        // really changes the code.
        EXPECT_EQ(p.ListField("A00010", c.field), c.stored);
        EXPECT_EQ(Joined(msgs), c.message);
    }
}

TEST(FieldEntry, ListCodeRename) {
    struct Case {
        const char* typed;
        // The answer decides about references in other items alone. With No, A00010's own line
        // still moves to A00015, while A00020 keeps the child A00010.
        MsgButton answer;
        const char* item;       // the item that holds the line 10 afterwards
        const char* childOfA20; // child code of A00020's line
        bool ok;
    };
    for (const Case& c : std::vector<Case>{{"A00015", MsgButton::Yes, "A00015", "A00015", true},
                                           {"A00015", MsgButton::No, "A00015", "A00010", true},
                                           {"H00015", MsgButton::Yes, "A00010", "A00010", false}}) {
        SCOPED_TRACE(std::string(c.typed) + (c.answer == MsgButton::Yes ? " yes" : " no"));
        Project p;
        ScriptedMessages msgs;
        // Queued before the commit, since the question is asked from inside it. The H00015 case is
        // refused before the question, so its answer is not used.
        msgs.QueueAnswer(c.answer);
        const CommitOutcome o =
            CommitListField(p.job, p.ListRec("A00010"), bcCode, c.typed, "A00010", false);
        EXPECT_EQ(o.ok, c.ok);
        // A changed code gives the row a new place in the order, so moving to the next cell would
        // make no sense; the outcome names a key to go to and asks for a reload instead.
        EXPECT_FALSE(o.move);
        EXPECT_EQ(p.LineCount(c.item), 1);
        EXPECT_EQ(p.ListRec(c.item) != 0, true);
        // The commit and the checks above share this table's cursor, so A00020's line is sought
        // afresh before it is read.
        ASSERT_TRUE(p.Detail().Engine().Seek(DetailKey("A00020", 10), false));
        std::string child = p.Detail().Data().GetString("F_CODE1");
        // The field is padded with blanks, so the six characters of the code are compared.
        EXPECT_EQ(child.substr(0, 6), c.childOfA20);
        if (c.ok) {
            EXPECT_EQ(o.gotoKey, PadCode(c.typed));
            EXPECT_TRUE(o.reloadFromTop);
        } else {
            // a wrong first letter is refused with the prefix warning
            EXPECT_EQ(msgs.shown().size(), 1u);
            EXPECT_EQ(o.cellText, std::optional<std::string>("A00010"));
        }
    }
}

// One code cell serves two purposes, chosen by the code above the entry row: with an item above,
// the text is the number of a new line in it; with none, it is the code of a new item.
TEST(FieldEntry, EntryRowCommits) {
    struct Case {
        const char* typed;
        const char* above;
        bool ok;
        const char* message;
        int linesOfA10;
        const char* newItem;
    };
    const std::vector<Case> cases = {
        {"20", "A00010", true, "", 2, ""},
        {"010", "A00010", false, "동일한 번호가 존재합니다.", 1, ""},
        {"123456", "A00010", false, "Seq 번호는 99999까지 가능합니다.", 1, ""},
        {"1.5", "A00010", false, "입력[1.5]이 잘못되어 습니다.", 1, ""},
        {".", "A00010", false, "입력[.]이 잘못되어 습니다.", 1, ""},
        {"0", "A00010", false, "입력[0]이 잘못되어 습니다.", 1, ""},
        {"", "A00010", false, "코드를 입력하십시오.", 1, ""},
        {"a00030", "", true, "", 1, "A00030"},
        {"A00020", "", false, "동일한 코드가 있습니다.", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Project p;
        ScriptedMessages msgs;
        const CommitOutcome o = CommitEntryRow(p.job, bcCode, c.typed, c.above);
        EXPECT_EQ(o.ok, c.ok);
        EXPECT_EQ(Joined(msgs), c.message);
        EXPECT_EQ(p.LineCount("A00010"), c.linesOfA10);
        // The entry row has no earlier text to restore, so a refusal empties the cell.
        if (!c.ok) EXPECT_EQ(o.cellText, std::optional<std::string>(""));
        // A new item is written with starting values at once, so its row is complete before the
        // user fills in another cell.
        if (*c.newItem) {
            EXPECT_EQ(p.ListField(c.newItem, "F_QUNIT"), "식");
            EXPECT_EQ(p.ListField(c.newItem, "F_TF"), "T");
            EXPECT_EQ(p.ListField(c.newItem, "F_AUTO"), "Y");
            EXPECT_EQ(p.ListField(c.newItem, "F_QQTY"), "1.0000000");
            EXPECT_EQ(o.gotoKey, PadCode(c.newItem));
        }
    }
    // A separate project, as those in the loop are gone and the new line's own fields are still to
    // be checked.
    Project p;
    ScriptedMessages msgs;
    const CommitOutcome o = CommitEntryRow(p.job, bcCode, "20", "A00010");
    // For a new line the target is the detail key, code plus number; for a new item above it was
    // the padded code alone.
    EXPECT_EQ(o.gotoKey, DetailKey("A00010", 20));
    ASSERT_TRUE(p.Detail().Engine().Seek(DetailKey("A00010", 20), false));
    // These fields start at 100 and F_QMOD at 1, unlike the fixture's own lines, where the detail
    // tests find F_QINC and F_QMOD at 0.
    for (const char* f : {"F_QINC", "F_TMOD", "F_TQTY", "F_QVAL"})
        EXPECT_EQ(p.Detail().Data().GetDouble(f), 100) << f;
    EXPECT_EQ(p.Detail().Data().GetDouble("F_QMOD"), 1);
    // Having an item above does not help: the entry row has to receive its number or code before a
    // name can be committed.
    EXPECT_FALSE(CommitEntryRow(p.job, bcName, "x", "A00010").ok);
    CommitEntryRow(p.job, bcCode, "H1", "");
    // The three commits share one message list, so the count also shows that the new line and the
    // refused name were silent.
    EXPECT_EQ(msgs.shown().size(), 1u); // the prefix warning
}

namespace {

struct DetailProject : Project {
    DetailProject() : Project(Lines()) {}
    // Static because the base constructor takes the list before the derived part of the object
    // exists.
    static std::vector<Item> Lines() {
        return {{"A00010",
                 "",
                 {{10, "M1", "", 0, 0, 0, 0, 1, "", ""},
                  {20, "G", "", 0, 0, 0, 0, 1, "", ""},
                  {30, "L1", "", 0, 0, 0, 0, 1, "", ""},
                  {40, "H0001", "", 0, 0, 0, 0, 1, "", ""},
                  {50, "E0001", "", 0, 0, 0, 0, 1, "", ""},
                  {60, "", "", 0, 0, 0, 0, 1, "", ""}},
                 0,
                 0,
                 ""}};
    }
    uint32_t LineRec(int seq) {
        return Detail().Engine().Seek(DetailKey("A00010", seq), false) ? Detail().RecNo() : 0;
    }
};

} // namespace

TEST(FieldEntry, DetailLineCommits) {
    struct Case {
        int seq;
        BillCol col;
        // Cells with several values take them joined by "$", with one behind the last. On M1,
        // "2$3$" gives F_QMOD 2 and F_QVAL 3; on L1, "H$8$1$" gives F_TUNIT H, F_TMOD 8 and F_QVAL
        // 1; on H0001 the same column takes a plain number. One bad part refuses the whole text:
        // "2$x$" leaves F_QMOD at 0 although its first part is valid.
        const char* typed;
        bool ok;
        const char* message;
        // Checked after refusals too, where the old values must still stand. For bcMa the child
        // picks the target: 5000 on the G line goes to F_TQTY and F_MA0 and leaves F_MA at 0, on
        // M1 it goes to F_MA, and without a child it is refused silently.
        std::vector<std::pair<const char*, double>> numbers; // fields afterwards
        const char* textField = nullptr;
        const char* textValue = nullptr;
    };
    // The commit does not repeat the check for refused cells: bcMa on M1 is closed for editing in
    // RefusedCells, yet it is stored here. Whoever calls it has to ask CellRefused first. A
    // success may also store nothing in the text field, as bcEtc on L1 leaves F_TUNIT blank.
    const std::vector<Case> cases = {
        {10, bcQty, "3", true, "", {{"F_QQTY", 3}}},
        {10, bcInc, "x", false, "입력[x]이 잘못되어 습니다.", {{"F_QINC", 0}}},
        {20, bcMa, "5000", true, "", {{"F_TQTY", 5000}, {"F_MA0", 5000}, {"F_MA", 0}}},
        {10, bcMa, "5000", true, "", {{"F_MA", 5000}, {"F_MA0", 0}}},
        {60, bcMa, "5000", false, "", {{"F_MA", 0}}},
        {10, bcMa, "1200000000000", false,
         "입력[1200000000000]이 잘못되어 습니다.\r숫자가 필드 폭을 넘습니다.", {{"F_MA", 0}}},
        {20, bcMa, "1200000000000", false,
         "입력[1200000000000]이 잘못되어 습니다.\r숫자가 필드 폭을 넘습니다.",
         {{"F_TQTY", 0}, {"F_MA0", 0}}},
        {10, bcUnitConv, "2$3$", true, "", {{"F_QMOD", 2}, {"F_QVAL", 3}}},
        {10, bcUnitConv, "2$x$", false, "입력[2$x$]이 잘못되어 습니다.", {{"F_QMOD", 0}}},
        {30, bcUnitConv, "H$8$1$", true, "", {{"F_TMOD", 8}, {"F_QVAL", 1}}, "F_TUNIT", "H"},
        {50, bcUnitConv, "D$2$10$", true, "", {{"F_TMOD", 2}, {"F_QVAL", 10}}, "F_TUNIT", "D"},
        {40, bcUnitConv, "2.5", true, "", {{"F_QMOD", 2.5}}},
        {40, bcUnitConv, "-", false, "입력[-]이 잘못되어 습니다.", {{"F_QMOD", 0}}},
        {40, bcEtc, "90$80$70$", true, "", {{"F_TQTY", 90}, {"F_TMOD", 80}, {"F_QVAL", 70}}},
        {20, bcEtc, "90$.$70$", false, "입력[90$.$70$]이 잘못되어 습니다.", {{"F_TQTY", 0}}},
        {50, bcEtc, "abc", true, "", {{"F_QMOD", 1}}}, // operating rate that is no number
        {10, bcEtc, "2", true, "", {}, "F_TUNIT", "2"},
        {30, bcEtc, "2", true, "", {}, "F_TUNIT", ""},
        {10, bcQCode, "q1", true, "", {}, "F_QCODE", "Q1"},
        {10, bcCode, "20", false, "동일한 번호가 존재합니다.", {{"F_SEQ", 10}}},
        {10, bcCode, "010", false, "", {{"F_SEQ", 10}}},
        {10, bcCode, "15", true, "", {{"F_SEQ", 15}}},
        {10, bcCode, "1.5", false, "입력[1.5]이 잘못되어 습니다.", {{"F_SEQ", 10}}},
        {10, bcCode, "0", false, "입력[0]이 잘못되어 습니다.", {{"F_SEQ", 10}}},
        {10, bcCode, "123456", false, "Seq 번호는 99999까지 가능합니다.", {{"F_SEQ", 10}}},
        {10, bcCode, " ", false, "Seq 번호를 입력하십시오.", {{"F_SEQ", 10}}},
        {10, bcSos, "s", true, "", {}, "F_SOS", "S"},
        {10, bcSos, "x", false, "", {}, "F_SOS", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seq) + " " + c.typed);
        DetailProject p;
        ScriptedMessages msgs;
        // Taken before the commit, because a new number changes the line's key while the record
        // stays the same.
        const uint32_t rec = p.LineRec(c.seq);
        ASSERT_NE(rec, 0u);
        // Stands for the panel's buffered row, which the commit updates together with the table.
        AList row;
        row.Seq = std::to_string(c.seq);
        const CommitOutcome o = CommitDetailField(p.job, rec, c.col, c.typed, "OLD", row);
        EXPECT_EQ(o.ok, c.ok);
        EXPECT_EQ(Joined(msgs), c.message);
        if (!c.ok) EXPECT_EQ(o.cellText, std::optional<std::string>("OLD"));
        ASSERT_TRUE(p.Detail().Go(rec));
        for (auto& [field, value] : c.numbers)
            EXPECT_EQ(p.Detail().Data().GetDouble(field), value) << field;
        if (c.textField) {
            std::string v = p.Detail().Data().GetString(c.textField);
            while (!v.empty() && v.back() == ' ')
                v.pop_back();
            EXPECT_EQ(v, c.textValue);
        }
        if (c.col == bcCode && c.ok) EXPECT_EQ(row.Seq, "15");
        // The buffered amount follows the table: 5000 when the write succeeded, still 0 when the
        // amount was too wide for the field.
        if (c.col == bcMa && c.seq == 20) EXPECT_EQ(row.UnitMa, c.ok ? 5000 : 0);
    }
}
