/*
 * Keeps a project's global variables in one table: it validates entries, adds, changes and deletes
 * records, and merges the variables of another open project. Names are compared through one
 * normalised key, both for the duplicate check and for the copy. Writes go through Write on the
 * current or a newly appended record, wrapped in a run that reports failures. The scans move the
 * table's cursor, so the record must be set again before an existing variable is rewritten.
 */
#include "quantity/sanvar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "boq/engineports.h"
#include "core/projinfo.h"
#include "core/startupcalc.h"
#include "core/systables.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "xbase/table.h"

namespace vyn {

namespace {

// Both sides of a name comparison must go through this key; comparing a raw field would fail on
// its padding or on case.
std::string NameKey(const std::string& name) {
    return UpperAscii(Trim(name));
}

// A missing field leaves an empty text or 0 instead of failing, and an empty type becomes a blank.
// The text value loses only trailing blanks, because leading ones may belong to it.
void ReadValues(xbase::Table& t, TSanVarValues& v) {
    auto text = [&](const char* field) {
        const int i = t.FieldIndex(field);
        return i < 0 ? std::string() : t.GetString(i);
    };
    v.name = Trim(text("F_VAR"));
    const std::string type = text("F_TYPE");
    v.type = type.empty() ? ' ' : type[0];
    const int f = t.FieldIndex("F_FVALUE");
    v.fvalue = f < 0 ? 0 : t.GetDouble(f);
    v.svalue = TrimRight(text("F_SVALUE"));
    v.description = Trim(text("F_VARSTA"));
}

} // namespace

std::string SanVarFolder(const TProjInfo& p) {
    return ProjectFolderOf(p);
}

const std::vector<std::string>& EquipmentVarNames() {
    static const std::vector<std::string> names = {
        "QUS2WON", "QUS2WON1", "QYEN2WON", "QDM2WON", "QEqty1", "QEqty2", "QEqty3",
        "QEInc2",  "QEInc3",   "QDecPEQ",  "QDecCEQ", "QDecEQ", "QH1",    "QH2",
        "QH21",    "QH31",     "QH32",     "QH33",    "QLinc1", "QLinc2", "QLinc3",
        "QLincA",  "QLincB",   "QLincC",   "QLincD",  "QLincE", "QLincF", "QLincX",
        "QLincY",  "QLincZ",   "QDecPLA",  "QDecCLA", "QDecLA", "QMinc2", "QMinc3",
        "QDecPMA", "QDecCMA",  "QDecMA",   "SANG",    "JUNG",   "KWAN"};
    return names;
}

bool FitsVarValue(long double value) {
    // Needed before the length test: "nan" or "inf" would be short enough to pass it.
    if (!std::isfinite(static_cast<double>(value))) return false;
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.6Lf", value);
    // Counts sign, digits and point: 999999999.999999 and -99999999.999999 both take 16 places,
    // while -100000000.000000 takes 17 and is refused. The test sees the rounded text, so
    // 999999999.9999996 fails as well. snprintf returns the full length even when the buffer is
    // too small, so huge values are refused too.
    return n > 0 && n <= 16;
}

std::string CheckVarInput(const std::string& nameIn, bool numeric, long double value) {
    const std::string name = Trim(nameIn);
    const std::string upper = UpperAscii(name);
    // Compared in upper case, so "ma" is refused like "MA".
    if (upper == "MA" || upper == "LA" || upper == "EQ") return "금액변수는 선언할 수 없습니다.";
    if (name.empty()) return "변수명이 입력되지 않았습니다.";
    const char c = name[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
        return "변수명은 알파벳으로 시작해야 합니다.";
    for (const std::string& reserved : EquipmentVarNames())
        if (EqualsNoCase(reserved, name))
            return "중기사용료에서 사용하는 변수입니다.\r다른 이름으로 입력하십시오.";
    // Counts bytes, not characters, as the field width does.
    if (name.size() > VarNameBytes) return "변수명은 10바이트(한글 5자)까지 입력할 수 있습니다.";
    if (numeric && !FitsVarValue(value))
        return "변수값은 -99,999,999.999999에서 999,999,999.999999 사이로 입력하십시오.";
    return {};
}

// ---- the list window's table ----

bool TSanVarList::Open(const std::string& folderIn) {
    const std::string folder = TrimSpaces(folderIn);
    // Released first, since the conversion or creation below works on the table's file and the
    // window may reopen on another folder.
    table_.Close();
    if (!FindFileNoCase(folder, "SANVAR.DBF").empty()) {
        if (!ConvertSanVarTable(folder)) return false;
    } else if (!CreateSanVarTable(folder)) {
        return false;
    }
    table_.SetExclusive(false);
    if (!table_.OpenTable(folder, "SANVAR.DBF", "CDX")) return false;
    // Without the tag the list stays in record order.
    xbase::Ignore(table_.Engine().SetOrder(std::string_view("VAR")));
    table_.GoTop();
    return true;
}

void TSanVarList::Close() {
    table_.Close();
}

bool TSanVarList::Empty() {
    if (!table_.Active()) return true;
    // The emptiness test has to move to the top, so the caller's record is remembered and
    // restored.
    const uint32_t rec = table_.RecNo();
    table_.GoTop();
    const bool empty = table_.Eof();
    if (rec) table_.Go(rec);
    return empty;
}

TSanVarValues TSanVarList::Current() {
    TSanVarValues v;
    if (table_.Active() && !table_.Eof()) ReadValues(table_.Data(), v);
    return v;
}

bool TSanVarList::ExistsVarName(const std::string& name, uint32_t except) {
    if (!table_.Active()) return false;
    const uint32_t rec = table_.RecNo();
    // A full scan instead of a seek, since the comparison ignores blanks and case. The loop skips
    // once more after a hit, which does no harm because the record is restored below. Modify
    // depends on that restore: it writes to the current record right after this check.
    const std::string key = NameKey(name);
    bool found = false;
    for (table_.GoTop(); !table_.Eof() && !found; table_.Skip(1))
        found = table_.RecNo() != except && NameKey(table_.Data().GetString("F_VAR")) == key;
    if (rec) table_.Go(rec);
    return found;
}

bool TSanVarList::Write(const TSanVarValues& v, bool append) {
    xbase::Table& t = table_.Data();
    // Append makes the new record current, so the same field writes serve both cases. After the
    // first failed field the rest are skipped, and Discard drops the pending changes.
    if (append && !xbase::Done(t.Append())) return false;
    bool ok = xbase::Done(t.PutString("F_VAR", FitBytes(Trim(v.name), VarNameBytes)));
    ok = ok && xbase::Done(t.PutDouble("F_FVALUE", v.fvalue));
    ok = ok && xbase::Done(t.PutString("F_SVALUE", FitBytes(v.svalue, VarTextBytes)));
    ok = ok && xbase::Done(t.PutString("F_VARSTA", FitBytes(v.description, VarTextBytes)));
    ok = ok && xbase::Done(t.PutString("F_TYPE", std::string(1, v.type)));
    if (!ok || !xbase::Done(t.Commit())) {
        t.Discard();
        return false;
    }
    return true;
}

bool TSanVarList::Save(const TSanVarValues& v, bool append) {
    TEngineRun run;
    // The trimmed name labels the write for the failure message.
    if (!run.Write(Trim(v.name), [&] { return Write(v, append); })) run.ReportFailure();
    return !run.Failed();
}

bool TSanVarList::Add(const TSanVarValues& v) {
    if (!table_.Active()) return false;
    if (ExistsVarName(v.name)) {
        ShowMessage(MsgKind::Error, "같은 이름의 변수명이 존재합니다.");
        return false;
    }
    return Save(v, true);
}

bool TSanVarList::Modify(const TSanVarValues& v) {
    if (!table_.Active() || table_.Eof()) return false;
    if (ExistsVarName(v.name, table_.RecNo())) {
        ShowMessage(MsgKind::Error, "같은 이름의 변수명이 존재합니다.");
        return false;
    }
    return Save(v, false);
}

bool TSanVarList::DeleteCurrent() {
    if (!table_.Active() || table_.Eof()) return false;
    // Read before the delete, because both the question and the failure report need it.
    const std::string name = Trim(table_.Data().GetString("F_VAR"));
    if (Ask(MsgKind::Question, "전역변수 " + name + " 를 삭제하시겠습니까?", MsgButtons::YesNo,
            MsgButton::None, "삭제") != MsgButton::Yes)
        return false;
    TEngineRun run;
    run.Write(name, [&] { return DeleteRow(table_); });
    if (run.Failed()) run.ReportFailure();
    return !run.Failed();
}

// ---- copy ----

bool InitGlobalCopy(TGlobalCopyState& s, TProjInfo& project) {
    s = TGlobalCopyState{};
    s.project = &project;
    for (int slot = 1; slot <= ProjSlotCount; ++slot) {
        TProjInfo* p = ProjSlot(slot);
        // Slots are taken as filled from 1 without gaps, so the first empty one ends the scan.
        if (!p || IsBlank(p->Code)) break;
        // A second slot with the same code is left out too, since the copy dialog identifies
        // projects by code alone.
        if (p != &project && Trim(p->Code) != Trim(project.Code))
            s.projects.push_back(Trim(p->Code));
    }
    if (OpenProjectCount <= 1 || s.projects.empty()) {
        ShowMessage(MsgKind::Warning, "갱신해올 대상이 없습니다.");
        return false;
    }
    return true;
}

bool RunGlobalCopy(const TGlobalCopyState& s, const std::string& entry, TSanVarList& list) {
    TProjInfo* source = nullptr;
    for (int slot = 1; slot <= ProjSlotCount && !source; ++slot) {
        TProjInfo* p = ProjSlot(slot);
        if (!p || IsBlank(p->Code)) break;
        // The code is looked up again among the open slots instead of relying on the earlier list;
        // the project being edited is excluded, so it cannot be copied onto itself.
        if (Trim(p->Code) == Trim(entry) && p != s.project) source = p;
    }
    if (!source || IsBlank(entry)) {
        ShowMessage(MsgKind::Warning, "복사해올 프로젝트를 선택하십시오.");
        return false;
    }
    const std::string path = FindFileNoCase(SanVarFolder(*source), "SANVAR.DBF");
    // All rows are collected in memory first, so the source table is gone before any question is
    // asked or the list is written.
    std::vector<TSanVarValues> rows;
    {
        // The source is only read: no tag is built on it.
        xbase::Table t;
        xbase::OpenMode mode;
        mode.readOnly = true;
        if (path.empty() || t.Open(path, mode) != xbase::Status::Ok) {
            ShowMessage(MsgKind::Warning, "선택된 프로젝트에는 전역변수가 없습니다.");
            return false;
        }
        for (xbase::Status st = t.GoTop(); xbase::Done(st) && !t.Eof(); st = t.Skip(1)) {
            if (t.Deleted()) continue;
            TSanVarValues v;
            ReadValues(t, v);
            rows.push_back(std::move(v));
        }
    }
    // In the order of the name tag.
    std::stable_sort(rows.begin(), rows.end(), [](const TSanVarValues& a, const TSanVarValues& b) {
        return FitBytes(a.name, VarNameBytes) < FitBytes(b.name, VarNameBytes);
    });
    TVynTable& table = list.Table();
    if (!table.Active()) return false;
    TableHold hold({&table});
    if (!hold.Ok()) return false;
    hold.WritesNoMemo(); // names, numbers and texts only
    TEngineRun run;
    for (const TSanVarValues& v : rows) {
        const std::string key = NameKey(v.name);
        // 0 stands for "not in the list" and later selects append; record numbers start at 1.
        uint32_t found = 0;
        for (table.GoTop(); !table.Eof() && !found; table.Skip(1))
            if (NameKey(table.Data().GetString("F_VAR")) == key) found = table.RecNo();
        if (found) {
            if (Ask(MsgKind::Question,
                    "등록된 변수 " + Trim(v.name) + "가 존재합니다. 갱신하시겠습니까?",
                    MsgButtons::YesNo) != MsgButton::Yes)
                continue;
            // The search loop has already skipped past the hit: found at record 4, the cursor
            // stands on 5. Without this step the wrong variable would be overwritten.
            table.Go(found);
        }
        // The first failed write ends the copy, whereas a No above passes over just that variable.
        if (!run.Write(Trim(v.name), [&] { return list.Write(v, !found); })) break;
    }
    if (run.Failed()) {
        run.ReportFailure();
        return false;
    }
    // Written out before the run counts as done (a failure is told by it).
    if (!hold.Release()) return false;
    table.GoTop();
    return true;
}

} // namespace vyn
