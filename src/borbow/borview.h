#pragma once
// The item views of the bill panel (소요자원 보기, 소요공종 보기): for one bill
// item or unit-price analysis, what the resource (work-unit) summary would
// print for it, written into the view table BORCODE.DBF (BOWCODE.DBF) of
// the work folder that the view window shows.

#include <functional>
#include <string>

#include "borbow/borreport.h"

namespace vyn {

class TProjInfo;

// The check before a view opens: the side's result table must exist and
// hold rows of the code; otherwise the message ("...계산이 되지 않았습니다."
// or "[code는 ... 포함되어 있지 않습니다.") and false.
bool CheckItemViewResults(TProjInfo& project, const std::string& code, bool bow);

// Builds the view table `name` (ItemViewTable) of the code in the work
// folder (files of the name deleted first). `step` (BOR only) is called once per row of the first
// pass; false stops the build, keeping the lines so far; `moved` (BOR
// only) follows the second pass. False, after the message
// "…\BORCODE.dbf이 만들 수 없습니다.", when the table cannot be made.
bool BuildItemView(TProjInfo& project, const std::string& workDir, const std::string& name,
                   const std::string& code, bool bow, const std::function<bool()>& step = {},
                   const BorMovedSteps& moved = {});

// The name of the view table: "BORCODE" or "BOWCODE".
const char* ItemViewTable(bool bow);

} // namespace vyn
