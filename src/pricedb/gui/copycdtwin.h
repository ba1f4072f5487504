#pragma once
// The material copy-condition dialog ("복사/갱신 조건") and the unit-conversion
// dialog ("단위환산변화") every copy of database materials asks through.

#include <QDialog>

#include "resources/rescopy.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vyn {

class TNumberEdit;

class TFM_MaDbCdt : public QDialog {
    Q_OBJECT
public:
    explicit TFM_MaDbCdt(QWidget* parent = nullptr);

    QGroupBox *C_Pnl_Add, *C_Pnl_Upd;
    QCheckBox *C_Chk_SDes, *C_Chk_SSize, *C_Chk_SPage, *C_Chk_SP1, *C_Chk_SP2, *C_Chk_SP3;
    QCheckBox *C_Chk_UDes, *C_Chk_USize, *C_Chk_UPage, *C_Chk_Up1, *C_Chk_UP2, *C_Chk_UP3;
    QPushButton *C_Bbt_Continue, *C_Bbt_Ok, *C_Bbt_Cancel;

    // Update only: the new-material column is disabled and 계속적용 offered.
    bool InitCopyCondition(bool updateOnly);
    // Only the name, the size and 적용단가#1 can be chosen.
    void LimitToFirstPrice();

    // Answers after the dialog closed.
    bool CdtDone = false;
    bool ContinueAll = false;
    CopyConditions Conditions() const;

    void C_Bbt_OkClick();
    void C_Bbt_ContinueClick();
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TFm_TranUnit : public QDialog {
    Q_OBJECT
public:
    TFm_TranUnit(const std::string& unitA, const std::string& unitB, const std::string& caption,
                 QWidget* parent = nullptr);

    QLabel* Label3;
    TNumberEdit *C_Ned_A, *C_Ned_B;
    QLineEdit *C_Edt_UnitA, *C_Edt_UnitB;
    QPushButton *C_Bbt_Ok, *C_Bbt_Cancel;

    bool TranDone = false;
    double TranValueA = 1, TranValueB = 1;

    void C_Bbt_OkClick();

protected:
    // Up to the previous control, Down and PgDn to the next, from both
    // quantities and both buttons.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs both dialogs: the material condition port of resource copies, the
// condition dialog of the price-database windows and the unit question.
void InstallMaterialCopyDialogs();

} // namespace vyn
