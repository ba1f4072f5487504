#pragma once
// The calculation of what the bill panel's cursor stands on (F3): a whole
// item (item mode: the item alone, or every item below it first, in
// dependency order) or one detail line of a bill (line mode: the line's
// nested item first, then the line; a "." summary header or ">" heading line
// rebuilds its group). MakeCalcOrder computes one code, or one code and all
// its descendants, in the order of the dependency work table; the premium
// statement uses it for its premium pass.

#include <cstdint>
#include <string>

namespace vyn {

class TProjInfo;

// The choice of the item-calculation dialog: 1 the item alone, 2 the
// sub-items first; Done is set only by the dialog's OK.
extern int CalcItemChoice;
extern bool CalcItemChoiceDone;
// QuietItemCalc and QuietItemChoice (core/runflags.h) skip the dialog.

// The options of the whole-project run ("전체 금액계산").
struct CalcOptions {
    bool Confirmed = false;
    bool AnyAmounts = false;
    bool Bill = true;       // "내역서"
    bool UnitPrice = true;  // "일위대가"
    bool Equipment = true;  // "중기사용료"
    bool QtyUpdate = false; // "수량산출서로 부터 자동갱신"
    bool Numbering = true;  // "① 일위대가 번호 매김"
    int Mode = 0;           // 0 "내역서순", 1 "코드순", 2 "내역서 일위대가 순"
};

// The OK button of the options dialog: false (the dialog stays) when nothing
// is chosen or the quantity question is cancelled; otherwise AnyAmounts and
// Confirmed are set (QtyUpdate cleared by a No) and the dialog closes.
bool AcceptCalcOptions(CalcOptions& options);

// The forms of the calculation runs. The program installs the Qt forms;
// tests install a scripted fake.
class CalcRunForms {
public:
    virtual ~CalcRunForms() = default;
    // The dialog "계산방법 선택", modal: clears CalcItemChoiceDone as it
    // shows; OK sets CalcItemChoice and CalcItemChoiceDone.
    virtual void ShowItemChoice() = 0;
    // The dialog "전체 금액계산", modal: Confirmed only through
    // AcceptCalcOptions.
    virtual void ShowCalcOptions(CalcOptions& options) = 0;
};

// Installs the forms (nullptr: none; the runs then say the form is not
// ready and take it as cancelled) and returns the ones replaced. The caller
// keeps ownership.
CalcRunForms* SetCalcRunForms(CalcRunForms* forms);

// F3 of the bill panel: starts a fresh calculation, puts the class's detail
// table on detailRecNo and its list table on listRecNo and, for kind "1",
// computes (CalcItemFromPanel). tableIndex is the detail table's index for a
// bill detail line, the list table's otherwise. Always true.
bool CalcCurrentItem(TProjInfo& project, int codeClass, int tableIndex, uint32_t detailRecNo,
                     uint32_t listRecNo, const std::string& kind, const std::string& pass);

// Computes the current list item or detail line of the class. False only
// when the dialog was cancelled; errors are written to "CALCERR.TXT" and
// shown ("금액계산"), and the item's own row is then left as it was.
bool CalcItemFromPanel(TProjInfo& project, int codeClass, int tableIndex, const std::string& pass);

// Computes code (kind "1" a nested child of a line, "2" the panel's item,
// "3" the premium statement), alone or after everything below it; isJ: a
// code of the cost-summary sheet (always alone). True when every code could
// be taken in order and no loop remained. A kind "1" code whose list row has
// F_AUTO "N" keeps its amounts (true). Stops with a message when the work
// table is held by another run.
[[nodiscard]] bool MakeCalcOrder(TProjInfo& project, const std::string& code,
                                 const std::string& kind, bool itemAlone, bool isJ,
                                 const std::string& pass);

} // namespace vyn
