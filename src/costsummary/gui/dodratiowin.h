#pragma once
// The overhead-rate wizard's window ("제경비율 선택") and the amount copy's
// choice dialog ("금액 복사 조건") of the cost summary builder's row editor.

#include <QDialog>
#include <string>

#include "costsummary/dodratio.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace vyn {

class TFM_DodRatio : public QDialog {
public:
    explicit TFM_DodRatio(QWidget* parent = nullptr);
    // The item whose cost summary is built (kept for the pages).
    void SetItemCode(const std::string& code) { wizard_.SetItemCode(code); }
    // The rates of the last page; `applied` only after "반영하기".
    const OverheadRates& Rates() const { return wizard_.Rates(); }
    const TDodRatio& Wizard() const { return wizard_; }

    QTableWidget* Grid() const { return C_STG_Type; }
    QPushButton* PreviousButton() const { return C_BBT_Previous; }
    QPushButton* ForwardButton() const { return C_BBT_Forward; }
    QLabel* Title() const { return C_PNL_Title; }

    void C_BBT_ForwardClick();
    void C_BBT_PreviousClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

private:
    void ShowPage();

    TDodRatio wizard_;
    QLabel* C_PNL_Title = nullptr;
    QTableWidget* C_STG_Type = nullptr;
    QPushButton *C_BBT_Previous = nullptr, *C_BBT_Forward = nullptr;
};

// Which amount of the picked bill row the editor takes: the dialog's result
// is 1 (재료비), 6 (노무비), 8 (경비) or 10 (합계) after OK.
class TFM_PriceCopyOption : public QDialog {
public:
    explicit TFM_PriceCopyOption(QWidget* parent = nullptr);
    QRadioButton* Choice(int index) const { return choices_[index]; }

private:
    QRadioButton* choices_[4] = {};
};

// Fills the builder's wizard slot with this window.
void InstallDodRatio();

} // namespace vyn
