/*
 * Copies the column switches from the user's configuration into the settings that the work grid's
 * layout takes; later changes need another call.
 */
#include "controls/usercolumns.h"

namespace vyn {

WorkGridColumnSettings UserColumnSettings(const TUserConfig& config) {
    WorkGridColumnSettings s;
    s.DspInc = config.DspInc;
    s.DspBigo = config.DspBigo;
    s.DspQCode = config.DspQCode;
    s.DspUnitK = config.DspUnitK;
    s.DspGita = config.DspGita;
    s.DspPrice = config.DspPrice;
    s.SCode = config.SCode;
    return s;
}

} // namespace vyn
