/*
 * Keeps the list of project codes behind the slots in step with the open projects and SYSPROJ.INI,
 * and turns the category table into a tree of plain nodes. A change takes two steps:
 * EditProjectSlot alters SlotCodes in memory only, then OpenLastSlotProject or CloseSlotProject
 * opens or removes the project and brings list and file together. Slots are numbered from 1 and
 * filled without gaps, and codes are trimmed before they are compared.
 */
#include "mainwindow/projslots.h"

#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/mainglobals.h"
#include "platform/cp949.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

#include <filesystem>

namespace vyn {

int SelectedSlot = 0;

namespace {

const char* const kSection = "SYSPROJ";
const char* const kSlotLabels[] = {"⑴", "⑵", "⑶", "⑷", "⑸", "⑹", "⑺"};

std::string Trimmed(const std::string& s) {
    return Trim(s);
}

} // namespace

bool EditProjectSlot(const std::string& oldCode, const std::string& newCode, char mode) {
    const std::string oldT = Trimmed(oldCode);
    const std::string newT = Trimmed(newCode);
    const int last = SlotCodes.Last();
    if (mode == 'D') {
        if (oldT.empty()) {
            ShowMessage(MsgKind::Warning, "삭제할 프로젝트를 선택하십시요.");
            return false;
        }
        // Slot 1 can go only while slot 2 is filled, because the later codes move up into it.
        if (Trimmed(SlotCodes[2]).empty() && SelectedSlot == 1) {
            ShowMessage(MsgKind::Warning, "적어도 하나의 프로젝트는 있어야 합니다.");
            return false;
        }
        int at = 0;
        for (int n = 1; n <= last; ++n)
            if (Trimmed(SlotCodes[n]) == oldT) {
                at = n;
                break;
            }
        // A code that is not in the list changes nothing and shows no message.
        if (at == 0) return false;
        // Removing B from A, B, C finds at = 2, copies C into slot 2 and empties slot 3; without
        // the clear, C would stand twice.
        for (int n = at; n < last; ++n)
            SlotCodes[n] = SlotCodes[n + 1];
        SlotCodes[last].clear();
        return true;
    }
    if (mode == 'I') {
        if (newT.empty()) {
            ShowMessage(MsgKind::Warning, "삽입할 프로젝트를 선택하십시요.");
            return false;
        }
        // The list fills from the front, so a filled last slot means it is full; past this test
        // last + 1 stays within ProjSlotCount.
        if (!Trimmed(SlotCodes[ProjSlotCount]).empty()) {
            ShowMessage(MsgKind::Warning,
                        "프로젝트는 " + std::to_string(ProjSlotCount) + "개 까지만 가능합니다.");
            return false;
        }
        for (int n = 1; n <= ProjSlotCount; ++n)
            if (!Trimmed(SlotCodes[n]).empty() && Trimmed(SlotCodes[n]) == newT) {
                ShowMessage(MsgKind::Warning, "동일 프로젝트가 존재합니다.");
                return false;
            }
        SlotCodes[last + 1] = newT;
        return true;
    }
    return false;
}

bool CheckTreeProject(const std::string& code) {
    TVynTable& reg = SysProjTable;
    // The key is padded to 12 bytes for the exact search. A register that is not open gets the
    // same message as an unknown code.
    if (!reg.Active() || !SeekExact(reg, PadBytes(Trimmed(code), 12))) {
        ShowMessage(MsgKind::Error, "선택하신 프로젝트는 없는 프로젝트입니다.");
        return false;
    }
    const std::string fcode = reg.Data().GetString("F_CODE");
    const std::string folder = NormalizePath(reg.Data().GetString("F_LOC"));
    if (!folder.empty() && ProjectDirState(folder) == DirComplete) return true;
    ShowMessage(MsgKind::Error, "프로젝트 [" + fcode + " " + PathText(folder) +
                                    "] (은)는\r\n사용할 수 없는 프로젝트입니다.");
    return false;
}

bool SaveSlotIni() {
    return WriteSysProjCodes(SlotCodes.codes);
}

void ReadSlotCodesFromIni() {
    TIniFile ini{std::filesystem::path(SysProjIniPath())};
    for (int n = 1; n <= ProjSlotCount; ++n)
        SlotCodes[n] = Trimmed(ini.ReadString(kSection, "X_CODE" + std::to_string(n), ""));
}

bool OpenLastSlotProject() {
    int n = !Trimmed(SlotCodes[ProjSlotCount]).empty() ? ProjSlotCount : SlotCodes.Last();
    if (n < 1) return false;
    bool ok = SetProject(n, SlotCodes[n]);
    // The list is read back before it is written, so what the file holds after SetProject wins
    // over the code just inserted in memory.
    ReadSlotCodesFromIni();
    SaveSlotIni();
    return ok;
}

void CloseSlotProject() {
    if (SelectedSlot >= 1 && SelectedSlot <= OpenProjectCount) RemoveProjectSlot(SelectedSlot);
    // The reverse order of OpenLastSlotProject: here the edited list in memory counts, so it is
    // written before the read can replace it.
    SaveSlotIni();
    ReadSlotCodesFromIni();
}

std::string ProjectButtonCaption(int slot, const std::string& code) {
    if (slot < 1 || slot > ProjSlotCount || Trimmed(code).empty()) return {};
    return std::string(kSlotLabels[slot - 1]) + " " + Trimmed(code);
}

std::string CodeOfButtonCaption(const std::string& caption) {
    // The slot label is one double-byte character followed by a blank.
    if (caption.size() <= 3) return {};
    // "⑵ AB12" has 2 + 1 + 4 = 7 bytes in CP949; cutting the first 3 leaves "AB12".
    return Trimmed(caption.substr(3));
}

// ---- the project tree ----

std::string ProjectTreeRootText() {
    // The text takes 5 bytes in CP949, so 5 blanks follow.
    return PadBytes("전체\\", 10);
}

namespace {

struct TreeRow {
    std::string parent, seq, own;
};

// The rows whose F_CODE is the key, in tag order.
bool RowsUnder(TVynTable& tree, const std::string& key, std::vector<TreeRow>* rows) {
    rows->clear();
    // The soft seek lands on the first row not below the key, and the loop ends at the first other
    // parent. The whole field is compared, so the key must come padded to its width. Rows are
    // copied out because the nested calls in BuildProjectTreeModel move the same table.
    SeekSoft(tree, key);
    while (!tree.Eof()) {
        const std::string parent = tree.Data().GetString("F_CODE");
        if (parent != key) break;
        rows->push_back({parent, std::to_string(tree.Data().GetInteger("F_SEQ")),
                         tree.Data().GetString("F_CODE1")});
        if (!tree.Skip(1)) break;
    }
    return true;
}

// The state is looked up by the trimmed node text, so two categories with the same text share one
// state.
void SetExpansion(ProjTreeNode& node, const TIniFile* projNode) {
    node.expanded = projNode ? projNode->ReadBool("NodeInfo", Trimmed(node.text), true) : true;
}

} // namespace

bool BuildProjectTreeModel(TVynTable& tree, const TIniFile* projNode, ProjTreeNode* root) {
    *root = ProjTreeNode{};
    root->text = ProjectTreeRootText();
    root->seq = "10";
    root->own = root->text;
    bool ok = tree.Active();
    if (ok) {
        // Only the length of this blank string counts: it is the width of F_CODE, to which key()
        // pads each code.
        const std::string width = PadBytes("", tree.Data().GetString("F_CODE").size());
        auto key = [&](const std::string& code) { return PadBytes(code, width.size()); };
        tree.GoTop();
        std::vector<TreeRow> large, small, projects;
        RowsUnder(tree, key(root->text), &large);
        for (const TreeRow& l : large) {
            ProjTreeNode n1{l.own, 1, l.parent, l.seq, l.own, true, {}};
            RowsUnder(tree, key(l.own), &small);
            for (const TreeRow& s : small) {
                ProjTreeNode n2{s.own, 2, s.parent, s.seq, s.own, true, {}};
                RowsUnder(tree, key(s.own), &projects);
                for (const TreeRow& p : projects)
                    n2.children.push_back({p.own, 3, p.parent, p.seq, p.own, true, {}});
                SetExpansion(n2, projNode);
                n1.children.push_back(std::move(n2));
            }
            SetExpansion(n1, projNode);
            root->children.push_back(std::move(n1));
        }
        SetExpansion(*root, projNode);
    }
    if (SysProjTable.Active()) SysProjTable.Engine().ClearFilter();
    return ok;
}

} // namespace vyn
