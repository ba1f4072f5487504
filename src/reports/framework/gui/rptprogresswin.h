#pragma once
// Tfm_RptProgress: the report progress window (borderless, on top, centred,
// 367 x 68): caption, gauge, "현재Page:" with the page and "취    소".
// InstallRptProgressWindow makes the report progress routines show it.

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vyn::rpt {

class Tfm_RptProgress : public QWidget {
public:
    Tfm_RptProgress();
    QLabel* C_Pnl_Head;
    QProgressBar* C_Gag_Progress;
    QLabel* Label1;
    QLabel* StaticText1;
    QPushButton* C_Spt_Cancel;
};

// Installs the Qt window for the report progress (once, at start-up).
void InstallRptProgressWindow();

} // namespace vyn::rpt
