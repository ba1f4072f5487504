#pragma once
// The cover sheet's options dialog (Tfm_RptCover, "보고서 표지옵션") and the
// approval sheet's editor (TFM_Gabji, "갑 지 보 고 서"), their report entries
// RunRptZ01 / RunRptZ02, and the one-page preview both open.

#include <QDialog>
#include <QImage>
#include <array>
#include <functional>
#include <string>

#include "reports/framework/rptcover.h"
#include "reports/framework/rptgabji.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace vyn {
class TNumberEdit;
}

namespace vyn::rpt {

class RptCanvas;

using CanvasPagePainter = std::function<void(RptCanvas& canvas)>;
// The page as an image of the whole A4 sheet at `dotsPerInch`.
QImage DrawCanvasPageImage(bool landscape, const CanvasPagePainter& paint,
                           double dotsPerInch = 80.0);
// The preview of one page without a report table; prints to the default
// printer or, without one or with "PDF로 저장", to a PDF file.
void PreviewCanvasPage(QWidget* parent, bool landscape, const CanvasPagePainter& paint);
// Runs `paint` on a canvas that measures texts as the printed page does and
// draws nothing, for what a painter answers about its page.
void MeasureCanvasPage(const CanvasPagePainter& paint);
// The logo's size in pixels through Qt's image reader; false when unreadable.
bool ReadCoverLogoSize(const std::string& pathCp949, int& width, int& height);

// Controls the cover and approval dialogs share: a margin edit (-50..50),
// the orientation choice ("종", "횡"), a font button; and a font button's
// click: the memo's FONT<tag> edited in the report (or approval) font dialog.
TNumberEdit* RptMarginEdit(QWidget* parent, int value = 5);
QComboBox* RptOrientCombo(QWidget* parent);
QToolButton* RptFontButton(QWidget* parent);
void EditMemoFont(QWidget* parent, std::string& memo, int tag, bool approval);

class Tfm_RptCover : public QDialog {
public:
    explicit Tfm_RptCover(QWidget* parent = nullptr);
    // Keeps the references and fills the dialog from them.
    void SetupCover(TCoverSettings& settings, std::string& memo);
    // The dialog back into the references.
    void save();

    QLineEdit *s_edt_ProjName, *s_edt_RptName, *s_edt_SubName, *s_edt_CompanyName, *c_edt_ComLogo;
    QRadioButton *RadioButton1, *RadioButton2;
    QToolButton *c_spb_ProjFont, *c_spb_RptFont, *c_spb_SubFont, *c_spb_ComFont, *c_spb_LogoDir;
    TNumberEdit *c_Ned_TopSpace, *c_Ned_LeftSpace;
    QComboBox* c_cbx_Orient;
    QCheckBox* c_ckb_OutLine;
    QPushButton *Button1, *Button2;

    void RadioButton1Click();
    void RadioButton2Click();
    void c_spb_ProjFontShareClick(int tag);
    void c_spb_LogoDirClick();

private:
    TCoverSettings* settings_ = nullptr;
    std::string* memo_ = nullptr;
};

// The cover: the dialog over the RPTZ01 memo of the work folder's
// catalogue, stored whichever button closed it, then the preview after
// "작  성". `preview` (tests) replaces the preview window.
void RunRptZ01(
    QWidget* parent = nullptr, const std::string& workDir = {},
    const std::function<void(const TCoverSettings&, const std::string& memo)>& preview = {});

class TFM_Gabji : public QDialog {
public:
    explicit TFM_Gabji(const std::string& workDir, QWidget* parent = nullptr);
    void SetupGabji(TApprovalSettings& settings, std::string& memo);
    void LoadGabJiInfo();
    void SaveGabJiInfo();

    // The cells: odd ones name cells, Panel2/4/6/8 title cells of three labels.
    std::array<QFrame*, 9> Panels{};
    std::array<std::array<QLabel*, 3>, 4> TitleLabels{};
    std::array<QLabel*, 9> NameLabels{}; // the text of name cells (nullptr for titles)
    QFrame* HeaderPnl;
    QLabel* ErrLabel;
    QLineEdit* Edit1;
    std::array<QCheckBox*, 4> CheckBoxes{};
    std::array<QLineEdit*, 4> Edits{};
    std::array<TNumberEdit*, 4> Lines{};
    QCheckBox* CheckBox5;
    QPlainTextEdit* Editor;
    TNumberEdit *c_Ned_TopSpace, *c_Ned_LeftSpace;
    QComboBox* c_cbx_Orient;
    QToolButton *SpeedButton3, *SpeedButton4, *SpeedButton5;
    std::array<QToolButton*, 6> FontButtons{};

    // Cell widths in pixels (the strip's drag sets them).
    std::array<int, 9> Widths{};
    void SelectCell(int index);
    int SelectedCell() const { return selected_; }
    // Enter in Edit1: the text into the selected cell.
    void Edit1KeyPress();
    // Sets a cell's width (below 20 refused with the message).
    bool SetCellWidth(int index, int width);
    void c_spb_expendClick();
    void c_spb_ProjFontClick(int tag);
    void ToolButton5Click();
    void c_spb_closeClick();
    // What "보고서작성" hands the painter.
    TApprovalPage Page;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutCells();
    int StripWidth() const;
    // A title cell's labels joined, without blanks (as stored).
    std::string TitleText(int cell) const;
    void SetTitle(int cell, const std::array<std::string, 3>& labels);
    std::string workDir_;
    TApprovalSettings* settings_ = nullptr;
    std::string* memo_ = nullptr;
    int selected_ = -1;
    int dragging_ = -1;
};

// The approval sheet: the editor over the RPTZ02 memo and GabJiInfo.INI,
// opened with landscape chosen whatever the memo holds, stored in every
// case, then the preview after "보고서작성".
void RunRptZ02(QWidget* parent = nullptr, const std::string& workDir = {},
               const std::function<void(const TApprovalPage&, const TApprovalSettings&,
                                        const std::string& memo)>& preview = {});

} // namespace vyn::rpt
