#pragma once
// TFM_MPrint ("목록간이인쇄"): the range and content of the direct list print
// of the bill and take-off panels, printed on the printer or saved as PDF.

#include <QDialog>
#include <QString>
#include <string>

#include "reports/framework/rptmprint.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vyn {
class TProjInfo;
}

namespace vyn::rpt {

class TFM_MPrint : public QDialog {
public:
    explicit TFM_MPrint(QWidget* parent = nullptr);
    // The project and list kind; the code into both range edits.
    void SetInit(TProjInfo& project, const std::string& code, int kind);
    // "확  인": prints the range and closes.
    void C_Btn_OkClick();
    // The request the dialog holds.
    TMPrintRequest Request() const;

    QLabel* Header;
    QLineEdit *C_Edt_CodeStart, *C_Edt_CodeEnd;
    QComboBox* C_Cmb_PrnS;
    QPushButton *C_Btn_Ok, *C_Btn_Cancel;
    // Set: the pages go to this PDF file instead of a printer.
    QString PdfPath;
    TMPrintResult Printed;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TProjInfo* project_ = nullptr;
    int kind_ = kMPrintBill;
};

// The simple-print command of the bill and take-off panels: the dialog on
// the project, start code and list kind, modal.
void RunMPrint(TProjInfo& project, const std::string& startCode, int kind);

} // namespace vyn::rpt
