#include "xbase/area.h"

#include "xbase/cdx.h"
#include "xbase/fileio.h"
#include "xbase/nsx.h"
#include "xbase/ntx.h"
#include "xbase/parallel.h"
#include "xbase/settings.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace vyn::xbase {

namespace fs = std::filesystem;

namespace {
// Records below this many in a slice are not worth a thread.
constexpr size_t kScanSlice = size_t(1) << 12;
} // namespace

struct Area::OrderRef {
    IndexFile* file = nullptr;
    int tag = 0;
    std::string name;
    Expression key;
    Expression cond;
    bool hasCond = false;
    bool ready = false;
    Status prepared = Status::Ok;
    KeyType type = KeyType::Char;
    uint16_t keyLen = 0;
    bool desc = false;
};

bool ParseIndexKind(std::string_view text, IndexKind& out) {
    if (text == "CDX")
        out = IndexKind::Cdx;
    else if (text == "NTX")
        out = IndexKind::Ntx;
    else if (text == "NSX")
        out = IndexKind::Nsx;
    else if (text == "IDX")
        out = IndexKind::Idx;
    else
        return false;
    return true;
}

namespace {

// Exchanges two entries member by member (cheaper than std::swap's three moves).
void Exchange(IndexEntry& a, IndexEntry& b) {
    a.key.swap(b.key);
    std::swap(a.recno, b.recno);
}

// Entries read at one moment by a walk with nothing hidden: the first batch
// small (most walks stop on the next entry or soon after), the later ones
// larger. A walk over hidden records reads up to the most, ending the batch
// at its first candidate.
constexpr size_t kFirstSteps = 8;
constexpr size_t kMostSteps = 256;

// The table's read-ahead for one navigation call.
struct ScanScope {
    Table& t;
    explicit ScanScope(Table& table) : t(table) { t.BeginScan(); }
    ~ScanScope() { t.EndScan(); }
    ScanScope(const ScanScope&) = delete;
    ScanScope& operator=(const ScanScope&) = delete;
};

std::string Upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return r;
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    return std::string(s.substr(b, e - b));
}

// The file `base` + one of the spellings of `ext`, or the first spelling when
// none exists.
std::string WithExtension(const std::string& base, const char* ext, bool lowerIfNew = false) {
    std::string lower = ext, upper = Upper(ext);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    for (const std::string& e : {upper, lower}) {
        std::error_code ec;
        if (fs::exists(base + e, ec)) return base + e;
    }
    // Any other mixture of cases.
    fs::path p(base);
    std::error_code ec;
    fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    std::string want = Upper(p.filename().string() + ext);
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (Upper(it->path().filename().string()) == want) return it->path().string();
    return base + (lowerIfNew ? lower : upper);
}

// A new file beside the table takes the letter case of the table's extension.
bool LowerExtension(const std::string& tablePath) {
    std::string ext = fs::path(tablePath).extension().string();
    return std::any_of(ext.begin(), ext.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Reads the records of a table's file in large blocks.
class RecordScan {
public:
    ~RecordScan() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Open(Table& t) { return Open(t, 0, t.PhysicalCount()); }
    // Records first+1 .. last only.
    bool Open(Table& t, uint32_t first, uint32_t last) {
        fd_ = ::open(t.Path().c_str(), O_RDONLY | O_CLOEXEC);
        recLen_ = t.RecordLength();
        pos_ = t.HeaderLength() + uint64_t(first) * recLen_;
        next_ = first;
        count_ = last;
        return fd_ >= 0 && recLen_ > 0;
    }
    // Next record, nullptr at the end (or on a short file).
    const char* Next(uint32_t& recno) {
        if (next_ >= count_) return nullptr;
        if (at_ >= have_) {
            size_t want = std::max<size_t>(1, (1u << 20) / recLen_);
            want = std::min<size_t>(want, count_ - next_);
            buf_.resize(want * recLen_);
            size_t got = 0;
            while (got < buf_.size()) {
                ssize_t r = ::pread(fd_, buf_.data() + got, buf_.size() - got, off_t(pos_ + got));
                if (r <= 0) break;
                got += size_t(r);
            }
            pos_ += got;
            have_ = got / recLen_;
            at_ = 0;
            if (have_ == 0) return nullptr;
        }
        recno = ++next_;
        return buf_.data() + (at_++) * recLen_;
    }

private:
    int fd_ = -1;
    size_t recLen_ = 0;
    uint64_t pos_ = 0;
    uint32_t count_ = 0, next_ = 0;
    std::vector<char> buf_;
    size_t have_ = 0, at_ = 0;
};

} // namespace

Area::Area() = default;

Area::~Area() {
    // Nobody is left to tell: a caller that must know closes first.
    Ignore(Close());
}

bool Area::IsOpen() const {
    return table_.IsOpen();
}

namespace {
// The tag `has` is the order `want` asks for: the same key, condition and
// direction (expressions compared as the engine reads them: case and
// surrounding blanks aside).
bool SameOrder(const OrderInfo& has, const OrderInfo& want) {
    return Upper(Trim(has.keyExpr)) == Upper(Trim(want.keyExpr)) &&
           Upper(Trim(has.forExpr)) == Upper(Trim(want.forExpr)) && has.keyLen == want.keyLen &&
           has.descending == want.descending && has.unique == want.unique;
}

// The path without the file name's extension.
std::string WithoutExtension(std::string p) {
    size_t dot = p.find_last_of('.');
    size_t slash = p.find_last_of('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.resize(dot);
    return p;
}

// The temporary folder (TMPDIR, else /tmp).
std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// A file of this handle's alone in the temporary folder, with no name there.
int UnnamedAside() {
    const std::string tmpDir = TempFolder();
    int to = ::open(tmpDir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (to < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        // A file system without unnamed files: the name goes at once.
        std::string name = tmpDir + "/vyn-index-XXXXXX";
        to = ::mkostemp(name.data(), O_CLOEXEC);
        if (to >= 0) ::unlink(name.c_str());
    }
    return to;
}

// A copy of the index file (CDX, IDX or NTX) at `path` for this handle
// alone (writable): where a reader that cannot write, or a handle that
// writes no more (Area::ReadAside), builds the orders of a file a failed or
// killed writer left marked, the file itself left as it is. The copy has no
// name in the temporary folder, so that a kill leaves nothing there; it
// answers the original's name (an NTX names its order after its file).
Status OpenIndexAside(const std::string& path, std::unique_ptr<IndexFile>& out) {
    const int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return Status::IoError;
    struct stat st {};
    std::vector<char> buf;
    const int to = UnnamedAside();
    const bool ok =
        to >= 0 && ::fstat(from, &st) == 0 && CopyAt(from, to, 0, uint64_t(st.st_size), buf);
    ::close(from);
    if (!ok) {
        if (to >= 0) ::close(to);
        return Status::IoError;
    }
    Status s;
    if (Upper(fs::path(path).extension().string()) == ".NTX") {
        s = OpenNtxCopy(to, path, out);
    } else {
        std::unique_ptr<CdxFile> c;
        s = CdxFile::OpenCopy(to, path, c);
        out = std::move(c);
    }
    if (s == Status::Ok) out->SetDurable(false); // a copy of this handle's alone
    return s;
}

// Whether the two files hold the same orders, in the same places.
bool SameOrders(const IndexFile& a, const IndexFile& b) {
    if (a.TagCount() != b.TagCount()) return false;
    for (int t = 0; t < a.TagCount(); ++t)
        if (a.Info(t).name != b.Info(t).name || !SameOrder(a.Info(t), b.Info(t))) return false;
    return true;
}

// Where a copy of an index file cannot be read (a failed write damaged its
// header or its tag directory): a file of the same kind made anew aside,
// with no name (a kill leaves nothing), for this handle alone as a copy
// is, holding the orders `tags` (as the
// area read them when it opened the file) with no key, to be built there
// from the table.
Status OpenFreshAside(const IndexFile& was, std::unique_ptr<IndexFile>& out) {
    std::vector<OrderInfo> tags;
    for (int t = 0; t < was.TagCount(); ++t)
        tags.push_back(was.Info(t));
    const std::string_view kind = was.Kind();
    if (kind == "CDX" || kind == "IDX") {
        const int to = UnnamedAside();
        if (to < 0) return Status::IoError;
        std::unique_ptr<CdxFile> c;
        const Status s = CdxFile::CreateCopy(to, was.Path(), kind == "CDX", tags, c);
        out = std::move(c);
        return s;
    }
    if (kind != "NTX" || tags.size() != 1) return Status::Corrupt;
    const int to = UnnamedAside();
    if (to < 0) return Status::IoError;
    const Status s = CreateNtxCopy(to, was.Path(), tags[0], out);
    if (s == Status::Ok) out->SetDurable(false); // this handle's alone
    return s;
}
} // namespace

std::string Area::ProductionPath() const {
    return WithExtension(WithoutExtension(table_.Path()), kind_ == IndexKind::Nsx ? ".NSX" : ".CDX",
                         LowerExtension(table_.Path()));
}

Status Area::Open(const std::string& path, OpenMode mode, IndexKind kind, bool production) {
    Ignore(Close()); // the caller closes first where it must know
    note_.clear();
    failedFile_.clear(); // a failure of the file opened before is not this one's
    if (kind == IndexKind::Idx) return Status::BadArgument;
    kind_ = kind;
    followProduction_ = production && kind == IndexKind::Cdx;
    Status s = table_.Open(path, mode);
    if (s != Status::Ok) return s;
    table_.SetIndexHook(this);
    // What killed index builds left beside the table's files goes (a live
    // build holds its own).
    RemoveLeftAsides(fs::path(table_.Path()).parent_path().string());
    if (production && kind == IndexKind::Cdx) {
        // The spelling looked for first (see WithExtension) is opened at
        // once; only when it is not there is the folder searched.
        int first = 0;
        const std::string p = WithoutExtension(table_.Path()) + ".CDX";
        s = OpenIndexFile(p, true, first);
        if (s == Status::Corrupt && CdxFile::NeverWritten(p)) return Status::Ok;
        if (s != Status::NotFound) return s;
    }
    if (production && kind != IndexKind::Ntx) {
        std::string p = ProductionPath();
        std::error_code ec;
        if (kind == IndexKind::Nsx && !fs::exists(p, ec)) {
            // Rebuilt as CDX tags after a write: the compound file of the base name.
            std::string t = table_.Path();
            p = WithExtension(t.substr(0, t.find_last_of('.')), ".CDX", LowerExtension(t));
        }
        if (fs::exists(p, ec)) {
            int first = 0;
            s = OpenIndexFile(p, true, first);
            if (s == Status::Corrupt && CdxFile::NeverWritten(p)) return Status::Ok;
            if (s != Status::Ok) return s;
        }
    }
    return Status::Ok;
}

Status Area::Close() {
    Status s = Status::Ok;
    if (runHeld_ > 0) {
        runHeld_ = 1;
        s = Release();
        if (runHeld_ > 0) { // the run not stored: let go all the same
            closing_ = true;
            Ignore(Release()); // its failure is `s` already
            closing_ = false;
        }
    }
    if (table_.IsOpen()) {
        Status c = table_.Commit();
        if (Status st = Settle(); s == Status::Ok && !Done(st)) s = st;
        if (!Done(c)) s = c;
        // The records first: an index must never be whole before its table
        // (a run to be taken back whole is ended by a sync, not a flush).
        if (!table_.Mode().readOnly)
            if (Status f = table_.InWholeRun() ? table_.Sync() : table_.Flush();
                s == Status::Ok && f != Status::Ok) {
                s = f;
                failedFile_ = table_.FailedFile();
            }
    }
    Status indexes = CloseIndexFiles();
    if (s == Status::Ok) s = indexes;
    // Read aside after a failed sync: the close answers it too.
    if (s == Status::Ok && !aside_.empty()) {
        s = Status::IoError;
        failedFile_ = aside_;
    }
    if (indexLock_ != IndexLock::None) {
        table_.UnlockIndexes();
        indexLock_ = IndexLock::None;
    }
    stale_ = convertPending_ = false;
    aside_.clear();
    scopeTop_.reset();
    scopeBottom_.reset();
    if (table_.IsOpen()) {
        table_.SetIndexHook(nullptr);
        Status c = table_.Close();
        if (s == Status::Ok) s = c;
    }
    return s;
}

// ---------------------------------------------------------------- the index lock

// Shared mode: every user that has the table's production index open holds
// the table's index lock shared, and a build of it holds the lock alone, so
// that the file is not made, replaced or given a tag while another user has
// it open (that user would go on writing the file it opened, or the tags it
// knows, and the rows it adds would be missing from the others'). An index
// file of another name is the caller's own (a work file): its build takes
// no lock. Other xBase programs do not know the lock; the files stay as
// they read them.

Status Area::ShareIndexes() {
    if (table_.Mode().exclusive || indexLock_ != IndexLock::None) return Status::Ok;
    if (!table_.LockIndexes(false, EngineSettings().lockTimeoutMs)) return Status::LockFailed;
    indexLock_ = IndexLock::Shared;
    return Status::Ok;
}

void Area::LetIndexesGo() {
    if (indexLock_ != IndexLock::Shared || productionOpen_) return; // a build lets its own go
    table_.UnlockIndexes();
    indexLock_ = IndexLock::None;
}

Status Area::IndexesAlone(bool& took) {
    took = false;
    if (table_.Mode().exclusive || indexLock_ == IndexLock::Alone) return Status::Ok;
    // No other user has the files open: the lock changes kind at once.
    if (table_.LockIndexes(true, 0)) {
        indexLock_ = IndexLock::Alone;
        took = true;
        return Status::Ok;
    }
    const int timeout = EngineSettings().lockTimeoutMs;
    if (runHeld_ > 0) { // a run keeps its files open: it waits holding them
        if (!table_.LockIndexes(true, timeout)) return Status::LockFailed;
        indexLock_ = IndexLock::Alone;
        took = true;
        return Status::Ok;
    }
    // The files are closed for the wait (two users each waiting for the
    // other to let go would both run out of time) and opened again under
    // the lock: another user may have made or changed them meanwhile.
    struct Was {
        std::string path;
        bool production;
    };
    std::vector<Was> was;
    for (size_t i = 0; i < files_.size(); ++i)
        was.push_back({files_[i]->Path(), i == 0 && productionOpen_});
    std::string curFile, curName;
    if (current_ > 0) {
        curFile = orders_[size_t(current_) - 1]->file->Path();
        curName = orders_[size_t(current_) - 1]->name;
    }
    Status s = CloseIndexFiles();
    if (s != Status::Ok) return s;
    const bool alone = table_.LockIndexes(true, timeout);
    if (alone) {
        indexLock_ = IndexLock::Alone;
        took = true;
    }
    for (const Was& w : was) {
        std::error_code ec;
        if (!w.production && !fs::exists(w.path, ec)) continue;
        int first = 0;
        Status o = OpenIndexFile(w.path, w.production, first);
        if (o == Status::Corrupt && w.production && CdxFile::NeverWritten(w.path)) continue;
        if (s == Status::Ok && o != Status::Ok && o != Status::NotFound) s = o;
    }
    for (size_t i = 0; i < orders_.size(); ++i)
        if (orders_[i]->file->Path() == curFile && orders_[i]->name == curName)
            current_ = int(i) + 1;
    if (!alone) return Status::LockFailed;
    return s;
}

void Area::IndexesBuilt(bool took) {
    if (!took || indexLock_ != IndexLock::Alone) return;
    if (!productionOpen_) {
        table_.UnlockIndexes();
        indexLock_ = IndexLock::None;
    } else if (table_.LockIndexes(false, 0)) {
        indexLock_ = IndexLock::Shared;
    }
}

// ---------------------------------------------------------------- orders

Status Area::OpenIndexFile(const std::string& path, bool production, int& firstOrder) {
    if (!production) return OpenIndexFileShared(path, production, firstOrder);
    Status s = ShareIndexes();
    if (s != Status::Ok) return s;
    s = OpenIndexFileShared(path, production, firstOrder);
    LetIndexesGo();
    return s;
}

Status Area::OpenIndexFileShared(const std::string& path, bool production, int& firstOrder) {
    std::unique_ptr<IndexFile> f;
    std::string ext = Upper(fs::path(path).extension().string());
    bool ro = table_.Mode().readOnly;
    bool shared = !table_.Mode().exclusive;
    bool aside = false; // see OpenIndexAside
    Status s;
    if (ext == ".NTX") {
        s = OpenNtx(path, ro, shared, f);
    } else if (ext == ".NSX") {
        s = OpenNsx(path, f);
    } else {
        std::unique_ptr<CdxFile> c;
        s = CdxFile::Open(path, ro, shared, c);
        f = std::move(c);
    }
    // A reader that cannot write never reads a file left marked (CDX, IDX,
    // NTX): its orders are built from the table in a copy of its own.
    if (s == Status::Ok && ro && ext != ".NSX" && f->LeftOpen()) {
        Ignore(f->Close()); // read only: nothing written, nothing to tell
        aside = true;
        s = OpenIndexAside(path, f);
    }
    if (s != Status::Ok) return s;
    if (!aside) f->SetDurable(!table_.Mode().scratch);
    // Every order must compile against the table before the file is taken.
    size_t before = orders_.size();
    IndexFile* raw = f.get();
    if (production) {
        files_.insert(files_.begin(), std::move(f));
        productionOpen_ = true;
    } else {
        files_.push_back(std::move(f));
    }
    RefreshOrders();
    for (auto& o : orders_) {
        if (o->file != raw) continue;
        Status p = PrepareOrder(*o);
        if (p != Status::Ok) {
            Ignore(raw->Close()); // refused already: `p` answers
            files_.erase(std::find_if(files_.begin(), files_.end(),
                                      [&](auto& x) { return x.get() == raw; }));
            if (production) productionOpen_ = false;
            RefreshOrders();
            return p;
        }
    }
    (void)before;
    if (!ro) raw->SetRepair([this, raw] { return RebuildFile(raw); });
    // A change that a killed process left unfinished: the tags may miss
    // keys, so they are built again from the table. Shared files are
    // repaired under their write lock by the first process that takes it.
    if (raw->LeftOpen() && !ro && shared) {
        Status h = raw->Hold();
        if (h == Status::Ok) h = raw->Release();
        if (h != Status::Ok && h != Status::LockFailed) return h;
    } else if (raw->LeftOpen()) {
        if (!table_.Mode().readOnly) {
            Status r = RebuildAll();
            if (r == Status::Ok) r = raw->ClearLeftOpen();
            if (r != Status::Ok) return r;
            note_ = "인덱스가 끝까지 기록되지 않아 다시 만들었습니다.";
        } else if (aside) {
            Status r = RebuildFile(raw);
            if (r == Status::Ok) r = raw->ClearLeftOpen();
            if (r != Status::Ok) return r;
            note_ = "인덱스가 끝까지 기록되지 않았습니다. 읽기 위한 인덱스를 따로 만들었습니다. "
                    "인덱스를 다시 만드십시오.";
        } else {
            note_ = "인덱스가 끝까지 기록되지 않았습니다. 인덱스를 다시 만드십시오.";
        }
    }
    firstOrder = 0;
    for (size_t i = 0; i < orders_.size(); ++i)
        if (orders_[i]->file == raw) {
            firstOrder = int(i) + 1;
            break;
        }
    return Status::Ok;
}

void Area::RefreshOrders() {
    // Keep compiled orders that still exist; the current order follows its tag.
    IndexFile* curFile = nullptr;
    std::string curName;
    if (current_ > 0 && size_t(current_) <= orders_.size()) {
        curFile = orders_[size_t(current_) - 1]->file;
        curName = orders_[size_t(current_) - 1]->name;
    }
    std::vector<std::unique_ptr<OrderRef>> old = std::move(orders_);
    orders_.clear();
    current_ = 0;
    for (auto& f : files_) {
        for (int t = 0; t < f->TagCount(); ++t) {
            std::unique_ptr<OrderRef> o;
            for (auto& x : old)
                if (x && x->file == f.get() && x->name == f->Info(t).name) {
                    o = std::move(x);
                    break;
                }
            if (!o) {
                o = std::make_unique<OrderRef>();
                o->file = f.get();
                o->name = f->Info(t).name;
            }
            o->tag = t;
            orders_.push_back(std::move(o));
            if (orders_.back()->file == curFile && orders_.back()->name == curName)
                current_ = int(orders_.size());
        }
    }
    ForgetPlaces();
}

Status Area::PrepareOrder(OrderRef& o) {
    if (o.ready) return o.prepared;
    o.ready = true;
    const OrderInfo& info = o.file->Info(o.tag);
    o.desc = info.descending;
    o.keyLen = info.keyLen;
    Status s = o.key.Compile(info.keyExpr, table_);
    if (s == Status::Ok && !KeyTypeOf(o.key.Type(), o.type)) s = Status::TypeMismatch;
    o.hasCond = !Trim(info.forExpr).empty();
    if (s == Status::Ok && o.hasCond) {
        s = o.cond.Compile(info.forExpr, table_);
        if (s == Status::Ok && o.cond.Type() != ValueType::Logical) s = Status::TypeMismatch;
    }
    if (s == Status::Ok) s = o.file->SetKeyType(o.tag, o.type);
    o.prepared = s;
    return s;
}

bool Area::KeyOf(OrderRef& o, const char* rec, uint32_t recno, char* key, bool& in) {
    RecordContext ctx{rec, recno};
    in = !o.hasCond || o.cond.IsTrue(ctx);
    if (o.type == KeyType::Char && o.key.JoinedKey(rec, key, o.keyLen)) return true;
    const Value& v = o.key.Evaluate(ctx);
    if (!o.file->MakeFileKey(v, o.type, o.keyLen, key)) {
        std::memset(key, KeyFill(o.type), o.keyLen);
        return false;
    }
    return true;
}

Status Area::SetOrder(int order) {
    if (Status st = Settle(); !Done(st)) return st;
    if (order < 0 || order > OrderCount()) return Status::BadArgument;
    if (order > 0) {
        Status s = PrepareOrder(*orders_[size_t(order) - 1]);
        if (s != Status::Ok) return s;
    }
    current_ = order;
    ForgetPlaces();
    return Status::Ok;
}

Status Area::SetOrder(std::string_view tag) {
    int n = TagArea(tag);
    if (n == 0) return Trim(tag).empty() ? SetOrder(0) : Status::NotFound;
    return SetOrder(n);
}

int Area::TagArea(std::string_view tag) const {
    std::string want = Upper(Trim(tag));
    for (size_t i = 0; i < orders_.size(); ++i)
        if (orders_[i]->name == want) return int(i) + 1;
    return 0;
}

const OrderInfo* Area::Order(int order) const {
    if (order < 1 || order > OrderCount()) return nullptr;
    const OrderRef& o = *orders_[size_t(order) - 1];
    return &o.file->Info(o.tag);
}

std::string Area::OrderFile(int order) const {
    if (order < 1 || order > OrderCount()) return {};
    return orders_[size_t(order) - 1]->file->Path();
}

const char* Area::OrderKind(int order) const {
    if (order < 1 || order > OrderCount()) return "";
    return orders_[size_t(order) - 1]->file->Kind();
}

// ---------------------------------------------------------------- physical and logical steps

Status Area::PFirst(OrderRef& o, IndexEntry& e, bool last) {
    return last ? o.file->Last(o.tag, e) : o.file->First(o.tag, e);
}

Status Area::PStep(OrderRef& o, const IndexEntry& cur, IndexEntry& out, bool back) {
    return back ? o.file->Prev(o.tag, cur, out) : o.file->Next(o.tag, cur, out);
}

Status Area::PSeek(OrderRef& o, std::string_view key, bool after, IndexEntry& e) {
    bool full = key.size() >= o.keyLen;
    return o.file->Seek(o.tag, key, full && after ? 0xFFFFFFFFu : 0, after, e);
}

Status Area::LFirst(OrderRef& o, IndexEntry& e, bool bottom) {
    bool physLast = bottom != o.desc;
    const std::optional<std::string>& bound = bottom ? scopeBottom_ : scopeTop_;
    if (!bound) return PFirst(o, e, physLast);
    std::string b = bound->substr(0, o.keyLen);
    if (!physLast) return PSeek(o, b, false, e);
    Status s = PSeek(o, b, true, e);
    if (s == Status::NotFound) return PFirst(o, e, true);
    if (s != Status::Ok) return s;
    IndexEntry p;
    s = PStep(o, e, p, true);
    e = std::move(p);
    return s;
}

Status Area::LStep(OrderRef& o, const IndexEntry& cur, IndexEntry& out, bool back) {
    return PStep(o, cur, out, back != o.desc);
}

bool Area::InScope(const OrderRef& o, const IndexEntry& e) const {
    auto cmp = [&](const std::string& bound) {
        size_t n = std::min<size_t>(bound.size(), o.keyLen);
        return std::memcmp(e.key.data(), bound.data(), n);
    };
    if (scopeTop_) {
        int c = cmp(*scopeTop_);
        if (o.desc ? c > 0 : c < 0) return false;
    }
    if (scopeBottom_) {
        int c = cmp(*scopeBottom_);
        if (o.desc ? c < 0 : c > 0) return false;
    }
    return true;
}

bool Area::Visible(uint32_t recno) {
    if (table_.Go(recno) != Status::Ok) return false;
    if (!EngineSettings().deleted && table_.FilterText().empty()) return true;
    return table_.IsVisible();
}

Status Area::LSteps(OrderRef& o, const IndexEntry& cur, bool back, size_t max, size_t& got,
                    IndexFile::StepStop* stop) {
    if (batch_.size() < max) batch_.resize(max);
    return o.file->Steps(o.tag, cur, back != o.desc, max, batch_, got, stop);
}

// Steps from `from` (not itself checked) until `left` visible entries were
// stood on, towards the start of the order when `back`. The entries come in
// batches read at one moment. With something hidden, a batch ends at the
// first candidate: its record is checked on the table's read-ahead as the
// entries are read (with no filter the first candidate of the walk is taken
// as it is: most records pass), and one that passes there is read fresh and
// checked again before the area stands on it. Ok when `left` reached 0,
// NotFound at the end of the order or scope, else the index's error.
Status Area::Walk(OrderRef& o, const IndexEntry& from, bool back, uint64_t& left) {
    const bool filtered = !table_.FilterText().empty();
    const bool plain = !filtered && !EngineSettings().deleted;
    // Ends a batch at an entry out of scope or worth standing on.
    struct Candidate final : IndexFile::StepStop {
        Area& a;
        OrderRef& o;
        bool back, filtered;
        bool hit = false;
        int tried = 0;
        Candidate(Area& area, OrderRef& order, bool b, bool f)
            : a(area), o(order), back(b), filtered(f) {}
        bool operator()(const IndexEntry& e) override {
            hit = !a.InScope(o, e) || (!filtered && tried++ == 0) ||
                  a.table_.VisibleAhead(e.recno, back != o.desc);
            return hit;
        }
    } candidate(*this, o, back, filtered);
    ScanScope scan(table_);
    const IndexEntry* at = &from;
    size_t batch = plain ? kFirstSteps : kMostSteps;
    while (left > 0) {
        size_t got = 0;
        candidate.hit = false;
        Status s = LSteps(o, *at, back, batch, got, plain ? nullptr : &candidate);
        if (s != Status::Ok) return s;
        for (size_t i = 0; i < got && left > 0; ++i) {
            IndexEntry& n = batch_[i];
            // A batch that stopped holds hidden records before its last entry.
            if (!plain && !(candidate.hit && i + 1 == got)) {
                at = &n;
                continue;
            }
            if (!InScope(o, n)) return Status::NotFound;
            if (Visible(n.recno)) {
                --left;
                Exchange(cur_, n);
                StandOn(cur_);
                at = &cur_;
            } else {
                at = &n;
            }
        }
        if (left > 0 && at != &cur_) {
            Exchange(stepA_, batch_[got - 1]);
            at = &stepA_;
        }
        batch = std::min(batch * 4, kMostSteps);
    }
    return Status::Ok;
}

void Area::CurrentEntry(OrderRef& o, IndexEntry& e) {
    if (curValid_ && cur_.recno == table_.RecNo()) {
        e = cur_;
        return;
    }
    e.key.assign(o.keyLen, ' ');
    e.recno = table_.RecNo();
    bool in = false;
    KeyOf(o, table_.Record(), e.recno, e.key.data(), in);
}

void Area::StandOn(const IndexEntry& e) {
    if (&e != &cur_) cur_ = e;
    curValid_ = true;
    table_.SetBof(false);
    table_.SetEof(false);
}

Status Area::StandAtEof(bool bofToo) {
    Remember();
    curValid_ = false;
    Status s = table_.GoPhantom();
    table_.SetEof(true);
    table_.SetBof(bofToo);
    return s;
}

Status Area::GoTop() {
    return GoEnd(false);
}

Status Area::GoBottom() {
    return GoEnd(true);
}

Status Area::GoEnd(bool bottom) {
    if (Status st = Settle(); !Done(st)) return last_ = st;
    Remember();
    last_ = Status::Ok;
    if (current_ == 0) return bottom ? table_.GoBottom() : table_.GoTop();
    OrderRef& o = *orders_[size_t(current_) - 1];
    IndexEntry e;
    Status s = LFirst(o, e, bottom);
    if (s == Status::Ok && InScope(o, e)) {
        if (Visible(e.recno)) {
            StandOn(e);
            return Status::Ok;
        }
        uint64_t left = 1;
        s = Walk(o, e, bottom, left);
        if (s == Status::Ok) return s;
    }
    if (s != Status::Ok && s != Status::NotFound) last_ = s;
    if (Status at = StandAtEof(true); last_ == Status::Ok && !Done(at)) last_ = at;
    return last_;
}

Status Area::Go(uint32_t recno) {
    if (Status st = Settle(); !Done(st)) return last_ = st;
    Remember();
    curValid_ = false;
    return table_.Go(recno);
}

// ---------------------------------------------------------------- places

// A table nobody else writes meanwhile: exclusive, or held by this area.
bool Area::Private() const {
    return table_.Mode().exclusive || runHeld_ > 0;
}

// Keeps the entry the area stands on before it moves elsewhere, so that a
// skip after coming back to that record (and writes that keep its entry)
// goes on from it without working out the record's key again.
void Area::Remember() {
    if (!curValid_ || current_ == 0 || !Private()) return;
    IndexEntry* slot = nullptr;
    for (IndexEntry& p : places_)
        if (p.recno == cur_.recno) slot = &p;
    if (!slot) {
        slot = &places_[nextPlace_];
        nextPlace_ = (nextPlace_ + 1) % places_.size();
    }
    slot->key.assign(cur_.key);
    slot->recno = cur_.recno;
}

// The entry of record `recno` in the current order, when the area knows it.
const IndexEntry* Area::PlaceOf(uint32_t recno) const {
    if (curValid_ && cur_.recno == recno) return &cur_;
    // A record edited and not yet written may have a new key.
    if (recno == 0 || !Private() || table_.Dirty()) return nullptr;
    for (const IndexEntry& p : places_)
        if (p.recno == recno) return &p;
    return nullptr;
}

void Area::ForgetPlace(uint32_t recno) {
    for (IndexEntry& p : places_)
        if (p.recno == recno) p.recno = 0;
}

void Area::ForgetPlaces() {
    curValid_ = false;
    for (IndexEntry& p : places_)
        p.recno = 0;
}

Status Area::Skip(int64_t count) {
    if (Status st = Settle(); !Done(st)) return last_ = st;
    last_ = Status::Ok;
    if (current_ == 0) return table_.Skip(count);
    OrderRef& o = *orders_[size_t(current_) - 1];
    if (count == 0) return table_.Eof() ? Status::Ok : table_.Go(table_.RecNo());
    // Two entries kept by the area, so that stepping allocates nothing: `e`
    // holds a hidden record stepped over, `n` the next step. A record that is
    // seen is swapped into cur_ rather than copied.
    IndexEntry& e = stepA_;
    if (table_.Eof()) {
        if (count > 0) return Status::Ok;
        Status s = GoBottom();
        if (s != Status::Ok || table_.Eof()) return s;
        ++count;
        if (count == 0) return Status::Ok;
    }
    const IndexEntry* at = PlaceOf(table_.RecNo()); // where the next step starts
    if (!at) {
        CurrentEntry(o, e);
        at = &e;
    } else if (at != &cur_) {
        e = *at; // a kept place may be forgotten by a write on the way
        at = &e;
    }
    bool back = count < 0;
    uint64_t left = back ? uint64_t(-count) : uint64_t(count);
    Status s = Walk(o, *at, back, left);
    if (s == Status::Ok) return s;
    if (s != Status::NotFound) last_ = s;
    if (back) {
        // Before the first record: stand on the first one, BOF set.
        if (!curValid_ || cur_.recno != table_.RecNo() || !table_.IsVisible())
            if (Status top = GoTop(); !Done(top)) return last_ = top;
        table_.SetBof(true);
        return last_;
    }
    if (Status at = StandAtEof(false); last_ == Status::Ok && !Done(at)) last_ = at;
    return last_;
}

uint32_t Area::Count() {
    if (Status st = Settle(); !Done(st)) last_ = st;
    if (current_ == 0) return table_.Count();
    OrderRef& o = *orders_[size_t(current_) - 1];
    uint32_t saved = table_.RecNo();
    bool eof = table_.Eof(), bof = table_.Bof();
    bool plain = !EngineSettings().deleted && table_.FilterText().empty();
    uint32_t n = 0;
    // Entries and records read in batches, the table not moved.
    ScanScope scan(table_);
    IndexEntry& e = stepA_;
    Status s = LFirst(o, e, false);
    if (s == Status::Ok && InScope(o, e)) {
        if (plain || table_.VisibleAhead(e.recno, o.desc)) ++n;
        for (;;) {
            size_t got = 0;
            if (LSteps(o, e, false, kMostSteps, got) != Status::Ok) break;
            size_t i = 0;
            for (; i < got && InScope(o, batch_[i]); ++i)
                if (plain || table_.VisibleAhead(batch_[i].recno, o.desc)) ++n;
            if (i < got) break;
            Exchange(e, batch_[got - 1]);
        }
    }
    if (!plain || curValid_) {
        Remember();
        curValid_ = false;
        if (eof)
            last_ = table_.GoPhantom();
        else
            last_ = table_.Go(saved);
        table_.SetBof(bof);
        table_.SetEof(eof);
    }
    return n;
}

uint32_t Area::KeyNo() {
    if (Status st = Settle(); !Done(st)) last_ = st;
    if (table_.Eof()) return 0;
    uint32_t target = table_.RecNo();
    bool plain = !EngineSettings().deleted && table_.FilterText().empty();
    uint32_t n = 0;
    if (current_ == 0) {
        if (plain) return target;
        // Position among the records as seen in natural order.
        bool found = false;
        for (uint32_t r = 1; r <= target; ++r)
            if (Visible(r)) {
                ++n;
                found = r == target;
            }
        last_ = table_.Go(target);
        Remember();
        curValid_ = false;
        return found ? n : 0;
    }
    OrderRef& o = *orders_[size_t(current_) - 1];
    IndexEntry e;
    bool found = false;
    Status s = LFirst(o, e, false);
    while (s == Status::Ok && InScope(o, e)) {
        if (plain || Visible(e.recno)) {
            ++n;
            if (e.recno == target) {
                found = true;
                break;
            }
        }
        IndexEntry x;
        s = LStep(o, e, x, false);
        e = std::move(x);
    }
    if (!plain || curValid_) {
        last_ = table_.Go(target);
        Remember();
        curValid_ = false;
    }
    return found ? n : 0;
}

// ---------------------------------------------------------------- seeking

bool Area::SoftSeekSetting() {
    return EngineSettings().softSeek;
}

bool Area::SeekSoft(std::string_view key) {
    EngineSettings().softSeek = true;
    return Seek(key, true);
}

bool Area::SeekExact(std::string_view key) {
    EngineSettings().softSeek = false;
    return Seek(key, false);
}

bool Area::Seek(std::string_view key, bool soft) {
    if (Status st = Settle(); !Done(st)) last_ = st;
    return SeekKey(key, soft);
}

bool Area::SeekRecords(std::string_view key, std::vector<uint32_t>& recs) {
    recs.clear();
    if (!Seek(key, true)) return false;
    OrderRef& o = *orders_[size_t(current_) - 1];
    // A batch ends at the first entry past the key's run.
    struct PastKey final : IndexFile::StepStop {
        const Area& a;
        const OrderRef& o;
        std::string_view k;
        PastKey(const Area& area, const OrderRef& order, std::string_view key)
            : a(area), o(order), k(key) {}
        bool operator()(const IndexEntry& e) override {
            return !a.InScope(o, e) || std::memcmp(e.key.data(), k.data(), k.size()) != 0;
        }
    } past(*this, o, key.substr(0, o.keyLen));
    const bool plain = !EngineSettings().deleted && table_.FilterText().empty();
    recs.push_back(cur_.recno);
    ScanScope scan(table_);
    IndexEntry& e = stepA_;
    e = cur_;
    for (;;) {
        size_t got = 0;
        const Status s = LSteps(o, e, false, kMostSteps, got, &past);
        if (s != Status::Ok) {
            if (s != Status::NotFound) last_ = s;
            break;
        }
        for (size_t i = 0; i < got && !past(batch_[i]); ++i)
            if (plain || table_.VisibleAhead(batch_[i].recno, o.desc))
                recs.push_back(batch_[i].recno);
        if (past(batch_[got - 1])) break;
        Exchange(e, batch_[got - 1]);
    }
    return true;
}

bool Area::SeekNumber(double value, bool soft) {
    Value v;
    v.type = ValueType::Number;
    v.number = value;
    return SeekValue(v, soft);
}

bool Area::SeekDate(Date value, bool soft) {
    Value v;
    v.type = ValueType::Date;
    v.date = value;
    return SeekValue(v, soft);
}

bool Area::SeekValue(const Value& v, bool soft) {
    if (Status st = Settle(); !Done(st)) last_ = st;
    if (current_ == 0) return SeekKey({}, soft);
    OrderRef& o = *orders_[size_t(current_) - 1];
    std::string k(o.keyLen, ' ');
    if (!o.file->MakeFileKey(v, o.type, o.keyLen, k.data())) k.clear();
    return SeekKey(k, soft);
}

bool Area::SeekKey(std::string_view k, bool soft) {
    last_ = Status::Ok;
    if (current_ == 0 || !table_.IsOpen()) {
        last_ = Status::BadArgument;
        Ignore(StandAtEof(false)); // BadArgument answers
        table_.SetFound(false);
        return false;
    }
    OrderRef& o = *orders_[size_t(current_) - 1];
    Remember();
    // Blanks beyond the key width do not count; anything else there makes the
    // sought key greater than every key that shares the first keyLen bytes.
    bool over = false;
    if (k.size() > o.keyLen) {
        over = k.find_first_not_of(KeyFill(o.type), o.keyLen) != std::string::npos;
        k = k.substr(0, o.keyLen);
    }
    IndexEntry& e = stepA_;
    Status s;
    if (!o.desc) {
        s = PSeek(o, k, over, e);
    } else {
        // Descending: the last stored entry not greater than the key.
        s = PSeek(o, k, true, e);
        if (s == Status::NotFound) {
            s = PFirst(o, e, true);
        } else if (s == Status::Ok) {
            IndexEntry p;
            s = PStep(o, e, p, true);
            e = std::move(p);
        }
    }
    if (s == Status::Ok && !InScope(o, e)) {
        // Before the top of the scope: the scope's first entry; beyond its bottom: nothing.
        bool beforeTop = false;
        if (scopeTop_) {
            size_t n = std::min<size_t>(scopeTop_->size(), o.keyLen);
            int c = std::memcmp(e.key.data(), scopeTop_->data(), n);
            beforeTop = o.desc ? c > 0 : c < 0;
        }
        if (beforeTop) s = LFirst(o, e, false);
    }
    while (s == Status::Ok && InScope(o, e)) {
        bool match = !over && std::memcmp(e.key.data(), k.data(), k.size()) == 0;
        if (!match && !soft) break;
        if (Visible(e.recno)) {
            Exchange(cur_, e);
            StandOn(cur_);
            table_.SetFound(match);
            return match;
        }
        IndexEntry n;
        s = LStep(o, e, n, false);
        e = std::move(n);
    }
    if (s != Status::Ok && s != Status::NotFound) last_ = s;
    if (Status at = StandAtEof(false); !Done(at)) last_ = at;
    table_.SetFound(false);
    return false;
}

void Area::SetScope(std::optional<std::string> top, std::optional<std::string> bottom) {
    scopeTop_ = std::move(top);
    scopeBottom_ = std::move(bottom);
    ForgetPlaces();
}

void Area::ClearScope() {
    SetScope(std::nullopt, std::nullopt);
}

// ---------------------------------------------------------------- building

std::string Area::ResolveIndexPath(std::string_view file, const char* ext) const {
    std::string f = Trim(file);
    fs::path p(f);
    if (p.is_relative()) p = fs::path(table_.Path()).parent_path() / p;
    if (!p.has_extension()) return WithExtension(p.string(), ext, LowerExtension(table_.Path()));
    return p.string();
}

Status Area::GatherKeys(OrderRef& o, bool unique, KeyBatch& batch) {
    // Slices of the record file evaluated at the same time, each with its own
    // compiled key and condition (an expression reads nothing but the record
    // and its number), every key written in its record's place.
    batch.Reset(o.keyLen);
    const uint32_t count = table_.PhysicalCount();
    const size_t slices = SliceCount(count, kScanSlice);
    std::vector<OrderRef> copies(slices - 1);
    for (OrderRef& c : copies) {
        c.file = o.file;
        c.tag = o.tag;
        c.type = o.type;
        c.keyLen = o.keyLen;
        c.hasCond = o.hasCond;
        if (c.key.Compile(o.key.Text(), table_) != Status::Ok ||
            (o.hasCond && c.cond.Compile(o.cond.Text(), table_) != Status::Ok))
            return Status::BadArgument;
    }
    batch.Resize(count);
    // A key of character fields end to end, on every record: their bytes
    // copied from each record, nothing evaluated.
    const Expression::Spans joined =
        o.type == KeyType::Char && !o.hasCond ? o.key.JoinedFields() : Expression::Spans{};
    std::atomic<bool> unread{false};
    ForSlices(count, slices, [&](size_t slice, size_t lo, size_t hi) {
        OrderRef& w = slice == 0 ? o : copies[slice - 1];
        RecordScan scan;
        bool open = scan.Open(table_, uint32_t(lo), uint32_t(hi));
        if (!open) unread = true;
        uint32_t recno = uint32_t(lo);
        while (const char* rec = open ? scan.Next(recno) : nullptr) {
            bool in = true;
            if (joined.empty())
                KeyOf(w, rec, recno, batch.KeySlot(recno - 1), in);
            else
                Expression::CopyJoined(joined, rec, batch.KeySlot(recno - 1), o.keyLen);
            batch.SetRecno(recno - 1, in ? recno : 0);
        }
        for (size_t r = recno; r < hi; ++r) // a short file: the rest is not there
            batch.SetRecno(r, 0);
    });
    if (unread) return Status::IoError;
    batch.Sort(unique);
    return Status::Ok;
}

Status Area::IndexTag(std::string_view file, std::string_view tag, std::string_view keyExpr,
                      std::string_view forExpr, bool descending, bool unique, int& order,
                      AppendedKeys* appended) {
    Status s = Settle();
    if (!table_.IsOpen()) return Status::NotOpen;
    if (table_.Mode().readOnly) return Status::ReadOnly;
    if (Status built = Buildable(); built != Status::Ok) return built;
    std::string name = Upper(Trim(tag));
    if (name.empty() || name.size() > 10) return Status::BadArgument;
    s = table_.Flush();
    if (!Done(s)) return s;
    bool production = Trim(file).empty();
    std::string path = production ? ProductionPath() : ResolveIndexPath(file, ".CDX");
    if (production && kind_ == IndexKind::Nsx) {
        std::string p = table_.Path();
        path = WithExtension(p.substr(0, p.find_last_of('.')), ".CDX", LowerExtension(p));
    }
    // Compile and size the key before any file is touched.
    OrderRef probe;
    s = probe.key.Compile(keyExpr, table_);
    if (s != Status::Ok) return s;
    if (!KeyTypeOf(probe.key.Type(), probe.type)) return Status::TypeMismatch;
    if (!Trim(forExpr).empty()) {
        s = probe.cond.Compile(forExpr, table_);
        if (s != Status::Ok) return s;
        if (probe.cond.Type() != ValueType::Logical) return Status::TypeMismatch;
    }
    size_t width = probe.key.ResultWidth(table_.BlankRecord());
    uint16_t keyLen = probe.type == KeyType::Char      ? uint16_t(std::min<size_t>(width, 65535))
                      : probe.type == KeyType::Logical ? 1
                                                       : 8;
    if (keyLen == 0 || keyLen > 240) return Status::BadArgument;
    // Shared, the production index is built holding the index lock alone.
    // A tag the area did not know that another user built meanwhile, as
    // asked, is taken as it is.
    const bool guarded = production || fs::path(path) == fs::path(ProductionPath());
    bool knew = false;
    for (auto& f : files_)
        if (fs::path(f->Path()) == fs::path(path) && std::string_view(f->Kind()) == "CDX")
            knew = static_cast<CdxFile*>(f.get())->FindTag(name) >= 0;
    if (guarded && !knew && !anew_ && !table_.Mode().exclusive) {
        // Looked for first under the lock shared: the user who built the
        // tag as asked keeps the lock shared for as long as the file is
        // open, and the lock alone would not be had until they leave.
        bool took = false;
        Status look = TakeBuiltTag(path, name, keyExpr, forExpr, keyLen, descending, unique, took);
        if (look != Status::Ok || took) {
            if (took) {
                order = 0;
                for (size_t i = 0; i < orders_.size(); ++i)
                    if (fs::path(orders_[i]->file->Path()) == fs::path(path) &&
                        orders_[i]->name == name)
                        order = int(i) + 1;
                return SetOrder(order);
            }
            return look;
        }
    }
    std::optional<BuildLock> alone;
    if (guarded) alone.emplace(*this);
    if (alone && alone->status != Status::Ok) return alone->status;
    // The compound file: already open, existing, or new. A new one is made
    // whole aside and put in place with its tag (see AsideBuild): a cut
    // leaves no file, which its table's opener makes again, never a part of
    // one; a file cut before its first pages were written (as an earlier
    // version's build could leave it) is made anew so and replaced. A tag
    // added to an existing file is made behind its intent mark.
    const bool shared = !table_.Mode().exclusive;
    const bool durable = !table_.Mode().scratch;
    const bool asProduction = production && kind_ == IndexKind::Cdx;
    // (Aside files a cut left go first where the lock, or the table held
    // alone, says nobody else's build is under way.)
    CdxFile* cdx = nullptr;
    // A step of the index file (or of the file made aside for it) that the
    // system refused names the index, as its users know it.
    const auto indexFailed = [&](Status st) {
        if (st == Status::IoError) failedFile_ = path;
        return st;
    };
    auto attach = [&](std::unique_ptr<CdxFile> c) -> Status {
        c->SetDurable(durable);
        cdx = c.get();
        if (asProduction) {
            files_.insert(files_.begin(), std::move(c));
            productionOpen_ = true;
        } else {
            files_.push_back(std::move(c));
        }
        RefreshOrders();
        if (asProduction && table_.Mode().exclusive && !(table_.TableFlags() & 0x01)) {
            const Status f = table_.SetTableFlags(uint8_t(table_.TableFlags() | 0x01));
            if (f == Status::IoError) failedFile_ = table_.Path(); // the table refused
            return f;
        }
        return Status::Ok;
    };
    for (auto& f : files_)
        if (fs::path(f->Path()) == fs::path(path) && std::string_view(f->Kind()) == "CDX")
            cdx = static_cast<CdxFile*>(f.get());
    std::unique_ptr<CdxFile> made;
    std::optional<AsideBuild> aside;
    std::error_code ec;
    const bool exists = !cdx && fs::exists(path, ec);
    if (cdx && anew_) return Status::BadArgument; // open: not to be replaced under the area
    if (exists && !anew_ && !CdxFile::NeverWritten(path)) {
        std::unique_ptr<CdxFile> c;
        s = CdxFile::Open(path, false, shared, c);
        if (s != Status::Ok) return indexFailed(s);
        if (Status a = attach(std::move(c)); !Done(a)) return a;
    } else if (!cdx) {
        aside.emplace(path, durable);
        if (aside->Make(table_.Path(), !shared || guarded) != 0)
            return indexFailed(Status::IoError);
        s = CdxFile::CreateCompound(aside->Path(), false, made);
        if (s != Status::Ok) return indexFailed(s);
        made->SetDurable(false); // synced once whole, as it is put in place
        cdx = made.get();
    }
    OrderInfo info;
    info.name = name;
    info.keyExpr = std::string(keyExpr);
    info.forExpr = Trim(forExpr);
    info.keyLen = keyLen;
    info.descending = descending;
    info.unique = unique;
    // Build with a temporary order bound to the file's new tag.
    int existing = cdx->FindTag(name);
    if (existing >= 0 && !knew && !anew_ && !made && SameOrder(cdx->Info(existing), info)) {
        RefreshOrders();
        order = 0;
        for (size_t i = 0; i < orders_.size(); ++i)
            if (orders_[i]->file == cdx && orders_[i]->name == name) order = int(i) + 1;
        return SetOrder(order);
    }
    if (existing >= 0) {
        for (auto& o : orders_)
            if (o->file == cdx && o->name == name) o->ready = false;
    }
    OrderRef build;
    build.file = cdx;
    build.keyLen = keyLen;
    build.type = probe.type;
    build.key = std::move(probe.key);
    build.cond = std::move(probe.cond);
    build.hasCond = !info.forExpr.empty();
    KeyBatch gathered(keyLen);
    KeyBatch* batch = &gathered;
    if (appended && !build.hasCond && appended->Cover(keyExpr, keyLen, table_.PhysicalCount())) {
        batch = &appended->Batch();
        batch->Sort(unique);
    } else {
        s = GatherKeys(build, unique, gathered);
        if (s != Status::Ok) return s;
    }
    int tagNo = -1;
    s = cdx->AddTag(info, build.type, *batch, tagNo);
    if (s != Status::Ok) return indexFailed(s);
    if (made) {
        s = made->Close();
        made.reset();
        bool taken = false;
        if (s == Status::Ok && !aside->Place(exists, taken)) s = Status::IoError;
        if (s != Status::Ok) return indexFailed(s);
        std::unique_ptr<CdxFile> c;
        s = CdxFile::Open(path, false, shared, c);
        if (s != Status::Ok) return indexFailed(s);
        if (Status a = attach(std::move(c)); !Done(a)) return a;
        // Another user made the file meanwhile: the tag goes into theirs.
        if (taken)
            return IndexTag(file, tag, keyExpr, forExpr, descending, unique, order, appended);
    }
    RefreshOrders();
    order = 0;
    for (size_t i = 0; i < orders_.size(); ++i)
        if (orders_[i]->file == cdx && orders_[i]->name == name) {
            orders_[i]->ready = false;
            order = int(i) + 1;
        }
    return SetOrder(order);
}

// Shared: the production file at `path` opened (when the area has it not
// open and it exists), and `took` when it holds the tag `name` as asked.
Status Area::TakeBuiltTag(const std::string& path, const std::string& name,
                          std::string_view keyExpr, std::string_view forExpr, uint16_t keyLen,
                          bool descending, bool unique, bool& took) {
    took = false;
    if (kind_ != IndexKind::Cdx || fs::path(path) != fs::path(ProductionPath())) return Status::Ok;
    CdxFile* cdx = nullptr;
    for (auto& f : files_)
        if (fs::path(f->Path()) == fs::path(path) && std::string_view(f->Kind()) == "CDX")
            cdx = static_cast<CdxFile*>(f.get());
    if (!cdx) {
        std::error_code ec;
        if (!fs::exists(path, ec) || CdxFile::NeverWritten(path)) return Status::Ok;
        int first = 0;
        Status s = OpenIndexFile(path, true, first);
        if (s == Status::NotFound) return Status::Ok; // gone meanwhile: built here
        if (s != Status::Ok) return s;
        for (auto& f : files_)
            if (fs::path(f->Path()) == fs::path(path) && std::string_view(f->Kind()) == "CDX")
                cdx = static_cast<CdxFile*>(f.get());
        if (!cdx) return Status::Ok;
    }
    const int t = cdx->FindTag(name);
    if (t < 0) return Status::Ok;
    OrderInfo want;
    want.keyExpr = std::string(keyExpr);
    want.forExpr = Trim(forExpr);
    want.keyLen = keyLen;
    want.descending = descending;
    want.unique = unique;
    took = SameOrder(cdx->Info(t), want);
    return Status::Ok;
}

Status Area::IndexTagAnew(std::string_view file, std::string_view tag, std::string_view keyExpr,
                          std::string_view forExpr, bool descending, bool unique, int& order) {
    anew_ = true;
    const Status s = IndexTag(file, tag, keyExpr, forExpr, descending, unique, order);
    anew_ = false;
    return s;
}

Status Area::Index(std::string_view file, std::string_view keyExpr, std::string_view forExpr,
                   bool descending, bool unique, IndexKind kind, int& order) {
    Status s = Settle();
    if (!table_.IsOpen()) return Status::NotOpen;
    if (table_.Mode().readOnly) return Status::ReadOnly;
    if (Status built = Buildable(); built != Status::Ok) return built;
    if (kind != IndexKind::Ntx && kind != IndexKind::Idx) return Status::BadArgument;
    if (Trim(file).empty()) return Status::BadArgument;
    s = table_.Flush();
    if (!Done(s)) return s;
    std::string path = ResolveIndexPath(file, kind == IndexKind::Ntx ? ".NTX" : ".IDX");
    // An open file of that name is closed and replaced.
    for (size_t i = 0; i < files_.size(); ++i)
        if (fs::path(files_[i]->Path()) == fs::path(path)) {
            Ignore(files_[i]->Close()); // replaced: the new file answers
            files_.erase(files_.begin() + long(i));
            if (i == 0 && productionOpen_) productionOpen_ = false;
            RefreshOrders();
            break;
        }
    OrderRef build;
    s = build.key.Compile(keyExpr, table_);
    if (s != Status::Ok) return s;
    if (!KeyTypeOf(build.key.Type(), build.type)) return Status::TypeMismatch;
    build.hasCond = !Trim(forExpr).empty();
    if (build.hasCond) {
        s = build.cond.Compile(forExpr, table_);
        if (s != Status::Ok) return s;
        if (build.cond.Type() != ValueType::Logical) return Status::TypeMismatch;
    }
    OrderInfo info;
    info.name = Upper(fs::path(path).stem().string()).substr(0, 10);
    info.keyExpr = std::string(keyExpr);
    info.forExpr = Trim(forExpr);
    info.descending = descending;
    info.unique = unique;
    size_t width = build.key.ResultWidth(table_.BlankRecord());
    std::unique_ptr<IndexFile> f;
    // Key length as the file kind stores it: NTX keeps numbers and dates as
    // text (a number in 20 places with 6 decimals), IDX as eight binary bytes.
    if (width > 240) width = 241;
    switch (build.type) {
    case KeyType::Char:
        info.keyLen = uint16_t(width);
        break;
    case KeyType::Logical:
        info.keyLen = 1;
        break;
    case KeyType::Number:
        info.keyLen = kind == IndexKind::Ntx ? 20 : 8;
        break;
    case KeyType::Date:
        info.keyLen = 8;
        break;
    }
    if (info.keyLen == 0 || info.keyLen > 240) return Status::BadArgument;
    build.keyLen = info.keyLen;
    // The file is made whole aside and put in place of the one of that name
    // (see AsideBuild): a cut leaves the old file or the new one.
    // Made there first, it is the stand-in that makes the keys the way the
    // kind stores them.
    KeyBatch batch(info.keyLen);
    {
        AsideBuild aside(path, !table_.Mode().scratch);
        if (aside.Make(table_.Path(), table_.Mode().exclusive) != 0) return Status::IoError;
        KeyBatch none(info.keyLen);
        std::unique_ptr<IndexFile> tmp;
        if (kind == IndexKind::Ntx) {
            s = CreateNtx(aside.Path(), info, build.type, none, tmp);
        } else {
            std::unique_ptr<CdxFile> c;
            s = CdxFile::CreateIdx(aside.Path(), info, build.type, none, c);
            tmp = std::move(c);
        }
        if (s != Status::Ok) return s;
        tmp->SetDurable(false); // synced once whole, as it is put in place
        build.file = tmp.get();
        s = GatherKeys(build, unique, batch);
        if (s == Status::Ok) s = tmp->Load(0, batch);
        if (s == Status::Ok) s = tmp->Close();
        bool taken = false;
        if (s == Status::Ok && !aside.Place(true, taken)) s = Status::IoError;
        if (s != Status::Ok) return s;
    }
    int first = 0;
    s = OpenIndexFile(path, false, first);
    if (s != Status::Ok) return s;
    order = first;
    return SetOrder(order);
}

Status Area::IndexOpen(std::string_view file, int& order) {
    if (Status st = Settle(); !Done(st)) return st;
    if (!table_.IsOpen()) return Status::NotOpen;
    std::string path = ResolveIndexPath(file, kind_ == IndexKind::Ntx   ? ".NTX"
                                              : kind_ == IndexKind::Nsx ? ".NSX"
                                                                        : ".CDX");
    for (size_t i = 0; i < orders_.size(); ++i)
        if (fs::path(orders_[i]->file->Path()) == fs::path(path)) {
            order = int(i) + 1;
            return Status::Ok;
        }
    std::error_code ec;
    if (!fs::exists(path, ec)) return Status::NotFound;
    // The production file by another way: opened as the production index
    // (under the index lock, like every user's), so that no other user
    // adds a tag under it that its changes would miss.
    if (!productionOpen_ && (fs::path(path) == fs::path(ProductionPath()) ||
                             fs::path(path) == fs::path(WithoutExtension(table_.Path()) + ".CDX")))
        return OpenIndexFile(path, true, order);
    return OpenIndexFile(path, false, order);
}

Status Area::DeleteTag(std::string_view tag) {
    if (Status st = Settle(); !Done(st)) return st;
    if (Status built = Buildable(); built != Status::Ok) return built;
    int n = TagArea(tag);
    if (n == 0) return Status::NotFound;
    // Shared, a tag of the production index goes only while no other user
    // has the index open.
    std::optional<BuildLock> alone;
    if (productionOpen_ && orders_[size_t(n) - 1]->file == files_.front().get()) {
        alone.emplace(*this);
        if (alone->status != Status::Ok) return alone->status;
        if ((n = TagArea(tag)) == 0) return Status::NotFound;
    }
    OrderRef& o = *orders_[size_t(n) - 1];
    if (std::string_view(o.file->Kind()) != "CDX") return Status::BadArgument;
    auto* cdx = static_cast<CdxFile*>(o.file);
    if (current_ == n) current_ = 0;
    Status s = cdx->DropTag(o.name);
    RefreshOrders();
    return s;
}

Status Area::RebuildAll() {
    Status result = Status::Ok;
    std::string note = note_;
    for (auto& f : files_) {
        if (f->ReadOnly()) continue;
        // Held and marked: a rebuild cut short is found like any other change.
        Status s = f->Hold();
        if (s == Status::Ok) {
            s = f->Mark();
            if (s == Status::Ok) s = RebuildFile(f.get());
            Status r = f->Release();
            if (s == Status::Ok) s = r;
        }
        if (s != Status::Ok && result == Status::Ok) {
            result = s;
            if (s == Status::IoError) failedFile_ = f->Path(); // the file refused
        }
    }
    note_ = note;
    ForgetPlaces();
    return result;
}

Status Area::Reindex() {
    Ignore(Settle()); // it rebuilds every order itself
    if (!table_.IsOpen()) return Status::NotOpen;
    if (Status built = Buildable(); built != Status::Ok) return built;
    Status s = table_.Flush();
    if (!Done(s)) return s;
    return RebuildAll();
}

Status Area::CloseIndexes() {
    if (Status st = Settle(); !Done(st)) return st;
    return CloseIndexFiles();
}

// Closes every index file and forgets its orders; answers the first failure.
Status Area::CloseIndexFiles() {
    Status result = Status::Ok;
    const auto failed = [&](Status s, IndexFile* f) {
        if (result != Status::Ok || s == Status::Ok) return;
        result = s;
        failedFile_ = f->Path();
    };
    // A table whose sync failed may not hold on the disk what its indexes
    // do: they are let go as they are, marked, never written whole.
    const bool lost = table_.IsOpen() && !table_.Mode().readOnly && table_.SyncLost();
    for (IndexFile* f : runFiles_)
        if (lost)
            f->Abandon();
        else
            failed(f->Release(), f);
    runFiles_.clear();
    runAside_.clear();
    for (auto& f : files_)
        if (lost && !f->ReadOnly())
            f->Abandon();
        else
            failed(f->Close(), f.get());
    files_.clear();
    orders_.clear();
    productionOpen_ = false;
    current_ = 0;
    ForgetPlaces();
    LetIndexesGo();
    return result;
}

Status Area::Pack() {
    return Renumber(false);
}

Status Area::Zap() {
    return Renumber(true);
}

// Pack and zap change every record number: each index file is marked (and
// the mark synced) before the table changes and keeps the mark until its
// rebuilt pages are written, so a kill anywhere in between is repaired from
// the table (old or new, never a mix) at the next open.
Status Area::Renumber(bool zap) {
    if (Status st = Settle(); !Done(st)) return st;
    if (!table_.IsOpen()) return Status::NotOpen;
    if (table_.Mode().readOnly || !table_.Mode().exclusive) return Status::ReadOnly;
    if (table_.InWholeRun()) return Status::InRun; // nothing marked: the table refuses it
    if (table_.SyncLost() || !aside_.empty()) return Status::IoError; // writes no more
    for (auto& f : files_) {
        if (f->ReadOnly()) continue;
        Status m = f->Mark();
        if (m == Status::IoError) failedFile_ = f->Path(); // the file refused
        if (m != Status::Ok) return m;
    }
    Status s = zap ? table_.Zap() : table_.Pack();
    Status r = Settle();
    if (r == Status::Ok && s == Status::Ok) r = Flush();
    return s != Status::Ok ? s : r;
}

Status Area::Flush() {
    failedFile_.clear();
    Status s = Settle();
    Status t = table_.Flush();
    if (!Done(t)) failedFile_ = table_.FailedFile();
    // Read aside after a failed sync: what the index files lost is never
    // flushed into a success.
    if (!aside_.empty()) {
        if (failedFile_.empty()) failedFile_ = aside_;
        return Done(t) ? Status::IoError : t;
    }
    // Inside a run to be taken back whole the table is not synced yet: the
    // index files keep their pages and marks for the run's end.
    if (table_.InWholeRun()) return Done(t) ? s : t;
    for (auto& f : files_) {
        Status x = f->Flush();
        if (s == Status::Ok && x != Status::Ok && failedFile_.empty()) failedFile_ = f->Path();
        if (s == Status::Ok) s = x;
    }
    return Done(t) ? s : t;
}

void Area::DropReadPages() {
    table_.DropMappedPages();
    for (auto& f : files_)
        f->DropReadPages();
}

Status Area::Settle() {
    Status s = Status::Ok;
    // The files are asked only once a handle of the process lost a sync.
    if (const uint64_t lost = LostSyncCount(); lost != seenLostSyncs_) [[unlikely]] {
        seenLostSyncs_ = lost;
        if (aside_.empty() && LostSync()) s = ReadAside();
    }
    if (!stale_ && !convertPending_) return s;
    if (table_.IsOpen() && !table_.Dirty())
        if (Status f = table_.Flush(); f != Status::Ok) return f;
    if (convertPending_) {
        convertPending_ = false;
        s = ConvertReadOnlyOrders();
    }
    if (stale_) {
        stale_ = false;
        Status r = RebuildAll();
        if (s == Status::Ok) s = r;
    }
    return s;
}

// Orders are built from the table's records as the disk holds them: not
// inside a run to be taken back whole (its records are not the disk's until
// its release, and it may yet be taken back: InRun), nor once a sync of the
// table or of an index file failed (IoError; see ReadAside).
Status Area::Buildable() const {
    if (table_.InWholeRun()) return Status::InRun;
    if (!aside_.empty() || LostSync()) return Status::IoError;
    return Status::Ok;
}

bool Area::InRun(const IndexFile* f) const {
    return std::find(runFiles_.begin(), runFiles_.end(), f) != runFiles_.end();
}

bool Area::LostSync() const {
    if (!table_.IsOpen() || table_.Mode().readOnly) return false;
    if (table_.SyncLost()) return true;
    for (const auto& f : files_)
        if (f->SyncLost()) return true;
    return false;
}

// Reads after a failed sync. A table whose sync failed writes no more in
// this session (Table::SyncLost), and neither does an index file whose own
// sync failed (IndexFile::SyncLost): no order of the table may be built
// again in place, and a file a failed change left marked may not be read as
// it is. Each writable index file is put aside: a copy for this handle alone
// (see OpenIndexAside), its orders built there from the table as this
// session reads it. The file itself is let go as it is, its mark left for
// the next open, which builds it from the table the disk holds. Every later
// change of the table is refused (BeginChange), naming the file whose sync
// failed.
Status Area::ReadAside() {
    aside_ = table_.SyncLost() ? table_.FailedFile() : std::string();
    for (const auto& f : files_)
        if (aside_.empty() && f->SyncLost()) aside_ = f->Path();
    if (aside_.empty()) aside_ = table_.Path();
    Status result = Status::Ok;
    for (auto& f : files_) {
        if (f->ReadOnly()) continue;
        // The file's own handle stays (its orders as the area read them)
        // until the orders are read from a file aside.
        std::unique_ptr<IndexFile> own;
        const auto take = [&](std::unique_ptr<IndexFile> aside) {
            // A copy read as other orders than the file's (a damaged
            // directory) is no copy of it.
            if (!SameOrders(*aside, *f)) return Status::Corrupt;
            for (auto& o : orders_)
                if (o->file == f.get()) {
                    o->file = aside.get();
                    o->ready = false;
                }
            if (!own) {
                // Nothing more is written; its mark stays. A run holding
                // the file keeps it, its lock and mark, to its end.
                if (!InRun(f.get())) f->Abandon();
                own = std::move(f);
            }
            f = std::move(aside);
            return LoadOrders(f.get());
        };
        std::unique_ptr<IndexFile> copy;
        Status s = OpenIndexAside(f->Path(), copy);
        if (s == Status::Ok) s = take(std::move(copy));
        // A copy that cannot be read, or whose orders cannot be built
        // there: the orders in a file made anew.
        if (s != Status::Ok && (s = OpenFreshAside(own ? *own : *f, copy)) == Status::Ok)
            s = take(std::move(copy));
        if (s != Status::Ok && result == Status::Ok) result = s;
        if (own && InRun(own.get())) runAside_.push_back(std::move(own));
    }
    ForgetPlaces();
    curValid_ = false;
    return result;
}

Status Area::ConvertReadOnlyOrders() {
    // The tags of read-only index files (NSX) are built again as tags of the
    // production CDX, which is kept up to date from now on.
    std::vector<OrderInfo> tags;
    std::vector<IndexFile*> gone;
    for (auto& o : orders_)
        if (o->file->ReadOnly() && !table_.Mode().readOnly) {
            tags.push_back(o->file->Info(o->tag));
            if (std::find(gone.begin(), gone.end(), o->file) == gone.end()) gone.push_back(o->file);
        }
    if (tags.empty()) return Status::Ok;
    std::string curName = current_ > 0 ? orders_[size_t(current_) - 1]->name : std::string();
    for (IndexFile* f : gone) {
        // The old file no longer matches the table: no program may trust it.
        std::error_code ec;
        fs::remove(f->Path(), ec);
        Ignore(f->Close()); // its file is removed: nothing of it is kept
        files_.erase(
            std::find_if(files_.begin(), files_.end(), [&](auto& x) { return x.get() == f; }));
    }
    if (kind_ == IndexKind::Nsx) productionOpen_ = false;
    RefreshOrders();
    Status result = Status::Ok;
    IndexKind was = kind_;
    kind_ = IndexKind::Cdx;
    for (const OrderInfo& t : tags) {
        int order = 0;
        Status s = IndexTag("", t.name, t.keyExpr, t.forExpr, t.descending, t.unique, order);
        if (s != Status::Ok && result == Status::Ok) result = s;
    }
    (void)was;
    note_ = "NSX 인덱스를 CDX 인덱스로 다시 만들었습니다.";
    if (Status o = SetOrder(curName.empty() ? 0 : std::max(TagArea(curName), 0));
        result == Status::Ok && !Done(o))
        result = o;
    return result;
}

// ---------------------------------------------------------------- hook

// Every writable index file is held (shared: its write lock) and marked
// before the table writes a byte; EndChange writes the pages of a shared file
// and clears its mark. An exclusive file keeps its mark until Flush.
// Lock order of a hold: the table's locks, then each index file's in the
// order the files were opened (the production index first).
Status Area::Hold() {
    if (!table_.IsOpen()) return Status::NotOpen;
    // No run begins, nested or not, on a table whose write-out failed.
    if (table_.SyncLost() || !aside_.empty()) return Status::IoError;
    if (runHeld_ > 0) {
        ++runHeld_;
        return Status::Ok;
    }
    // A read-only area holds its index files' read locks for a walk.
    const bool reading = table_.Mode().readOnly;
    Status s = reading ? Status::Ok : table_.Hold();
    if (s != Status::Ok) return s;
    if (!reading && (s = FollowProduction()) != Status::Ok) {
        LetIndexesGo();
        // Nothing of the run was written: the refusal is the answer.
        (void)table_.Release();
        return s;
    }
    for (auto& f : files_) {
        if (f->ReadOnly() != reading) continue;
        s = reading ? f->Hold() : f->HoldRun();
        if (s != Status::Ok) {
            for (IndexFile* h : runFiles_)
                Ignore(h->Release()); // undoing a refused hold: `s` answers
            runFiles_.clear();
            if (!reading) Ignore(table_.Release()); // undoing a refused hold: `s` answers
            return s;
        }
        runFiles_.push_back(f.get());
    }
    runHeld_ = 1;
    ForgetPlaces(); // others may have written before
    return Status::Ok;
}

// The table's records reach the disk before the index files write their
// pages and clear their marks; the table's locks go last.
Status Area::Release() {
    indexFailed_ = false;
    // A run whose write-out failed is never released into a success.
    if (runHeld_ == 0) return table_.Held() && table_.SyncLost() ? Status::IoError : Status::Ok;
    if (--runHeld_ > 0) return Status::Ok;
    ForgetPlaces(); // others may write from now on
    const bool reading = table_.Mode().readOnly;
    failedFile_.clear();
    Status result = reading ? Status::Ok : table_.Sync();
    if (Done(result)) result = Status::Ok;
    if (result == Status::IoError) failedFile_ = table_.FailedFile();
    // The table's files could not be written out: the run stays held, the
    // index files' marks with it (see Table::Release); a later Release tries
    // again. A run to be taken back whole is never written out: its index
    // changes are dropped at the close, the marks left.
    // So is a run whose table's sync failed: the table's records may not be
    // on the disk, and no index may claim them unmarked.
    const bool takenBack = !reading && (table_.RunFailed() || table_.SyncLost());
    if (result == Status::IoError && (takenBack || !table_.Mode().exclusive) && !closing_) {
        runHeld_ = 1;
        return result;
    }
    for (IndexFile* f : runFiles_) {
        if (takenBack) {
            f->Abandon();
            continue;
        }
        if (Status s = f->Release(); result == Status::Ok && s != Status::Ok) {
            result = s;
            failedFile_ = f->Path();
            indexFailed_ = !reading;
            // The index keeps its mark and is rebuilt from the table before
            // it is read again; the table's own files were synced.
        }
    }
    runFiles_.clear();
    runAside_.clear();
    if (reading) return result;
    if (Status s = table_.Release(); result == Status::Ok && s != Status::Ok) result = s;
    LetIndexesGo(); // see FollowProduction
    return result;
}

// Shared, with no production index open (none was there at the open): the
// index lock is taken shared for the change (or the run), so that no other
// user makes the production index or adds a tag meanwhile, and a production
// index another user made since is opened, so that the change reaches it.
Status Area::FollowProduction() {
    if (!followProduction_ || productionOpen_ || table_.Mode().exclusive ||
        table_.Mode().readOnly || !table_.IsOpen())
        return Status::Ok;
    Status s = ShareIndexes();
    if (s != Status::Ok) return s;
    std::error_code ec;
    for (const std::string& p : {WithoutExtension(table_.Path()) + ".CDX", ProductionPath()}) {
        if (!fs::exists(p, ec)) continue;
        int first = 0;
        s = OpenIndexFile(p, true, first);
        if (s == Status::Corrupt && CdxFile::NeverWritten(p)) return Status::Ok;
        return s == Status::NotFound ? Status::Ok : s;
    }
    return Status::Ok;
}

bool Area::BeginChange(Table&) {
    held_.clear();
    failedFile_.clear(); // names the file that refuses this change, if one does
    refusedFile_.clear();
    if (!aside_.empty()) { // read aside: a sync failed (see ReadAside)
        last_ = refusal_ = Status::IoError;
        refusedFile_ = failedFile_ = aside_;
        return false;
    }
    if (runHeld_ == 0)
        if (Status s = FollowProduction(); s != Status::Ok) {
            last_ = refusal_ = s;
            refusedFile_ = failedFile_ = ProductionPath();
            LetIndexesGo();
            return false;
        }
    // An unheld shared table's change syncs a mark of its own: taken only
    // when the change moves an entry (BeforeWrite, BeforeAppend), so a
    // commit that moves no key pays no sync for it. Exclusive and held
    // tables keep their marks for the run: taken now, at no cost after the first.
    markLater_ = !table_.Mode().exclusive && !table_.Held();
    for (auto& f : files_) {
        if (f->ReadOnly()) continue;
        Status s = f->Hold();
        if (s == Status::Ok) {
            held_.push_back(f.get());
            if (!markLater_) s = f->Mark();
        }
        if (s != Status::Ok) {
            last_ = refusal_ = s;
            refusedFile_ = failedFile_ = f->Path();
            EndChange(table_);
            return false;
        }
    }
    return true;
}

bool Area::MarkHeld() {
    markLater_ = false;
    for (IndexFile* f : held_)
        if (Status s = f->Mark(); s != Status::Ok) {
            last_ = refusal_ = s;
            refusedFile_ = failedFile_ = f->Path();
            return false;
        }
    return true;
}

namespace {
// oldImageRec_ while an append's write is awaited (BeforeAppend to AfterWrite).
constexpr uint32_t kAppendAwaited = UINT32_MAX;
} // namespace

bool Area::BeforeAppend(Table&) {
    if (markLater_ && !MarkHeld()) return false;
    oldImageRec_ = kAppendAwaited;
    return true;
}

bool Area::EndChange(Table&) {
    // A write of the table that moves an entry never reached AfterWrite: it
    // or its sync failed, and what the table holds is not known. Each
    // compound index held for it keeps its mark and is built again from the
    // table before it is read; its release answers the failure.
    if (oldImageRec_ != 0 && (oldImageRec_ == kAppendAwaited || entriesMove_))
        for (IndexFile* f : held_)
            if (std::string_view(f->Kind()) == "CDX") static_cast<CdxFile*>(f)->KeepMarked();
    oldImageRec_ = 0;
    bool ok = true;
    for (IndexFile* f : held_)
        if (f->Release() != Status::Ok) {
            if (ok) refusedFile_ = f->Path();
            ok = false;
        }
    held_.clear();
    if (runHeld_ == 0) LetIndexesGo(); // see FollowProduction
    return ok;
}

// The orders of one file built again from the table (a dead writer's mark
// was found); the caller holds the file.
Status Area::RebuildFile(IndexFile* file) {
    // The table whole and on the disk first: the file's mark is cleared
    // after the rebuild, and no order may be whole before its table.
    Status result = table_.SyncWritten();
    if (result != Status::Ok) return result;
    return LoadOrders(file);
}

// Every order of `file` loaded with the keys of the table's records.
Status Area::LoadOrders(IndexFile* file) {
    Status result = Status::Ok;
    for (auto& o : orders_) {
        if (o->file != file) continue;
        Status s = PrepareOrder(*o);
        KeyBatch batch(o->keyLen);
        if (s == Status::Ok) s = GatherKeys(*o, o->file->Info(o->tag).unique, batch);
        if (s == Status::Ok) s = o->file->Load(o->tag, batch);
        if (s != Status::Ok && result == Status::Ok) result = s;
    }
    ForgetPlaces();
    note_ = "인덱스가 끝까지 기록되지 않아 다시 만들었습니다.";
    return result;
}

// Orders whose key and FOR condition read only bytes the write leaves as
// they were keep their entries. The old image is kept (and its keys worked
// out after the write) only when some order's entry may change.
bool Area::BeforeWrite(Table&, uint32_t recno, const char* oldRec, const char* newRec) {
    placeBeforeWrite_ = curValid_ && cur_.recno == recno;
    curValid_ = false;
    oldImageRec_ = recno;
    entriesMove_ = false;
    for (auto& o : orders_) {
        if (o->file->ReadOnly())
            convertPending_ = true;
        else if (PrepareOrder(*o) != Status::Ok || !KeepsEntry(*o, oldRec, newRec))
            entriesMove_ = true;
    }
    if (entriesMove_) oldImage_.assign(oldRec, oldRec + table_.RecordLength());
    // Marked before the table's write: an entry moves.
    if (entriesMove_ && markLater_ && !MarkHeld()) {
        oldImageRec_ = 0; // refused: nothing is written
        return false;
    }
    return true;
}

// An order whose key and FOR condition read only bytes the write left as
// they were keeps its entry as it is: the same bytes make the same key.
bool Area::KeepsEntry(const OrderRef& o, const char* oldRec, const char* newRec) const {
    return o.key.SameInputs(oldRec, newRec) && (!o.hasCond || o.cond.SameInputs(oldRec, newRec));
}

bool Area::AfterWrite(Table&, uint32_t recno, const char* newRec, bool appended) {
    curValid_ = false;
    const bool hadOld = !appended && oldImageRec_ == recno;
    oldImageRec_ = 0;
    // The area keeps its places in the current order (where it stands, the
    // ones remembered) when the write kept the record's entry there and
    // nobody else can have changed the record meanwhile.
    const OrderRef* current = current_ > 0 ? orders_[size_t(current_) - 1].get() : nullptr;
    bool keepPlace = hadOld && current && Private();
    const bool stood = placeBeforeWrite_;
    placeBeforeWrite_ = false;
    bool ok = true;
    std::string& key = keyScratch_;
    std::string& oldKey = oldKeyScratch_;
    for (auto& o : orders_) {
        if (o->file->ReadOnly()) {
            convertPending_ = true;
            if (o.get() == current) keepPlace = false;
            continue;
        }
        if (hadOld && (!entriesMove_ || (PrepareOrder(*o) == Status::Ok &&
                                         KeepsEntry(*o, oldImage_.data(), newRec))))
            continue;
        if (PrepareOrder(*o) != Status::Ok) {
            if (o.get() == current) keepPlace = false;
            continue;
        }
        bool oldIn = false;
        if (hadOld) {
            oldKey.resize(o->keyLen);
            KeyOf(*o, oldImage_.data(), recno, oldKey.data(), oldIn);
        }
        key.resize(o->keyLen);
        bool in = false;
        KeyOf(*o, newRec, recno, key.data(), in);
        if (o.get() == current && !(hadOld && oldIn && in && key == oldKey)) keepPlace = false;
        const bool unique = o->file->Info(o->tag).unique;
        if (hadOld && oldIn && (!in || key != oldKey)) {
            Status s =
                unique ? UniqueErase(*o, oldKey, recno) : o->file->Erase(o->tag, oldKey, recno);
            if (s != Status::Ok && s != Status::NotFound) {
                if (ok) refusedFile_ = o->file->Path();
                ok = false;
            }
        }
        if (in && (!hadOld || !oldIn || key != oldKey)) {
            Status s = unique ? UniqueInsert(*o, key, recno) : o->file->Insert(o->tag, key, recno);
            if (s != Status::Ok) {
                if (ok) refusedFile_ = o->file->Path();
                ok = false;
            }
        }
    }
    curValid_ = keepPlace && stood;
    if (!keepPlace) ForgetPlace(recno);
    return ok;
}

// A unique order holds one entry per key: the lowest record number that has
// the key, as a rebuild chooses. When that record leaves the key, the next
// record holding it takes its place; a lower record taking the key displaces
// the one that carried it.
Status Area::UniqueErase(OrderRef& o, const std::string& key, uint32_t recno) {
    IndexEntry e;
    Status s = o.file->Seek(o.tag, key, 0, false, e);
    if (s == Status::NotFound || (s == Status::Ok && (e.key != key || e.recno != recno)))
        return Status::Ok; // not the carrier: nothing stored for it
    if (s != Status::Ok) return s;
    s = o.file->Erase(o.tag, key, recno);
    if (s != Status::Ok) return s;
    // Every other holder has a higher number than the carrier had.
    std::vector<char> rec(table_.RecordLength());
    std::string other(o.keyLen, ' ');
    const uint32_t count = table_.PhysicalCount();
    for (uint32_t r = recno + 1; r <= count; ++r) {
        if (!table_.ReadRecordAt(r, rec.data())) return Status::IoError;
        bool in = false;
        KeyOf(o, rec.data(), r, other.data(), in);
        if (in && other == key) return o.file->Insert(o.tag, key, r);
    }
    return Status::Ok;
}

Status Area::UniqueInsert(OrderRef& o, const std::string& key, uint32_t recno) {
    IndexEntry e;
    Status s = o.file->Seek(o.tag, key, 0, false, e);
    if (s == Status::Ok && e.key == key) {
        if (e.recno <= recno) return Status::Ok;
        s = o.file->Erase(o.tag, key, e.recno);
    } else if (s == Status::NotFound) {
        s = Status::Ok;
    }
    return s == Status::Ok ? o.file->Insert(o.tag, key, recno) : s;
}

bool Area::AfterPack(Table&) {
    stale_ = true;
    ForgetPlaces();
    return true;
}

bool Area::AfterZap(Table&) {
    stale_ = true;
    ForgetPlaces();
    return true;
}

// ---------------------------------------------------------------- check

std::vector<OrderCheck> Area::CheckOrders() {
    Ignore(Settle()); // a check reports the orders as they stand
    std::vector<OrderCheck> out;
    Ignore(table_.Flush()); // a check reads: what it finds answers
    uint32_t count = table_.PhysicalCount();
    for (size_t i = 0; i < orders_.size(); ++i) {
        OrderRef& o = *orders_[i];
        OrderCheck c;
        c.order = int(i) + 1;
        c.name = o.name;
        auto fault = [&](std::string text) {
            if (c.faults.size() < 20) c.faults.push_back(std::move(text));
        };
        Status s = PrepareOrder(o);
        if (s != Status::Ok) {
            fault("키 식을 해석할 수 없습니다: " + o.file->Info(o.tag).keyExpr);
            out.push_back(std::move(c));
            continue;
        }
        if (std::string_view(o.file->Kind()) == "CDX" ||
            std::string_view(o.file->Kind()) == "IDX") {
            uint64_t n = 0;
            std::string f;
            if (static_cast<CdxFile*>(o.file)->CheckTree(o.tag, n, f) != Status::Ok)
                fault("페이지 구조 오류: " + f);
        }
        // What the table says the order must hold.
        std::vector<std::string> keys(size_t(count) + 1);
        std::vector<char> want(size_t(count) + 1, 0);
        {
            RecordScan scan;
            scan.Open(table_);
            uint32_t recno = 0;
            std::string key(o.keyLen, ' ');
            while (const char* rec = scan.Next(recno)) {
                bool in = false;
                KeyOf(o, rec, recno, key.data(), in);
                keys[recno] = key;
                want[recno] = in ? 1 : 0;
            }
        }
        bool unique = o.file->Info(o.tag).unique;
        std::map<std::string, uint32_t> uniqueKeys; // key -> lowest record holding it
        if (unique)
            for (uint32_t r = 1; r <= count; ++r)
                if (want[r]) uniqueKeys.emplace(keys[r], r);
        // Walk the stored order.
        std::vector<char> seen(size_t(count) + 1, 0);
        IndexEntry e, prev;
        bool havePrev = false;
        s = PFirst(o, e, false);
        while (s == Status::Ok) {
            ++c.keys;
            char buf[96];
            if (e.recno == 0 || e.recno > count) {
                std::snprintf(buf, sizeof buf, "레코드 번호 %u는 테이블에 없습니다", e.recno);
                fault(buf);
            } else {
                if (seen[e.recno]) {
                    std::snprintf(buf, sizeof buf, "레코드 %u의 키가 두 번 있습니다", e.recno);
                    fault(buf);
                }
                seen[e.recno] = 1;
                if (!want[e.recno]) {
                    std::snprintf(buf, sizeof buf, "레코드 %u는 조건에 맞지 않는데 키가 있습니다",
                                  e.recno);
                    fault(buf);
                } else if (e.key != keys[e.recno]) {
                    std::snprintf(buf, sizeof buf, "레코드 %u의 키가 레코드와 다릅니다", e.recno);
                    fault(buf);
                } else if (unique && uniqueKeys[e.key] != e.recno) {
                    std::snprintf(buf, sizeof buf, "레코드 %u 대신 레코드 %u가 키를 가져야 합니다",
                                  e.recno, uniqueKeys[e.key]);
                    fault(buf);
                }
            }
            if (havePrev) {
                int cmp = std::memcmp(prev.key.data(), e.key.data(), o.keyLen);
                if (cmp > 0 || (cmp == 0 && (unique || prev.recno >= e.recno))) {
                    std::snprintf(buf, sizeof buf, "레코드 %u의 키 순서가 틀립니다", e.recno);
                    fault(buf);
                }
            }
            prev = e;
            havePrev = true;
            IndexEntry n;
            s = PStep(o, e, n, false);
            e = std::move(n);
            if (c.keys > uint64_t(count) + 1) {
                fault("키가 레코드보다 많습니다");
                break;
            }
        }
        if (s != Status::Ok && s != Status::NotFound) fault("인덱스 페이지를 읽을 수 없습니다");
        // Every record that belongs in the order is there and found by its key.
        for (uint32_t r = 1; r <= count; ++r) {
            if (!want[r] || (unique && !seen[r] && uniqueKeys.count(keys[r]) == 0)) continue;
            char buf[96];
            IndexEntry f;
            if (unique) {
                Status fs2 = o.file->Seek(o.tag, keys[r], 0, false, f);
                if (fs2 != Status::Ok || f.key != keys[r]) {
                    std::snprintf(buf, sizeof buf, "레코드 %u의 키로 찾을 수 없습니다", r);
                    fault(buf);
                }
                continue;
            }
            if (!seen[r]) {
                std::snprintf(buf, sizeof buf, "레코드 %u의 키가 없습니다", r);
                fault(buf);
                continue;
            }
            Status fs2 = o.file->Seek(o.tag, keys[r], r, false, f);
            if (fs2 != Status::Ok || f.recno != r || f.key != keys[r]) {
                std::snprintf(buf, sizeof buf, "레코드 %u의 키로 찾을 수 없습니다", r);
                fault(buf);
            }
        }
        out.push_back(std::move(c));
    }
    curValid_ = false;
    return out;
}

} // namespace vyn::xbase
