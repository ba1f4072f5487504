#pragma once
// The page engine: paints a report table under its layout, one page at a
// time, onto any RptCanvas. A run (TRptRun) holds the parsed layout, the open
// report table and its page index; pages are reached by a soft seek on the
// tag F_PAGE (str(F_PAGE,5)) built when the pages are opened and dropped
// with its .CDX file when they are closed. The same page comes out on a
// page image, the printer and PDF: the engine never sees device offsets.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "reports/framework/rptcanvas.h"
#include "reports/framework/rptlayout.h"
#include "reports/framework/rptlib.h"

namespace vyn {
class TVynTable;
}

namespace vyn::rpt {

// Where rendered pages go: a page image, the printer, a PDF file.
class RptPageSink {
public:
    virtual ~RptPageSink() = default;
    // Starts a page and gives its canvas; nullptr stops the rendering.
    virtual RptCanvas* BeginPage() = 0;
    virtual void EndPage() = 0;
};

// The printer as the engine drives it.
class RptPrinter : public RptPageSink {
public:
    // Copies and orientation ('P' or 'L'); false when no usable printer.
    virtual bool Setup(int copies, char orientation) = 0;
    virtual bool BeginJob() = 0;
    // Always called after BeginJob succeeded, whatever happened since.
    virtual void EndJob() = 0;
};

// What the preview collected for printing.
struct RptPrintRange {
    int firstPage = 1;
    int lastPage = 1;
    int startNumber = 1;
    int copies = 1;
};

// The first record of every page, noted by a builder as it appends the
// report table's rows: with every row noted, in page order, the pages are
// found without building an index on the table.
class RptPageStarts {
public:
    // Row `record` appended on `page` (0: written without a page).
    void Note(int page, uint32_t record);
    // True when rows 1 to `records` were all noted, their pages in order.
    bool Cover(uint32_t records) const { return inOrder_ && rows_ == records; }
    const std::vector<std::pair<int, uint32_t>>& Starts() const { return starts_; }

private:
    std::vector<std::pair<int, uint32_t>> starts_;
    uint32_t rows_ = 0;
    bool inOrder_ = true;
};

class TRptRun {
public:
    TRptRun();
    ~TRptRun();
    TRptRun(const TRptRun&) = delete;
    TRptRun& operator=(const TRptRun&) = delete;

    RptPageLayout layout;
    // RPTA03: text of a supplier price column (F_CS...); unset prints nothing.
    std::function<std::string(double)> supplierPriceText;
    // A report that paints its own pages (frame, titles and body) in place
    // of the engine's; DrawPage calls it with the page and the number printed
    // on it. Unset: the engine paints.
    std::function<void(TRptRun& run, RptCanvas& canvas, int page, int printedNumber)> pagePainter;

    // Set by a builder that noted the rows it wrote (and deleted none): when
    // they cover the table in page order, no index file is made.
    const RptPageStarts* knownPages = nullptr;

    // Opens the report table `folder`/`fileName`.DBF, reads its layout from
    // F_INIT of the first record when `layout.memo` is empty, builds the page
    // index and counts the pages. False (after "보고서화일이 사용중이거나
    // 사용할 수 없는 보고서입니다.") when the table cannot be opened or indexed.
    bool OpenPages(const std::string& folder, const std::string& fileName);
    // The page index's soft seek: true when `page` has records, the table on
    // its first; otherwise on the next page's first record or at the end.
    bool SoftSeekPage(int page);
    // Natural order, table closed, page index file deleted.
    void ClosePages();
    bool IsOpen() const;
    TVynTable& Table();

    // Takes layout.options again (band height) and recomputes the geometry;
    // for report entries that set options after opening the pages.
    void Relayout();
    const RptPageGeometry& Geometry() const { return geometry_; }
    int TotalPages() const { return layout.totalPages; }

    // Paints page `page` with the number `printedNumber` on it (the page
    // itself in the preview).
    void DrawPage(RptCanvas& canvas, int page, int printedNumber);
    void DrawPage(RptCanvas& canvas, int page) { DrawPage(canvas, page, page); }

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    RptPageGeometry geometry_;
    int pageBeforeSections_ = 0; // RPTA05 numbering
    int printRangeFirst_ = 0;    // first page of the range being printed; 0 in the preview
    friend struct PageWriter;
    friend int RenderRptPages(TRptRun&, RptPageSink&, int, int, int, bool);
    friend const RptFont& RptBodyFont(const TRptRun&);
    friend const RptFont& RptTitleFont(const TRptRun&);
    friend std::vector<RptPlacedLabel> DrawRptPageLabels(TRptRun&, RptCanvas&, int, int, bool,
                                                         const std::vector<RptPageLabel>&);
};

// For page painters: the fonts of FONT and TITLEFONT of the open run.
const RptFont& RptBodyFont(const TRptRun& run);
const RptFont& RptTitleFont(const TRptRun& run);
// The four page labels (title, comment, page number, company) at their
// OPTIONSET positions, none meeting another (PlaceRptLabels); a
// right-aligned label gets a trailing blank when `rightBlank`. `besides`:
// texts of the painter's own placed with them, after the title (each with
// its `within` part of a band), so that the labels after them make room.
// Answers the labels as placed: the title, `besides`, the page number, the
// company, the comment.
std::vector<RptPlacedLabel> DrawRptPageLabels(TRptRun& run, RptCanvas& canvas, int page,
                                              int printedNumber, bool rightBlank = true,
                                              const std::vector<RptPageLabel>& besides = {});
// A placed label's lines: as Text where it fits, narrowed into its room
// where it does not.
void DrawRptLabel(RptCanvas& canvas, const RptPlacedLabel& label);
// The report table on the first record of `page` (page index order); false
// when the page holds none.
bool SeekRptPage(TRptRun& run, int page);

// Decimals of a number column: "D" price, "G" amount, anything else 0.
int GetRptFormatDecimals(const RptDecimals& decimals, char numberKind);

// Writes the memo into F_INIT of the table's first record and writes the
// table out (flushed and synced): false when it holds no record. A write or
// sync that fails raises RptWriteFailure (see GuardRptWrites).
bool StoreRptLayout(TVynTable& table, const std::string& memo);

// Paints pages first..last into the sink, one at a time, their numbers
// counting from startNumber. With progress the report progress window shows
// "보고서를 인쇄중입니다." and a cancel stops after the current page. Returns
// the number of pages painted.
int RenderRptPages(TRptRun& run, RptPageSink& sink, int first, int last, int startNumber,
                   bool withProgress);

// Sets copies and orientation, starts the job, renders the range with
// progress and ends the job in every case. Without a usable printer the
// report's printer message is shown and nothing printed (-1).
int PrintRptPages(TRptRun& run, RptPrinter& printer, const RptPrintRange& range);

// The text of the comment label of the page.
std::string GetRptDescription(TRptRun& run, int page);

} // namespace vyn::rpt
