/*
 * Turns the numbers of calculation errors into messages for the error list and keeps counts by
 * which a run learns that something went wrong. The messages are built from whatever rows the
 * class's detail and list tables stand on, so a caller must position both before reporting. Row
 * writes go through CommitCalcRow, which hands a refusal to ReportRefusedWrite. The counters are
 * not reset here: a caller takes a count before a piece of work and compares it afterwards, and a
 * difference means a fault of that kind happened in between.
 */
#include "calc/calcerror.h"

#include <algorithm>

#include "calc/fieldnumbers.h"

#include "core/ccij.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "core/wholerun.h"
#include "xbase/dbfformat.h"
#include "xbase/area.h"
#include "xbase/table.h"

#include <filesystem>

namespace vyn {

namespace {

// Kept per thread, so the counts taken before and after an item must come from the thread that
// computes it.
thread_local uint64_t itemFailures = 0;

// A field of the current row, blank when the table stands nowhere.
std::string FieldOf(TVynTable* t, const char* field) {
    if (t == nullptr || !t->Active() || t->Eof() || t->Bof()) return "";
    return t->Data().GetString(field);
}

// The detail (`line`) or list table of the class, when open.
xbase::Table* TableOfClass(TProjInfo& project, int codeClass, bool line) {
    int detailIndex = 0, listIndex = 0;
    if (!TablesOfClass(codeClass, detailIndex, listIndex)) return nullptr;
    TVynTable& t = project.Table(line ? detailIndex : listIndex);
    return t.Active() ? &t.Data() : nullptr;
}

// A class without an open table counts 0 both before and after, so the comparison in the report
// functions finds no overflow.
uint64_t Overflows(TProjInfo& project, int codeClass, bool line) {
    const xbase::Table* t = TableOfClass(project, codeClass, line);
    return t ? t->NumberOverflows() : 0;
}

} // namespace

uint64_t LineOverflows(TProjInfo& project, int codeClass) {
    return Overflows(project, codeClass, true);
}

uint64_t ItemOverflows(TProjInfo& project, int codeClass) {
    return Overflows(project, codeClass, false);
}

bool ReportLineOverflow(TProjInfo& project, int codeClass, uint64_t before) {
    if (LineOverflows(project, codeClass) == before) return false;
    return ReportCalcError(project, codeClass, 38, "");
}

bool ReportItemOverflow(TProjInfo& project, int codeClass, uint64_t before) {
    if (ItemOverflows(project, codeClass) == before) return false;
    return ReportCalcError(project, codeClass, 37, "");
}

uint64_t ItemFailures() {
    return itemFailures;
}

// The item fields of the totals, by kept number.
const int* TotalFields(const xbase::Table& list) {
    // The order matters: callers use 0 to 2 for the three parts and 3 for F_CALC. A negative
    // number is taken as a field the table does not have.
    thread_local FieldNumbers numbers{"F_LA", "F_MA", "F_EQ", "F_CALC"};
    return numbers.In(list);
}

bool ItemTotalFits(const xbase::Table& list, double la, double ma, double eq) {
    // The sum is tested against F_LA although it is not stored there. If that field held at most
    // 999, parts of 400 each would fit singly but their sum of 1200 would not. A list without F_LA
    // passes.
    const int f = TotalFields(list)[0];
    return f < 0 || xbase::dbf::NumberFits(list.Field(f), (la + ma) + eq);
}

bool PutItemTotals(TProjInfo& project, int codeClass, xbase::Table& l, double la, double ma,
                   double eq) {
    const int* at = TotalFields(l);
    const double parts[3] = {la, ma, eq};
    bool fits = ItemTotalFits(l, la, ma, eq);
    // Stops at the first part that overflows. Another kind of refusal is let through here, since
    // it shows up when the caller commits the row.
    for (int i = 0; i < 3 && fits; ++i)
        fits = at[i] < 0 || l.PutDouble(at[i], parts[i]) != xbase::Status::Overflow;
    if (fits) return true;
    // Parts already put, say LA before an overflowing MA, are dropped first, so that the N mark is
    // the one change left for the caller to post.
    l.Discard();
    if (at[3] >= 0 && l.PutString(at[3], "N") != xbase::Status::Ok) l.Discard();
    ReportCalcError(project, codeClass, 37, "");
    return false;
}

void ReportFailedChildren(TProjInfo& project, int codeClass,
                          const std::vector<std::string>& children) {
    int detailIndex = 0, listIndex = 0;
    if (!TablesOfClass(codeClass, detailIndex, listIndex)) return;
    TVynTable& list = project.Table(listIndex);
    TVynTable& detail = project.Table(detailIndex);
    const std::string code = FieldOf(&list, "F_CODE");
    const auto failed = [&](const std::string& child) {
        // Brought to the same width as the codes in `children`; a code of another width would not
        // compare equal.
        const std::string key = PadRight(Variant(Trim(child)), CodeWidth);
        return std::find(children.begin(), children.end(), key) != children.end();
    };
    bool named = false;
    if (detail.Active() && detailIndex != listIndex) {
        const uint32_t rec = detail.RecNo();
        // ReportCalcError takes line and child from the current row, so the walk has to stand on
        // the failed line as it reports; the row the caller had is put back afterwards.
        for (bool at = detail.Engine().Seek(code, true);
             at && !detail.Eof() && detail.Data().GetString("F_CODE") == code;
             at = detail.Skip(1)) {
            if (!failed(detail.Data().GetString("F_CODE1"))) continue;
            ReportCalcError(project, codeClass, 12, "");
            named = true;
        }
        detail.Go(rec);
    }
    // One matching line is enough to explain the failure; the children are named one by one when
    // no line matched.
    if (named) return;
    for (const std::string& child : children) {
        // AddCalcError does not raise this count, so it is raised here as ReportCalcError does for
        // error 12; otherwise a caller comparing ItemFailures would take the item as good.
        ++itemFailures;
        AddCalcError("(" + code + ") " + Trim(child) + "이 계산 미완료(FATAL)", codeClass, code);
    }
}

namespace {
// A refused row adds to both counts, while a fault told through AddStoreFault adds to storeFaults
// alone.
uint64_t refusedWrites = 0;
uint64_t storeFaults = 0;
} // namespace

uint64_t RefusedWrites() {
    return refusedWrites;
}

uint64_t StoreFaults() {
    return storeFaults;
}

void AddStoreFault(const std::string& fault, int codeClass) {
    ++storeFaults;
    AddCalcError(fault, codeClass, "");
}

void AddRunLeft(bool wrote, uint64_t before, int codeClass) {
    if (wrote && storeFaults != before) AddCalcError(kRunLeftText, codeClass, "");
}

void ReportRefusedWrite(xbase::Table& d, int codeClass, xbase::Status s) {
    ++refusedWrites;
    ++storeFaults;
    d.Discard();
    // The index file that refused the change, when one did; else the table.
    const auto* area = dynamic_cast<const xbase::Area*>(d.Hook());
    // The hook may be null or of another type; the cast then gives null and the table's own path
    // is named.
    const std::string failed = area ? area->FailedFile() : std::string();
    const std::string file =
        std::filesystem::path(failed.empty() ? d.Path() : failed).filename().string();
    const std::string code = d.FieldIndex("F_CODE") >= 0 ? d.GetString("F_CODE") : "";
    const std::string seq = d.FieldIndex("F_SEQ") >= 0 ? Trim(d.GetString("F_SEQ")) : "";
    std::string row = PadRight(Variant(code), 12);
    if (!seq.empty()) row += " " + PadRight(Variant(seq), 5);
    // The row key is the code in 12 places and the sequence right-aligned in 5, the form
    // ReportCalcError uses for a line; a row without a sequence is keyed by the bare code.
    AddCalcError("(" + row + ") " + file + " " + xbase::StatusText(s), codeClass,
                 seq.empty() ? Trim(code) : PadRight(Variant(code), 12) + PadLeft(Variant(seq), 5));
}

void AddWorkTableFault(int codeClass) {
    if (!CalcWorkTableFault().empty()) AddStoreFault(CalcWorkTableFault(), codeClass);
}

bool FreeCalcWork(int codeClass) {
    if (FreeCalcWorkTable()) return true;
    AddWorkTableFault(codeClass);
    return false;
}

bool CommitCalcRow(xbase::Table& t, int codeClass) {
    const xbase::Status s = t.Commit();
    if (xbase::Done(s)) return true;
    ReportRefusedWrite(t, codeClass, s);
    return false;
}

bool CommitCalcRow(TVynTable& t, int codeClass) {
    return CommitCalcRow(t.Data(), codeClass);
}

bool ReportCalcError(TProjInfo& project, int codeClass, int errorNumber, const std::string& text) {
    if (errorNumber == kRefusedWrite) return true; // reported where it happened
    if (errorNumber == 12 || errorNumber == 37 || errorNumber == 38) ++itemFailures;
    int detailIndex = 0, listIndex = 0;
    TablesOfClass(codeClass, detailIndex, listIndex);
    TVynTable* detail = &project.Table(detailIndex);
    TVynTable* list = &project.Table(listIndex);
    // For code A01 and sequence 7 the line key is A01 with nine blanks, then four blanks and 7, 17
    // characters in all; the message shows the sequence left-aligned instead.
    const std::string code = PadRight(Variant(FieldOf(detail, "F_CODE")), 12);
    const std::string child = FieldOf(detail, "F_CODE1");
    const std::string seqText = FieldOf(detail, "F_SEQ");
    const std::string seq = Trim(seqText);
    const std::string lineCode = code + PadLeft(Variant(seq), 5);
    const std::string lineRef = "(" + code + " " + PadRight(Variant(seq), 5);
    const std::string listCode = PadRight(Variant(FieldOf(list, "F_CODE")), 12);
    const std::string dq = "\"";
    const std::string trimmed = ")  " + Trim(child);
    std::string message;
    // The line is the row unless a case says otherwise: errors about the list item use its code,
    // and those tied to no row clear it.
    std::string rowCode = lineCode;
    switch (errorNumber) {
    case 1:
        message = lineRef + ") 하위코드 " + child + "은 존재하지 않음.";
        break;
    case 10:
        message = lineRef + ") " + child + "의 단위변환 또는 화폐단위변환=0.0";
        break;
    case 11:
        message = lineRef + ") " + child + "의 Q 값 = 0.0";
        break;
    case 12:
        message = lineRef + ") " + child + "이 계산 미완료(FATAL)";
        break;
    case 13:
        message = lineRef + ") " + child + "의 일위대가는 존재하지 않음";
        break;
    // A closing mark saying that the messages above it came from this line, so it has to be added
    // after the ones it refers to.
    case 20:
        message =
            "------> 이상은 (" + code + " " + PadRight(Variant(seq), 5) + ") 에서 발생.<------";
        break;
    case 31:
        message = text + "가 일위대가 목록에서 찾을 수 없음";
        rowCode = text;
        break;
    case 32:
        message = lineRef + ") " + child + "은 일위대가 목록에서 찾을 수 없음.";
        break;
    case 33:
        message = lineRef + ") " + child + "에서 " + dq + "*" + dq + "는 사용불가[조달청설계서]";
        break;
    case 34:
        message = lineRef + ") " + child + "에서 G코드 사용불가[조달청설계서]";
        break;
    case 35:
        message = lineRef + ") " + text + "은 일위대가 목록에서 찾을 수 없음.";
        break;
    case 36:
        message = "(" + listCode + ") " + text + "은 일위대가 목록에서 찾을 수 없음.";
        rowCode = listCode;
        break;
    case 37:
        // What did not fit, when the caller names it, on a line of its own.
        message = "(" + listCode + ") 금액이 1조원을 초과했음.";
        if (!text.empty()) message += "\r" + text;
        rowCode = listCode;
        break;
    case 38:
        message = lineRef + ") " + child + "에 금액 초과했음.";
        break;
    case 41:
        message = lineRef + ") 금액집계항목(" + dq + "." + dq + ")에 하위코드가 존재함.";
        break;
    case 42:
    case 82:
        message = lineRef + ") 금액집계항목(10개까지) 범위초과.";
        break;
    case 54:
        message = "중기관련변수 " + dq + text + dq + " 미정의.";
        rowCode.clear();
        break;
    case 61:
        message = lineRef + trimmed + "G.LA의 비목이 정의되지 않았음";
        break;
    case 62:
        message = lineRef + trimmed + "G.MA의 비목이 정의되지 않았음";
        break;
    case 63:
        message = lineRef + trimmed + "G.EQ의 비목이 정의되지 않았음";
        break;
    case 64:
    case 65:
    case 66:
        message = lineRef + trimmed + "의 비목입력이 잘못됨.";
        break;
    case 67:
        message = lineRef + trimmed + "이 ESC_F2에 존재하지 않음";
        break;
    case 68:
        message = lineRef + trimmed + "소계코드의 정의가 잘못됨";
        break;
    case 69:
        message = lineRef + trimmed + "의 하위코드가 " + text + "에서 변경";
        break;
    case 80:
        message = "(" + code + "에 금액집계항목[" + dq + "." + dq + "," + dq + ">" + dq +
                  "]는 같이 사용 불가";
        break;
    case 81:
        message = lineRef + ") 금액집계항목(" + dq + ">" + dq + ")에 하위코드가 존재함.";
        break;
    case 100:
        message = text;
        rowCode.clear();
        break;
    default:
        // 30, 51 and any number without a message of its own.
        message = std::to_string(errorNumber);
        rowCode.clear();
        break;
    }
    AddCalcError(message, codeClass, rowCode);
    return true;
}

} // namespace vyn

namespace vyn {

void AddStopRecord(const std::string& lastCode, int codeClass) {
    AddCalcError("사용자가 계산을 중지함 (마지막 계산: " + Trim(lastCode) + ")", codeClass,
                 ErrorRowKey(Trim(lastCode)));
}

void AddMissingTakeoffError(const std::string& codeKey, const std::string& seqText,
                            const std::string& takeoffCode) {
    // The code key has to arrive padded, since the sequence is appended to it directly to form the
    // row key.
    AddCalcError(codeKey + " " + seqText + "에 " + "수량산출[" + takeoffCode + "]를 찾을 수 없음",
                 ClassQ, codeKey + PadLeft(Variant(seqText), 5));
}

} // namespace vyn
