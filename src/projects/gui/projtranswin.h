#pragma once
// The conversion progress window TFm_ProjTransProgress (two gauges: the
// current step and the whole run) and the confirmation TFM_ProjectTran that
// is shown before a version-4.1 project is converted. InstallProjectConversion
// puts the conversions and the imports in place: the older-project handler
// of the project opener, the registration dialog's runs and the project
// manager's import and export commands.

#include <QDialog>
#include <filesystem>
#include <string>

#include "core/transfer.h"
#include "projects/projtrans.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vyn {

class TFm_ProjTransProgress : public QDialog, public TransferProgress {
    Q_OBJECT
public:
    explicit TFm_ProjTransProgress(QWidget* parent = nullptr);
    ~TFm_ProjTransProgress() override;

    void ResetTotal();
    void ResetStep();
    void SetTotal(int size) override;
    void SetStep(int size) override;
    void Advance(int n, const std::string& textCp949) override;
    void CompleteStep() override;
    // Both gauges full, a pause of 200 ms, then the window closes.
    void Finish() override;

    const ProjTransGauges& Gauges() const { return gauges_; }

    QProgressBar* ShockwaveFlash1; // the loading strip
    QLabel* Label3;                // the message line
    QLabel* Label2;
    QProgressBar* FlatGauge2; // the current step
    QLabel* Label1;
    QProgressBar* FlatGauge1; // the whole run

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void Paint();
    ProjTransGauges gauges_;
};

// The window of the run in progress (nullptr when none).
extern TFm_ProjTransProgress* Fm_ProjTransProgress;

// 1 convert, 8 convert and add facility codes, 2 closed without OK.
class TFM_ProjectTran : public QDialog {
    Q_OBJECT
public:
    explicit TFM_ProjectTran(QWidget* parent = nullptr);
    void CheckBox1Click();
    int OkResult() const { return okResult_; }

    QCheckBox* CheckBox1;
    QPushButton* BitBtn1;

protected:
    void reject() override;

private:
    int okResult_ = 1;
};

// Asks with TFM_ProjectTran: 1, 8 or 2.
int AskProjectTran(QWidget* parent = nullptr);

// Converts the version-4.1 project in `folder` behind the progress window;
// TransError.Txt is opened with the desktop's viewer.
bool ConvertWithProgress(std::filesystem::path& folder, bool addFacilityCodes);

void InstallProjectConversion();

} // namespace vyn
