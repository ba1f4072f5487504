// The slot strip: select, release, insert and move as a table over the
// seven entries; closing the manager opens the strip and writes SYSPROJ.INI.

#include "projects/slotstrip.h"

#include "platform/inifile.h"
#include "projects_fixture.h"

namespace vyntest {
namespace {

using Strip = std::array<std::string, vyn::ProjSlotCount>;

// Each case gets its own TManagerSlots, with the codes set straight into ManagerSlotCodes. No
// project is opened, so the table checks only the order of the codes, the answer and the warning.
TEST(SlotStrip, Operations) {
    struct Case {
        const char* what;
        Strip before;
        std::function<bool(vyn::TManagerSlots&)> op;
        bool changed;
        // Compared whole, also for a refused operation, which must leave every slot as it was.
        Strip after;
        // Empty for a case that must stay quiet; otherwise the first text shown, which must come
        // as a warning.
        std::string message;
    };
    // One place is free here and none in seven, so the same Select succeeds on the one and is
    // refused on the other.
    const Strip six = {"A", "B", "C", "D", "E", "F", ""};
    const Strip seven = {"A", "B", "C", "D", "E", "F", "G"};
    // Set_InfoProj takes the code of the slot dropped on, the project, and 'I' to insert or 'D' to
    // release. An insert pushes the later codes down: X on C in a full strip gives A B X C D E F,
    // and G falls out. With no slot code it takes the first empty place, slot 2 in the strip with
    // a gap. A move takes the code out first, so B onto E lands in slot 5 while C, D and E each go
    // up one.
    const std::vector<Case> cases = {
        {"select fills slot 7",
         six,
         [](auto& s) { return s.Select("X"); },
         true,
         {"A", "B", "C", "D", "E", "F", "X"},
         ""},
        {"select into a full strip", seven, [](auto& s) { return s.Select("X"); }, false, seven,
         "더이상 등록할 수 없습니다."},
        {"drop on slot 7 replaces it",
         seven,
         [](auto& s) { return s.Set_InfoProj("G", "X", 'I'); },
         true,
         {"A", "B", "C", "D", "E", "F", "X"},
         ""},
        {"drop on slot 3 pushes slot 7 out",
         seven,
         [](auto& s) { return s.Set_InfoProj("C", "X", 'I'); },
         true,
         {"A", "B", "X", "C", "D", "E", "F"},
         ""},
        {"a project already in the strip", six,
         [](auto& s) { return s.Set_InfoProj("A", "D", 'I'); }, false, six,
         "동일 프로젝트가 존재합니다."},
        {"release closes the gap",
         six,
         [](auto& s) { return s.Set_InfoProj({}, "B", 'D'); },
         true,
         {"A", "C", "D", "E", "F", "", ""},
         ""},
        {"release of a code in no slot", six, [](auto& s) { return s.Set_InfoProj({}, "Q", 'D'); },
         false, six, ""},
        {"double click on slot 4 makes it first",
         seven,
         [](auto& s) { return s.MakeFirst("D"); },
         true,
         {"D", "A", "B", "C", "E", "F", "G"},
         ""},
        {"slot 2 dragged onto slot 5",
         seven,
         [](auto& s) { return s.MoveProj("B", "E"); },
         true,
         {"A", "C", "D", "E", "B", "F", "G"},
         ""},
        {"slot 5 dragged onto slot 2",
         seven,
         [](auto& s) { return s.MoveProj("E", "B"); },
         true,
         {"A", "E", "B", "C", "D", "F", "G"},
         ""},
        {"a gap left by the slots: the first free place",
         {"A", "", "", "", "", "", "G"},
         [](auto& s) { return s.Set_InfoProj({}, "X", 'I'); },
         true,
         {"A", "X", "", "", "", "", "G"},
         ""},
        {"a renamed project keeps its slot",
         six,
         [](auto& s) { return s.Rename("C", "C2"); },
         true,
         {"A", "B", "C2", "D", "E", "F", ""},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The slots are not handed this object, so it must exist before the operation runs to
        // catch what they say.
        vyn::ScriptedMessages msgs;
        vyn::TManagerSlots s;
        s.ManagerSlotCodes = c.before;
        EXPECT_EQ(c.op(s), c.changed);
        EXPECT_EQ(s.ManagerSlotCodes, c.after);
        const auto texts = msgs.texts();
        // front() on an empty list is undefined, so silence is turned into the empty text that the
        // quiet cases expect.
        EXPECT_EQ(texts.empty() ? std::string() : texts.front(), c.message);
        if (!c.message.empty()) EXPECT_EQ(msgs.shown().front().kind, vyn::MsgKind::Warning);
    }
}

// A project about to be deleted: asked about by its slot, closed on Yes and
// put back into the same slot when it stays after all.
TEST(SlotStrip, ClosedForADeletionAndPutBack) {
    struct Case {
        const char* what;
        Strip before;
        const char* code;
        // None means that no question may come, so no answer is queued.
        vyn::MsgButton answer;
        // What CloseForDeletion answers: 0 for a code in no slot, -1 when the user says No,
        // otherwise the slot closed, counted from 1.
        int slot;
        Strip closed;
    };
    const Strip three = {"A", "B", "C", "", "", "", ""};
    const std::vector<Case> cases = {
        {"in no slot: nothing asked", three, "Q", vyn::MsgButton::None, 0, three},
        {"kept", three, "B", vyn::MsgButton::No, -1, three},
        {"closed from the middle",
         three,
         "B",
         vyn::MsgButton::Yes,
         2,
         {"A", "C", "", "", "", "", ""}},
        {"closed from the end", three, "C", vyn::MsgButton::Yes, 3, {"A", "B", "", "", "", "", ""}},
        {"slot 7 of a strip with a gap",
         {"A", "", "", "", "", "", "G"},
         "G",
         vyn::MsgButton::Yes,
         7,
         {"A", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vyn::ScriptedMessages msgs;
        // Queued ahead, because the question is asked and answered inside CloseForDeletion.
        if (c.answer != vyn::MsgButton::None) msgs.QueueAnswer(c.answer);
        vyn::TManagerSlots s;
        s.ManagerSlotCodes = c.before;
        EXPECT_EQ(s.CloseForDeletion(c.code), c.slot);
        EXPECT_EQ(s.ManagerSlotCodes, c.closed);
        if (c.slot == 0) {
            EXPECT_TRUE(msgs.texts().empty());
            continue;
        }
        ASSERT_EQ(msgs.texts().size(), 1u);
        // The question names the slot even when the answer is No, but -1 does not tell which one.
        // The 2 is where B stands in the "kept" case; another refused case with its code elsewhere
        // would need its own number.
        EXPECT_EQ(msgs.texts()[0],
                  "[" + std::string(c.code) + "] 프로젝트는 " +
                      std::to_string(c.slot < 0 ? 2 : c.slot) +
                      "번 슬롯에 열려 있습니다.\n\n프로젝트를 닫고 삭제하시겠습니까?");
        if (c.slot > 0) {
            // PutBack must undo the closing exactly: with A C left, B at slot 2 pushes C back to
            // 3. G returns to slot 7 although slot 2 is free.
            EXPECT_TRUE(s.PutBack(c.code, c.slot));
            EXPECT_EQ(s.ManagerSlotCodes, c.before);
            EXPECT_FALSE(s.PutBack(c.code, c.slot)); // there already
        }
    }
}

class SlotStripClose : public ProjectsTest {};

// P1 goes from project slot 1 into the strip, P2 is added behind it and then made first, and
// GiveBack opens both in that new order.
TEST_F(SlotStripClose, TakeOverClosesSlotsAndGiveBackOpensAndRecords) {
    AddProject("P1");
    AddProject("P2");
    ASSERT_TRUE(vyn::SetProject(1, "P1"));
    vyn::TManagerSlots s;
    s.TakeOver();
    EXPECT_EQ(s.ManagerSlotCodes[0], "P1");
    // Taking over also empties the project slot itself, so until GiveBack the strip alone holds
    // the order.
    EXPECT_TRUE(vyn::Trim(vyn::ProjSlot(1)->Code).empty());
    EXPECT_FALSE(vyn::ProjSlot(1)->Active);
    ASSERT_TRUE(s.Select("P2"));
    ASSERT_TRUE(s.MakeFirst("P2"));
    s.GiveBack();
    EXPECT_EQ(vyn::Trim(vyn::ProjSlot(1)->Code), "P2");
    EXPECT_EQ(vyn::Trim(vyn::ProjSlot(2)->Code), "P1");
    EXPECT_EQ(vyn::OpenProjectCount, 2);
    // Opened only after GiveBack, which writes the values read here.
    vyn::TIniFile ini(vyn::WorkDir() / "SYSPROJ.INI");
    // The count is of the projects open, not of the seven places, and the X_CODE keys are numbered
    // from 1 like the slots.
    EXPECT_EQ(ini.ReadString("SYSPROJ", "X_MAXPROJ", ""), "2");
    EXPECT_EQ(vyn::Trim(ini.ReadString("SYSPROJ", "X_CODE1", "")), "P2");
    EXPECT_EQ(vyn::Trim(ini.ReadString("SYSPROJ", "X_CODE2", "")), "P1");
}

} // namespace
} // namespace vyntest
