#pragma once
// Program-wide state of the calculation runs that several layers read.

#include <optional>
#include <string>
#include <vector>

namespace vyn {

// A BOR or a BOW run is in progress (set by the work window around the run,
// cleared by the run's end and by BeginCalc).
extern bool BorRunning;
extern bool BowRunning;

// The lump-sum lines a BOR run collects, one entry per line in the layout of
// the error files; exists only while the work window's BOR command runs.
extern std::optional<std::vector<std::string>> LumpSumList;

// While set the item calculation does not ask how to calculate and takes
// QuietItemChoice (1: the item alone) as the answer.
extern bool QuietItemCalc;
extern int QuietItemChoice;

} // namespace vyn
