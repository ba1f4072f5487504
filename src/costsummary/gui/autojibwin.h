#pragma once
// The automatic cost summary builder's window and its small dialogs: the row
// editor, the calculation error list and the profit adjustment.

#include <QDialog>
#include <memory>
#include <string>

#include "costsummary/autojib.h"

class QTableWidget;
class QListWidget;
class QLabel;
class QLineEdit;
class QComboBox;
class QToolButton;
class QPushButton;
class QMenu;
class QKeyEvent;

namespace vyn {

class TProjInfo;

class Tfm_AutoJibInput : public QDialog {
public:
    explicit Tfm_AutoJibInput(QWidget* parent = nullptr);
    void Load(const JibRowInput& in, const QString& caption);
    JibRowInput Result() const;
    // Shows the "..." button with the statutory rates of kind 1 (고용보험료),
    // 2 (퇴직공제부금) or 3 (환경보전비).
    void SetRateKind(int kind);
    QToolButton* RateButton() const { return rateButton_; }
    // The project whose bill browser 금액복사 opens.
    void SetProject(TProjInfo* project) { project_ = project; }
    // 금액복사: an amount of a bill row picked in the bill browser.
    void CopyAmount();
    QLineEdit* AmountField() const { return amount_; }

    // 확인: a rate or amount that is no number, or does not fit the field
    // it is kept in, is refused with the grids' message and its field keeps
    // the keyboard with the text typed.
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TProjInfo* project_ = nullptr;
    QToolButton* rateButton_ = nullptr;
    QPushButton* copy_ = nullptr;
    QLineEdit *name_, *formula_, *rate_, *add_, *amount_;
    QComboBox* sos_;
};

// Matching of rate kinds that no row carries ("비목 매칭").
class TFm_JosaRatioMatch : public QDialog {
public:
    // onlyKind >= 0 enables that kind's box alone.
    TFm_JosaRatioMatch(QWidget* parent, const RateFill& fill, int onlyKind = -1);
    // Index per kind, -1 for a disabled box or no choice.
    void Match(int match[9]) const;
    QComboBox* Box(int kind) const { return boxes_[kind]; }

private:
    QComboBox* boxes_[9] = {};
};

class TFm_JibGaeErrList : public QDialog {
public:
    TFm_JibGaeErrList(QWidget* parent, std::function<void(int row)> jump);
    void SetMessages(const std::vector<std::string>& messages);
    // The list printed to a PDF file of the user's choice.
    void PrintList();

private:
    QLabel* count_;
    QListWidget* list_;
    std::vector<std::string> messages_;
    std::function<void(int)> jump_;
};

class TFM_JosaChange : public QDialog {
public:
    TFM_JosaChange(QWidget* parent, double existing);
    double Target() const;

private:
    double existing_;
    QLineEdit* target_;
};

class TFm_AutoJib : public QDialog {
public:
    TFm_AutoJib(TProjInfo& project, const std::string& headCode, QWidget* parent = nullptr);
    ~TFm_AutoJib() override;
    bool Applied() const { return jib_.applied; }
    TAutoJib& Sheet() { return jib_; }
    QTableWidget* Grid() const { return grid_; }
    TFm_JibGaeErrList* ErrorList() const { return errList_; }
    // The grid's pop-up menu, made for the current row.
    QMenu* Popup() const { return popup_; }

    void LoadTemplate();
    void OpenSheet();
    void SaveSheet();
    void SaveSheetAs();
    void Calculate();
    // Insert: below a row, under a group row, at the blank row.
    void InsertRow();
    void InsertRow(JibInsert where);
    void ModifyRow();
    void DeleteRow();
    void AdjustProfit();
    void FillRates();
    void Apply();
    void OpenCostStatement();
    // Opens on what an earlier application left (its sheet and rates) as
    // the preparation found it.
    void TakeEarlier(const JibPreparation& prep);

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Fill();
    void UpdateButtons();
    bool RowKey(const QKeyEvent& e); // true when it was a row command
    int CurrentRow() const;
    // Saves the sheet as folder/name (native) and remembers both; false
    // after saying why it could not.
    bool SaveTo(const std::string& folder, const std::string& name);
    // Where the file choosers open: the sheet's folder, else the project's.
    std::string SheetFolder() const;

    TProjInfo& project_;
    TAutoJib jib_;
    bool handled_ = false;
    JibPreparation prep_;
    QTableWidget* grid_ = nullptr;
    QToolButton *add_ = nullptr, *modify_ = nullptr, *delete_ = nullptr;
    TFm_JibGaeErrList* errList_ = nullptr;
    QMenu* popup_ = nullptr;
};

// Fills the builder's slots of the cost summary window.
void InstallAutoJib();

} // namespace vyn
