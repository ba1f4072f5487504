#pragma once
// The settings dialog ("환경 설정"): four pages over the user's settings
// (기본설정, 화면설정, 입력환경, 출력환경). "확인" copies the controls into
// UserConfig, writes User.INI and applies the project-tree switch through
// OnProjTree; "취소" (or Esc, or the title bar) changes nothing. The caller
// then refreshes the work windows so the panels take the display switches.

#include "core/userconfig.h"

#include <QDialog>
#include <filesystem>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QWidget;

namespace vyn {

class TNumberEdit;

class TFM_UserConfig : public QDialog {
    Q_OBJECT
public:
    // iniFile: User.INI in the program folder unless given.
    explicit TFM_UserConfig(QWidget* parent = nullptr, std::filesystem::path iniFile = {});

    enum Page { PageGibon, PageScreen, PageInput, PageOutput };

    // The page buttons on the left and the pages they show.
    QToolButton* C_Sbt_Gibon;
    QToolButton* C_Sbt_Screen;
    QToolButton* C_Sbt_Input;
    QToolButton* C_Sbt_Output;
    QStackedWidget* C_Pgs_Pages;
    QWidget* C_Pnl_Gibon;
    QWidget* c_pnl_screen;
    QWidget* C_Pnl_Input;
    QWidget* C_Pnl_OutPut;

    // 기본설정
    QLineEdit* C_Edt_Company;
    QLineEdit* C_Edt_Name;
    QLineEdit* C_Edt_Dir;
    QGroupBox* C_Grp_VynDirect; // hidden
    QCheckBox* C_Chk_ShowVynDirect;

    // 화면설정
    QCheckBox* C_Chk_DspNSub;
    QCheckBox* C_Chk_DspUnitK;
    QCheckBox* C_Chk_DspPrice;
    QCheckBox* C_Chk_DspInc;
    QCheckBox* C_Chk_DspGita;
    QCheckBox* C_Chk_DspQCode;
    QCheckBox* C_Chk_DspBigo;
    QCheckBox* C_Chk_DspScode;
    QCheckBox* C_Chk_DspGSub;
    QCheckBox* C_Chk_DspSSub;
    QCheckBox* C_Chk_ProjTree;

    // 입력환경: item index = input mode
    QComboBox* C_Cmb_CodeIn;
    QComboBox* C_Cmb_DesIn;
    QComboBox* C_Cmb_SizeIn;
    QComboBox* C_Cmb_UnitIn;
    QComboBox* C_Cmb_BigoIn;

    // 출력환경
    TNumberEdit* NumberEdit1; // decimals of the operating time, 0..10
    QComboBox* ComboBox1;     // item index = rounding option

    QPushButton* C_Bbt_Ok;
    QPushButton* C_Bbt_Cancel;

    // Shows or hides the main window's project tree and sets the check mark
    // of its menu item; called by "확인" with the new ProjTree.
    std::function<void(bool)> OnProjTree;

    const std::filesystem::path& IniFile() const { return iniFile_; }

    void ShowPage(Page page);
    // Shows the first page and loads every control from UserConfig.
    void FormShow();
    void C_Bbt_OkClick();
    void C_Bbt_CancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::filesystem::path iniFile_;
};

// Shows the dialog modally; true when "확인" closed it.
bool ShowUserConfigDialog(QWidget* parent, std::function<void(bool)> onProjTree);

} // namespace vyn
