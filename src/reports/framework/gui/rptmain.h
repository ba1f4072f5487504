#pragma once
// TFM_RptMain ("보고서"): the report menus by group, the seven project
// buttons, the project's Report folder and its saved reports; re-open,
// delete, import, export and the title window. Tfm_RptOption: the option
// dialog of one report code.

#include <QDialog>
#include <array>
#include <functional>
#include <string>

#include "reports/framework/rptoption.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;
class QTableWidget;

namespace vyn {
class TNumberEdit;
class TProjInfo;
} // namespace vyn

namespace vyn::rpt {

class Tfm_RptOption : public QDialog {
public:
    explicit Tfm_RptOption(QWidget* parent = nullptr);
    // Prepares the dialog for the project and code; false after the message.
    bool Classinit(TProjInfo& project, const std::string& code);
    // Writes the choices into the memo and RPTUSE.DBF.
    bool Save();
    // "보고서 작성": saves and calls the code's entry in build mode.
    void MakeReport();
    // "공종 선택": the bill browser's work-type choice becomes the work type.
    void ChooseWorkType();

    RptOptionState State;
    TProjInfo* Project() const { return project_; }

    QLabel* c_Lbl_RptName;
    QLineEdit* c_Edt_FileName;
    QLineEdit* c_edt_FieldList;
    QComboBox* c_cbx_Sort;
    QLineEdit *c_edt_PrintStart, *c_edt_PrintEnd;
    std::array<QComboBox*, 4> c_cbx_Option{};
    QComboBox* c_cbx_Bigo;
    QLabel* c_lbl_Bigo; // "비고내용:", empty for RPTE05
    TNumberEdit *c_Ned_TopSpace, *c_Ned_BottomSpace, *c_Ned_LeftSpace, *c_Ned_RightSpace;
    QPushButton *c_bbt_MakeReport, *c_bbt_Cancle;
    QCheckBox *Chk_TotAutoInsert, *CheckBox1, *CheckBox2;
    QPushButton* Button1;     // "공종 선택"
    TNumberEdit* c_nbt_Float; // RPTA03 price-book decimals

    // "인쇄형식" (the layout editor) and "Font" (the table headings' font).
    QPushButton *c_bbt_PrintStyle, *c_spb_Font;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetInfo();
    void MoveOn(bool forward);
    RptOptionInput Input() const;
    TProjInfo* project_ = nullptr;
    bool prepared_ = false;
    std::array<QWidget*, 4> optionRows_{};
    QWidget *sortRow_ = nullptr, *scopeRow_ = nullptr, *bigoRow_ = nullptr, *floatRow_ = nullptr;
};

class TFM_RptMain : public QDialog {
public:
    explicit TFM_RptMain(QWidget* parent = nullptr);
    ~TFM_RptMain() override;

    // Makes slot 1..7 current: its Report folder, the comparison menu, the list.
    void SetProject(int slot);
    void DisplayFileList();
    // The option dialog of a code (also for the summary and statement windows).
    bool RunOptionForm(const std::string& code);
    // A report menu command by code ("RptA01").
    void MenuCommand(const std::string& code);
    void ReopenSelected();
    void DeleteSelected();
    void ImportFile();
    void ExportSelected();
    void MoveProject(bool right);
    // Ctrl+F7: the correction window on the selected report.
    void CorrectSelected();
    // Ctrl+K: the title table.
    void TitleSetting();

    int Slot() const { return slot_; }
    QLabel* C_Lbl_Dir;
    QTableWidget* C_Sgr_RptFile;
    std::array<QPushButton*, 7> C_Pnl_Sel{};
    QMenu* ComparisonMenu = nullptr;
    // Notices and hints while the window is open (the main window's status
    // bar is behind it).
    QStatusBar* C_Status = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string SelectedName() const;
    std::string ReportFolder() const;
    int slot_ = 1;
    TProjInfo* project_ = nullptr;
    std::function<void(int panel, const std::string& text)> mainStatus_;
};

// A report code with a window of its own (the resource and work-type
// summaries): its opener, given the project and the report window. The menu
// command calls it instead of saying "준비 중인 기능입니다.".
using RptWindowOpener = std::function<void(TProjInfo& project, TFM_RptMain& window)>;
void SetRptWindowOpener(const std::string& code, RptWindowOpener opener);

// Opens the report window on the project's slot, modal (the main window's
// report command).
void OpenReportWindow(TProjInfo& project);

} // namespace vyn::rpt
