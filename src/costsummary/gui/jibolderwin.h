#pragma once
// The older cost summary builder's dialog ("총괄집계장 자동 작성"): the level
// to copy the bill tree down to, and the run (costsummary/jibolder.h).

#include <QDialog>

class QComboBox;
class QPushButton;

namespace vyn {

class TProjInfo;

class TFM_JibAuto : public QDialog {
public:
    explicit TFM_JibAuto(QWidget* parent = nullptr);
    bool SetProject(TProjInfo& project);
    // "확인": the sheet built at the chosen level; the dialog closes.
    void C_Bbt_OkClick();
    bool Succeeded() const { return success_; }
    QComboBox* LevelList() const { return C_Cmb_Dot; }

protected:
    void reject() override;

private:
    TProjInfo* project_ = nullptr;
    QWidget* panel_ = nullptr;
    QComboBox* C_Cmb_Dot = nullptr;
    bool success_ = false;
};

// Fills the cost summary window's older-builder slot with this dialog.
void InstallOlderJib();

} // namespace vyn
