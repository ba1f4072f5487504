/*
 * Declares four forms of the same shape, each holding its core's state struct by value. Callers
 * must use Init, FormShow and exec in that order; Done is meaningful afterwards. The controls are
 * plain pointers created in the constructor and owned by the Qt parent, so they must not be
 * deleted by hand.
 */
#pragma once
// The bill panel's small item dialogs, thin forms over their headless
// cores: TFm_SubReplace ("하위코드대치", boq/subreplace.h), TFm_SelfCopy
// ("자신의복제(Duplication)", boq/selfcopy.h), TFM_NaeIlUpdate ("일괄갱신",
// boq/naeilupdate.h) and TFM_SubCopy ("하위코드복사", boq/subcopy.h). Each
// has a plain entry function that prepares, shows it modally and answers
// the done flag.

#include <QDialog>
#include <string>
#include <vector>

#include "boq/naeilupdate.h"
#include "boq/selfcopy.h"
#include "boq/subcopy.h"
#include "boq/subreplace.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vyn {

class TNumberEdit;

// Replaces one child code by another within a chosen scope: Code1 is the present code, Code the
// replacement, and each has a read-only description beside it.
class TFm_SubReplace : public QDialog {
public:
    explicit TFm_SubReplace(QWidget* parent = nullptr);
    // False means the core refused to prepare; the form must then not be shown.
    bool InitSubReplace(TProjInfo& project, int codeClass);
    void FormShow();
    void C_Bbt_OkClick();
    bool Done() const { return state_.done == 1; }

    QLineEdit* C_Edt_Code1;
    QLineEdit* C_Edt_Des1;
    QLineEdit* C_Edt_Code;
    QLineEdit* C_Edt_Des;
    QComboBox* C_Cmb_Dasang;
    QPushButton* C_Bbt_Ok;
    QPushButton* C_Bbt_Cancel;

private:
    void RefreshDes(QLineEdit* code, QLineEdit* des);
    // Its project stays unset until InitSubReplace, and RefreshDes relies on that.
    TSubReplaceState state_;
};

// Copies the current item under a code and project chosen by the user.
class TFm_SelfCopy : public QDialog {
public:
    explicit TFm_SelfCopy(QWidget* parent = nullptr);
    bool InitSelfCopy(TProjInfo& project, int codeClass, const std::string& tableName);
    void FormShow();
    void C_Bbt_OkClick();
    bool Done() const { return state_.done == 1; }

    QComboBox* C_Cmb_Project;
    QLineEdit* C_Edt_Code;
    // Shown, like its label, only for a detail line.
    TNumberEdit* C_Ned_Seq;
    QLabel* C_Lbl_Seq;
    QPushButton* C_Bbt_Ok;
    QPushButton* C_Bbt_Cancel;

private:
    TSelfCopyState state_;
};

// Updates the items in the given key list from another project.
class TFM_NaeIlUpdate : public QDialog {
public:
    explicit TFM_NaeIlUpdate(QWidget* parent = nullptr);
    bool InitNaeIlUpdate(TProjInfo& project, KeyList& keys, int codeClass);
    void FormShow();
    void C_Bbt_OkClick();
    // Independent of the dialog result, since the window closes on a different flag.
    bool Done() const { return state_.done == 1; }

    QComboBox* C_Cmb_Project;
    QPushButton* C_Bbt_Ok;
    QPushButton* C_Bbt_Cancel;

private:
    TNaeIlUpdateState state_;
};

// Copies child codes from another project, for the whole project or only below the given entries.
class TFM_SubCopy : public QDialog {
public:
    explicit TFM_SubCopy(QWidget* parent = nullptr);
    bool InitSubCopy(TProjInfo& project, int codeClass, const std::vector<std::string>& entries);
    void FormShow();
    void C_Bbt_OkClick();
    bool Done() const { return state_.done == 1; }

    QRadioButton* C_Chk_Project;
    QRadioButton* C_Chk_SubCode;
    QComboBox* C_Cmb_Project;
    QPushButton* C_Bbt_Ok;
    QPushButton* C_Bbt_Cancel;
    // Holds all the other controls, buttons included, so that one call can lock the form during a
    // copy.
    QWidget* Panel1;

private:
    TSubCopyState state_;
};

// Entry functions: true when the dialog ran its work (the caller reloads).
bool ShowSubReplace(TProjInfo& project, int codeClass, QWidget* parent = nullptr);
bool ShowSelfCopy(TProjInfo& project, int codeClass, const std::string& tableName,
                  QWidget* parent = nullptr);
bool ShowNaeIlUpdate(TProjInfo& project, KeyList& keys, int codeClass, QWidget* parent = nullptr);
bool ShowSubCopy(TProjInfo& project, int codeClass, const std::vector<std::string>& entries,
                 QWidget* parent = nullptr);

} // namespace vyn
