#pragma once
// The windows of a project's global variables: the list TFM_SanVar
// ("프로젝트 전역변수"), the entry dialog TFM_VarInput ("전역변수입력") and the
// copy dialog TFM_GlobalCopy ("전역변수복사"), thin forms over
// quantity/sanvar.h. OpenGlobalVariables is the main window's hook.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "quantity/sanvar.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace vyn {

class TByteLimitEdit;
class TNumberEdit;
class TVQ_DBGrid;
class TVynTableSource;

class TFM_VarInput : public QDialog {
public:
    explicit TFM_VarInput(QWidget* parent = nullptr);
    // Fills the dialog for a modification (type 'N' or 'S').
    void SetValues(const std::string& name, const std::string& text, char type, double number,
                   const std::string& description);
    // Checks the input (the first failure: its message, focus on the name)
    // and, when it passes, sets the result and closes.
    void C_Bbt_SaveClick();
    void C_Bbt_CancelClick();
    bool Done() const { return done_; }
    const TSanVarValues& Result() const { return result_; }

    QRadioButton* C_Rbt_FValue;
    QRadioButton* C_Rbt_SValue;
    TByteLimitEdit* C_Edt_VarName;
    TNumberEdit* C_Nbe_FValue;
    TByteLimitEdit* C_Edt_SValue;
    TByteLimitEdit* C_Edt_VarSta;
    QPushButton* C_Bbt_Save;
    QPushButton* C_Bbt_Cancel;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void TypeChanged();
    TSanVarValues result_;
    bool done_ = false;
};

class TFM_GlobalCopy : public QDialog {
public:
    explicit TFM_GlobalCopy(QWidget* parent = nullptr);
    // Lists the other open projects; false after its warning.
    bool SetInit(TProjInfo& project, TSanVarList& list);
    void C_Bbt_OkClick();

    QComboBox* C_Cmb_Project;
    QPushButton* C_Bbt_Ok;
    QPushButton* C_Bbt_Cancel;

private:
    TGlobalCopyState state_;
    TSanVarList* list_ = nullptr;
};

class TFM_SanVar : public QDialog {
public:
    explicit TFM_SanVar(QWidget* parent = nullptr);
    ~TFM_SanVar() override;
    bool SetProject(TProjInfo& project);
    // Converts or creates the table and shows it; false when it cannot be had.
    bool FormShow();
    void C_Sbt_CloseClick();
    void C_Sbt_AddClick();
    void C_Sbt_ModClick();
    void C_Sbt_DelClick();
    void C_Spt_CopyClick();
    bool ExistsVarName(const std::string& name) { return list_.ExistsVarName(name); }
    TSanVarList& List() { return list_; }

    // How the entry and copy dialogs are shown (tests answer them).
    std::function<int(QDialog&)> ShowModal = [](QDialog& d) { return d.exec(); };

    QToolButton* C_Sbt_Close;
    QToolButton* C_Sbt_Add;
    QToolButton* C_Sbt_Mod;
    QToolButton* C_Sbt_Del;
    QToolButton* C_Spt_Copy;
    TVQ_DBGrid* C_Dbg_SanVar;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Refresh();
    TProjInfo* project_ = nullptr;
    std::string folder_;
    TSanVarList list_;
    std::unique_ptr<TVynTableSource> source_;
};

// The main window's "프로젝트 전역변수": the list of the project, modal.
void OpenGlobalVariables(TProjInfo& project, QWidget* parent = nullptr);

} // namespace vyn
