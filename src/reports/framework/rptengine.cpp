/*
 * Paints the pages of a finished report table on a canvas, for the screen or the printer.
 * OpenPages opens the table, takes the layout from its first record and brings the records into
 * page order; RenderRptPages then asks a sink for a canvas per page and calls DrawPage, which
 * seeks the page and lets PageWriter draw labels, rules, headings and rows. The painting methods
 * share one table and read its current record, so a method that seeks moves it for those after it.
 * ClosePages removes the page index again. StoreRptLayout is the builder's side: it must have
 * written the layout before a run without a layout memo of its own can open the table.
 */
#include "reports/framework/rptengine.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "core/numfmt.h"
#include "core/progress.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptoption.h"
#include "reports/framework/rptprogress.h"
#include "xbase/settings.h"

namespace vyn::rpt {

namespace fs = std::filesystem;

// What an open run knows of its table. The field numbers are looked up once in OpenPages, and the
// painting tests them for -1 before using a column that a report may lack.
struct TRptRun::Impl {
    TVynTable table;
    std::string folder, fileName;
    bool open = false;
    // Field numbers of the columns, F_PAGE, F_SIZE and F_TF (-1 when absent).
    std::vector<int> columnField;
    // F_PAGE is the one field a table must have: OpenPages refuses a table without it. The others
    // may stay -1, and what depends on them is then left out or takes a default.
    int pageField = -1, sizeField = -1, tfField = -1, codeField = -1;
    int typeField = -1, tunitField = -1;
    int char1Field = -1; // analysis sheets: first letter of the line's child
    int qtyField = -1, unitField = -1;
    int lineField = -1, escField = -1, memoField = -1; // line tables
    int sosField = -1;                                 // summaries: "T" title records
    // Without a page index (the records already in page order): each page
    // met with its first record, in page order.
    bool pagesInOrder = false;
    // Pairs of page and record number, filled from the builder's notes and searched by
    // SoftSeekPage in place of an index. They must stay sorted by page.
    std::vector<std::pair<int, uint32_t>> pageStarts;
    RptFont bodyFont, titleFont;
    RptDecimals decimals;
    // True when OPTIONSET is empty or begins with anything but "0"; the number formats of the body
    // choose their decimals by it.
    bool fixedDecimals = false;
};

TRptRun::TRptRun() : d_(std::make_unique<Impl>()) {}

// An open run still has its page index on the disk, so the destructor goes through ClosePages,
// which does nothing when the pages are closed already.
TRptRun::~TRptRun() {
    ClosePages();
}

bool TRptRun::IsOpen() const {
    return d_->open;
}

TVynTable& TRptRun::Table() {
    return d_->table;
}

namespace {

// `why`: the file and the reason, when an open was refused (OpenFaultLine).
void Unusable(const std::string& why = {}) {
    ShowMessage(MsgKind::Error, "보고서화일이 사용중이거나 사용할 수 없는 보고서입니다." + why);
}

// Builds the key of the index expression str(F_PAGE,5): page 7 becomes four blanks and "7". The
// leading blanks make text order agree with number order up to 99999.
std::string PageKey(int page) {
    std::string s = std::to_string(page);
    return s.size() < 5 ? std::string(5 - s.size(), ' ') + s : s;
}

} // namespace

// Pages from 0 to 99999 sort in str(F_PAGE,5) as numbers (a blank page as
// 0), equal keys by record: rows noted in that order are the index's order.
void RptPageStarts::Note(int page, uint32_t record) {
    // Counted before the test, so that the first row must be record 1, the second record 2 and so
    // on; a gap or a repeated record spoils the notes.
    ++rows_;
    // With no page noted yet this is -1, which lets page 0 be the first page.
    const int last = starts_.empty() ? -1 : starts_.back().first;
    // Once order is lost, later calls end here too, so a single bad row sends the whole table to
    // the index. Pages above 99999 are refused because they no longer fit the five-character key.
    if (!inOrder_ || record != rows_ || page < 0 || page < last || page > 99999) {
        inOrder_ = false;
        return;
    }
    // Just the first record of a page is kept: rows on pages 1, 1, 2 at records 1, 2, 3 leave
    // (1,1) and (2,3).
    if (page > last) starts_.emplace_back(page, record);
}

// Puts the table on the first record of the page, or of the next higher page when this one has no
// records, and returns true just for an exact hit. Callers that need the page itself must look at
// the result, since the table has moved either way.
bool TRptRun::SoftSeekPage(int page) {
    Impl& d = *d_;
    if (!d.pagesInOrder) return d.table.Engine().SeekSoft(PageKey(page));
    xbase::EngineSettings().softSeek = true; // as the index seek leaves it
    const std::string key = PageKey(page);
    // A binary search for the first start not below the key. With starts for pages 1, 2 and 5, a
    // search for 3 lands on page 5's record and returns false.
    const auto it = std::lower_bound(d.pageStarts.begin(), d.pageStarts.end(), key,
                                     [](const std::pair<int, uint32_t>& start,
                                        const std::string& k) { return PageKey(start.first) < k; });
    // No page at or above the wanted one: the table is left past its last record, where an index
    // seek without a match would leave it. An empty table is already there.
    if (it == d.pageStarts.end()) {
        d.table.GoBottom();
        if (!d.table.Eof()) d.table.Skip();
        return false;
    }
    d.table.Go(it->second);
    return PageKey(it->first) == key;
}

// Opens the table and gets everything ready for DrawPage. The run counts as open only after the
// index step, so a failure before that closes the table here; ClosePages would return without
// touching it.
bool TRptRun::OpenPages(const std::string& folder, const std::string& fileName) {
    // Must come before the new folder and name are stored, because ClosePages uses the old ones to
    // find the index it removes.
    ClosePages();
    Impl& d = *d_;
    d.folder = folder;
    d.fileName = fileName;
    // A page index left by an earlier run goes first.
    if (const std::string cdx = FindFileNoCase(folder, fileName + ".CDX"); !cdx.empty()) {
        // The error code form of remove does not throw on a file error, and the result is left
        // unread: a leftover index that cannot be deleted does not stop the opening at this point.
        std::error_code ec;
        fs::remove(cdx, ec);
    }
    // Read only, beside the page index each opening makes again (never
    // synced: nothing of it outlives the pages).
    d.table.SetScratch(true);
    if (!d.table.OpenTable(folder, fileName + ".DBF", "CDX")) {
        Unusable(OpenFaultLine(d.table));
        return false;
    }
    xbase::Table& t = d.table.Data();
    d.pageField = t.FieldIndex("F_PAGE");
    if (d.pageField < 0) {
        d.table.Close();
        Unusable();
        return false;
    }
    // A layout memo already in the run is kept, and the one in the table is then not read.
    // Otherwise the layout comes from F_INIT of the first record, where StoreRptLayout puts it.
    if (layout.memo.empty()) {
        // Record order, not an index order, so that GoTop reaches the same record StoreRptLayout
        // wrote to.
        d.table.SetOrder(0);
        d.table.GoTop();
        // Stays empty for a table without records; ReadRptLayout then decides whether that is
        // acceptable.
        std::string memo;
        if (!d.table.Eof() && !xbase::Done(t.ReadMemo("F_INIT", memo))) {
            d.table.Close();
            Unusable();
            return false;
        }
        // The options are set by the caller and not by the memo, so they are carried over the
        // reading, also when it fails.
        const RptPageOptions options = layout.options;
        const bool read = ReadRptLayout(memo, layout);
        layout.options = options;
        if (!read) {
            d.table.Close();
            return false;
        }
        layout.fileName = fileName;
    }
    // A builder's notes cover its rows, none deleted: compared with the
    // records the file length holds, no record is read for its mark.
    d.pagesInOrder = knownPages && knownPages->Cover(t.PhysicalCount());
    if (d.pagesInOrder) d.pageStarts = knownPages->Starts();
    // CreateIndexTag signals failure by a result of 0 or less. If the status still says success
    // then, the message gives an I/O error as the reason.
    xbase::Status why = xbase::Status::Ok;
    if (!d.pagesInOrder && CreateIndexTag(d.table, "F_PAGE", "str(F_PAGE,5)", "", &why) <= 0) {
        d.table.Close();
        // The page index the disk did not take is named, with the reason.
        ShowMessage(MsgKind::Error,
                    std::string(kRptWriteFailureText) + "\r" +
                        PathText(fs::path(TablePath(folder, fileName + ".CDX"))) + "\r" +
                        xbase::StatusText(xbase::Done(why) ? xbase::Status::IoError : why));
        return false;
    }
    d.open = true;
    d.sizeField = t.FieldIndex("F_SIZE");
    d.tfField = t.FieldIndex("F_TF");
    d.codeField = t.FieldIndex("F_CODE");
    // Runs parallel to layout.columns: the painting uses the same index for both, so a column
    // whose field is missing still takes its place, with -1.
    d.columnField.clear();
    for (const RptPageColumn& c : layout.columns)
        d.columnField.push_back(t.FieldIndex(c.field));
    // In page order the last record carries the highest page number, which is the page count. An
    // empty table, or a last page below 1, counts as one page.
    d.table.GoBottom();
    layout.totalPages =
        d.table.Eof() ? 1 : std::max<int>(1, static_cast<int>(t.GetInteger(d.pageField)));
    Relayout();
    d.bodyFont = MakeRptFont(GetRptInfoValue(layout.memo, kFont));
    d.titleFont = MakeRptFont(GetRptInfoValue(layout.memo, kTitleFont));
    const std::string& code = layout.reportCode;
    // These reports list bill items and read their decimals under "A" when they belong to the bill
    // series; comparison reports ask for the same through their own option, and the rest read "H".
    const bool billItems = code == "RPTB01" || code == "RPTB02" || code == "RPTB08";
    const bool itemDecimals =
        (layout.options.billSeries && billItems) || layout.options.comparison.billItems;
    d.decimals = GetRptDecimals(layout.memo, itemDecimals ? "A" : "H");
    const std::string optionSet = GetRptInfoValue(layout.memo, kOptionSet);
    d.fixedDecimals = optionSet.empty() || optionSet[0] != '0';
    d.typeField = t.FieldIndex("F_TYPE");
    d.tunitField = t.FieldIndex("F_TUNIT");
    d.char1Field = t.FieldIndex("F_CHAR1");
    d.qtyField = t.FieldIndex("F_QQTY");
    d.unitField = t.FieldIndex("F_QUNIT");
    d.lineField = t.FieldIndex("F_LINE");
    d.escField = t.FieldIndex("F_ESC");
    d.memoField = t.FieldIndex("F_MEMO");
    d.sosField = t.FieldIndex("F_SOS");
    // DrawPage subtracts this from the page number to restart the numbering of RPTA05's later
    // sections. For other reports it is 0 and goes unused.
    pageBeforeSections_ = layout.reportCode == "RPTA05" ? GetPageBeforeFirstTfT(d.table) : 0;
    return true;
}

// Works out the page measures from the layout as it stands now. It has to run again after a change
// of the layout or its options, because painting reads the stored geometry.
void TRptRun::Relayout() {
    if (layout.options.bandHeight > 0) layout.bandHeight = layout.options.bandHeight;
    geometry_ = ComputeRptGeometry(layout);
    if (layout.options.lineTable) {
        // Line tables: h = (paper - margins - 2 x band) / R.
        RptPageGeometry& g = geometry_;
        // A layout without a row count is divided as if it had 100 rows, which also keeps the
        // division below from dividing by zero.
        const int rows = layout.rowsPerPage > 0 ? layout.rowsPerPage : 100;
        // Integer division, so a remainder stays blank at the foot. Paper 2970 with margins of 100
        // each, a band of 60 and 40 rows gives (2970 - 200 - 120) / 40 = 66.
        g.rowHeight = (g.paperHeight - g.marginBottom - g.marginTop - 2 * layout.bandHeight) / rows;
        // The table is the heading band and one row fewer than the divisor: with 40 rows of 66 and
        // a band of 60 it is 39 * 66 + 60 = 2634 high.
        g.tableHeight = (rows - 1) * g.rowHeight + layout.bandHeight;
    }
}

// Closes the table and takes away the page index. A second call returns at once, so OpenPages and
// the destructor can call it without asking first.
void TRptRun::ClosePages() {
    Impl& d = *d_;
    if (!d.open) return;
    d.open = false;
    d.pagesInOrder = false;
    d.pageStarts.clear();
    d.table.SetOrder(0);
    // Taken before Close, as the table is opened again by this path further down to correct its
    // header.
    const std::string path = d.table.Path();
    d.table.Close();
    // Done after the table is closed, since the index belongs to the open table until then.
    if (const std::string cdx = FindFileNoCase(d.folder, d.fileName + ".CDX"); !cdx.empty()) {
        std::error_code ec;
        fs::remove(cdx, ec);
    }
    // The table no longer claims a production index.
    xbase::Table t;
    // Best effort on a table each build makes anew: one that still claims
    // the index opens without it (a missing production index is left out).
    if (xbase::Done(t.Open(path, {.exclusive = true, .scratch = true})) &&
        (t.TableFlags() & 0x01))
        xbase::Ignore(t.SetTableFlags(t.TableFlags() & ~0x01));
    // The result is ignored on purpose, like that of the flag change: the pages are finished with,
    // and nothing is left to tell the caller.
    xbase::Ignore(t.Close());
}

// Puts the layout memo into F_INIT of the first record, from where OpenPages reads it back. False
// means just that the table has no record to hold it; failed writes go through RequireRptWrite
// instead.
bool StoreRptLayout(TVynTable& table, const std::string& memo) {
    // An active index could put another record on top, so the order is switched off first, as
    // OpenPages does before reading.
    table.SetOrder(0);
    table.GoTop();
    if (table.Eof()) return false;
    xbase::Table& t = table.Data();
    // Memo, commit and flush must follow in this order: the flush can bring to the disk only what
    // has been written and committed before it.
    RequireRptWrite(t, t.WriteMemo("F_INIT", memo));
    RequireRptWrite(t, t.Commit());
    // The build's rows and the layout are on the disk before anything is
    // printed from them: a write or sync that fails now stops the build.
    RequireRptWrite(t, table.Engine().Flush());
    // A sync that failed on the way (a memo written durably) fails it too.
    if (t.SyncLost()) RequireRptWrite(t, xbase::Status::IoError);
    return true;
}

// ---- painting a page ----

namespace {

// The mark under an escalation group's title, by its first column spec.
const char* EscalationMark(int specIndex) {
    // Null stands for a column that starts no marked group, and callers use it as that test as
    // well as for the text.
    return specIndex == 6    ? "(A)"
           : specIndex == 8  ? "(B)"
           : specIndex == 12 ? "(E=B*D)"
           : specIndex == 14 ? "(F=B+E)"
                             : nullptr;
}

} // namespace

// Draws one page. It holds references to the run, its layout and its geometry and copies none of
// them, so it must not outlive the call that makes it. Row methods work on the table's current
// record; Body moves it on.
struct PageWriter {
    TRptRun& run;
    TRptRun::Impl& d;
    RptCanvas& c;
    const RptPageLayout& L;
    const RptPageGeometry& g;
    // Adds a blank after right-aligned labels; labelBlankByText overrides it in LabelText.
    bool rightBlank = true;

    // Columns store their right edges only, so a left edge is the right edge of the column before,
    // or the table's own for the first.
    int ColumnLeft(size_t j) const { return j == 0 ? g.left : L.columns[j - 1].right; }
    int Bottom() const { return g.top + g.tableHeight; }
    // The y of the rule below u rows; RowY(0) is the bottom of the heading band. Row r, counted
    // from 1, lies between RowY(r - 1) and RowY(r). With top 100, band 60 and row height 66,
    // RowY(2) is 292.
    int RowY(int u) const { return g.top + L.bandHeight + u * g.rowHeight; }

    // Index of the last column of the group that column j starts.
    size_t GroupEnd(size_t j) const {
        // For four columns where the second and third continue a group, GroupEnd(0) is 2 and
        // GroupEnd(3) is 3: a column outside a group is its own end.
        size_t k = j;
        while (k + 1 < L.columns.size() && L.columns[k + 1].continuesGroup)
            ++k;
        return k;
    }

    // Draws what surrounds the rows. The labels may seek for the description and so move the
    // current record, which is why ColumnTitles and Body do not rely on where the table stands.
    void Frame(int pageNumber, int page) {
        if (L.options.lineTable) return LineFrame(pageNumber, page);
        c.Rectangle({g.left, g.top, g.left + g.tableWidth, Bottom()}, 2);
        Labels(pageNumber, page);
        Rules();
    }

    // The label text as its position prints it (a blank after a right-hand
    // label, or after the labels of positions 3 and 6).
    std::string LabelText(int position, const std::string& text) const {
        RptRect r;
        RptAlign a;
        // A position that has no place on the page leaves the text as it is.
        if (!GetRptLabelRect(position, g, r, a)) return text;
        bool blank = a == RptAlign::Right && rightBlank;
        if (L.options.labelBlankByText) blank = position == 3 || position == 6;
        return blank ? text + " " : text;
    }

    // The title first, where its position puts it; the texts a painter puts
    // beside the labels, the page number, the company name and the
    // description each beside those before them.
    std::vector<RptPlacedLabel> Labels(int pageNumber, int page,
                                       const std::vector<RptPageLabel>& besides = {}) {
        // OPTIONSET holds the positions by part: 3 the title, 4 the description, 5 the page
        // number, 6 the company name. Part 7 is the form of the page number. A missing part counts
        // as 0.
        const std::string os = GetRptInfoValue(L.memo, kOptionSet);
        std::vector<RptPageLabel> labels;
        auto add = [&](int part, const std::string& text, const RptFont& font) {
            const int position = GetRptFieldInt(part, os, 0);
            labels.push_back({position, LabelText(position, text), font});
        };
        add(3, GetRptInfoValue(L.memo, kTitle), d.titleFont);
        labels.insert(labels.end(), besides.begin(), besides.end());
        add(5, RptPageNumberText(GetRptFieldInt(7, os, 0), pageNumber), d.bodyFont);
        add(6, L.options.plainPage ? std::string() : Trim(GetRptInfoValue(L.memo, kComName)),
            d.bodyFont);
        add(4, GetRptDescription(run, page), d.bodyFont);
        const std::vector<RptPlacedLabel> placed = PlaceRptLabels(c, g, labels);
        // Drawn in the order of their parts, then the painter's texts.
        const size_t n = besides.size();
        // The placed labels keep the order they were added in: title 0, the extra texts 1 to n,
        // then page number, company name and description. With two extra texts this draws 0, 5, 3,
        // 4 and the next loop 1 and 2.
        for (const size_t k : std::array<size_t, 4>{0, n + 3, n + 1, n + 2})
            DrawRptLabel(c, placed[k]);
        for (size_t k = 1; k <= n; ++k)
            DrawRptLabel(c, placed[k]);
        return placed;
    }

    // Whether column j is in an escalation group whose mark is written
    // under its item titles.
    bool MarkedEscalationGroup(size_t j) const {
        if (!L.options.comparison.escalationTitles) return false;
        // Goes back to the column that starts the group, because its spec number and line decide
        // for the whole group.
        while (j > 0 && L.columns[j].continuesGroup)
            --j;
        return L.columns[j].line == 1 && EscalationMark(L.columns[j].specIndex);
    }

    // Draws the rules inside the frame by the outline character. For one-line records "0" rules
    // the band, the rows and the columns, "1" leaves out the rows, "2" keeps just the rule under
    // the band, and "3", where the report allows it, rules the columns in the band alone.
    void Rules() {
        const std::string outline = GetRptInfoValue(L.memo, kOutline);
        const char o = outline.empty() ? ' ' : outline[0];
        const bool three = L.options.lists.outlineThree && o == '3';
        const int x1 = g.left, x2 = g.left + g.tableWidth;
        if (L.recordLines == 1) {
            if (o == '0' || o == '1' || o == '2' || three)
                c.Line(x1, RowY(0), x2, RowY(0), 1, false);
            if (o == '0')
                for (int u = 1; u <= L.rowsPerPage - 2; ++u)
                    c.Line(x1, RowY(u), x2, RowY(u), 1, false);
        } else {
            // Records of several lines are ruled across whatever the outline character is, since
            // their lines could not be told apart otherwise; the character then governs only the
            // upright rules.
            c.Line(x1, RowY(0), x2, RowY(0), 1, false);
            for (int u = 1; u <= L.rowsPerPage - 2; ++u) {
                // A full rule closes a record: with three lines to a record it falls on rows 3, 6,
                // 9, and the rows between get the inside rules below.
                if (u % L.recordLines == 0) {
                    c.Line(x1, RowY(u), x2, RowY(u), 1, false);
                    continue;
                }
                const auto& cmp = L.options.comparison;
                // With four lines to a record and a rule every second line, rows 1 and 3 of the
                // record are passed over and row 2 is ruled. The maximum with 1 keeps a value of 0
                // from being a divisor.
                if (cmp.on && (cmp.insideRules == 'N' ||
                               (u % L.recordLines) % std::max(cmp.insideRuleEvery, 1) != 0))
                    continue;
                const bool dots = !cmp.on || cmp.insideRules == 'D';
                // Inside rules are drawn column by column, under the columns marked for them, and
                // stop short of the upright rules on both sides.
                for (size_t k = 0; k < L.columns.size(); ++k)
                    if (L.columns[k].dotted)
                        c.Line(ColumnLeft(k) + 10, RowY(u), L.columns[k].right - 8, RowY(u), 1,
                               dots);
            }
        }
        if (o != '0' && o != '1' && !three) return;
        const int half = g.top + L.bandHeight / 2;
        // Stops before the last column, whose right edge is the side of the frame.
        for (size_t b = 0; b + 1 < L.columns.size(); ++b) {
            const RptPageColumn& col = L.columns[b];
            if (L.columns[b + 1].continuesGroup) {
                // Stacked fields run across their whole group, so no upright rule may cut through
                // it. A comparison report can still ask for the rule at half the band's height,
                // which the group's first column draws once.
                if (col.line != 1) {
                    if (L.options.comparison.on && L.options.comparison.groupHalfRule &&
                        !col.continuesGroup)
                        c.Line(ColumnLeft(b), half, L.columns[GroupEnd(b)].right, half, 1, false);
                    continue;
                }
                if (MarkedEscalationGroup(b)) {
                    // Short of the group's mark across the band's last quarter.
                    c.Line(col.right, half, col.right, g.top + L.bandHeight * 3 / 4, 1, false);
                    c.Line(col.right, RowY(0), col.right, Bottom(), 1, false);
                } else {
                    c.Line(col.right, half, col.right, Bottom(), 1, false);
                }
                c.Line(ColumnLeft(b), half, L.columns[GroupEnd(b)].right, half, 1, false);
            } else {
                // A border between groups runs from the top of the table; in form "3" it ends with
                // the heading band and leaves the rows open.
                c.Line(col.right, g.top, col.right, three ? RowY(0) : Bottom(), 1, false);
            }
        }
    }

    void Heading(const RptRect& r, const std::string& text) {
        // The heading is spaced out over the cell's width, measured in character widths of the
        // body font.
        const std::string spaced = SpaceOutRptTitle(text, r.right - r.left, d.bodyFont.width);
        // The summaries keep a long heading inside its cell, as their cells.
        if (L.options.summaryTitles)
            c.CellText(r, spaced, RptAlign::Centre, d.bodyFont);
        else
            c.Text(r, spaced, RptAlign::Centre, d.bodyFont);
    }

    // Writes the heading band. Each step of the loop handles one group, or one column standing
    // alone, and then jumps behind it; the escalation report and the line tables have their own
    // methods.
    void ColumnTitles(int page) {
        if (L.options.comparison.escalationTitles) return EscalationTitles();
        if (L.options.lineTable) return LineColumnTitles();
        const int half = g.top + L.bandHeight / 2;
        for (size_t j = 0; j < L.columns.size();) {
            // The summaries have no group headings.
            const size_t last = L.options.summaryTitles ? j : GroupEnd(j);
            const RptPageColumn& first = L.columns[j];
            const int left = ColumnLeft(j), right = L.columns[last].right;
            if (last == j && L.options.lists.recordHeadings) {
                RecordHeading(j, page);
            } else if (last == j) {
                const std::string& code = L.reportCode;
                // In these bill reports a column of line "4" is headed by its item title, as Row
                // draws it in a cell of its own.
                const bool itemTitle = L.options.billSeries && first.line == 4 &&
                                       (code == "RPTB01" || code == "RPTB02" || code == "RPTB03" ||
                                        code == "RPTB08" || code == "RPTB10");
                Heading({left, g.top, right, g.top + L.bandHeight},
                        itemTitle ? first.itemTitle : first.columnTitle);
            } else if (first.line == 1) {
                // Side-by-side columns share a heading: the column title over the whole group in
                // the upper half, the item titles below, one to a column.
                Heading({left, g.top, right, half}, first.columnTitle);
                for (size_t k = j; k <= last; ++k)
                    Heading({ColumnLeft(k), half, L.columns[k].right, g.top + L.bandHeight},
                            L.columns[k].itemTitle);
            } else if (L.options.comparison.stackedTitles) {
                Heading({left, g.top, right, half}, first.columnTitle);
                const size_t k = j + static_cast<size_t>(std::max(first.line - 2, 0));
                if (k <= last)
                    Heading({left, half, right, g.top + L.bandHeight}, L.columns[k].itemTitle);
            } else {
                Heading({left, g.top, right, g.top + L.bandHeight}, first.columnTitle);
            }
            j = last + 1;
        }
    }

    // The heading cell of column j: its field in the page's first record.
    void RecordHeading(size_t j, int page) {
        const int f = d.columnField[j];
        // Seeks for itself because the labels have moved the table. A page without records gets no
        // heading here.
        if (f < 0 || !run.SoftSeekPage(page) || d.table.Eof()) return;
        xbase::Table& t = d.table.Data();
        if (t.GetInteger(d.pageField) != page) return;
        c.CellText({ColumnLeft(j) + 8, g.top, L.columns[j].right - 6, g.top + L.bandHeight},
                   Trim(t.GetString(f)), RptAlign::Left, d.bodyFont);
    }

    // The escalation report's title cells by column spec number.
    void EscalationTitles() {
        const int top = g.top, half = g.top + L.bandHeight / 2;
        const int threeQuarters = g.top + L.bandHeight * 3 / 4, bottom = g.top + L.bandHeight;
        auto plain = [&](const RptRect& r, const std::string& text) {
            c.Text(r, text, RptAlign::Centre, d.bodyFont);
        };
        for (size_t j = 0; j < L.columns.size(); ++j) {
            const RptPageColumn& col = L.columns[j];
            const int n = col.specIndex, left = ColumnLeft(j), right = col.right;
            const char* mark = EscalationMark(n);
            // A split group uses three levels: its title in the upper half, the item titles in the
            // third quarter and the mark across the last quarter, where Rules leaves the inner
            // rule out.
            if (mark && col.line == 1) {
                const size_t last = GroupEnd(j);
                const int groupRight = L.columns[last].right;
                Heading({left, top, groupRight, half}, col.columnTitle);
                for (size_t k = j; k <= last; ++k)
                    Heading({ColumnLeft(k), half, L.columns[k].right, threeQuarters},
                            L.columns[k].itemTitle);
                plain({left, threeQuarters, groupRight, bottom}, mark);
                j = last;
            } else if (mark) {
                // A marked group that is not split has one cell, with the item title in brackets
                // after the column title.
                Heading({left, top, L.columns[GroupEnd(j)].right, bottom},
                        col.columnTitle + " (" + col.itemTitle + ") ");
                j = GroupEnd(j);
            } else if (n == 10 || n == 11) {
                // Columns 10 and 11 have fixed texts in place of the layout's titles, broken over
                // three levels so that they line up with the marks of the groups beside them.
                Heading({left, top, right, half}, n == 10 ? "등락된" : "등락율");
                if (n == 10)
                    Heading({left, half, right, threeQuarters}, "단가");
                else
                    plain({left, half, right, threeQuarters}, "(D(%)=");
                plain({left, threeQuarters, right, bottom}, n == 10 ? "(C)" : "[C-A]/A)");
            } else {
                Heading({left, top, right, bottom}, col.columnTitle);
            }
        }
    }

    // Gives the printed text of column j for the current record; empty for a missing field or an
    // unknown kind, and Cell then draws nothing.
    std::string CellText(size_t j) {
        const RptPageColumn& col = L.columns[j];
        const int f = d.columnField[j];
        if (f < 0) return {};
        xbase::Table& t = d.table.Data();
        // Asked first, because an equipment line priced by its output replaces both the quantity
        // and the unit that the fields would print.
        if (std::string q; CapacityCell(col, q)) return q;
        if (col.kind == 'S') {
            std::string s = t.GetString(f);
            if (L.options.comparison.des2Numbers && col.field == "F_DES2")
                return IsSignedDecimalStr(Trim(s))
                           ? ComparisonNumberText(col, StrToFloatDef0(Trim(s)))
                           : Trim(s);
            // A left-aligned text keeps its leading blanks, so an indented name stays indented;
            // other alignments drop the blanks on both sides.
            return col.align == 'L' ? TrimRight(s) : Trim(s);
        }
        // In the bill series F_TUNIT "2" and "3" put a word in the place of the material amount.
        if (L.options.billSeries && col.field == "F_MA" && d.tunitField >= 0) {
            const std::string tunit = Trim(t.GetString(d.tunitField));
            if (tunit == "2") return "관  급";
            if (tunit == "3") return "별  산";
        }
        if (col.kind != 'D') return {};
        const double v = t.GetDouble(f);
        // From here the first form that fits wins, so the order matters: a quantity is formatted
        // before the comparison and bill rules, which would give it their own decimals.
        if (L.options.lists.generalNumbers) return ZeroToBlank(GeneralNumberText(v));
        if (col.field == "F_QQTY") return FormatNumMaxDecimals(v, 0, 1);
        if (L.options.comparison.on) return ComparisonNumberText(col, v);
        if (L.options.billSeries) return BillNumberText(col, v);
        if (col.field.rfind("F_CS", 0) == 0) {
            // Supplier prices are printed by RPTA03 alone, through the text function the caller
            // supplies; without that function, or for a price of 0, the cell stays blank.
            if (L.reportCode != "RPTA03" || !run.supplierPriceText || v == 0) return {};
            return run.supplierPriceText(v);
        }
        return FormatNumMaxDecimals(
            v, d.fixedDecimals ? GetRptFormatDecimals(d.decimals, col.numberKind) : 0, 1);
    }

    // A number of the comparison body (zero prints nothing).
    std::string ComparisonNumberText(const RptPageColumn& col, double v) {
        if (col.field.rfind("F_QQTY", 0) == 0) return FormatNumMaxDecimals(v, 0, 1);
        // A table without F_TYPE is treated as if its lines were of type "M", which print with the
        // list decimals.
        const std::string type =
            d.typeField >= 0 ? Trim(d.table.Data().GetString(d.typeField)) : "M";
        // Other types go by the column's number kind: "D" and "G" look up their decimals, a digit
        // is the number of decimals itself, so "2" gives two, and anything else gives none.
        int dec = 0;
        if (type == "M")
            dec = d.decimals.list;
        else if (col.numberKind == 'D' || col.numberKind == 'G')
            dec = GetRptFormatDecimals(d.decimals, col.numberKind);
        else if (col.numberKind >= '0' && col.numberKind <= '9')
            dec = col.numberKind - '0';
        return FormatNumFixedDecimals(v, dec, 1);
    }

    // An equipment line of an analysis sheet priced by its output (F_CHAR1
    // "E", F_QQTY below 0): "Q = " and the quantity, and the unit per hour,
    // day or month by F_TUNIT.
    bool CapacityCell(const RptPageColumn& col, std::string& out) {
        // False leaves the cell to the ordinary formatting in CellText, and `out` is then
        // untouched.
        if (!L.options.billSeries || d.char1Field < 0 || d.tunitField < 0) return false;
        if (!AnalysisSheet()) return false;
        xbase::Table& t = d.table.Data();
        const int qty = d.qtyField;
        if (qty < 0 || Trim(t.GetString(d.char1Field)) != "E" || t.GetDouble(qty) >= 0)
            return false;
        if (col.field == "F_QQTY") {
            const int dec = GetRptFormatDecimals(d.decimals, col.numberKind);
            out = "Q = " + FormatNumMaxDecimals(t.GetDouble(qty), d.fixedDecimals ? dec : 0, 1);
            return true;
        }
        if (col.field != "F_QUNIT") return false;
        const int unit = d.unitField;
        const std::string tunit = Trim(t.GetString(d.tunitField));
        // A unit "m3" with F_TUNIT "H" prints as "m3/Hr". Any code other than "H" and "D" is taken
        // as the month.
        out = Trim(unit >= 0 ? t.GetString(unit) : std::string()) + "/" +
              (tunit == "H"   ? "Hr"
               : tunit == "D" ? "Day"
                              : "Mon");
        return true;
    }

    // The reports whose amounts must add up as printed; CapacityCell and BillNumberText both
    // depend on this list.
    bool AnalysisSheet() const {
        const std::string& code = L.reportCode;
        return code == "RPTB03" || code == "RPTB10" || code == "RPTB14" || code == "RPTB15";
    }

    // A number of the bill-series body (zero prints nothing).
    std::string BillNumberText(const RptPageColumn& col, double v) {
        xbase::Table& t = d.table.Data();
        const std::string type = d.typeField >= 0 ? Trim(t.GetString(d.typeField)) : "M";
        const bool exact = !d.fixedDecimals; // OPTIONSET begins with "0"
        int dec = 0;
        if (type == "M")
            dec = d.decimals.list;
        else
            dec = GetRptFormatDecimals(d.decimals, col.numberKind);
        // For type "J" a column whose field name has "0" as its fifth character leaves the value
        // 100 blank.
        if (type == "J" && col.field.size() > 4 && col.field[4] == '0') {
            if (v == 100) return {};
            return FormatNumMaxDecimals(v, exact ? 0 : dec, 1);
        }
        if (col.numberKind == 'D') return FormatNumMaxDecimals(v, exact ? dec : 0, 1);
        // An analysis sheet adds up as printed: its amounts keep the amount
        // decimals the calculation rounded them to, lines and totals alike,
        // also where the fixed-decimal switch would cut them to whole numbers.
        return FormatNumFixedDecimals(v, exact || AnalysisSheet() ? dec : 0, 1);
    }

    void Cell(RptRect r, std::string text, char align, const RptFont& font) {
        // Blank cells end here, which lets callers pass whatever text they got without testing it.
        if (text.empty()) return;
        RptAlign a = RptAlign::Left;
        if (align == 'C') a = RptAlign::Centre;
        // A right-aligned text gets a blank behind it, and the cell is widened by the 6 units the
        // callers keep free at the right, so that the blank takes up the gap to the rule. The
        // rectangle is a copy; the caller's stays as it was.
        if (align == 'R') {
            a = RptAlign::Right;
            text += " ";
            r.right += 6;
        }
        c.CellText(r, text, a, font);
    }

    RptFont CellFont(const RptPageColumn& col, int row) const {
        RptFont f = d.bodyFont;
        // The column's own colour comes first. The colours by line apply when the column has none
        // or the report does not use column colours, and not to a column that spans the record.
        if (L.options.columnColours && !col.colour.empty()) {
            std::string mark;
            int colour = 0;
            ParseFontStyle(col.colour, mark, colour);
            f.colour = static_cast<uint32_t>(colour);
            f.bold = mark == "B";
        } else if (L.lineSpecCount > 0 && !col.spansRecord) {
            // Finds the line within the record, counted from 1 as the colour table is: with three
            // lines to a record, row 4 gives (4 - 1) % 3 + 1 = 1.
            const int line = (row - 1) % L.recordLines + 1;
            f.colour = static_cast<uint32_t>(L.lineColour[line]);
            f.bold = L.lineBold[line];
            if (L.options.comparison.blackDescription && col.field == "F_DES") f.colour = 0;
        }
        return f;
    }

    // Draws the current record as row r, counted from 1. Where the text goes depends on the
    // column: its own cell, the whole record's height, or the width of its group.
    void Row(int r) {
        if (L.options.lineTable) return LineRow(r);
        if (L.options.summaryTitles) return SummaryRow(r);
        if (L.options.lists.memoColumns > 0) return MemoRow(r);
        const int y0 = RowY(r - 1), y1 = RowY(r);
        for (size_t j = 0; j < L.columns.size(); ++j) {
            const RptPageColumn& col = L.columns[j];
            if (L.options.lists.textOnly && col.kind != 'S') continue;
            const RptFont font = CellFont(col, r);
            const RptRect own{ColumnLeft(j) + 8, y0, col.right - 6, y1};
            // This field holds either a number or a text, so its alignment follows the content of
            // the record and not the layout.
            if (L.options.comparison.des2Numbers && col.field == "F_DES2" &&
                d.columnField[j] >= 0) {
                const std::string raw = Trim(d.table.Data().GetString(d.columnField[j]));
                Cell(own, CellText(j), IsSignedDecimalStr(raw) ? 'R' : 'L', font);
                continue;
            }
            if (L.sizeInDescription && col.field == "F_DES") {
                const std::string size =
                    d.sizeField >= 0 ? d.table.Data().GetString(d.sizeField) : std::string();
                // Without a size the description keeps the full width of its cell.
                if (Trim(size).empty()) {
                    Cell(own, CellText(j), col.align, font);
                    continue;
                }
                if (L.options.comparison.sizeBelow && L.recordLines > 1) {
                    Cell(own, CellText(j), col.align, font);
                    // The size goes on the next line of the same record, which is why this way
                    // needs records of more than one line.
                    Cell({own.left, y1, own.right, RowY(r + 1)}, size, col.align, font);
                    continue;
                }
                // The description takes 60 percent of the cell: from 108 to 308 the split is at
                // 228, and the size starts at 236.
                const int split = own.left + static_cast<int>(0.6 * (own.right - own.left));
                Cell({own.left, y0, split, y1}, CellText(j), col.align, font);
                Cell({split + 8, y0, own.right, y1}, size, col.align, font);
            } else if (col.spansRecord) {
                // Runs from this row over the lines of a record: for three lines and row 4, from
                // RowY(3) to RowY(6).
                Cell({own.left, y0, own.right, RowY(r - 1 + L.recordLines)}, CellText(j), col.align,
                     font);
            } else if (col.line == 1 || col.line == 9 || (L.options.billSeries && col.line == 4)) {
                // The bill series draws a line "4" column in its own cell.
                Cell(own, CellText(j), col.align, font);
            } else if (col.line >= 2 && col.line <= 8) {
                // A stacked field: drawn by the group's (line - 1)-th column
                // across the whole group.
                size_t first = j;
                while (first > 0 && L.columns[first].continuesGroup)
                    --first;
                if (j - first + 2 != static_cast<size_t>(col.line)) continue;
                Cell({ColumnLeft(first) + 8, y0, L.columns[GroupEnd(first)].right - 6, y1},
                     CellText(j), col.align, font);
            }
        }
    }

    // The record's F_MEMO (a text or memo field) as one line from the
    // table's left edge to the right rule of the memoColumns-th column.
    void MemoRow(int r) {
        // The test for columns matters for the arithmetic below, which takes 1 from their number
        // and would wrap round at zero.
        if (d.memoField < 0 || L.columns.empty()) return;
        xbase::Table& t = d.table.Data();
        std::string text;
        if (t.Field(d.memoField).type == 'M')
            xbase::Ignore(t.ReadMemo(d.memoField, text)); // printed: a damaged memo prints empty
        else
            text = t.GetString(d.memoField);
        // A memoColumns larger than the table is cut to the last column. Row calls this method
        // only when the option is above 0.
        const size_t last =
            std::min(L.columns.size(), static_cast<size_t>(L.options.lists.memoColumns)) - 1;
        Cell({g.left + 8, RowY(r - 1), L.columns[last].right - 6, RowY(r)}, TrimRight(text), 'L',
             d.bodyFont);
    }

    // ---- line tables ----

    void LineFrame(int pageNumber, int page) {
        Labels(pageNumber, page);
        // A plain page has its labels and rows but no frame, rules or headings; LineColumnTitles
        // and LineRow make the same distinction.
        if (L.options.plainPage) return;
        const int x1 = g.left, x2 = g.left + g.tableWidth, half = g.top + L.bandHeight / 2;
        c.Rectangle({x1, g.top, x2, Bottom()}, 2);
        c.Line(x1, RowY(0), x2, RowY(0), 1, false);
        for (size_t b = 0; b + 1 < L.columns.size(); ++b) {
            const RptPageColumn& col = L.columns[b];
            const bool inGroup = L.columns[b + 1].continuesGroup;
            c.Line(col.right, inGroup ? half : g.top, col.right, Bottom(), 1, false);
            // Drawn once for a group, by its first column, to part the group's heading from those
            // of its columns.
            if (inGroup && !col.continuesGroup)
                c.Line(ColumnLeft(b), half, L.columns[GroupEnd(b)].right, half, 1, false);
        }
    }

    void LineColumnTitles() {
        if (L.options.plainPage) return;
        const int half = g.top + L.bandHeight / 2, bottom = g.top + L.bandHeight;
        for (size_t j = 0; j < L.columns.size();) {
            const size_t last = GroupEnd(j);
            if (last == j) {
                Heading({ColumnLeft(j), g.top, L.columns[j].right, bottom},
                        L.columns[j].columnTitle);
            } else {
                // Line tables use the two titles the other way round from ColumnTitles: the item
                // title heads the group, and the column titles stand under it.
                Heading({ColumnLeft(j), g.top, L.columns[last].right, half},
                        L.columns[j].itemTitle);
                for (size_t k = j; k <= last; ++k)
                    Heading({ColumnLeft(k), half, L.columns[k].right, bottom},
                            L.columns[k].columnTitle);
            }
            j = last + 1;
        }
    }

    // The rule of row r on its bottom edge, under the number columns.
    void DrawLineRule(int r) {
        // F_LINE chooses the rule: "1" one dotted line, "2" two of them 6 units apart, "3" a solid
        // heavy line over the full column width. Other values draw nothing.
        if (d.lineField < 0) return;
        const std::string kind = Trim(d.table.Data().GetString(d.lineField));
        const int y = RowY(r);
        for (size_t j = 0; j < L.columns.size(); ++j) {
            if (L.columns[j].kind != 'D') continue;
            const int left = ColumnLeft(j), right = L.columns[j].right;
            if (kind == "1" || kind == "2") c.Line(left + 10, y, right - 8, y, 1, true);
            if (kind == "2") c.Line(left + 10, y + 6, right - 8, y + 6, 1, true);
            if (kind == "3") c.Line(left, y, right, y, 3, false);
        }
    }

    // Works like CellText for line tables. `right` is set when the cell holds a code taken out of
    // the memo, and LineRow then aligns it to the right and prints it in the marked font.
    std::string LineCellText(size_t j, bool parens, bool& right) {
        const RptPageColumn& col = L.columns[j];
        const int f = d.columnField[j];
        if (f < 0) return {};
        xbase::Table& t = d.table.Data();
        if (col.kind == 'S') {
            std::string s = t.GetString(f);
            // The literal is split because a hexadecimal escape takes in as many hex digits as
            // follow, and the "C" of the word would become part of the character code.
            if (col.field == "F_MEMO" && s.find("\x01"
                                                "CODE") != std::string::npos) {
                right = true;
                return TextInParens(s);
            }
            return col.align == 'L' ? TrimRight(s) : Trim(s);
        }
        if (col.kind != 'D') return {};
        const double v = t.GetDouble(f);
        if (col.field == "F_QQTY") return FormatNumMaxDecimals(v, 0, 1);
        const bool exact = !d.fixedDecimals; // OPTIONSET begins with "0"
        // A line counts as a total when its rule is the heavy one or its memo contains this word;
        // it then takes the list decimals in place of the column's.
        const bool total =
            (d.lineField >= 0 && Trim(t.GetString(d.lineField)) == "3") ||
            (d.memoField >= 0 && t.GetString(d.memoField).find("산근") != std::string::npos);
        const int dec =
            exact ? (total ? d.decimals.list : GetRptFormatDecimals(d.decimals, col.numberKind))
                  : 0;
        std::string text = FormatNumFixedDecimals(v, dec, 1);
        // A zero formats to nothing, and the test keeps it from printing as an empty pair of
        // brackets.
        if (parens && !Trim(text).empty()) text = "(" + text + ")";
        return text;
    }

    void LineRow(int r) {
        const bool framed = !L.options.plainPage;
        if (framed) DrawLineRule(r);
        // F_ESC equal to 1 puts the line's amounts in brackets, except on a plain page.
        const bool parens = framed && d.escField >= 0 && d.table.Data().GetInteger(d.escField) == 1;
        // RPTD11 prints the marked amounts and the second-line code in its
        // colour of the original project.
        const RptFont& font = d.bodyFont;
        RptFont marked = font;
        if (L.reportCode == "RPTD11")
            marked.colour = static_cast<uint32_t>(
                GetRptFieldInt(1, GetRptInfoValue(L.memo, "ORGPROJECTCOLOR"), 0));
        const int y0 = RowY(r - 1), y1 = RowY(r);
        for (size_t j = 0; j < L.columns.size(); ++j) {
            const RptPageColumn& col = L.columns[j];
            if (col.printFlag != "1") continue;
            bool right = false;
            const std::string text = LineCellText(j, parens, right);
            // The marked font goes to the code from the memo and to amounts in brackets; outside
            // RPTD11 it is the same as the body font.
            Cell({ColumnLeft(j) + 8, y0, col.right - 6, y1}, text, right ? 'R' : col.align,
                 right || (parens && col.kind == 'D') ? marked : font);
        }
    }

    // Draws the page's records from the top until the page number changes, which works because the
    // table is in page order. The row count comes from the records alone: nothing here compares it
    // with rowsPerPage.
    void Body(int page) {
        if (!run.SoftSeekPage(page)) return;
        xbase::Table& t = d.table.Data();
        int r = 1;
        while (!d.table.Eof() && t.GetInteger(d.pageField) == page) {
            // Title records are passed over without using up a row; SummaryPageTitle prints them
            // above the table instead.
            if (!(L.options.summaryTitles && IsSummaryTitle(d))) Row(r++);
            d.table.Skip();
        }
    }

    // ---- resource and work-unit summaries ----

    static bool IsSummaryTitle(TRptRun::Impl& d) {
        return d.sosField >= 0 && Trim(d.table.Data().GetString(d.sosField)) == "T";
    }

    // One line per record: every text in its own cell, fitted there as any
    // cell is (condensed, then cut), the totals' titles as the names; an
    // empty cell beside a text stays empty.
    void SummaryRow(int r) {
        const int y0 = RowY(r - 1), y1 = RowY(r);
        xbase::Table& t = d.table.Data();
        for (size_t j = 0; j < L.columns.size(); ++j) {
            const RptPageColumn& col = L.columns[j];
            const int f = d.columnField[j];
            // A column that is switched off or has no field leaves its place empty; the columns
            // after it do not move up.
            if (col.printFlag != "1" || f < 0) continue;
            std::string text;
            if (col.kind == 'S')
                text = col.align == 'L' ? TrimRight(t.GetString(f)) : Trim(t.GetString(f));
            else if (col.kind == 'D')
                text = FormatNumMaxDecimals(
                    t.GetDouble(f), d.fixedDecimals ? (col.numberKind == 'D' ? 3 : 1) : 0, 1);
            Cell({ColumnLeft(j) + 8, y0, col.right - 6, y1}, text, col.align, d.bodyFont);
        }
    }
};

// Draws one page in the order frame, headings, rows. `page` selects the records, while
// `printedNumber` is just what the page number label shows. A run that is not open draws nothing.
void TRptRun::DrawPage(RptCanvas& canvas, int page, int printedNumber) {
    if (!d_->open) return;
    // A report with its own painter takes over the whole page and gets none of the standard frame,
    // headings or rows.
    if (pagePainter) {
        pagePainter(*this, canvas, page, printedNumber);
        return;
    }
    PageWriter w{*this, *d_, canvas, layout, geometry_};
    int number = printedNumber;
    if (layout.reportCode == "RPTA05" && d_->tfField >= 0 && SoftSeekPage(page) &&
        Trim(d_->table.Data().GetString(d_->tfField)) != "F") {
        // Sections after the first restart their numbering; a print range
        // that starts after the first section keeps the chosen numbers.
        const bool keepPrinted = printRangeFirst_ > 0 && printRangeFirst_ > pageBeforeSections_;
        // With three pages before the sections, page 5 is numbered 2. The range start is 0 outside
        // a printing with progress, so this restart applies to those pages.
        if (!keepPrinted) number = page - pageBeforeSections_;
    }
    w.Frame(number, page);
    w.ColumnTitles(page);
    w.Body(page);
}

const RptFont& RptBodyFont(const TRptRun& run) {
    return run.d_->bodyFont;
}

const RptFont& RptTitleFont(const TRptRun& run) {
    return run.d_->titleFont;
}

std::vector<RptPlacedLabel> DrawRptPageLabels(TRptRun& run, RptCanvas& canvas, int page,
                                              int printedNumber, bool rightBlank,
                                              const std::vector<RptPageLabel>& besides) {
    // Makes a writer for the labels alone, so that a page painter can place its own texts among
    // them without the standard frame.
    PageWriter w{run, *run.d_, canvas, run.layout, run.geometry_, rightBlank};
    return w.Labels(printedNumber, page, besides);
}

void DrawRptLabel(RptCanvas& canvas, const RptPlacedLabel& label) {
    for (const auto& [r, text] : label.lines) {
        // A label marked to fit is narrowed into its rectangle; the others are written at their
        // natural width.
        if (label.fit)
            canvas.CellText(r, text, label.align, label.font, RptCellFit::Narrow);
        else
            canvas.Text(r, text, label.align, label.font);
    }
}

bool SeekRptPage(TRptRun& run, int page) {
    if (!run.IsOpen()) return false;
    TVynTable& t = run.Table();
    // The soft seek may stop on a later page, so the record's own page number has to confirm the
    // hit.
    return run.SoftSeekPage(page) && !t.Eof() && t.Data().GetInteger("F_PAGE") == page;
}

// The title of a summary page: the last title record at or before the
// page's first record (a page that begins with one takes its own).
std::string SummaryPageTitle(TRptRun& run, int page) {
    if (!run.IsOpen()) return {};
    TVynTable& t = run.Table();
    run.SoftSeekPage(page);
    // A page beyond the last one starts the search from the last record, and so finds the last
    // title.
    if (t.Eof()) t.GoBottom();
    const int sos = t.Data().FieldIndex("F_SOS");
    if (sos < 0) return {};
    // Walks backwards record by record and leaves the table wherever it stopped, so a caller must
    // seek the page again before it draws rows.
    for (; !t.Eof() && !t.Bof(); t.Skip(-1))
        if (Trim(t.Data().GetString(sos)) == "T") return TrimRight(t.Data().GetString("F_DES"));
    return {};
}

int GetRptFormatDecimals(const RptDecimals& decimals, char numberKind) {
    // "D" is for prices and "G" for amounts; another kind prints whole numbers.
    return numberKind == 'D' ? decimals.price : numberKind == 'G' ? decimals.amount : 0;
}

std::string GetRptDescription(TRptRun& run, int page) {
    if (run.layout.options.summaryTitles) return SummaryPageTitle(run, page);
    const std::string des = GetRptInfoValue(run.layout.memo, kDes);
    if (run.layout.reportCode != "RPTA05" || !run.IsOpen()) return des;
    TVynTable& t = run.Table();
    // A page without records still gets the fixed beginning of the text, with no word after it.
    if (!run.SoftSeekPage(page) || t.Eof()) return "일위대가 목록표 : ";
    xbase::Table& data = t.Data();
    std::string word;
    if (Trim(data.GetString("F_TF")) == "F") {
        word = "산출근거";
    } else {
        const std::string opt1 = GetRptInfoValue(run.layout.memo, kOpt1);
        // The selection counts from 1 and is followed by the codes from the third part on, so
        // selection 1 reads part 3. With 0 nothing is selected and the code stays empty.
        const int sel = GetRptFieldInt(2, opt1, 0);
        std::string code = sel > 0 ? Trim(GetRptField(sel + 2, opt1, "")) : std::string();
        // The option dialog's "codes|selected|" form.
        if (const RptChoice ch = ReadRptChoice(run.layout.memo, kOpt1, "RPTA05"); !ch.codes.empty())
            code = ch.codes[ch.selected];
        // For "BF" the record decides: an F_CODE beginning with "H" gets the one word, other codes
        // the other. An unknown code leaves the word empty.
        if (code == "HP")
            word = "호표";
        else if (code == "PP")
            word = "품셈";
        else if (code == "BF")
            word = Trim(data.GetString("F_CODE")).rfind('H', 0) == 0 ? "품셈" : "부표";
    }
    return "일위대가 목록표 : " + word;
}

// Paints the pages from first to last and returns how many were painted. The range is cut to the
// pages that exist, so one that lies outside them paints none and returns 0.
int RenderRptPages(TRptRun& run, RptPageSink& sink, int first, int last, int startNumber,
                   bool withProgress) {
    first = std::max(first, 1);
    last = std::min(last, run.TotalPages());
    if (withProgress) StartRptProgress(std::max(last - first + 1, 0), "보고서를 인쇄중입니다.");
    // Tells DrawPage that a chosen range is being printed, which decides how RPTA05 numbers its
    // sections. Without progress it is 0 and the restart applies.
    run.printRangeFirst_ = withProgress ? first : 0;
    // The pages read the table and its page index once, in order: what they
    // have read is given back now and then, so that a long report's memory
    // stays flat however many pages it has.
    constexpr int kPagesPerDrop = 32;
    int painted = 0;
    for (int page = first; page <= last; ++page) {
        RptCanvas* canvas = sink.BeginPage();
        // A sink that gives no canvas ends the run early; the count returned then covers the pages
        // before it.
        if (!canvas) break;
        // With progress the numbers run on from startNumber: pages 5, 6, 7 with a start of 1 are
        // numbered 1, 2, 3. Without it a page shows its own number.
        run.DrawPage(*canvas, page, withProgress ? startNumber + (page - first) : page);
        sink.EndPage();
        if (++painted % kPagesPerDrop == 0 && run.d_->open) run.d_->table.Engine().DropReadPages();
        // Asked after the page is ended and counted, so a stop by the user leaves no half-finished
        // page.
        if (withProgress && !StepRptProgress(1, page)) break;
    }
    if (withProgress) EndRptProgress();
    run.printRangeFirst_ = 0;
    return painted;
}

// Returns -1 when printing could not start, otherwise the number of pages painted, which is below
// the range asked for when the user stops.
int PrintRptPages(TRptRun& run, RptPrinter& printer, const RptPrintRange& range) {
    if (!printer.Setup(std::max(range.copies, 1), run.layout.orientation)) {
        static const char* priceLists[] = {"RPTA01", "RPTA02", "RPTA03", "RPTA04",
                                           "RPTA05", "RPTA06", "RPTA07", "RPTE03",
                                           "RPTE04", "RPTE06", "RPTQ99"};
        // Both texts say that a printer must be installed and the program started again; the price
        // list reports have a wording of their own.
        const bool priceList = std::find(std::begin(priceLists), std::end(priceLists),
                                         run.layout.reportCode) != std::end(priceLists);
        ShowMessage(MsgKind::Warning,
                    priceList ? "보고서는 프린터Driver가 설정되어 있어야만 사용할 수 있습니다.\r"
                                "프린터 Driver를 설치 후, 프로그램을 재시작해주십시요."
                              : "프린터가 설정되어 있지 않거나,사용할 수 없는 상태입니다.\r"
                                "프린터를 설치 후, 프로그램을 재시작해주십시요.");
        return -1;
    }
    if (!printer.BeginJob()) return -1;
    int painted = 0;
    // An error while painting must still end the print job and take down the progress window
    // before it goes on to the caller.
    try {
        painted =
            RenderRptPages(run, printer, range.firstPage, range.lastPage, range.startNumber, true);
    } catch (...) {
        printer.EndJob();
        EndRptProgress();
        throw;
    }
    printer.EndJob();
    return painted;
}

} // namespace vyn::rpt
