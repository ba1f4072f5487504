#pragma once
// The construction budget statement's window ("공사비 예산서") for the
// report codes RPTB09 and RPTB11, and its two small choice dialogs: the
// amount copy's condition ("복사조건") and the code import's part
// ("코드가져오기"). The lines, sums and codes live in costsummary/budget.h.

#include <QDialog>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "costsummary/budget.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTableWidgetItem;

namespace vyn {

class TProjInfo;

// "복사조건": the part (1 material, 2 labour, 3 expense, 4 total) and the
// method (1 add to the old amount, 2 replace it) after "확인".
class TFM_24ECdt : public QDialog {
public:
    explicit TFM_24ECdt(QWidget* parent = nullptr);
    int Part() const;
    int Method() const;
    QRadioButton* PartButton(int part) const { return parts_[part - 1]; }
    QRadioButton* MethodButton(int method) const { return methods_[method - 1]; }

private:
    QRadioButton* parts_[4] = {};
    QRadioButton* methods_[2] = {};
};

// "코드가져오기": the part after "확인".
class TFM_24ECdt2 : public QDialog {
public:
    explicit TFM_24ECdt2(QWidget* parent = nullptr);
    int Part() const;
    QRadioButton* PartButton(int part) const { return parts_[part - 1]; }

private:
    QRadioButton* parts_[4] = {};
};

// The choices the window asks for; the program shows the dialogs, tests
// answer them.
struct BudgetChoices {
    // The bill browser in a mode over the project; true when a row was picked
    // (CallNaeKey and the amounts then hold it).
    std::function<bool(TProjInfo& project, const std::string& mode)> browse;
    // The copy condition: false when cancelled.
    std::function<bool(int& part, int& method)> copyCondition;
    // The code import's part: false when cancelled.
    std::function<bool(int& part)> codePart;
};
BudgetChoices& BudgetDialogs();

class TFM_24EKMA : public QDialog {
public:
    // print: the report window's option dialog for "RptB09" or "RptB11".
    TFM_24EKMA(QWidget* parent, std::function<void(const std::string& code)> print);
    ~TFM_24EKMA() override;

    // Loads the statement of the project for the report code (upper case).
    bool InitBudget(TProjInfo& project, const std::string& reportCode);

    // The information fields as they stand.
    BudgetInfo Info() const;
    const std::filesystem::path& Folder() const { return folder_; }
    const std::string& ReportCode() const { return code_; }
    TBudget& Budget() { return budget_; }

    // Commands.
    void CopyAmount();        // F2 "금액복사"
    void ImportCode();        // F3 "코드가져오기"
    void RefreshCodes();      // F4 "적용금액갱신"
    void ToggleInformation(); // Ctrl+F7 "공사정보" / "저  장"
    void CancelInformation();
    void Initialise(); // Ctrl+R "초기화"
    void Print();      // Ctrl+P
    void SetScope(int index);

    QTableWidget* Grid() const { return C_STG_Confirm; }
    QPushButton* Button(const char* name) const;
    QComboBox* ScopeList() const { return scope_; }
    QLineEdit* Field(int i) const { return fields_[size_t(i)]; } // 0..6 as in BudgetInfo
    bool Usable() const { return usable_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FillGrid();
    void ShowLine(int index);
    void ShowCells(const std::vector<int>& changed);
    void ItemChanged(QTableWidgetItem* item);
    void UpdateButtons();
    void ShowInfo(const BudgetInfo& info);
    // "공사정보를 저장할 수 없습니다.", the information file and why.
    void TellInfoNotSaved() const;
    int LineOfRow(int row) const;
    // Stores the amount of line `index` with its level sums; false when refused.
    bool SetAmount(int index, double value, const std::string& typed = {});

    std::function<void(const std::string&)> print_;
    TProjInfo* project_ = nullptr;
    std::filesystem::path folder_;
    std::string code_, scopeCode_ = "T";
    TBudget budget_;
    std::vector<int> protectedRows_;
    bool filling_ = false, infoMode_ = false, usable_ = true;
    bool refused_ = false; // the last value typed into a cell was refused
    QTableWidget* C_STG_Confirm = nullptr;
    QComboBox* scope_ = nullptr;
    QLabel* scopeLabel_ = nullptr;
    std::vector<QLineEdit*> fields_;
    std::vector<QPushButton*> buttons_;
};

// The window open now (nullptr when none).
TFM_24EKMA* CurrentBudgetWindow();

// The budget report table for the report builders: the values of the open
// window of that folder, else of the information file.
bool BudgetReportTable(const std::string& reportCode, const std::filesystem::path& projectFolder,
                       const std::string& fileName, std::string& layoutMemo);

// Opens the window from the report window's menu for RptB09 and RptB11 and
// fills the browser and choice slots with the program's dialogs.
void InstallBudget();

} // namespace vyn
