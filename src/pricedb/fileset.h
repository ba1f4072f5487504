#pragma once
// Replacing a set of files in several folders together.
//
// The caller stages every new file on the file system of its destination
// (a private folder beside it). Place() syncs the staged files and their
// folders (written by any means: a copy, the engine), writes a journal,
// then for each
// destination moves the file present there aside (<name>.vynold beside it)
// and the staged file into its place. Finish() drops the files moved aside;
// Undo() removes what was placed and puts them back. A journal left by a
// crash is finished or undone by RecoverFileSets, as the caller's check of
// the last step (for a registration: its register row) decides.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vyn {

class TFileSet {
public:
    // The journal goes into journalFolder; `note` is kept in it for the
    // recovery's check.
    TFileSet(std::filesystem::path journalFolder, std::string note);
    ~TFileSet();
    TFileSet(const TFileSet&) = delete;
    TFileSet& operator=(const TFileSet&) = delete;

    // dest receives staged; an empty staged removes dest.
    void Replace(const std::filesystem::path& dest, const std::filesystem::path& staged);
    // Private folders removed with the set (after Finish or Undo).
    void AddStagingFolder(const std::filesystem::path& folder);

    // Called before each move with its number from 0; false stops there as a
    // crash would (tests).
    using Hook = std::function<bool(int step)>;
    // False, with the old files standing, when a staged file cannot be
    // synced or the journal or a move cannot be written (Error, FailedPath).
    bool Place(const Hook& hook = {});
    void Finish();
    void Undo();
    // The set was left as a crash leaves it (tests): nothing more is done.
    void Abandon() { abandoned_ = true; }
    bool Abandoned() const { return abandoned_; }
    int Moves() const { return int(entries_.size()); }
    // The errno of the step of Place that failed (0: none) and its file.
    int Error() const { return error_; }
    const std::filesystem::path& FailedPath() const { return failedPath_; }

    struct Entry {
        std::filesystem::path dest, staged;
    };

private:
    bool Fail(int error, const std::filesystem::path& file);
    std::filesystem::path folder_, journal_, failedPath_;
    int error_ = 0;
    std::string note_;
    std::vector<Entry> entries_;
    std::vector<std::filesystem::path> stagings_;
    bool placed_ = false, done_ = false, abandoned_ = false;
};

// Finishes or undoes every journal left in folder: `committed(note)` true
// keeps the new files, false puts the old ones back. Returns the number of
// sets undone.
int RecoverFileSets(const std::filesystem::path& folder,
                    const std::function<bool(const std::string& note)>& committed);
// Whether folder holds a journal RecoverFileSets has yet to carry out.
bool FileSetsPending(const std::filesystem::path& folder);

} // namespace vyn
