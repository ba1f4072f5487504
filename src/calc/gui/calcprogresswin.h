#pragma once
// The Qt window behind calc/calcprogress.h: TFm_CalWPBar, a borderless
// window that stays on top with the phase labels and their markers, the
// gauge, the error count and the "취소" button.
//
// The program installs it once after the QApplication exists:
//   InstallQtCalcProgress();

#include "calc/calcprogress.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vyn {

class TFm_CalWPBar : public QWidget {
    Q_OBJECT
public:
    explicit TFm_CalWPBar(QWidget* parent = nullptr);
    // Shows the state (captions, markers, gauge, count).
    void Apply(const CalcProgressState& state);

    QLabel* C_Pnl_Head;
    QLabel* c_lbl_calc;
    QLabel* c_lbl_hsno;
    QLabel* ImgCal1;
    QLabel* ImgCal2;
    QLabel* ImgNum1;
    QLabel* ImgNum2;
    QProgressBar* C_Gag_Progress;
    QLineEdit* C_Edt_ECount;
    QPushButton* C_Bbt_Cancel;
};

// Makes new calculation progress windows Qt windows.
void InstallQtCalcProgress();
// The window while one is open, else nullptr (tests).
TFm_CalWPBar* CalcProgressWindow();

} // namespace vyn
