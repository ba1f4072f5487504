#pragma once
// "자재 DB 호출": the material price database and the facility-material
// catalogue browsed by class, the compared book prices of the current row,
// marks and the copy/update command (pricedb/madbcopy.h holds the logic).

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pricedb/madbcopy.h"

class QLabel;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace vyn {

class TTableGrid;
class TVQ_DBGrid;

// Paints the red bar of marked rows at the grid's left edge.
void MarkRows(TVQ_DBGrid* grid, std::function<bool(const std::string& code)> marked,
              int codeColumn = 0);

class TFM_MaDb : public QDialog {
    Q_OBJECT
public:
    explicit TFM_MaDb(QWidget* parent = nullptr);
    ~TFM_MaDb() override;

    // Prepares the window; false when it cannot run (the caller closes it).
    bool InitMaterialDb(TProjInfo& project, const std::vector<std::string>& selected, bool jlme);
    bool Changed() const { return s.changed; }

    void PageControl1Change();
    void TreeChanged(QTreeWidgetItem* node);
    void Change(int row);     // 다음분류, Enter, double click
    void C_Sbt_LeftClick();   // 이전분류
    void C_Sbt_CopyClick();   // 복사/갱신
    void C_Sbt_ChUnitClick(); // 단위변환
    void Search();            // 찾기
    void SetUpdate(int n, const char* direction);
    void DspCrMst(); // the book strip of the current row

    TMaDbSession s;
    QToolButton *C_Sbt_Exit, *C_Sbt_Find, *C_Sbt_Copy, *C_Sbt_ChUnit, *C_Sbt_Prev, *C_Sbt_Next;
    QToolButton *C_Sbt_Left, *C_Sbt_Right;
    QLabel *C_Pnl_Des, *C_Pnl_Path, *Label3, *C_Pnl_UpdateDes, *C_Pnl_TF, *C_Lbl_Juk;
    QWidget* C_Pnl_UpDate;
    QTabWidget* PageControl1;
    QTreeWidget *TreeView1, *C_Trv_Class;
    QStackedWidget* Right;
    QTableWidget* C_Sgd_Class;
    QWidget* C_Pnl_Cost;
    QStackedWidget* GridStack;
    std::unique_ptr<TTableGrid> CostGrid, SiGrid;
    std::array<QWidget*, 5> C_Pbl_Book{};
    std::array<QLabel*, 5> C_Pnl_T{}, C_Lbl_P{}, C_Lbl_Pc{};

    // Closing in update mode reports a change (the caller reloads its rows).
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ShowUpdateStrip();            // the target line, its status, 이전/다음대상
    void ShowTarget(TMaDbShown shown); // the strip and where SetUpdate put the window
    void ShowRows(const std::vector<TClassRow>& rows);
    void ShowClassPanel();
    void ShowPricePanel(TVynTable* grid);
    void UpdateUnitColumns();
    TVQ_DBGrid* CurrentGrid() const;
    void Reload();
    std::vector<TClassRow> rows_;
    TClassNode facility_, material_;
    std::string lastWord_;
};

// The material price database window for the caller's selected codes; true
// when it wrote into the project (the caller re-reads its rows).
bool InitMaterialDb(QWidget* parent, TProjInfo& project, const std::vector<std::string>& selected,
                    bool jlme);

} // namespace vyn
