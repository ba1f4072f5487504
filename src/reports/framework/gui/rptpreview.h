#pragma once
// TFM_Preview ("미리보기"): one page of a report at a time as an image of
// the sheet at 80 units per inch times the zoom; zoom, page moves, the print
// range with its start number and copies, the value search (F4), printing
// and "PDF로 저장". It paints nothing itself: its opener hands it the page
// painter (OnDrawPage) and the printer (OnPrintPages), which read the range
// from Range().

#include <QDialog>
#include <QImage>
#include <filesystem>
#include <functional>
#include <string>

#include "reports/framework/rptpreviewrules.h"

class QLabel;
class QScrollArea;
class QToolButton;

namespace vyn {
class TNumberEdit;
class TVynTable;
} // namespace vyn

namespace vyn::rpt {

class TRptRun;
class PreviewPage;

class TFM_Preview : public QDialog {
public:
    explicit TFM_Preview(QWidget* parent = nullptr);

    // Pages first..total; the report table (nullptr for pages without one:
    // no value search) and the page shown first.
    void SetReport(int firstPage, int totalPages, TVynTable* table, const std::string& memo,
                   int currentPage);
    void SetPageRange(int first, int total, int current);

    bool Landscape = false;
    std::function<QImage(int page)> OnDrawPage;
    // Prints Range(); pdfPath empty: the printer (or, without one, a PDF the
    // user names).
    std::function<void(const PreviewRange& range, const QString& pdfPath)> OnPrintPages;

    int Zoom = 100;
    int CurrentPage = 0;
    int SearchItemIndex = 0;
    std::string SearchText;
    bool SearchFromCurrent = true;

    const PreviewRange& Range() const { return range_; }

    // Where "PDF로 저장" proposes the file: the report's project folder and
    // name; empty folder: the work folder.
    std::filesystem::path PdfFolder;
    std::string PdfName = "report.pdf";

    // The commands (buttons and keys).
    void ZoomIn();
    void ZoomOut();
    void ZoomFit();
    void ZoomWidth();
    void GoToPage(int page);
    void NextPage();
    void PriorPage();
    void FirstPage();
    void LastPage();
    void PrintPages();
    void SavePdf();
    void Search();

    QToolButton *C_SBT_Close, *C_SBT_PRN, *C_SBT_FIT, *C_SBT_WIDTH, *C_SBT_ZoomIn, *C_SBT_ZoomOut,
        *C_SBT_First, *C_SBT_Prior, *C_SBT_Next, *C_SBT_Last, *c_spb_search, *c_spb_Pdf;
    TNumberEdit *C_EDT_START, *C_EDT_END, *c_ned_PageStart, *c_Ned_PrintPageNum, *C_EDT_CopyCount;
    QLabel *C_LBL_Page, *C_LBL_TotPage;
    QScrollArea* C_Scb_Scroller;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPage(int page);
    void Repaint();
    void UpdateNav();
    void ReadRangeEdits();
    void WriteRangeEdits();

    PreviewRange range_;
    TVynTable* table_ = nullptr;
    std::string memo_;
    QImage image_;
    PreviewPage* page_ = nullptr;
    bool syncing_ = false;
};

// The folder a report's PDF is proposed in: the project's folder that
// holds the report table's Report folder (the work folder without a table).
std::filesystem::path RptPdfFolder(TRptRun& run);
// Its file name: the report table's name with ".pdf".
std::string RptPdfName(TRptRun& run);

// Shows an opened run in the preview, modal; the program's previewer.
bool PreviewRptRun(TRptRun& run, QWidget* parent = nullptr);
// Prints pages of the run: to the default printer, or, when none is
// installed, to a PDF file the user names (the Linux form of the refusal).
// pdfPath non-empty: to that PDF file.
bool PrintRptRange(TRptRun& run, const PreviewRange& range, const QString& pdfPath,
                   QWidget* parent);
// Makes PreviewRptRun the report previewer (start-up).
void InstallRptPreview();

} // namespace vyn::rpt
