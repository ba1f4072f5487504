#pragma once
// TVynTable: the one object through which the program reaches a data file.
// It owns one work area of the xBase engine (a DBF with its FPT memo file and
// its indexes: the production CDX, or NTX/NSX files for older data) and adds
// what every caller needs: opening a named file in a folder with a chosen
// index kind, exclusive reopening for work that needs the table alone (pack,
// zap, index building) with the previous state restored afterwards, and
// results instead of exceptions.
//
// Fields are read and written through Data() (the engine table: GetString,
// PutString, Append, Commit ...); moves in the current order, orders, seeks,
// scopes and filters through the wrapper or Engine() (the work area).

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/catalog.h"
#include "platform/paths.h"
#include "xbase/area.h"
#include "xbase/status.h"
#include "xbase/table.h"

namespace vyn {

// What the release of a run that is to stand answers
// (TVynTable::ReleaseStanding).
enum class Standing {
    Written,    // written out whole
    IndexAgain, // written out but for an index file (said): it stands
    Failed,     // not written out (said)
};

class TVynTable {
public:
    TVynTable();
    ~TVynTable();
    TVynTable(const TVynTable&) = delete;
    TVynTable& operator=(const TVynTable&) = delete;

    // The engine objects. Data() is valid while the table is open.
    xbase::Area& Engine();
    xbase::Table& Data();
    // The file whose write or sync failed last (the table's, its memo file,
    // an index file or its journal), or the one a refused open failed at;
    // empty when none is known.
    std::string FailedFile() const;

    // Folder and file name of the dataset; refused (false) while it is open.
    bool SetDatabaseName(const std::string& folder);
    bool SetTableName(const std::string& fileName);
    const std::string& DatabaseName() const;
    const std::string& TableName() const;

    // The mode the next open uses.
    void SetExclusive(bool exclusive);
    // A run's work table from the next open on: its files are never synced
    // (xbase::OpenMode::scratch).
    void SetScratch(bool scratch);
    bool Exclusive() const;

    bool Active() const;      // the file is open
    bool Opened() const;      // OpenTable opened it (the next OpenTable closes it first)
    std::string Path() const; // folder and file name joined

    // Opens folder/fileName with the index kind "CDX", "NTX" or "NSX" (exact,
    // upper case) in the mode Exclusive() holds; the production index (same
    // base name) opens with it. Folder and name are trimmed and the name is
    // found whatever its letter case. A missing file, another kind, a refused
    // open or a damaged production index gives false (table closed), silently.
    bool OpenTable(const std::string& folder, const std::string& fileName,
                   const std::string& indexKind);
    // The same, the name found in `listed` (folder's listing, see ListFolder).
    bool OpenTable(const std::string& folder, const std::string& fileName,
                   const std::string& indexKind, const FolderListing& listed);
    // Opens for exclusive use (arguments used as given). A table held by
    // another user gives false after the message "...다른 사용자가 사용하고 있습니다.".
    bool OpenExclusive(const std::string& folder, const std::string& fileName,
                       const std::string& indexKind);
    void Close();
    // Why the last open (OpenTable, OpenExclusive, Reopen) failed; Ok after
    // one that opened.
    xbase::Status OpenRefusal() const;
    // Closes and reopens an open table on the same order and record; nothing
    // for a closed table.
    bool Reopen();

    // Exclusive work: each leaves the table open (shared, previous order) or
    // closed as it found it. A table held by another user gives false after
    // the message "...다른 사용자가 단독으로 사용하고 있습니다."; a failed pack,
    // zap or index build gives false, and so does a shared handle whose close
    // could not write out what it held (told, the work not done).
    [[nodiscard]] bool Pack();
    [[nodiscard]] bool Zap();
    // After such work answered false: the file and the reason when it failed
    // once the table was closed or had alone; empty when it was done, or
    // refused because another user has the table.
    const std::string& WorkFault() const;
    // After such work answered false because the table could not be had
    // alone (another user has it, or it cannot be opened): the table's path
    // and why, as the message said it (a missing table is not told there);
    // empty otherwise.
    const std::string& WorkRefusal() const;
    // Builds the tag anew in indexFile (empty: the production index) and packs.
    bool RebuildTag(const std::string& tag, const std::string& keyExpr,
                    const std::string& indexFile);
    // Builds a tag of a compound index (kinds "CDX", "NSX") or a single-order
    // file (kinds "NTX", "IDX"), and selects it when the table was open.
    bool CreateIndex(const std::string& indexFile, const std::string& tag,
                     const std::string& keyExpr, int option, bool descending,
                     const std::string& condition, const std::string& indexKind);

    // Moving in the current order (the engine table's own GoTop/Skip walk the
    // natural order only).
    bool GoTop();
    bool GoBottom();
    bool Skip(int64_t count = 1);
    bool Eof() const;
    bool Bof() const;

    // Current order (0 = natural) and physical record number.
    int IndexOrd() const;
    uint32_t RecNo() const;
    bool SetOrder(int order);
    bool Go(uint32_t recno);

    // A run's hold on the table (xbase::Area::Hold): true when held or when
    // the table is not open (nothing to hold); a table another user has locked
    // past the lock timeout gives false after the message
    // "...다른 사용자가 잠그고 있습니다.". Nests; kept over Reopen() and
    // exclusive work. Release() writes the run out; false (after saying so)
    // when that failed. The box of an ordinary run (not HoldWhole) that
    // wrote before it failed, but for an index file alone, ends with
    // kRunLeftText. ReleaseStanding() is the release of a run that is to
    // stand (not one taken back): Standing::IndexAgain when an index file
    // alone failed after the table and its memo file were written out: the
    // table stands as the run left it, and the box says so too
    // (kIndexAgainText).
    [[nodiscard]] bool Hold();
    [[nodiscard]] bool Release();
    [[nodiscard]] Standing ReleaseStanding();
    bool Held() const;
    // Hold() for a run that is all or nothing (xbase::Table::AllOrNothing):
    // a kill, a power cut or a failed sync before its Release() has the next
    // open find the table as the run found it. When its Release() fails
    // (said, naming the file that failed) the table is opened again, which
    // takes the run back.
    [[nodiscard]] bool HoldWhole();
    // Held by one hold only: the next Release() lets the table go.
    bool HeldOnce() const;

    // Creates a new table file with the fields in order. The driver must be
    // FoxDriver (DBF, CDX, FPT). An existing file is not replaced (false).
    // `why`, when given, then holds the reason.
    static bool CreateTableFile(const std::string& path, int driver,
                                std::span<const FieldDef> fields, xbase::Status* why = nullptr);
    // The same for fileName (CP949, a typed report name or the like) in the
    // native folder, put on disk under the name OpenTable looks for.
    static bool CreateTableFile(const std::string& folder, const std::string& fileName, int driver,
                                std::span<const FieldDef> fields);
    // The same, told: empty when the file was made, else the file, a line
    // break and why it was not (an existing file, a full disk, a refused
    // folder...).
    static std::string CreateTableFileTold(const std::string& folder, const std::string& fileName,
                                           int driver, std::span<const FieldDef> fields);

private:
    bool Open(const std::string& folder, const std::string& fileName, const std::string& indexKind,
              const FolderListing* listed);
    friend class TableHold;
    // The release; `runWrote`: the run wrote another of its tables (see
    // TableHold), so that this one's failure is told as the run's.
    Standing Release(bool standing, bool runWrote);
    // Keeps what an open answered (OpenRefusal, and FailedFile while closed).
    void NoteOpen(xbase::Status s);
    // Closes the table, opens it exclusively (with or without its production
    // index), runs the work and puts the table back as it was.
    bool ExclusiveWork(bool production, const std::function<xbase::Status(xbase::Area&)>& work);

    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The engine's definitions of catalog fields (names upper-cased).
std::vector<xbase::FieldDef> XbaseFieldDefs(std::span<const FieldDef> fields);

// Builds the tag in the production index of an open table, selects it and
// returns its order number; -1 when it cannot be built (`why`, when given,
// then says why, never a done answer: LockFailed while another user has the
// index open past the lock time-out). Shared, a tag as asked that another user built meanwhile
// is taken as it is (see xbase::Area::IndexTag). The table is neither
// closed nor reopened. A failed write or sync of the table or its index
// fails it too: TableFaultText(table, *why) then names the file and the
// reason.
[[nodiscard]] int CreateIndexTag(TVynTable& table, const std::string& tag, const std::string& keyExpr,
                   const std::string& condition = "", xbase::Status* why = nullptr);

// Whether the index file `indexName` (any letter case) in `folder` stands
// to be used: false when it is missing or was cut before its first pages
// were written (it opens as none): its tags are then built as for a
// missing one.
bool IndexFileStands(const std::string& folder, const std::string& indexName);

// Opens folder/fileName shared with its production CDX holding every tag of
// `tags` (compared by name). Tags it lacks (the index missing, or tags a cut
// index lost in its repair) are built first, holding the table alone, after
// the tags it has and in the order given, so that they keep their numbers.
// The usual open costs nothing more: the open area knows its tags. False
// (table closed) when the table cannot be opened, another user has it open
// while tags are missing, or a tag cannot be built; the caller says so.
bool OpenWithTags(TVynTable& table, const std::string& folder, const std::string& fileName,
                  std::span<const TagDef> tags, const FolderListing* listed = nullptr);

// The table's path (its file as named on the disk), a line break and what
// the status says: how a failed change of a table is told. A failed write or
// sync of another of its files (its memo file, an index, its journal) is
// told with that file.
std::string TableFaultText(const TVynTable& t, xbase::Status s);
// The line that ends the failure box of an ordinary held run (not all or
// nothing) that wrote before it failed (`wrote`): a line break and
// kRunLeftText; empty for one that wrote nothing.
std::string RunLeftLine(bool wrote);
// The same for a table opened through the engine alone.
std::string EngineFaultText(const xbase::Table& t, xbase::Status s);
// The same for a work area opened through the engine alone on the table at
// `tablePath`, open or closed since the failure.
std::string AreaFaultText(xbase::Area& area, const std::string& tablePath, xbase::Status s);
// When the last open of `t` was refused: a line break and TableFaultText
// with what the open answered (the file and the reason), to follow the
// message that says what could not be done; empty when no open was refused.
std::string OpenFaultLine(const TVynTable& t);
// When the last open of `t` was refused because the record journal at the
// table's name is not the table's: TableFaultText with the message that says
// so and what to do; empty otherwise.
std::string ForeignJournalText(const TVynTable& t);
// `text` holds that message (a project's open answered it).
bool IsForeignJournalText(std::string_view text);

// Folder and file name joined with one separator ("/" added unless the folder
// already ends in "/" or "\").
std::string TablePath(const std::string& folder, const std::string& fileName);

// The path of fileName in folder when such a file exists, matching the name
// without regard to ASCII case when no exact match exists; empty otherwise.
std::string FindFileNoCase(const std::string& folder, const std::string& fileName);

// The folder (as FindFileNoCase takes it) listed once, for many look-ups in
// it that change nothing there; FindFileNoCase(listed, name) answers as
// FindFileNoCase(folder, name) did at the listing.
FolderListing ListFolder(const std::string& folder);
std::string FindFileNoCase(const FolderListing& listed, const std::string& fileName);

} // namespace vyn
