#include "core/runflags.h"

namespace vyn {

bool BorRunning = false;
bool BowRunning = false;
std::optional<std::vector<std::string>> LumpSumList;
bool QuietItemCalc = false;
int QuietItemChoice = 0;

} // namespace vyn
