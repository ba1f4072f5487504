#pragma once
// TableHold: a run's hold on the tables it writes, for the run's length.
//
// A run that writes many records (a calculation, a copy, a renumbering)
// names its tables once; the guard holds each of them (TVynTable::Hold) in
// one fixed order, by path, so two runs naming the same tables never wait on
// each other in a circle. When a table cannot be had within the lock timeout,
// what was taken is let go, the message "...다른 사용자가 잠그고 있습니다."
// has been shown and Ok() is false: the run must write nothing. Release()
// (or the destructor) writes every table out and lets it go, in reverse
// order. Tables that are not open are left out; a table named twice is held
// once.
//
// Runs that report a row they cannot write in their own error list (a copy
// or update of price rows) take IfLocked::RowByRow: a table another user
// has a lock in is then left unheld, without a message, and the run goes on
// row by row over it as without a hold (Ok() stays true).

#include <functional>
#include <initializer_list>
#include <vector>

namespace vyn {

class TProjInfo;
class TVynTable;

enum class IfLocked { Fail, RowByRow };

class TableHold {
public:
    TableHold(std::initializer_list<TVynTable*> tables, IfLocked ifLocked = IfLocked::Fail);
    explicit TableHold(std::vector<TVynTable*> tables, IfLocked ifLocked = IfLocked::Fail);
    // Every open table of the project, and `more`.
    explicit TableHold(TProjInfo& project, std::vector<TVynTable*> more = {});
    ~TableHold();
    TableHold(const TableHold&) = delete;
    TableHold& operator=(const TableHold&) = delete;

    bool Ok() const { return ok_; }
    // The run's last pass over these of its tables begins
    // (xbase::Table::LastPass): what it writes to them goes to the disk
    // while it runs. Only tables the pass goes up in order and leaves for
    // good: a table whose records are still stored in any order is left out.
    void LastPass(std::initializer_list<TVynTable*> tables);
    // The run reads most records of its tables: their files' pages are
    // mapped ahead of it (xbase::Table::ReadAhead).
    void ReadAhead();
    // Said once the hold is taken, before the run's first store: the run,
    // to its release, points no memo field of a record it found elsewhere
    // (it stores numbers and texts, deletes, recalls, appends). Each table
    // this hold took unheld, but `except` (where the run writes memos), is
    // told so (xbase::Table::WritesNoMemo): its stores keep no found images
    // of the records, and a memo write into one of them is refused. A table
    // some other hold had already is left as it is: that run may write memos.
    void WritesNoMemo(std::initializer_list<const TVynTable*> except = {});
    // Whether the run has written any of its tables so far (asked before
    // Release, which ends the run).
    bool Wrote() const;
    // False when a table could not be written out (said already); the box
    // of a run that wrote ends with kRunLeftText (see TVynTable::Release).
    [[nodiscard]] bool Release();

private:
    void Take(std::vector<TVynTable*> tables, IfLocked ifLocked);
    std::vector<TVynTable*> held_;
    std::vector<TVynTable*> alone_; // of held_: unheld before this hold
    bool engineHolds_ = false; // RowByRow: held through the engine, quietly
    bool ok_ = false;
};

// For tests: called with the tables of every hold just taken, before the
// run goes on (nullptr: none). Answers the probe it replaces.
using TableHoldProbe = std::function<void(const std::vector<TVynTable*>& held)>;
TableHoldProbe SetTableHoldProbe(TableHoldProbe probe);
// Tells the probe, when one is set, of a hold just taken (runs that hold
// their tables otherwise than through TableHold call it too).
void ProbeTableHold(const std::vector<TVynTable*>& held);

} // namespace vyn
