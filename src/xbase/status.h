#pragma once
// Results of the xBase engine. No engine call throws; each answers a Status.
// A Status is never dropped unseen: the type is [[nodiscard]] and the build
// fails on an ignored one. Where ignoring is right, Ignore(s) says so, with
// a comment next to it saying why.

#include <cstdint>

namespace vyn::xbase {

enum class [[nodiscard]] Status : uint8_t {
    Ok = 0,
    // Done, with a remark the caller may act on.
    Truncated, // text cut to the field width (on a CP949 character boundary)
    Overflow,  // number too wide for its field: the field keeps what it held
    // Not done.
    NotFound,     // file missing
    InUse,        // held by another user (open mode or lock conflict)
    LockFailed,   // a record or header lock could not be had in time
    ReadOnly,     // table opened read-only, or the operation needs exclusive use
    IoError,      // the system refused a read or a write
    Corrupt,      // the table header or a field descriptor is damaged
    DamagedMemo,  // memo pointer or length outside the memo file
    NoSuchField,  // no field of that name or number
    WrongType,    // the field's type does not take this value
    NoRecord,     // no current record (BOF/EOF) or record number out of range
    BadArgument,  // a field list or a value the engine cannot store
    NotOpen,      // the table is closed
    SyntaxError,  // an expression could not be read
    UnknownName,  // an expression names a field or function that does not exist
    TypeMismatch, // an expression combines values of the wrong types
    // A table's journal (<base>.RJ$) is not the table's own: the open is
    // refused, the table and the journal left as they are.
    ForeignJournal,
    // Not inside a run to be taken back whole (Table::AllOrNothing): a pack
    // or a zap there could not be taken back with the run.
    InRun,
};

// True for Ok and for the remarks that still did the work.
constexpr bool Done(Status s) {
    return s == Status::Ok || s == Status::Truncated || s == Status::Overflow;
}

// An answer (a Status, or a wrapper's bool) deliberately not acted on (a close after a failure
// already told, a read-only probe, ...): the comment beside the call says why.
template <class Answer> constexpr void Ignore(const Answer&) {}

// A short Korean text for a status (CP949), for messages shown to the user.
const char* StatusText(Status s);

} // namespace vyn::xbase
