#pragma once
// The numbered errors of the calculation runs turned into their messages
// and records of the calculation error list.

#include <string>

namespace vyn {

class TProjInfo;

// Builds the message of the error number from the current rows of the
// class's detail and list tables and the text, and appends it (class, row
// code) to CalcErrorList. An unknown number is added as its number alone,
// so a fault never passes unnoticed. Always true.
bool ReportCalcError(TProjInfo& project, int codeClass, int errorNumber, const std::string& text);

// A bill line (code padded to the code width, Seq as text) whose take-off
// code is not in QCODE: a record of class Q naming the line.
// The record a run stopped by the user leaves: the last code it finished.
void AddStopRecord(const std::string& lastCode, int codeClass);

void AddMissingTakeoffError(const std::string& codeKey, const std::string& seqText,
                            const std::string& takeoffCode);

} // namespace vyn
