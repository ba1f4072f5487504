#pragma once
// Copying the records of a table into a table of another (newer) structure,
// field by field: what every structure upgrade and the conversion of older
// projects rest on.
//
// Fields are matched by name. A source field the destination lacks is
// skipped; a destination field the source lacks stays blank. Values go by the
// source field's type: text as text (cut or padded to the new width; a text
// field may become numeric), numbers, dates, logicals and integers as values,
// memos as memo text. Blank source fields stay blank. Records marked deleted
// in the source are not copied; the source's filter and order do not matter
// (every record is visited by number).
//
// Rules for data of older versions:
//   - equipment codes: when the source's F_CODE is narrower than CodeWidth,
//     an F_CODE or F_CODE1 value beginning with "E" becomes "E" + "00" +
//     characters 2 to 10 of the old value, and references to such codes in
//     the assignment lines of memos (between tildes, between double quotes,
//     in brackets inside quoted text) are rewritten the same way;
//   - facility-material codes (kinds 1..3, when asked): written from the
//     maps MAPPING.DBF (materials, "M...") and MAPPINGL.DBF (labour, "L...").
//
// A memo the reader refuses (damaged, or longer than MaxMemoLength bytes)
// gives one line "<title> <key> 변환 에러" in `errors` and an empty memo; the
// record is still copied. A memo the equipment-code widening makes longer
// than that is cut to MaxMemoLength bytes and named by one line
// "<title> <key> 메모가 65518바이트로 잘렸습니다.".
// A number too wide for its destination field leaves the field blank and
// gives one line "<title> <key> <field>[<source text>] 숫자가 필드 폭을
// 넘습니다." (the key is the record number for a table without F_CODE);
// without an error list such a number fails the transfer.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xbase/area.h"
#include "xbase/table.h"

namespace vyn {

class TVynTable;

inline constexpr size_t MaxMemoLength = 65518;

// How a transfer shows its progress (the conversion progress window, or the
// shared progress window through SharedTransferProgress).
// Calling order: SetTotal with the whole run's size; per step SetStep,
// Advance calls and CompleteStep; Finish at the end.
class TransferProgress {
public:
    virtual ~TransferProgress() = default;
    virtual void SetTotal(int size) {}
    virtual void SetStep(int size) = 0;
    // Adds n to the overall and the step position; the text names the work.
    virtual void Advance(int n, const std::string& textCp949) = 0;
    // The rest of the step is added to the overall position.
    virtual void CompleteStep() = 0;
    virtual void Finish() {}
};

// The window the start-up upgrades of system tables show their transfers
// in (the conversion progress window, installed by the program); none: the
// shared progress window.
using TransferProgressMaker = std::function<std::unique_ptr<TransferProgress>()>;
TransferProgressMaker SetTransferProgressMaker(TransferProgressMaker maker);
const TransferProgressMaker& CurrentTransferProgressMaker();

enum class TransferKind {
    Plain = 0,       // no facility codes
    Resource = 1,    // MCODE, LCODE, JLME rows: their own F_CODE
    Detail = 2,      // NCODE1, HCODE1 detail lines: child F_CODE1, old MCODE/LCODE
    EquipDetail = 3, // ECODE1 detail lines: child F_CODE1, old JLME
};

struct TransferOptions {
    TransferKind kind = TransferKind::Plain;
    // Facility codes: needs `mapping` (MAPPING.DBF) and `mappingL`
    // (MAPPINGL.DBF) open, each on the order of its code (MPSCODE, LCODE).
    bool addFacilityCodes = false;
    xbase::Area* mapping = nullptr;
    xbase::Area* mappingL = nullptr;
    // Kinds 2 and 3: the old project's MCODE and LCODE (kind 2) or JLME
    // (kind 3), open on their F_CODE order.
    xbase::Area* oldMCode = nullptr;
    xbase::Area* oldLCode = nullptr;
    xbase::Area* oldJlme = nullptr;
    TransferProgress* progress = nullptr;
    std::vector<std::string>* errors = nullptr; // damaged-memo and too-wide lines (CP949)
    // Called for each record after its fields were copied, before it is
    // written: to fill what the new structure needs beyond the copy.
    std::function<void(xbase::Table& dest, xbase::Table& source)> beforeWrite;
    // Called after each record is written with the number written so far;
    // false stops the transfer as a failure.
    std::function<bool(uint32_t written)> afterRecord;
};

struct TransferResult {
    bool ok = false;
    uint32_t read = 0;    // source records that were to be copied (not deleted)
    uint32_t written = 0; // destination records written
    uint32_t memoErrors = 0;
    uint32_t numberErrors = 0; // numbers too wide for their destination fields
    // A record the destination refused (no row of it stays) or the source
    // could not read: the file and the reason (EngineFaultText).
    std::string fault;
};

// Copies every record of `source` to the end of `dest`. ok is true when every
// record to be copied was written (read == written) and every number fitted
// or was named in `errors`.
TransferResult TransferTableRecords(xbase::Table& dest, xbase::Table& source,
                                    const std::string& title, const TransferOptions& options = {});
// The same over open wrappers; the destination is packed afterwards.
TransferResult TransferTableRecords(TVynTable& dest, TVynTable& source, const std::string& title,
                                    const TransferOptions& options = {});

// Field i of `source` into field j of `dest` by the source's type, as the
// transfer copies it (a blank stays blank; a number into a text field goes
// as its text). False when the value could not be stored, a number too wide
// for the field included (the field then keeps what it held).
bool CopyFieldValue(xbase::Table& dest, int j, xbase::Table& source, int i);

// "E" + "00" + characters 2 to 10 of the trimmed code when it begins with
// "E"; any other code unchanged (trimmed).
std::string WidenEquipmentCode(const std::string& code);

// The memo with every reference to a code of `oldToNew` (upper case) that
// stands between tildes (a "." may follow the code), between double quotes,
// or in brackets inside single-quoted text replaced by its new code, in one
// pass; lines without a replacement are kept as they were.
std::string ReplaceMemoCodes(const std::string& memo,
                             const std::vector<std::pair<std::string, std::string>>& oldToNew);

// The equipment codes ("E...") referred to by the assignment lines of a memo
// (between tildes, and as arguments of MA(, LA(, EQ(, TOT(), upper case,
// without duplicates.
std::vector<std::string> MemoEquipmentRefs(const std::string& memo);

} // namespace vyn
