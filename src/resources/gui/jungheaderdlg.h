#pragma once
// The equipment-cost calculation basis editor ("중기사용료 산출 기초") and
// its copy dialog, over TJungBasis.

#include <QDialog>
#include <array>
#include <string>

#include "resources/jungbasis.h"

class QComboBox;
class QPushButton;
class QTabWidget;
class QWidget;

namespace vyn {

class TFM_JungHeader : public QDialog {
    Q_OBJECT
public:
    explicit TFM_JungHeader(QWidget* parent = nullptr);

    // Holds the project's JUNG.DBF: false (with the shared message) when it
    // cannot; the window is then not shown.
    bool InitJungHeader(TProjInfo& project);
    // Shows the values of the folder's JUNG.DBF in the controls.
    void DisplayData(const std::string& folder);

    JungValues Values() const;
    void SetValues(const JungValues& v);
    // The control of a field (any letter case), nullptr for none.
    QWidget* Control(const std::string& field) const;

    void C_Bbt_OkClick();
    void BitBtn1Click(); // "초기화"
    void BitBtn2Click(); // "복사"

    QTabWidget* C_Pct_Jung;
    QPushButton* C_Bbt_Ok;
    QPushButton* C_Bbt_Cancel;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

private:
    TProjInfo* project_ = nullptr;
    TJungBasis basis_;
    std::array<QWidget*, JungFieldCount> controls_{};
};

class TFM_JungCopy : public QDialog {
    Q_OBJECT
public:
    TFM_JungCopy(TFM_JungHeader& header, QWidget* parent = nullptr);
    // Fills the project list: false after "갱신해올 대상이 없습니다.".
    bool Prepare(TProjInfo& project);
    void OkClick();

    QComboBox* C_Cmb_Project;
    QPushButton* C_Bbt_Ok;
    QPushButton* C_Bbt_Cancel;

private:
    TFM_JungHeader& header_;
};

// The menu command: prepares the editor and shows it modally when it could.
void ShowJungHeader(QWidget* parent, TProjInfo& project);
// The same over the active window.
void OpenJungHeader(TProjInfo& project);

} // namespace vyn
