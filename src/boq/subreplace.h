#pragma once
// Child-code replacement: every detail line of a scope whose child code is
// the old code gets the new one with the new child's name (its leading dots
// kept), size and facility code, and its kind fields reset when the kind
// changes; memo references of the scope follow. No code is renamed.
//
// The dialog TFm_SubReplace (boq/gui/subreplacedlg.h) is a thin form over
// this state.

#include <cstdint>
#include <string>
#include <vector>

namespace vyn {

class TProjInfo;

// The scopes in list order.
enum SubReplaceScope : int {
    ReplaceInProject = 1,  // "프로젝트전체": bill, unit-price analysis, equipment cost
    ReplaceInBill = 2,     // "내 역 서"
    ReplaceInAnalysis = 3, // "일위대가"
    ReplaceInEquipment = 4,
    ReplaceInCurrentItem = 5, // the dialog's class, the item of the current line
};
// The scope list's entries, scope 1 first.
const std::vector<std::string>& SubReplaceScopeNames();

struct TSubReplaceState {
    TProjInfo* project = nullptr;
    int codeClass = 0;
    int detailIndex = 0, listIndex = 1;
    uint32_t lineRec = 0; // the detail line current at the init call
    int done = 0;
    // "TABLE record" of each row whose memo could not be read (left as it
    // was).
    std::vector<std::string> unreadMemos;
};

// Stores the project and class and remembers the current detail line; true.
bool InitSubReplace(TSubReplaceState& s, TProjInfo& project, int codeClass);
// The child code of the remembered line, trimmed (the code proposed).
std::string SubReplaceProposedCode(TSubReplaceState& s);
// "F_DES F_SIZE" of the code's row (resources, formulas, list items); blank
// for a blank code, the lump-sum code "G" or a code no table holds.
std::string SubReplaceDescription(TProjInfo& project, const std::string& code);
// OK: both codes upper-cased and trimmed. Blank codes and equal codes are
// refused with a warning, a new code no table holds is asked about; false
// then (the dialog stays open). Otherwise the scope is walked, done := 1,
// true. The detail table is left on the remembered line either way.
bool RunSubReplace(TSubReplaceState& s, int scope, const std::string& oldText,
                   const std::string& newText);

} // namespace vyn
