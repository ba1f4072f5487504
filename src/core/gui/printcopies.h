#pragma once
// The print-copies dialog asked before a plain text listing goes to the
// printer: paper orientation and number of copies. The answers stay in the
// module values below until the next use.

#include <QDialog>

class QPrinter;
class QPushButton;
class QRadioButton;

namespace vyn {

class TNumberEdit;

// True when "인  쇄" closed the dialog, false when "취  소" did.
extern bool PrintConfirmed;
// 'P' portrait or 'L' landscape; set only by "인  쇄" (0 before the first print).
extern char PrintOrientation;
// Number of copies; set only by "인  쇄".
extern int PrintCopies;

class TFM_PrintOption : public QDialog {
    Q_OBJECT
public:
    explicit TFM_PrintOption(QWidget* parent = nullptr);

    QRadioButton* C_Rbt_Portrait;
    QRadioButton* C_Rbt_LandScape;
    TNumberEdit* C_Nbe_Copy;
    QPushButton* C_Bbt_Print;
    QPushButton* C_Bbt_Cancel;

    void C_Bbt_PrintClick();
    void C_Bbt_CancelClick();
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// What callers do after the dialog: portrait when the orientation is 'P',
// landscape otherwise; the copies only when printing was confirmed.
void ApplyPrintOption(QPrinter& printer);

// Shows the dialog modally, applies the answer to the printer (when given)
// and returns PrintConfirmed.
bool AskPrintOption(QWidget* parent, QPrinter* printer);

} // namespace vyn
