#pragma once
// The unit-price switch dialog ("단가전환") over PriceSwitch.

#include <QDialog>
#include <string>

#include "resources/pricecolswitch.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vyn {

class TFM_DanCh : public QDialog {
    Q_OBJECT
public:
    explicit TFM_DanCh(QWidget* parent = nullptr);

    bool InitPriceSwitch(TProjInfo& project, const KeyList& keys, const std::string& kind,
                         bool jlme, const std::string& heading);

    QLabel* C_Pnl_DanChHead;
    QGroupBox* C_Rgp_SDan;
    QGroupBox* C_Rgp_DDan;
    QButtonGroup* source;
    QButtonGroup* target;
    QCheckBox* C_Chk_MA;
    QCheckBox* C_Chk_LA;
    QCheckBox* C_Chk_EQ;
    QPushButton* C_Bbt_Ok;
    QPushButton* C_Bbt_Cancel;

    void FormShow();
    void C_Bbt_OkClick();
    bool Done() const { return model_.Done(); }
    const PriceSwitch& Model() const { return model_; }

private:
    PriceSwitch model_;
};

// The panels' unit-price copy: the dialog shown modally; true when a switch ran.
bool RunPriceSwitch(QWidget* parent, TProjInfo& project, const KeyList& keys,
                    const std::string& kind, bool jlme, const std::string& heading);

} // namespace vyn
