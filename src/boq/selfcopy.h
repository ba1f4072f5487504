#pragma once
// Self duplication: one row of a code table written again under a new code,
// into the same or another open project; a list item takes its detail lines
// with it, a detail line may take a new Seq. Rows are copied as they are:
// child codes, take-off codes and memo references are not followed.
//
// The dialog TFm_SelfCopy (boq/gui/selfcopydlg.h) is a thin form over this
// state.

#include <string>
#include <vector>

namespace vyn {

class TProjInfo;

struct TSelfCopyState {
    TProjInfo* project = nullptr; // the source
    int codeClass = 0;
    std::string tableName; // "FILE1" / "FILE2" for the classes 0-2
    int tableIndex = -1;
    bool detail = false;
    std::string sourceKey; // F_CODE, for a detail line F_CODE + F_SEQ in 5
    // Filled when the form is shown.
    std::vector<std::string> projects; // codes of the open projects, by slot
    int projectIndex = 0;              // the one preselected
    std::string code;                  // the code edit (F_CODE trimmed)
    int seq = 0;                       // the Seq edit (detail lines)
    bool focusCode = false;            // the last refusal was the first-letter rule
    int done = 0;
};

// Stores the arguments and the table; false for a class (or, for the
// classes 0-2, a table name) that has no table here.
bool InitSelfCopy(TSelfCopyState& s, TProjInfo& project, int codeClass,
                  const std::string& tableName);
// Reads the source project's current row: the project list, the code, the
// Seq and the source key; done := 0.
void SelfCopyFormShow(TSelfCopyState& s);
// OK with the chosen project code, code and Seq: false (after its warning)
// when the copy is refused, else the row is written, done := 1, true.
bool RunSelfCopy(TSelfCopyState& s, const std::string& projectCode, const std::string& code,
                 double seq);

} // namespace vyn
