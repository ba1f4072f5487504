/*
 * Finds the places in a project that refer to a given code and turns them into grid rows, jump
 * keys and printed pages. InitUseList normalizes the code first, because the later comparisons are
 * plain string equality. FindParentCodes then runs SetGrid once per job class, and each hit
 * becomes a fixed-width string that UseRowOf later cuts apart by byte offset. The searches move
 * the current records of the project's shared tables, so they save the positions and put them
 * back. ChildCodeUses is a separate, lighter scan that looks only at child codes.
 */
#include "resources/uselist.h"

#include <algorithm>

#include "calc/formulatext.h"
#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/memorefs.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"

namespace vyn {

namespace {

std::string Upper(std::string_view s) {
    std::string r(s);
    for (size_t i = 0; i < r.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(r[i]);
        // In CP949 a trail byte can have the value of an ASCII letter, so changing its case would
        // turn it into another character.
        if (c >= 0x80) {
            ++i; // a double-byte character: its trail byte stays
            continue;
        }
        if (c >= 'a' && c <= 'z') r[i] = static_cast<char>(c - 32);
    }
    return r;
}

// The reference cut before its first ".", trimmed, upper case.
std::string CodeOfRef(const std::string& ref) {
    // For example, "e0012.q3" gives "E0012"; a reference with no dot is used whole.
    const size_t dot = ref.find('.');
    return Upper(Trim(dot == std::string::npos ? ref : ref.substr(0, dot)));
}

// Every reference of the memo of the table's current record that names the code.
int CountMemoHits(xbase::Table& t, const std::string& code) {
    std::string memo;
    // A memo that cannot be read counts as having no hits, just like an empty one.
    if (!ReadMemoQuiet(t, "F_MEMO", memo) || memo.empty()) return 0;
    std::vector<std::string> refs;
    ExtractCodeRefs(Upper(memo), refs);
    int hits = 0;
    for (const std::string& r : refs)
        if (CodeOfRef(r) == code) ++hits;
    return hits;
}

// The field widths add up to 12 + 40 + 40 + 12 = 104 bytes. UseRowOf relies on these exact
// offsets, so change both together.
UseEntry EntryOf(const xbase::Table& l, const std::string& seq) {
    return FitBytes(l.GetString("F_CODE"), CodeWidth) + FitBytes(l.GetString("F_DES"), DesWidth) +
           FitBytes(l.GetString("F_SIZE"), DesWidth) + FitBytes(seq, 12);
}

// The entry of the list item `itemCode` (sought in the list table).
bool AddEntry(TVynTable& list, const std::string& itemCode, const std::string& seq,
              std::vector<UseEntry>& entries) {
    // The seek moves the list table's current record, which SetGrid restores at its end. An item
    // without a list record yields no entry.
    if (!SeekExact(list, FitBytes(itemCode, CodeWidth))) return false;
    entries.push_back(EntryOf(list.Data(), seq));
    return true;
}

std::string SeqText(const xbase::Table& t) {
    return std::to_string(t.GetInteger("F_SEQ"));
}

int64_t CountOf(TVynTable& table) {
    if (!table.Active()) return 0;
    return table.Data().PhysicalCount();
}

} // namespace

// The query keeps only a pointer to the project, so the project must outlive it.
bool InitUseList(UseListQuery& query, TProjInfo& project, int codeClass, const std::string& code,
                 const std::string& description) {
    query.project = &project;
    query.codeClass = codeClass;
    query.code = Upper(Trim(code));
    query.description = description;
    return true;
}

int UseListSteps(const UseListQuery& query) {
    if (!query.project) return 0;
    int64_t steps = 0;
    for (int job : {ClassN, ClassH, ClassE}) {
        // The same test on "E" decides in FindParentCodes whether the equipment tables are
        // searched; keep the two alike so that the progress total fits the work.
        if (job == ClassE && (query.code.empty() || query.code[0] != 'E')) continue;
        int di = 0, li = 0;
        TablesOfClass(job, di, li);
        steps += CountOf(query.project->Table(di)) + CountOf(query.project->Table(li));
    }
    return static_cast<int>(steps);
}

void SetGrid(const UseListQuery& query, int jobClass, std::vector<UseEntry>& entries) {
    if (!query.project) return;
    int di = 0, li = 0;
    if (!TablesOfClass(jobClass, di, li)) return;
    TVynTable& detail = query.project->Table(di);
    TVynTable& list = query.project->Table(li);
    if (!detail.Active() || !list.Active()) return;
    // Both walks and the seeks in AddEntry move these tables, so the positions are taken before
    // anything else.
    const uint32_t detailRec = detail.RecNo();
    const uint32_t listRec = list.RecNo();
    const std::string& code = query.code;

    // A take-off code is looked for only in F_QCODE, giving at most one entry per detail line.
    if (query.codeClass == ClassQ) {
        for (detail.GoTop(); !detail.Eof(); detail.Skip()) {
            ProgressStep(1);
            xbase::Table& d = detail.Data();
            const std::string q = Upper(Trim(d.GetString("F_QCODE")));
            // Without this, a blank field would equal an empty query code.
            if (q.empty()) continue;
            if (CodeOfRef(q) == code) AddEntry(list, d.GetString("F_CODE"), SeqText(d), entries);
        }
    } else {
        for (list.GoTop(); !list.Eof(); list.Skip()) {
            ProgressStep(1);
            xbase::Table& l = list.Data();
            const int hits = CountMemoHits(l, code);
            if (hits == 0) continue;
            // One entry per reference: a memo naming the code twice gives two identical entries,
            // with a blank Seq.
            for (int i = 0; i < hits; ++i)
                entries.push_back(EntryOf(l, ""));
        }
        // The child code and the memo count separately: a line whose F_CODE1 matches and whose
        // memo names the code twice adds three entries. AddEntry seeks only in the list table, so
        // this walk keeps its place.
        for (detail.GoTop(); !detail.Eof(); detail.Skip()) {
            ProgressStep(1);
            xbase::Table& d = detail.Data();
            const std::string item = d.GetString("F_CODE");
            const std::string seq = SeqText(d);
            if (Upper(Trim(d.GetString("F_CODE1"))) == code) AddEntry(list, item, seq, entries);
            const int hits = CountMemoHits(d, code);
            for (int i = 0; i < hits; ++i)
                AddEntry(list, item, seq, entries);
        }
    }
    if (detailRec) detail.Go(detailRec);
    if (listRec) list.Go(listRec);
}

std::vector<std::string> ChildCodeUses(TProjInfo& project, const std::vector<std::string>& codes,
                                       size_t limit, int& total) {
    total = 0;
    std::vector<std::string> named;
    if (codes.empty()) return named;
    // Sorted in a copy because the binary search below needs order and the caller's vector is
    // const.
    std::vector<std::string> wanted = codes;
    std::sort(wanted.begin(), wanted.end());
    for (const int jobClass : {ClassN, ClassH, ClassE}) {
        int di = 0, li = 0;
        if (!TablesOfClass(jobClass, di, li)) continue;
        TVynTable& detail = project.Table(di);
        if (!detail.Active()) continue;
        const uint32_t rec = detail.RecNo();
        for (detail.GoTop(); !detail.Eof(); detail.Skip()) {
            const xbase::Table& d = detail.Data();
            const std::string child = Upper(Trim(d.GetString("F_CODE1")));
            if (child.empty() || !std::binary_search(wanted.begin(), wanted.end(), child)) continue;
            ++total;
            // Counting goes on after the names stop: with a limit of 2 and five matching lines,
            // two are named and total is 5.
            if (named.size() >= limit) continue;
            const std::string item = Trim(d.GetString("F_CODE"));
            named.push_back("[" + child + "] " + UseKindText(item) + " " + item + " Seq " +
                            SeqText(d));
        }
        if (rec) detail.Go(rec);
    }
    return named;
}

std::vector<UseEntry> FindParentCodes(const UseListQuery& query) {
    std::vector<UseEntry> entries;
    ProgressStart(UseListSteps(query), "사용된 리스트를 찾고 있습니다.");
    SetGrid(query, ClassN, entries);
    SetGrid(query, ClassH, entries);
    if (!query.code.empty() && query.code[0] == 'E') SetGrid(query, ClassE, entries);
    ProgressEnd();
    return entries;
}

// Only the first byte decides, and case matters: a lower-case "e" falls through to the last kind.
std::string UseKindText(const std::string& code) {
    if (code.empty()) return "일위대가";
    const char c = code[0];
    if ((c >= 'A' && c <= 'D') || (c >= '0' && c <= '9')) return "내역서";
    if (c == 'E') return "중기사용료";
    return "일위대가";
}

UseRow UseRowOf(const UseEntry& entry) {
    // Padding to the full 104 bytes keeps substr from throwing on a short entry, since it rejects
    // a start beyond the end.
    const std::string e = FitBytes(entry, 104);
    UseRow row;
    row.cells[0] = TrimRight(e.substr(0, 12));
    // Seq starts at 12 + 40 + 40 = 92; the first five of its 12 bytes are shown.
    row.cells[1] = TrimRight(e.substr(92, 5));
    row.cells[2] = TrimRight(e.substr(12, 40));
    row.cells[3] = TrimRight(e.substr(52, 40));
    row.cells[4] = UseKindText(e.substr(0, 12));
    return row;
}

bool UseRowJump(const UseRow& row, int& jobClass, std::string& key) {
    if (Trim(row.cells[0]).empty()) return false;
    key = FitBytes(Trim(row.cells[0]), CodeWidth) + PadLeft(Variant(row.cells[1]), 5);
    // The class is recovered from the displayed text, so these strings must match UseKindText
    // exactly; an unknown text ends up as ClassH.
    if (row.cells[4] == "내역서")
        jobClass = ClassN;
    else if (row.cells[4] == "중기사용료")
        jobClass = ClassE;
    else
        jobClass = ClassH;
    return true;
}

std::vector<ErrorPrintPage> LayoutUseListPages(const std::string& description,
                                               const std::vector<UseRow>& rows, char orientation) {
    TextPageSpec spec;
    spec.width = orientation == 'P' ? 150 : 220;
    spec.linesPerPage = orientation == 'P' ? 55 : 35;
    const int width = spec.width;
    spec.header = [&description, width](int page) {
        // The parts fill the width: 50 + 20 leaves 80 bytes for the page number in portrait (150)
        // and 150 otherwise (220).
        return PadBytes(description, 50) + PadBytes("[부모 코드 찾기]", 20) +
               PadBytesLeft(std::to_string(page) + " Page", static_cast<size_t>(width - 70));
    };
    spec.footer = "부모 코드 찾기";
    spec.closing = "End Of LIST";
    // Columns of 109 bytes plus four gaps of 5 make 129, which fits the narrower width of 150.
    const auto line = [](const UseRow& r) {
        const std::string gap(5, ' ');
        return FitBytes(r.cells[0], 12) + gap + FitBytes(r.cells[1], 5) + gap +
               FitBytes(r.cells[2], 40) + gap + FitBytes(r.cells[3], 40) + gap +
               FitBytes(r.cells[4], 12);
    };
    std::vector<std::string> lines;
    UseRow header;
    // The titles go through the same formatter as the data, so they stay aligned with their
    // columns.
    for (int i = 0; i < 5; ++i)
        header.cells[i] = UseListHeaders[i];
    lines.push_back(line(header));
    if (rows.empty()) lines.push_back(std::string()); // the grid's one empty row
    for (const UseRow& r : rows)
        lines.push_back(line(r));
    return LayoutTextPages(spec, lines);
}

} // namespace vyn
