#pragma once
// TFm_Find: the find dialog of the work panels. A caller prepares it with
// InitFind, points FindKeyList at its own list, shows it modally and then
// reads FindDone and FindRecNo (panellayer/findexpr.h).

#include "panellayer/findexpr.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace vyn {

class ComboKeyFilter;
class TFm_FilterForm;

class TFm_Find : public QDialog {
    Q_OBJECT
public:
    explicit TFm_Find(QWidget* parent = nullptr);

    // Stores kind and project, clears FindDone, sets the caption.
    bool InitFind(const std::string& kind, TProjInfo* project);

    QTabWidget* C_PCl_Find;
    QWidget* C_TSh_Pg1;
    QWidget* C_TSh_Pg2;
    QWidget* C_TSh_Pg3;
    QRadioButton* C_Rbt_Code;
    QRadioButton* C_Rbt_Ho;
    QRadioButton* C_Rbt_San;
    QCheckBox* C_Chk_CSan;
    QLineEdit* C_Edt_Pg1;
    QCheckBox* C_Chk_Des;
    QCheckBox* C_Chk_Size;
    QCheckBox* C_Chk_Unit;
    QCheckBox* C_Chk_Bigo;
    QCheckBox* C_Chk_MSan;
    QLineEdit* C_Edt_Pg2;
    QLabel* C_Lbl_Pg3;
    QToolButton* C_Spt_Chmjo;
    QLineEdit* C_Edt_Pg3;
    QPushButton* C_Bbt_Ok;
    QPushButton* C_Bbt_Cancel;

    void C_Bbt_OkClick();
    void C_Bbt_CancelClick();
    void C_Spt_ChmjoClick();

    // How the result window is shown (tests replace it); answers its modal result.
    std::function<int(TFm_FilterForm&)> RunResultWindow;
    // Times OK ran (for the key tests).
    int OkRuns() const { return okRuns_; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void PageChanged(int index);
    void KeyAnswer(QWidget* control, int answer);
    void ArrangeCodeSan();
    FindPage1Mode Page1Mode() const;
    QLineEdit* PageEdit(int index) const;
    void WriteOption();

    const FindKind* kind_;
    TProjInfo* project_ = nullptr;
    TFindOptions opt_;
    FindPageLayout layout_;
    ComboKeyFilter* keys_ = nullptr;
    bool busy_ = false;
    bool shown_ = false;
    int okRuns_ = 0;
};

} // namespace vyn
