#pragma once
// TFM_SeqSort, "Seq 재배열": range end, new start and step for renumbering
// an item's lines (the headless part is boq/seqsort.h). The caller
// positions the class's table on the current row, calls InitSeqSort (or
// InitJibSeqSort for the cost summary), shows the dialog modally and reloads
// its window when Done().

#include <QDialog>

#include "boq/seqsort.h"

class QPushButton;

namespace vyn {

class TNumberEdit;

class TFM_SeqSort : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 30206;

    explicit TFM_SeqSort(QWidget* parent = nullptr);

    bool InitSeqSort(TProjInfo& project, int codeClass, const std::string& rowKind);
    bool InitJibSeqSort(TProjInfo& project, int codeClass, const std::string& rowKind);
    // Fills the fields; false when the item has no lines (the dialog closes).
    bool FormShow();
    void C_Bbt_StartClick();
    void C_Bbt_CancelClick();
    bool Done() const { return state_.done; }
    const TSeqSortState& State() const { return state_; }

    TNumberEdit* C_Ned_Gu1;
    TNumberEdit* C_Ned_Gu2;
    TNumberEdit* C_Ned_Seq1;
    TNumberEdit* C_Ned_Seq2;
    QPushButton* C_Bbt_Start;
    QPushButton* C_Bbt_Cancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TSeqSortState state_;
    bool shown_ = false;
};

} // namespace vyn
