#pragma once
// FoxPro compact indexes: the compound CDX (a directory of tags, each a B+tree
// of 512-byte pages with compressed leaves) and the single-order IDX, which is
// one such tree without the directory.
//
// Pages are read through a cache of decoded nodes. Opened for exclusive use,
// changed pages are written on Flush() and Close(); opened shared, every
// operation takes a lock on the file, revalidates the cache against the
// change counters in the headers, and writes its changes before letting go.
// Shared locks: the page byte (read for a lookup, write for writing pages)
// and, taken first by a writer, the writer byte. A run (HoldRun) keeps the
// writer byte, its intent mark and its changed pages to the end and writes
// them under the page lock at Release(); meanwhile readers read the pages
// from before the run and take its mark, seen with the writer byte held
// elsewhere, for a live one.
//
// Pages a change, a rebuild or a repair frees go on the header's free-page
// list and are taken from it before the file grows (see the free pages
// section of cdx.cpp for how a kill is kept from linking a page twice).

#include "xbase/fileio.h"
#include "xbase/indexfile.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vyn::xbase {

class CdxFile final : public IndexFile {
public:
    ~CdxFile() override;

    // Opens an existing CDX or IDX (told apart by the header).
    static Status Open(const std::string& path, bool readOnly, bool shared,
                       std::unique_ptr<CdxFile>& out);
    // Opens, writable and for this handle alone, a copy of the file at
    // `path` that has no name of its own: `fd` (taken over, closed on
    // failure too). `Path()` names the file it is a copy of, whose file name
    // a single-order file names its order after.
    static Status OpenCopy(int fd, const std::string& path, std::unique_ptr<CdxFile>& out);
    // As OpenCopy, for a file made anew on `fd` (empty; taken over, closed
    // on failure too) holding the orders `tags`, with no key: the tags of
    // a compound file (`compound`), else the one order of a single-order
    // file. Nothing of it is synced. For the orders of a file whose copy
    // cannot be read, built from the table there.
    static Status CreateCopy(int fd, const std::string& path, bool compound,
                             std::span<const OrderInfo> tags, std::unique_ptr<CdxFile>& out);
    // Whether the compound file at `path` was cut before its first pages
    // reached the disk: empty, its header (as much of it as there is) all
    // zeros, or the tag directory's first page, where the header puts it,
    // all zeros. No program leaves a file so; its tags cannot be read, and
    // the file is made again as a new one. False for a missing file.
    static bool NeverWritten(const std::string& path);
    // Writes a new compound file with no tags (an existing file is replaced).
    static Status CreateCompound(const std::string& path, bool shared,
                                 std::unique_ptr<CdxFile>& out);
    // Writes a new single-order compact file holding `keys`.
    static Status CreateIdx(const std::string& path, const OrderInfo& info, KeyType type,
                            const KeyBatch& keys, std::unique_ptr<CdxFile>& out);

    const char* Kind() const override { return compound_ ? "CDX" : "IDX"; }
    const std::string& Path() const override { return path_; }
    int TagCount() const override { return static_cast<int>(tags_.size()); }
    const OrderInfo& Info(int tag) const override;
    Status SetKeyType(int tag, KeyType type) override;
    bool ReadOnly() const override { return readOnly_; }
    bool Compound() const { return compound_; }
    int FindTag(std::string_view name) const; // -1 when absent

    Status First(int tag, IndexEntry& out) override;
    Status Last(int tag, IndexEntry& out) override;
    Status Seek(int tag, std::string_view key, uint32_t recno, bool after,
                IndexEntry& out) override;
    Status Next(int tag, const IndexEntry& cur, IndexEntry& out) override;
    Status Prev(int tag, const IndexEntry& cur, IndexEntry& out) override;
    Status Steps(int tag, const IndexEntry& cur, bool back, size_t max,
                 std::vector<IndexEntry>& out, size_t& got, StepStop* stop = nullptr) override;
    Status Insert(int tag, std::string_view key, uint32_t recno) override;
    Status Erase(int tag, std::string_view key, uint32_t recno) override;
    Status Load(int tag, const KeyBatch& keys) override;
    Status Flush() override;
    Status Close() override;
    void DropReadPages() override;

    // Compound files: a new tag holding `keys` (a tag of the same name is
    // replaced); `tagOut` is its number in file order.
    Status AddTag(const OrderInfo& info, KeyType type, const KeyBatch& keys, int& tagOut);
    Status DropTag(std::string_view name);

    // Walks the whole tree of a tag: page structure, sibling links, keys in
    // order, parent keys. Answers Corrupt with a description of the first fault.
    Status CheckTree(int tag, uint64_t& keyCount, std::string& fault);
    // Walks the free-page list as the file holds it: every page on it lies in
    // the file, is listed once and belongs to no tag, tree or header. Answers
    // Corrupt with a description of the first fault; `pages`: its length.
    Status CheckFreeList(uint64_t& pages, std::string& fault);

    bool LeftOpen() const override { return leftOpen_; }
    Status ClearLeftOpen() override;
    bool SyncLost() const override { return syncLost_; }
    Status Hold() override;
    Status HoldRun() override;
    Status Mark() override;
    void SetDurable(bool on) override { durable_ = on; }
    Status Release() override;
    void Abandon() override;
    // A write of the table this file was held for failed: what the table
    // holds is not known. The file keeps its mark as after a failed write
    // of its own (its orders are rebuilt before they are read again).
    void KeepMarked() {
        if (fd_ >= 0 && !readOnly_) failed_ = true;
    }

    struct Node;
    struct Tag;

private:
    CdxFile();
    static Status OpenAt(int fd, const std::string& path, bool readOnly, bool shared,
                         std::unique_ptr<CdxFile>& out);
    // Writes on `fd` (left open) a compound file with no tags, or a
    // single-order file holding `keys`.
    static bool WriteCompound(int fd);
    static Status WriteIdx(int fd, const OrderInfo& info, KeyType type, const KeyBatch& keys);
    Status ReadHeaderAndTags();
    // `marked`: the file holds the intent mark (its root may lie past its end).
    // `have`: the header's 1024 bytes when already read.
    Status ReadTagHeader(uint32_t offset, Tag& t, bool marked = false,
                         const unsigned char* have = nullptr);
    Status LoadNode(Tag& t, uint32_t offset, Node*& out);
    Status Descend(Tag& t, std::string_view key, uint32_t recno, bool after,
                   std::vector<std::pair<uint32_t, int>>* path, Node*& leaf, size_t& pos);
    Status SeekIn(Tag& t, std::string_view key, uint32_t recno, bool after, IndexEntry& out);
    Status FirstIn(Tag& t, IndexEntry& out, bool last);
    Status NextIn(Tag& t, const IndexEntry& cur, IndexEntry& out, bool back);
    // near: one of a batch in key order (see DescendNear).
    Status InsertIn(Tag& t, std::string_view key, uint32_t recno, bool near = false);
    Status EraseIn(Tag& t, std::string_view key, uint32_t recno, bool near = false);
    Status DescendNear(Tag& t, std::string_view key, uint32_t recno, bool near, Node*& leaf,
                       size_t& pos);
    Status LoadIn(Tag& t, const KeyBatch& keys);
    Tag* Deferring(int tag); // the tag when its key changes wait, else nullptr
    Status Defer(Tag& t, std::string_view key, uint32_t recno, bool erase);
    Status ApplyPending(Tag& t);
    Status ApplyAllPending();
    Status Split(Tag& t, std::vector<std::pair<uint32_t, int>>& path, Node* node);
    Status UpdateMax(Tag& t, const std::vector<std::pair<uint32_t, int>>& path, Node* child);
    Status RemoveNode(Tag& t, std::vector<std::pair<uint32_t, int>>& path, Node* node);
    Status WriteTree(Tag& t, const KeyBatch& keys, uint32_t& root, std::vector<uint32_t>& spare);
    void FreeTree(Tag& t, std::vector<uint32_t>* taken = nullptr);
    uint32_t AllocPage();
    void FreePage(uint32_t off);
    bool FreeLink(uint32_t off, uint32_t& next);
    bool TakeFree(uint32_t& off);
    void TakeAllFree(std::vector<uint32_t>& into);
    void GiveBack(std::vector<uint32_t>& taken, const std::vector<uint32_t>& left);
    Status FreeUnowned();
    Status TakePool();
    Status RemakeDirectory();
    Status WriteFreePages();
    void PagesOwned(std::vector<bool>& owned, bool trees);
    void MarkDirty(Node* n);
    Status WriteNode(Tag& t, Node* n);
    Status WriteTagHeader(const Tag& t);
    Status WriteFileHeader();
    Status WritePages();
    Status Begin(bool write, Tag* only = nullptr);
    Status Revalidate(Tag* only, bool* marked = nullptr, bool sized = true);
    const char* HeadView();
    Status RepairIfLeft(bool writeLocked, bool marked);
    void Forsake();
    void KeepMark();
    Status Rebuild();
    Status WriteMark(bool set);
    Status End(bool write, Status s);
    template <class F> Status OnTag(int tag, bool write, F&& f);
    Tag* TagAt(int tag);
    void DropCache();
    Node* Cached(uint32_t off) const;
    Node* Keep(std::unique_ptr<Node> n);
    void Forget(uint32_t off);

    std::string path_;
    int fd_ = -1;
    bool readOnly_ = false;
    bool shared_ = false;
    bool durable_ = true; // false: syncs left out (a scratch file)
    // fdatasync unless the file is a scratch file or nothing was written
    // through this handle since its last one; false on failure.
    bool SyncPages();
    bool unsynced_ = true; // written since the last SyncPages, or not known
    // Writes through fd_ (WriteAll), noted for SyncPages.
    bool Put(const void* data, size_t size, uint64_t offset);
    bool compound_ = true;
    bool locked_ = false;
    bool marked_ = false;
    bool leftOpen_ = false;
    // A write or sync of the file failed: its mark is not cleared until its
    // orders are built again (see Forsake, Rebuild).
    bool failed_ = false;
    // A sync of the file failed since it was opened: the system reports a
    // page it could not write back only once, and may have dropped it. The
    // failed change keeps the mark (its orders are rebuilt before they are
    // read again, with syncs of their own); no later change of a shared
    // file begins (Hold: IoError), and every later Flush, Release and Close
    // answers IoError: no later sync turns the failure into a success.
    bool syncLost_ = false;
    bool forsaken_ = false; // Revalidate reads everything again
    int held_ = 0;          // Hold() depth: the write lock stays between operations
    bool writer_ = false;   // the writer byte is taken
    bool runHeld_ = false;  // HoldRun(): the writer byte only, pages kept until Release()
    uint32_t fileEnd_ = 0;
    uint32_t counter_ = 0;
    // While ReadHeaderAndTags runs: the start of the file, read at once
    // (the header, the tag directory and, in a small file, the tags' pages).
    const unsigned char* start_ = nullptr;
    size_t startSize_ = 0;
    std::unique_ptr<Tag> dir_;
    std::vector<std::unique_ptr<Tag>> tags_;
    std::unordered_map<uint32_t, std::unique_ptr<Node>> cache_;
    std::vector<Node*> slots_; // cache_ by page number
    std::vector<uint32_t> dirty_;
    // The free-page list: the file header's word at byte 4 names its first
    // page (0: none); a free page holds the next one's offset in its first
    // four bytes and zeros after. Links known here, `written` once the page
    // on disk says so; the header word is rewritten when `freeDirty_`.
    struct Link {
        uint32_t next = 0;
        bool written = false;
    };
    uint32_t freeHead_ = 0;
    std::unordered_map<uint32_t, Link> freeLinks_;
    bool freeDirty_ = false;
    bool poolTaken_ = false; // a repair has listed every page no header or directory owns
    // Marked and its tag list not whole at open: the repair writes the
    // directory anew (RemakeDirectory); the tags read are the file's.
    bool relist_ = false;
    // Reused by every change so that keeping orders up to date allocates little.
    std::string keyScratch_;
    std::vector<std::pair<uint32_t, int>> pathScratch_;
    // The leaf the last change of a batch reached through pathScratch_, while
    // no split or removal has changed the tree's shape since; else nullptr.
    Node* nearLeaf_ = nullptr;
    size_t nearPos_ = 0; // in nearLeaf_: the entry after the one changed
    uint64_t gen_ = 1;
    // Shared compound file on a local file system: its first pages mapped for
    // the header checks (-1: not yet decided, 0: reads).
    FileMap head_;
    int headView_ = -1;
};

} // namespace vyn::xbase
