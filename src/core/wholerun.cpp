#include "core/wholerun.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "core/tablehold.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "xbase/fileio.h"
#include "xbase/table.h"

namespace vyn {

namespace {

using Part = WholeRun::Part;

constexpr char kMagic[8] = {'V', 'Y', 'N', 'R', 'U', 'N', '1', '\n'};

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}
std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file beside the table: its base name with `ext` in the letter case of
// the table's extension (as the engine names its journal).
std::string Beside(const std::string& dbfPath, std::string ext) {
    const size_t slash = dbfPath.find_last_of('/');
    const size_t dot = dbfPath.find_last_of('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string base = hasExt ? dbfPath.substr(0, dot) : dbfPath;
    const bool upper = hasExt && dot + 1 < dbfPath.size() && dbfPath[dot + 1] >= 'A' &&
                       dbfPath[dot + 1] <= 'Z';
    if (!upper)
        for (char& c : ext)
            if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return base + ext;
}
std::string JournalOf(const std::string& dbfPath) {
    return Beside(dbfPath, ".RJ$");
}

// The file's bytes; false when it exists and cannot be read. A missing
// file reads as empty.
bool ReadWhole(const std::string& path, std::string& out) {
    out.clear();
    xbase::File f;
    if (const int e = f.Open(path, false); e != 0) return e == ENOENT;
    const int64_t size = f.Size();
    if (size < 0) return false;
    out.resize(size_t(size));
    return size == 0 || f.ReadAt(0, out.data(), out.size());
}

uint64_t Fnv(uint64_t h, const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(p[i]);
        h *= 1099511628211ull;
    }
    return h;
}

// The table's records and memos as they stand, bar the table's first 8
// header bytes and the memo file's header (which a release may rewrite):
// what tells a table the run left from one somebody wrote since.
bool Fingerprint(const std::string& dbfPath, uint64_t& out) {
    uint64_t h = 14695981039346656037ull;
    std::string bytes;
    if (!ReadWhole(dbfPath, bytes)) return false;
    h = Fnv(h, bytes.data() + std::min<size_t>(8, bytes.size()),
            bytes.size() - std::min<size_t>(8, bytes.size()));
    h = Fnv(h, "|", 1);
    for (const char* ext : {".FPT", ".DBT"}) {
        const std::string memo = Beside(dbfPath, ext);
        struct stat st {};
        if (::stat(memo.c_str(), &st) != 0) continue;
        if (!ReadWhole(memo, bytes)) return false;
        const size_t skip = std::min<size_t>(512, bytes.size());
        h = Fnv(h, bytes.data() + skip, bytes.size() - skip);
        break;
    }
    out = h;
    return true;
}

void Put64(std::string& s, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        s += char((v >> (8 * i)) & 0xFF);
}
bool Get64(const std::string& s, size_t& at, uint64_t& v) {
    if (at + 8 > s.size()) return false;
    v = 0;
    for (int i = 0; i < 8; ++i)
        v |= uint64_t(static_cast<unsigned char>(s[at + size_t(i)])) << (8 * i);
    at += 8;
    return true;
}

std::string Encode(const std::vector<Part>& parts) {
    std::string s(kMagic, sizeof kMagic);
    Put64(s, parts.size());
    for (const Part& p : parts) {
        Put64(s, p.table.size());
        s += p.table;
        Put64(s, p.fingerprint);
        Put64(s, p.journal.size());
        s += p.journal;
    }
    Put64(s, Fnv(14695981039346656037ull, s.data(), s.size()));
    return s;
}

// False when the bytes are not a whole run-back file (one a cut left before
// it was synced: its run never released a table).
bool Decode(const std::string& s, std::vector<Part>& parts) {
    parts.clear();
    if (s.size() < sizeof kMagic + 16 || s.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0)
        return false;
    size_t end = s.size() - 8, at = end;
    uint64_t hash = 0, n = 0;
    if (!Get64(s, at, hash) || hash != Fnv(14695981039346656037ull, s.data(), end)) return false;
    at = sizeof kMagic;
    if (!Get64(s, at, n)) return false;
    for (uint64_t i = 0; i < n; ++i) {
        Part p;
        uint64_t len = 0;
        if (!Get64(s, at, len) || at + len > end) return false;
        p.table = s.substr(at, size_t(len));
        at += size_t(len);
        if (!Get64(s, at, p.fingerprint) || !Get64(s, at, len) || at + len > end) return false;
        p.journal = s.substr(at, size_t(len));
        at += size_t(len);
        parts.push_back(std::move(p));
    }
    return at == end;
}

// `bytes` written to `path` and synced (made when missing).
bool WriteSynced(const std::string& path, const std::string& bytes) {
    xbase::File f;
    if (f.Open(path, true, true, true) != 0) return false;
    return f.WriteAt(0, bytes.data(), bytes.size()) && f.Sync();
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; };
               return up(x) == up(y);
           });
}

// The parts carried out over the open tables (see TakeBackRun).
bool CarryOut(const std::vector<TVynTable*>& tables, const std::vector<Part>& parts,
              std::string& failed) {
    std::vector<TVynTable*> restored;
    bool ok = true;
    for (const Part& part : parts) {
        TVynTable* t = nullptr;
        for (TVynTable* c : tables)
            if (c && c->Active() && SameName(NameOf(c->Data().Path()), part.table)) t = c;
        if (!t) continue;
        const std::string dbf = t->Data().Path(), journal = JournalOf(dbf);
        std::string now;
        uint64_t fp = 0;
        if (!ReadWhole(journal, now)) {
            failed = journal;
            ok = false;
            continue;
        }
        // A journal still there is the engine's own (its open replayed it
        // or will); a table somebody wrote since the run is left alone.
        if (now.empty() && Fingerprint(dbf, fp) && fp == part.fingerprint) {
            if (!WriteSynced(journal, part.journal) || !xbase::SyncFolderOf(journal)) {
                failed = journal;
                ok = false;
                continue;
            }
            // The open replays the journal (the record the table stood on
            // may be one the run appended and the replay cuts off).
            if (!t->Reopen() && !t->Active()) {
                failed = dbf;
                ok = false;
                continue;
            }
        }
        restored.push_back(t);
    }
    // Every table of the run gets its orders rebuilt: one whose journal was
    // replayed kept the index pages of the run's end.
    for (TVynTable* t : restored)
        if (t->Active() && !xbase::Done(t->Engine().Reindex())) {
            if (failed.empty()) failed = t->Data().Path();
            ok = false;
        }
    return ok;
}

} // namespace

WholeRun::WholeRun(std::vector<TVynTable*> tables) : runBack_(std::make_unique<xbase::File>()) {
    std::erase_if(tables, [](TVynTable* t) { return !t || !t->Active(); });
    std::sort(tables.begin(), tables.end(), [](TVynTable* a, TVynTable* b) {
        const std::string pa = a->Data().Path(), pb = b->Data().Path();
        return pa != pb ? pa < pb : a < b;
    });
    tables.erase(std::unique(tables.begin(), tables.end()), tables.end());
    for (TVynTable* t : tables) {
        if (!t->HoldWhole()) {
            ReleaseAll();
            return;
        }
        held_.push_back(t);
    }
    if (!held_.empty()) folder_ = FolderOf(held_.front()->Data().Path());
    ok_ = open_ = true;
    ProbeTableHold(held_);
}

WholeRun::~WholeRun() {
    if (open_) (void)Abandon();
}

void WholeRun::ReleaseAll() {
    for (auto it = held_.rbegin(); it != held_.rend(); ++it)
        if (!(*it)->Release()) {
            told_ = true; // said, naming the file
            if (failedFile_.empty()) failedFile_ = (*it)->Engine().FailedFile();
        }
    held_.clear();
}

bool WholeRun::WriteOutBuffered() {
    bool ok = true;
    for (TVynTable* t : held_) {
        if (!t->Active() || t->Data().RunFailed() || xbase::Done(t->Data().Flush())) continue;
        if (ok) failedFile_ = t->Data().FailedFile().empty() ? t->Data().Path() : t->Data().FailedFile();
        ok = false;
    }
    return ok;
}

bool WholeRun::Collect(std::vector<Part>& parts) {
    parts.clear();
    for (TVynTable* t : held_) {
        if (!t->Active()) continue;
        const std::string dbf = t->Data().Path(), journal = JournalOf(dbf);
        Part p;
        p.table = NameOf(dbf);
        if (!ReadWhole(journal, p.journal)) {
            failedFile_ = journal;
            return false;
        }
        if (p.journal.empty()) continue;
        if (!Fingerprint(dbf, p.fingerprint)) {
            failedFile_ = dbf;
            return false;
        }
        parts.push_back(std::move(p));
    }
    return true;
}

bool WholeRun::WriteRunBack(const std::vector<Part>& parts) {
    const std::string path = folder_ + "/" + kRunBackName, aside = path + "~";
    // Locked from its making to its removal: while this run lives, nobody
    // else carries it out.
    const std::string bytes = Encode(parts);
    if (runBack_->Open(aside, true, true, true) != 0 ||
        !runBack_->TryLock(0, 1, xbase::File::LockKind::Write) ||
        !runBack_->WriteAt(0, bytes.data(), bytes.size()) || !runBack_->Sync()) {
        failedFile_ = aside;
        ::unlink(aside.c_str());
        runBack_->Close();
        return false;
    }
    xbase::WriteStep(-1, xbase::StepKind::Path);
    if (::rename(aside.c_str(), path.c_str()) != 0) {
        failedFile_ = path;
        ::unlink(aside.c_str());
        runBack_->Close();
        return false;
    }
    // Synced under its own name too, then named for good.
    if (!runBack_->SyncAll() || !xbase::SyncFolderOf(path)) {
        failedFile_ = path;
        return false;
    }
    return true;
}

bool WholeRun::RemoveRunBack() {
    const std::string path = folder_ + "/" + kRunBackName;
    xbase::WriteStep(-1, xbase::StepKind::Path);
    const bool ok =
        (::unlink(path.c_str()) == 0 || errno == ENOENT) && xbase::SyncFolderOf(path);
    if (!ok) failedFile_ = path;
    runBack_->Close();
    return ok;
}

bool WholeRun::Commit() {
    if (!open_) return false;
    if (!Write()) {
        if (!told_) Say(failedFile_, xbase::Status::IoError, true);
        return false;
    }
    return true;
}

bool WholeRun::Write() {
    bool failedRun = false;
    for (TVynTable* t : held_)
        // A failed run, or an edit whose commit was refused and that a
        // later move would store: not written out.
        if (t->Active() && (t->Data().RunFailed() || t->Data().Dirty())) {
            failedFile_ = t->Data().FailedFile().empty() ? t->Data().Path() : t->Data().FailedFile();
            failedRun = true;
        }
    std::vector<Part> parts;
    if (failedRun || !WriteOutBuffered() || !Collect(parts)) {
        const std::string failed = failedFile_;
        (void)Abandon();
        failedFile_ = failed;
        return false;
    }
    const bool many = parts.size() > 1;
    if (many && !WriteRunBack(parts)) {
        const std::string failed = failedFile_;
        (void)Abandon();
        failedFile_ = failed;
        return false;
    }
    open_ = false;
    // Every table's records and memos synced together, then their journals
    // emptied; a failure leaves each table failed (taken back at its
    // reopen) or synced with its journal standing.
    std::vector<xbase::Table*> tables;
    for (TVynTable* t : held_)
        if (t->Active()) tables.push_back(&t->Data());
    const std::vector<TVynTable*> held = held_;
    if (const xbase::Status synced = xbase::Table::SyncEach(tables); synced != xbase::Status::Ok) {
        for (xbase::Table* t : tables)
            if (!t->FailedFile().empty()) failedFile_ = t->FailedFile();
        if (failedFile_.empty()) failedFile_ = tables.empty() ? folder_ : tables.front()->Path();
        const std::string failed = failedFile_;
        ReleaseAll();
        // What a release wrote out all the same is taken back from the
        // run-back file.
        if (many) {
            std::string notBack;
            if (CarryOut(held, parts, notBack)) (void)RemoveRunBack();
        }
        failedFile_ = failed;
        return false;
    }
    // The index pages; a failure here is said by the release: an index file
    // alone (the tables stand written, their journals emptied, and the box
    // says so), or anything else, which fails the run.
    bool released = true;
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        if (const Standing stands = (*it)->ReleaseStanding(); stands != Standing::Written) {
            told_ = true;
            if (failedFile_.empty()) failedFile_ = (*it)->Engine().FailedFile();
            if (stands == Standing::IndexAgain)
                indexFailed_ = true;
            else
                released = false;
        }
    held_.clear();
    if (many && !RemoveRunBack()) {
        // The file may come back after a cut: the run is taken back now, so
        // that what stands does not hang on it; said even after an index
        // file's box, which said the run stood.
        const std::string failed = failedFile_;
        std::string notBack;
        const bool back = CarryOut(held, parts, notBack);
        if (back) (void)RemoveRunBack();
        failedFile_ = failed;
        Say(failed, xbase::Status::IoError, back);
        told_ = true;
        indexFailed_ = false;
        return false;
    }
    if (!released) indexFailed_ = false;
    return released;
}

void WholeRun::Say(const std::string& file, xbase::Status why, bool back,
                   const std::string& context) const {
    ShowMessage(MsgKind::Error,
                (context.empty() ? std::string() : context + "\r") + PathText(std::filesystem::path(file.empty() ? folder_ : file)) + "\r" +
                    xbase::StatusText(why) + (back ? "" : std::string("\r") + kRunNotBackText));
}

bool WholeRun::Fail(TVynTable* where, xbase::Status why, const std::string& context) {
    // The file the engine found failing, of `where` or else of another
    // table of the run (the caller's `where` is where it stopped, which need
    // not be the table whose file failed); `where` itself when none did.
    std::string file;
    if (where && where->Active()) file = where->Data().FailedFile();
    for (TVynTable* t : held_)
        if (file.empty() && t->Active()) file = t->Data().FailedFile();
    if (file.empty() && where && where->Active()) file = where->Data().Path();
    const bool back = Abandon();
    if (file.empty()) file = failedFile_;
    failedFile_ = file;
    // A release that said the failure, naming the file, leaves only what
    // became of the run to say.
    if (!told_)
        Say(file, why == xbase::Status::Ok ? xbase::Status::IoError : why, back, context);
    else if (!back)
        ShowMessage(MsgKind::Error, kRunNotBackText);
    return false;
}

bool WholeRun::Abandon() {
    if (!open_) return true;
    open_ = false;
    // An edit a refused commit left is never stored by the releases.
    for (TVynTable* t : held_)
        if (t->Active()) t->Data().Discard();
    // A table whose write-out is refused here has its run failed: its
    // release writes nothing of it and its reopen takes it back.
    xbase::Ignore(WriteOutBuffered());
    std::vector<Part> parts;
    const bool collected = Collect(parts);
    const bool kept = collected && (parts.empty() || WriteRunBack(parts));
    std::vector<TVynTable*> held = held_;
    ReleaseAll();
    std::string failed;
    bool ok = CarryOut(held, parts, failed);
    if (kept && !parts.empty() && ok) ok = RemoveRunBack();
    if (!failed.empty()) failedFile_ = failed;
    return ok && collected;
}

bool TakeBackRun(const std::vector<TVynTable*>& tables, const std::string& folder,
                 std::string* failed) {
    const std::string path = folder + "/" + kRunBackName;
    // An aside file a run that died left before naming it.
    if (xbase::File aside; aside.Open(path + "~", true) == 0 &&
                           aside.TryLock(0, 1, xbase::File::LockKind::Write))
        ::unlink((path + "~").c_str());
    xbase::File lock;
    if (const int e = lock.Open(path, true); e != 0) {
        if (e == ENOENT) return true;
        if (failed) *failed = path;
        return false;
    }
    // A run that is alive carries out its own.
    if (!lock.TryLock(0, 1, xbase::File::LockKind::Write)) return true;
    std::string bytes;
    if (!ReadWhole(path, bytes)) {
        if (failed) *failed = path;
        return false;
    }
    std::vector<Part> parts;
    std::string why;
    // A file that is not whole was never the run's: its tables were not
    // released yet, and their own journals take them back.
    if (Decode(bytes, parts) && !CarryOut(tables, parts, why)) {
        if (failed) *failed = why;
        return false;
    }
    xbase::WriteStep(-1, xbase::StepKind::Path);
    if (::unlink(path.c_str()) != 0 || !xbase::SyncFolderOf(path)) {
        if (failed) *failed = path;
        return false;
    }
    return true;
}

} // namespace vyn
