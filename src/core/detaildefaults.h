#pragma once
// The fields of a detail line that depend on the kind of its child code.
#include <string>

namespace vyn {

class TProjInfo;

// Works on the current record of the class's detail table. When the first
// letters of the old and the new child code differ and the new code is not
// blank, sets the kind-dependent fields of the record without committing
// it (F_INT1 blanked each time): labour "L" F_TUNIT "D", F_TMOD and F_QVAL 1;
// material "M" F_QMOD and F_QVAL 1, F_TUNIT "1"; the bare lump-sum code "G"
// copies F_LA0, F_MA0, F_EQ0 into F_TMOD, F_TQTY, F_QVAL; any other code not
// beginning with "G" or "F": an equipment item F_TUNIT "H", F_QMOD, F_TMOD
// and F_QVAL 1, otherwise F_TUNIT "T", F_QMOD 1, F_FORM " ", F_TMOD, F_TQTY
// and F_QVAL 100. True when it set fields.
bool SetDetailLineDefaults(TProjInfo& project, int codeClass, const std::string& oldChild,
                           const std::string& newChild);

} // namespace vyn
