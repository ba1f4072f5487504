#pragma once
// The project manager's import and export commands and the registration
// dialog's import run, over the converters (projects/importrun.h).

#include "projects/managerport.h"

namespace vyn {

// The manager's "외부자료읽기" command of one mode: the source chosen, then the
// registration dialog in that mode.
ManagerOutcome ImportExternalData(const ManagerTarget& target, ProjAddMode mode);
// "외부자료변환": kind 0 procurement-office text, 1 standard text.
ManagerOutcome ExportExternalData(const ManagerTarget& target, int kind);

// Fills the manager's importData and exportData and the dialog's import run.
void InstallProjectImports();

} // namespace vyn
