#pragma once
// TSurangPanel: the take-off formula editor under the take-off code panel.
// The calculation-basis editor (sanpanel.h) as a variant: trailing blanks
// kept, no code query, the result tag "SS"; its own load of a QCODE row,
// the code call into the named-quantity picker and the take-off
// calculation.

#include "quantity/gui/sanpanel.h"

namespace vyn {

class TSurangPanel : public TSanPanel {
    Q_OBJECT
public:
    explicit TSurangPanel(QWidget* parent = nullptr);

    // Record 0 disables the memo and leaves its text.
    void LoadMemo(int tableIndex, TProjInfo* project, int codeClass, uint32_t recNo) override;
    // CallQCode: the auxiliary window (tag "SU", mode 3), then the picker of
    // the picked code's named quantities; "~name~" goes in at the caret.
    void CodeCall() override;
    void QueryCodeAtCursor() override {}
    void CalcMemo() override;
    // The code a pick names ("16Q001" → "Q001"), and the reference the
    // picker's choice inserts; "" when nothing is inserted (the message said
    // why).
    std::string PickedQuantityRef(const std::string& pickText);
    // Raised with the row's record after a calculation stored its results,
    // so the owner can show the row's new values.
    std::function<void(uint32_t recNo)> OnResultsStored;

protected:
    std::string DumpHeader() const override;
    std::string RestoreValues() override;

private:
    void ShowResult(const SanCalcOutcome& out);

    std::string qtyMemoBefore_;
};

} // namespace vyn
