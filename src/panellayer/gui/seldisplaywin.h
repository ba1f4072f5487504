#pragma once
// TFM_SelDisplay: the list-selection dialog ("목록선택"). The caller sets
// SelProject, SelKind and SelCodeList (panellayer/seldisplay.h),
// shows it modally and reads SelDone and its flags.

#include "panellayer/seldisplay.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace vyn {

class ComboKeyFilter;

class TFM_SelDisplay : public QDialog {
    Q_OBJECT
public:
    explicit TFM_SelDisplay(QWidget* parent = nullptr);

    QTabWidget* C_PCl_Find;
    QWidget* C_TSh_Pg1;
    QWidget* C_TSh_Pg2;
    QRadioButton* C_Rbt_All;
    QCheckBox* C_Ckb_Ho;
    QCheckBox* C_Ckb_San;
    QLabel* C_Lbl_Pg2;
    QToolButton* C_Spt_Chmjo;
    QLineEdit* C_Edt_MacSel;
    QPushButton* C_Bbt_Ok;
    QPushButton* C_Bbt_Cancel;

    void C_Bbt_OkClick();
    void C_Bbt_CancelClick();
    void C_Spt_ChmjoClick();
    TSelDisplayModel& Model() { return model_; }

    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    void ShowSwitches();
    void KeyAnswer(QWidget* control, int answer);

    TSelDisplayModel model_;
    ComboKeyFilter* keys_ = nullptr;
    bool shown_ = false;
    bool syncing_ = false;
};

} // namespace vyn
