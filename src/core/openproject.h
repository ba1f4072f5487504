#pragma once
// Opening a registered project into a project slot: its register row
// (SysProjTable, core/startup.h) is found, its folder checked, missing
// tables added, JLME brought up to date, the slot takes the register values
// and the thirteen tables are opened. Also the way back (the slot's values
// into the register) and the rebuild of an MCODE of the older structure.
//
// The register is sought for the code blank-padded to 12; its F_CODE is 10
// wide, and blanks beyond the key width do not count.

#include <functional>
#include <string>

#include "core/sysupgrade.h"

namespace vyn {

class TProjInfo;

// Opens the project into slot 1..7. result: "1" on success, the message
// text of a refused project, empty when the slot is out of range, the code
// blank or not registered. Shows no message. After a refusal the caller
// clears the slot (some tables may be open).
void OpenProject(int slot, const std::string& code, std::string& result);
// The same as a ProjectOpener (core/projinfo.h).
std::string OpenProjectText(int slot, const std::string& code);
// Makes SetProject (core/projinfo.h) open projects through OpenProject.
void InstallProjectOpener();

// The owner a project folder's leftovers are bound to: the project code,
// trimmed and upper-cased.
std::string ProjectOwnerKey(const std::string& code);
// The code of the register row whose folder is `folder` (native); empty when
// none. The register's position is kept.
std::string RegisteredProjectOf(const std::string& folder);
// Before anything uses a project folder (an open, a deletion, a pack, a
// registration): finishes or drops what cut-short runs left in it (a
// conversion's old set put back, a structure change's and an extraction's
// private folders, an archive writer's part files). Only a move made for `code` with its archive still
// there is finished; see RecoverInterruptedExtraction.
void ResolveFolderLeftovers(const std::string& folder, const std::string& code);

// Opens the project again into the same slot after its register row was
// edited; refusals are shown in message boxes. The code is sought as given
// (the caller pads it to 10).
void ReopenProject(TProjInfo& slot, const std::string& code);

// The material price-book settings of the slot from the register row under
// the cursor; default book names and orders when the row has none.
bool ReadPriceBookColumns(TProjInfo& slot);

// Writes the slot's values back into its register row, and the row into the
// folder's PROJINFO.INI; false for a blank code or a code not in the
// register, and when a write was refused: `fault` then names the file and
// why (empty for the first two).
bool WriteProjInfoToSysProj(TProjInfo& slot, std::string* fault = nullptr);

// Rebuilds the folder's MCODE.DBF in the current structure (F_CS01 with 3
// decimals) keeping every record; the old table stays whole when anything
// fails. False when there is no MCODE.DBF or the rebuild failed; true when
// the table is current or was rebuilt.
bool MigrateMCodeTable(const std::string& folder, const RebuildOptions& options = {});

// When the folder's JLME.DBF lacks F_MA3, rebuilds it in the current
// structure keeping every row (a single old price F_MA, F_LA, F_EQ goes into
// each of its three columns). True when current, rebuilt or missing.
bool UpgradeJLmeTable(const std::string& folder);
// Upgrade steps of the project opening that have nothing to do yet; they run
// before UpgradeJLmeTable and answer true.
bool PassUpgradeStep1();
bool PassUpgradeStep2();

// What is done with a project of the older 4.x data version: answers true
// and the (possibly new) native folder when it was converted, false when it
// is refused. Until project conversion is installed every such project is
// refused.
using OlderProjectHandler = std::function<bool(const std::string& code, std::string& folder)>;
OlderProjectHandler SetOlderProjectHandler(OlderProjectHandler handler);

} // namespace vyn
