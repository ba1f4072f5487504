#pragma once
// The bill panel's windows behind its headless port (boq/uiport.h): the
// code-entry dialogs that register a child code and the add choice
// TFM_NaeInput.

#include <QDialog>

class QLabel;
class QPushButton;

namespace vyn {

// "입력선택": which kind of row an add makes. The answer: 0 nothing (Esc),
// 1 "목  록" (a list item), 2 "내  역" (a detail line).
class TFM_NaeInput : public QDialog {
public:
    explicit TFM_NaeInput(QWidget* parent = nullptr);
    int Choice() const { return choice_; }
    QLabel* Label1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    int choice_ = 0;
};

// Fills the port with the program's dialogs.
void InstallBoqUi();

} // namespace vyn
