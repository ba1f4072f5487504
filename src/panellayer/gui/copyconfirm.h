#pragma once
// The paste confirmation asked when detail lines are dropped or pasted
// inside one project: copy them (1), move them (2) or give up (0).

#include <QDialog>

class QPushButton;

namespace vyn {

// 0 cancelled (also when the window is closed otherwise), 1 copy, 2 move.
extern int CopyConfirmResult;

class TFM_CopyConfirm : public QDialog {
    Q_OBJECT
public:
    explicit TFM_CopyConfirm(QWidget* parent = nullptr);

    QPushButton* BitBtn1; // "붙여넣기"
    QPushButton* BitBtn2; // "떼어붙여넣기"
    QPushButton* BitBtn3; // "취  소"

protected:
    void showEvent(QShowEvent* event) override;
};

// Shows the confirmation modally and returns CopyConfirmResult.
int AskCopyConfirm(QWidget* parent);

} // namespace vyn
