#pragma once
// The take-off code dialogs: the bulk update TFM_SurangIlUpdate ("수량산출
// 일괄갱신") and the named-quantity picker TFM_QCodeCall ("수량산출 변수
// 불러오기"), thin forms over quantity/qcodeops.h, with the plain entry
// functions the take-off panel, the take-off editor and the bill panel call.

#include <QDialog>
#include <string>

#include "quantity/qcodeops.h"

class QComboBox;
class QPushButton;
class QTableWidget;

namespace vyn {

class TFM_SurangIlUpdate : public QDialog {
public:
    explicit TFM_SurangIlUpdate(QWidget* parent = nullptr);
    // The project to update and its codes; false after its warning.
    bool SetInit(TProjInfo& project, const KeyList& codes);
    void FormShow();
    void C_Bbt_OkClick();
    bool Done() const { return state_.done; }

    QComboBox* C_Cmb_Project;
    QPushButton* C_Bbt_Ok;
    QPushButton* C_Bbt_Cancel;

private:
    TSurangIlUpdateState state_;
};

class TFM_QCodeCall : public QDialog {
public:
    explicit TFM_QCodeCall(QWidget* parent = nullptr);
    // Reads the code's named quantities into the grid; false after its
    // warning when there are none to show.
    bool LoadVariables(TProjInfo& project, const std::string& code);
    // Double click or Enter: the current row becomes the result.
    void C_Sgd_QCodeDblClick();
    bool Done() const { return state_.done; }
    const std::string& Result() const { return state_.result; }

    QTableWidget* C_Sgd_QCode;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TQCodeCallState state_;
};

// Entry functions, each modal over `parent` (nullptr: the active window).
// The bulk update of the selected codes: true when it ran (reload).
bool ShowSurangIlUpdate(TProjInfo& project, const KeyList& keys, QWidget* parent = nullptr);
// The picker: true and chosen = "CODE.NAME" when a line was chosen.
bool PickTakeOffQuantity(TProjInfo& project, const std::string& code, std::string& chosen,
                         QWidget* parent = nullptr);
// The child-code copy dialog for take-off codes: true when it reports done.
bool ShowTakeOffSubCopy(TProjInfo& project, const KeyList& codes, QWidget* parent = nullptr);

// Fills TakeOffOps() (quantity/qcodes.h), the take-off panel's port, with
// the operations above and those of quantity/qcodeops.h.
void InstallTakeOffOps();

} // namespace vyn
