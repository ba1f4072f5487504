#pragma once
// File operations of a piece of code, recorded as the kernel sees them, and
// the power-loss states they allow.
//
// RecordFileOps runs the code in a forked child traced with ptrace (x86-64)
// and records, in order, every call that changes a file or a folder below
// `root`: writes with their bytes, truncations, syncs, creations, renames,
// unlinks and folder creation and removal. It can also make the n-th call of
// a kind fail with an error, as a full disk or a failing rename would.
//
// CrashStates replays such a record on a copy of what `root` held before and
// builds the states a power cut may leave: at every point after a call that
// is not a write, every synced byte kept; each page written since its
// file's last sync holding its old or new version (all new, all old and
// random mixes; sizes with them); creations, renames and unlinks persisting
// in order, every one up to the last folder sync and any number after it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vyntest {

struct FileCall {
    enum Kind { Open, Write, Truncate, Sync, SyncAll, Rename, Unlink, Mkdir, Rmdir, Link, List };
    Kind kind = Open;
    int handle = -1;      // Open: the new handle; Write, Truncate, Sync: the handle used
    std::string path, to; // absolute; `to` for Rename and Link
    bool created = false; // Open: the call created the file
    bool truncated = false;
    bool append = false; // Write: at the end of the file
    uint64_t offset = 0; // Write: where; Truncate: the new size
    std::string data;    // Write
};

// A call to fail: the n-th (from 1) call of the kind below the root answers
// -error without running; error 0 kills the child there instead. Kinds:
// Write (write, pwrite, writev), Rename, Sync, List (a read of a folder's
// entries, getdents: the listing fails as an unreadable folder's does).
// List calls are never recorded.
struct InjectedFault {
    FileCall::Kind kind = FileCall::Write;
    int nth = 1;
    int error = 0;
};

struct FileRecord {
    std::vector<FileCall> calls;
    int exitCode = -1; // the child's: 0 when the code answered true
    int faultsInjected = 0;
};

FileRecord RecordFileOps(const std::filesystem::path& root, const std::function<bool()>& code,
                         const std::vector<InjectedFault>& faults = {});

// The number (from 1, as InjectedFault counts them) of the first sync of
// the folder `folder` after a rename onto a path `renamedTo` accepts; 0
// when there is none.
int FolderSyncAfterRename(const FileRecord& record,
                          const std::function<bool(const std::filesystem::path&)>& renamedTo,
                          const std::filesystem::path& folder);

// One state: the files (relative to the root, with their bytes) and the
// folders (relative) that survive.
struct CrashState {
    std::map<std::string, std::string> files;
    std::vector<std::string> folders;
    // Writes it below `dir` (which must be empty).
    void Materialize(const std::filesystem::path& dir) const;
};

// What `root` holds before the record, limited to the paths (relative, with
// what is below them) in `only` when it is not empty.
struct RootSnapshot {
    std::map<std::string, std::string> files;
    std::vector<std::string> folders;
};
RootSnapshot SnapshotRoot(const std::filesystem::path& root,
                          const std::vector<std::string>& only = {});
// `visit` sees every distinct state once (only the paths of `only`); the
// count of states visited is returned.
int CrashStates(const std::filesystem::path& root, const RootSnapshot& before,
                const FileRecord& record, const std::function<void(const CrashState&)>& visit,
                const std::vector<std::string>& only = {});

// Records `write` below `root` and checks (gtest) that every power-loss state
// it allows holds the file `name` (relative) with one of the contents in
// `whole`, each of them seen, and that the last rename onto the file is
// followed by a sync of its folder, so the new file stays once the write
// has answered.
void ExpectOldOrNewAfterACut(const std::filesystem::path& root, const std::string& name,
                             const std::set<std::string>& whole,
                             const std::function<bool()>& write);

// What checking every power-loss state of a piece of code found.
struct CutCheck {
    int states = 0; // -1: the code itself failed as it was recorded
    int bad = 0;
    std::string first; // what was wrong with the first bad state
};
// Records `code` below `root` (it must answer true) and hands every state a
// power cut may leave, written into a folder of its own, to `check`, which
// answers "" for a sound state or what is wrong with it. The code is
// recorded first: a check that opens the states as after a restart sets
// the boot for itself.
CutCheck CheckEveryCut(const std::filesystem::path& root, const std::function<bool()>& code,
                       const std::function<std::string(const std::filesystem::path&)>& check);

} // namespace vyntest
