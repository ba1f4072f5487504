/*
 * Finds the first, last, sought or neighbouring entry of an order by walking decoded pages, each
 * obtained through LoadNode. A walk keeps a trail of page offsets and slots from the root. Down
 * extends the trail to a leaf, and Up shortens it when a subtree is used up. Edge and SeekIn start
 * a walk at the root, while Step goes on from the remembered cursor, or seeks the current entry
 * again when that cursor no longer matches. Status::NotFound means that the order has no entry in
 * that direction.
 */
#pragma once
// A classic B-tree of index pages (keys in every page, children between
// them), as NTX and NSX files hold it: navigation over decoded pages. The
// file kinds decode their own pages.

#include "xbase/indexfile.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vyn::xbase::detail {

// Entry i lies between kids[i] and kids[i + 1]: with keys C and F, kids[1] leads to the entries
// after C and before F. Navigation indexes kids up to Count() without checking, so an inner page
// must have one child more than it has keys.
struct TreeNode {
    uint32_t offset = 0;
    std::vector<char> keys; // count * keyLen
    std::vector<uint32_t> recs;
    std::vector<uint32_t> kids; // count + 1; 0 = none
    size_t Count() const { return recs.size(); }
    bool Leaf() const { return kids.empty() || kids[0] == 0; }
};

class IndexTree : public IndexFile {
protected:
    using Node = TreeNode;
    virtual Status LoadNode(uint32_t off, Node*& out) = 0;

    OrderInfo info_;
    uint32_t root_ = 0;
    std::unordered_map<uint32_t, std::unique_ptr<Node>> cache_;
    // The cursor counts only while both numbers are equal; they start apart, so nothing is
    // remembered at first.
    uint64_t gen_ = 1, cursorGen_ = 0;

    const char* KeyAt(const Node& n, size_t i) const { return n.keys.data() + i * info_.keyLen; }

    void SetOut(const Node& n, size_t i, IndexEntry& out) const {
        out.key.assign(KeyAt(n, i), info_.keyLen);
        out.recno = n.recs[i];
    }

    // ---- cursor: a path of (page, slot); the top slot is the current key.
    using Trail = std::vector<std::pair<uint32_t, size_t>>;
    Trail cursor_;

    void Remember(const Trail& p) {
        cursor_ = p;
        cursorGen_ = gen_;
    }

    Status Edge(IndexEntry& out, bool last) {
        Trail path;
        return Down(path, root_, out, last);
    }

    // Climbs to the next key of an ancestor after a finished subtree.
    Status Up(Trail& path, IndexEntry& out, bool back) {
        // An ancestor's slot is the child the walk went into. Coming out of child 2, the next key
        // forward is key 2 and the next one back is key 1. An empty trail means the whole tree is
        // done.
        while (!path.empty()) {
            auto [off, slot] = path.back();
            Node* n = nullptr;
            Status s = LoadNode(off, n);
            if (s != Status::Ok) return s;
            if (!back && slot < n->Count()) {
                SetOut(*n, slot, out);
                Remember(path);
                return Status::Ok;
            }
            if (back && slot > 0) {
                path.back().second = slot - 1;
                SetOut(*n, slot - 1, out);
                Remember(path);
                return Status::Ok;
            }
            path.pop_back();
        }
        return Status::NotFound;
    }

    // Descends from `off` to its first (or last) key.
    Status Down(Trail& path, uint32_t off, IndexEntry& out, bool last) {
        // The limits end the descent with Corrupt if damaged pages point to each other in a
        // circle.
        for (int depth = 0; depth < 32 && path.size() < 64; ++depth) {
            Node* n = nullptr;
            Status s = LoadNode(off, n);
            if (s != Status::Ok) return s;
            // Going to the last key, an inner page is left by its last child, whose number is
            // Count(), one past its last key.
            size_t slot = last ? n->Count() : 0;
            path.emplace_back(off, slot);
            if (n->Leaf()) {
                if (n->Count() == 0) {
                    // An empty leaf has no key to give, so the walk goes on from its parent in the
                    // same direction; an empty root leaf thus ends in NotFound.
                    path.pop_back();
                    return Up(path, out, last);
                }
                if (last) path.back().second = n->Count() - 1;
                SetOut(*n, path.back().second, out);
                Remember(path);
                return Status::Ok;
            }
            off = n->kids[slot];
        }
        return Status::Corrupt;
    }

    Status SeekPath(std::string_view key, uint32_t recno, bool after, Trail& path, IndexEntry& out,
                    bool remember) {
        if (key.size() > info_.keyLen) key = key.substr(0, info_.keyLen);
        path.clear();
        uint32_t off = root_;
        for (int depth = 0; depth < 32; ++depth) {
            Node* n = nullptr;
            Status s = LoadNode(off, n);
            if (s != Status::Ok) return s;
            size_t lo = 0, hi = n->Count();
            // Finds the first entry not before the target. With keys A, C, E and target D, lo ends
            // at 2, and kids[2] holds what lies between C and E.
            while (lo < hi) {
                size_t mid = (lo + hi) / 2;
                if (EntryBefore(KeyAt(*n, mid), n->recs[mid], key, info_.keyLen, recno, after))
                    lo = mid + 1;
                else
                    hi = mid;
            }
            path.emplace_back(off, lo);
            if (n->Leaf()) {
                if (lo < n->Count()) {
                    SetOut(*n, lo, out);
                    if (remember) Remember(path);
                    return Status::Ok;
                }
                // Every key of this leaf is before the target, so the answer is the ancestor key
                // that bounds the subtree. This is also how a match in an inner page is found,
                // since the descent goes on to a leaf even then.
                path.pop_back();
                return Up(path, out, false);
            }
            off = n->kids[lo];
        }
        return Status::Corrupt;
    }

    Status SeekIn(std::string_view key, uint32_t recno, bool after, IndexEntry& out) {
        Trail path;
        return SeekPath(key, recno, after, path, out, true);
    }

    Status Step(const IndexEntry& cur, IndexEntry& out, bool back) {
        Trail path;
        bool placed = false;
        // The remembered trail is taken only if its page is still in the cache and its slot still
        // holds exactly this key and record number.
        if (cursorGen_ == gen_ && !cursor_.empty()) {
            auto it = cache_.find(cursor_.back().first);
            size_t slot = cursor_.back().second;
            if (it != cache_.end() && slot < it->second->Count() &&
                it->second->recs[slot] == cur.recno && cur.key.size() == info_.keyLen &&
                std::memcmp(KeyAt(*it->second, slot), cur.key.data(), info_.keyLen) == 0) {
                path = cursor_;
                placed = true;
            }
        }
        if (!placed) {
            std::string k = cur.key;
            k.resize(info_.keyLen, ' ');
            IndexEntry at;
            Status s = SeekPath(k, cur.recno, false, path, at, false);
            if (s == Status::NotFound) {
                // Every entry is before the current one: nothing follows it, and the one preceding
                // it is the last of the order.
                if (!back) return Status::NotFound;
                return Edge(out, true);
            }
            if (s != Status::Ok) return s;
            if (at.recno != cur.recno || at.key != k) {
                // The current entry is gone: `at` is the first one after it.
                if (!back) {
                    out = at;
                    Remember(path);
                    return Status::Ok;
                }
            }
        }
        // Copied because `out` may be the same object as `cur`, and the check below needs the old
        // value.
        IndexEntry before = cur;
        Status s = StepFrom(path, out, back);
        if (s == Status::Ok) {
            int c = std::memcmp(out.key.data(), before.key.data(),
                                std::min(out.key.size(), before.key.size()));
            if (c == 0) c = out.recno < before.recno ? -1 : (out.recno > before.recno ? 1 : 0);
            // A step must move strictly in its direction by key, then record number. Without this
            // check, a damaged tree could keep a caller's loop running forever.
            if (back ? c >= 0 : c <= 0) return Status::Corrupt;
        }
        return s;
    }

    Status StepFrom(Trail& path, IndexEntry& out, bool back) {
        auto [off, slot] = path.back();
        Node* n = nullptr;
        Status s = LoadNode(off, n);
        if (s != Status::Ok) return s;
        if (!back) {
            if (!n->Leaf()) {
                path.back().second = slot + 1;
                // In an inner page the following entry is the first one under the child to the
                // right of the key.
                return Down(path, n->kids[slot + 1], out, false);
            }
            if (slot + 1 < n->Count()) {
                path.back().second = slot + 1;
                SetOut(*n, slot + 1, out);
                Remember(path);
                return Status::Ok;
            }
            path.pop_back();
            return Up(path, out, false);
        }
        // The child to the left of key `slot` has the same number, so the trail's slot already
        // names the child entered.
        if (!n->Leaf()) return Down(path, n->kids[slot], out, true);
        if (slot > 0) {
            path.back().second = slot - 1;
            SetOut(*n, slot - 1, out);
            Remember(path);
            return Status::Ok;
        }
        path.pop_back();
        return Up(path, out, true);
    }
};

} // namespace vyn::xbase::detail
