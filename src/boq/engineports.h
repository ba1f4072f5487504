#pragma once
// What the item engine (delete, copy and drop, related codes, Seq
// renumbering) needs of windows and subsystems it may not link: the paste
// confirmation, the main window's refresh, the row window's restart point,
// the take-off copy and the cost summary's renumbering. Each is a port the
// program fills at start-up (boq/gui/engineguiports.h) and tests answer.
//
// Every row the engine writes goes through TEngineRun, which counts the rows
// and stops the run at the first write that fails.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/tablehold.h"
#include "core/wholerun.h"
#include "xbase/status.h"

namespace vyn {

class TProjInfo;
class TVynTable;
class TEngineRun;

struct ItemEnginePorts {
    // The paste confirmation inside one project: 0 cancel, 1 copy, 2 move.
    std::function<int()> copyConfirm;
    // The main window's full refresh after a copy (unset: nothing to refresh).
    std::function<void()> refresh;
    // Sets the row window's restart point ("FILE1", "FILE2" or "", record).
    std::function<void(const std::string& source, uint32_t recNo)> setRestart;
    // The take-off copy: (code, target, source, show progress, follow
    // references, count, the caller's run, which keeps a failed write for
    // the caller to say). Unset: the take-off codes are left and the run
    // says so with the not-ready notice.
    std::function<bool(const std::string& code, TProjInfo& target, TProjInfo& source,
                       bool showProgress, bool follow, int& count, TEngineRun* run)>
        copyQCodes;
    // The cost summary's renumbering: (project, head code, range start,
    // range end, new start, step).
    std::function<bool(TProjInfo& project, const std::string& code, int rangeStart, int rangeEnd,
                       int newStart, int step)>
        renumberJibSeq;
    // The notice of a feature whose subsystem is not built: the caption, to
    // which the notice adds ": 준비 중인 기능입니다.". Unset: an information box.
    std::function<void(const std::string& caption)> notReady;
    // Asked before every row the engine writes; false makes that write fail
    // (tests and the storage layer's own refusals).
    std::function<bool()> writeGate;
};

// Installs the ports and returns the ones replaced.
ItemEnginePorts SetItemEnginePorts(ItemEnginePorts ports);
ItemEnginePorts& EnginePorts();

// The port calls with their defaults.
void EngineRefresh();
void EngineSetRestart(const std::string& source, uint32_t recNo);
void EngineNotReady(const std::string& caption);

// The rows of one run of the engine.
class TEngineRun {
public:
    // One row write (the function posts the row): false when the gate or the
    // write refuses; the run then stands failed at that key and writes no more.
    bool Write(const std::string& key, const std::function<bool()>& write);
    // The same for a write of `table` that answers the engine's status: a
    // refusal is kept with the file that failed and why (TableFaultText).
    bool Write(const std::string& key, TVynTable& table,
               const std::function<xbase::Status()>& write);
    // The run stands failed at `key` for a fault met outside a row write
    // (its work table, a write-out): `fault` names the file and the reason;
    // empty when the fault was told where it was met (ReportFailure then
    // says nothing more).
    void Fail(const std::string& key, std::string fault);
    bool Failed() const { return failed_; }
    // The file and reason of the failure, when known; empty otherwise.
    const std::string& Fault() const { return fault_; }
    int Written() const { return written_; }
    const std::string& StopKey() const { return stopKey_; }
    // A copy needed take-off codes while the take-off copy is not installed.
    bool takeOffSkipped = false;
    // After a failure: the message naming the count and the key (said once),
    // the restart point re-set and the window refreshed.
    void ReportFailure();

private:
    friend class ProjectRun; // says an all-or-nothing run's failure its own way
    int written_ = 0;
    bool failed_ = false;
    std::string stopKey_;
    std::string fault_;
    bool told_ = false;
};

// The text ReportFailure shows; the fault (file and reason), when known,
// follows on its own line.
std::string WriteFailureText(int written, const std::string& key, const std::string& fault = "");

// The hold of an engine run over a project's tables: all or nothing
// (WholeRun over every table of the project) when `whole` (a run that
// renumbers lines, deletes items with their lines, or copies in rows that
// name each other: items with their lines, lines with the codes they name),
// otherwise an ordinary held run (TableHold). Not finished: let go (an
// all-or-nothing run taken back).
class ProjectRun {
public:
    ProjectRun(TProjInfo& project, bool whole);
    // Over `tables` alone (a run that writes these and no other).
    ProjectRun(std::vector<TVynTable*> tables, bool whole);
    ProjectRun(const ProjectRun&) = delete;
    ProjectRun& operator=(const ProjectRun&) = delete;
    // False when a table could not be held (said already): write nothing.
    bool Ok() const;
    // The run's write refused (kept by `run`): an all-or-nothing run is taken
    // back and the file and the reason said (with a line when it could not
    // be taken back now); an ordinary one is told as ReportFailure tells it.
    // Always false.
    bool Fail(TEngineRun& run);
    // Written out before the run counts as done (a failure said, naming the
    // file).
    [[nodiscard]] bool Finish();
    // Finished, but an index file failed after the tables were written (see
    // WholeRun::IndexFailed): said already, no "done" of the caller's own.
    bool IndexFailed() const;
    // The run stores no memo (TableHold::WritesNoMemo): said to an ordinary
    // run's tables; an all-or-nothing run keeps no found images anyway.
    void WritesNoMemo();

private:
    std::optional<WholeRun> whole_;
    std::optional<TableHold> hold_;
};

// Closes the shared progress window on every way out when it opened one.
class ProgressScope {
public:
    ProgressScope() = default;
    ProgressScope(int steps, const std::string& caption) { Start(steps, caption); }
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    void Start(int steps, const std::string& caption);
    void Step(const std::string& caption);
    void End();

private:
    bool open_ = false;
};

// Small helpers shared by the engine's parts.
std::string SeqText5(int seq); // right-aligned in 5
// Marks the current row deleted and commits it (a refusal dropped): the
// engine's answer, or as a bool.
xbase::Status StoreDelete(TVynTable& table);
bool DeleteRow(TVynTable& table);
bool IsBillCode(const std::string& code);

} // namespace vyn
