// The panel's rules without widgets: the window over the two tables, which
// cells open, the typing filter, commits into JCODE1/JCODE2 and selection.

#include <gtest/gtest.h>

#include "calc/projectrows.h"
#include <cstdio>
#include <cstdlib>

#include "core/codescheme.h"
#include "core/projservices.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "costsummary/jibmodel.h"
#include "costsummary/jibsheet.h"
#include "panellayer/rowwindow.h"
#include "platform/msgbox.h"
#include "support/failingwrites.h"
#include "xbase/settings.h"
#include "xbase/table.h"

using namespace vyn;
using namespace vyntest;

namespace {

class JibModelTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        xbase::EngineSettings().deleted = true;
        Add(TblNCode2, {T("F_CODE", "A001"), T("F_DES", "ITEM1"), T("F_SIZE", "S1"),
                        T("F_QUNIT", "M"), N("F_MA", 1000), N("F_LA", 200)});
        Add(TblNCode1, {T("F_CODE", "A001"), N("F_SEQ", 10), T("F_DES", "LINE10"),
                        T("F_QUNIT", "EA"), N("F_MA0", 30), N("F_MA", 300)});
        ASSERT_TRUE(InitJibTables(p));
        Add(TblJCode1, {T("F_CODE", "A"), N("F_SEQ", 20), T("F_DES", "two"), T("F_CODE1", "G"),
                        N("F_MA0", 7)});
        Add(TblJCode1, {T("F_CODE", "A"), N("F_SEQ", 30), T("F_DES", "three")});
        m.SetProject(&p);
        m.GotoKey("", 1);
    }
    // The window row of a line (0 when not shown).
    int RowOf(int seq) {
        for (int r = 1; r <= m.WindowRows(); ++r)
            if (m.KindOf(r) == JibRowKind::Line && m.Row(r).Seq == std::to_string(seq)) return r;
        return 0;
    }
    std::string Field(int seq, const char* field) {
        TVynTable& d = p.Table(TblJCode1);
        std::string key = "A";
        key.resize(12, ' ');
        std::string s = std::to_string(seq);
        key += std::string(5 - s.size(), ' ') + s;
        if (!d.Engine().Seek(key, false)) return "<none>";
        const xbase::Table& t = d.Data();
        const std::string text = Trim(t.GetString(field));
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (!text.empty() && end && *end == 0) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", v);
            return buf;
        }
        return text;
    }
    ScriptedMessages msgs;
    TJibModel m{18};
};

TEST_F(JibModelTest, WindowShowsRootExpandedWithItsLines) {
    EXPECT_EQ(m.KindOf(1), JibRowKind::List);
    EXPECT_EQ(m.Row(1).ExpandMark, "-");
    EXPECT_EQ(RowOf(10), 2);
    EXPECT_EQ(RowOf(20), 3);
    EXPECT_EQ(m.KindOf(5), JibRowKind::Empty);
    // A text line without a child code shows no amounts; a line with one does.
    EXPECT_FALSE(m.Rows().HasAmounts[size_t(RowOf(30))]);
    EXPECT_TRUE(m.Rows().HasAmounts[size_t(RowOf(20))]);
}

TEST_F(JibModelTest, CtrlEndShowsTheLastLineAtTheLastRow) {
    for (int s = 40; s <= 300; s += 10)
        Add(TblJCode1, {T("F_CODE", "A"), N("F_SEQ", s)});
    m.GotoLast();
    EXPECT_EQ(m.Row(m.WindowRows()).Seq, "300");
    EXPECT_EQ(m.Window().Cursor(), m.WindowRows());
}

TEST_F(JibModelTest, WhichCellsOpen) {
    struct Case {
        JibCol col;
        int row;
        bool editable;
    } cases[] = {
        {jcTotal, 2, false}, {jcSeq, 1, false},  {jcMa, 1, false}, {jcName, 1, true},
        {jcCode, 2, true},   {jcMa, 2, false},   {jcMa, 3, true},  {jcEq, 3, true},
        {jcSeq, 6, true},    {jcName, 6, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.CellEditable(c.col, c.row), c.editable) << c.col << "/" << c.row;
}

TEST_F(JibModelTest, TypingFilter) {
    struct Case {
        JibCol col;
        const char* typed;
        int caret;
        const char* shown;
        bool pick;
    } cases[] = {
        {jcQty, "1,2", 2, "1,2", false},         // taken as typed: refused at the commit
        {jcQty, "-3.5", 4, "-3.5", false},       // a number stays
        {jcUnit, "ABCDEFG", 7, "ABCDEF", false}, // 6 at most
        {jcCode, "m", 1, "M", true},             // a material letter opens the pick
        {jcCode, "F", 1, "F", false},            // a formula waits
        {jcCode, "FX", 2, "FX", true},           // its second letter opens the pick
        {jcCode, "A001234567891", 13, "A00123456789", false}, // 12 at most
    };
    for (const Case& c : cases) {
        const JibTyping t = m.FilterTyping(c.col, 2, c.typed, c.caret, false);
        EXPECT_EQ(t.text, c.shown) << c.typed;
        EXPECT_EQ(t.openPick, c.pick) << c.typed;
    }
    // With the auxiliary window open beside the panel the pick never opens.
    EXPECT_FALSE(m.FilterTyping(jcCode, 2, "M", 1, true).openPick);
}

TEST_F(JibModelTest, NewLineSeqCommits) {
    struct Case {
        const char* value;
        bool ok;
        const char* message; // "" none
        bool written;
    } cases[] = {
        {"15", true, "", true},
        {"10", false, SameSeqText, false},
        {"010", false, SameSeqText, false},
        {"12.5", false, SeqFormatText, false},
        {"100000", false, SeqFormatText, false},
        {"", false, "코드를 입력하십시오.", false},
        {"abc", true, "", false}, // not a number: nothing written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        m.JibReloadAtFirstRow();
        const size_t before = msgs.shown().size();
        // The empty row below the last line: the row above heads it.
        const int row = RowOf(30) + 1;
        const JibCommit r = m.CommitJibEdit(jcSeq, row, c.value, "", false);
        EXPECT_EQ(r.ok, c.ok);
        if (*c.message) {
            ASSERT_GT(msgs.shown().size(), before);
            EXPECT_EQ(msgs.shown().back().text, c.message);
        } else {
            EXPECT_EQ(msgs.shown().size(), before);
        }
        if (c.written) {
            EXPECT_EQ(Field(15, "F_QINC"), "100");
            EXPECT_NE(RowOf(15), 0);
        }
    }
    EXPECT_EQ(p.Table(TblJCode1).Engine().Count(), 4u);
}

TEST_F(JibModelTest, LineCommitsAndChildCodes) {
    struct Case {
        JibCol col;
        int seq;
        const char* value;
        bool ok;
        const char* field;
        const char* expected;
    } cases[] = {
        {jcSeq, 20, "20", false, "F_SEQ", "20"},         // its own value: nothing
        {jcSeq, 20, "10", false, "F_DES", "two"},        // taken
        {jcSeq, 30, "99999.5", false, "F_DES", "three"}, // not a 5-digit whole number
        {jcSos, 30, "s", true, "F_SOS", "S"},
        {jcSos, 30, "Q", false, "F_SOS", "S"},
        {jcSos, 30, "", true, "F_SOS", ""},
        {jcName, 30, "renamed", true, "F_DES", "renamed"},
        {jcQty, 30, "2.5", true, "F_QQTY", "2.5"},
        {jcQty, 30, "2a5", false, "F_QQTY", "2.5"},     // no number: refused, nothing written
        {jcMa, 20, "44", true, "F_TQTY", "44"},         // a G line's material
        {jcCode, 30, "M001", false, "F_CODE1", ""},     // material codes are refused
        {jcCode, 30, "A001", true, "F_MA0", "1000"},    // a bill item copies its amounts
        {jcCode, 30, "A001.10", true, "F_QUNIT", "EA"}, // a bill line copies its own
        {jcCode, 30, "A777", true, "F_TMOD", "100"},    // not in the bill: the "T" defaults
        {jcCode, 30, "F", true, "F_CODE1", "F"},        // a formula line
        {jcCode, 30, "", true, "F_QMOD", "0"},          // clearing zeroes the ratios
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " -> " + c.field);
        m.JibReloadAtFirstRow();
        const int row = RowOf(c.seq);
        ASSERT_NE(row, 0);
        const std::string old = m.Cell(c.col, row);
        const JibCommit r = m.CommitJibEdit(c.col, row, c.value, old, false);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(Field(c.seq, c.field), c.expected);
    }
    EXPECT_EQ(msgs.shown().front().text, SameSeqText);
}

TEST_F(JibModelTest, ListRowCommits) {
    EXPECT_TRUE(m.CommitJibEdit(jcSize, 1, "SZ", "", true).toQtyColumn);
    EXPECT_TRUE(m.CommitJibEdit(jcQty, 1, "3", "", false).ok);
    EXPECT_TRUE(m.CommitJibEdit(jcCode, 1, "X", "", false).ok); // nothing written
    EXPECT_FALSE(m.CommitJibEdit(jcTotal, 1, "9", "", false).ok);
    p.Table(TblJCode2).GoTop();
    EXPECT_EQ(p.Table(TblJCode2).Data().GetTrimmed(p.Table(TblJCode2).Data().FieldIndex("F_SIZE")),
              "SZ");
    EXPECT_EQ(p.Table(TblJCode2).Data().GetDouble("F_QQTY"), 3);
}

// Numbers typed into the sheet at the limit of their fields: the largest
// that fits is stored whole; one just over, or a large negative, is refused
// with the bad-number message, the editor reopens with the typed text and
// every field keeps what it held.
TEST_F(JibModelTest, NumbersAtTheLimitOfTheirFields) {
    const std::string tooWide = "]이 잘못되어 습니다.\r숫자가 필드 폭을 넘습니다.";
    struct Case {
        JibCol col;
        int seq; // 0: the list row
        const char* value;
        bool ok;
        const char* field;
        double expected;
    } cases[] = {
        {jcMa, 20, "999999999999.99", true, "F_TQTY", 999999999999.99},
        {jcMa, 20, "1000000000000", false, "F_TQTY", 999999999999.99},
        {jcMa, 20, "1000000000000", false, "F_MA0", 999999999999.99},
        {jcMa, 20, "-100000000000", false, "F_TQTY", 999999999999.99},
        {jcLa, 20, "-99999999999.99", true, "F_TMOD", -99999999999.99},
        {jcLa, 20, "-100000000000", false, "F_LA0", -99999999999.99},
        {jcEq, 20, "1000000000000", false, "F_QVAL", 0},
        {jcQty, 30, "99999999999.99", true, "F_QQTY", 99999999999.99},
        {jcQty, 30, "100000000000", false, "F_QQTY", 99999999999.99},
        {jcQty, 30, "-10000000000", false, "F_QQTY", 99999999999.99},
        {jcQty, 0, "99999999999.99", true, "F_QQTY", 99999999999.99},
        {jcQty, 0, "100000000000", false, "F_QQTY", 99999999999.99},
        {jcQty, 0, "-10000000000", false, "F_QQTY", 99999999999.99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " -> " + c.field);
        m.JibReloadAtFirstRow();
        const int row = c.seq ? RowOf(c.seq) : 1;
        ASSERT_NE(row, 0);
        const size_t before = msgs.shown().size();
        const JibCommit r = m.CommitJibEdit(c.col, row, c.value, m.Cell(c.col, row), false);
        EXPECT_EQ(r.ok, c.ok);
        TVynTable& t = p.Table(c.seq ? TblJCode1 : TblJCode2);
        if (c.seq)
            ASSERT_TRUE(SeekExact(t, DetailKey("A", c.seq)));
        else
            ASSERT_TRUE(t.GoTop());
        EXPECT_DOUBLE_EQ(t.Data().GetDouble(c.field), c.expected);
        if (c.ok) {
            EXPECT_EQ(msgs.shown().size(), before);
        } else {
            ASSERT_EQ(msgs.shown().size(), before + 1);
            EXPECT_EQ(msgs.shown().back().text, "입력[" + std::string(c.value) + tooWide);
            EXPECT_TRUE(r.reopen && r.keepTyped);
        }
    }
}

// A cell whose write is refused (the record locked elsewhere, a full disk):
// the edit is not stored, and the refusal is said with the table's file and
// the reason, for text, number, Seq and child-code cells of a line and of
// the list row.
TEST_F(JibModelTest, ARefusedCellWriteIsSaidWithItsFile) {
    struct Case {
        JibCol col;
        int seq; // 0: the list row
        const char* value;
        const char* field;
    } cases[] = {
        {jcName, 20, "NEWNAME", "F_DES"}, {jcQty, 30, "7", "F_QQTY"},
        {jcSeq, 30, "35", "F_SEQ"},       {jcCode, 30, "A001", "F_CODE1"},
        {jcName, 0, "NEWROOT", "F_DES"},  {jcQty, 0, "3", "F_QQTY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " -> " + c.field);
        m.JibReloadAtFirstRow();
        const int row = c.seq ? RowOf(c.seq) : 1;
        ASSERT_NE(row, 0);
        TVynTable& t = p.Table(c.seq ? TblJCode1 : TblJCode2);
        const auto go = [&] {
            if (c.seq)
                ASSERT_TRUE(SeekExact(t, DetailKey("A", c.seq)));
            else
                ASSERT_TRUE(t.GoTop());
        };
        go();
        const std::string was = t.Data().GetString(c.field);
        const size_t before = msgs.shown().size();
        JibCommit r;
        {
            FailingWrites refused(t.Data(), {1});
            r = m.CommitJibEdit(c.col, row, c.value, m.Cell(c.col, row), false);
        }
        EXPECT_FALSE(r.ok);
        ASSERT_EQ(msgs.shown().size(), before + 1);
        EXPECT_NE(msgs.shown().back().text.find(c.seq ? "JCODE1.DBF" : "JCODE2.DBF"),
                  std::string::npos)
            << msgs.shown().back().text;
        go();
        EXPECT_EQ(t.Data().GetString(c.field), was);
    }
}

TEST_F(JibModelTest, ProposedSeqOnRows) {
    EXPECT_EQ(m.ProposeSeqAt(1), 5);              // half the first line's 10
    EXPECT_EQ(m.ProposeSeqAt(RowOf(10)), 15);     // midway to 20
    EXPECT_EQ(m.ProposeSeqAt(RowOf(30)), 40);     // after the last
    EXPECT_EQ(m.ProposeSeqAt(RowOf(30) + 1), -1); // an empty row
}

TEST_F(JibModelTest, SelectionGestures) {
    const int r10 = RowOf(10), r20 = RowOf(20), r30 = RowOf(30);
    m.SelectRows("SHIFTCLICK", r10); // no selection yet: the line alone, the anchor
    EXPECT_EQ(m.TSelectList.items.size(), 1u);
    m.SelectRows("SHIFTCLICK", r30); // the range from the anchor
    EXPECT_EQ(m.TSelectList.items.size(), 3u);
    EXPECT_EQ(m.Row(r20).SelectMark, "+");
    m.SelectRows("CTRLCLICK", r20); // toggles one
    EXPECT_EQ(m.TSelectList.items.size(), 2u);
    EXPECT_EQ(m.Row(r20).SelectMark, "");
    m.SelectRows("SPACE", 1); // list rows are never selected
    EXPECT_EQ(m.TSelectList.items.size(), 2u);
    m.SelectRows("SPACE", r20, true); // comparison mode only clears
    EXPECT_TRUE(m.TSelectList.items.empty());
}

TEST_F(JibModelTest, DeletingTheFirstVisibleLinesAnchorsOnTheNextOne) {
    m.GotoKey(DetailKey("A", 10), 1); // the window starts at line 10
    ASSERT_EQ(m.Row(1).Seq, "10");
    m.SelectRows("SPACE", 1);
    m.SelectRows("SPACE", 2);
    msgs.QueueAnswer(MsgButton::Yes);
    EXPECT_TRUE(m.DeleteRecord(1));
    EXPECT_EQ(m.Row(1).Seq, "30");
    EXPECT_TRUE(m.TSelectList.items.empty());
    // With nothing selected the line under the cursor goes; a list row stays.
    m.GotoKey("", 1);
    msgs.QueueAnswer(MsgButton::Yes);
    EXPECT_FALSE(m.DeleteRecord(1));
    EXPECT_EQ(p.Table(TblJCode2).Engine().Count(), 1u);
}

// The anchor's two modes: line keys pass over the lines they name, list keys
// over their list rows; in the list mode any line survives.
TEST_F(JibModelTest, ReloadAnchorOfLineAndListKeys) {
    KeyList keys;
    keys.items = {PadCode("A"), DetailKey("A", 10), DetailKey("A", 20), DetailKey("A", 30)};
    const std::pair<const char*, const char*> modes[] = {{"FILE1", ""}, {"FILE2", "FILE1"}};
    for (auto [mode, source] : modes) {
        m.FindReloadAnchor(keys, mode);
        EXPECT_EQ(m.ReloadSource, source) << mode;
    }
}

// The memo editor opens on list rows, on formula lines and on lines of a list
// row whose F_TF marks a formula item; the root row's "T" does not.
TEST_F(JibModelTest, MemoEditorQualification) {
    Add(TblJCode1, {T("F_CODE", "A"), N("F_SEQ", 40), T("F_CODE1", "F12")});
    m.JibReloadAtFirstRow();
    EXPECT_TRUE(m.MemoQualifies(1));
    EXPECT_FALSE(m.MemoQualifies(RowOf(20)));
    EXPECT_TRUE(m.MemoQualifies(RowOf(40)));
    TVynTable& list = p.Table(TblJCode2);
    for (const char* tf : {"F", "A", "J", "T"}) {
        list.GoTop();
        ASSERT_EQ(list.Data().PutString("F_TF", tf), vyn::xbase::Status::Ok);
        ASSERT_TRUE(xbase::Done(list.Data().Commit()));
        EXPECT_EQ(m.MemoQualifies(RowOf(20)), std::string(tf) != "T") << tf;
    }
}

} // namespace
