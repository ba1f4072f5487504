#pragma once
// Where the program's report pages go: page images (what the preview shows),
// the printer through Qt PrintSupport, and PDF files (the Linux form of
// printing to a file). Pages are streamed: one page is painted and released
// before the next.

#include <QImage>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "reports/framework/rptengine.h"

class QPdfWriter;
class QPrinter;
class QWidget;

namespace vyn::rpt {

// The page as an image of the whole A4 sheet at `dotsPerInch`, white, with a
// border around the sheet (the preview's page).
QImage DrawRptPageToMetafile(TRptRun& run, int page, double dotsPerInch = 80.0);

// Writes pages first..last (0: the last page) to a PDF file; false (after a
// Korean message) when the fonts are missing or the file cannot be written.
bool SaveRptPdf(TRptRun& run, const QString& path, int first = 1, int last = 0,
                bool withProgress = false);

// Writes `pages` A4 pages (portrait unless `landscape`) that `draw` paints
// (page 1..pages) to a PDF file, for lists printed without a report table;
// false (after a Korean message) as SaveRptPdf.
bool SaveCanvasPdf(const QString& path, int pages,
                   const std::function<void(RptCanvas& canvas, int page)>& draw,
                   bool landscape = false);

// Writes the A4 pages (portrait unless `landscape`) `paint` streams onto the
// sink (one page painted and released before the next) to a PDF file; false
// (after a Korean message) as SaveRptPdf.
bool SavePagesPdf(const QString& path, const std::function<void(RptPageSink& sink)>& paint,
                  bool landscape = false);

// A PDF file as the user keeps it: the pages made on `Writer()` (A4, the
// orientation given, no margins, at `dotsPerInch`) go into a file beside it
// (`AsideFile`), and `Place` puts that in place whole (synced, renamed over
// the file the user had), so a cut leaves the earlier PDF or the new one,
// never part of one.
class RptPdfFile {
public:
    RptPdfFile(const QString& path, bool landscape, int dotsPerInch);
    ~RptPdfFile();
    RptPdfFile(const RptPdfFile&) = delete;
    RptPdfFile& operator=(const RptPdfFile&) = delete;
    QPdfWriter& Writer();
    // After the painter has ended: true when the file stands whole; false
    // after the Korean message naming the path and the reason.
    bool Place(bool painted);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Prints a list straight from its pages, as every direct list does: on the
// printer the user picks in the print dialog (which also offers a PDF file),
// or, with no printer installed, into a PDF file chosen after a notice
// (`pdfFolder` and `pdfName` offered). `paint` streams the A4 pages
// ('P' portrait, 'L' landscape) onto the sink. False when cancelled or
// nothing could be printed.
bool PrintPagesWithDialog(QWidget* parent, char orientation, const std::filesystem::path& pdfFolder,
                          const std::string& pdfName,
                          const std::function<void(RptPageSink& sink)>& paint);

// Writes every page as an image file; `pattern` holds one printf-style
// number ("OUT-%03d.png"). Returns the number of files written.
int SaveRptPageImages(TRptRun& run, const QString& pattern, double dotsPerInch = 150.0);

// The printer as the engine drives it: full-page mode, so the page sits
// at the paper's edges exactly as previewed.
class QtRptPrinter : public RptPrinter {
public:
    explicit QtRptPrinter(QPrinter& printer);
    ~QtRptPrinter() override;
    bool Setup(int copies, char orientation) override;
    bool BeginJob() override;
    void EndJob() override;
    RptCanvas* BeginPage() override;
    void EndPage() override;

private:
    struct Impl;
    Impl* d_;
};

// A printer set to print into a PDF file (the print dialog's "print to
// file", or a PDF the program chose) writes it as every PDF is written: the
// file is checked first (`FileWriteProblem`), the printer writes beside it
// (`AsideFile`) and `Place` renames it over the file whole. A printer that
// prints on paper is left as it is.
class PrinterPdfFile {
public:
    explicit PrinterPdfFile(QPrinter& printer);
    ~PrinterPdfFile();
    PrinterPdfFile(const PrinterPdfFile&) = delete;
    PrinterPdfFile& operator=(const PrinterPdfFile&) = delete;
    // False, after the Korean message naming the path and the reason, when
    // the PDF file cannot be written there; nothing is then printed.
    bool Ready() const;
    // After the printer's painter has ended: true when printed on paper or
    // the PDF stands whole; false after the Korean message.
    bool Place(bool printed);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Asks with the Korean print dialog for the printer, range and copies and
// prints (`PrintRptOn`); false when cancelled or nothing was printed.
bool PrintRptWithDialog(TRptRun& run, QWidget* parent, int startNumber = 1);
// Prints the pages of `range` on `printer` as the print dialog left it, a
// PDF file through `PrinterPdfFile`; false when nothing was printed.
bool PrintRptOn(TRptRun& run, QPrinter& printer, const RptPrintRange& range);
// The pages `paint` streams, on `printer` as the print dialog left it
// ('P' portrait, 'L' landscape), a PDF file through `PrinterPdfFile`;
// false when nothing could be printed.
bool PrintPagesOn(QPrinter& printer, char orientation,
                  const std::function<void(RptPageSink& sink)>& paint);

} // namespace vyn::rpt
