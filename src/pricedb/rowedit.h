#pragma once
// One row of a project table written whole or not at all: every field is
// set, then the row is posted; a failed write leaves the row as it was and
// becomes an error entry, never a row counted as written.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/errlist.h"
#include "core/numfmt.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "xbase/area.h"
#include "xbase/status.h"

namespace vyn {

// Row writes the disk refused so far (not a lock another user held): a run
// compares the count before and after to learn that it failed.
inline uint64_t RefusedRowWrites = 0;

struct RowEdit {
    xbase::Table& row;
    xbase::Status status = xbase::Status::Ok;
    bool appended = false;
    // The first number its field could not hold ("F_MA1 1,200,000,000,000"):
    // the row is then not written.
    std::string tooWide{};

    // A new row at the end of the table.
    static RowEdit Append(TVynTable& t) {
        RowEdit e{t.Data()};
        e.status = e.row.Append();
        e.appended = xbase::Done(e.status);
        return e;
    }
    void Str(std::string_view field, const std::string& value) {
        if (xbase::Done(status) && row.FieldIndex(field) >= 0)
            Took(row.PutString(field, value), field, value);
    }
    void Num(std::string_view field, double value) {
        if (xbase::Done(status) && row.FieldIndex(field) >= 0)
            Took(row.PutDouble(field, value), field, FormatNumMaxDecimals(value, 0, 0));
    }
    // Drops the edits (an appended row is removed again).
    void Drop() {
        row.Discard();
        // Cleanup after a failure the run lists already: a mark that
        // cannot be stored now stays pending and is stored at the next move.
        if (appended && xbase::Done(row.Delete())) xbase::Ignore(row.Commit());
    }
    // Posts the row and counts it; otherwise an error entry (copy runs say
    // 복사, the others 갱신).
    bool Post(const std::string& key, int errorClass, int& counter, bool copy = false) {
        const std::string verb = copy ? "복사" : "갱신";
        if (!tooWide.empty()) {
            Drop();
            AddCalcError(TrimRight(key) + "의 " + tooWide + " : " +
                             xbase::StatusText(xbase::Status::Overflow) + " " + verb +
                             "하지 못했습니다.",
                         errorClass, key);
            return false;
        }
        if (xbase::Done(status)) status = row.Commit();
        if (xbase::Done(status)) {
            ++counter;
            return true;
        }
        const xbase::Status failed = status;
        Drop();
        const bool held = failed == xbase::Status::LockFailed || failed == xbase::Status::InUse;
        if (!held) ++RefusedRowWrites;
        // The file that refused it (an index file, when one did) and why.
        const auto* area = dynamic_cast<const xbase::Area*>(row.Hook());
        const std::string other = area ? area->FailedFile() : std::string();
        const std::string file =
            std::filesystem::path(other.empty() ? row.Path() : other).filename().string();
        AddCalcError(TrimRight(key) +
                         (held ? "는 다른 사용자가 사용하고 있어 " + verb + "할 수 없습니다."
                               : "는 자료를 기록할 수 없어 " + verb + "하지 못했습니다. (" + file +
                                     " " + xbase::StatusText(failed) + ")"),
                     errorClass, key);
        return false;
    }

private:
    // An Overflow leaves the field as it was and marks the row not to be
    // written; any other answer is the edit's status.
    void Took(xbase::Status s, std::string_view field, const std::string& value) {
        if (s != xbase::Status::Overflow) {
            status = s;
        } else if (tooWide.empty()) {
            tooWide = std::string(field) + " " + value;
        }
    }
};

// After a run: the error list to its kind's file and window, then emptied.
inline void FinishRunErrors(ErrorKind kind) {
    if (!CalcErrorList.empty()) {
        WriteRunErrors(kind);
        ShowCalcErrList(ErrorKindOf(kind).caption);
    }
    CalcErrorList.clear();
}

} // namespace vyn
