#pragma once
// TFm_RptSubjAdd ("인쇄형식"): the print-format editor over the option
// dialog's working memo. Column and record-line items (TSubjPanel) in three
// strips are moved, excluded and resized by mouse; the item box, the page
// settings and the labels edit the rest; "저장" writes the memo into the
// working catalogue, "보고서정보 초기화" starts again from the delivered one.

#include <QDialog>
#include <QLabel>
#include <array>
#include <string>
#include <vector>

#include "reports/framework/rptsubjedit.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vyn {
class TNumberEdit;
}

namespace vyn::rpt {

class Tfm_RptOption;
class TFm_RptSubjAdd;
class TvqColorComboBox;

// One item of a strip: carries the item number, shows the caption and takes
// the mouse (drag to move, the right edge to resize).
class TSubjPanel : public QLabel {
public:
    TSubjPanel(TFm_RptSubjAdd* editor, int item, QWidget* parent);
    const int Item;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool NearRightEdge(int x) const;
    TFm_RptSubjAdd* editor_;
    QPoint press_;
    bool pressed_ = false, dragging_ = false, resizing_ = false;
};

class TFm_RptSubjAdd : public QDialog {
public:
    explicit TFm_RptSubjAdd(Tfm_RptOption& option, QWidget* parent = nullptr);

    // Fills the editor from the option dialog's memo.
    void SetInfo();
    RptSubjLayout Layout;
    std::vector<TSubjPanel*> Panels; // by item number
    bool Changed() const { return changed_; }
    int Current() const { return current_; }

    void SelectItem(int item);
    // A drop of `item` on `target` (an item, or -1 for the strip's empty
    // part): false after the refusal's message.
    bool DropItem(int item, SubjStrip to, int target);
    // A dragged width in pixels (below 10: 13 pixels and the warning).
    void ResizeItem(int item, int pixels);
    // The strip under a point of the editor and the item there (-1 none).
    bool StripAt(const QPoint& pos, SubjStrip& strip, int& target) const;

    void c_spb_SaveClick();
    void c_spb_NewClick();
    void c_spb_expendClick();
    void c_spb_closeClick();

    QComboBox *c_cbx_RptType, *c_cbx_Direction;
    QCheckBox* c_ckb_FixFloat;
    TNumberEdit* c_nbt_LineNum;
    QToolButton *c_spb_Font, *c_spb_TitleFont1;
    QLineEdit *c_edt_label1, *c_edt_Label2;
    std::array<QComboBox*, 4> c_cbx_Label{}; // title, comment, page number, company
    QComboBox* combobox5;                    // page-number style
    QFrame *c_pnl_Main, *c_pnl_Exp, *c_pnl_Row, *c_pnl_SubjInfo;
    QLabel *c_lbl_Main, *c_lbl_Exp, *c_lbl_PanelInfo, *c_lbl_OverPrintScope;
    QLineEdit* c_Edt_subjTitle;
    TNumberEdit* c_Ned_SubjWidth;
    QComboBox* c_cbx_OutPut;
    QCheckBox *c_cbx_Blank, *c_Cbx_BoldFont;
    TvqColorComboBox* c_cbx_Color;
    QLabel* Lbl_RptD11Option;
    TvqColorComboBox* Ccb_RptD11Option;
    QPushButton *c_spb_close, *c_spb_Save, *c_spb_expend, *c_spb_New;

    // Width of the printed and record-line strips in pixels.
    static constexpr int kStripWidth = 660;

    // Esc: as "종료(Esc)".
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    // Enter moves to the next control.
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Build();
    void MakePanels();
    void Arrange();
    void ShowItemInfo();
    void Paint(int item);
    void MarkChanged() { changed_ = true; }
    void LabelChosen(int label, int index);
    QString Caption(const TSubjItem& item) const;
    std::string Marker(const TSubjItem& item) const;
    std::string StageProject(const TSubjItem& item) const;
    std::string& Memo();

    Tfm_RptOption& option_;
    bool changed_ = false, filling_ = false, closing_ = false;
    int current_ = -1;
    std::array<int, 4> labelPos_{};
};

// The option dialog's "인쇄형식": refused (false) when the layout does not
// allow the editor (USEROPT part 2 "0"); else the editor, modal.
bool OpenRptSubjEditor(Tfm_RptOption& option);

} // namespace vyn::rpt
