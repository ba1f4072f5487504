#pragma once
// The project category tree as data over SYSTREE.DBF: four levels (the root
// "전체\", major categories, minor categories, projects), each row naming its
// parent (F_CODE), its place among its siblings (F_SEQ) and itself
// (F_CODE1). Every change writes the table at once; the node list is then
// read again from the table, which stays the only truth.
//
// Each change is all or nothing (a WholeRun over the table): a refused
// write, a failed sync, a kill or a power cut leaves the table as the change
// found it (the next open takes back what a kill or a cut left). A failed
// change answers as not done (Move false, ChangeCode Refused, AddCategory
// "") and has said the file and the reason, which Fault() keeps. Inside a
// caller's run over the tree table (one that changes the project register
// with it) a change is part of that run: the caller's run says a failure
// and writes the run out.
//
// Names are CP949 and at most 10 bytes. Parent references compare blank-
// padded (as the index key does); searches by name compare trimmed and
// upper-cased.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vyn {

class TVynTable;

inline constexpr const char* TreeRootName = "전체\\";

enum TreeLevel : int { LevelRoot = 0, LevelMajor = 1, LevelMinor = 2, LevelProject = 3 };

struct TreeNode {
    std::string parent; // parent's name, trailing blanks cut
    int seq = 0;
    std::string name; // own name (project code on level 3), trailing blanks cut
    int level = LevelRoot;
    int parentIndex = -1;
    std::vector<int> children; // node indexes in index order
    uint32_t recno = 0;        // 0 for the root
};

// A child row as the children grid shows it.
struct TreeChildRow {
    std::string name;
    std::string folder; // the register's F_LOC of that code, blank when none
};

class TProjectTree {
public:
    explicit TProjectTree(TVynTable& tree);

    // Reads the table again: the root first, then depth first in index
    // order. Rows whose parent chain does not reach the root are left out.
    void Rebuild();
    const std::vector<TreeNode>& Nodes() const { return nodes_; }
    const TreeNode& Node(int index) const { return nodes_.at(size_t(index)); }

    // First node (tree order) with that name, trimmed and upper-cased;
    // level -1: any. -1 when none.
    int FindByName(const std::string& name, int level = -1) const;
    // The node with exactly this parent, order and name; -1 when none.
    int FindExact(const std::string& parent, int seq, const std::string& name) const;
    // First node after `from` (tree order) whose caption contains the word
    // (both trimmed, upper-cased); -1 when none.
    int FindAfter(int from, const std::string& word) const;
    // The first minor category in tree order; -1 when none.
    int FirstMinor() const;

    // A new category "defaultN" (first free N of 1..999) as the first child
    // of the root or a major category; its name ("" on another level).
    std::string AddCategory(int node);
    // A project entry: first child of a minor category, or right after a
    // project node. False on another level or for a blank code.
    bool InsertProject(int node, const std::string& code);

    enum class RenameResult {
        Accepted,
        Unchanged,
        TooLong,
        Blank,
        Duplicate,
        Missing,
        NotAllowed,
        Refused, // a write or sync failed (said; Fault() keeps which file and why)
    };
    // Renames a major or minor category; the children follow their parent.
    RenameResult ChangeCode(int node, const std::string& newName);
    static std::string RenameMessage(RenameResult result); // "" when accepted

    // Drag and drop of node `dragged` onto node `target`: one level below
    // the target it becomes the target's first child; on the same level it
    // follows the target. False when nothing changed.
    bool Move(int dragged, int target);

    // Deletes a category without children (its row only). False for the
    // root, a node with children or a project.
    bool DeleteCategory(int node);
    // Deletes the first row whose trimmed, upper-cased F_CODE1 is the code.
    bool DeleteProjectEntry(const std::string& code);
    // The first row whose F_CODE1 is oldCode (trimmed, upper-cased) takes
    // newCode.
    bool RenameProject(const std::string& oldCode, const std::string& newCode);

    // Every registered project no project node shows goes into the first
    // minor category; a project listed twice in one category keeps only its
    // entry with the highest order. step() is called once per register row.
    // False (nothing changed) when there is no minor category, and when a
    // write or a sync failed (Fault()).
    bool Reorganise(TVynTable& projectRegister, const std::function<void()>& step = {});

    // The children of a node with the register folder of each name.
    std::vector<TreeChildRow> Children(int node, TVynTable& projectRegister) const;

    // Caption used for expansion keys and CurNode: the trimmed name.
    static std::string Caption(const TreeNode& n);

    // The file and the reason of the failure the last change stopped at
    // (said already); empty when it stopped at none.
    const std::string& Fault() const { return fault_; }

private:
    struct Row {
        uint32_t recno;
        std::string parent, name;
        int seq;
    };
    std::vector<Row> ReadRows();
    std::vector<Row> RowsOf(const std::string& parent);
    // Runs `writes` as one change (see above); false when it failed.
    bool Change(const std::function<bool()>& writes);
    // The writes: false when the table refused, Fault() then naming it.
    [[nodiscard]] bool Renumber(const std::vector<Row>& rows, int first, int step);
    [[nodiscard]] bool SetRow(uint32_t recno, const std::string* parent, const int* seq,
                              const std::string* name);
    // `n` records for new rows, found or made before a change: a deleted
    // record or a blank one (which no node shows), else one appended blank
    // and deleted (a kill in between leaves a blank record, the next change's
    // spare). A change then appends nothing and is taken back whole. False
    // (said, Fault() set) when the table refuses the append.
    [[nodiscard]] bool SpareRows(size_t n, std::vector<uint32_t>& rows);
    // A spare record takes the row and is recalled.
    [[nodiscard]] bool FillRow(uint32_t recno, const std::string& parent, int seq,
                               const std::string& name);
    [[nodiscard]] bool DeleteRow(uint32_t recno);
    // Moves to the row; false (Fault() set) when that is refused.
    [[nodiscard]] bool GoRow(uint32_t recno);
    // Keeps the first fault of a change; always false.
    bool Refused(std::string fault);

    TVynTable& table_;
    std::vector<TreeNode> nodes_;
    std::string fault_;
};

// ---- window state files in the work folder ----
// Each save answers false when its file did not take it (told once a
// session: TellWindowPlaceSave); the window goes on.

// ProjNode.ini [NodeInfo]: one Boolean per node of levels 0..2 (key: the
// trimmed caption, true when expanded) and CurNode.
struct NodeState {
    std::map<std::string, bool> expanded;
    std::string current;
    bool IsExpanded(const std::string& caption) const; // default true
};
NodeState ReadNodeState();
bool WriteNodeState(const NodeState& state);

// SRetSize.ini [SYSPROJ]: LEFT, TOP, HEIGHT, WIDTH, SEBU.
struct ManagerGeometry {
    int left = 0, top = 0, height = 0, width = 0, sebu = 0;
};
ManagerGeometry ReadManagerGeometry(const ManagerGeometry& defaults);
bool WriteManagerGeometry(const ManagerGeometry& g);

} // namespace vyn
