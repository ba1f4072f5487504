#include "calc/calcstate.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "calc/blankview.h"
#include "calc/calcerror.h"
#include "calc/calclines.h"
#include "calc/fieldnumbers.h"
#include "calc/funcsets.h"
#include "calc/linenumbers.h"
#include "calc/qtymemo.h"
#include "calc/vqmacro.h"
#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/memorefs.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/startupcalc.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "xbase/dbfformat.h"

namespace vyn {

TProjInfo* CalcProject = nullptr;
// BorRunning and BowRunning are defined with the other run flags in core.
bool CalcBill = true;
bool CalcUnitPrice = true;
bool CalcEquipment = true;
bool QtyAutoUpdate = false;
int CurPriceDec = 0;
int CurAmountDec = 0;
int CurListDec = 0;
CostParts PartSums;
int ItemNoCounter = 0;
int BasisNoCounter = 0;
int EquipNoCounter = 0;

namespace {

// The tables the field-variable routines work on, by the name they are
// given: "QCODE", "FILE1" (the class's detail table) or "FILE2" (its list).
enum class RowKind { Other, QCode, Detail, List };
RowKind KindOfRow(const std::string& tableName) {
    const auto is = [&](const char(&name)[6]) {
        return tableName.size() == 5 && std::memcmp(tableName.data(), name, 5) == 0;
    };
    return is("FILE1")   ? RowKind::Detail
           : is("FILE2") ? RowKind::List
           : is("QCODE") ? RowKind::QCode
                         : RowKind::Other;
}

// The table a field-variable routine works on; nullptr when it is not open.
TVynTable* RowTable(TProjInfo& project, RowKind kind, int codeClass) {
    int detail = 0, list = 0;
    int index = -1;
    if (kind == RowKind::QCode) {
        index = TblQCode;
    } else if (TablesOfClass(codeClass, detail, list)) {
        if (kind == RowKind::Detail) index = detail;
        if (kind == RowKind::List) index = list;
    }
    if (index < 0) return nullptr;
    TVynTable& t = project.Table(index);
    return t.Active() ? &t : nullptr;
}

// Without the whole words of blanks at its end (a field's usual tail): the
// first step of both trims below, eight bytes a step.
std::string_view DropBlankWords(std::string_view s) {
    constexpr uint64_t kBlanks = 0x2020202020202020ull;
    for (uint64_t w; s.size() >= 8 && (std::memcpy(&w, s.data() + s.size() - 8, 8), w == kBlanks);)
        s.remove_suffix(8);
    return s;
}

// Without the trailing bytes TrimRight drops (blanks and control bytes).
std::string_view TrimBlanksRight(std::string_view s) {
    s = DropBlankWords(s);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// Without the trailing bytes GetTrimmed drops (blanks and NULs).
std::string_view TrimStoredRight(std::string_view s) {
    s = DropBlankWords(s);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

// Writes the variable of the same name into field `f` (the field of that
// name, -1 when absent) when it is defined and differs from the stored
// value (always when `always`).
// False when a number did not fit its field (the field keeps what it held).
bool StoreField(TVqMacro& m, xbase::Table& data, TVqMacro::Slot& var, int f, bool always = false) {
    if (f < 0) return true;
    const MacroValue* found = m.FindVariable(var);
    if (found == nullptr) return true;
    const MacroValue& v = *found;
    const char type = data.Field(f).type;
    xbase::Status put = xbase::Status::Ok;
    if (type == 'N' || type == 'F') {
        const double d = ValueNumber(v);
        if (always || d != data.GetDouble(f)) put = data.PutDouble(f, d);
    } else if (v.IsText()) {
        // The same comparison as below, on views of the text and the field.
        if (always || TrimBlanksRight(v.text) != TrimStoredRight(data.Raw(f)))
            put = data.PutString(f, v.text);
    } else {
        const std::string t = MacroValueText(v);
        if (always || TrimRight(t) != data.GetTrimmed(f)) put = data.PutString(f, t);
    }
    return put != xbase::Status::Overflow;
}

// False when the number did not fit its field (the field keeps what it held).
bool StoreNumber(xbase::Table& data, int f, double v, bool always) {
    if (f < 0 || !(always || v != data.GetDouble(f))) return true;
    return data.PutDouble(f, v) != xbase::Status::Overflow;
}

// The three parts of a row with the posting override ("L", "M", "E": the
// sum goes to that part alone); `at` holds the fields of the three names.
// False when a part, or with `wholeSum` their sum (an item's amount), does
// not fit (then nothing is stored).
bool StoreParts(TVqMacro& m, xbase::Table& data, const std::string& override,
                TVqMacro::Slot vars[3], const int at[3], bool always, bool wholeSum = false) {
    auto value = [&](int i) {
        const MacroValue* v = m.FindVariable(vars[i]);
        return v == nullptr ? data.GetDouble(at[i]) : ValueNumber(*v);
    };
    double ma = value(0), la = value(1), eq = value(2);
    const double sum = ma + la + eq;
    if (override == "L")
        ma = 0, la = sum, eq = 0;
    else if (override == "M")
        ma = sum, la = 0, eq = 0;
    else if (override == "E")
        ma = 0, la = 0, eq = sum;
    if (wholeSum && !ItemTotalFits(data, la, ma, eq)) return false;
    bool fits = StoreNumber(data, at[0], ma, always);
    fits = StoreNumber(data, at[1], la, always) && fits;
    return StoreNumber(data, at[2], eq, always) && fits;
}

double SumPart(TProjInfo& project, int codeClass, int fromSeq, int excludeMode, int toSeq,
               const char* field) {
    int detail = 0, list = 0;
    TablesOfClass(codeClass, detail, list);
    TVynTable& t = project.Table(detail);
    if (!t.Active() || t.Eof()) return 0;
    xbase::Table& data = t.Data();
    const uint32_t rec = t.RecNo();
    const std::string code = data.GetString("F_CODE");
    double sum = 0;
    while (t.Skip(-1) && !t.Bof()) {
        if (data.GetString("F_CODE") != code) break;
        const int64_t seq = data.GetInteger("F_SEQ");
        if (seq < fromSeq || seq > toSeq) continue;
        if (excludeMode == -1 && data.GetString("F_SOS") == "*") continue;
        sum += data.GetDouble(field);
    }
    t.Go(rec);
    return sum;
}

// The variables of the last JUNG.DBF read, kept while the file stays the
// same one, unchanged (an equipment run reads it once per analysis). A run
// starts without it.
struct JungFileState {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
};
struct JungCache {
    std::string folder, path;
    JungFileState state;
    std::vector<TGlobalVar> vars;
    bool valid = false;
} jungCache;

bool JungState(const std::string& path, JungFileState& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    out = {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    return true;
}

bool SameJungState(const JungFileState& a, const JungFileState& b) {
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size &&
           a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec;
}

// Whether the last BeginCalc read SANVAR.DBF whole (or the folder has none).
bool sanVarRead = true;

} // namespace

void BeginCalc(TProjInfo& project) {
    jungCache.valid = false;
    ForgetResourceRows();
    FatalMemoFlag = false;
    BorRunning = false;
    CalcProject = &project;
    if (project.Table(TblJlme).Active()) project.Table(TblJlme).Engine().ClearFilter();
    PartSums = {};
    CurPriceDec = CurAmountDec = CurListDec = 0;
    ItemNoCounter = BasisNoCounter = EquipNoCounter = 0;
    RegisterFormulaFunctions(1);
    GlobalVarList.clear();
    SavedVarList.clear();
    if (ErrListShowing) CloseCalcErrList();
    CalcBill = CalcUnitPrice = CalcEquipment = true;
    CalcErrorList.clear();
    sanVarRead = LoadSanVar(project);
}

bool CalcSettingsReady(TProjInfo& project) {
    const std::string folder = ProjectFolderOf(project);
    std::error_code ec;
    const bool there = !folder.empty() && std::filesystem::is_directory(folder, ec);
    const char* missing = !there || !sanVarRead ? (there ? "SANVAR.DBF" : JungFileName) : nullptr;
    if (!missing) {
        // Read once now (kept for the run's equipment analyses); "M" is
        // filled afresh for each build-up.
        const bool read = LoadJungVariables(project);
        SavedVarList.clear();
        if (read) return true;
        missing = JungFileName;
    }
    ShowMessage(MsgKind::Error, std::string(missing) + " 화일을 열 수 없어 계산을 중단합니다.\n" +
                                    PathText(std::filesystem::path(folder)));
    return false;
}

bool LoadJungVariables(TProjInfo& project) {
    const std::string folder = ProjectFolderOf(project);
    if (folder.empty()) return false;
    JungFileState now;
    if (jungCache.valid && jungCache.folder == folder && JungState(jungCache.path, now) &&
        SameJungState(now, jungCache.state)) {
        SavedVarList.insert(SavedVarList.end(), jungCache.vars.begin(), jungCache.vars.end());
        return true;
    }
    jungCache.valid = false;
    if (FindFileNoCase(folder, JungFileName).empty()) EnsureJungDbf(folder);
    UpgradeJungDbf(folder);
    TVynTable table;
    if (!table.OpenTable(folder, JungFileName, "CDX") || !table.GoTop()) return false;
    const size_t first = SavedVarList.size();
    xbase::Table& data = table.Data();
    struct JungVar {
        const char* field;
        const char* name;
        char kind; // F number, I integer number, S text
    };
    static const JungVar vars[] = {
        {"F_US2WON", "QUS2WON", 'F'},   {"F_US2WON1", "QUS2WON1", 'F'},
        {"F_YEN2WON", "QYEN2WON", 'F'}, {"F_DM2WON", "QDM2WON", 'F'},
        {"F_SDR2WON", "QSDR2WON", 'F'}, {"F_Eqty1", "QEQTY1", 'S'},
        {"F_Eqty2", "QEQTY2", 'S'},     {"F_Eqty3", "QEQTY3", 'S'},
        {"F_EInc2", "QEINC2", 'F'},     {"F_EInc3", "QEINC3", 'F'},
        {"F_DecPEQ", "QDECPEQ", 'I'},   {"F_DecCEQ", "QDECCEQ", 'I'},
        {"F_DecEQ", "QDECEQ", 'I'},     {"F_H1", "QH1", 'S'},
        {"F_H2", "QH2", 'S'},           {"F_H21", "QH21", 'S'},
        {"F_H31", "QH31", 'S'},         {"F_H32", "QH32", 'S'},
        {"F_H33", "QH33", 'S'},         {"F_LInc1", "QLINC1", 'F'},
        {"F_LInc2", "QLINC2", 'F'},     {"F_LInc3", "QLINC3", 'F'},
        {"F_LIncA", "QLINCA", 'F'},     {"F_LIncB", "QLINCB", 'F'},
        {"F_LIncC", "QLINCC", 'F'},     {"F_LIncD", "QLINCD", 'F'},
        {"F_LIncE", "QLINCE", 'F'},     {"F_LIncF", "QLINCF", 'F'},
        {"F_LIncX", "QLINCX", 'F'},     {"F_LIncY", "QLINCY", 'F'},
        {"F_LIncZ", "QLINCZ", 'F'},     {"F_DecPLA", "QDECPLA", 'I'},
        {"F_DecCLA", "QDECCLA", 'I'},   {"F_DecLA", "QDECLA", 'I'},
        {"F_MInc2", "QMINC2", 'F'},     {"F_MInc3", "QMINC3", 'F'},
        {"F_DecPMA", "QDECPMA", 'I'},   {"F_DecCMA", "QDECCMA", 'I'},
        {"F_DecMA", "QDECMA", 'I'},
    };
    for (const JungVar& v : vars) {
        const int f = data.FieldIndex(v.field);
        if (f < 0) continue; // F_SDR2WON of an old table
        TGlobalVar g;
        g.Name = v.name;
        if (v.kind == 'S') {
            g.Value = MacroValue::Text("\"" + data.GetTrimmed(f) + "\"");
            g.TypeLetter = "S";
        } else {
            g.Value =
                MacroValue::Number(v.kind == 'I' ? double(data.GetInteger(f)) : data.GetDouble(f));
            g.TypeLetter = "F";
        }
        SavedVarList.push_back(std::move(g));
    }
    // A file written in the last seconds is not kept: its time stamp may
    // not move with a write that follows within the clock's tick.
    const std::string path = FindFileNoCase(folder, JungFileName);
    if (!path.empty() && JungState(path, jungCache.state) &&
        std::time(nullptr) - jungCache.state.mtime.tv_sec >= 2) {
        jungCache.folder = folder;
        jungCache.path = path;
        jungCache.vars.assign(SavedVarList.begin() + std::ptrdiff_t(first), SavedVarList.end());
        jungCache.valid = true;
    }
    return true;
}

namespace {

// The fields the code field variables come from and go to, by table kind.
enum RowField {
    RDes,
    RSize,
    RBigo,
    RQty, // every kind (F_QTY: QCODE only)
    RQQty,
    RQUnit,
    RTf,
    RCode1,
    RTUnit,
    RForm,
    RInt1, // list and detail rows
    RMa,
    RLa,
    REq,
    RMa0,
    RLa0,
    REq0,
    RQMod,
    RQInc,
};
constexpr const char* kRowFieldNames[] = {"F_DES",   "F_SIZE", "F_BIGO",  "F_QTY",   "F_QQTY",
                                          "F_QUNIT", "F_TF",   "F_CODE1", "F_TUNIT", "F_FORM",
                                          "F_INT1",  "F_MA",   "F_LA",    "F_EQ",    "F_MA0",
                                          "F_LA0",   "F_EQ0",  "F_QMOD",  "F_QINC"};
FieldNumbers RowFieldNumbers() {
    return FieldNumbers(kRowFieldNames);
}

// The variables named as the row fields, by RowField, then QTY.
constexpr size_t kQtySlot = std::size(kRowFieldNames);
TVqMacro::Slot* RowVariables() {
    thread_local std::vector<TVqMacro::Slot> slots = [] {
        std::vector<TVqMacro::Slot> v;
        for (const char* name : kRowFieldNames)
            v.emplace_back(name);
        v.emplace_back("QTY");
        return v;
    }();
    return slots.data();
}

// The field numbers of the row table.
const int* RowFields(const xbase::Table& data) {
    thread_local FieldNumbers numbers = RowFieldNumbers();
    return numbers.In(data);
}

// Whether a text variable loaded from these field bytes surely compares
// equal to them in StoreField: they hold no byte below a blank (the
// variable stops at a NUL, and its side of the comparison drops a control
// byte at the end where the field's keeps it). Eight bytes a step: a word
// has a byte below 0x20 exactly when (w - 0x20..20) & ~w & 0x80..80 is not 0.
bool TextReadsBack(std::string_view raw) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    size_t i = 0;
    for (uint64_t w; i + 8 <= raw.size(); i += 8) {
        std::memcpy(&w, raw.data() + i, 8);
        if (((w - 0x20 * kOnes) & ~w & kHigh) != 0) return false;
    }
    for (; i < raw.size(); ++i)
        if (static_cast<unsigned char>(raw[i]) < 0x20) return false;
    return true;
}

// The row LoadCodeFieldVariables loaded last: its table, layout, record and bytes,
// the evaluator's change count after the load, and the fields whose
// variable compared equal to them then (a bit per RowField). While the row
// keeps those bytes, storing back such a variable the memo did not change
// finds it equal again and writes nothing.
struct LoadedRow {
    const TVqMacro* engine = nullptr;
    const xbase::Table* table = nullptr;
    uint64_t layout = 0;
    uint32_t recno = 0;
    std::string image;
    uint64_t mark = 0;
    uint32_t same = 0;

    // The bits that still hold for the current record of `data`.
    uint32_t Holding(const TVqMacro& m, const xbase::Table& data) const {
        if (same == 0 || engine != &m || table != &data || layout != data.LayoutId() ||
            recno != data.RecNo() || image.size() != data.RecordLength() ||
            std::memcmp(image.data(), data.Record(), image.size()) != 0)
            return 0;
        return same;
    }
};
LoadedRow loadedRow;

} // namespace

void LoadCodeFieldVariables(TProjInfo& project, const std::string& tableName, int codeClass) {
    const RowKind kind = KindOfRow(tableName);
    TVynTable* t = RowTable(project, kind, codeClass);
    TVqMacro& m = MacroEngine();
    const int* at = t ? RowFields(t->Data()) : nullptr;
    TVqMacro::Slot* vars = RowVariables();
    uint32_t same = 0;
    auto text = [&](RowField r) {
        const std::string_view raw = t ? t->Data().Raw(at[r]) : std::string_view();
        m.SetText(vars[r], raw);
        if (TextReadsBack(raw)) same |= 1u << r;
    };
    // The prices, modes and increments mostly repeat from row to row.
    thread_local RepeatedNumber numbers[std::size(kRowFieldNames)];
    auto number = [&](RowField r) {
        const double v = t ? numbers[r].Of(t->Data(), at[r]) : 0.0;
        m.SetNumber(vars[r], v);
        if (std::isfinite(v)) same |= 1u << r;
    };
    // Kept for StoreMemoResults whichever way the loading ends.
    struct Keep {
        TVqMacro& m;
        TVynTable* t;
        const uint32_t& same;
        ~Keep() {
            loadedRow.same = 0;
            if (t == nullptr || t->Eof()) return;
            const xbase::Table& data = t->Data();
            loadedRow.engine = &m;
            loadedRow.table = &data;
            loadedRow.layout = data.LayoutId();
            loadedRow.recno = data.RecNo();
            loadedRow.image.assign(data.Record(), data.RecordLength());
            loadedRow.mark = m.Changes();
            loadedRow.same = same;
        }
    } keep{m, t, same};
    if (kind == RowKind::QCode) {
        m.SetNumber(vars[RQty], 0);
        m.SetNumber(vars[kQtySlot], 0);
        text(RDes);
        text(RSize);
        text(RBigo);
        return;
    }
    if (kind != RowKind::Detail && kind != RowKind::List) return;
    m.SetNumber(vars[RMa], 0);
    m.SetNumber(vars[RLa], 0);
    m.SetNumber(vars[REq], 0);
    text(RDes);
    text(RSize);
    number(RQQty);
    text(RQUnit);
    text(RBigo);
    if (kind == RowKind::List) {
        text(RTf);
        return;
    }
    text(RCode1);
    number(RMa0);
    number(RLa0);
    number(REq0);
    number(RQMod);
    number(RQInc);
    text(RTUnit);
    text(RForm);
}

void CalcHoldWritesNoMemo(TableHold& hold, TProjInfo& project) {
    // The take-off rows get their results' memo (StoreMemoResults).
    hold.WritesNoMemo({&project.Table(TblQCode)});
}

MemoStore StoreMemoResults(TProjInfo& project, const std::string& tableName, int codeClass,
                           int amountMode, bool post, xbase::Status* why) {
    const auto notWritten = [why](xbase::Status s) {
        if (why) *why = s;
        return MemoStore::NotWritten;
    };
    const RowKind kind = KindOfRow(tableName);
    TVynTable* t = RowTable(project, kind, codeClass);
    if (t == nullptr || t->Eof()) return notWritten(xbase::Status::NotOpen);
    TVqMacro& m = MacroEngine();
    xbase::Table& data = t->Data();
    const int* at = RowFields(data);
    TVqMacro::Slot* vars = RowVariables();
    // A row with a number too wide for its field: a take-off or an item
    // keeps all it held; a line (written with the line's other results by
    // the caller) the field alone.
    const auto refused = [&] {
        if (post && kind != RowKind::Detail) data.Discard();
        return MemoStore::TooWide;
    };
    if (kind == RowKind::QCode) {
        bool fits = true;
        if (m.VariableType("F_QTY") != "U") {
            const int f = at[RQty];
            fits =
                f < 0 || xbase::dbf::NumberFits(data.Field(f), ValueNumber(m.GetVariable("F_QTY")));
        }
        if (!fits) return refused();
        std::string memo;
        for (const TVqMacro::VariableEntry& v : m.ListVariables("QTY")) {
            if (v.name == "QTY" || v.letter != "F") continue;
            memo += v.name + ":" + GeneralNumberText(ValueNumber(v.value)) + "\r\n";
        }
        // A memo that already holds these results is left as it is: its
        // write would move it to new blocks (synced before the row).
        std::string stored;
        if (!xbase::Done(data.ReadMemo("F_QTYMEMO", stored)) || stored != memo) {
            const xbase::Status written = data.WriteMemo("F_QTYMEMO", memo);
            ForgetReadMemos();
            if (!xbase::Done(written)) return notWritten(written);
        }
        fits = StoreField(m, data, vars[RDes], at[RDes]);
        if (m.VariableType("F_QTY") != "U")
            fits = StoreNumber(data, at[RQty], ValueNumber(m.GetVariable("F_QTY")), false) && fits;
        fits = StoreField(m, data, vars[RSize], at[RSize]) && fits;
        if (!fits) return refused();
        const xbase::Status c = data.Commit();
        return xbase::Done(c) ? MemoStore::Stored : notWritten(c);
    }
    const bool detail = kind == RowKind::Detail;
    const std::string override =
        detail ? std::string(TrimmedView(data.Raw(at[RInt1]))) : std::string();
    // A variable loaded from the row as it still is and left alone by the
    // memo is equal to its field: nothing to store.
    const uint32_t same = loadedRow.Holding(m, data);
    const auto kept = [&](RowField r) {
        return (same >> r & 1u) != 0 && !m.ChangedSince(vars[r], loadedRow.mark);
    };
    bool fits = true;
    const auto store = [&](RowField r) {
        if (!kept(r)) fits = StoreField(m, data, vars[r], at[r]) && fits;
    };
    // An item's amount is the sum of its parts.
    if (amountMode != 2 && !StoreParts(m, data, override, vars + RMa, at + RMa, true, !detail))
        fits = false;
    store(RDes);
    store(RSize);
    store(RQUnit);
    store(RQQty);
    store(RBigo);
    if (detail) {
        store(RCode1);
        // With a posting override the sum moves to one part, so the parts
        // are stored even as loaded.
        const bool moves = override == "L" || override == "M" || override == "E";
        if ((moves || !kept(RMa0) || !kept(RLa0) || !kept(REq0)) &&
            !StoreParts(m, data, override, vars + RMa0, at + RMa0, false))
            fits = false;
        store(RQMod);
        store(RQInc);
        store(RTUnit);
        store(RForm);
    } else {
        store(RTf);
    }
    if (!fits) return refused();
    if (!post) return MemoStore::Stored;
    const xbase::Status c = data.Commit();
    return xbase::Done(c) ? MemoStore::Stored : notWritten(c);
}

void ReportMemoTooWide(TProjInfo& project, const std::string& tableName, int codeClass) {
    const RowKind kind = KindOfRow(tableName);
    if (kind == RowKind::List) {
        ReportCalcError(project, codeClass, 37, "");
    } else if (kind == RowKind::Detail) {
        ReportCalcError(project, codeClass, 38, "");
    } else if (TVynTable* t = RowTable(project, kind, codeClass); t && !t->Eof()) {
        const std::string code = t->Data().GetString("F_CODE");
        const double qty = ValueNumber(MacroEngine().GetVariable("F_QTY"));
        AddCalcError("(" + code + ") 수량 " + FormatNumMaxDecimals(qty, 0, 0) + " : " +
                         xbase::StatusText(xbase::Status::Overflow),
                     ClassQ, code);
    }
}

void GetAmountDecimals(const TProjInfo& project, const std::string& code, int& priceDec,
                       int& amountDec, int& listDec) {
    const std::string key = CodeGroupKey(Trim(code));
    if (key.size() == 1 && ContainsText(key, "ABCD0123456789") && project.Status != "N") {
        priceDec = amountDec = listDec = 0;
        return;
    }
    priceDec = project.PrcDec;
    amountDec = project.CstDec;
    listDec = project.MokDec;
}

std::string CurrencyRateVariable(std::string_view unitText, bool equipmentBasis) {
    const std::string_view unit = TrimmedView(unitText.substr(0, unitText.find('/')));
    if (unit == "$" || unit == "＄") return equipmentBasis ? "QUS2WON" : "US2WON";
    if (unit == "YEN" || unit == "￥") return equipmentBasis ? "QYEN2WON" : "YEN2WON";
    if (unit == "SDR" || unit == "DM") return std::string(unit) + "2WON";
    return std::string();
}

bool CurrencyVariable(double& rate, const std::string& unitText, const std::string& kind) {
    const std::string name = CurrencyRateVariable(unitText, kind == "J");
    if (name.empty()) {
        rate = 1.0;
        return true;
    }
    try {
        TVqMacro& m = MacroEngine();
        const MacroValue v = m.Evaluate(name);
        if (m.ErrorCode() != 0) {
            AddCalcError("환율변수:\"" + name + "\"이 전역변수및 목록에 미정의.", 1, "");
        }
        rate = ValueNumber(v);
    } catch (...) {
        return false;
    }
    return true;
}

double SumPartMA(TProjInfo& project, int codeClass, int fromSeq, int excludeMode, int toSeq) {
    return SumPart(project, codeClass, fromSeq, excludeMode, toSeq, "F_MA");
}
double SumPartLA(TProjInfo& project, int codeClass, int fromSeq, int excludeMode, int toSeq) {
    return SumPart(project, codeClass, fromSeq, excludeMode, toSeq, "F_LA");
}
double SumPartEQ(TProjInfo& project, int codeClass, int fromSeq, int excludeMode, int toSeq) {
    return SumPart(project, codeClass, fromSeq, excludeMode, toSeq, "F_EQ");
}

bool GetTakeoffQuantity(TProjInfo& project, const std::string& reference, double& value) {
    std::string code = reference, name = "QTY";
    const size_t dot = reference.find('.');
    if (dot != std::string::npos) {
        code = reference.substr(0, dot);
        name = MacroUpper(reference.substr(dot + 1));
    }
    TVynTable& q = project.Table(TblQCode);
    if (!q.Active() || !q.Engine().Seek(PadRight(Trim(code), CodeWidth), false)) return false;
    xbase::Table& data = q.Data();
    if (name == "QTY") {
        value = data.GetDouble("F_QTY");
        return true;
    }
    std::string memo;
    if (!ReadMemoQuiet(data, "F_QTYMEMO", memo)) return true;
    for (const QtyMemoLine& line : SplitQtyMemo(memo)) {
        if (MacroUpper(Trim(line.name)) != MacroUpper(Trim(name))) continue;
        double d;
        if (ParseNumber(line.value, d)) value = d;
        return true;
    }
    return true;
}

bool RoundCostParts(const TProjInfo& project, double& part1, double& part2, double& part3,
                    double total, int decimals) {
    if (total == 0) total = part1 + part2 + part3;
    double* parts[3] = {&part1, &part2, &part3};
    double cut[3], rest[3];
    for (int i = 0; i < 3; ++i)
        cut[i] = CutDecimals(*parts[i], decimals);
    const double diff = CutDecimals(total, decimals) - (cut[0] + cut[1] + cut[2]);
    if (project.TotAdj != "Y" || (diff > -0.0001 && diff < 0.0001)) {
        for (int i = 0; i < 3; ++i)
            *parts[i] = cut[i];
        return true;
    }
    const double step = decimals == 0 ? 1 : decimals == 1 ? 0.1 : decimals == 2 ? 0.01 : 0.001;
    const double scale = decimals == 0 ? 1 : decimals == 1 ? 10 : decimals == 2 ? 100 : 1000;
    const double units = std::fabs(diff) * scale;
    for (int i = 0; i < 3; ++i)
        rest[i] = std::fabs(*parts[i] - cut[i]);
    int first = rest[1] > rest[0] ? 1 : 0, second = 1 - first;
    int order[3];
    if (rest[2] - rest[first] > 0.000001)
        order[0] = 2, order[1] = first, order[2] = second;
    else if (rest[2] <= rest[second])
        order[0] = first, order[1] = second, order[2] = 2;
    else
        order[0] = first, order[1] = 2, order[2] = second;
    double adjusted[3];
    for (int i = 0; i < 3; ++i)
        adjusted[i] = std::fabs(cut[i]);
    adjusted[order[0]] += step;
    if (units > 1.4) adjusted[order[1]] += step;
    if (units > 2.4) adjusted[order[2]] += step;
    for (int i = 0; i < 3; ++i) {
        // A part of 0 that gained a step takes the sign of the difference, so
        // the step moves the sum toward the total.
        const bool negative = *parts[i] < 0 || (*parts[i] == 0 && diff < 0);
        *parts[i] = negative ? -adjusted[i] : adjusted[i];
    }
    return true;
}

int MaxOfThree(int a, int b, int c) {
    return std::max({a, b, c});
}

} // namespace vyn
