#pragma once
// The batch code change: the selected codes of one table, one grid row each
// with an empty cell for the new code, a proposal from another code system
// for material and labour rows, checks while typing and on OK, then each
// code renamed in its table and wherever the project refers to it.
//
// The dialog TFM_CodeChAdd (boq/gui/codechangedlg.h) is a thin form over
// this state.

#include <string>
#include <vector>

#include "core/projservices.h"
#include "xbase/status.h"

namespace vyn {

class TProjInfo;

// One grid row: the code's row in the changed table and the new code typed.
struct CodeChangeRow {
    std::string oldCode, des, size; // F_CODE, F_DES, F_SIZE (trimmed)
    std::string newCode;            // the editable cell
};

// Where a proposed new code comes from.
enum class CodeSource { User, Standard, Procurement };

struct TCodeChAddState {
    TProjInfo* project = nullptr;
    int codeClass = 0;
    KeyList* keys = nullptr; // the caller's selection, sorted in place
    int changedTable = 0;    // the table whose codes are renamed
    std::vector<CodeChangeRow> rows;
    CodeSource source = CodeSource::User;
    int done = 0; // 1 after a rename ran
};

// Stores the project, class and selection (sorted), clears the done flag;
// true.
bool InitCodeChange(TCodeChAddState& s, TProjInfo& project, KeyList& keys, int codeClass);
// Table index of the table whose codes the class renames.
int ChangedTableOfClass(int codeClass);
// A renamed take-off code: the detail lines' F_QCODE whose code part (before
// ".") is oldCode, in the bill, unit-price and equipment-cost lines, and every
// take-off memo that mentions it, each record written whole. The index of
// the table of the first record that could not be written (`why`, when given,
// then holds the refusal), -1 when all were.
int RewriteTakeOffRefs(TProjInfo& project, const std::string& oldCode, const std::string& newCode,
                       xbase::Status* why = nullptr);
// Builds the rows: each selected code the changed table holds, in order.
void CodeChangeFormShow(TCodeChAddState& s);
// Which source choices the form offers: material all three, labour user and
// standard, every other class none (the user code applies).
bool OffersStandardCode(int codeClass);
bool OffersProcurementCode(int codeClass);
// The value proposed when the editor opens on row `row` (0-based): the
// cell's text when it holds any, else by the source the old code, F_CODE2
// or F_CODE1 of the material (labour) row; blank when that row is missing.
std::string ProposeNewCode(const TCodeChAddState& s, size_t row);
// A typed text fixed up by the class's first-letter rule (its message shown
// when it fails): the class letter put in front, for expense the first
// character replaced by "G". Blank text and the classes without a rule are
// returned as they are.
std::string FixTypedCode(const TCodeChAddState& s, const std::string& text);
// The editor closes on row `row` with `text`: the cell takes the text
// upper-cased and trimmed; false (after "동일한 코드[...]가 존재합니다.") when
// that is another code the changed table already holds.
bool CloseEditor(TCodeChAddState& s, size_t row, const std::string& text);
// The validation lines of the whole grid ("" when the set may be renamed).
std::string CodeChangeErrors(TCodeChAddState& s);
// OK: validates (the lines shown in one warning, false) and renames every
// row; done flag 1 and true. The engine's soft-seek setting is left as
// found.
bool RunCodeChange(TCodeChAddState& s);

} // namespace vyn
