// The auxiliary window's rules by caller mode, tag and job, as tables.

#include <gtest/gtest.h>

#include "auxwindows/subwinrules.h"
#include "core/codescheme.h"
#include "core/startup.h"

using namespace vyn;

namespace {

// Builds a bound state the way the window does, with an empty start key, so a table row needs just
// mode, opening job and tag. The slot is fixed at 2, which is why the picked keys expected further
// down begin with "2".
SubWinState State(int mode, int job, const char* tag = "") {
    SubWinState s;
    BindSubWin(s, "", tag, mode, job);
    s.SubCurSlot = 2;
    return s;
}

} // namespace

// In modes 2, 10 and 52 the first twelve characters of the key are the code and the rest is the
// sequence number: "A001" padded to twelve and then "20" gives kind "N" with sequence 20, while a
// key with no number after the code gives kind "M" and 0. Modes 1 and 20 hand the key back whole,
// "m12" even in its lower case, and leave code and kind empty.
TEST(SubWinRules, StartKeySplitByMode) {
    struct Case {
        int mode;
        const char* key;
        const char* start;
        const char* code;
        const char* kind;
        int seq;
    } cases[] = {
        {10, "A001           20", "A001        ", "A001        ", "N", 20},
        {10, "A001        ", "A001        ", "A001        ", "M", 0},
        {2, "H01            5", "H01         ", "H01         ", "N", 5},
        {52, "J1", "J1", "J1", "M", 0},
        {20, "A001           20", "A001           20", "", "", 0},
        {1, "m12", "m12", "", "", 0},
    };
    for (const Case& c : cases) {
        SubWinState s;
        // Starts from a value that no row expects, so a 0 afterwards proves that BindSubWin resets
        // the sequence number itself, also in the modes that do not split the key.
        s.SubStartSeq = 99;
        // The tag goes in as " su " and is expected as "SU" below: binding strips the blanks and
        // raises the case, and it does so in every mode of the table.
        EXPECT_EQ(BindSubWin(s, c.key, " su ", c.mode, ClassN), c.start) << c.mode << c.key;
        EXPECT_EQ(s.SubStartCode, c.code) << c.mode << c.key;
        EXPECT_EQ(s.SubStartKind, c.kind) << c.mode << c.key;
        EXPECT_EQ(s.SubStartSeq, c.seq) << c.mode << c.key;
        EXPECT_EQ(s.SubTag, "SU");
        EXPECT_EQ(s.SubCurJob, ClassN);
    }
}

// Modal and stay-on-top are opposites in all eight modes, so a window that does not block its
// caller stays above it. The project strip is missing just in modes 3 and 5.
TEST(SubWinRules, ModalityByMode) {
    struct Case {
        int mode;
        bool modal, onTop, byCode, strip;
    } cases[] = {{1, false, true, true, true},   {2, true, false, true, true},
                 {3, true, false, false, false}, {4, false, true, false, true},
                 {5, true, false, false, false}, {10, true, false, false, true},
                 {20, true, false, false, true}, {52, true, false, true, true}};
    for (const Case& c : cases) {
        const SubModeTraits t = TraitsOfMode(c.mode);
        EXPECT_EQ(t.modal, c.modal) << c.mode;
        EXPECT_EQ(t.stayOnTop, c.onTop) << c.mode;
        EXPECT_EQ(t.jobByCodeAtShow, c.byCode) << c.mode;
        // The strip is not a field of the mode traits; it is read from the button layout, so this
        // row also ties ButtonsOf to the same mode table.
        EXPECT_EQ(ButtonsOf(State(c.mode, ClassN), false).projectStrip, c.strip) << c.mode;
    }
}

// AllowedJob takes the job asked for and gives the job to show, or -1 to refuse. Modes 4, 5 and 52
// substitute a job instead: mode 5 opened for ClassN and asked for ClassH still shows ClassN. In
// mode 1 a window opened from ClassE refuses ClassN, ClassH and ClassQ but shows ClassM. ClassF is
// shown in modes 1 and 2 and refused in 3 and 10.
TEST(SubWinRules, JobsAllowedByModeAndOpeningJob) {
    struct Case {
        int mode, initJob, job, shown;
    } cases[] = {
        {20, ClassM, ClassL, -1}, // a material panel's caller sees materials only
        {20, ClassM, ClassM, ClassM}, {20, ClassQ, ClassN, -1},
        {4, ClassN, ClassN, ClassQ}, // mode 4 always shows take-offs
        {5, ClassN, ClassH, ClassN},  {52, ClassJ, ClassN, ClassJ},
        {1, ClassE, ClassN, -1},      {1, ClassE, ClassH, -1},
        {1, ClassE, ClassQ, -1},      {1, ClassE, ClassM, ClassM},
        {1, ClassN, ClassF, ClassF},  {2, ClassH, ClassF, ClassF},
        {10, ClassN, ClassF, -1},     {10, ClassN, ClassE, ClassE},
        {3, ClassQ, ClassF, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AllowedJob(State(c.mode, c.initJob), c.job), c.shown)
            << c.mode << "/" << c.initJob << "/" << c.job;
}

// The tag is looked at before the letters of the key. Under "JIB" the key M12 stays a plain list,
// of ClassN in mode 1 and ClassJ in mode 52, and under "SU" it leads to ClassQ. Without a tag the
// first letter chooses, in either case: G12 opens the ClassG pick list, "0101" goes to ClassN, and
// Q1 goes to ClassH, as an empty key does. A lone G changes nothing, since a number has to follow
// it.
TEST(SubWinRules, TypedKeyRoutes) {
    struct Case {
        const char* tag;
        int mode;
        const char* key;
        bool change, pickList;
        int job;
    } cases[] = {
        {"SU", 4, "M12", true, true, ClassQ},    {"JIB", 1, "M12", true, false, ClassN},
        {"JIB", 52, "M12", true, false, ClassJ}, {"", 1, "G", false, false, 0},
        {"", 1, "G12", true, true, ClassG},      {"", 1, "Q1", true, false, ClassH},
        {"", 1, "0101", true, false, ClassN},    {"", 1, "E01", true, false, ClassE},
        {"", 1, "f12", true, true, ClassF},      {"", 1, "l3", true, true, ClassL},
        {"", 1, "", true, false, ClassH},        {"", 52, "A1", true, false, ClassJ},
    };
    for (const Case& c : cases) {
        const JobRoute r = RouteOfKey(State(c.mode, ClassN, c.tag), c.key);
        EXPECT_EQ(r.change, c.change) << c.tag << c.key;
        // A route without a change carries no meaningful job or list, so the remaining columns of
        // such a row are not compared.
        if (!c.change) continue;
        EXPECT_EQ(r.pickList, c.pickList) << c.tag << c.key;
        EXPECT_EQ(r.job, c.job) << c.tag << c.key;
    }
}

// Under the "JIB" tag the keys tried here (Up, F4 and F6) do nothing, while without it F4 finds
// and Insert adds. Scrolling also has to say which grid moves: the item table for ClassN, the pick
// list for ClassM.
TEST(SubWinRules, ForwardedKeys) {
    struct Case {
        int job;
        const char* tag;
        SubKey key;
        SubAction action;
        bool pickList;
    } cases[] = {
        {ClassN, "", SubKey::Down, SubAction::ScrollDown, false},
        {ClassM, "", SubKey::PageUp, SubAction::PageUp, true},
        {ClassJ, "JIB", SubKey::Up, SubAction::None, false},
        {ClassN, "", SubKey::Enter, SubAction::Pick, false},
        {ClassN, "", SubKey::Escape, SubAction::Close, false},
        {ClassE, "", SubKey::F4, SubAction::Find, false},
        {ClassN, "JIB", SubKey::F4, SubAction::None, false},
        {ClassN, "", SubKey::Insert, SubAction::Add, false},
        {ClassN, "JIB", SubKey::F6, SubAction::None, false},
    };
    for (const Case& c : cases) {
        SubWinState s = State(1, ClassN, c.tag);
        // The state is opened for ClassN and then switched, because the route depends on the job
        // on show and not on the job the window was opened with.
        s.SubCurJob = c.job;
        const KeyRoute r = ForwardKeyRoute(s, c.key);
        EXPECT_EQ(r.action, c.action) << c.job << int(c.key);
        // The list flag matters just for actions that move a grid. For the others the pickList
        // column of the table is not read.
        if (r.action == SubAction::ScrollDown || r.action == SubAction::PageUp)
            EXPECT_EQ(r.pickList, c.pickList);
    }
}

// Visible and enabled are separate answers: in mode 1 the copy button is absent, while in mode 10
// it is there and merely greyed until the flag is set.
TEST(SubWinRules, Buttons) {
    const SubButtons m1 = ButtonsOf(State(1, ClassN), false);
    EXPECT_FALSE(m1.copy.visible);
    EXPECT_FALSE(m1.jib.visible);
    EXPECT_TRUE(m1.addIns.enabled);
    EXPECT_EQ(m1.addInsHint, "코드불러오기(ENTER)");
    EXPECT_TRUE(m1.jobs[BtnF].enabled);

    const SubButtons m2 = ButtonsOf(State(2, ClassH), false);
    EXPECT_TRUE(m2.jib.visible);
    EXPECT_FALSE(m2.jib.enabled);
    // Same state as m2 with the flag turned on. The flag alone enables the button, so it has to be
    // passed afresh each time the buttons are worked out.
    EXPECT_TRUE(ButtonsOf(State(2, ClassH), true).jib.enabled);

    const SubButtons m10 = ButtonsOf(State(10, ClassN), true);
    EXPECT_TRUE(m10.addIns.enabled && m10.copy.enabled);
    EXPECT_FALSE(m10.jobs[BtnF].enabled);
    EXPECT_FALSE(ButtonsOf(State(10, ClassN), false).copy.enabled);

    const SubButtons m20 = ButtonsOf(State(20, ClassM), true);
    EXPECT_TRUE(m20.copy.enabled);
    EXPECT_FALSE(m20.addIns.enabled);
    // Mode 20 opened for ClassM leaves BtnM as the one usable button among those checked. This has
    // to agree with AllowedJob, which refuses ClassL for the same mode and opening job.
    for (int b : {BtnN, BtnH, BtnE, BtnL, BtnG, BtnQ, BtnF, BtnJF})
        EXPECT_FALSE(m20.jobs[size_t(b)].enabled) << b;
    EXPECT_TRUE(m20.jobs[BtnM].enabled);

    const SubButtons m4 = ButtonsOf(State(4, ClassN, "SU"), false);
    // Walks every job button, so a button added to the enumeration must stay disabled in mode 4
    // unless it is BtnQ.
    for (int b = 0; b < SubJobButtonCount; ++b)
        EXPECT_EQ(m4.jobs[size_t(b)].enabled, b == BtnQ) << b;

    const SubButtons m52 = ButtonsOf(State(52, ClassJ, "S"), false);
    EXPECT_EQ(m52.firstCaption, "집계장");
    EXPECT_FALSE(m52.filter.visible);
    EXPECT_FALSE(m52.add.visible);
    // In mode 52 these buttons are hidden rather than disabled, unlike in mode 20, where they stay
    // in place and are greyed.
    for (int b : {BtnQ, BtnH, BtnE, BtnM, BtnL, BtnG, BtnF})
        EXPECT_FALSE(m52.jobs[size_t(b)].visible) << b;
    EXPECT_TRUE(m52.jobs[BtnN].visible);
}

TEST(SubWinRules, PopupMenus) {
    // Flattens a menu to its captions and marks disabled items with "(off)", so one comparison
    // covers text, order, separators and enabled state. A separator must itself count as enabled,
    // or it would read "-(off)".
    auto captions = [](const std::vector<PopupItem>& m) {
        std::vector<std::string> v;
        for (const PopupItem& i : m)
            v.push_back(i.caption + (i.enabled ? "" : "(off)"));
        return v;
    };
    using V = std::vector<std::string>;
    // Mode 52 keeps the four tree items but disables them, whereas mode 10 below offers them
    // enabled for the same flags.
    EXPECT_EQ(captions(PopupOf(State(52, ClassJ, "S"), true, true, true, true)),
              (V{"합계공식", "-", "산출근거 보기", "내역접기(off)", "하위내역보기(off)",
                 "모든내역접기(off)", "모든내역펼치기(off)", "-"}));
    EXPECT_EQ(captions(PopupOf(State(10, ClassN), true, true, true, true)),
              (V{"추 가", "후삽입", "-", "조건선택", "-", "복사하기", "찾기", "산출근거 보기", "-",
                 "내역접기", "하위내역보기", "모든내역접기", "모든내역펼치기", "-", "이전작업전환",
                 "화면전환", "-", "프로젝트 오른쪽 이동", "프로젝트 왼쪽 이동"}));
    // Mode 1: the pick item picks while nothing is selected; no copy item,
    // no condition select, and no tree items over the pick list.
    EXPECT_EQ(captions(PopupOf(State(1, ClassN), true, false, false, true)),
              (V{"추 가", "코드불러오기", "-", "조건선택(off)", "-", "찾기", "산출근거 보기", "-",
                 "이전작업전환", "화면전환", "-", "프로젝트 오른쪽 이동", "프로젝트 왼쪽 이동"}));
    // Just the third flag differs between this menu and the one two lines down, and it turns the
    // second item from loading a code into the sum formula. Mode 2 writes the caption with a
    // space, mode 1 without; the comparison is exact.
    const auto m2 = PopupOf(State(2, ClassH, "S"), true, true, false, true);
    EXPECT_EQ(m2[1].caption, "코드 불러오기");
    EXPECT_EQ(PopupOf(State(2, ClassH, "S"), true, true, true, true)[1].caption, "합계공식");
    EXPECT_EQ(m2[1].shortcut, "Ctrl+Ins");
    // With the first flag off there is no menu at all, not a menu of disabled items.
    EXPECT_TRUE(PopupOf(State(1, ClassN), false, false, false, true).empty());
    // Without row-select mode "추 가" is off.
    EXPECT_FALSE(PopupOf(State(20, ClassM), true, false, false, false)[0].enabled);
}

// The verdict depends on how the window was opened. Mode 5 refuses, mode 1 toggles detail lines
// but not list rows, and mode 10 toggles list rows too. In a mode 2 memo the start key decides, as
// the two states below show.
TEST(SubWinRules, WhichRowsMayBeSelected) {
    SubWinState lineMemo = State(2, ClassH, "S");
    BindSubWin(lineMemo, "H01           30", "S", 2, ClassH);
    SubWinState itemMemo = State(2, ClassH, "S");
    BindSubWin(itemMemo, "H01", "S", 2, ClassH);
    struct Case {
        // Held by value, so each row owns its state and lineMemo can serve several rows.
        const SubWinState s;
        bool list;
        const char* code;
        int seq;
        SelectVerdict v;
    } cases[] = {
        {State(5, ClassN), false, "A1", 10, SelectVerdict::Refuse},
        {State(1, ClassN), true, "A1", 0, SelectVerdict::Refuse},
        {State(1, ClassN), false, "A1", 10, SelectVerdict::Toggle},
        {State(10, ClassN), true, "A1", 0, SelectVerdict::Toggle},
        {itemMemo, false, "H01", 10, SelectVerdict::Refuse},
        {lineMemo, true, "H01", 0, SelectVerdict::Refuse},
        {lineMemo, false, "H01", 20, SelectVerdict::Toggle},
        {lineMemo, false, "H01", 30, SelectVerdict::RefuseWithMessage},
        {lineMemo, false, "H02", 10, SelectVerdict::RefuseWithMessage},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectionVerdict(c.s, c.list, c.code, c.seq), c.v)
            << c.s.SubCallMode << c.code << c.seq;
}

TEST(SubWinRules, SelectionKeepsTheOrderOfSelection) {
    // The selection lives in globals shared by every test in the program, so it is emptied before
    // use and again at the end.
    ClearSelection();
    const std::string a = MakeSelectKey(1, 0, "A30", 20), b = MakeSelectKey(1, 0, "A10", 10),
                      c = MakeSelectKey(1, 0, "A20");
    // A key is slot, class digit, the code padded to twelve and the sequence right-aligned in
    // five: "A30" is followed by nine blanks of padding and three more before "20". Without a
    // sequence the key ends after the padded code.
    EXPECT_EQ(a, "10A30" + std::string(12, ' ') + "20");
    EXPECT_EQ(c, "10A20         ");
    for (const std::string& k : {a, b, c})
        EXPECT_TRUE(ToggleSelection(k));
    // Two containers hold the same keys: SubSelectOrder in the order they were chosen (A30, A10,
    // A20), SubSelectList sorted (A10, A20, A30). Every change has to keep both in step.
    EXPECT_EQ(SubSelectOrder, (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(SubSelectList.items, (std::vector<std::string>{b, c, a}));
    // A second toggle removes the key and returns false. The other keys keep their order.
    EXPECT_FALSE(ToggleSelection(b));
    EXPECT_EQ(SubSelectOrder, (std::vector<std::string>{a, c}));
    // The key c is already selected, so it is neither doubled nor moved; b was dropped just before
    // and now goes to the end.
    AddKeysToSelection({c, b});
    EXPECT_EQ(SubSelectOrder, (std::vector<std::string>{a, c, b}));
    EXPECT_TRUE(IsSelected(b));
    ClearSelection();
    EXPECT_TRUE(SubSelectList.items.empty() && SubSelectOrder.empty());
}

// In modes 1, 10 and 20 the key is slot 2, a class digit and the code padded to twelve, so H01 of
// ClassH becomes "21" and the padded code. Mode 5 returns the bare code, with the sequence for a
// detail line. In mode 2 with tag "S" the result is text for a formula: G123 becomes "G123.MLE", a
// material stays "M123", and a detail line gives the code in its fourth value, "E55.MLE".
TEST(SubWinRules, PickedKeys) {
    struct Case {
        int mode;
        const char* tag;
        int initJob, job;
        PickRow row;
        const char* key; // nullptr: nothing picked
        int jobAfter;
    } cases[] = {
        // A detail line hands back its own item (mode 1 and 10), in mode 5
        // the line itself.
        {1, "", ClassN, ClassN, {"FILE1", "A001", 30, "M1"}, "20A001        ", ClassN},
        {10, "", ClassN, ClassH, {"FILE2", "H01", 0, ""}, "21H01         ", ClassH},
        {5, "", ClassN, ClassN, {"FILE1", "A001", 30, "M1"}, "A001           30", ClassN},
        {5, "", ClassN, ClassN, {"FILE2", "A001", 0, ""}, "A001", ClassN},
        {1, "", ClassE, ClassM, {"JLME", "M77", 0, ""}, "28M77         ", ClassJlme},
        {20, "", ClassM, ClassM, {"MCODE", "M12", 0, ""}, "23M12         ", ClassM},
        {2, "S", ClassH, ClassG, {"GCODE", "G123  ", 0, ""}, "G123.MLE", ClassG},
        {2, "S", ClassH, ClassM, {"MCODE", "M123", 0, ""}, "M123", ClassM},
        {2, "S", ClassH, ClassF, {"FILE2F", "F12", 0, ""}, "F12.MLE", ClassF},
        {2, "S", ClassH, ClassQ, {"QCODE", "Q1", 0, ""}, "", ClassQ},
        {2, "S", ClassH, ClassH, {"FILE1", "H01", 10, "E55 "}, "E55.MLE", ClassH},
        {52, "S", ClassJ, ClassJ, {"FILE2", "J1", 0, ""}, "", ClassJ},
        {1, "", ClassN, ClassN, {"", "", 0, ""}, nullptr, ClassN},
    };
    for (const Case& c : cases) {
        SubWinState s = State(c.mode, c.initJob, c.tag);
        s.SubCurJob = c.job;
        const bool picked = PickedKeyOf(s, c.row);
        // An empty expected key still counts as a pick; just nullptr, the row with no mark and no
        // code, means that nothing was picked.
        EXPECT_EQ(picked, c.key != nullptr) << c.mode << c.row.code;
        EXPECT_EQ(s.SubPicked, picked);
        if (c.key) EXPECT_EQ(s.SubPickedKey, c.key) << c.mode << c.row.code;
        // Picking may change the current job: a JLME row picked while ClassM is on show moves the
        // state to ClassJlme, and the digit in the key follows it.
        EXPECT_EQ(s.SubCurJob, c.jobAfter) << c.mode << c.row.code;
    }
}

// A row needs content before Enter can take it. After that one of three things is enough: the user
// moved to it, nothing but blanks was typed, or the typed text equals the code apart from case and
// outer blanks. A prefix does not do: "M2" fails against M203 unless the user moved.
TEST(SubWinRules, EnterTakesTheRowOnlyForTheTypedCodeOrAMove) {
    // Fills mark and code alone and leaves the rest at its defaults, since the rule is tested on
    // these two.
    auto row = [](const char* mark, const char* code) {
        PickRow r;
        r.mark = mark;
        r.code = code;
        return r;
    };
    struct Case {
        PickRow row;
        const char* typed;
        bool moved;
        bool takes;
    } cases[] = {
        {row("MCODE", "M203        "), "M203", false, true},
        {row("MCODE", "M203"), "m203 ", false, true},
        {row("MCODE", "M203"), "M205", false, false}, // the nearest row is another code
        {row("MCODE", "M203"), "M2", false, false},
        {row("MCODE", "M203"), "M2", true, true}, // the user went there
        {row("", ""), "L777", false, false},      // an empty table
        {row("", ""), "L777", true, false},
        {row("FILE2", "A10"), "A10", false, true},
        // nothing typed (opened by F2 on an empty cell): the row shown is meant
        {row("MCODE", "M203"), "", false, true},
        {row("MCODE", "M203"), " ", false, true},
        {row("", ""), "", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnterTakesRow(c.row, c.typed, c.moved), c.takes) << c.typed << " " << c.moved;
}
