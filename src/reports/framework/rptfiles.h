#pragma once
// The saved reports of a project's Report folder as the report window lists
// them, and copying them in and out.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vyn::rpt {

struct RptFileEntry {
    std::string name;        // file name as on disk
    std::string type;        // "DBF", "Excel", "TXT" or ""
    std::string description; // title of the code in the name (report tables)
    std::uintmax_t size = 0;
    std::string dateTime; // "YYYY-MM-DD HH:MM:SS"
};

// "?_RPTxxx_*.dbf": "_RPT" in places 2 to 5 and the extension DBF.
bool IsRptTableFileName(std::string_view name);
// The extension after the first "." upper-cased: "TXT", "Excel" for XLS,
// "DBF"; else empty.
std::string RptFileType(std::string_view name);
// The report tables (code title from characters 3 to 8) and then the *.xls
// files of the folder, each group by name, after a copy into the folder a
// cut stopped was finished or undone.
std::vector<RptFileEntry> ListRptFiles(const std::string& folder);

// Copies a report table (and its memo and index files beside it when
// present) into a folder, asking before replacing: the files go in as one set
// (CopyRptTableSet), after a copy into that folder a cut stopped was
// finished or undone. False after the message when refused or failed; a
// failed write (the message names the file and the reason) also sets
// *writeFailed, so that the caller can offer the chooser again.
bool ImportRptFile(const std::string& source, const std::string& reportFolder,
                   bool* writeFailed = nullptr);
bool ExportRptFile(const std::string& reportFolder, const std::string& name,
                   const std::string& targetFolder, bool* writeFailed = nullptr);

// Deletes a listed report: its .dbf (when present), .fpt and .cdx.
bool DeleteListedRptFile(const std::string& reportFolder, const std::string& name);

} // namespace vyn::rpt

namespace vyn {
class TProjInfo;
}

namespace vyn::rpt {

// Re-opens a listed report (the report window's view command): checks the
// file, its F_INIT and RPTCODE and that its layout can be read, then calls
// the code's entry in view mode. False after the message.
bool ReopenRptFile(TProjInfo& project, const std::string& workDir, const std::string& name);

} // namespace vyn::rpt
