#pragma once
// Opening a detail line's child code (the bill panel's double-click on a
// line): an unknown code is offered for registration first, then the child
// is shown where it lives.

#include <string>

namespace vyn {

class TProjInfo;

struct ChildLine {
    std::string child; // F_CODE1
    std::string scode, des, size, unit, tunit;
};

struct ChildOpen {
    enum Kind {
        Nothing,
        History, // the work window shows job `job` at `code`
        JungLme, // the equipment base-data window at `code`
        Memo,    // the line's calculation-basis editor
    };
    Kind kind = Nothing;
    int job = 0;
    std::string code;
};

// "해당코드는 등록된 코드가 아닙니다.\r\r지금 등록하시겠습니까?" for a code not
// found: No, or a dialog that does not store the code, opens nothing.
ChildOpen OpenChildCode(TProjInfo& project, int panelClass, const ChildLine& line);

} // namespace vyn
