#pragma once
// Power cuts built from the engine's own write steps (SetWriteStepHook): a
// recorder keeps the folder's files as they stood before every step (a
// write, a store through a mapping, a sync, a folder sync, a file made or
// removed) and which steps synced what. A crash before step k leaves each
// file as it was at its last sync, except that every page written since may
// hold any version it had since then and the file may have any size it had;
// a name made or removed since the folder's last sync may or may not be
// there. CrashStates builds a bounded set of such states at a point
// (nothing since the syncs, all of it, each file alone one way and the
// others the other, each changed page alone, a few random mixes).
//
// Unlike RecordFileOps (filerecorder.h) it runs in the process and sees
// records stored through a mapping, as the engine's held runs store them.

#include "support/testutil.h"
#include "xbase/fileio.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace vyntest {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>; // name -> bytes

struct Step {
    vyn::xbase::StepKind kind;
    std::string file; // the name the step's descriptor has in the folder; "" for a path
};

// The folder's files before each step, and the steps.
struct Recording {
    fs::path dir;
    std::vector<Files> before; // before[i]: before step i; one more at the end
    std::vector<Step> steps;
};

inline Recording* g_recording = nullptr;

inline Files ReadFolder(const fs::path& dir) {
    Files out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) out[e.path().filename().string()] = ReadBytes(e.path());
    return out;
}

inline void RecordStep(int fd) {
    Recording& r = *g_recording;
    std::string name;
    if (fd >= 0) {
        char link[PATH_MAX];
        const std::string proc = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = readlink(proc.c_str(), link, sizeof link - 1);
        if (n > 0) name = fs::path(std::string(link, size_t(n))).filename().string();
    }
    r.before.push_back(ReadFolder(r.dir));
    r.steps.push_back({vyn::xbase::StepKindNow(), name});
}

inline constexpr uint64_t kPage = 4096;

inline std::string PageOf(const std::string& bytes, size_t p) {
    std::string out(kPage, '\0');
    if (p * kPage < bytes.size())
        out.replace(0, std::min<size_t>(kPage, bytes.size() - p * kPage), bytes, p * kPage,
                    std::min<size_t>(kPage, bytes.size() - p * kPage));
    return out;
}

// `size` bytes whose page p comes from versions[pick(p)].
inline std::string Mix(const std::vector<std::string>& versions, size_t size,
                       const std::function<size_t(size_t)>& pick) {
    std::string out;
    for (size_t p = 0; p * kPage < size; ++p)
        out += PageOf(versions[pick(p)], p);
    out.resize(size);
    return out;
}

// One file's possibilities at a crash point.
struct FileAt {
    std::vector<std::string> versions; // since its last sync, the synced one first
    bool mayBeGone = false, mayBeThere = true;
    // A synced file renamed over this name since the folder's last sync:
    // the file the name had before, whole as its last sync left it (never
    // mixed page by page with the one renamed over it: another file).
    bool mayBeReplaced = false;
    std::string replaced;
    size_t Pages() const {
        size_t n = 0;
        for (const std::string& v : versions)
            n = std::max(n, (v.size() + kPage - 1) / kPage);
        return n;
    }
};

inline std::map<std::string, FileAt> FilesAt(const Recording& r, size_t k) {
    size_t lastFolderSync = 0;
    for (size_t i = 0; i < k; ++i)
        if (r.steps[i].kind == vyn::xbase::StepKind::FolderSync) lastFolderSync = i;
    std::set<std::string> names;
    for (size_t i = 0; i <= k; ++i)
        for (const auto& [name, bytes] : r.before[i])
            names.insert(name);
    std::map<std::string, FileAt> out;
    for (const std::string& name : names) {
        size_t from = 0;
        for (size_t i = 0; i < k; ++i)
            if (r.steps[i].kind == vyn::xbase::StepKind::Sync && r.steps[i].file == name) from = i;
        FileAt f;
        static const std::string none;
        // A synced file renamed over this name at a path step since its last
        // sync (its bytes those of a name the step removed, as that name's
        // last sync left them): the versions start there.
        for (size_t i = k; i-- > from;) {
            if (r.steps[i].kind != vyn::xbase::StepKind::Path) continue;
            const auto was = r.before[i].find(name), now = r.before[i + 1].find(name);
            if (now == r.before[i + 1].end() ||
                (was != r.before[i].end() && was->second == now->second))
                continue;
            bool synced = false;
            for (const auto& [source, bytes] : r.before[i]) {
                if (bytes != now->second || r.before[i + 1].count(source)) continue;
                for (size_t j = i; j-- > 0 && !synced;)
                    if (r.steps[j].file == source) {
                        synced = r.steps[j].kind == vyn::xbase::StepKind::Sync;
                        if (!synced) break; // written after its last sync
                    }
            }
            if (!synced) break;
            if (lastFolderSync <= i && was != r.before[i].end()) {
                f.mayBeReplaced = true;
                f.replaced = r.before[from].count(name) ? r.before[from].at(name) : none;
            }
            from = i + 1;
            break;
        }
        for (size_t i = from; i <= k; ++i) {
            auto it = r.before[i].find(name);
            const std::string& bytes = it == r.before[i].end() ? none : it->second;
            if (f.versions.empty() || f.versions.back() != bytes) f.versions.push_back(bytes);
        }
        const bool now = r.before[k].count(name) != 0;
        const bool durable = r.before[lastFolderSync].count(name) != 0;
        f.mayBeThere = now || durable;
        f.mayBeGone = !now || !durable;
        out[name] = std::move(f);
    }
    return out;
}

// The bounded set of crash states at point k.
inline std::vector<Files> CrashStates(const Recording& r, size_t k, uint32_t seed) {
    const auto files = FilesAt(r, k);
    std::vector<Files> out;
    auto base = [](const FileAt& f) { return f.versions.front(); };
    auto latest = [](const FileAt& f) { return f.versions.back(); };
    auto all = [&](bool last, const std::string& except, const std::string* exceptBytes) {
        Files s;
        for (const auto& [name, f] : files) {
            if (name == except) {
                if (exceptBytes) s[name] = *exceptBytes;
                continue;
            }
            if (!f.mayBeThere) continue;
            s[name] = last ? latest(f) : base(f);
        }
        return s;
    };
    for (bool last : {false, true})
        out.push_back(all(last, "", nullptr));
    for (const auto& [name, f] : files) {
        if (f.mayBeGone && f.mayBeThere)
            for (bool last : {false, true})
                out.push_back(all(last, name, nullptr));
        if (f.mayBeReplaced)
            for (bool last : {false, true})
                out.push_back(all(last, name, &f.replaced));
        if (!f.mayBeThere || f.versions.size() < 2) continue;
        const std::string b = base(f), l = latest(f);
        out.push_back(all(false, name, &l));
        out.push_back(all(true, name, &b));
        for (size_t p = 0; p < f.Pages(); ++p) {
            if (PageOf(b, p) == PageOf(l, p)) continue;
            const size_t size = std::max(b.size(), l.size());
            const std::string one = Mix(f.versions, size, [&](size_t q) {
                return q == p ? f.versions.size() - 1 : size_t(0);
            });
            const std::string allButOne = Mix(f.versions, l.size(), [&](size_t q) {
                return q == p ? size_t(0) : f.versions.size() - 1;
            });
            out.push_back(all(false, name, &one));
            out.push_back(all(true, name, &one));
            out.push_back(all(true, name, &allButOne));
        }
    }
    std::mt19937 rng(seed);
    for (int n = 0; n < 6; ++n) {
        Files s;
        for (const auto& [name, f] : files) {
            if (!f.mayBeThere || (f.mayBeGone && rng() % 2)) continue;
            const size_t size = f.versions[rng() % f.versions.size()].size();
            s[name] = Mix(f.versions, size, [&](size_t) { return rng() % f.versions.size(); });
        }
        out.push_back(s);
    }
    return out;
}

// Records every write step below `r.dir` from now on (one recording at a
// time), until StopRecording, which adds the folder as it stands last.
inline void StartRecording(Recording& r) {
    g_recording = &r;
    vyn::xbase::SetWriteStepHook(RecordStep);
}
inline void StopRecording(Recording& r) {
    vyn::xbase::SetWriteStepHook(nullptr);
    g_recording = nullptr;
    r.before.push_back(ReadFolder(r.dir));
}

} // namespace vyntest
