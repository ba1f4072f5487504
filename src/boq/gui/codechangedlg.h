#pragma once
// TFM_CodeChAdd ("코드변경"): the batch code change, a thin form over
// boq/codechange.h. One grid row per selected code with the new code typed
// in the last column; the source of proposed codes on top for material and
// labour; OK (or F4, or Enter on the last row) validates and renames.

#include <QDialog>

#include "boq/codechange.h"

class QPushButton;
class QRadioButton;

namespace vyn {

class TVynGrid;

class TFM_CodeChAdd : public QDialog {
    Q_OBJECT
public:
    explicit TFM_CodeChAdd(QWidget* parent = nullptr);

    bool InitCodeChange(TProjInfo& project, KeyList& keys, int codeClass);
    void FormShow();
    // Validates the grid and renames; false when the validation refused.
    bool CodeCh();
    void BitBtn1Click();
    bool Done() const { return state_.done == 1; }
    const TCodeChAddState& State() const { return state_; }

    QWidget* C_Pnl_Top;
    QRadioButton* C_Rbt_User;
    QRadioButton* C_Rbt_Vq;
    QRadioButton* C_Rbt_Jodal;
    TVynGrid* C_Sgd_CodeCh;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

private:
    void EditModeCh(bool on);
    void SetEditText(int row, const QString& text);
    bool GridKey(int key);
    TCodeChAddState state_;
    int editRow_ = 0;
    bool fixing_ = false;
};

// Prepares, shows modally and answers whether codes were renamed.
bool ShowCodeChange(TProjInfo& project, KeyList& keys, int codeClass, QWidget* parent = nullptr);

} // namespace vyn
