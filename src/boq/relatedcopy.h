#pragma once
// Related codes: the codes a bill item, unit-price analysis or
// equipment-cost analysis needs in a project (its lines' child codes, the
// codes its memos name, the take-off codes of bill lines, and theirs in
// turn), found by walking a project and copied into another that lacks them.
//
// Each walk keeps the codes it met in a two-field work table in the work
// folder (Copy.DBF, CopyAll.DBF; tag "CODE" on "F_CODE+F_ETC"), opened for
// this process alone, so every code is walked and copied once. Copies only
// add rows the target lacks; formulas are never copied.
//
// The optional run (boq/engineports.h) carries the count of rows written and
// the first failed write of a larger operation; without one each call keeps
// its own and reports its own failure.

#include <string>
#include <vector>

#include "core/vyntable.h"

namespace vyn {

class TProjInfo;
class TEngineRun;
class TVynTable;

// The work table of one walk (Copy.DBF, CopyAll.DBF, QCOPY.DBF ...): deleted
// and made anew by Open, held by this process alone, the codes in key order.
class WorkCodes {
public:
    WorkCodes();
    ~WorkCodes();
    WorkCodes(const WorkCodes&) = delete;
    WorkCodes& operator=(const WorkCodes&) = delete;
    // name: the base name ("COPY"), file: the table's file ("Copy.DBF").
    // False when the table cannot be made, opened or indexed: a refused
    // exclusive open tells itself, anything else is kept for Fault().
    bool Open(const std::string& name, const std::string& file);
    bool Has(const std::string& code, char kind);
    // Adds the code unless present; true when it was added. A write the
    // table refuses adds nothing and is kept for Fault().
    bool Add(const std::string& code, char kind);
    // The file and the reason of the first write, sync or build the table
    // refused; empty while it has refused none. The walk then missed codes,
    // and its copy must not go on.
    const std::string& Fault() const { return fault_; }
    struct Entry {
        std::string code; // trimmed
        char kind;
    };
    std::vector<Entry> All();
    // Writes out and closes the table; false when it was not open, or when
    // it refused anything (that write-out included, kept for Fault()).
    bool Close();

private:
    void Refused(xbase::Status s);
    TVynTable table_;
    std::string fault_;
};

// The codes the walk listed, its work table written out and closed first: a
// table the walk could not make, fill or write out fails the run at `key`
// (nothing copied yet), with the file and the reason when the table gave
// them (an exclusive open it was refused told that itself).
bool WalkedCodes(WorkCodes& work, const std::string& key, TEngineRun& run,
                 std::vector<WorkCodes::Entry>& entries);

// The same project (one object, or equal trimmed codes).
bool SameProject(const TProjInfo& a, const TProjInfo& b);
// The open projects in slot order up to the first empty slot, without the
// target.
std::vector<TProjInfo*> OtherOpenProjects(const TProjInfo& target);

// The codes a memo names: ExtractCodeRefs, each cut before its first ".",
// once each, sorted. The list is replaced.
void CollectMemoRefCodes(const std::string& memo, std::vector<std::string>& list);

// A new row in `target` with every field of the source's current row whose
// name the target also has (memos through the memo layer); counts one.
bool CopyRowByFieldName(TVynTable& source, TVynTable& target, const std::string& key,
                        TEngineRun& run);
// The target's current row takes those fields of the source's current row
// in place (a bulk update); counts one.
bool OverwriteRowByFieldName(TVynTable& source, TVynTable& target, const std::string& key,
                             TEngineRun& run);
bool WriteFieldsByName(TVynTable& source, TVynTable& target, const std::string& key,
                       TEngineRun& run, bool append);

// Single rows the target lacks: price rows (MCODE, LCODE, GCODE),
// equipment base data (JLME), take-off rows (QCODE). True when copied.
bool CopyResourceCode(const std::string& code, TProjInfo& source, TProjInfo& target, int& count,
                      TEngineRun* run = nullptr);
bool CopyJlmeCode(const std::string& code, TProjInfo& source, TProjInfo& target, int& count,
                  TEngineRun* run = nullptr);
bool CopyQuantityCode(const std::string& code, TProjInfo& source, TProjInfo& target, int& count,
                      TEngineRun* run = nullptr);
// A list item with its lines (and, with take-off codes, the take-off codes
// its bill lines refer to). False when the target has it or the source lacks it.
bool CopyCompositeCode(const std::string& code, TProjInfo& source, TProjInfo& target,
                       bool withTakeOff, int& count, TEngineRun* run = nullptr);

// Copies `code` (with related codes: and everything it reaches in the
// source) into the target where the target lacks it. False when the work
// table cannot be made or opened, or a write failed.
bool CopyRelatedCodes(const std::string& code, TProjInfo& source, TProjInfo& target, int& count,
                      bool withRelated, TEngineRun* run = nullptr);
// Walks the target from one entry (kind letter + code) or, with
// wholeProject, from all its list items, and fetches every code the target
// lacks from the source (when given and another project) or the first open
// project that has it.
bool CollectAllRelatedCodes(const std::string& entry, TProjInfo& target, TProjInfo* source,
                            bool wholeProject, int& count, TEngineRun* run = nullptr);
// The four modes: per entry or the whole project, from the source or from
// every open project.
bool RunRelatedCopy(const std::vector<std::string>& entries, TProjInfo& target, TProjInfo* source,
                    int& count, bool searchAll, bool wholeProject, TEngineRun* run = nullptr);

} // namespace vyn
