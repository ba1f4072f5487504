// The list selection's model, the saved expressions' table and geometry, and
// the one-word prompt.

#include "core/vyntable.h"
#include "panellayer/chamjo.h"
#include "panellayer/find_fixture.h"
#include "panellayer/seldisplay.h"
#include "panellayer/smallfind.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace vyn;
using vyntest::FindProject;

namespace {

// Each test gets a fresh fixture, but the selection code works through global pointers, so the
// project and the code list it uses are members of this class. The list starts with "OLD" to show
// that Confirm appends to what is there and does not replace it.
class SelDisplayTest : public testing::Test {
protected:
    // A fatal failure here keeps googletest from running the test body, so no test works on a
    // project that did not open. The work directory must exist before a test reads or writes the
    // option file.
    void SetUp() override {
        ASSERT_TRUE(p_.opened);
        std::filesystem::create_directories(WorkDir());
        SelProject = &p_.project;
        SelCodeList = &codes_;
    }
    // The globals point into this object, which is destroyed after each test; left set, they would
    // dangle into the next one.
    void TearDown() override {
        SelProject = nullptr;
        SelCodeList = nullptr;
    }
    // Cuts each code at its first blank, so a padded "M01" compares equal to the plain text. A
    // code without a blank, such as "OLD", stays whole because substr then gets npos as its
    // length.
    std::vector<std::string> Trimmed() const {
        std::vector<std::string> out;
        for (const std::string& c : codes_)
            out.push_back(c.substr(0, c.find(' ')));
        return out;
    }

    vyntest::TempHome home_;
    FindProject p_;
    std::vector<std::string> codes_{"OLD"};
    ScriptedMessages msgs_;
};

} // namespace

TEST_F(SelDisplayTest, PageOneCollectsEveryCodeInOrder) {
    SelKind = "MCODE";
    TSelDisplayModel m;
    m.Show();
    EXPECT_TRUE(std::filesystem::exists(SelOptionPath())); // written when missing
    ASSERT_TRUE(m.Confirm());
    EXPECT_TRUE(SelDone);
    EXPECT_TRUE(SelAll);
    EXPECT_EQ(Trimmed(), (std::vector<std::string>{"OLD", "M01", "M02", "M03"}));
    EXPECT_EQ(codes_[1].size(), 12u); // as the table returns it
    // Tree kinds collect nothing; the panel builds its selection.
    SelKind = "NCODE2";
    // The same model is opened again under another kind. The list must stay at the four codes of
    // the first Confirm, "OLD" plus three.
    m.Show();
    ASSERT_TRUE(m.Confirm());
    EXPECT_EQ(codes_.size(), 4u);
}

TEST_F(SelDisplayTest, ExpressionCollectsAndLeavesTheTableUnfiltered) {
    SelKind = "GCODE";
    TSelDisplayModel m;
    m.Show();
    m.SetPage(2);
    // The outer blanks are deliberate: the expression still has to select rows here, and it comes
    // back without them at the next Show.
    m.SetExpression(" MA1>1000 ");
    ASSERT_TRUE(m.Confirm());
    EXPECT_TRUE(SelDone);
    EXPECT_TRUE(SelByExpr);
    EXPECT_FALSE(SelAll);
    EXPECT_EQ(Trimmed(), (std::vector<std::string>{"OLD", "G01", "G03"}));
    // The codes are already copied into the list, so no filter may stay behind to hide rows from
    // later users of the table.
    EXPECT_TRUE(p_.Table(TblGCode).Data().FilterText().empty());
    // Next opening: page 2 with the expression.
    m.Show();
    EXPECT_EQ(m.Page(), 2);
    EXPECT_EQ(m.Expression(), "MA1>1000"); // as the INI file reads it
    EXPECT_TRUE(SelByExpr);
}

// For a tree kind the result is the filter itself, not a list of codes. Confirm rewrites the name
// SOS to upper(F_SOS) and leaves that filter on the table, where one row passes it.
TEST_F(SelDisplayTest, TreeExpressionLeavesItsFilter) {
    SelKind = "NCODE1";
    TSelDisplayModel m;
    m.Show();
    m.SetPage(2);
    m.SetExpression("SOS='S'");
    ASSERT_TRUE(m.Confirm());
    EXPECT_TRUE(SelByExpr);
    EXPECT_EQ(p_.Table(TblNCode1).Data().FilterText(), "upper(F_SOS)='S'");
    EXPECT_EQ(p_.Table(TblNCode1).Engine().Count(), 1u);
    // Confirm leaves this filter on purpose, so whoever uses it has to clear it, here the test.
    p_.Table(TblNCode1).Engine().ClearFilter();
}

TEST_F(SelDisplayTest, FailedExpressionClearsEveryResult) {
    for (const char* kind : {"NCODE2", "FCODE", "LADB", "JLCODE"}) {
        SelKind = kind;
        TSelDisplayModel m;
        m.Show();
        m.SetPage(2);
        // The expression is well formed but matches no row, so Confirm fails on an empty result;
        // the message shown covers both this and a syntax mistake.
        m.SetExpression("DES='없는 이름'");
        EXPECT_FALSE(m.Confirm()) << kind;
        EXPECT_FALSE(SelDone || SelAll || SelHo || SelSan || SelByExpr) << kind;
        m.Cancel(); // the close box
        EXPECT_FALSE(SelDone);
    }
    // One message per kind, so Cancel adds none. This is an ASSERT because the next lines index
    // the first message.
    ASSERT_EQ(msgs_.shown().size(), 4u);
    EXPECT_EQ(msgs_.shown()[0].text, "찾고자 하는 데이타가 없습니다.\n"
                                     "문법이 틀렸다면 도움말를 사용하십시오.");
    EXPECT_EQ(msgs_.shown()[0].kind, MsgKind::Error);
    // Unlike a successful tree expression, a failed one takes its filter off again.
    EXPECT_TRUE(p_.Table(TblNCode2).Data().FilterText().empty());
}

TEST_F(SelDisplayTest, BoxesCountOnlyWhereShown) {
    // A file the character picker wrote: no section SELECT, so the read
    // defaults would have both boxes on.
    TIniFile ini(SelOptionPath());
    ASSERT_TRUE(ini.WriteString("MUNJA", "GROUP", "1"));
    struct Case {
        const char* kind;
        bool shown;
    } cases[] = {{"MCODE", false}, {"NCODE2", false}, {"HCODE2", true}, {"HCODE1", true}};
    // For MCODE the boxes are hidden, so SetHo(true) is ignored and Confirm reports SelAll. For
    // HCODE2 it turns Ho on and All off, and Confirm reports SelHo. HCODE1 runs after that OK and
    // must still open with All on.
    for (const Case& c : cases) {
        SelKind = c.kind;
        TSelDisplayModel m;
        m.Show();
        EXPECT_EQ(m.HoSanShown(), c.shown);
        EXPECT_TRUE(m.All()) << c.kind;
        EXPECT_FALSE(m.Ho() || m.San()) << c.kind;
        m.SetHo(true); // only a shown box switches on
        EXPECT_EQ(m.Ho(), c.shown);
        EXPECT_EQ(m.All(), !c.shown);
        ASSERT_TRUE(m.Confirm());
        EXPECT_EQ(SelHo, c.shown) << c.kind;
        EXPECT_FALSE(SelSan);
        EXPECT_EQ(SelAll, !c.shown);
    }
    EXPECT_EQ(ini.ReadString("MUNJA", "GROUP", ""), "1"); // other sections kept
    // HCODE2 opens with "전  체" on though "호  표" was on at the last OK.
    EXPECT_TRUE(ini.ReadBool("SELECT", "SelectHo", false));
    SelKind = "HCODE2";
    TSelDisplayModel m;
    m.Show();
    EXPECT_TRUE(m.All());
    // All and the single boxes exclude each other in both directions: switching All back on has to
    // clear San.
    m.SetSan(true);
    m.SetAll(true);
    EXPECT_FALSE(m.San());
    EXPECT_STREQ(SelCaption("JLME"), "[중기사용료 기초자료] 선택");
}

// Calls InitChamjo twice around one committed row. If the second call created the table anew, the
// count would drop from 1 to 0.
TEST(ChamjoTest, TableCreatedOnceAndGeometryKept) {
    vyntest::TempHome home;
    std::filesystem::create_directories(WorkDir());
    ASSERT_TRUE(InitChamjo());
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(SyscomDir().string(), kMacroRefFile, "CDX"));
    xbase::Table& d = t.Data();
    EXPECT_EQ(d.Field(d.FieldIndex("F_DES")).width, 60);
    EXPECT_EQ(d.Field(d.FieldIndex("F_MACRO")).width, 100);
    ASSERT_EQ(d.Append(), xbase::Status::Ok);
    ASSERT_EQ(d.PutString("F_MACRO", "QTY>1"), xbase::Status::Ok);
    ASSERT_EQ(d.Commit(), xbase::Status::Ok);
    t.Close();
    ASSERT_TRUE(InitChamjo()); // an existing table is kept
    ASSERT_TRUE(t.OpenTable(SyscomDir().string(), kMacroRefFile, "CDX"));
    EXPECT_EQ(t.Data().PhysicalCount(), 1u);

    // The initializer holds left first, then height in third place and width in fourth: 444 is the
    // width here, and 300 below is the height. Swapping the last two would still compile.
    const TWindowGeometry def{10, 20, 290, 444};
    EXPECT_EQ(ReadWindowGeometry("CHAMJO", def).width, 444);
    ASSERT_TRUE(WriteWindowGeometry("CHAMJO", {5, 6, 300, 500}));
    const TWindowGeometry g = ReadWindowGeometry("CHAMJO", def);
    EXPECT_EQ(g.left, 5);
    EXPECT_EQ(g.height, 300);
    // Geometry is kept per section name, so writing CHAMJO leaves MACRO at the default passed in.
    EXPECT_EQ(ReadWindowGeometry("MACRO", def).left, 10);
}

TEST(SmallFindTest, WordKeptAndBlanksRefused) {
    ScriptedMessages msgs;
    // The result lives in globals that outlast a test, so both are set first; the old word then
    // shows that a refused entry changes neither of them.
    SmallFindDone = false;
    SmallFindWord = "old";
    EXPECT_FALSE(SmallFindAccept("   "));
    EXPECT_FALSE(SmallFindDone);
    EXPECT_EQ(SmallFindWord, "old");
    EXPECT_EQ(msgs.texts(), std::vector<std::string>{"찾을 단어를 입력하십시오."});
    EXPECT_EQ(msgs.shown()[0].kind, MsgKind::Warning);
    // The outer blanks are removed before the word is stored, which is also why an entry of blanks
    // alone counts as empty.
    EXPECT_TRUE(SmallFindAccept(" 철근 "));
    EXPECT_TRUE(SmallFindDone);
    EXPECT_EQ(SmallFindWord, "철근");
}
