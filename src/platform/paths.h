#pragma once
// The program folder and the paths stored in tables and settings.
//
// Stored paths are CP949 text written the Windows way ("C:\VYN4.3DATA\P1",
// ".\SYSCOM\X.DBF"); on disk we use native paths with "/". A stored path is
// resolved to the file or folder that exists, matching each component without
// regard to ASCII letter case (the exact spelling wins when several exist);
// components that do not exist yet are kept as written, so new files get the
// name the program gives them.
//
// Where stored paths lead:
//   ".\X", "X" (relative)  the program folder
//   "C:\X"                 the folder that [DRIVEMAP] C= in the program
//                          folder's User.INI names (a relative value is taken
//                          below the program folder), else
//                          <program folder>/DATA/C
//   "\X" (no drive)        as "C:\X"
//   "/abs/x" (native)      itself, when it lies in the program folder or in a
//                          mapped drive folder
// ".." may not climb above the folder a path starts from, and UNC paths
// ("\\server\share") are refused: a path read from a data file must not lead
// anywhere else. Neither may a symbolic link met on the way (it must lead to
// an existing place in the folder the path starts from or in the program
// folder), nor a relative [DRIVEMAP] value climbing out of the program folder
// (DriveRoot then answers an empty path).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyn {

// $VYN_HOME when set, else ~/.local/share/vyn (absolute, no trailing "/").
std::filesystem::path ProgramDir();
std::filesystem::path SyscomDir(); // <program folder>/SYSCOM
std::filesystem::path WorkDir();   // <program folder>/TEMP
std::filesystem::path TrashDir();  // <program folder>/DUMMY
std::filesystem::path UserIniPath();

// Creates the program folder and SYSCOM, TEMP and DUMMY below it when they
// are missing. On failure error (if given) gets a message for the user.
bool EnsureProgramFolders(std::string* error = nullptr);

struct PathResult {
    std::filesystem::path path; // native; empty on error
    bool exists = false;        // the whole path exists
    std::string error;          // CP949 message for the user; empty when resolved
    // What the last part is, as found on the way (none: not known, or a link).
    std::filesystem::file_type type = std::filesystem::file_type::none;
    explicit operator bool() const { return error.empty(); }
};

PathResult ResolveStoredPath(std::string_view storedCp949);

// name (CP949, "\" or "/" separators; leading separators ignored) below the
// native folder, resolved as above; it may not leave the folder.
PathResult JoinPath(const std::filesystem::path& folder, std::string_view nameCp949);

// The entries of one native folder, listed once, so that many plain names
// in it are resolved without a look-up each. What is made or removed in the
// folder after the listing is not seen: list again after a change.
class FolderListing {
public:
    explicit FolderListing(std::filesystem::path folder);
    const std::filesystem::path& Folder() const { return folder_; }
    // The folder could be read (it exists and is a folder).
    bool Listed() const { return listed_; }
    // Some entry's name begins with "." (staging folders and partial files
    // of interrupted work are named so).
    bool HasHidden() const { return hidden_; }
    // JoinPath(Folder(), name): the same answer (spelling, existence, type,
    // links checked); a name that is more than one plain part, a link or an
    // entry of unknown type is left to JoinPath.
    PathResult Join(std::string_view nameCp949) const;

private:
    struct Entry {
        std::string name; // UTF-8, as on disk
        unsigned char type;
    };
    std::filesystem::path folder_;
    bool listed_ = false;
    bool hidden_ = false;
    std::vector<Entry> entries_; // in byte order of the names
};

// The native folder a drive letter stands for (see above).
std::filesystem::path DriveRoot(char letter);

// The stored form of a native path: "C:\..." below a drive folder, ".\..."
// below the program folder, the most specific folder winning; nothing for
// other paths or names CP949 cannot hold.
std::optional<std::string> ToStoredPath(const std::filesystem::path& native);

// A native path as CP949 text for messages ('?' for what CP949 lacks).
std::string PathText(const std::filesystem::path& native);
// The native path a typed CP949 path names as it stands (no stored-path
// rules): the reverse of PathText.
std::filesystem::path PathFromText(std::string_view cp949);

} // namespace vyn
