#pragma once
// Project folders as the registration dialog takes them, and the BOQ-file
// choice of the STMATE import.
//
// A project folder is typed or chosen as a stored path ("C:\WORK\P1" below a
// mapped drive folder, ".\DATA\P1" below the program folder) or as a native
// path inside one of those; it is kept in its stored form.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vyn {

// The stored form of a typed folder (trimmed, upper-cased, no trailing
// "\"): nothing when it is neither a drive path ("X:\...") nor a program
// path (".\..."), nor a native path inside the program or a mapped folder.
std::optional<std::string> StoredProjectFolder(const std::string& typed);
// The native folder of a stored one; empty when it may not be used.
std::filesystem::path NativeProjectFolder(const std::string& stored);

// True for folders no project may use: the program folder, its SYSCOM,
// TEMP and DUMMY, and any folder whose name ends in "VYN4DATA" or
// "VYN3DATA" (the data roots).
bool SysTemCheck(const std::string& folder);

// Creates every missing folder of the native path; the folders it made are
// appended to `created` (outermost first). False on failure.
bool MakeDirPathTracked(const std::filesystem::path& folder,
                        std::vector<std::filesystem::path>& created);
// Removes the folders of the list that are empty, innermost first.
void RemoveEmptyCreated(const std::vector<std::filesystem::path>& created);

// The plain files of a folder (no subfolders); 0 when it cannot be read.
int FolderFileCount(const std::filesystem::path& folder);

// ---- BOQ files of an STMATE folder ----

// The identifiers (the part between "BOQ" and the first ".") of the files
// named BOQ*.DBF (any case), in listing order (sorted by name).
std::vector<std::string> ListBoqIdentifiers(const std::filesystem::path& folder);

// The order numbers the user gives the rows: a row without a number gets
// the largest plus one; taking a row's number away closes the gap.
class TBoqNumbering {
public:
    explicit TBoqNumbering(size_t rows) : numbers_(rows, 0) {}
    void NumDisplay(size_t row);
    int Number(size_t row) const { return numbers_.at(row); }
    // The identifiers of the numbered rows in number order.
    std::vector<std::string> SetBOQFileList(const std::vector<std::string>& identifiers) const;

private:
    std::vector<int> numbers_;
};

} // namespace vyn
