#pragma once
// TFm_FilterForm: the window in which the find dialog shows what matched,
// as the filtered table in a data-aware grid or as copied rows in a string
// grid; the user marks rows and chooses one. Modal results: 1 a choice or
// "취  소" (the find dialog closes), 6 "뒤  로" or Esc without marks, 2 the
// close box (both keep the find dialog open).

#include "panellayer/filterform.h"

#include <QDialog>
#include <memory>

class QPushButton;

namespace vyn {

class TVQ_DBGrid;
class TVQ_StringGrid;
class TVqCustomGrid;
class TVynTableSource;
class TFindDBGrid;

class TFm_FilterForm : public QDialog {
    Q_OBJECT
public:
    explicit TFm_FilterForm(QWidget* parent = nullptr);
    ~TFm_FilterForm() override;

    bool SetFindFilter(TProjInfo* project, const std::string& kind, const std::string& filter,
                       const std::string& text, bool memo);
    bool SetFindText(TProjInfo* project, const std::string& kind, const std::string& text,
                     const TextScanFields& fields, bool listView);

    bool Chosen() const { return search_.Chosen(); }
    uint32_t ChosenRecNo() const { return search_.ChosenRecNo(); }
    TFindSearch& Search() { return search_; }
    TFindMarks& Marks() { return marks_; }

    TVQ_StringGrid* C_Stg_InSanFilter;
    TVQ_StringGrid* C_Stg_InSanFile1;
    TVQ_DBGrid* C_DBG_Filter1;
    TVQ_DBGrid* C_Dbg_vqFile1;
    QPushButton* C_Btn_Ok;
    QPushButton* C_Btn_Cancel;
    QPushButton* C_Btn_Find;

    // The grid shown (filled first once the window was shown), and the
    // choice on it.
    QWidget* VisibleGrid() {
        if (shown_) FormShow();
        return visible_;
    }
    void Choose();
    // Esc: marks cleared, or the window closes with 6 when there are none.
    void EscapePressed();
    // The keys of the string grids and the data-aware grid, as the user
    // presses them (Space, Shift+Up, Shift+Down, Enter, Esc); true when used.
    bool GridKey(int key, Qt::KeyboardModifiers mods);
    void GridClick(Qt::KeyboardModifiers mods);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Fills and shows the grid of the search's layout (once).
    void FormShow();
    void FillStringGrid(TVQ_StringGrid* grid);
    // The entry of the current row of the visible grid (row or record).
    int64_t CurrentEntry() const;
    void Repaint();

    TFindSearch search_;
    TFindMarks marks_;
    std::unique_ptr<TVynTableSource> source_;
    std::vector<uint32_t> matched_; // the data-aware grid's rows, in order
    QWidget* visible_ = nullptr;
    bool shown_ = false;
    bool filled_ = false; // FormShow ran
};

} // namespace vyn
