/*
 * Swaps a group of files as one step that can be taken back after a crash. Entries and staging
 * folders are collected first; Place syncs the staged files, writes a journal and then renames,
 * keeping each old file beside its destination. Finish drops the old files and Undo brings them
 * back, and both remove the journal last. RecoverFileSets reads the journals that remain after a
 * crash and runs the same move helpers, with the caller's check choosing the direction.
 */
#include "pricedb/fileset.h"

#include "platform/filereplace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vyn {

namespace {

constexpr const char* kJournalPrefix = ".vynset-";
constexpr const char* kOldSuffix = ".vynold";

// The old file stays in the destination's own folder, so setting it aside is a plain rename within
// one directory.
fs::path Aside(const fs::path& dest) {
    return fs::path(dest.string() + kOldSuffix);
}

struct Journal {
    std::string note;
    std::vector<std::pair<fs::path, fs::path>> moves; // dest, staged
    std::vector<fs::path> stagings;
};

// A path as the journal names it: relative to the journal's folder, so that
// a copied or restored folder recovers its own files, never the ones it was
// copied from (a journal of an earlier version names them absolutely).
std::string InJournal(const fs::path& path, const fs::path& folder) {
    if (path.empty()) return {};
    const fs::path rel = path.lexically_relative(folder);
    // lexically_relative gives an empty path when no relative form exists, and the full path is
    // written then. Otherwise a folder /a/db names /a/price/x as ../price/x.
    return rel.empty() ? path.string() : rel.string();
}
fs::path FromJournal(const std::string& text, const fs::path& folder) {
    const fs::path path(text);
    // An empty text has to stay empty, since an empty staged path marks an entry that only removes
    // its destination; joined to the folder it would name the folder itself.
    return path.empty() || path.is_absolute() ? path : (folder / path).lexically_normal();
}

// The first line is the note, so a note must not contain a line break. After it come "M
// dest<tab>staged" and "S folder" lines; other lines are skipped.
bool ReadJournal(const fs::path& file, Journal& j) {
    std::ifstream in(file, std::ios::binary);
    if (!in || !std::getline(in, j.note)) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 2) continue;
        std::string body = line.substr(2);
        if (line[0] == 'M') {
            auto tab = body.find('\t');
            if (tab == std::string::npos) continue;
            j.moves.push_back({FromJournal(body.substr(0, tab), file.parent_path()),
                               FromJournal(body.substr(tab + 1), file.parent_path())});
        } else if (line[0] == 'S') {
            j.stagings.push_back(FromJournal(body, file.parent_path()));
        }
    }
    return true;
}

void DropStagings(const std::vector<fs::path>& stagings) {
    std::error_code ec;
    for (const auto& s : stagings)
        fs::remove_all(s, ec);
}

// Puts the old files back and removes what was placed, last move first.
void UndoMoves(const std::vector<std::pair<fs::path, fs::path>>& moves) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // present.
    auto exists = [&](const fs::path& p) { return fs::exists(fs::symlink_status(p, ec)); };
    // What the disk shows tells how far each move got. Staged file present and nothing aside:
    // untouched. Staged file present and an old one aside: the old one is renamed back. Staged
    // file gone: the new file is removed from dest first, then any old one returns.
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
        const auto& [dest, staged] = *it;
        // A staged file no longer where it was staged stands at dest.
        if (!staged.empty() && !exists(staged)) fs::remove(dest, ec);
        if (exists(Aside(dest))) fs::rename(Aside(dest), dest, ec);
    }
}

// Syncs the folders of the destinations, so that what the moves did stays
// before the journal that names them or the files they set aside go.
void SyncMoves(const std::vector<std::pair<fs::path, fs::path>>& moves) {
    // The set makes a folder shared by several destinations sync once.
    std::set<fs::path> folders;
    for (const auto& [dest, staged] : moves)
        folders.insert(dest.parent_path());
    for (const fs::path& folder : folders)
        SyncPath(folder);
}

void FinishMoves(const std::vector<std::pair<fs::path, fs::path>>& moves) {
    SyncMoves(moves);
    std::error_code ec;
    for (const auto& [dest, staged] : moves)
        fs::remove(Aside(dest), ec);
}

std::vector<std::pair<fs::path, fs::path>> MovesOf(const std::vector<TFileSet::Entry>& entries) {
    std::vector<std::pair<fs::path, fs::path>> moves;
    for (const auto& e : entries)
        moves.push_back({e.dest, e.staged});
    return moves;
}

} // namespace

TFileSet::TFileSet(fs::path journalFolder, std::string note)
    : folder_(std::move(journalFolder)), note_(std::move(note)) {}

// A set that was placed but neither finished nor undone is rolled back here, so leaving early with
// an exception restores the old files. Without a journal there are no moves to take back, and only
// the staging folders go.
TFileSet::~TFileSet() {
    if (abandoned_) return;
    if (placed_ && !done_) Undo();
    if (!placed_) DropStagings(stagings_);
}

void TFileSet::Replace(const fs::path& dest, const fs::path& staged) {
    entries_.push_back({dest, staged});
}

void TFileSet::AddStagingFolder(const fs::path& folder) {
    stagings_.push_back(folder);
}

bool TFileSet::Fail(int error, const fs::path& file) {
    // Keeps Error() non-zero after a failure, even if no error number was available.
    error_ = error != 0 ? error : EIO;
    failedPath_ = file;
    return false;
}

bool TFileSet::Place(const Hook& hook) {
    // What the journal points to stands on the disk before it: the staged
    // files' bytes and their names.
    std::set<fs::path> stagedIn;
    for (const auto& e : entries_) {
        if (e.staged.empty()) continue;
        if (const int error = SyncPath(e.staged)) return Fail(error, e.dest);
        stagedIn.insert(e.staged.parent_path());
    }
    for (const fs::path& folder : stagedIn)
        if (const int error = SyncPath(folder)) return Fail(error, folder);
    std::string templ = (folder_ / (std::string(kJournalPrefix) + "XXXXXX")).string();
    // mkstemp replaces the XXXXXX in templ with a unique ending, so journals of several sets can
    // lie in one folder.
    int fd = mkstemp(templ.data());
    if (fd < 0) return Fail(errno, folder_);
    journal_ = templ;
    std::string text = note_ + "\n";
    for (const auto& e : entries_)
        text += "M " + InJournal(e.dest, folder_) + "\t" + InJournal(e.staged, folder_) + "\n";
    for (const auto& s : stagings_)
        text += "S " + InJournal(s, folder_) + "\n";
    const ssize_t wrote = ::write(fd, text.data(), text.size());
    // A short write sets no errno and is reported as a full disk.
    int error = wrote == ssize_t(text.size()) ? 0 : wrote < 0 ? errno : ENOSPC;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    ::close(fd);
    // Set before the error check: from here on a journal file exists, and Undo has to remove it.
    placed_ = true;
    if (error != 0) {
        Undo();
        return Fail(error, journal_);
    }
    // The journal's name stands before the first move it names.
    if (const int synced = SyncPath(folder_)) {
        Undo();
        return Fail(synced, folder_);
    }
    std::error_code ec;
    int step = 0;
    for (const auto& e : entries_) {
        if (hook && !hook(step)) {
            // Makes the destructor leave journal and files as they are, which is the state
            // RecoverFileSets has to cope with.
            abandoned_ = true;
            return false;
        }
        ++step;
        if (fs::exists(fs::symlink_status(e.dest, ec))) {
            // The old file must leave first, because the rename of the staged file onto dest would
            // replace it for good.
            fs::rename(e.dest, Aside(e.dest), ec);
            if (ec) {
                Undo();
                return Fail(ec.value(), e.dest);
            }
        }
        if (!e.staged.empty()) {
            fs::rename(e.staged, e.dest, ec);
            if (ec) {
                Undo();
                return Fail(ec.value(), e.dest);
            }
        }
    }
    // One more call after the last move: two entries give steps 0, 1 and 2, the last standing for
    // a stop between Place and Finish.
    if (hook && !hook(step)) {
        abandoned_ = true;
        return false;
    }
    return true;
}

// To be called once the caller's own last step is done, for the old files are gone afterwards. The
// journal goes last, so a stop on the way leaves it for RecoverFileSets.
void TFileSet::Finish() {
    FinishMoves(MovesOf(entries_));
    DropStagings(stagings_);
    std::error_code ec;
    if (!journal_.empty()) fs::remove(journal_, ec);
    done_ = true;
}

void TFileSet::Undo() {
    const auto moves = MovesOf(entries_);
    // Has to run before DropStagings: UndoMoves takes a missing staged file as a sign that it was
    // placed at dest.
    UndoMoves(moves);
    SyncMoves(moves);
    DropStagings(stagings_);
    std::error_code ec;
    if (!journal_.empty()) fs::remove(journal_, ec);
    done_ = true;
}

// A folder that cannot be read counts as having no journal.
bool FileSetsPending(const fs::path& folder) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (it->path().filename().string().rfind(kJournalPrefix, 0) == 0) return true;
    return false;
}

int RecoverFileSets(const fs::path& folder,
                    const std::function<bool(const std::string& note)>& committed) {
    int undone = 0;
    std::error_code ec;
    // The names are gathered before any work, since the loop below removes journals and may rename
    // files in the very folder being listed.
    std::vector<fs::path> journals;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (it->path().filename().string().rfind(kJournalPrefix, 0) == 0 && it->is_regular_file(ec))
            journals.push_back(it->path());
    for (const auto& file : journals) {
        Journal j;
        // A journal without even a note line names no moves; it is removed without asking
        // committed and is not counted.
        if (ReadJournal(file, j)) {
            if (committed(j.note)) {
                FinishMoves(j.moves);
            } else {
                UndoMoves(j.moves);
                SyncMoves(j.moves);
                ++undone;
            }
            DropStagings(j.stagings);
        }
        fs::remove(file, ec);
    }
    return undone;
}

} // namespace vyn
