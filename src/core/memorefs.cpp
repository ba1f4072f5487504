/*
 * Reads memo texts from project tables and finds or renames the codes they refer to. ReadMemoField
 * tries the live MemoReadCache first, then memos fetched by a reader thread, then the table
 * itself. Pure text functions split, collect and replace references marked by tildes, double
 * quotes or brackets. ChangeCodeInProject applies them to the list and detail tables row by row,
 * and ChangeCodeWhole wraps that run in a WholeRun together with an optional row write and
 * follow-up step. The cache sits behind one global pointer, and a memo written by PostRecord
 * empties it.
 */
#include "core/memorefs.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

#include "core/codescheme.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "core/wholerun.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "xbase/status.h"
#include "xbase/table.h"

namespace vyn {

// Set when ReadMemoField meets a damaged or overlong memo. The other readers report such a memo by
// returning false and leave the flag alone.
bool FatalMemoFlag = false;

namespace {

constexpr std::string_view kCrLf = "\r\n";

// Without the cast, bytes from 0x80 up would be negative where char is signed, and Korean text
// would count as blank.
bool IsBlankChar(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// First occurrence of `what` at or after `from` (a character start) that
// begins a character, never the second byte of a double-byte one; npos when
// none.
size_t FindChar(std::string_view text, std::string_view what, size_t from = 0) {
    if (what.empty()) return std::string_view::npos;
    for (size_t i = from; i + what.size() <= text.size();) {
        if (text[i] == what[0] && text.compare(i, what.size(), what) == 0) return i;
        // In CP949 a second byte can equal an ASCII letter. Stepping over both bytes keeps a
        // search for "A" from matching the 0x41 inside such a character.
        i += IsLeadByte(text[i]) ? 2 : 1;
    }
    return std::string_view::npos;
}

bool Contains(std::string_view text, std::string_view what) {
    return FindChar(text, what) != std::string_view::npos;
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// One pass of ReplaceCodeInMemo over the pair open/close. `pos` is where
// the unprocessed rest begins.
std::string ReplacePass(const std::string& text, char open, char close, const std::string& oldCode,
                        const std::string& newCode) {
    // Folding ASCII case keeps the length, so offsets found in upper hold for text too.
    const std::string upper = UpperAscii(text);
    std::string out;
    size_t pos = 0;
    size_t nextOld = FindChar(upper, oldCode);
    for (;;) {
        // The next old code is looked up again only once pos has passed the last one found. When
        // none is left, the rest needs no parsing and is copied as it is.
        if (nextOld != std::string::npos && nextOld < pos) nextOld = FindChar(upper, oldCode, pos);
        if (nextOld == std::string::npos) break;
        // A plain byte search will do for the markers: tilde, double quote and brackets lie
        // outside the range of CP949 second bytes.
        const size_t o = text.find(open, pos);
        if (o == std::string::npos) break;
        out.append(text, pos, o + 1 - pos);
        pos = o + 1;
        const size_t c = text.find(close, pos);
        // An opening marker without a partner ends the pass; it is already in out, and the text
        // after it is appended below.
        if (c == std::string::npos) break;
        const std::string_view between = std::string_view(text).substr(pos, c - pos);
        if (HasLineBreak(between)) {
            // Not a reference: keep it and let the closing marker open the next one.
            out.append(between);
            pos = c;
            continue;
        }
        std::string code, suffix;
        SplitCodeSuffix(between, code, suffix);
        // Codes other than the old one are written back as well, but trimmed, so blanks just
        // inside the markers disappear from each reference passed on the way.
        out += UpperAscii(code) == oldCode ? newCode : code;
        out += suffix;
        out += close;
        pos = c + 1;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

// Keeps the order of first appearance and the first spelling; a later item differing only in case
// is refused. Returns whether the item was added.
bool AddOnce(std::vector<std::string>& list, const std::string& item) {
    if (item.empty()) return false;
    for (const std::string& s : list)
        if (EqualsNoCase(s, item)) return false;
    list.push_back(item);
    return true;
}

// Counts the unbroken run of c after leading blanks: "  ..A" gives 2 for '.', while ". .A" gives
// 1.
int LeadingCount(std::string_view text, char c) {
    size_t i = 0;
    while (i < text.size() && IsBlankChar(text[i]))
        ++i;
    int n = 0;
    while (i < text.size() && text[i] == c) {
        ++n;
        ++i;
    }
    return n;
}

void ShowMemoDamage() {
    CurrentMessageBackend().Show(MsgKind::Error, "치명적오류",
                                 "산출근거식 내용에 치명적 오류가 존재합니다.\r\n\r\n"
                                 "프로젝트복사(검증복사)를 실행한 후 사용하십시오.\r\n"
                                 "(단, 복구할 수 없는 산출근거식이 존재할 수 있습니다.)",
                                 MsgButtons::Ok, MsgButton::Ok);
}

// The memos of the live MemoReadCache: their texts one after the other in
// blocks of store memory, found by table and memo block number (most memo
// texts are short: one hash node and string per memo would take several
// times their bytes).
struct ReadMemoStore {
    static constexpr size_t kChunk = size_t(1) << 20;        // holds a memo of any readable length
    static constexpr uint32_t kMaxBlock = uint32_t(1) << 24; // later blocks are read afresh
    struct Slot {
        uint32_t at = 0; // where the text starts in the store, plus one (0: not kept)
        uint32_t len = 0;
    };
    // Runs parallel to slots: a table's position here selects its slot list. Tables are matched by
    // address, so a table must not move while the cache lives.
    std::vector<const xbase::Table*> tables;
    std::vector<std::vector<Slot>> slots; // by table, by memo block
    std::vector<std::unique_ptr<char[]>> chunks;
    size_t used = kChunk; // bytes used in the last chunk

    // The table's slots (nullptr: its memos are not kept).
    std::vector<Slot>* SlotsOf(const xbase::Table* t) {
        const auto it = std::find(tables.begin(), tables.end(), t);
        return it == tables.end() ? nullptr : &slots[size_t(it - tables.begin())];
    }
    static bool Has(const std::vector<Slot>& of, uint32_t block) {
        return block < of.size() && of[block].at != 0;
    }
    bool Find(std::vector<Slot>& of, uint32_t block, std::string& text) const {
        if (!Has(of, block)) return false;
        // Undoes the offset built in Keep. With at = 1048587 the offset is 1048586, which is byte
        // 10 of the second chunk.
        const size_t at = of[block].at - 1;
        text.assign(chunks[at / kChunk].get() + at % kChunk, of[block].len);
        return true;
    }
    void Keep(std::vector<Slot>& of, uint32_t block, std::string_view text) {
        if (block >= kMaxBlock || text.size() > kChunk) return;
        if (used + text.size() > kChunk) {
            // Slots hold 32-bit offsets, so no further chunk is begun once its end could pass that
            // range. Later texts that do not fit are simply not kept and get read from the table
            // again.
            if ((chunks.size() + 1) * kChunk >= UINT32_MAX) return;
            chunks.push_back(std::make_unique_for_overwrite<char[]>(kChunk));
            used = 0;
        }
        // Growing at least twofold keeps the number of reallocations low when block numbers arrive
        // in rising order.
        if (block >= of.size()) of.resize(std::max<size_t>(block + 1, of.size() * 2));
        std::memcpy(chunks.back().get() + used, text.data(), text.size());
        of[block] = {uint32_t((chunks.size() - 1) * kChunk + used + 1), uint32_t(text.size())};
        used += text.size();
    }
    void Clear() {
        // The reader must be joined first, since it walks ahead and appends to aheadChunks while
        // it runs.
        StopAhead();
        ahead.clear();
        aheadChunks.clear();
        slots.assign(tables.size(), {});
        chunks.clear();
        used = kChunk;
    }

    // Memos read ahead on the reader thread: by table, the blocks in order
    // and for each, once `read` is set (release), where its text lies in the
    // reader's chunks. Set up before the thread starts; the thread writes an
    // entry only before it sets `read`, this thread reads one only after.
    struct Ahead {
        const xbase::Table* table = nullptr;
        std::vector<uint32_t> blocks;
        // Points into aheadChunks. The chunk buffers stay where they are when that vector grows,
        // so earlier pointers remain valid.
        std::unique_ptr<std::pair<const char*, uint32_t>[]> texts;
        std::unique_ptr<std::atomic<bool>[]> read;
    };
    std::vector<Ahead> ahead;
    std::vector<std::unique_ptr<char[]>> aheadChunks; // the reader's own
    std::atomic<bool> stopAhead{false};
    std::thread reader;

    // The thread has to be joined before the members it uses are destroyed; destroying a joinable
    // std::thread would also terminate the program.
    ~ReadMemoStore() { StopAhead(); }
    // Waits for the reader in either case. With readAll it finishes its whole list; otherwise it
    // quits before the next memo. Entries already read can still be found afterwards.
    void StopAhead(bool readAll = false) {
        if (!reader.joinable()) return;
        if (!readAll) stopAhead.store(true, std::memory_order_relaxed);
        reader.join();
    }
    void ReadAhead() {
        constexpr size_t kAheadChunk = size_t(1) << 16;
        char* next = nullptr;
        size_t room = 0; // left at next
        std::string text;
        for (Ahead& a : ahead)
            for (size_t i = 0; i < a.blocks.size(); ++i) {
                if (stopAhead.load(std::memory_order_relaxed)) return;
                // A memo that fails here keeps its read flag false. FindAhead then misses it, and
                // ReadMemoField reads it itself and shows the damage message on the calling
                // thread.
                if (a.table->ReadMemoBlock(a.blocks[i], text) != xbase::Status::Ok ||
                    text.size() > MemoMaxLength)
                    continue;
                if (text.size() > room) {
                    // A text larger than the usual 65536 bytes gets a chunk of its own size.
                    // Whatever room was left in the previous chunk is given up.
                    room = std::max(kAheadChunk, text.size());
                    aheadChunks.push_back(std::make_unique_for_overwrite<char[]>(room));
                    next = aheadChunks.back().get();
                }
                if (!text.empty()) std::memcpy(next, text.data(), text.size());
                a.texts[i] = {next, uint32_t(text.size())};
                next += text.size();
                room -= text.size();
                // Must come last: the release store makes the bytes and the texts entry visible to
                // the thread that sees the flag with its acquire load.
                a.read[i].store(true, std::memory_order_release);
            }
    }
    // The memo of the table's block once read ahead.
    bool FindAhead(const xbase::Table* t, uint32_t block, std::string& text) const {
        for (const Ahead& a : ahead) {
            if (a.table != t) continue;
            // Relies on blocks being sorted and free of duplicates, as ReadMemosAhead leaves them.
            const auto it = std::lower_bound(a.blocks.begin(), a.blocks.end(), block);
            if (it == a.blocks.end() || *it != block) return false;
            const size_t i = size_t(it - a.blocks.begin());
            // An entry not read yet counts as a miss. The caller reads the memo itself and does
            // not wait for the reader.
            if (!a.read[i].load(std::memory_order_acquire)) return false;
            text.assign(a.texts[i].first, a.texts[i].second);
            return true;
        }
        return false;
    }
};
ReadMemoStore* ReadMemos = nullptr;

} // namespace

// ---- reading ----

MemoReadCache::MemoReadCache(std::vector<const xbase::Table*> tables)
    : outer_(ReadMemos == nullptr) {
    // Only the outermost cache creates the store. A nested one changes nothing, so its tables are
    // cached only if the outer one named them too.
    if (outer_) {
        ReadMemos = new ReadMemoStore;
        ReadMemos->tables = std::move(tables);
        // Clear also sizes slots to match tables; SlotsOf indexes slots by table position and
        // needs this done first.
        ReadMemos->Clear();
    }
}

MemoReadCache::~MemoReadCache() {
    if (!outer_) return;
    delete ReadMemos;
    ReadMemos = nullptr;
}

void ForgetReadMemos() {
    // Joins the reader as well, so memos read ahead are lost along with the kept ones. The list of
    // tables stays, and later reads fill the store again.
    if (ReadMemos) ReadMemos->Clear();
}

// Returns false and leaves text unchanged when the field is unknown, the table is closed or the
// memo cannot be read. ReadMemoQuiet, in contrast, empties text first.
bool ReadMemoField(xbase::Table& table, std::string_view field, std::string& text) {
    const int f = table.FieldIndex(field);
    if (f < 0 || !table.IsOpen()) return false;
    std::vector<ReadMemoStore::Slot>* kept = ReadMemos ? ReadMemos->SlotsOf(&table) : nullptr;
    const uint32_t block = kept ? table.MemoBlock(f) : 0;
    // These two block values never serve as cache keys; such a memo goes through the table's own
    // read.
    if (block == 0 || block == 0xFFFFFFFFu) kept = nullptr;
    if (kept && ReadMemos->Find(*kept, block, text)) return true;
    // A memo read ahead stays where it is, not copied into the kept ones.
    if (kept && ReadMemos->FindAhead(&table, block, text)) return true;
    std::string memo;
    xbase::Status s = table.ReadMemo(f, memo);
    if (s == xbase::Status::Ok && memo.size() <= MemoMaxLength) {
        if (kept) ReadMemos->Keep(*kept, block, memo);
        text = std::move(memo);
        return true;
    }
    // An overlong memo is treated like a damaged one. Other failures return false without a
    // message or the flag.
    if (s == xbase::Status::Ok || s == xbase::Status::DamagedMemo) {
        ShowMemoDamage();
        FatalMemoFlag = true;
    }
    return false;
}

// Works on a record buffer given by the caller and neither consults nor fills the cache. Block 0
// is an empty memo and succeeds with empty text; block 0xFFFFFFFF fails with empty text. The block
// is handed back so that the caller can pass the text to KeepReadMemo.
bool ReadMemoFieldIn(const xbase::Table& table, const char* record, int field, std::string& text,
                     uint32_t& block) {
    block = table.MemoBlockIn(record, field);
    if (block == 0 || block == 0xFFFFFFFFu) {
        text.clear();
        return block == 0;
    }
    return table.ReadMemoBlock(block, text) == xbase::Status::Ok && text.size() <= MemoMaxLength;
}

void KeepReadMemo(const xbase::Table& table, uint32_t block, std::string_view text) {
    std::vector<ReadMemoStore::Slot>* kept = ReadMemos ? ReadMemos->SlotsOf(&table) : nullptr;
    if (!kept || block == 0 || block == 0xFFFFFFFFu) return;
    // A block already kept is left alone, because storing it again would use up chunk space a
    // second time.
    if (!ReadMemoStore::Has(*kept, block)) ReadMemos->Keep(*kept, block, text);
}

bool KeepsReadMemos(const xbase::Table& table) {
    return ReadMemos && ReadMemos->SlotsOf(&table);
}

void ReadMemosAhead(std::vector<std::pair<const xbase::Table*, std::vector<uint32_t>>> blocks) {
    if (!ReadMemos) return;
    ReadMemoStore& store = *ReadMemos;
    // The previous reader has to be gone before its lists and chunks are replaced.
    store.StopAhead();
    store.ahead.clear();
    store.aheadChunks.clear();
    for (auto& [table, list] : blocks) {
        // Tables the live cache does not hold are skipped, since ReadMemoField looks at memos read
        // ahead only for tables with slots.
        if (!table || !store.SlotsOf(table)) continue;
        // Sorting serves the binary search in FindAhead. A list of 7, 0, 3, 7 ends up as 3, 7.
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](uint32_t b) { return b == 0 || b == 0xFFFFFFFFu; }),
                   list.end());
        if (list.empty()) continue;
        ReadMemoStore::Ahead& a = store.ahead.emplace_back();
        a.table = table;
        a.texts = std::make_unique<std::pair<const char*, uint32_t>[]>(list.size());
        // The array form of make_unique value-initialises its elements, so each flag starts out
        // false.
        a.read = std::make_unique<std::atomic<bool>[]>(list.size());
        // Moved last because the two arrays above take their size from list.
        a.blocks = std::move(list);
    }
    if (store.ahead.empty()) return;
    store.stopAhead.store(false, std::memory_order_relaxed);
    try {
        // The vector of lists is complete by now. Adding to it while the thread runs could move
        // the entries the thread is using.
        store.reader = std::thread([&store] { store.ReadAhead(); });
    } catch (...) {
        store.ahead.clear(); // no thread: ReadMemoField reads them all itself
    }
}

void StopReadingMemosAhead(bool readAll) {
    // With readAll this blocks until the listed memos have been tried. Either way, what was read
    // remains available to ReadMemoField.
    if (ReadMemos) ReadMemos->StopAhead(readAll);
}

// For callers that must not raise the damage message: a failure of any kind gives false and empty
// text, and the cache is bypassed.
bool ReadMemoQuiet(xbase::Table& table, std::string_view field, std::string& text) {
    text.clear();
    const int f = table.FieldIndex(field);
    if (f < 0 || !table.IsOpen()) return false;
    std::string memo;
    if (table.ReadMemo(f, memo) != xbase::Status::Ok || memo.size() > MemoMaxLength) return false;
    text = std::move(memo);
    return true;
}

// ---- renaming in memo text ----

void SplitCodeSuffix(std::string_view ref, std::string& code, std::string& suffix) {
    // The dot stays with the suffix, so code plus suffix gives the reference back without outer
    // blanks: "A01 .2" splits into "A01" and ".2".
    const size_t dot = ref.find('.');
    if (dot == std::string_view::npos) {
        code = Trim(ref);
        suffix.clear();
        return;
    }
    code = Trim(ref.substr(0, dot));
    suffix = Trim(ref.substr(dot));
}

std::string ReplaceCodeInMemo(std::string_view memo, std::string_view oldCode,
                              std::string_view newCode) {
    // The old code must already be in upper case, since it is compared with upper-cased text.
    // ReplaceCodeRef sees to that.
    const std::string oldC(oldCode), newC(newCode);
    if (oldC.empty() || !Contains(UpperAscii(memo), oldC)) return std::string(memo);
    std::string text(memo);
    // Each pass works on the result of the one before. Replacing A01 by B05 turns "~a01.2~" into
    // "~B05.2~": the suffix survives and the case of the old code does not matter.
    text = ReplacePass(text, '~', '~', oldC, newC);
    text = ReplacePass(text, '"', '"', oldC, newC);
    text = ReplacePass(text, '[', ']', oldC, newC);
    return text;
}

std::string ReplaceCodeRef(std::string_view memo, std::string_view oldCode,
                           std::string_view newCode) {
    // A memo of blanks only comes back empty, so a caller comparing the result with the original
    // must sort out blank memos first.
    if (IsBlank(memo)) return {};
    return ReplaceCodeInMemo(memo, UpperAscii(Trim(oldCode)), UpperAscii(Trim(newCode)));
}

// Replaces a name only where IsMarkedRef accepts its surroundings, line by line. The old name must
// be in upper case. If it does not occur, the memo is returned untouched; otherwise the result is
// rebuilt with CR LF after each line, the last included.
std::string ReplaceMemoToken(std::string_view memo, std::string_view oldName,
                             std::string_view newName) {
    if (oldName.empty() || !Contains(UpperAscii(memo), oldName)) return std::string(memo);
    std::vector<std::string> lines;
    TextToLines(memo, lines);
    std::string out;
    for (const std::string& line : lines) {
        std::string built;
        // Carried along so that the quotes of the finished part are not counted again for each
        // match.
        size_t builtQuotes = 0; // "'" in built
        const std::string upperLine = UpperAscii(line);
        std::string_view rest = line;
        for (;;) {
            // Blanks left over at the end of a line are not copied.
            if (IsBlank(rest)) break;
            // Where rest begins within line. It lets one upper-cased copy of the line serve all
            // searches, with the hit converted back to a position in rest.
            const size_t offset = line.size() - rest.size();
            size_t at = FindChar(upperLine, oldName, offset);
            if (at != std::string::npos) at -= offset;
            if (at == std::string_view::npos) {
                built.append(rest);
                break;
            }
            const size_t end = at + oldName.size();
            char before = 0, after = 0;
            // Blanks between the marker and the name are allowed, so "~ A01 ~" counts as marked
            // too.
            for (size_t i = at; i > 0; --i)
                if (!IsBlankChar(rest[i - 1])) {
                    before = rest[i - 1];
                    break;
                }
            for (size_t i = end; i < rest.size(); ++i)
                if (!IsBlankChar(rest[i])) {
                    after = rest[i];
                    break;
                }
            const size_t quotesBefore =
                size_t(std::count(rest.begin(), rest.begin() + long(at), '\''));
            const size_t quotes = builtQuotes + quotesBefore;
            // An odd number of quotes before the name means it stands inside a quoted part. In
            // '[A1]' one quote precedes the name, so the bracket form is accepted.
            const bool replace = IsMarkedRef(before, after, quotes % 2 == 1);
            // A name that is not marked is copied whole, and the search goes on behind it.
            built.append(rest.substr(0, replace ? at : end));
            if (replace) built.append(newName);
            builtQuotes =
                quotes +
                (replace
                     ? size_t(std::count(newName.begin(), newName.end(), '\''))
                     : size_t(std::count(rest.begin() + long(at), rest.begin() + long(end), '\'')));
            rest.remove_prefix(end);
        }
        out += built;
        out += kCrLf;
    }
    return out;
}

// The tilde form may be followed by a dot because a reference can carry a suffix, as in ~A01.2~.
// Brackets count only inside single quotes.
bool IsMarkedRef(char before, char after, bool quoted) {
    return (before == '~' && (after == '~' || after == '.')) || (before == '"' && after == '"') ||
           (quoted && before == '[' && after == ']');
}

// ---- collecting references ----

bool HasOddQuotes(std::string_view text) {
    // An odd count means that a quote opened in the text is still open at its end.
    return std::count(text.begin(), text.end(), '\'') % 2 == 1;
}

// Reduces a reference to its bare code in upper case: " ~a01.2~" gives "A01".
std::string RefCodePart(std::string_view ref) {
    std::string s = UpperAscii(Trim(ref));
    s.erase(std::remove(s.begin(), s.end(), '~'), s.end());
    const size_t dot = s.find('.');
    if (dot != std::string::npos) s.erase(dot);
    return Trim(s);
}

std::string RemoveQuoted(std::string_view text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t q = text.find('\'', i);
        if (q == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, q - i));
        const size_t e = text.find('\'', q + 1);
        // A quote that is never closed hides everything after it.
        if (e == std::string_view::npos) break;
        i = e + 1;
    }
    return out;
}

void CollectAssignLines(std::string_view memo, std::vector<std::string>& lines) {
    lines.clear();
    std::vector<std::string> raw;
    TextToLines(memo, raw);
    for (const std::string& line : raw) {
        // Quoted parts go first, so an equals sign inside quotes does not make a line an
        // assignment. "a1 = 'x=y' + ~m01~" becomes "A1=+~M01~".
        std::string s = UpperAscii(RemoveSpaces(RemoveQuoted(Trim(line))));
        if (s.find('=') != std::string::npos) lines.push_back(std::move(s));
    }
}

// Expects lines as CollectAssignLines leaves them, in upper case and without spaces. From
// "X=MA(M01)+~L02.1~" it collects L02 and then M01, as each line is searched for tilde pairs
// before function calls.
void CollectTildeRefs(const std::vector<std::string>& lines, std::vector<std::string>& refs) {
    refs.clear();
    static constexpr std::string_view kFunctions[] = {"MA(", "LA(", "EQ(", "TOT("};
    for (const std::string& line : lines) {
        std::string s = line;
        for (size_t i; (i = s.find('~')) != std::string::npos;) {
            const size_t j = s.find('~', i + 1);
            if (j == std::string::npos) {
                // Removing the lone tilde lets the loop end; left in place it would be found again
                // forever.
                s.erase(i, 1);
                continue;
            }
            std::string ref = s.substr(i + 1, j - i - 1);
            if (size_t dot = ref.find('.'); dot != std::string::npos) ref.erase(dot);
            AddOnce(refs, ref);
            s.erase(i, j - i + 1);
        }
        // The tilde scan has cut pieces out of s, so the function scan starts from the full line
        // again.
        s = line;
        for (std::string_view fn : kFunctions) {
            for (;;) {
                const size_t p = FindChar(s, fn);
                if (p == std::string::npos) break;
                const size_t q = s.find(')', p + fn.size());
                if (q == std::string::npos) break;
                AddOnce(refs, s.substr(p + fn.size(), q - p - fn.size()));
                // Erasing the call moves the search on to the next one of the same function.
                s.erase(p, q - p + 1);
            }
        }
    }
}

void ExtractMemoRefs(std::string_view memo, int kind, std::vector<std::string>& list) {
    static constexpr char kLetters[] = {0, 'M', 'L', 'E', 'G'};
    if (kind < 1 || kind > 5) return;
    std::vector<std::string> lines, refs;
    CollectAssignLines(memo, lines);
    CollectTildeRefs(lines, refs);
    // Kinds 1 to 4 select codes starting with M, L, E or G, and 5 takes them all. The check for 5
    // comes first because kLetters has no entry for it. Results are added to list, which is
    // neither emptied nor checked for duplicates.
    for (std::string& r : refs)
        if (kind == 5 || (!r.empty() && UpperAscii(r.substr(0, 1))[0] == kLetters[kind]))
            list.push_back(std::move(r));
}

int LeadingDotCount(std::string_view text) {
    return LeadingCount(text, '.');
}

int LeadingGtCount(std::string_view text) {
    return LeadingCount(text, '>');
}

// ---- renaming throughout a project ----

namespace {

// Writes the prepared changes of the current record and commits them; on any
// refusal the record is left as it was in the file.
bool PostRecord(xbase::Table& t, const std::string* code1, const std::string* memo) {
    // A null pointer means that the field is left alone. Each step runs only if the one before was
    // accepted.
    xbase::Status s = xbase::Status::Ok;
    if (code1) s = t.PutString("F_CODE1", *code1);
    if (xbase::Done(s) && memo) {
        s = t.WriteMemo("F_MEMO", *memo);
        // Kept texts are found by block number and the store does not notice writes, so it is
        // emptied whether or not the write succeeded.
        ForgetReadMemos();
    }
    if (xbase::Done(s)) s = t.Commit();
    if (xbase::Done(s)) return true;
    t.Discard();
    return false;
}

// Gathers the outcome over several tables: each changed table is named once, and Fail returns
// false so that callers can assign it straight to their ok flag.
struct ChangeRun {
    CodeChangeResult result;
    void Changed(int tableIndex) {
        std::string name = ProjectTableBaseName(tableIndex);
        if (std::find(result.changedTables.begin(), result.changedTables.end(), name) ==
            result.changedTables.end())
            result.changedTables.push_back(name);
    }
    bool Fail(int tableIndex) {
        result.ok = false;
        result.failedTable = ProjectTableBaseName(tableIndex);
        return false;
    }
};

// Note the argument order: the new code comes before the old one, unlike in the text functions.
bool RenameKeys(TProjInfo& project, int detailIndex, const std::string& newCode,
                const std::string& oldCode, ChangeRun& run) {
    TVynTable& t = project.Table(detailIndex);
    if (!t.Active()) return run.Fail(detailIndex);
    const uint32_t recno = t.RecNo();
    const int order = t.IndexOrd();
    if (order == 0) t.SetOrder(1);
    const std::string key = FitBytes(oldCode, CodeWidth);
    bool ok = true;
    // With equal codes the loop below would find the same rows over and over.
    if (UpperAscii(Trim(newCode)) == UpperAscii(Trim(oldCode))) return true;
    // Seeks afresh for each row instead of skipping, because a committed key change moves the row
    // within the index. The loop ends when no row with the old key is left.
    while (SeekSoft(t, key)) {
        xbase::Table& d = t.Data();
        xbase::Status s = d.PutString("F_CODE", newCode);
        if (xbase::Done(s)) s = d.Commit();
        if (!xbase::Done(s)) {
            d.Discard();
            ok = run.Fail(detailIndex);
            break;
        }
        run.Changed(detailIndex);
    }
    if (order == 0) t.SetOrder(0);
    t.Go(recno);
    return ok;
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names)
        s += (s.empty() ? "" : ", ") + n;
    return s;
}

} // namespace

bool RenameDetailKeys(TProjInfo& project, int detailIndex, const std::string& newCode,
                      const std::string& oldCode) {
    if (detailIndex < 0 || detailIndex >= ProjTableCount) return false;
    ChangeRun run;
    // The table name recorded in run is dropped; the caller learns only whether it worked.
    return RenameKeys(project, detailIndex, newCode, oldCode, run);
}

CodeChangeResult ChangeCodeInProject(TProjInfo& project, const std::string& oldCodeIn,
                                     const std::string& newCodeIn, const std::string& mode,
                                     bool changeKeys, bool showProgress, bool equipmentLines) {
    const std::string oldCode = UpperAscii(Trim(oldCodeIn));
    const std::string newCode = UpperAscii(Trim(newCodeIn));
    // Equipment-cost lines take their children from the base data: a base-data
    // code lives only there, and a material, labour or expense code (blank
    // mode, or a caller renaming in its own table) never stands there.
    const std::string kind = UpperAscii(Trim(mode));
    std::vector<std::array<int, 2>> pairs;
    if (kind != "JLME") {
        pairs.push_back({TblNCode1, TblNCode2});
        pairs.push_back({TblHCode1, TblHCode2});
    }
    if (!kind.empty() && equipmentLines) pairs.push_back({TblECode1, TblECode2});
    ChangeRun run;

    // Does nothing on success. After a failure it names the table that refused and those already
    // changed, as this function does not take earlier changes back.
    auto report = [&] {
        if (run.result.ok) return;
        std::string text = oldCode + "를 " + newCode + "로 변경하는 중 " + run.result.failedTable +
                           "의 자료를 저장하지 못했습니다.\r";
        text += run.result.changedTables.empty()
                    ? std::string("변경된 테이블은 없습니다.")
                    : "이미 변경된 테이블: " + JoinNames(run.result.changedTables);
        ShowMessage(MsgKind::Error, text);
    };

    // Nothing to do counts as success, with no changed tables.
    if (oldCode.empty() || oldCode == newCode) return run.result;
    // Nothing is touched unless every table can be reached.
    for (const auto& pair : pairs)
        for (int index : pair)
            if (!project.Table(index).Active()) {
                run.Fail(index);
                report();
                return run.result;
            }

    if (showProgress) {
        // The physical record counts of both tables in each pair, matching the single step taken
        // per row in the loops below.
        int total = 0;
        for (const auto& pair : pairs)
            for (int index : pair)
                total += int(project.Table(index).Data().PhysicalCount());
        ProgressStart(total, oldCode + "를 " + newCode + "로 변경하고 있습니다.");
    }

    for (const auto& [detailIndex, listIndex] : pairs) {
        TVynTable& detail = project.Table(detailIndex);
        TVynTable& list = project.Table(listIndex);
        const uint32_t detailRec = detail.RecNo();
        const uint32_t listRec = list.RecNo();
        // A failed key change leaves ok false, which skips both loops but still restores the
        // record positions.
        bool ok = !changeKeys || RenameKeys(project, detailIndex, newCode, oldCode, run);

        for (bool more = ok && list.GoTop(); ok && more && !list.Eof(); more = list.Skip(1)) {
            if (showProgress) ProgressStep(1);
            std::string memo;
            if (!ReadMemoField(list.Data(), "F_MEMO", memo) || IsBlank(memo)) continue;
            std::string changed = ReplaceCodeRef(memo, oldCode, newCode);
            // Equal when the code occurs only outside markers, or not at all; the row is then not
            // written.
            if (changed == memo) continue;
            if (!PostRecord(list.Data(), nullptr, &changed))
                ok = run.Fail(listIndex);
            else
                run.Changed(listIndex);
        }

        for (bool more = ok && detail.GoTop(); ok && more && !detail.Eof(); more = detail.Skip(1)) {
            if (showProgress) ProgressStep(1);
            xbase::Table& d = detail.Data();
            const bool codeUsed = Trim(d.GetString("F_CODE1")) == oldCode;
            std::string memo, changed;
            bool memoChanged = false;
            // The containment test spares memos without the old code the three replacement passes.
            if (ReadMemoField(d, "F_MEMO", memo) && !IsBlank(memo) &&
                Contains(UpperAscii(memo), oldCode)) {
                changed = ReplaceCodeRef(memo, oldCode, newCode);
                memoChanged = changed != memo;
            }
            if (!codeUsed && !memoChanged) continue;
            // The code field and the memo go into one commit, so a row is not stored with only one
            // of them renamed.
            if (!PostRecord(d, codeUsed ? &newCode : nullptr, memoChanged ? &changed : nullptr))
                ok = run.Fail(detailIndex);
            else
                run.Changed(detailIndex);
        }

        // Puts both tables back on their rows after a failure too, before the loop is left.
        detail.Go(detailRec);
        list.Go(listRec);
        if (!ok) break;
    }

    // The progress display is closed before a failure message can appear.
    if (showProgress) ProgressEnd();
    report();
    return run.result;
}

CodeChangeResult ChangeCodeWhole(TProjInfo& project, const std::string& oldCode,
                                 const std::string& newCode, const std::string& mode,
                                 bool changeKeys, bool showProgress, bool equipmentLines,
                                 const std::function<CodeChangeResult()>& more,
                                 const CodeRowWrite& row) {
    // Covers the six tables ChangeCodeInProject can write, plus TblQCode and the caller's row
    // table, which may be null.
    WholeRun whole({&project.Table(TblNCode1), &project.Table(TblNCode2),
                    &project.Table(TblHCode1), &project.Table(TblHCode2),
                    &project.Table(TblECode1), &project.Table(TblECode2),
                    &project.Table(TblQCode), row.table});
    CodeChangeResult r;
    if (!whole.Ok()) {
        r.ok = false;
        return r;
    }
    // The caller's row is written before any code is renamed, so a refusal here stops the run
    // early.
    if (row.table && row.write) {
        if (const xbase::Status s = row.write(); !xbase::Done(s)) {
            row.table->Data().Discard(); // a refused commit is not stored by the next move
            whole.Fail(row.table, s);
            r.ok = false;
            return r;
        }
    }
    r = ChangeCodeInProject(project, oldCode, newCode, mode, changeKeys, showProgress,
                            equipmentLines);
    // The follow-up step runs only after a successful rename. If it fails, its result replaces the
    // rename's, so its reason and context reach whole.Fail.
    if (r.ok && more) {
        CodeChangeResult m = more();
        if (!m.ok) {
            m.changedTables = std::move(r.changedTables);
            r = std::move(m);
        }
    }
    if (!r.ok) {
        // Turns the recorded table name back into a table. A name that matches none leaves the
        // pointer null.
        TVynTable* where = nullptr;
        for (int i = 0; i < ProjTableCount; ++i)
            if (ProjectTableBaseName(i) == r.failedTable) where = &project.Table(i);
        whole.Fail(where, r.why, r.context);
        r.changedTables.clear();
        return r;
    }
    // Success is reported only once this commit goes through. A failed result carries an empty
    // list of changed tables, here as on the paths above.
    if (!whole.Commit()) {
        r.ok = false;
        r.changedTables.clear();
    }
    return r;
}

} // namespace vyn
