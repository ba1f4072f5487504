#pragma once
// WholeRun: a run over several tables of one folder that is all or nothing
// together (a renumbering that rewrites the formulas naming the lines, a
// code change or a sub-item replacement that rewrites every line and memo
// naming a code).
//
// Each table is held whole (TVynTable::HoldWhole): until its release empties
// its journal, a kill, a power cut or a failed sync has the next open take
// that table back. The tables' releases cannot all empty their journals at
// one instant, so a run that stored records in more than one table first
// puts its journals' bytes, with a fingerprint of each table as the run left
// it, in the run-back file beside the tables (kRunBackName: written aside,
// synced, renamed into place, the folder synced) and removes that file once
// every table is written out. While the file stands the run is taken back
// whole: the next open of the folder's tables (TProjInfo::Open) or the run's
// own failure puts each emptied journal back (only over a table that is
// still byte for byte as the run left it, so nobody else's later work is
// undone), reopens the table (the engine's open replays it) and rebuilds
// its orders, then removes the file.
//
// Every failure is said by the caller (FailedFile names the file); Commit
// and Abandon leave the tables as the run found them, or (Commit's true)
// as it left them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xbase/status.h"

namespace vyn::xbase {
class File;
}

namespace vyn {

class TVynTable;

inline constexpr const char* kRunBackName = "VYNRUN.RB$";
// Said after a failure when the run could not be taken back at once.
inline constexpr const char* kRunNotBackText =
    "작업 전 상태로 되돌리지 못했습니다. 다음에 열 때 되돌립니다.";
// Said after the index file and the reason when an index file alone could
// not be written out: what the run stored stands.
inline constexpr const char* kIndexAgainText =
    "변경 내용은 저장되었습니다. 색인 화일은 다음에 열 때 다시 만듭니다.";

// Said after the file and the reason when an ordinary held run (one not
// all or nothing) failed after it wrote. It cannot be taken back: the next
// open finds what it changed up to the failure as it wrote it, or, after a
// restart of the system, in part (its appended records cut off, some
// records as it found them): neither the state before the run nor the
// one after it is promised.
inline constexpr const char* kRunLeftText =
    "작업을 마치지 못했습니다. 그때까지 바뀐 내용은 되돌리지 않았으므로 일부만 바뀌어 있을 수 "
    "있습니다.";

class WholeRun {
public:
    explicit WholeRun(std::vector<TVynTable*> tables);
    // Not committed: abandoned (taken back).
    ~WholeRun();
    WholeRun(const WholeRun&) = delete;
    WholeRun& operator=(const WholeRun&) = delete;

    // False when a table could not be held (said already): write nothing.
    bool Ok() const { return ok_; }
    // Writes the run out. True: every table stands as the run left it
    // (done, or IndexFailed). False: every table stands as the run found
    // it (or stays to be taken back at the next open, said);
    // FailedFile names the file. Each failure is said here, naming the file.
    bool Commit();
    // Commit's true, but an index file could not be written out after the
    // tables were: said already (the file, the reason and kIndexAgainText);
    // the caller shows the new state and says no "done" of its own.
    bool IndexFailed() const { return indexFailed_; }
    // Takes the run back: every table as the run found it. False when that
    // could not be finished now (the next open finishes it); FailedFile.
    bool Abandon();
    // A write of the run was refused (in `where`, `why`): the run is
    // abandoned and the failure said, naming the file, with a line when it
    // could not be taken back now; `context` (what the run was doing), when
    // given, comes first. Always false.
    bool Fail(TVynTable* where, xbase::Status why = xbase::Status::IoError,
              const std::string& context = {});
    // The file whose write or sync failed ("" when none is known).
    const std::string& FailedFile() const { return failedFile_; }

    // One table's part of a run-back file.
    struct Part {
        std::string table; // the table's file name in the folder
        uint64_t fingerprint = 0;
        std::string journal;
    };

private:
    // Each table's buffered appends and its header written, each noted in
    // its run's journal first (nothing synced: the run stays one run), so
    // that a journal collected after it takes the table back from what its
    // release leaves, appended records cut off. A refused write fails that
    // table's run (FailedFile names the file).
    bool WriteOutBuffered();
    bool Collect(std::vector<Part>& parts);
    bool WriteRunBack(const std::vector<Part>& parts);
    bool RemoveRunBack();
    void ReleaseAll();
    bool Write();
    void Say(const std::string& file, xbase::Status why, bool back,
             const std::string& context = {}) const;
    std::vector<TVynTable*> held_;
    std::unique_ptr<xbase::File> runBack_; // the run-back file, locked while it stands
    std::string folder_, failedFile_;
    bool ok_ = false, open_ = false, told_ = false, indexFailed_ = false;
};

// A run-back file in `folder` (left by a run that stopped) carried out over
// the open `tables` of that folder, and removed. True when there was none
// or it was carried out; `failed` then names nothing, else the file that
// failed (the file stays for the next open).
bool TakeBackRun(const std::vector<TVynTable*>& tables, const std::string& folder,
                 std::string* failed = nullptr);

} // namespace vyn
