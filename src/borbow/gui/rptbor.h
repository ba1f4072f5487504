#pragma once
// TFM_RptBor ("소요자원 집계(Bill Of Resource)  보고서"): the targets of the
// resource summary, their add, modify and delete, and the report build
// through the option dialog; TFM_RptBow, its twin for the work-unit
// summary ("공종물량 집계(Bill Of Work-Unit)  보고서", BOWINFO, PROJBOW,
// RptC02); TFM_RptBorAdd (the target dialog of both) and TFM_BorReadMe
// (the notice on the "*" mark).

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QTableWidget;
class QLineEdit;
class QLabel;

namespace vyn::rpt {
class TFM_RptMain;
}

namespace vyn {

class TProjInfo;
class TVynTable;
class TNumberEdit;

// The target under the cursor of the open window (blank when none), which
// the RPTC01 and RPTC02 entries build.
std::string CurrentBorTarget();

class TFM_RptBor : public QDialog {
public:
    // `openOption` opens the option dialog of a report code.
    TFM_RptBor(QWidget* parent, std::function<void(const std::string&)> openOption,
               bool bow = false);
    ~TFM_RptBor() override;
    // The results check: true when the window may be shown. `calculate`
    // runs the BOR (BOW) calculation (unset: the project run).
    bool CheckBorCalc(TProjInfo& project, std::function<bool(TProjInfo&)> calculate = {});
    // Rebuilds the target list and shows it.
    void FormShow();
    void C_Sbt_AddClick();
    void C_Sbt_ModClick();
    void C_Sbt_DelClick();
    void C_Sbt_ReportClick();
    QTableWidget* C_Dbg_Bor = nullptr;
    TVynTable& Targets() { return *list_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill();
    std::string RowCode() const;
    bool bow_ = false;
    TProjInfo* project_ = nullptr;
    std::unique_ptr<TVynTable> list_;
    std::function<void(const std::string&)> openOption_;
};

class TFM_RptBow : public TFM_RptBor {
public:
    TFM_RptBow(QWidget* parent, std::function<void(const std::string&)> openOption)
        : TFM_RptBor(parent, std::move(openOption), true) {}
    bool CheckBowCalc(TProjInfo& project, std::function<bool(TProjInfo&)> calculate = {}) {
        return CheckBorCalc(project, std::move(calculate));
    }
};

// The report menu's "RptC01" ("RptC02"): the results check, then the
// window modally over the report window; its Report opens that window's
// option dialog.
void OpenRptBorWindow(TProjInfo& project, rpt::TFM_RptMain& main, bool bow);

class TFM_RptBorAdd : public QDialog {
public:
    explicit TFM_RptBorAdd(QWidget* parent = nullptr);
    // False after "BOR 계산이 되지 않았습니다." ("BOW 계산이 되지 않았습니다.")
    // when the project has no results of the side.
    bool PrepareBorAdd(TProjInfo& project, TVynTable& list, const std::string& mode,
                       const std::string& code = {}, bool bow = false);
    void C_Edt_CodeExit();
    void C_Bbt_OkClick();
    QLineEdit* C_Edt_Code = nullptr;
    QLineEdit* C_Edt_Des = nullptr;
    TNumberEdit* C_Ned_From = nullptr;
    TNumberEdit* C_Ned_To = nullptr;

private:
    TProjInfo* project_ = nullptr;
    TVynTable* list_ = nullptr;
    std::string mode_;
    bool bow_ = false;
};

class TFM_BorReadMe : public QDialog {
public:
    explicit TFM_BorReadMe(QWidget* parent = nullptr);
};

} // namespace vyn
