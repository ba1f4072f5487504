/*
 * Checks the table of seven project slots: edits of the codes alone, the button captions made from
 * a code and read back, and the opening and closing of projects that follows an edit. An open or
 * close takes two steps: EditProjectSlot changes the codes and answers whether to go on, and only
 * then does OpenLastSlotProject or CloseSlotProject act on them. The codes and the selected slot
 * are globals, so a test sets them before the call that depends on them. The last test leaves the
 * slots and checks the project tree built from its category table.
 */
#include "mainwindow/projslots.h"

#include "core/projservices.h"
#include "core/startup_fixture.h"
#include "panellayer/mainglobals.h"

namespace vyntest {
namespace {

using vyn::SlotCodes;

// Slots count from 1, so codes[0] goes to slot 1. Clearing first empties the slots the list does
// not reach: {"P1", "P2"} leaves 3 to 7 blank.
void SetCodes(const std::vector<std::string>& codes) {
    SlotCodes.Clear();
    for (size_t i = 0; i < codes.size(); ++i)
        SlotCodes[int(i + 1)] = codes[i];
}

// Takes the empty slots too, so a code left behind in a freed slot makes a comparison fail.
std::vector<std::string> Codes() {
    return {SlotCodes.codes.begin(), SlotCodes.codes.end()};
}

TEST(ProjSlots, EditProjectSlotTable) {
    struct Case {
        const char* what;
        std::vector<std::string> before;
        // The selected slot, counted from 1; the insert cases leave it 0, since a new code goes
        // into the next free slot.
        int selected;
        const char* oldCode;
        const char* newCode;
        char mode;
        bool ok;
        std::vector<std::string> after; // seven entries
        // Empty means that no message may appear, which also holds for the refused removal of an
        // unknown code.
        const char* message;
    };
    const std::vector<std::string> seven{"P1", "P2", "P3", "P4", "P5", "P6", "P7"};
    const Case cases[] = {
        {"insert after the last",
         {"P1", "P2"},
         0,
         "",
         "P3 ",
         'I',
         true,
         {"P1", "P2", "P3", "", "", "", ""},
         ""},
        {"insert blank",
         {"P1"},
         0,
         "",
         "  ",
         'I',
         false,
         {"P1", "", "", "", "", "", ""},
         "삽입할 프로젝트를 선택하십시요."},
        {"eighth project", seven, 0, "", "P8", 'I', false, seven,
         "프로젝트는 7개 까지만 가능합니다."},
        {"already open",
         {"P1", "P2"},
         0,
         "",
         "P2",
         'I',
         false,
         {"P1", "P2", "", "", "", "", ""},
         "동일 프로젝트가 존재합니다."},
        {"remove slot 2 of four",
         {"P1", "P2", "P3", "P4"},
         2,
         "P2",
         "",
         'D',
         true,
         {"P1", "P3", "P4", "", "", "", ""},
         ""},
        {"remove the only one",
         {"P1"},
         1,
         "P1",
         "",
         'D',
         false,
         {"P1", "", "", "", "", "", ""},
         "적어도 하나의 프로젝트는 있어야 합니다."},
        {"remove blank",
         {"P1", "P2"},
         2,
         " ",
         "",
         'D',
         false,
         {"P1", "P2", "", "", "", "", ""},
         "삭제할 프로젝트를 선택하십시요."},
        {"remove unknown",
         {"P1", "P2"},
         2,
         "P9",
         "",
         'D',
         false,
         {"P1", "P2", "", "", "", "", ""},
         ""},
        {"remove the last of seven",
         seven,
         7,
         "P7",
         "",
         'D',
         true,
         {"P1", "P2", "P3", "P4", "P5", "P6", ""},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so that texts() holds this case's messages alone.
        vyn::ScriptedMessages msgs;
        SetCodes(c.before);
        vyn::SelectedSlot = c.selected;
        EXPECT_EQ(vyn::EditProjectSlot(c.oldCode, c.newCode, c.mode), c.ok);
        EXPECT_EQ(Codes(), c.after);
        std::vector<std::string> expected;
        if (*c.message) expected.push_back(c.message);
        EXPECT_EQ(msgs.texts(), expected);
    }
}

// The blanks after a code are dropped, an empty slot gives an empty caption without its number,
// and reading a caption back takes the number and the blank off again.
TEST(ProjSlots, ButtonCaptions) {
    EXPECT_EQ(vyn::ProjectButtonCaption(2, "P2  "), "⑵ P2");
    EXPECT_EQ(vyn::ProjectButtonCaption(7, ""), "");
    EXPECT_EQ(vyn::CodeOfButtonCaption("⑸ PROJ-05"), "PROJ-05");
    EXPECT_EQ(vyn::CodeOfButtonCaption(""), "");
}

class ProjSlotFolder : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        ASSERT_TRUE(Start());
        for (const char* c : {"P1", "P2", "P3", "P4", "P5"})
            AddProject(c, c);
        // PX is in the project list but marked unusable, for the refusal tested below.
        AddProject("PX", "PX", false);
        vyn::StartingUp = false;
    }
    // Stops at the first refusal: an unknown or unusable project never reaches the slot table, and
    // one already in it is not opened again.
    void OpenByTree(const std::string& code) {
        if (vyn::CheckTreeProject(code) && vyn::EditProjectSlot("", code, 'I'))
            vyn::OpenLastSlotProject();
    }
    // Goes by the open count, not the table's size, so unlike Codes() it shows what is open
    // without trailing blanks.
    std::vector<std::string> OpenSlots() {
        std::vector<std::string> v;
        for (int n = 1; n <= vyn::OpenProjectCount; ++n)
            v.push_back(SlotCode(n));
        return v;
    }
};

TEST_F(ProjSlotFolder, TreeDropsOpenIntoTheNextSlotAndButtonDropsClose) {
    vyn::SlotCodes.Clear();
    for (const char* c : {"P1", "P2", "P3", "P4"})
        OpenByTree(c);
    EXPECT_EQ(OpenSlots(), (std::vector<std::string>{"P1", "P2", "P3", "P4"}));
    EXPECT_EQ(IniValue("X_MAXPROJ"), "4");
    EXPECT_EQ(IniValue("X_CODE4"), "P4");
    EXPECT_TRUE(msgs_.texts().empty());

    OpenByTree("P2");
    EXPECT_EQ(msgs_.texts().back(), "동일 프로젝트가 존재합니다.");
    OpenByTree("NONE");
    EXPECT_EQ(msgs_.texts().back(), "선택하신 프로젝트는 없는 프로젝트입니다.");
    OpenByTree("PX");
    // The message pads the code to ten characters: "PX" and eight blanks, then one more blank
    // before the path.
    EXPECT_EQ(msgs_.texts().back(), "프로젝트 [PX" + std::string(8, ' ') + " " +
                                        vyn::NormalizePath(".\\DATA\\PX") +
                                        "] (은)는\r\n사용할 수 없는 프로젝트입니다.");
    EXPECT_EQ(vyn::OpenProjectCount, 4);

    // Button 2 dropped on the tree: slots 3 and 4 move down.
    vyn::SelectedSlot = 2;
    ASSERT_TRUE(vyn::EditProjectSlot("P2", "", 'D'));
    vyn::CloseSlotProject();
    EXPECT_EQ(OpenSlots(), (std::vector<std::string>{"P1", "P3", "P4"}));
    EXPECT_EQ(Codes(), (std::vector<std::string>{"P1", "P3", "P4", "", "", "", ""}));
    EXPECT_EQ(IniValue("X_MAXPROJ"), "3");
    EXPECT_EQ(IniValue("X_CODE3"), "P4");
    // With three projects left, the keys from the fourth on must read empty, or P4 would stay
    // listed twice.
    for (const char* k : {"X_CODE4", "X_CODE5", "X_CODE6", "X_CODE7"})
        EXPECT_EQ(IniValue(k), "") << k;
}

TEST_F(ProjSlotFolder, TreeFromTheCategoryTableWithExpansionStates) {
    vyn::TVynTable& tree = vyn::SysTreeTable;
    ASSERT_TRUE(tree.Active());
    // A row links a parent to one child, with F_SEQ ordering the children of the same parent. A
    // failed ASSERT leaves only this lambda, not the test.
    auto add = [&](const std::string& parent, int seq, const std::string& own) {
        vyn::xbase::Table& t = tree.Data();
        ASSERT_TRUE(vyn::xbase::Done(t.Append()));
        ASSERT_EQ(t.PutString("F_CODE", parent), vyn::xbase::Status::Ok);
        ASSERT_EQ(t.PutDouble("F_SEQ", seq), vyn::xbase::Status::Ok);
        ASSERT_EQ(t.PutString("F_CODE1", own), vyn::xbase::Status::Ok);
        ASSERT_TRUE(vyn::xbase::Done(t.Commit()));
    };
    // Whatever rows the fresh table starts with, our categories come after them.
    const std::string root = vyn::ProjectTreeRootText();
    add(root, 90, "도로");
    add("도로", 20, "국도");
    add("도로", 10, "지방도");
    add("지방도", 10, "P1");
    add("국도", 10, "P2");
    add("국도", 20, "P3");
    vyn::TIniFile ini(vyn::WorkDir() / "ProjNode.ini");
    // Only this node gets a saved state; the others have none and are expected to come out
    // expanded.
    ini.WriteBool("NodeInfo", "국도", false);

    vyn::ProjTreeNode top;
    ASSERT_TRUE(vyn::BuildProjectTreeModel(tree, &ini, &top));
    EXPECT_EQ(top.text, "전체\\" + std::string(5, ' '));
    EXPECT_EQ(top.level, 0);
    ASSERT_FALSE(top.children.empty());
    const vyn::ProjTreeNode& road = top.children.back();
    EXPECT_EQ(vyn::Trim(road.text), "도로");
    ASSERT_EQ(road.children.size(), 2u);
    EXPECT_EQ(vyn::Trim(road.children[0].text), "지방도"); // Seq 10 before 20
    EXPECT_TRUE(road.children[0].expanded);
    EXPECT_EQ(vyn::Trim(road.children[1].text), "국도");
    EXPECT_FALSE(road.children[1].expanded);
    ASSERT_EQ(road.children[1].children.size(), 2u);
    // The root is level 0, 도로 1, 국도 2, and so P3 is 3.
    EXPECT_EQ(road.children[1].children[1].level, 3);
    EXPECT_EQ(vyn::Trim(road.children[1].children[1].own), "P3");
}

} // namespace
} // namespace vyntest
