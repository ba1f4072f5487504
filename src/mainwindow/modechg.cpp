/*
 * Turns a panel's reported grid state into a list of command names with their enabled state,
 * without touching a widget. ApplyModeRules first adds the names that depend on the memo panel or
 * the window count, then walks the fixed rule table and evaluates the column for the current mode.
 * A name whose rule is Keep is left out of the result, so the caller must treat a missing name as
 * "unchanged" and not as "disabled".
 */
#include "mainwindow/modechg.h"

namespace vyn {

namespace {

// The state of a name in one mode: S = rows selected, E = a cell edited.
enum class Rule { On, Off, IfS, IfNotS, IfE, IfNotE, Keep, Compare };

// All names of an entry share one outcome, so a command that must differ in either mode needs an
// entry of its own.
struct ModeRule {
    std::vector<const char*> names;
    Rule rowSelect; // in row-select mode
    Rule cellEdit;  // in cell-edit mode
};

// The table is built on the first call and shared afterwards. The first rule of an entry is for
// row-select mode, the second for cell-edit mode.
const std::vector<ModeRule>& Rules() {
    static const std::vector<ModeRule> rules = {
        {{"C_Sbt_Del"}, Rule::On, Rule::Off},
        {{"C_Sbt_Macro", "C_Sbt_NCodeChg", "C_Sbt_HCodeChg", "C_Sbt_ECodeChg", "C_Sbt_MaCodeChg",
          "C_Sbt_LaCodeChg", "C_Sbt_EqCodeChg", "C_Sbt_QCodeChg", "C_Sbt_NaeIlUpdate",
          "C_Sbt_ILUpdate", "c_sbt_jilupdate", "C_Sbt_MaIlUpdate", "C_Sbt_LaIlUpdate",
          "C_Sbt_EqIlUpdate", "c_sbt_qilupdate", "C_Spt_DanCopyMA", "C_Spt_DanCopyLA",
          "C_Spt_DanCopyEQ"},
         Rule::IfS,
         Rule::Off},
        {{"C_Sbt_NSCopy", "C_Sbt_IlSCopy", "C_Sbt_ESCopy", "C_Sbt_MSCopy", "C_Sbt_LSCopy",
          "C_Sbt_GSCopy", "C_Sbt_QSCopy"},
         Rule::IfNotS,
         Rule::Off},
        {{"C_Sbt_Pack", "C_Sbt_Calculate", "C_Sbt_UseList", "C_Sbt_Sort", "C_SpB_ReFresh",
          "C_SpB_History", "C_SpB_Filter", "C_Sbt_Report"},
         Rule::On,
         Rule::IfNotE},
        {{"C_Mni_EditDel"}, Rule::On, Rule::Off},
        {{"C_Mni_GitaMunja"}, Rule::Off, Rule::IfE},
        {{"C_Mni_ToolMacro"}, Rule::IfS, Rule::IfNotE},
        {{"C_Mni_ToolSubWin"}, Rule::On, Rule::On},
        {{"C_Mni_EditAdd", "C_Mni_EditFind", "C_Mni_ProjRightMove", "C_Mni_ProjLefttMove"},
         Rule::On,
         Rule::Keep},
        {{"C_Mni_ToolBigo"}, Rule::Compare, Rule::IfNotE},
        {{"C_Mni_MngProj",      "C_Mni_MngReport",      "C_Mni_Wonga",
          "C_Mni_Bid",          "C_Mni_EditMod",        "C_Mni_EditAllSelect",
          "C_Mni_EditCopy",     "C_Mni_EditPaste",      "C_Mni_EditMokView",
          "C_Mni_EditNaeView",  "C_Mni_EditAllMokView", "C_Mni_EditAllNaeView",
          "C_Mni_ToolRefresh",  "C_Mni_ToolHistory",    "C_Mni_ToolCalc",
          "C_Mni_ToolProjCalc", "C_Mni_ToolBOR",        "C_Mni_ToolBow",
          "C_ViewSort",         "C_ViewUseList",        "C_Mni_ViewBor",
          "C_Mni_ViewBow",      "C_Mni_Projinfo",       "C_Mni_ProjJung",
          "C_Mni_ProjSanVar",   "C_Mni_ProjPack",       "C_Mni_ProjSysPack"},
         Rule::On,
         Rule::IfNotE},
    };
    return rules;
}

} // namespace

ModeResult ApplyModeRules(const ModeReport& r) {
    ModeResult out;
    const bool s = r.selectCount > 0;
    const bool e = r.editing;
    const bool twoWindows = r.visibleWindows >= 2;
    out.enabled.emplace_back("C_Mni_MPrint", r.memoPanelVisible);
    out.compareModeOff = !twoWindows;
    for (const char* name : {"C_Sbt_NotRel", "C_Sbt_Rel"})
        out.enabled.emplace_back(name, twoWindows);
    // With rowSelect true and selectCount 3, "C_Sbt_Macro" (IfS) is on and "C_Sbt_NSCopy" (IfNotS)
    // is off; in cell-edit mode both are off whatever the count.
    for (const ModeRule& rule : Rules()) {
        bool on = false;
        switch (r.rowSelect ? rule.rowSelect : rule.cellEdit) {
        case Rule::On:
            on = true;
            break;
        case Rule::Off:
            on = false;
            break;
        case Rule::IfS:
            on = s;
            break;
        case Rule::IfNotS:
            on = !s;
            break;
        case Rule::IfE:
            on = e;
            break;
        case Rule::IfNotE:
            on = !e;
            break;
        case Rule::Compare:
            on = twoWindows;
            break;
        case Rule::Keep:
            // Continues the outer loop and so skips the append below; a break here would report
            // the names as disabled.
            continue;
        }
        for (const char* name : rule.names)
            out.enabled.emplace_back(name, on);
    }
    out.pressMoveButton = !r.rowSelect;
    // A count of 3 gives "선택:3"; with no selection the text stays empty.
    if (r.selectCount >= 1) out.selectionStatus = "선택:" + std::to_string(r.selectCount);
    return out;
}

} // namespace vyn
