#pragma once
// TFM_ProjectAdd: the registration dialog over TProjectAdd. The caller sets
// a mode through the logic (Logic().SetProjMode ...), shows the dialog
// modally and reads the results from the logic.

#include <QDialog>

#include "projects/projectadd.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace vyn {

class TByteLimitEdit;

class TFM_ProjectAdd : public QDialog {
    Q_OBJECT
public:
    explicit TFM_ProjectAdd(QWidget* parent = nullptr);

    TProjectAdd& Logic() { return logic_; }
    // Caption, help context and the fields by the mode (FormShow).
    void Prepare();

    TByteLimitEdit* C_Edt_ProjCode;
    TByteLimitEdit* C_Edt_ProjPath;
    QToolButton* C_Bbt_ProjPath;
    TByteLimitEdit* C_Edt_ProjDes;
    TByteLimitEdit* C_Edt_ProjCompany;
    QComboBox* C_Cmb_Class;
    QLineEdit* C_Edt_Madb;
    QToolButton* SpeedButton3;
    QLineEdit* C_Edt_Ladb;
    QToolButton* SpeedButton4;
    QComboBox* C_Cmb_ACostMa;
    QComboBox* C_Cmb_ACostLa;
    QComboBox* C_Cmb_ACostEq;
    QComboBox* C_Cmb_PrcDec;
    QComboBox* C_Cmb_CstDec;
    QComboBox* C_Cmb_MokDec;
    QComboBox* C_Cmb_TotAdj;
    QComboBox* C_Cmb_Status;
    QPlainTextEdit* C_Mem_ProjMemo;
    QPushButton* C_Bbt_Ok;
    QPushButton* C_Bbt_Cancel;
    QWidget* C_Pnl_Proj;

    void C_Bbt_OkClick();
    void EditMaterialDb();
    void EditLabourDb();
    void ChooseFolder();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ToFields();
    void FromFields();
    void ShowDbTexts();
    // Everything the fields hold, to tell whether the user changed any.
    QString Typed() const;
    // Esc: 취소, after asking when something was typed.
    void CancelByKey();
    // The keys of the fields (not the memo): Enter and Delete on the price
    // databases, Ctrl+PgDn 확인, Esc 취소, PgDn a combo's list, Enter, Down and
    // Up from field to field. True when the key was used.
    bool KeyDownProc(QWidget* field, QKeyEvent* key);
    // Enter, Down and Up go from field to field, past the "..." buttons.
    void MoveToField(bool forward);

    TProjectAdd logic_;
    QString shownTyped_;
    bool materialDbs_ = false, labourDbs_ = false;
};

// The main window's 프로젝트 정보: -1 when the dialog could not be prepared,
// 0 when nothing changed, 1 when the project changed (newCode: its code).
int ShowProjectInfoDialog(QWidget* parent, const std::string& code, std::string& newCode);

} // namespace vyn
