#pragma once
// A project's global variables (SANVAR.DBF in the project folder) as the
// list window TFM_SanVar, the entry dialog TFM_VarInput and the copy dialog
// TFM_GlobalCopy keep them, without widgets: the entry checks, the table
// held by the list window with its add, modify and delete, and the copy
// from another open project.
//
// Names are compared trimmed and without regard to ASCII case; they take at
// most the 10 bytes of F_VAR, so no two variables share a stored name. A
// numeric value must fit F_FVALUE (16 places, 6 decimals). Every check runs
// before the write it guards.

#include <string>
#include <vector>

#include "core/vyntable.h"

namespace vyn {

class TProjInfo;

// Widths of the table's fields.
inline constexpr size_t VarNameBytes = 10;
inline constexpr size_t VarTextBytes = 40;

// The folder of the project's SANVAR.DBF.
std::string SanVarFolder(const TProjInfo& project);

// The names the equipment-cost basis uses (refused as variable names).
const std::vector<std::string>& EquipmentVarNames();

// What the entry dialog hands back.
struct TSanVarValues {
    std::string name; // trimmed
    char type = 'N';  // 'N' number, 'S' text
    double fvalue = 0;
    std::string svalue;
    std::string description;
};

// The entry checks in their order: amount variables (MA, LA, EQ), a blank
// name, a first character that is no letter A-Z, an equipment-cost name, a
// name longer than 10 bytes, and for a number a value F_FVALUE cannot hold.
// The message of the first that fails; empty when the input may be saved.
std::string CheckVarInput(const std::string& name, bool numeric, long double value);
// Whether F_FVALUE (N 16.6) holds the value.
bool FitsVarValue(long double value);

// The table of the list window.
class TSanVarList {
public:
    // Converts an older table or creates a missing one, opens it and selects
    // the tag VAR (a tag that cannot be selected leaves the record order).
    bool Open(const std::string& folder);
    void Close();
    TVynTable& Table() { return table_; }
    bool Empty();
    // The current record (name and description trimmed).
    TSanVarValues Current();
    // Another record than `except` (0: none) has the name.
    bool ExistsVarName(const std::string& name, uint32_t except = 0);
    // Appends after the duplicate check ("같은 이름의 변수명이 존재합니다.").
    bool Add(const TSanVarValues& v);
    // Rewrites the current record after the duplicate check against the others.
    bool Modify(const TSanVarValues& v);
    // Asks "전역변수 NAME 를 삭제하시겠습니까?" and deletes the current record.
    bool DeleteCurrent();
    // Writes the values into a new (append) or the current record; false
    // when the write failed (the record is left as it was). Save says so.
    bool Write(const TSanVarValues& v, bool append);
    bool Save(const TSanVarValues& v, bool append);

private:
    TVynTable table_;
};

// ---- copy from another project (TFM_GlobalCopy) ----

struct TGlobalCopyState {
    TProjInfo* project = nullptr;
    std::vector<std::string> projects; // other open projects, by slot
};
// Lists the other open projects; false after "갱신해올 대상이 없습니다." when
// at most one project is open.
bool InitGlobalCopy(TGlobalCopyState& s, TProjInfo& project);
// Copies every variable of the chosen project's SANVAR.DBF (read only, never
// written) into the list: a name the list has is overwritten after the
// question, others appended. False after its warning when the project is
// not open or has no variables, or after a failed write (its message names
// the variable and the count written).
bool RunGlobalCopy(const TGlobalCopyState& s, const std::string& entry, TSanVarList& list);

} // namespace vyn
