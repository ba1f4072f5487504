#pragma once
// The layout catalogues: the delivered RPTINIT.DBF in SYSCOM (never changed
// at run time) and the user's working copy RPTUSE.DBF in the work folder,
// both F_CODE (code) + F_MEMO (layout memo) with one "RPTVER" record; the
// printed title of every report code; the title table TitleSet.dbf.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyn {
class TVynTable;
}

namespace vyn::rpt {

inline constexpr const char* kRptInitName = "RPTINIT.DBF";
inline constexpr const char* kRptUseName = "RPTUSE.DBF";
inline constexpr const char* kRptOldName = "RPTOLD.DBF";
inline constexpr const char* kTitleSetName = "TitleSet.dbf";
inline constexpr const char* kRptVerCode = "RPTVER";

// The printed title of a code ("RPTB13" -> "공사원가계산서"); empty for a
// code not in the table, RPTZ01, RPTZ02 and when characters 5-6 are not digits.
std::string GetRptTitle(std::string_view code);
// Every report code of the title table in its order.
const std::vector<std::string>& RptTitleCodes();

// Scans from the first record for the trimmed F_CODE equal to the code;
// stays on that record when found.
bool FindRptCode(TVynTable& table, std::string_view code);

// Creates an empty catalogue table (F_CODE C12, F_MEMO M) at folder/name.
bool CreateRptCatalogTable(const std::string& folder, const std::string& name);
// Creates an empty RPTUSE.DBF in the work folder.
bool CreateRptUse(const std::string& workDir);

// The version check and upgrade run before every report command: true when
// the command goes on (see the messages in the source).
bool CheckRptCatalogVersion(const std::string& syscomDir, const std::string& workDir);

// The working memo of a code: RPTUSE's record, else RPTINIT's copied into
// RPTUSE. False after the message when it cannot be had.
bool GetWorkingRptMemo(const std::string& syscomDir, const std::string& workDir,
                       std::string_view code, std::string& memo);
// The delivered memo of a code; false after the message.
bool GetDeliveredRptMemo(const std::string& syscomDir, std::string_view code, std::string& memo);
// Writes the memo into the code's record of RPTUSE.DBF (appended when missing).
// False when it was not written; `fault`, when given, then holds the file
// that failed and why.
bool WriteWorkingRptMemo(const std::string& workDir, std::string_view code, const std::string& memo,
                         std::string* fault = nullptr);

// ---- the delivered catalogue ----

// Code -> layout memo records the program delivers, "RPTVER" first.
std::vector<std::pair<std::string, std::string>> DeliveredRptLayouts();
// Report units add their delivered layouts here before the catalogue is
// written (code, memo).
void AddDeliveredRptLayout(std::string code, std::string memo);
// The delivered catalogue's version number: raised with every change of a
// delivered layout, so an installed catalogue (SYSCOM's RPTINIT and the work
// folder's RPTUSE) is replaced by it.
inline constexpr int kDeliveredRptVersion = 6;
// Writes TitleSet.dbf, then RPTINIT.DBF/.FPT, into the folder (made when
// missing), each in a private folder beside it and put in place of its
// files together (TableSetReplacement), so a failure or a cut leaves the old
// table or the new one whole; a write a cut stopped is finished or undone
// first. False when it failed, *problem naming the file and the reason.
bool WriteDeliveredRptCatalog(const std::string& folder, std::string* problem = nullptr);
// Writes the delivered catalogue into the SYSCOM folder when it is missing
// or older than this program's (WriteDeliveredRptCatalog). True when the
// folder holds the current catalogue.
bool InstallDeliveredRptCatalog(const std::string& syscomDir, std::string* problem = nullptr);

// ---- the title table ----

// Copies SYSCOM's TitleSet.dbf to the work folder when the work copy is
// missing (reset: always); false when the copy fails.
bool CopyTitleSet(const std::string& syscomDir, const std::string& workDir, bool reset);

} // namespace vyn::rpt
