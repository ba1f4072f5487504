#pragma once
// "자재조서": the project's materials with the applied price and the prices,
// pages and details of the compared slots (texts from pricedb/mabook.h).

#include <QDialog>
#include <array>
#include <memory>
#include <string>

#include "pricedb/codemarks.h"

class QLabel;
class QToolButton;

namespace vyn {

class TProjInfo;
class TTableGrid;

class TFM_MaBook : public QDialog {
    Q_OBJECT
public:
    explicit TFM_MaBook(QWidget* parent = nullptr);
    ~TFM_MaBook() override;

    // False when the sheet cannot run (the caller closes it unshown).
    bool SetInit(TProjInfo& project, uint32_t recno);
    void FormShow();
    void MCODEDataChange();
    void C_Sbt_JukClick();
    void C_Sbt_DBCallClick();
    void C_Sbt_CompanyClick();
    void C_Sbt_FindClick();
    void C_Spt_ModeClick(); // browse / edit

    TCodeMarks Marks;
    bool EditMode = false;
    QToolButton *C_Sbt_Juk, *C_Sbt_Company, *C_Sbt_DBCall, *C_Sbt_Find, *C_Sbt_Close;
    QLabel *C_Pnl_Des, *C_Lbl_Juk, *C_Pnl_JukPg, *C_Pnl_SubDsp, *C_Pnl_Comp;
    std::array<QLabel*, 3> C_Pnl_Juk{};
    std::array<QWidget*, 5> C_Pnl_Book{};
    std::array<QLabel*, 5> C_Lbl_T{}, C_Pnl_Pg{}, C_Pnl_CS{}, C_Pnl_IG{}, C_Pnl_ID{}, C_Pnl_Area{};
    std::unique_ptr<TTableGrid> C_Dbg_MaBook;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TProjInfo* project_ = nullptr;
    uint32_t recno_ = 0;
    int slots_ = 0;
};

// The comparison sheet at the material panel's record; true when it changed
// the project (the panel re-reads its window).
bool ShowMaterialBook(QWidget* parent, TProjInfo& project, uint32_t recno);

} // namespace vyn
