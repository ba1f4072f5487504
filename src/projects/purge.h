#pragma once
// Purge of unreferenced data ("무관자료 삭제") and the reachability walks
// beneath it.
//
// The purge walks every code reachable from the bill of quantities, records
// each reachable code with its side in the work table COPY.DBF, and deletes
// the unit-price analyses, equipment-cost analyses and price items of the
// chosen kinds that the walk did not reach. Every deleted row (bill rows with
// a blank code included) is listed in GitaErr.Txt of the work folder.
//
// A mark is a code with a side: ' ' for the bill side, 'J' for the
// equipment side. Items referenced only from equipment-cost analyses count
// as reachable for the bill-side sweeps, so nothing that any kept row
// refers to is deleted.
//
// The same walk, with options, collects the codes below one root code into a
// work table for the resource aggregation (CollectSubCodes).

#include <functional>
#include <string>
#include <unordered_set>

#include "core/vyntable.h"

namespace vyn {

class TProjInfo;

// A mark table (F_CODE C12, F_ETC C1; one tag on "F_CODE+F_ETC"), made anew,
// held by this process alone for its life; lookups answer from memory.
class CodeMarks {
public:
    CodeMarks();
    ~CodeMarks();
    CodeMarks(const CodeMarks&) = delete;
    CodeMarks& operator=(const CodeMarks&) = delete;

    // Deletes folder/name.* and creates folder/name.DBF with the tag. False
    // when another run holds the table or it cannot be made.
    bool Open(const std::string& folder, const std::string& name, const std::string& tag);
    bool Has(const std::string& code, char side) const;
    // Appends the mark unless present; true when appended.
    bool Add(const std::string& code, char side);
    size_t Count() const { return keys_.size(); }
    // Writes the table out and closes it.
    void Close();
    // Whether the table could not be made, refused a mark or its write-out
    // (the walk goes on from memory).
    [[nodiscard]] bool Failed() const { return failed_; }
    // Tells the file and the reason of the failure, unless the refusal said
    // them already.
    void TellFault() const;

private:
    TVynTable table_;
    std::unordered_set<std::string> keys_;
    bool failed_ = false;
    std::string fault_; // the file and the reason, when not said already
};

// Records every code reachable from the root (blank-padded to 12) in a
// breadth-first walk by levels: each code of a level is marked with its own
// side ('J' for an equipment-cost analysis); the codes named by its list
// row's memo, its detail lines' child codes (blank and "G" skipped) and the
// codes named by the memos of its formula lines ("F...") are marked with its
// side; a newly marked composite code joins the next level. A mark is stored
// on the equipment side when its side is 'J' or the code begins with "E".
void MarkReachable(CodeMarks& marks, const std::string& root, TProjInfo& project);

// Remakes folder + name + ".DBF" (the folder may end in "\" or "/") and
// fills it with the codes below the root. Options are letters: "S" marks
// every code visited, "L", "M", "G" resource children of that kind, "I"
// composite children (not "E...": with "A" all, otherwise only those that
// are no bill item; "E..." only with "J"). Each code is walked once, so a
// reference cycle ends. False when the table cannot be made or opened.
bool CollectSubCodes(const std::string& folder, const std::string& name, TProjInfo& project,
                     const std::string& root, const std::string& options);

// The kinds the user ticks (all four initially).
struct PurgeKinds {
    bool Il = true;   // 일위대가: HCODE2 with HCODE1
    bool Jung = true; // 중기사용료: ECODE2 with ECODE1
    bool Lme = true;  // 기초단가: MCODE, LCODE, GCODE
    bool JLme = true; // 중기사용료 기초단가: JLME
};
// The kind dialog: false when cancelled.
using AskPurgeKinds = std::function<bool(PurgeKinds& kinds)>;

// The purge of one registered project (it need not be open). Refusals
// (archived or broken folder, no bill, a table that cannot be opened) end it
// with their message and no change. True when the sweep ran.
bool DeleteUnrelatedData(const std::string& code, const AskPurgeKinds& ask);

} // namespace vyn
