#pragma once
// The dependency work table of calculation runs.
//
// A run rebuilds it in the work folder (usually as "CCIJ") and fills and reads
// its rows itself: pairs of codes CC_I and CC_J, and in the "D" variant a
// one-character done mark CC_D in front, which then leads every tag. The
// amount calculation order and the BOR and BOW runs use the "D" variant, the
// quantity calculation and the numbering of unit-price items the plain one.

#include "core/catalog.h"
#include "core/vyntable.h"

#include <memory>
#include <string>
#include <vector>

namespace vyn {

// The structure of the work table: CC_D (only with D), CC_I, CC_J and the
// tags CC_IJ, CC_I and CC_J.
TableDef CalcWorkTableDef(bool withD);

// The open work table (nullptr before the first open and after
// FreeCalcWorkTable).
extern std::unique_ptr<TVynTable> CalcWorkTable;

// Deletes folder/name.DBF and .CDX (any letter case), creates the table
// anew, builds its three tags and leaves it open for exclusive use. False on
// any failure (an old file that cannot be deleted included).
bool OpenCalcWorkTable(const std::string& folder, const std::string& name, bool withD);

// A row of the work table as a run keeps it in memory.
struct CalcWorkRow {
    std::string d, i, j; // d: the done mark (only with D)
    bool deleted = false;
};

// The same with rows written to the new table, in this order (record n is
// rows[n - 1]), before its tags are built. An open work table's object is
// kept (references to it and its Data() stay valid).
bool OpenCalcWorkTable(const std::string& folder, const std::string& name, bool withD,
                       const std::vector<CalcWorkRow>& rows);

// Creates folder/name.DBF unless a file of that name (any case) exists
// (true); false when it cannot be created.
bool CreateCalcWorkTable(const std::string& folder, const std::string& name, bool withD);

// Closes the work table (failures ignored) and empties CalcErrorList.
void CloseCalcWorkTable();

// Destroys the work-table wrapper (failures ignored). True.
bool FreeCalcWorkTable();

} // namespace vyn
