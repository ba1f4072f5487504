#pragma once
// The copy-condition dialog of labour and expense copies ("LADB", "EQDB"):
// which fields a copy writes for new codes and for codes the target has.
// Its answers go to DbCdt (resources/rescopy.h).

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace vyn {

struct CopyConditions;

class TFM_DbCdt : public QDialog {
    Q_OBJECT
public:
    explicit TFM_DbCdt(QWidget* parent = nullptr);

    QGroupBox* C_Pnl_Add;
    QGroupBox* C_Pnl_Upd;
    QCheckBox *C_Chk_SDes, *C_Chk_SSize, *C_Chk_SP1, *C_Chk_SP2, *C_Chk_SP3;
    QCheckBox *C_Chk_UDes, *C_Chk_USize, *C_Chk_Up1, *C_Chk_UP2, *C_Chk_UP3;
    QPushButton* C_Bbt_Continue;
    QPushButton* C_Bbt_Ok;
    QPushButton* C_Bbt_Cancel;

    // Captions, the update-only state and 계속적용 from DbCdt; Done cleared.
    void FormShow();
    void C_Bbt_OkClick();
    void C_Bbt_ContinueClick();
    void C_Bbt_CancelClick();
    void reject() override;

private:
    struct CopyConditions Boxes() const;
};

// Installs the dialog as the copies' condition dialog (shown modally).
void InstallCopyConditionDialog();

} // namespace vyn
