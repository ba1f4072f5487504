#pragma once
// The three code-entry dialogs, headless: list items of a bill, unit-price or
// equipment-cost analysis (TFM_HCodeInput), resource prices of materials,
// labour and expenses or of the equipment base data (TFm_LMEInput), and
// formulas of the system formula library (TFm_FCodeinput).
//
// Every dialog follows one contract: the caller runs the initialising call
// (false: close, show nothing), may put values in with the SetFields call,
// shows the dialog modally and afterwards reads the done flag; true means the
// dialog wrote the record. The state lives here, at module level, because the
// form is created for each use and frees itself when it closes. A dialog
// shows the form its Show call gives, lets the user edit it and hands it to
// the Ok call, which checks, writes and says whether the form may close.
//
// Modes: "MOD" the code exists (the record is modified, its code fixed),
// "ADD" a code was given that does not exist (added under it, fixed), "ADDM"
// no code was given (the user types it).
#include <array>
#include <string>
#include <vector>

namespace vyn {

class TProjInfo;

// The field an Ok call or a show sends the focus to.
enum class EntryField { None, Code, SCode, Des, Size, Qty, Unit, Kind, Calc, Price };

// What a dialog shows and the user edits. Texts are CP949.
struct CodeEntryForm {
    std::string caption;
    std::string hint; // blue first-letter hint beside the code (list items)
    std::string code, scode, des, size, qty, unit;
    bool codeEnabled = false;
    // List items: item kind and calculation mode.
    std::vector<std::string> kindItems;
    int kindIndex = -1;
    bool kindEnabled = false;
    int calcIndex = 0; // 0 "자동계산", 1 "강제입력", -1 nothing chosen
    double ma = 0, la = 0, eq = 0;
    // Resource prices: price[column 0..2][0 material, 1 labour, 2 expense].
    std::array<std::array<double, 3>, 3> price{};
    std::array<bool, 3> priceEnabled{}; // by material, labour, expense
    EntryField focus = EntryField::None;
};

// The amounts of a list item are typed by hand ("강제입력" or nothing chosen).
bool AmountsEditable(int calcIndex);

// The result of an Ok call: done (the record is written, the form closes) or
// the field to focus while the dialog stays open.
struct EntryOk {
    bool done = false;
    EntryField focus = EntryField::None;
};

// ---- list items ----

extern bool CodeInputDone;
// The code of the item the last "ADD"/"ADDM" stored (padded).
extern std::string CodeInputNewCode;

// Always true. The class given (0 N, 1 H, 2 E, -1 none) is replaced by N for
// a code beginning with a bill letter and by E for one beginning with "E";
// the mode comes from an exact seek in the class's list table ("MOD" leaves
// that record current); class -1 gives "ADD", a blank code "ADDM".
bool InitCodeInput(TProjInfo& project, int codeClass, const std::string& code);
// Blank arguments leave their field alone; texts are right-trimmed. In "ADD"
// and "ADDM" showing resets quantity, kind and calculation mode.
void SetCodeInputFields(const std::string& code, const std::string& scode,
                        const std::string& autoCalc, const std::string& kind,
                        const std::string& unit, const std::string& qty, const std::string& size,
                        const std::string& des);
CodeEntryForm ShowCodeInput();
EntryOk CodeInputOk(const CodeEntryForm& form);
// The state InitCodeInput left (for callers and tests).
int CodeInputClass();
const std::string& CodeInputMode();

// ---- resource prices ----

extern bool PriceInputDone;
// The code (padded to 12) of the record this dialog added last.
extern std::string PriceInputNewCode;

// Kind "M", "L" or "G"; class 2 (equipment-cost analysis) writes JLME. Always
// true; the mode from an exact seek ("ADD" for a blank code).
bool InitPriceInput(TProjInfo& project, int codeClass, const std::string& kind,
                    const std::string& code);
// The same in mode "ADDM" whatever the code.
bool InitPriceInputNew(TProjInfo& project, int codeClass, const std::string& kind,
                       const std::string& code);
void SetPriceInputFields(const std::string& code, const std::string& scode, const std::string& des,
                         const std::string& size, const std::string& unit);
CodeEntryForm ShowPriceInput();
EntryOk PriceInputOk(const CodeEntryForm& form);
// "취소": the done flag cleared. Then closing, for any reason.
void PriceInputCancel();
void PriceInputClose();
int PriceInputTable();

// ---- formulas ----

extern bool FormulaInputDone;

// False when the formula library is not open; otherwise the mode from an
// exact seek ("ADD" for a blank code).
bool InitFormulaInput(const std::string& code);
bool InitFormulaInputNew(const std::string& code);
void SetFormulaInputFields(const std::string& code, const std::string& des, const std::string& size,
                           const std::string& unit);
CodeEntryForm ShowFormulaInput();
EntryOk FormulaInputOk(const CodeEntryForm& form);
void FormulaInputCancel();
void FormulaInputClose();

// Field widths in CP949 bytes.
inline constexpr int EntryCodeWidth = 12;
inline constexpr int EntrySCodeWidth = 11;
inline constexpr int EntryTextWidth = 40;
inline constexpr int EntryUnitWidth = 6;
inline constexpr int FormulaCodeEntryWidth = 10;

} // namespace vyn
