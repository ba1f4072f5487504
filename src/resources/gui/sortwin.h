#pragma once
// The sort view window: not modal, on top, one at a time, over a SortView
// snapshot. Enter or a double-click jumps to the row's code through the
// error-jump handler; Alt+X and Esc close it.

#include <QDialog>
#include <memory>

#include "resources/sortview.h"

class QComboBox;
class QToolButton;

namespace vyn {

class TVQ_DBGrid;
class TVynTableSource;

class TFm_Sort : public QDialog {
    Q_OBJECT
public:
    explicit TFm_Sort(QWidget* parent = nullptr);
    ~TFm_Sort() override;

    // Prepares the work table; false: the view must not open.
    bool InitSort(TProjInfo& project, int codeClass);
    // Caption, items and the grid of the class; false when the work table
    // cannot be opened.
    bool FormShow();

    QComboBox* C_Cmb_Gubun;   // 방법
    QComboBox* C_Cmb_Daesang; // 대상
    TVQ_DBGrid* C_Dbg_Sort;   // plain
    TVQ_DBGrid* C_Dbg_IlSort; // numbered
    QToolButton* SpeedButton5;

    void C_Cmb_GubunChange(int item);
    void C_Cmb_DaesangChange(int item);
    void Jump();
    TVQ_DBGrid* VisibleGrid() const;
    SortView& View() { return view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refill();

    SortView view_;
    std::unique_ptr<TVynTableSource> source_;
    bool syncing_ = false;
};

// Closes an open view, then opens one for the class; nullptr (and no window)
// when its work table cannot be made or opened.
TFm_Sort* OpenSortView(TProjInfo& project, int codeClass, QWidget* parent = nullptr);
// The open view, else nullptr.
TFm_Sort* SortViewWindow();

} // namespace vyn
