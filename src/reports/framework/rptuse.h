#pragma once
// The layout memo a report entry builds with: the record of its code in the
// work folder's catalogue in use (RPTUSE.DBF).

#include <string>

namespace vyn::rpt {

// The memo of `code` (upper case) from RPTUSE.DBF in `workDir`; RPTCODE is
// set when the memo lacks it. A missing catalogue or code says so in Korean
// and answers false: nothing is to be built then.
bool ReadRptUseMemo(const std::string& workDir, const std::string& code, std::string& memo);

} // namespace vyn::rpt
