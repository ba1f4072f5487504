#include "core/ccij.h"

#include "core/errlist.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

namespace vyn {

std::unique_ptr<TVynTable> CalcWorkTable;

namespace {

// The kept rows and the table they belong in.
struct KeptRows {
    std::vector<CalcWorkRow> rows;
    std::string folder, name;
    bool withD = false;
};
std::optional<KeptRows> Kept;

// Why the work table could not be made last (see CalcWorkTableFault).
std::string Fault;

constexpr const char* kWorkInUse = "계산관련 화일이 다른곳에서 사용중입니다.";

// The work file `path` failed with `s`: held by another user is said as
// such, any other failure (a full disk, an I/O error) with the file and
// the engine's reason.
bool Failed(const std::string& path, xbase::Status s) {
    Fault = s == xbase::Status::InUse || s == xbase::Status::LockFailed
                ? std::string(kWorkInUse)
                : PathText(std::filesystem::path(path)) + "\r" + xbase::StatusText(s);
    return false;
}

bool RemoveIfPresent(const std::string& folder, const std::string& fileName) {
    const std::string path = FindFileNoCase(folder, fileName);
    if (path.empty()) return true;
    std::error_code ec;
    if (std::filesystem::remove(path, ec) && !ec) return true;
    // Another program holding it open keeps it on some systems.
    return Failed(path, ec == std::errc::device_or_resource_busy ||
                                ec == std::errc::permission_denied ||
                                ec == std::errc::operation_not_permitted
                            ? xbase::Status::InUse
                            : xbase::Status::IoError);
}

// Appends the rows as whole record images (each text cut as the table
// cuts it, blank-padded).
xbase::Status AppendRows(xbase::Table& d, bool withD, const std::vector<CalcWorkRow>& rows) {
    const auto fields = d.Fields();
    struct Slot {
        uint32_t offset, width;
        std::string CalcWorkRow::*text;
    };
    std::vector<Slot> slots;
    for (const xbase::FieldInfo& f : fields) {
        if (f.name == "CC_D" && withD) slots.push_back({f.offset, f.width, &CalcWorkRow::d});
        if (f.name == "CC_I") slots.push_back({f.offset, f.width, &CalcWorkRow::i});
        if (f.name == "CC_J") slots.push_back({f.offset, f.width, &CalcWorkRow::j});
    }
    std::string image(d.BlankRecord(), d.RecordLength());
    for (const CalcWorkRow& r : rows) {
        image[0] = r.deleted ? '*' : ' ';
        for (const Slot& slot : slots) {
            const std::string& text = r.*slot.text;
            const size_t keep = CharBoundary(text, slot.width);
            char* at = image.data() + slot.offset;
            std::memcpy(at, text.data(), keep);
            std::memset(at + keep, ' ', slot.width - keep);
        }
        if (const xbase::Status s = d.AppendRecord(image.data()); !xbase::Done(s)) return s;
    }
    return xbase::Status::Ok;
}

} // namespace

TableDef CalcWorkTableDef(bool withD) {
    TableDef def;
    def.name = "CCIJ";
    if (withD) def.fields.push_back({"CC_D", 'C', 1, 0});
    def.fields.push_back({"CC_I", 'C', CodeWidth, 0});
    def.fields.push_back({"CC_J", 'C', CodeWidth, 0});
    const std::string d = withD ? "CC_D+" : "";
    def.tags = {{"CC_IJ", d + "CC_I+CC_J", ""}, {"CC_I", d + "CC_I", ""}, {"CC_J", d + "CC_J", ""}};
    return def;
}

bool CreateCalcWorkTable(const std::string& folder, const std::string& name, bool withD) {
    const std::string file = name + ".DBF";
    if (!FindFileNoCase(folder, file).empty()) return true;
    const TableDef def = CalcWorkTableDef(withD);
    return TVynTable::CreateTableFile(TablePath(folder, file), FoxDriver, def.fields);
}

namespace {

bool MakeWorkTable(const std::string& folder, const std::string& name, bool withD,
                   const std::vector<CalcWorkRow>& rows, bool keepObject) {
    Kept.reset();
    Fault.clear();
    const std::string path = TablePath(folder, name + ".DBF");
    try {
        // What the close of the last table still writes goes to files
        // deleted below: its answer changes nothing.
        if (CalcWorkTable) CalcWorkTable->Close();
        if (keepObject && CalcWorkTable)
            CalcWorkTable->SetExclusive(false);
        else
            CalcWorkTable = std::make_unique<TVynTable>();
        TVynTable& t = *CalcWorkTable;
        t.SetScratch(true); // made afresh by every run: nothing of it is synced
        // The old rows must not survive into the new run.
        if (!RemoveIfPresent(folder, name + ".Dbf") || !RemoveIfPresent(folder, name + ".Cdx"))
            return false;
        if (!CreateCalcWorkTable(folder, name, withD)) return Failed(path, xbase::Status::IoError);
        const std::string file = name + ".DBF";
        if (!t.OpenTable(folder, file, "CDX")) return Failed(path, t.OpenRefusal());
        if (FindFileNoCase(folder, name + ".cdx").empty()) {
            t.Close();
            t.SetExclusive(true);
            if (!t.OpenTable(folder, file, "CDX")) return Failed(path, t.OpenRefusal());
            if (const xbase::Status s = AppendRows(t.Data(), withD, rows); !xbase::Done(s))
                return Failed(path, s);
            for (const TagDef& tag : CalcWorkTableDef(withD).tags) {
                xbase::Status why = xbase::Status::IoError;
                // The file that refused the build: the index, or the table
                // whose header marks it as the table's own.
                if (CreateIndexTag(t, tag.tag, tag.key, "", &why) < 0) {
                    const std::string failed = t.FailedFile();
                    return Failed(failed.empty() ? TablePath(folder, name + ".CDX") : failed, why);
                }
            }
            // Written whole before it is read shared (a scratch table: nothing
            // synced): the records, then the index's pages and the clearing of
            // its mark, so that the close below has nothing left to write.
            if (const xbase::Status s = t.Engine().Flush(); s != xbase::Status::Ok) {
                const std::string failed = t.FailedFile();
                return Failed(failed.empty() ? path : failed, s);
            }
            t.Close();
            if (!t.OpenTable(folder, file, "CDX")) return Failed(path, t.OpenRefusal());
        }
        // The run writes it row by row to its end (freeing it releases it).
        // A hold refused has been told.
        return t.Hold();
    } catch (const std::exception&) {
        return Failed(path, xbase::Status::IoError);
    }
}

} // namespace

bool OpenCalcWorkTable(const std::string& folder, const std::string& name, bool withD) {
    return MakeWorkTable(folder, name, withD, {}, false);
}

bool OpenCalcWorkTable(const std::string& folder, const std::string& name, bool withD,
                       const std::vector<CalcWorkRow>& rows) {
    return MakeWorkTable(folder, name, withD, rows, true);
}

void KeepCalcWorkRows(std::vector<CalcWorkRow> rows) {
    if (!CalcWorkTable || !CalcWorkTable->Active()) return;
    const std::filesystem::path path = CalcWorkTable->Data().Path();
    Kept = KeptRows{std::move(rows), path.parent_path().string(), path.stem().string(),
                    CalcWorkTable->Data().FieldIndex("CC_D") >= 0};
}

bool TakeKeptCalcWorkRows(std::vector<CalcWorkRow>& rows) {
    if (!Kept) return false;
    rows = std::move(Kept->rows);
    Kept.reset();
    return true;
}

bool WriteKeptCalcWorkRows() {
    if (!Kept) return true;
    const KeptRows k = std::move(*Kept);
    Kept.reset();
    return MakeWorkTable(k.folder, k.name, k.withD, k.rows, true);
}

namespace {

// Writes the open work table's rows out before it goes (a close would drop
// the answer): false when a write is refused, told already (its release)
// or in Fault.
bool WriteOutWorkTable() {
    if (!CalcWorkTable || !CalcWorkTable->Active()) return true;
    TVynTable& t = *CalcWorkTable;
    if (t.Held() && !t.Release()) return false;
    if (const xbase::Status s = t.Engine().Flush(); s != xbase::Status::Ok) {
        const std::string failed = t.FailedFile();
        return Failed(failed.empty() ? t.Data().Path() : failed, s);
    }
    return true;
}

} // namespace

void CloseCalcWorkTable() {
    // Rows that cannot be written are told: the table left holds none of them.
    if (!WriteKeptCalcWorkRows() || !WriteOutWorkTable()) ShowCalcWorkTableFault();
    try {
        if (CalcWorkTable) CalcWorkTable->Close();
    } catch (const std::exception&) {
    }
    CalcErrorList.clear();
}

bool FreeCalcWorkTable() {
    const bool written = WriteKeptCalcWorkRows() && WriteOutWorkTable();
    try {
        CalcWorkTable.reset();
    } catch (const std::exception&) {
    }
    return written;
}

const std::string& CalcWorkTableFault() {
    return Fault;
}

void ShowCalcWorkTableFault() {
    if (!Fault.empty()) ShowMessage(MsgKind::Error, Fault);
}

uint32_t PendingWorkPairs::ParentOf(uint32_t rec) {
    if (parentOf_.size() < rows_.size()) parentOf_.resize(rows_.size());
    uint32_t& id = parentOf_[rec - 1];
    if (id == 0) {
        const auto [it, fresh] =
            parentIds_.try_emplace(rows_[rec - 1].i, uint32_t(pendingOf_.size()));
        if (fresh) pendingOf_.push_back(0);
        id = it->second + 1;
    }
    return id - 1;
}

PendingWorkPairs::JKey::JKey(std::string_view j) {
    unsigned char b[16] = {};
    std::memcpy(b, j.data(), std::min<size_t>(j.size(), 15));
    b[15] = static_cast<unsigned char>(std::min<size_t>(j.size(), 16));
    for (size_t k = 0; k < 8; ++k) {
        hi = hi << 8 | b[k];
        lo = lo << 8 | b[8 + k];
    }
}

void PendingWorkPairs::Add(uint32_t rec) {
    if (place_.size() < rows_.size()) place_.resize(rows_.size(), kNone);
    uint32_t& place = place_[rec - 1];
    if (place == kNone) {
        const Entry e{JKey(rows_[rec - 1].j), rec};
        if (!sorted_) {
            place = uint32_t(list_.size());
            list_.push_back(e);
        } else {
            if (at_.size() < rows_.size()) at_.resize(rows_.size());
            at_[rec - 1] = set_.insert(e).first;
            place = kInSet;
        }
    }
    ++pendingOf_[ParentOf(rec)];
}

void PendingWorkPairs::Sort() const {
    if (sorted_) return;
    sorted_ = true;
    std::sort(list_.begin(), list_.end(), ByJ<RowTexts>{RowTexts{this}});
    samples_.clear();
    for (size_t k = 0; k < list_.size(); k += kSample)
        samples_.push_back(list_[k].key);
    next_.resize(list_.size() + 1);
    for (uint32_t k = 0; k <= list_.size(); ++k)
        next_[k] = k;
    for (uint32_t k = 0; k < list_.size(); ++k)
        place_[list_[k].rec - 1] = k;
}

uint32_t PendingWorkPairs::Live(uint32_t k) const {
    uint32_t live = k;
    while (next_[live] != live)
        live = next_[live];
    while (next_[k] != live) { // later searches jump straight there
        const uint32_t n = next_[k];
        next_[k] = live;
        k = n;
    }
    return live;
}

bool PendingWorkPairs::Drop(uint32_t rec) {
    if (rec > place_.size()) return false;
    uint32_t& place = place_[rec - 1];
    if (place == kNone) return false;
    if (place == kInSet)
        set_.erase(at_[rec - 1]);
    else
        next_[place] = place + 1;
    place = kNone;
    return true;
}

std::string_view PendingWorkPairs::SortedJ(uint32_t rec) const {
    if (!sortedJ_.empty())
        if (const auto it = sortedJ_.find(rec); it != sortedJ_.end()) return it->second;
    return rows_[rec - 1].j;
}

uint32_t PendingWorkPairs::FirstOf(uint32_t k, Set::const_iterator it) const {
    const bool inList = k < list_.size(), inSet = it != set_.end();
    if (!inList) return inSet ? it->rec : 0;
    if (!inSet) return list_[k].rec;
    // A live entry of the list still has the CC_J it was sorted by.
    return ByJ<RowTexts>{RowTexts{this}}(*it, list_[k]) ? it->rec : list_[k].rec;
}

void PendingWorkPairs::Remove(uint32_t rec) {
    Sort();
    if (Drop(rec)) --pendingOf_[ParentOf(rec)];
}

void PendingWorkPairs::Renumber(uint32_t rec, std::string j) {
    Sort();
    if (place_.size() < rows_.size()) place_.resize(rows_.size(), kNone);
    if (at_.size() < rows_.size()) at_.resize(rows_.size());
    std::string& old = rows_[rec - 1].j;
    // The list stays ordered by the text it was sorted with.
    if (JKey(old).Long()) sortedJ_.try_emplace(rec, old);
    Drop(rec);
    old = std::move(j);
    at_[rec - 1] = set_.insert(Entry{JKey(old), rec}).first;
    place_[rec - 1] = kInSet;
}

uint32_t PendingWorkPairs::FirstReady() const {
    Sort();
    const uint32_t rec = FirstOf(Live(0), set_.begin());
    if (rec == 0) return 0;
    const std::string& j = rows_[rec - 1].j;
    return !j.empty() && j[0] == ' ' ? rec : 0;
}

uint32_t PendingWorkPairs::FirstWaitingOn(const std::string& code) const {
    Sort();
    const Probe probe{JKey(code), code};
    // The entries of the probe's key lie after the last sample of a smaller
    // key and before the first sample of a larger one.
    size_t from = 0, to = list_.size();
    const auto lo = std::lower_bound(samples_.begin(), samples_.end(), probe.key);
    const auto hi = std::upper_bound(lo, samples_.end(), probe.key);
    if (lo != samples_.begin()) from = size_t(lo - samples_.begin() - 1) * kSample;
    if (hi != samples_.end()) to = size_t(hi - samples_.begin()) * kSample;
    const auto first = std::lower_bound(list_.begin() + from, list_.begin() + to, probe,
                                        ByJ<SortedTexts>{SortedTexts{this}});
    const uint32_t rec = FirstOf(Live(uint32_t(first - list_.begin())), set_.lower_bound(probe));
    return rec != 0 && rows_[rec - 1].j == code ? rec : 0;
}

int PendingWorkPairs::PendingOf(const std::string& parent) const {
    const auto it = parentIds_.find(parent);
    return it == parentIds_.end() ? 0 : pendingOf_[it->second];
}

int PendingWorkPairs::PendingOfParent(uint32_t rec) {
    return pendingOf_[ParentOf(rec)];
}

std::vector<uint32_t> PendingWorkPairs::LeftByPair() const {
    Sort();
    std::vector<uint32_t> recs;
    recs.reserve(set_.size());
    for (uint32_t k = Live(0); k < list_.size(); k = Live(k + 1))
        recs.push_back(list_[k].rec);
    for (const Entry& e : set_)
        recs.push_back(e.rec);
    std::sort(recs.begin(), recs.end(), [&](uint32_t a, uint32_t b) {
        const CalcWorkRow &x = rows_[a - 1], &y = rows_[b - 1];
        if (x.i != y.i) return x.i < y.i;
        if (x.j != y.j) return x.j < y.j;
        return a < b;
    });
    return recs;
}

} // namespace vyn
