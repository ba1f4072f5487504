#pragma once
// What a table tells the indexes open on it. The table calls the hook around
// every write so each open order stays correct; the index side implements it.

#include <cstdint>
#include <string>

#include "xbase/status.h"

namespace vyn::xbase {

class Table;

class IndexHook {
public:
    virtual ~IndexHook() = default;
    // A record write is about to start: before its first byte the index side
    // takes its locks and writes (and syncs) its intent mark, so that a crash
    // from here on is found and repaired by the next process. False: the
    // write must not happen (a lock could not be had in time). The mark may
    // wait for BeforeWrite or BeforeAppend, where the index side learns
    // whether the write moves an entry at all.
    virtual bool BeginChange(Table& table) = 0;
    // The write and its key changes are over (or were given up): pending
    // pages written and the mark cleared as the mode asks, locks released.
    virtual bool EndChange(Table& table) = 0;
    // Record `recno` is about to change from `oldRec`, its current image
    // (record length bytes, deletion flag first), to `newRec`, the bytes the
    // write and AfterWrite then give. `oldRec` may lie where the write puts
    // the new record: copy what is needed of it later. Not called for appends.
    virtual bool BeforeWrite(Table& table, uint32_t recno, const char* oldRec,
                             const char* newRec) = 0;
    // An unheld shared table's new record is about to be written (after
    // BeginChange, before the write).
    virtual bool BeforeAppend(Table& table) { return true; }
    // Record `recno` now holds `newRec`; `appended` for a new record.
    virtual bool AfterWrite(Table& table, uint32_t recno, const char* newRec, bool appended) = 0;
    // The table was packed (record numbers changed) or zapped (no records):
    // every order must be rebuilt or emptied.
    virtual bool AfterPack(Table& table) = 0;
    virtual bool AfterZap(Table& table) = 0;
    // True while no index is open on the table: a run of appends is told
    // as its last record alone (nothing is kept of the ones before it).
    virtual bool KeepsNothing() const { return false; }
    // Why the last BeginChange, BeforeWrite or BeforeAppend refused the
    // write: LockFailed (a lock not had in time) or IoError (the intent mark
    // could not be written or synced).
    virtual Status Refusal() const { return Status::LockFailed; }
    // The index file whose lock, mark or pages failed in the last refused
    // change (empty when none is known).
    virtual std::string RefusedFile() const { return {}; }
};

} // namespace vyn::xbase
