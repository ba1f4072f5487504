// The category tree: every operation writes SYSTREE.DBF at once; the cases
// compare the rows (parent, order, name) after it.

#include "projects/projtree.h"

#include "core/wholerun.h"
#include "platform/cp949.h"
#include "projects/projarchive.h"
#include "projects_fixture.h"
#include "runfailures.h"
#include "support/fulldisk.h"
#include "support/runfaults.h"
#include "support/runstops.h"

namespace vyntest {
namespace {

using vyn::TProjectTree;
using Rows = std::vector<std::string>;

class ProjTreeTest : public ProjectsTest {
public:
    // The seed rows plus two projects under 소분류 and an empty minor
    // category 교량 under 토목.
    void SetUp() override {
        ProjectsTest::SetUp();
        AddTreeRow("소분류", 10, "P1");
        AddTreeRow("소분류", 20, "P2");
        AddTreeRow("토목", 10, "교량");
    }
    int Node(const std::string& name) {
        TProjectTree t(vyn::SysTreeTable);
        t.Rebuild();
        return t.FindByName(name);
    }
};

TEST_F(ProjTreeTest, OperationsWriteRowsAndOrders) {
    struct Case {
        const char* what;
        std::function<bool(TProjectTree&, ProjTreeTest&)> op;
        Rows rows; // rows whose parent is listed in `parents`, index order
        std::vector<std::string> parents;
    };
    const std::vector<Case> cases = {
        {"new category on the root comes first",
         [](TProjectTree& t, ProjTreeTest& f) { return t.AddCategory(0) == "default1"; },
         {"전체\\|10|default1", "전체\\|20|대분류", "전체\\|30|토목"},
         {"전체\\"}},
        {"project into a minor category comes first",
         [](TProjectTree& t, ProjTreeTest& f) {
             return t.InsertProject(t.FindByName("소분류"), "P3");
         },
         {"소분류|10|P3", "소분류|20|P1", "소분류|30|P2"},
         {"소분류"}},
        {"project after a project",
         [](TProjectTree& t, ProjTreeTest& f) { return t.InsertProject(t.FindByName("P1"), "P3"); },
         {"소분류|10|P1", "소분류|20|P3", "소분류|40|P2"},
         {"소분류"}},
        {"project dropped on its own minor category becomes first",
         [](TProjectTree& t, ProjTreeTest& f) {
             return t.Move(t.FindByName("P2"), t.FindByName("소분류"));
         },
         {"소분류|10|P2", "소분류|20|P1"},
         {"소분류"}},
        {"project dropped on a project elsewhere follows it",
         [](TProjectTree& t, ProjTreeTest& f) {
             f.AddTreeRow("교량", 10, "B1");
             f.AddTreeRow("교량", 20, "B2");
             t.Rebuild();
             return t.Move(t.FindByName("P1"), t.FindByName("B1"));
         },
         {"교량|10|B1", "교량|20|P1", "교량|30|B2", "소분류|20|P2"},
         {"교량", "소분류"}},
        {"minor category dropped on a major one becomes its first child",
         [](TProjectTree& t, ProjTreeTest& f) {
             return t.Move(t.FindByName("소분류"), t.FindByName("토목"));
         },
         {"토목|10|소분류", "토목|20|교량"},
         {"토목", "대분류"}},
        {"project dropped two levels up changes nothing",
         [](TProjectTree& t, ProjTreeTest& f) {
             return !t.Move(t.FindByName("P1"), t.FindByName("토목"));
         },
         {"소분류|10|P1", "소분류|20|P2"},
         {"소분류"}},
        {"renamed category keeps its children",
         [](TProjectTree& t, ProjTreeTest& f) {
             return t.ChangeCode(t.FindByName("소분류"), "도로") ==
                    TProjectTree::RenameResult::Accepted;
         },
         {"대분류|10|도로", "도로|10|P1", "도로|20|P2"},
         {"대분류", "도로", "소분류"}},
        {"empty category deleted, one with children kept",
         [](TProjectTree& t, ProjTreeTest& f) {
             return t.DeleteCategory(t.FindByName("교량")) &&
                    !t.DeleteCategory(t.FindByName("소분류"));
         },
         {"대분류|10|소분류"},
         {"토목", "대분류"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        TProjectTree tree(vyn::SysTreeTable);
        tree.Rebuild();
        EXPECT_TRUE(c.op(tree, *this));
        Rows got;
        for (const std::string& row : TreeRows())
            for (const std::string& p : c.parents)
                if (row.rfind(p + "|", 0) == 0) got.push_back(row);
        EXPECT_EQ(got, c.rows);
    }
}

TEST_F(ProjTreeTest, RenameRefusals) {
    struct Case {
        const char* node;
        std::string text;
        TProjectTree::RenameResult result;
        std::string message;
    };
    AddTreeRow("토목", 20, "ABC");
    const std::vector<Case> cases = {
        {"ABC", "abc", TProjectTree::RenameResult::Duplicate, "동일한 코드가 존재합니다."},
        {"교량", "대분류", TProjectTree::RenameResult::Duplicate, "동일한 코드가 존재합니다."},
        {"교량", "ABCDEFGHIJK", TProjectTree::RenameResult::TooLong,
         "코드명은 10자를 넘길 수 없습니다."},
        {"교량", "  ", TProjectTree::RenameResult::Blank, "코드명을 입력하세요."},
        {"P1", "X", TProjectTree::RenameResult::NotAllowed, ""},
    };
    const Rows before = TreeRows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TProjectTree tree(vyn::SysTreeTable);
        tree.Rebuild();
        const auto r = tree.ChangeCode(tree.FindByName(c.node), c.text);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(TProjectTree::RenameMessage(r), c.message);
    }
    EXPECT_EQ(TreeRows(), before);
}

// Each write of each change refused in turn: the change answers not done,
// says and keeps the file that failed, and leaves every row as it found
// them, in the program and at the next open; no blank row is left behind. A
// step that stores into the table's mapping, which no full disk refuses,
// leaves the change done and whole.
TEST_F(ProjTreeTest, ARefusedWriteStopsTheChangeAndNamesTheFile) {
    struct Case {
        const char* what;
        std::function<bool(TProjectTree&)> op; // done
    };
    using Result = TProjectTree::RenameResult;
    const std::vector<Case> cases = {
        {"new category", [](TProjectTree& t) { return !t.AddCategory(0).empty(); }},
        {"project after a project",
         [](TProjectTree& t) { return t.InsertProject(t.FindByName("P1"), "P3"); }},
        {"move",
         [](TProjectTree& t) { return t.Move(t.FindByName("소분류"), t.FindByName("토목")); }},
        {"rename",
         [](TProjectTree& t) {
             return t.ChangeCode(t.FindByName("소분류"), "도로") == Result::Accepted;
         }},
        {"delete", [](TProjectTree& t) { return t.DeleteCategory(t.FindByName("교량")); }},
        {"reorganise", [](TProjectTree& t) { return t.Reorganise(vyn::SysProjTable); }},
    };
    // A project the tree does not list, and one it lists twice.
    const auto fresh = [&] {
        Reset();
        Register("P5", ".\\DATA\\P5");
        AddTreeRow("소분류", 30, "P1");
    };
    const auto reopened = [&] {
        vyn::CloseSystemTables();
        vyn::StartingUp = true;
        EXPECT_TRUE(vyn::OpenSystemEnvironment());
        vyn::StartingUp = false;
        return TreeRows();
    };
    int failed = 0;
    for (const Case& c : cases) {
        int writes = 0;
        Rows before, after;
        {
            fresh();
            before = TreeRows();
            TProjectTree tree(vyn::SysTreeTable);
            tree.Rebuild();
            FailedWriteFor count("SYSTREE.DBF", 0);
            ASSERT_TRUE(c.op(tree)) << c.what;
            writes = count.Steps();
            after = TreeRows();
        }
        ASSERT_GT(writes, 0) << c.what;
        for (int nth = 1; nth <= writes; ++nth) {
            SCOPED_TRACE(std::string(c.what) + ", write " + std::to_string(nth));
            fresh();
            TProjectTree tree(vyn::SysTreeTable);
            tree.Rebuild();
            bool done = true, refused = false;
            const size_t shown = msgs.shown().size();
            {
                FailedWriteFor refuse("SYSTREE.DBF", nth);
                done = c.op(tree);
                refused = refuse.Refused();
            }
            if (!refused) continue;
            const Rows now = TreeRows();
            for (const std::string& row : now)
                EXPECT_FALSE(row.ends_with("|")) << row;
            if (done) {
                EXPECT_EQ(now, after);
                EXPECT_EQ(reopened(), after);
                continue;
            }
            ++failed;
            EXPECT_NE(vyn::UpperAscii(tree.Fault()).find("SYSTREE.DBF\r"), std::string::npos)
                << tree.Fault();
            std::string said;
            for (size_t i = shown; i < msgs.shown().size(); ++i)
                said += msgs.shown()[i].text + "\n";
            EXPECT_NE(vyn::UpperAscii(said).find("SYSTREE.DBF\r"), std::string::npos) << said;
            EXPECT_EQ(now, before) << said;
            EXPECT_EQ(reopened(), before);
        }
    }
    EXPECT_GT(failed, 0);
}

TEST_F(ProjTreeTest, NewCategoryTakesFirstFreeNumber) {
    AddTreeRow("토목", 30, "DEFAULT1");
    TProjectTree tree(vyn::SysTreeTable);
    tree.Rebuild();
    EXPECT_EQ(tree.AddCategory(tree.FindByName("토목")), "default2");
    EXPECT_EQ(tree.Node(tree.Node(tree.FindByName("토목")).children.front()).name, "default2");
}

TEST_F(ProjTreeTest, RowsOutsideTheRootChainAreNotShown) {
    AddTreeRow("없는분류", 10, "P9");
    TProjectTree tree(vyn::SysTreeTable);
    tree.Rebuild();
    EXPECT_EQ(tree.FindByName("P9"), -1);
    EXPECT_EQ(tree.Node(0).name, "전체\\");
}

TEST_F(ProjTreeTest, ReorganiseAddsUnlistedProjectsAndDropsDuplicates) {
    Register("P1", ".\\DATA\\P1");
    Register("P5", ".\\DATA\\P5");
    AddTreeRow("소분류", 30, "P1"); // P1 twice in one category
    TProjectTree tree(vyn::SysTreeTable);
    int steps = 0;
    ASSERT_TRUE(tree.Reorganise(vyn::SysProjTable, [&] { ++steps; }));
    EXPECT_EQ(steps, 2);
    Rows minor;
    for (const std::string& r : TreeRows())
        if (r.rfind("소분류|", 0) == 0) minor.push_back(r);
    EXPECT_EQ(minor, (Rows{"소분류|20|P2", "소분류|30|P1", "소분류|40|P5"}));
}

TEST_F(ProjTreeTest, ReorganiseNeedsAMinorCategory) {
    vyn::TVynTable& t = vyn::SysTreeTable;
    for (t.GoTop(); !t.Eof(); t.Skip())
        if (vyn::Trim(t.Data().GetString("F_CODE")) == "대분류" ||
            vyn::Trim(t.Data().GetString("F_CODE")) == "토목") {
            ASSERT_EQ(t.Data().Delete(), vyn::xbase::Status::Ok);
            ASSERT_EQ(t.Data().Commit(), vyn::xbase::Status::Ok);
        }
    const Rows before = TreeRows();
    TProjectTree tree(vyn::SysTreeTable);
    EXPECT_FALSE(tree.Reorganise(vyn::SysProjTable));
    EXPECT_EQ(TreeRows(), before);
}

TEST_F(ProjTreeTest, NodeStateRoundTripWithHangulCaptions) {
    vyn::NodeState s;
    s.expanded = {{"전체\\", true}, {"대분류", false}, {"토목", true}};
    s.current = "소분류";
    vyn::WriteNodeState(s);
    const vyn::NodeState back = vyn::ReadNodeState();
    EXPECT_EQ(back.expanded, s.expanded);
    EXPECT_EQ(back.current, "소분류");
    EXPECT_FALSE(back.IsExpanded("대분류"));
    EXPECT_TRUE(back.IsExpanded("교량")); // no key: expanded
}

// The changes that rewrite several rows (and the deletion of a project's
// entries, its register row with its tree row), stopped anywhere: killed at
// every step, cut by a power loss at every point (opened as after a
// restart) and failed at every sync and write, the next open finds the tree
// and the register as before the change or as after it, never a node
// naming a parent or an order that no longer stands.
enum class TreeRun { NewCategory, InsertProject, Move, Rename, Reorganise, DeleteEntries };
const char* TreeRunName(TreeRun r) {
    static const char* names[] = {"NewCategory", "InsertProject", "Move",
                                  "Rename",      "Reorganise",    "DeleteEntries"};
    return names[int(r)];
}

class TreeRunStops : public InMemoryFolders,
                     public ProjectsTest,
                     public ::testing::WithParamInterface<TreeRun> {
protected:
    Files before_;
    std::string old_, new_;

    void SetUp() override {
        ProjectsTest::SetUp();
        AddTreeRow("소분류", 10, "P1");
        AddTreeRow("소분류", 20, "P2");
        AddTreeRow("소분류", 30, "P1"); // listed twice
        AddTreeRow("토목", 10, "교량");
        Register("P2", ".\\DATA\\P2");
        Register("P5", ".\\DATA\\P5"); // not listed
        old_ = State();
        Close();
        before_ = ReadFolder(home.path());
        ASSERT_TRUE(Open());
        ASSERT_TRUE(Go());
        new_ = State();
        ASSERT_NE(new_, old_);
        Restart();
    }
    void TearDown() override {
        vyn::xbase::SetWriteStepHook(nullptr);
        vyn::xbase::FailSyncsForTests(0);
        ProjectsTest::TearDown();
    }
    bool Open() {
        vyn::StartingUp = true;
        const bool ok = vyn::OpenSystemEnvironment();
        vyn::StartingUp = false;
        return ok;
    }
    void Close() {
        vyn::FreeProjectSlots();
        vyn::CloseSystemTables();
    }
    // The program folder's own files as `files` hold them (its subfolders
    // stay).
    void Put(const Files& files) {
        for (const auto& e : fs::directory_iterator(home.path()))
            if (e.is_regular_file()) fs::remove(e.path());
        for (const auto& [name, bytes] : files)
            WriteBytes(home.path() / name, bytes);
    }
    void Restart() {
        Close();
        Put(before_);
        ASSERT_TRUE(Open());
    }
    bool Go() {
        using Result = TProjectTree::RenameResult;
        TProjectTree t(vyn::SysTreeTable);
        t.Rebuild();
        switch (GetParam()) {
        case TreeRun::NewCategory: // renumbers the root's children, adds one
            return t.AddCategory(0) == "default1";
        case TreeRun::InsertProject: // renumbers the ones after, adds one
            return t.InsertProject(t.FindByName("P1"), "P3");
        case TreeRun::Move: // a branch under another parent, its siblings renumbered
            return t.Move(t.FindByName("소분류"), t.FindByName("토목"));
        case TreeRun::Rename: // a category and the parent of its children
            return t.ChangeCode(t.FindByName("소분류"), "도로") == Result::Accepted;
        case TreeRun::Reorganise: // adds one, drops a duplicate
            return t.Reorganise(vyn::SysProjTable);
        case TreeRun::DeleteEntries: // the register row and the tree row
            return vyn::DropProjectRows("P2");
        }
        return false;
    }
    // The rows; a blank one (which no node shows and the next change takes
    // as its spare) is what a kill in the making of a spare leaves.
    std::string State() {
        std::string s;
        for (const std::string& r : TreeRows())
            if (r != "|0|") s += r + "\n";
        s += "--\n";
        for (const std::string& r : RegisterRows())
            s += r + "\n";
        return s;
    }
    std::string Found() {
        const std::string now = State();
        return now == old_ ? "old" : now == new_ ? "new" : now;
    }
};

TEST_P(TreeRunStops, KilledAtAnyStepTheNextOpenFindsTheOldTreeOrTheNew) {
    const StopTally t = KillAtEveryStep([&] { Restart(), Close(); }, [&] { return Open(); },
                                        [&] { Go(); }, [&] { return Found(); });
    t.Print("tree change killed");
    EXPECT_GT(t.states, 2);
    EXPECT_EQ(t.neither, 0) << t.first;
}

TEST_P(TreeRunStops, CutAtAnyPointTheNextOpenFindsTheOldTreeOrTheNew) {
    const StopTally t = CutAtEveryPoint(
        home.path(), [&] { return Go(); }, [&] { Close(); }, [&] { return Open(); },
        [&] { return Found(); }, [&](const Files& state) { Put(state); });
    t.Print("tree change cut");
    EXPECT_GT(t.states, 2);
    EXPECT_EQ(t.neither, 0) << t.first;
}

// Every sync failed in turn (EIO, then ENOSPC) and every write of the
// tree's files refused in turn: never done, said with the file, and the old
// tree stands (or the new one, when only an index failed after the tables
// were written), in the program and at the next open.
TEST_P(TreeRunStops, AFailedSyncOrWriteIsSaidAndTheTreeStandsWhole) {
    RunFaults r;
    r.restart = [&] { Restart(); };
    r.run = [&] { return Go(); };
    r.found = [&]() -> std::string {
        const std::string here = Found();
        Close();
        if (!Open()) return "not opened";
        const std::string next = Found();
        return here == next ? here : here + " / next open: " + next;
    };
    r.files = {"SYSTREE.DBF", "SYSTREE.RJ$", "SYSTREE.CDX", "SYSPROJ.DBF", vyn::kRunBackName};
    r.whole = true;
    const RunFaultTally t = CheckEveryFailure(
        r, msgs, "tree change", [] {}, [] {});
    EXPECT_EQ(t.Faults(), 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, TreeRunStops,
                         ::testing::Values(TreeRun::NewCategory, TreeRun::InsertProject,
                                           TreeRun::Move, TreeRun::Rename, TreeRun::Reorganise,
                                           TreeRun::DeleteEntries),
                         [](const ::testing::TestParamInfo<TreeRun>& i) {
                             return std::string(TreeRunName(i.param));
                         });

} // namespace
} // namespace vyntest
