#pragma once
// TFM_BorView ("소요자원 집계(Bill Of Resource)  보기") and TFM_BowView
// ("공종물량 집계(Bill Of Work-Unit)  보기"): the resources (work items) of
// the bill panel's current item as the summary report would print them,
// built into BORCODE.DBF (BOWCODE.DBF) of the work folder at the first
// showing and shown in a grid.

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QTableWidget;

namespace vyn {

class TProjInfo;

class TFM_BorView : public QDialog {
public:
    explicit TFM_BorView(QWidget* parent = nullptr, bool bow = false);
    // True when the project's results hold the code (the view may be
    // shown); false after the message. title: code, name and size.
    bool CheckBorView(TProjInfo& project, const std::string& code, const std::string& title);
    // Builds and fills the grid (once; later calls do nothing).
    void FormActivate();
    // The screen builders: the view table (BORCODE, BOWCODE) of the item.
    // False when it cannot be made.
    bool BOR_RPT(const std::string& name);
    bool BOW_RPT(const std::string& name);
    void SpeedButton2Click();
    QLabel* C_Slb_Des = nullptr;
    QTableWidget* C_Dbg_Bor = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A close asked for while the view is built (its progress lets clicks
    // through) is carried out once the build is done.
    void done(int result) override;

private:
    void Fill();
    int NumberWidth(const char* sample) const;
    bool bow_;
    bool built_ = false;
    bool building_ = false;
    std::optional<int> closeAsked_;
    TProjInfo* project_ = nullptr;
    std::string code_, title_;
};

class TFM_BowView : public TFM_BorView {
public:
    explicit TFM_BowView(QWidget* parent = nullptr) : TFM_BorView(parent, true) {}
    bool CheckBowView(TProjInfo& project, const std::string& code, const std::string& title) {
        return CheckBorView(project, code, title);
    }
};

// The bill panel's commands: check, then the view modally.
void ShowBorView(TProjInfo& project, const std::string& code, const std::string& title);
void ShowBowView(TProjInfo& project, const std::string& code, const std::string& title);

} // namespace vyn
