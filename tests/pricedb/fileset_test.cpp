// A set of files replaced together: a power cut anywhere, followed by the
// recovery of the next start, leaves the old files or the new ones.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "platform/filereplace.h"
#include "pricedb/fileset.h"
#include "support/filerecorder.h"
#include "support/testutil.h"

namespace fs = std::filesystem;
using vyntest::ReadBytes;
using vyntest::WriteBytes;

namespace {

// The set as its files read: "old", "new", or what is wrong.
std::string SetState(const fs::path& sys, const fs::path& prices) {
    std::error_code ec;
    const bool hasA = fs::exists(sys / "A.DBF", ec), hasB = fs::exists(prices / "B.DBF", ec);
    const std::string a = hasA ? ReadBytes(sys / "A.DBF") : "-";
    const std::string b = hasB ? ReadBytes(prices / "B.DBF") : "-";
    if (a == "old a" && b == "old b") return "old";
    if (a == "new a" && b == "new b") return "new";
    return "mixed: " + a + " / " + b;
}

} // namespace

TEST(FileSetCuts, APowerCutLeavesTheOldFilesOrTheNewAfterTheRecovery) {
    // The new files staged before the run (on the disk already), and staged
    // by the run itself, unsynced, as a copy or the engine leaves them.
    for (const bool stagedByRun : {false, true}) {
        SCOPED_TRACE(stagedByRun ? "staged by the run" : "staged before");
        vyntest::TempDir tmp;
        const fs::path root = tmp.path() / "root";
        const fs::path sys = root / "SYSCOM", prices = root / "MPS",
                       stage = root / "MPS" / ".stage";
        const auto stageNew = [&] {
            WriteBytes(stage / "A.DBF", "new a");
            WriteBytes(stage / "B.DBF", "new b");
        };
        fs::create_directories(stage);
        fs::create_directories(sys);
        WriteBytes(sys / "A.DBF", "old a");
        WriteBytes(prices / "B.DBF", "old b");
        if (!stagedByRun) stageNew();
        // The register row is the step that says the set is in: a marker here.
        const auto replace = [&] {
            if (stagedByRun) stageNew();
            vyn::TFileSet set(sys, "NOTE");
            set.Replace(sys / "A.DBF", stage / "A.DBF");
            set.Replace(prices / "B.DBF", stage / "B.DBF");
            set.AddStagingFolder(stage);
            if (!set.Place()) return false;
            if (!vyn::ReplaceFileContents(sys / "ROW", "1")) return false;
            set.Finish();
            return true;
        };
        const vyntest::RootSnapshot before = vyntest::SnapshotRoot(root);
        const vyntest::FileRecord record = vyntest::RecordFileOps(root, replace);
        ASSERT_EQ(record.exitCode, 0);
        // Every move names a journal whose name reached the disk first.
        bool journalFolderSynced = false;
        std::map<int, std::string> opened;
        for (const vyntest::FileCall& c : record.calls) {
            if (c.kind == vyntest::FileCall::Open) opened[c.handle] = c.path;
            if (c.kind == vyntest::FileCall::Sync && fs::path(opened[c.handle]) == sys)
                journalFolderSynced = true;
            if (c.kind == vyntest::FileCall::Rename) {
                EXPECT_TRUE(journalFolderSynced) << "moved before the journal's name was synced";
                break;
            }
        }
        int bad = 0;
        const int states =
            vyntest::CrashStates(root, before, record, [&](const vyntest::CrashState& s) {
                // Recovered where it was cut, and as a copy of the folder in
                // another place (cp -a, a backup restored), which recovers its
                // own files and leaves the place it was copied from alone.
                std::string state;
                for (const fs::path& place : {root, tmp.path() / "copy"}) {
                    for (const fs::path& p : {root, place}) {
                        fs::remove_all(p);
                        fs::create_directories(p);
                        s.Materialize(p);
                    }
                    const vyntest::RootSnapshot original = vyntest::SnapshotRoot(root);
                    const fs::path at = place / "SYSCOM";
                    const bool in = fs::exists(at / "ROW");
                    vyn::RecoverFileSets(at, [&](const std::string&) { return in; });
                    const std::string found = SetState(at, place / "MPS");
                    if (found != (in ? "new" : "old"))
                        state +=
                            found + (in ? " (committed)" : "") + " in " + place.filename().string();
                    // Nothing of the set's own is left behind: no journal, no old file.
                    for (const auto& e : fs::recursive_directory_iterator(place))
                        if (e.path().filename().string().find(".vyn") != std::string::npos)
                            state += " left: " + e.path().filename().string();
                    const vyntest::RootSnapshot after = vyntest::SnapshotRoot(root);
                    if (place != root &&
                        (after.files != original.files || after.folders != original.folders))
                        state += " the original folder was touched";
                }
                if (!state.empty() && bad++ == 0) ADD_FAILURE() << state;
            });
        EXPECT_GT(states, 3);
        EXPECT_EQ(bad, 0) << "of " << states << " states";
    }
}

// A staged file, the journal or a move that cannot be written or synced:
// the set is not placed, the old files stand, and the set tells which
// file failed and why.
TEST(FileSetCuts, AFailedSyncOrMoveLeavesTheOldFilesAndNamesTheFile) {
    vyntest::TempDir tmp;
    const fs::path root = tmp.path() / "root";
    const fs::path sys = root / "SYSCOM", prices = root / "MPS", stage = root / "MPS" / ".stage";
    fs::create_directories(stage);
    fs::create_directories(sys);
    struct Case {
        vyntest::InjectedFault fault;
        int error;
        fs::path file;
    } cases[] = {
        {{vyntest::FileCall::Sync, 1, EIO}, EIO, sys / "A.DBF"},          // the first staged file
        {{vyntest::FileCall::Sync, 2, ENOSPC}, ENOSPC, prices / "B.DBF"}, // the second
        {{vyntest::FileCall::Sync, 3, EIO}, EIO, stage},                  // the staging folder
        {{vyntest::FileCall::Rename, 1, EROFS}, EROFS, sys / "A.DBF"},    // the first move
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        WriteBytes(sys / "A.DBF", "old a");
        WriteBytes(prices / "B.DBF", "old b");
        const vyntest::FileRecord record = vyntest::RecordFileOps(
            root,
            [&] {
                WriteBytes(stage / "A.DBF", "new a");
                WriteBytes(stage / "B.DBF", "new b");
                vyn::TFileSet set(sys, "NOTE");
                set.Replace(sys / "A.DBF", stage / "A.DBF");
                set.Replace(prices / "B.DBF", stage / "B.DBF");
                return !set.Place() && set.Error() == c.error && set.FailedPath() == c.file;
            },
            {c.fault});
        EXPECT_EQ(record.faultsInjected, 1);
        EXPECT_EQ(record.exitCode, 0);
        EXPECT_EQ(SetState(sys, prices), "old");
    }
}
