#pragma once
// The Qt dialogs of the calculation runs behind calc/calcitem.h's
// CalcRunForms: TFm_CalQ1Add ("계산방법 선택", how F3 computes a bill item)
// and TFm_CalWAdd ("전체 금액계산", the options of Ctrl+F3).
//
// The program installs them once after the QApplication exists:
//   InstallQtCalcRunForms();

#include <QDialog>

#include "calc/calcitem.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vyn {

class TFm_CalQ1Add : public QDialog {
    Q_OBJECT
public:
    explicit TFm_CalQ1Add(QWidget* parent = nullptr);

    QRadioButton* C_Rbt_Nae;
    QRadioButton* C_Rbt_iL;
    QPushButton* C_Bbt_Ok;
    QPushButton* C_Bbt_Cancel;

protected:
    void showEvent(QShowEvent* event) override;
};

class TFm_CalWAdd : public QDialog {
    Q_OBJECT
public:
    // Shows `options` and writes them back on OK.
    explicit TFm_CalWAdd(CalcOptions& options, QWidget* parent = nullptr);

    QCheckBox* C_Cbx_Nae;
    QCheckBox* C_Cbx_Il;
    QCheckBox* C_Cbx_Jung;
    QCheckBox* C_Cbx_QCode;
    QCheckBox* C_Cbx_HSNo;
    QLabel* C_Lbl_Proj;
    QRadioButton* C_Rbt_Nae;
    QRadioButton* C_Rbt_Il;
    QRadioButton* C_Rbt_Naeil;
    QPushButton* C_Bbt_Ok;
    QPushButton* C_Bbt_Cancel;

private:
    void UpdateEnabled();
    void Accept();
    CalcOptions& options_;
};

// Makes the runs show these dialogs.
void InstallQtCalcRunForms();

} // namespace vyn
