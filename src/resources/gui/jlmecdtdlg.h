#pragma once
// The pull's condition dialog ("복사/갱신 조건") for equipment base data: the
// copy-condition dialog with the kind's captions and all ten boxes on.

namespace vyn {

// Installs it as the JLME copy's condition dialog (shown modally).
void InstallJLmeConditionDialog();

} // namespace vyn
