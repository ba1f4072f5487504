#pragma once
// The main window's handling of the seven project slots behind its project
// buttons and its project tree, without widgets: the slot-code list edits,
// opening a project from the tree into the next free slot, closing a slot,
// SYSPROJ.INI, and the tree as data built from SYSTREE.DBF.

#include <string>
#include <vector>

namespace vyn {

class TIniFile;
class TVynTable;

// The slot being removed (set when a project button is dropped on the tree).
extern int SelectedSlot;

// Inserts ("I") a new code after the last filled entry of SlotCodes, or
// removes ("D") an old one, moving the later entries up. Refusals show their
// warning and answer false; nothing changes then.
bool EditProjectSlot(const std::string& oldCode, const std::string& newCode, char mode);

// Whether a code from the tree is a registered project whose folder holds
// all its tables (messages otherwise).
bool CheckTreeProject(const std::string& code);

// Writes SlotCodes and OpenProjectCount to SYSPROJ.INI [SYSPROJ]; false after
// the message "SYSPROJ.INI에 WRITE할 수 없습니다." with the file and why.
bool SaveSlotIni();
// Re-reads SlotCodes from SYSPROJ.INI X_CODE1..X_CODE7 (what a failed open
// left out is gone).
void ReadSlotCodesFromIni();

// After an insert: opens the last filled SlotCodes entry into its slot,
// re-reads SlotCodes, writes SYSPROJ.INI. True when the project opened.
bool OpenLastSlotProject();
// Closes the project of SelectedSlot; the later slots move down; SYSPROJ.INI
// and SlotCodes follow.
void CloseSlotProject();

// The caption of project button n (1..7): "⑴" … "⑺", a blank and the slot's
// code; empty for an empty slot. CP949.
std::string ProjectButtonCaption(int slot, const std::string& code);
// The code a caption shows (without its slot label and blank).
std::string CodeOfButtonCaption(const std::string& caption);

// ---- the project tree ----

struct ProjTreeNode {
    std::string text;   // as shown (CP949)
    int level = 0;      // 0 root, 1 large category, 2 small category, 3 project
    std::string parent; // F_CODE
    std::string seq;    // F_SEQ as text
    std::string own;    // F_CODE1
    bool expanded = true;
    std::vector<ProjTreeNode> children;
};

// "전체\" padded with blanks to 10.
std::string ProjectTreeRootText();

// Builds the tree from the category table (tag CODE: F_CODE + Seq) with the
// expansion states of ProjNode.ini [NodeInfo] (default expanded; null: all
// expanded). The project register's filter is cleared afterwards, also when
// building failed. False when the table cannot be walked.
bool BuildProjectTreeModel(TVynTable& tree, const TIniFile* projNode, ProjTreeNode* root);

} // namespace vyn
