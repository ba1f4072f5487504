/*
 * Loads a project's global variables from a table into one list, copies that list into a second
 * one, and hands either list to the shared evaluator. Both lists are process-wide, so the order of
 * calls matters: LoadSanVar fills the first, "G->M" snapshots it, and only then does "M->N" have
 * something current to send. Values keep their type letter along the way, which decides how the
 * evaluator stores them.
 */
#include "calc/calcvars.h"

#include "calc/vqmacro.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/startupcalc.h"
#include "core/utils.h"
#include "core/vyntable.h"

namespace vyn {

int MemoErrorCode = 0;
std::vector<TGlobalVar> GlobalVarList;
std::vector<TGlobalVar> SavedVarList;

double ValueNumber(const MacroValue& v) {
    switch (v.type) {
    case MacroType::Number:
    case MacroType::Date:
        return v.number;
    case MacroType::Integer:
        return v.integer;
    case MacroType::Logical:
        return v.logical ? 1 : 0;
    case MacroType::Text:
        return ValLeading(v.text);
    default:
        return 0;
    }
}

bool LoadSanVar(TProjInfo& project) {
    GlobalVarList.clear();
    const std::string folder = ProjectFolderOf(project);
    // A project with no folder or no such table counts as success, because the list was already
    // emptied above; the caller sees no variables rather than those of the last project.
    if (folder.empty() || FindFileNoCase(folder, "SANVAR.DBF").empty()) return true;
    TVynTable table;
    if (!table.OpenTable(folder, "SANVAR.DBF", "CDX")) return false;
    xbase::Table& data = table.Data();
    const int fVar = data.FieldIndex("F_VAR");
    const int fType = data.FieldIndex("F_TYPE");
    const int fNum = data.FieldIndex("F_FVALUE");
    const int fText = data.FieldIndex("F_SVALUE");
    if (fVar < 0 || fType < 0 || fNum < 0 || fText < 0) return false;
    if (!table.GoTop()) return false;
    while (!table.Eof()) {
        const std::string name = Trim(data.GetString(fVar));
        if (!name.empty()) {
            TGlobalVar v;
            v.Name = MacroUpper(name);
            const std::string type = data.GetString(fType);
            if (type == "N") {
                v.Value = MacroValue::Number(data.GetDouble(fNum));
                v.TypeLetter = "F";
            } else if (type == "S") {
                v.Value = MacroValue::Text(TrimRight(data.GetString(fText)));
                v.TypeLetter = "S";
            }
            // Rows are appended without a look for duplicates, so with two rows of one name
            // CopyVariables sets both in turn and the later row's value stands.
            GlobalVarList.push_back(std::move(v));
        }
        if (!table.Skip(1)) return false;
    }
    return true;
}

void CopyVariables(const std::string& mode) {
    const std::string_view how(mode);
    if (how == "G->M") {
        SavedVarList = GlobalVarList;
        return;
    }
    const std::vector<TGlobalVar>* from = how == "M->N"   ? &SavedVarList
                                          : how == "G->N" ? &GlobalVarList
                                                          : nullptr;
    if (from == nullptr) return;
    TVqMacro& macro = MacroEngine();
    // The lists are set again for every item: each place keeps the slot of
    // the name it had last.
    thread_local std::vector<std::string> names;
    thread_local std::vector<TVqMacro::Slot> slots;
    // The two arrays only grow and stay equally long, so index i is valid in both; a shorter list
    // leaves the tail alone.
    if (names.size() < from->size()) {
        names.resize(from->size());
        slots.resize(from->size());
    }
    for (size_t i = 0; i < from->size(); ++i) {
        const TGlobalVar& v = (*from)[i];
        // A changed name at a place forces a new slot, else the value would go to the old
        // variable.
        if (names[i] != v.Name) {
            names[i] = v.Name;
            slots[i] = TVqMacro::Slot(v.Name);
        }
        // Numbers and texts under their own letter need no conversion.
        if (v.TypeLetter.size() == 1 && v.TypeLetter[0] == 'F' && v.Value.type == MacroType::Number)
            macro.SetNumber(slots[i], v.Value.number);
        else if (v.TypeLetter.size() == 1 && v.TypeLetter[0] == 'S' &&
                 v.Value.type == MacroType::Text)
            macro.SetText(slots[i], v.Value.text);
        else
            macro.SetVariable(slots[i], v.Value, v.TypeLetter);
    }
}

} // namespace vyn
