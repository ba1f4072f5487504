/*
 * Keeps the project tree as rows of one table, in which a row holds its parent's name (F_CODE),
 * its place among its siblings (F_SEQ) and its own name (F_CODE1), and mirrors it in nodes_ as a
 * depth-first list with the root at index 0. An edit clears fault_, checks the node and its level,
 * obtains spare rows if it adds any, does its writes inside one Change and then calls Rebuild, so
 * node indexes from before an edit must not be used after it. The first refused write stays in
 * fault_ for the message. The functions at the end store the tree's expansion state and the
 * manager window's geometry in ini files.
 */
#include "projects/projtree.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "core/catalog.h"
#include "core/projservices.h"
#include "core/rowwrite.h"
#include "core/utils.h"
#include "core/variant.h"
#include "core/vyntable.h"
#include "core/wholerun.h"
#include "panellayer/chamjo.h"
#include "platform/cp949.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "xbase/status.h"
#include "xbase/table.h"

namespace vyn {

namespace {

// The form used where case and outer blanks do not count. Parent links are not compared this way:
// RowsOf and Rebuild match the parent name exactly.
std::string Key(std::string_view s) {
    return UpperAscii(Trim(s));
}

} // namespace

// No rows are read here; Rebuild has to run before node indexes mean anything.
TProjectTree::TProjectTree(TVynTable& tree) : table_(tree) {}

std::string TProjectTree::Caption(const TreeNode& n) {
    return Trim(n.name);
}

// Returns a snapshot of the live rows in the table's first order. Callers rewrite rows while
// walking the result, which is possible because they no longer depend on the table's position.
// They also rely on siblings arriving in sequence, as InsertProject does when it takes the first
// later row as the next sibling.
std::vector<TProjectTree::Row> TProjectTree::ReadRows() {
    std::vector<Row> rows;
    if (!table_.Active()) return rows;
    table_.SetOrder(1);
    xbase::Table& t = table_.Data();
    const int fCode = t.FieldIndex("F_CODE");
    const int fSeq = t.FieldIndex("F_SEQ");
    const int fCode1 = t.FieldIndex("F_CODE1");
    for (table_.GoTop(); !table_.Eof(); table_.Skip()) {
        if (t.Deleted()) continue;
        rows.push_back(
            {table_.RecNo(), t.GetTrimmed(fCode), t.GetTrimmed(fCode1), int(t.GetInteger(fSeq))});
    }
    return rows;
}

std::vector<TProjectTree::Row> TProjectTree::RowsOf(const std::string& parent) {
    std::vector<Row> out;
    for (Row& r : ReadRows())
        if (r.parent == TrimRight(parent)) out.push_back(std::move(r));
    return out;
}

// Returns false in every case, so a failing step can record its fault and leave in one expression.
// Only the first fault is kept: later ones tend to follow from it and would hide the cause.
bool TProjectTree::Refused(std::string fault) {
    if (fault_.empty()) fault_ = std::move(fault);
    return false;
}

// Runs the writes as one unit: if they report false, the run is abandoned and the fault shown,
// with an extra line when the old state could not be put back. The writes must therefore return
// false on any refusal, since that result alone decides between abandoning and committing.
bool TProjectTree::Change(const std::function<bool()>& writes) {
    fault_.clear();
    // Inside a caller's run (one that changes the register too): part of
    // it; the caller's run says a failure and writes the run out.
    if (table_.Active() && table_.Data().InWholeRun()) return writes();
    WholeRun whole({&table_});
    if (!whole.Ok()) // said by the hold
        return Refused(TableFaultText(table_, xbase::Status::LockFailed));
    if (!writes()) {
        const bool back = whole.Abandon();
        ShowMessage(MsgKind::Error, fault_ + (back ? "" : std::string("\r") + kRunNotBackText));
        return false;
    }
    // The writes can all succeed and the run still fail when written out; the fault then names the
    // file the run reports, or the table's own path if it reports none.
    if (whole.Commit()) return true;
    // Said by the run, naming the file.
    const std::string failed = whole.FailedFile().empty() ? table_.Path() : whole.FailedFile();
    return Refused(PathText(std::filesystem::path(failed)) + "\r" +
                   xbase::StatusText(xbase::Status::IoError));
}

// The engine's own result is checked so that a record that cannot be reached becomes a fault, and
// the caller never writes to whichever row was current before.
bool TProjectTree::GoRow(uint32_t recno) {
    if (!table_.Active()) return Refused(TableFaultText(table_, xbase::Status::NotOpen));
    const xbase::Status s = table_.Engine().Go(recno);
    return xbase::Done(s) || Refused(DropRow(table_, s));
}

// A null pointer leaves that field as it is, so a move, a renumbering and a rename can share this
// method. The puts are gathered and judged together by the commit.
bool TProjectTree::SetRow(uint32_t recno, const std::string* parent, const int* seq,
                          const std::string* name) {
    if (!GoRow(recno)) return false;
    xbase::Table& t = table_.Data();
    RowPuts put;
    if (parent) put(t.PutString("F_CODE", *parent));
    if (seq) put(t.PutInteger("F_SEQ", *seq));
    if (name) put(t.PutString("F_CODE1", *name));
    const xbase::Status s = put.Commit(t);
    return xbase::Done(s) || Refused(DropRow(table_, s));
}

// Finds n rows for FillRow to use: first deleted rows or rows with both names blank, then newly
// appended ones. Callers run it before Change, so the appending is not part of the run opened
// there; if the change then fails, the rows are still deleted and are found again next time.
// fault_ must be empty on entry, because an empty fault_ is what counts as success at the end.
bool TProjectTree::SpareRows(size_t n, std::vector<uint32_t>& rows) {
    rows.clear();
    if (n == 0) return true;
    if (!table_.Active()) {
        Refused(TableFaultText(table_, xbase::Status::NotOpen));
        ShowMessage(MsgKind::Error, fault_);
        return false;
    }
    xbase::Table& t = table_.Data();
    const int fCode = t.FieldIndex("F_CODE");
    const int fCode1 = t.FieldIndex("F_CODE1");
    for (uint32_t r = 1; r <= t.PhysicalCount() && rows.size() < n; ++r)
        if (xbase::Done(t.Go(r)) &&
            (t.Deleted() || (IsBlank(t.GetString(fCode)) && IsBlank(t.GetString(fCode1)))))
            rows.push_back(r);
    while (rows.size() < n) {
        xbase::Status s = t.Append();
        if (!xbase::Done(s)) {
            Refused(DropRow(table_, s));
            break;
        }
        rows.push_back(t.RecNo());
        // A new row is marked deleted at once and stays so until FillRow recalls it, so ReadRows
        // does not see an empty entry in the meantime.
        s = t.Delete();
        if (xbase::Done(s)) s = t.Commit();
        if (!xbase::Done(s)) {
            Refused(TableFaultText(table_, s));
            DropFailedRow(t, true);
            break;
        }
    }
    if (fault_.empty()) return true;
    ShowMessage(MsgKind::Error, fault_);
    // A failed sync leaves the table refusing every later one until it is
    // closed: opened again, as the next open finds it.
    xbase::Ignore(table_.Reopen()); // a table that does not open again is said by the next change
    return false;
}

// Turns a spare row into a live one. F_BIGO is emptied because a reused row may still hold text
// from its former entry, and the recall belongs to the same commit as the new values.
bool TProjectTree::FillRow(uint32_t recno, const std::string& parent, int seq,
                           const std::string& name) {
    if (!GoRow(recno)) return false;
    xbase::Table& t = table_.Data();
    RowPuts put;
    put(t.PutString("F_CODE", parent));
    put(t.PutInteger("F_SEQ", seq));
    put(t.PutString("F_CODE1", name));
    put(t.PutString("F_BIGO", ""));
    put(t.Recall());
    const xbase::Status s = put.Commit(t);
    return xbase::Done(s) || Refused(DropRow(table_, s));
}

bool TProjectTree::DeleteRow(uint32_t recno) {
    if (!GoRow(recno)) return false;
    std::string fault = DeleteRowOf(table_);
    return fault.empty() || Refused(std::move(fault));
}

// Gives the rows new sequence numbers in the order of the vector, not of the table: three rows
// with first 20 and step 10 become 20, 30 and 40. It stops at the first refused row and leaves
// undoing the earlier ones to the enclosing run.
bool TProjectTree::Renumber(const std::vector<Row>& rows, int first, int step) {
    int seq = first;
    for (const Row& r : rows) {
        if (!SetRow(r.recno, nullptr, &seq, nullptr)) return false;
        seq += step;
    }
    return true;
}

void TProjectTree::Rebuild() {
    nodes_.clear();
    const std::vector<Row> rows = ReadRows();
    // The keys are views into the strings of rows and the values point at its elements, so rows
    // must stay unchanged while this map is in use.
    std::unordered_map<std::string_view, std::vector<const Row*>> byParent;
    for (const Row& r : rows)
        byParent[r.parent].push_back(&r);
    nodes_.reserve(rows.size() + 1);

    TreeNode root;
    root.name = TreeRootName;
    root.seq = 10;
    nodes_.push_back(root);
    // Depth first: a node's children follow it before its next sibling.
    std::function<void(int)> addChildren = [&](int parentIndex) {
        // Nodes are reached by index because the push_back below can move the whole vector, which
        // would leave a reference to the parent dangling.
        const int level = nodes_[size_t(parentIndex)].level + 1;
        // The depth limit also ends the recursion for a row that names itself or one of its
        // ancestors as parent.
        if (level > LevelProject) return;
        auto it = byParent.find(nodes_[size_t(parentIndex)].name);
        // Children are found only by walking down from the root, so a row whose parent name leads
        // to no node gets no node of its own.
        if (it == byParent.end()) return;
        for (const Row* r : it->second) {
            TreeNode n;
            n.parent = r->parent;
            n.seq = r->seq;
            n.name = r->name;
            n.level = level;
            n.parentIndex = parentIndex;
            n.recno = r->recno;
            nodes_.push_back(std::move(n));
            const int me = int(nodes_.size()) - 1;
            nodes_[size_t(parentIndex)].children.push_back(me);
            addChildren(me);
        }
    };
    addChildren(0);
}

// A negative level searches all levels. The first match in depth-first order wins.
int TProjectTree::FindByName(const std::string& name, int level) const {
    const std::string k = Key(name);
    for (size_t i = 0; i < nodes_.size(); ++i)
        if ((level < 0 || nodes_[i].level == level) && Key(nodes_[i].name) == k) return int(i);
    return -1;
}

// Unlike FindByName, case counts here, and parent, sequence and name must all agree; only trailing
// blanks of the arguments are ignored.
int TProjectTree::FindExact(const std::string& parent, int seq, const std::string& name) const {
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].parent == TrimRight(parent) && nodes_[i].seq == seq &&
            nodes_[i].name == TrimRight(name))
            return int(i);
    return -1;
}

// Passing -1 starts at the root. The search does not wrap round to the beginning, and a blank word
// is turned away first because an empty string would be found in every name.
int TProjectTree::FindAfter(int from, const std::string& word) const {
    const std::string w = Key(word);
    if (w.empty()) return -1;
    for (size_t i = size_t(std::max(from + 1, 0)); i < nodes_.size(); ++i)
        if (Key(nodes_[i].name).find(w) != std::string::npos) return int(i);
    return -1;
}

int TProjectTree::FirstMinor() const {
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].level == LevelMinor) return int(i);
    return -1;
}

// Adds a category as the first child of the root or of a major category and returns its name, or
// an empty string if nothing was added. The existing children are moved to 20, 30 and so on, which
// frees 10 for the new row.
std::string TProjectTree::AddCategory(int node) {
    fault_.clear();
    if (node < 0 || size_t(node) >= nodes_.size()) return {};
    const TreeNode at = nodes_[size_t(node)];
    if (at.level != LevelRoot && at.level != LevelMajor) return {};
    std::vector<Row> all = ReadRows();
    std::string name;
    // The number must be free in the whole tree, not just under this parent, because children
    // refer to a category by name alone. With default1 and default2 present, the new name is
    // default3.
    for (int n = 1; n <= 999 && name.empty(); ++n) {
        const std::string candidate = "DEFAULT" + std::to_string(n);
        if (std::none_of(all.begin(), all.end(),
                         [&](const Row& r) { return Key(r.name) == candidate; }))
            name = "default" + std::to_string(n);
    }
    if (name.empty()) return {};
    std::vector<uint32_t> spare;
    const bool ok =
        SpareRows(1, spare) && Change([&] {
            return Renumber(RowsOf(at.name), 20, 10) && FillRow(spare[0], at.name, 10, name);
        });
    Rebuild();
    return ok ? name : std::string();
}

// On a minor category the project becomes its first child; on a project it goes directly behind
// that one, under the same parent.
bool TProjectTree::InsertProject(int node, const std::string& codeIn) {
    fault_.clear();
    const std::string code = Trim(codeIn);
    if (code.empty() || node < 0 || size_t(node) >= nodes_.size()) return false;
    const TreeNode at = nodes_[size_t(node)];
    if (at.level != LevelMinor && at.level != LevelProject) return false;
    std::vector<uint32_t> spare;
    const bool ok =
        SpareRows(1, spare) && Change([&] {
            if (at.level == LevelMinor)
                return Renumber(RowsOf(at.name), 20, 10) && FillRow(spare[0], at.name, 10, code);
            std::vector<Row> after;
            for (Row& r : RowsOf(at.parent))
                if (r.seq > at.seq) after.push_back(std::move(r));
            // The new row takes the number of the next sibling and the later ones restart 20 above
            // it. After a project at 20 with followers at 30 and 40, the new row gets 30 and the
            // followers 50 and 60. With no follower the new row simply gets 30.
            const int c = after.empty() ? at.seq + 10 : after.front().seq;
            return Renumber(after, c + 20, 10) && FillRow(spare[0], at.parent, c, code);
        });
    Rebuild();
    return ok;
}

// Renames a major or minor category together with the rows that refer to it by name. Nothing is
// written until all the checks have passed.
TProjectTree::RenameResult TProjectTree::ChangeCode(int node, const std::string& newText) {
    fault_.clear();
    if (node < 0 || size_t(node) >= nodes_.size()) return RenameResult::Missing;
    const TreeNode at = nodes_[size_t(node)];
    if (at.level != LevelMajor && at.level != LevelMinor) return RenameResult::NotAllowed;
    // The length is counted in bytes and before trimming, so trailing blanks count towards the
    // limit.
    if (newText.size() > size_t(ProjCodeWidth)) return RenameResult::TooLong;
    if (IsBlank(newText)) return RenameResult::Blank;
    const std::string newName = TrimRight(newText);
    if (Key(at.name) == Trim(newText)) return RenameResult::Unchanged;
    const std::string newKey = Key(newName);
    const std::vector<Row> all = ReadRows();
    // Parent names are checked as well as row names: rows left under a parent that no longer
    // exists would otherwise become children of the renamed category.
    for (const Row& r : all)
        if (Key(r.parent) == newKey || Key(r.name) == newKey) return RenameResult::Duplicate;
    const Row* own = nullptr;
    for (const Row& r : all)
        if (r.parent == at.parent && r.seq == at.seq) {
            own = &r;
            break;
        }
    if (!own) return RenameResult::Missing;
    const uint32_t ownRec = own->recno;
    const bool ok = Change([&] {
        if (!SetRow(ownRec, nullptr, nullptr, &newName)) return false;
        // A blank old name would match every row with a blank parent or name, so only the
        // category's own row is changed then.
        if (IsBlank(at.name)) return true;
        // Children hold the old name in F_CODE and must follow in the same run, or they would drop
        // out of the tree at the next Rebuild. Further rows bearing the old name themselves are
        // renamed too.
        for (const Row& r : all) {
            if (r.recno == ownRec) continue;
            const bool parent = r.parent == at.name;
            const bool self = r.name == at.name;
            if ((parent || self) &&
                !SetRow(r.recno, parent ? &newName : nullptr, nullptr, self ? &newName : nullptr))
                return false;
        }
        return true;
    });
    Rebuild();
    return ok ? RenameResult::Accepted : RenameResult::Refused;
}

// Refused gives no text here because the failure is told where the write failed, or by the
// caller's run. Accepted, Unchanged and NotAllowed are silent as well.
std::string TProjectTree::RenameMessage(RenameResult result) {
    switch (result) {
    case RenameResult::TooLong:
        return "코드명은 10자를 넘길 수 없습니다.";
    case RenameResult::Blank:
        return "코드명을 입력하세요.";
    case RenameResult::Duplicate:
        return "동일한 코드가 존재합니다.";
    case RenameResult::Missing:
        return "프로젝트가 존재하지 않습니다.";
    default:
        return {};
    }
}

// Drops a node either onto a category one level above it, where it becomes the first child, or
// onto a node of its own level, where it lands directly behind it. The node's children need no
// writes, since they are linked by its name, which does not change.
bool TProjectTree::Move(int dragged, int target) {
    fault_.clear();
    if (dragged < 0 || target < 0 || dragged == target || size_t(dragged) >= nodes_.size() ||
        size_t(target) >= nodes_.size())
        return false;
    const TreeNode d = nodes_[size_t(dragged)];
    const TreeNode t = nodes_[size_t(target)];
    // A target without a name cannot take children, because the link to a parent is its name.
    if (IsBlank(t.name) || d.level == LevelRoot) return false;
    if (d.level != t.level + 1 && d.level != t.level) return false;
    const bool ok = Change([&] {
        if (d.level == t.level + 1) {
            // Sequence 0 sorts the moved row ahead of its new siblings, and the renumbering then
            // makes it 10 and the others 20, 30 and so on.
            const int zero = 0;
            return SetRow(d.recno, &t.name, &zero, nullptr) && Renumber(RowsOf(t.name), 10, 10);
        }
        // One above the target puts the row between it and the next sibling. Moving the row at 50
        // behind the one at 20 first gives it 21; the rows at 21, 30 and 40 then become 30, 40 and
        // 50.
        const int seq = t.seq + 1;
        if (!SetRow(d.recno, &t.parent, &seq, nullptr)) return false;
        std::vector<Row> after;
        for (Row& r : RowsOf(t.parent))
            if (r.seq > t.seq) after.push_back(std::move(r));
        return Renumber(after, t.seq + 10, 10);
    });
    Rebuild();
    return ok;
}

// Only a category without children can go, since its children would be left naming a parent that
// is gone. Index 0 is the root, which has no row to delete.
bool TProjectTree::DeleteCategory(int node) {
    fault_.clear();
    if (node <= 0 || size_t(node) >= nodes_.size()) return false;
    const TreeNode at = nodes_[size_t(node)];
    if (at.level == LevelProject || !at.children.empty()) return false;
    const bool ok = Change([&] { return DeleteRow(at.recno); });
    Rebuild();
    return ok;
}

// Works from the table rather than from nodes_, so it also finds an entry that is not reachable in
// the tree. False with no fault recorded means that no row has this name.
bool TProjectTree::DeleteProjectEntry(const std::string& code) {
    fault_.clear();
    const std::string k = Key(code);
    for (const Row& r : ReadRows())
        if (Key(r.name) == k) {
            const bool ok = Change([&] { return DeleteRow(r.recno); });
            Rebuild();
            return ok;
        }
    return false;
}

bool TProjectTree::RenameProject(const std::string& oldCode, const std::string& newCode) {
    fault_.clear();
    const std::string k = Key(oldCode);
    const std::string name = Trim(newCode);
    for (const Row& r : ReadRows())
        if (Key(r.name) == k) {
            const bool ok = Change([&] { return SetRow(r.recno, nullptr, nullptr, &name); });
            Rebuild();
            return ok;
        }
    return false;
}

// Brings the tree into line with the register: registered projects the tree does not show are
// added under the first minor category, then repeated entries under the same parent are dropped.
// Without a minor category nothing is done. The optional step callback is called once per register
// row.
bool TProjectTree::Reorganise(TVynTable& reg, const std::function<void()>& step) {
    fault_.clear();
    Rebuild();
    const int collect = FirstMinor();
    if (collect < 0) return false;
    // Copied because the Rebuild inside the change below replaces nodes_.
    const std::string collectName = nodes_[size_t(collect)].name;
    std::vector<std::string> shown;
    int last = 0;
    for (const TreeNode& n : nodes_) {
        if (n.level == LevelProject) shown.push_back(Key(n.name));
        if (n.parent == collectName && n.level == LevelProject) last = std::max(last, n.seq);
    }
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> missing;
    if (reg.Active()) {
        reg.SetOrder(1);
        for (reg.GoTop(); !reg.Eof(); reg.Skip()) {
            if (step) step();
            if (reg.Data().Deleted()) continue;
            const std::string code = Trim(reg.Data().GetString("F_CODE"));
            if (code.empty() || std::binary_search(shown.begin(), shown.end(), Key(code))) continue;
            missing.push_back(code);
            // Inserting in sorted position keeps the binary search valid and makes a code that
            // occurs twice in the register count as missing only once.
            shown.insert(std::upper_bound(shown.begin(), shown.end(), Key(code)), Key(code));
        }
    }
    // The missing projects added and the duplicates dropped in one change.
    std::vector<uint32_t> spare;
    const bool ok = SpareRows(missing.size(), spare) && Change([&] {
                        for (size_t i = 0; i < missing.size(); ++i) {
                            last += 10;
                            if (!FillRow(spare[i], collectName, last, missing[i])) return false;
                        }
                        // The list is read again inside the run, so the duplicate check covers the
                        // rows just added.
                        Rebuild();
                        struct Entry {
                            std::string key;
                            uint32_t recno;
                        };
                        // The key is the parent and name padded to 10 bytes each, then the
                        // sequence padded on the left so that text order follows number order.
                        // Duplicates thus become neighbours, lowest sequence first.
                        std::vector<Entry> entries;
                        for (const TreeNode& n : nodes_)
                            if (n.level == LevelProject)
                                entries.push_back({PadBytes(n.parent, 10) + PadBytes(n.name, 10) +
                                                       PadLeft(Variant(int64_t(n.seq)), SeqWidth),
                                                   n.recno});
                        std::sort(entries.begin(), entries.end(),
                                  [](const Entry& a, const Entry& b) { return a.key < b.key; });
                        // Comparing the first 20 bytes tests parent and name only. An entry equal
                        // to its successor is deleted, so of the same project at 10, 30 and 40
                        // only the one at 40 remains.
                        for (size_t i = 0; i + 1 < entries.size(); ++i)
                            if (entries[i].key.compare(0, 20, entries[i + 1].key, 0, 20) == 0 &&
                                !DeleteRow(entries[i].recno))
                                return false;
                        return true;
                    });
    Rebuild();
    return ok;
}

// Looks up the folder of each child in the register, which moves the register's current record.
// The folder stays empty for a child without a register row, as a category normally is, and for
// all children when the register is not open.
std::vector<TreeChildRow> TProjectTree::Children(int node, TVynTable& reg) const {
    std::vector<TreeChildRow> out;
    if (node < 0 || size_t(node) >= nodes_.size()) return out;
    for (int c : nodes_[size_t(node)].children) {
        TreeChildRow row{nodes_[size_t(c)].name, {}};
        if (reg.Active()) {
            reg.SetOrder(1);
            if (SeekExact(reg, PadRight(Variant(row.name), CodeWidth)))
                row.folder = TrimRight(reg.Data().GetString("F_LOC"));
        }
        out.push_back(std::move(row));
    }
    return out;
}

// ---- window state files ----

bool NodeState::IsExpanded(const std::string& caption) const {
    auto it = expanded.find(caption);
    return it == expanded.end() || it->second;
}

namespace {
std::filesystem::path NodeIniPath() {
    return WorkDir() / "ProjNode.ini";
}
} // namespace

// The section mixes two kinds of entry: CurNode holds the selected node, and every other key is a
// node caption with its expanded flag.
NodeState ReadNodeState() {
    NodeState s;
    TIniFile ini(NodeIniPath());
    for (const auto& [key, value] : ini.ReadSectionValues("NodeInfo")) {
        if (key == "CurNode")
            s.current = value;
        else
            s.expanded[key] = ini.ReadBool("NodeInfo", key, true);
    }
    return s;
}

bool WriteNodeState(const NodeState& state) {
    TIniFile ini(NodeIniPath());
    TIniSave save(ini);
    // The section is emptied first so that captions of renamed or deleted nodes do not linger in
    // the file.
    bool ok = ini.EraseSection("NodeInfo");
    // The write stands before "&& ok" so that it is still attempted after an earlier one failed;
    // the save is committed only if all of them succeeded.
    for (const auto& [key, value] : state.expanded)
        ok = ini.WriteBool("NodeInfo", key, value) && ok;
    ok = ini.WriteString("NodeInfo", "CurNode", state.current) && ok;
    return TellWindowPlaceSave(ok && save.Commit(), NodeIniPath());
}

// Each value falls back to its own default in d, so a partly filled section still gives a usable
// geometry. The values are matched to the members by position: height comes before width.
ManagerGeometry ReadManagerGeometry(const ManagerGeometry& d) {
    TIniFile ini(RetSizePath());
    return {ini.ReadInteger("SYSPROJ", "LEFT", d.left), ini.ReadInteger("SYSPROJ", "TOP", d.top),
            ini.ReadInteger("SYSPROJ", "HEIGHT", d.height),
            ini.ReadInteger("SYSPROJ", "WIDTH", d.width),
            ini.ReadInteger("SYSPROJ", "SEBU", d.sebu)};
}

// The section is not emptied here; just these five keys are replaced, and other entries in it
// stay.
bool WriteManagerGeometry(const ManagerGeometry& g) {
    TIniFile ini(RetSizePath());
    TIniSave save(ini);
    bool ok = ini.WriteInteger("SYSPROJ", "LEFT", g.left);
    ok = ini.WriteInteger("SYSPROJ", "TOP", g.top) && ok;
    ok = ini.WriteInteger("SYSPROJ", "HEIGHT", g.height) && ok;
    ok = ini.WriteInteger("SYSPROJ", "WIDTH", g.width) && ok;
    ok = ini.WriteInteger("SYSPROJ", "SEBU", g.sebu) && ok;
    return TellWindowPlaceSave(ok && save.Commit(), RetSizePath());
}

} // namespace vyn
