#include "borbow/bortables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <utility>

#include "calc/calcerror.h"
#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/ccij.h"
#include "core/errlist.h"
#include "core/projinfo.h"
#include "core/runflags.h"
#include "core/utils.h"
#include "platform/cp949.h"
#include "platform/paths.h"
#include "xbase/area.h"
#include "xbase/dbfformat.h"
#include "xbase/parallel.h"

namespace vyn {

std::string_view Unblanked(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

std::string BorKey(const std::string& code, char kind, char part) {
    return Trim(code) + kind + '=' + part;
}

char BorSupplyLetter(std::string_view tunit) {
    const std::string_view t = Unblanked(tunit);
    return t == "1" ? 'M' : t == "2" ? 'N' : 'O';
}

std::vector<std::string> BorResourceKeys(const std::string& code, const std::string& tunit) {
    std::string keys[3];
    const size_t n = BorResourceKeysInto(code, tunit, keys);
    return {std::make_move_iterator(keys), std::make_move_iterator(keys + n)};
}

size_t BorResourceKeysInto(std::string_view code, std::string_view tunit, std::string (&keys)[3]) {
    const std::string_view c = Unblanked(code);
    if (c.empty()) return 0;
    const auto key = [&](std::string& k, char first, char kind, char part) {
        k.clear();
        if (first != 0) {
            k += first;
            k.append(c.substr(1));
        } else {
            k.append(c);
        }
        k += kind;
        k += '=';
        k += part;
    };
    switch (c[0]) {
    case 'L':
        key(keys[0], 0, 'L', 'L');
        return 1;
    case 'M':
        key(keys[0], BorSupplyLetter(tunit), 'M', 'M');
        return 1;
    case 'E':
    case 'G':
        key(keys[0], 0, 'L', 'L');
        key(keys[1], 0, 'M', 'M');
        key(keys[2], 0, 'E', 'E');
        return 3;
    default:
        return 0;
    }
}

std::string BowKey(const std::string& code, char part) {
    return Trim(code) + part;
}

std::string BorSeqKey(int seq) {
    // The Seq right-aligned in 5, its first 5 characters when longer.
    char digits[16];
    const size_t n = size_t(std::to_chars(digits, digits + sizeof digits, seq).ptr - digits);
    std::string key(6, ' ');
    key[0] = '.';
    if (n >= 5)
        std::memcpy(key.data() + 1, digits, 5);
    else
        std::memcpy(key.data() + 6 - n, digits, n);
    return key;
}

namespace {

TableId ResultTableId(const BorRunContext& run) {
    return run.bow ? TableId::ProjBow : TableId::ProjBor;
}

// Deletes name.DBF and name.CDX (any letter case) and creates the table
// with its tag (unless not `indexed`), then opens it exclusively on order 1.
// A failure sets `why`: the file that failed and the reason.
bool MakeRunTable(std::unique_ptr<TVynTable>& table, const std::string& folder, TableId id,
                  std::string& why, bool indexed = true) {
    const TableDef& def = TableDefinition(id);
    for (const char* ext : {".DBF", ".CDX"}) {
        const std::string found = FindFileNoCase(folder, def.name + ext);
        std::error_code ec;
        if (!found.empty() && !std::filesystem::remove(found, ec)) {
            why = PathText(std::filesystem::path(found)) + "\r" + ec.message();
            return false;
        }
    }
    if (!CreateTableFromDef(folder, def.name, FoxDriver, def, indexed, &why)) return false;
    table = std::make_unique<TVynTable>();
    table->SetExclusive(true);
    if (!table->OpenTable(folder, def.name + ".DBF", "CDX")) {
        why = TableFaultText(*table, table->OpenRefusal());
        table.reset();
        return false;
    }
    if (indexed && !table->SetOrder(1)) {
        why = TableFaultText(*table, xbase::Status::Corrupt);
        table.reset();
        return false;
    }
    return true;
}

xbase::FieldInfo FieldOf(TVynTable& table, const char* name) {
    const xbase::Table& d = table.Data();
    const int i = d.FieldIndex(name);
    return i < 0 ? xbase::FieldInfo{} : d.Field(i);
}

void TableFault(const std::string& name, const std::string& why) {
    AddCalcError(name + " 화일을 만들거나 열 수 없습니다." + (why.empty() ? "" : "\r" + why), 100,
                 "");
}

} // namespace

void BorRowStore::NewBlock(size_t n) {
    if (ahead_) {
        ahead_->Wait();
        ahead_.reset();
    }
    if (n <= BlockRows && next_.get()) {
        blocks_.push_back(std::move(next_));
        next_ = {};
    } else {
        blocks_.emplace_back(std::max(BlockRows, n));
    }
    used_ = 0;
    room_ = std::max(BlockRows, n);
    if (xbase::BulkThreads() < 2) return; // the next block is made when needed
    ahead_ = std::make_unique<xbase::SideJob>([this] {
        next_ = xbase::BulkArray<BorResultRow>(BlockRows);
        char* const bytes = reinterpret_cast<char*>(next_.get());
        for (size_t at = 0; at < BlockRows * sizeof(BorResultRow); at += 4096)
            bytes[at] = 0;
    });
}

void BorRowStore::Clear() {
    if (ahead_) {
        ahead_->Wait();
        ahead_.reset();
    }
    next_ = {};
    blocks_.clear();
    used_ = room_ = 0;
}

bool CreateBorTables(BorRunContext& run, TProjInfo& project, const std::string& workFolder,
                     bool resultIndexAtEnd) {
    // The tables of an earlier run are made afresh below.
    xbase::Ignore(FreeBorTables(run));
    run.freeUsed = 0;
    run.lineRows.clear();
    run.results.clear();
    run.keptRows.Clear();
    run.longResultCodes.clear();
    run.nestedItems.clear();
    run.materialUnits.clear();
    run.freeCodeKept.clear();
    run.freeMarkKept.clear();
    ForgetBorNamedRows(run);
    std::string why;
    if (!MakeRunTable(run.freeTable, workFolder, TableId::BorFree, why)) {
        TableFault("BORFREE.DBF", why);
        return false;
    }
    const TableId result = ResultTableId(run);
    if (!MakeRunTable(run.resultTable,
                      run.resultFolder.empty() ? project.ProjPath : run.resultFolder, result, why,
                      !resultIndexAtEnd)) {
        TableFault(TableDefinition(result).name + ".DBF", why);
        return false;
    }
    run.resultIndexDeferred = resultIndexAtEnd;
    run.freeCode = FieldOf(*run.freeTable, "BFR_CODE");
    run.freeCode1 = FieldOf(*run.freeTable, "BFR_CODE1");
    run.freeMark = FieldOf(*run.freeTable, "BFR_BIMOK");
    run.freeQty = FieldOf(*run.freeTable, "BFR_QTY");
    run.resultQty = FieldOf(*run.resultTable, "BM_QTY");
    const xbase::Table& made = run.resultTable->Data();
    run.resultCodeField = made.FieldIndex("BM_CODE");
    run.resultCode1Field = made.FieldIndex("BM_CODE1");
    run.resultQtyField = made.FieldIndex("BM_QTY");
    if (OpenCalcWorkTable(workFolder, "CCIJ", true)) return true;
    AddWorkTableFault(100); // the file and why
    return false;
}

bool CommitBorRow(xbase::Table& d, xbase::Status change) {
    const xbase::Status s = xbase::Done(change) ? d.Commit() : change;
    if (xbase::Done(s)) return true;
    ReportRefusedWrite(d, 100, s);
    return false;
}

bool EmptyBorFreeTable(BorRunContext& run) {
    if (!run.freeTable || !run.freeTable->Active()) return false;
    TVynTable& t = *run.freeTable;
    xbase::Table& d = t.Data();
    bool ok = true;
    for (uint32_t rec = 1; rec <= run.freeUsed; ++rec) {
        if (!t.Go(rec)) return false;
        if (d.Deleted()) continue;
        ok = CommitBorRow(d, d.Delete()) && ok;
    }
    run.freeUsed = 0;
    run.lineRows.clear();
    ForgetBorNamedRows(run);
    t.GoTop();
    return ok;
}

bool AppendBorFreeRow(BorRunContext& run) {
    if (!run.freeTable || !run.freeTable->Active()) return false;
    TVynTable& t = *run.freeTable;
    xbase::Table& d = t.Data();
    const uint32_t rec = run.freeUsed + 1;
    if (rec <= d.PhysicalCount()) {
        if (!t.Go(rec) || !xbase::Done(d.Recall())) return false;
        xbase::Ignore(d.PutString("BFR_BIMOK", "")); // answered at the caller's Commit
    } else if (!xbase::Done(d.Append())) {
        return false;
    }
    run.freeUsed = rec;
    return true;
}

namespace {

std::string Stored(const xbase::FieldInfo& field, const std::string& text) {
    std::string out = text.substr(0, CharBoundary(text, field.width));
    out.resize(field.width, ' ');
    return out;
}

} // namespace

double BorStoredNumber(const xbase::FieldInfo& field, double value) {
    // Most numbers round to a whole count of the last place that the text
    // holds in full: that count is what the text reads back as.
    if (double stored; xbase::dbf::ScaledReadBack(value, field.width, field.decimals, stored))
        return stored;
    std::string text(field.width, ' ');
    xbase::dbf::FormatNumber(value, field.width, field.decimals, text.data());
    return xbase::dbf::ParseNumber(text);
}

double BorStoredAgain(const xbase::FieldInfo& from, const xbase::FieldInfo& to, double stored) {
    // Such a number is n / 10^places (|n| < 1e13), correctly rounded: scaled
    // back, it lies within 0.01 of n, far from the half-way cases that
    // would need the text.
    if (from.width == to.width && from.decimals == to.decimals && to.decimals <= 7 &&
        std::fabs(stored) < 1e6)
        return stored;
    return BorStoredNumber(to, stored);
}

void ForgetBorNamedRows(BorRunContext& run) {
    run.namedRows.clear();
    run.namedRowsWalk = false;
}

bool BorPutNumber(const xbase::FieldInfo& field, double value, char* out) {
    char text[256];
    if (field.width > sizeof text ||
        !xbase::dbf::FormatNumber(value, field.width, field.decimals, text))
        return false;
    std::memcpy(out, text, field.width);
    return true;
}

bool BorNumberFits(const xbase::FieldInfo& field, double value) {
    return xbase::dbf::NumberFits(field, value);
}

uint64_t BorNumberOverflows(const BorRunContext& run) {
    uint64_t n = run.numberOverflows;
    for (const auto* t : {run.freeTable.get(), run.resultTable.get()})
        if (t && t->Active()) n += const_cast<TVynTable*>(t)->Data().NumberOverflows();
    return n;
}

bool AddBorLineRow(BorRunContext& run, const std::string& code, const std::string& code1,
                   const std::string& mark, double qty) {
    if (!run.freeTable || !run.freeTable->Active()) return false;
    // The key as the field keeps it, its trailing blanks removed (a wide
    // field: not padded only to be trimmed again).
    std::string_view key(code1.data(), CharBoundary(code1, run.freeCode1.width));
    while (!key.empty() && static_cast<unsigned char>(key.back()) <= ' ')
        key.remove_suffix(1);
    // A line's rows share their code and mark: cut to the fields once.
    if (run.freeCodeKept.empty() || code != run.freeCodeGiven) {
        run.freeCodeGiven = code;
        run.freeCodeKept = Stored(run.freeCode, code);
    }
    if (run.freeMarkKept.empty() || mark != run.freeMarkGiven) {
        run.freeMarkGiven = mark;
        run.freeMarkKept = Stored(run.freeMark, mark);
    }
    BorLineRow& row = run.lineRows.emplace_back();
    row.code = run.freeCodeKept;
    row.code1.assign(key);
    row.mark = run.freeMarkKept;
    row.qty = BorStoredNumber(run.freeQty, qty);
    return true;
}

bool DeferBorResultIndex(BorRunContext& run) {
    if (!run.resultTable || !run.resultTable->Active()) return false;
    TVynTable& t = *run.resultTable;
    const std::string cdx = t.Engine().ProductionPath();
    run.resultIndexDeferred = true; // whatever happens next, built again at the end
    if (!xbase::Done(t.Engine().CloseIndexes())) return false;
    // A run that dies now leaves a table without index (rebuilt when
    // opened), never an index missing its rows.
    std::error_code ec;
    std::filesystem::remove(cdx, ec);
    return !ec;
}

bool StartBorResultWriter(BorRunContext& run) {
    if (!run.resultIndexDeferred || !run.resultTable || !run.resultTable->Active() ||
        xbase::BulkThreads() < 2)
        return false;
    xbase::Table& t = run.resultTable->Data();
    run.lumpEntries = LumpSumList ? LumpSumList->size() : 0;
    const auto field = [&](int i) { return i < 0 ? nullptr : &t.Field(i); };
    // The table's one tag, when it has no condition: its keys taken as the
    // rows go in (the table starts empty). Room for a large run's rows is
    // set aside at once: only what the rows fill is memory.
    constexpr size_t kExpectedRows = size_t(1) << 22;
    const std::vector<TagDef>& tags = TableDefinition(ResultTableId(run)).tags;
    const bool gather = tags.size() == 1 && tags[0].condition.empty() && t.PhysicalCount() == 0 &&
                        run.resultKeys.Start(t, tags[0].key, kExpectedRows);
    run.resultWriter =
        std::make_unique<BorResultWriter>(t, field(run.resultCode1Field), field(run.resultQtyField),
                                          gather ? &run.resultKeys : nullptr);
    return true;
}

bool FinishBorResultTable(BorRunContext& run) {
    bool written = true;
    if (run.resultWriter) {
        written = run.resultWriter->Finish();
        run.resultWriter.reset();
    }
    if (!run.resultIndexDeferred) return written;
    run.resultIndexDeferred = false;
    xbase::AppendedKeys keys = std::exchange(run.resultKeys, {});
    if (!run.resultTable || !run.resultTable->Active()) return false;
    if (!written) { // the writer's table names the file that failed
        run.resultIndexFault = TableFaultText(*run.resultTable, xbase::Status::IoError);
        return false;
    }
    for (const TagDef& tag : TableDefinition(ResultTableId(run)).tags) {
        int order = 0;
        const xbase::Status s = run.resultTable->Engine().IndexTag(
            "", tag.tag, tag.key, tag.condition, false, false, order, &keys);
        if (!xbase::Done(s) || order <= 0) {
            run.resultIndexFault =
                TableFaultText(*run.resultTable, xbase::Done(s) ? xbase::Status::Corrupt : s);
            return false;
        }
    }
    if (run.resultTable->SetOrder(1)) return true;
    run.resultIndexFault = TableFaultText(*run.resultTable, xbase::Status::Corrupt);
    return false;
}

namespace {

// BORFREE keeps the rows of the last item processed.
void WriteLastLineRows(BorRunContext& run) {
    if (!run.freeTable || !run.freeTable->Active()) return;
    xbase::Table& d = run.freeTable->Data();
    for (const BorLineRow& row : run.lineRows) {
        if (row.deleted || !AppendBorFreeRow(run)) continue;
        // The puts are answered at the Commit.
        xbase::Ignore(d.PutString("BFR_CODE", row.code));
        xbase::Ignore(d.PutString("BFR_CODE1", row.code1));
        xbase::Ignore(d.PutString("BFR_BIMOK", row.mark));
        xbase::Ignore(d.PutDouble("BFR_QTY", row.qty));
        if (!CommitBorRow(d)) return;
    }
}

} // namespace

bool FreeBorTables(BorRunContext& run) {
    // Each table's close writes it out (its index synced); a close that
    // fails names the file and why.
    const auto close = [](std::unique_ptr<TVynTable>& t, std::string& fault) {
        if (t && t->Active())
            if (const xbase::Status s = t->Engine().Close(); s != xbase::Status::Ok)
                fault = TableFaultText(*t, s);
        if (t) t->Close();
        t.reset();
    };
    std::string freeFault, resultFault;
    // Both on this thread, one after the other: each syncs (BORFREE's
    // rows mark its index, its close writes it out), and every sync of a
    // run is made by the run's own thread.
    const bool indexed = FinishBorResultTable(run);
    WriteLastLineRows(run);
    run.lineRows.clear();
    ForgetBorNamedRows(run);
    close(run.freeTable, freeFault);
    close(run.resultTable, resultFault);
    for (const std::string* fault : {&freeFault, &resultFault})
        if (!fault->empty()) AddCalcError(*fault, 100, "");
    return indexed && freeFault.empty() && resultFault.empty();
}

} // namespace vyn
