#pragma once
// The code-entry dialogs over the models of panellayer/codeentry.h.
// A caller runs the model's initialising call (and SetFields), creates the
// dialog, shows it modally and reads the done flag; the dialog deletes
// itself when it closes.
#include <QDialog>
#include <array>

#include "panellayer/codeentry.h"

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace vyn {

class TByteLimitEdit;
class TNumberEditBase;

// The shared body: labelled fields top to bottom, keys (Enter and Down
// next, Up previous, Esc cancels; lists through ComboKeyFilter), the input
// method per [INPUT] on code, name, size and unit, "확인" and "취소".
class TCodeEntryDialog : public QDialog {
public:
    enum class Kind { ListItem, Price, Formula };
    TCodeEntryDialog(Kind kind, QWidget* parent);

    TByteLimitEdit* C_Edt_Code = nullptr;
    QLabel* C_lbl_CodeHelper = nullptr;
    TByteLimitEdit* C_Edt_SCode = nullptr;
    TByteLimitEdit* C_Edt_Des = nullptr;
    TByteLimitEdit* C_Edt_Size = nullptr;
    TByteLimitEdit* C_Edt_qqty = nullptr;
    TByteLimitEdit* C_Edt_Unit = nullptr;
    QComboBox* C_Cmb_Sts = nullptr;
    QComboBox* C_Cmb_Cal = nullptr;
    TNumberEditBase* C_Ned_Ma = nullptr;
    TNumberEditBase* C_Ned_La = nullptr;
    TNumberEditBase* C_Ned_Eq = nullptr;
    // Prices: [column 0..2][material, labour, expense].
    std::array<std::array<TNumberEditBase*, 3>, 3> C_Ned_Price{};
    QPushButton* C_Bbt_Ok = nullptr;
    QPushButton* C_Bbt_Cancel = nullptr;

    // Fills the widgets from a form (as showing does).
    void Load(const CodeEntryForm& form);
    // The form as the user left it.
    CodeEntryForm Form() const;
    void C_Bbt_OkClick();
    void C_Bbt_CancelClick();

protected:
    virtual CodeEntryForm ShowForm() = 0;
    virtual EntryOk Ok(const CodeEntryForm& form) = 0;
    virtual void Cancelled() {}
    virtual void Closing() {}
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* FieldWidget(EntryField f) const;
    void ApplyAmountsRule();
    Kind kind_;
    CodeEntryForm form_;
    bool shown_ = false;
    bool closed_ = false;
};

// Code entry for list items ("일위대가 코드조회").
class TFM_HCodeInput : public TCodeEntryDialog {
public:
    explicit TFM_HCodeInput(QWidget* parent = nullptr);

protected:
    CodeEntryForm ShowForm() override { return ShowCodeInput(); }
    EntryOk Ok(const CodeEntryForm& f) override { return CodeInputOk(f); }
};

// Code entry for resource prices ("단가조회 및 수정").
class TFm_LMEInput : public TCodeEntryDialog {
public:
    explicit TFm_LMEInput(QWidget* parent = nullptr);

protected:
    CodeEntryForm ShowForm() override { return ShowPriceInput(); }
    EntryOk Ok(const CodeEntryForm& f) override { return PriceInputOk(f); }
    void Cancelled() override { PriceInputCancel(); }
    void Closing() override { PriceInputClose(); }
};

// Code entry for formulas ("단가조회 및 수정").
class TFm_FCodeinput : public TCodeEntryDialog {
public:
    explicit TFm_FCodeinput(QWidget* parent = nullptr);

protected:
    CodeEntryForm ShowForm() override { return ShowFormulaInput(); }
    EntryOk Ok(const CodeEntryForm& f) override { return FormulaInputOk(f); }
    void Cancelled() override { FormulaInputCancel(); }
    void Closing() override { FormulaInputClose(); }
};

} // namespace vyn
