#pragma once
// The numbered errors of the calculation runs turned into their messages
// and records of the calculation error list.

#include <cstdint>
#include <string>

namespace vyn {

class TProjInfo;

// Builds the message of the error number from the current rows of the
// class's detail and list tables and the text, and appends it (class, row
// code) to CalcErrorList. An unknown number is added as its number alone,
// so a fault never passes unnoticed. Always true.
bool ReportCalcError(TProjInfo& project, int codeClass, int errorNumber, const std::string& text);

// Error 38 for the current line of the class's detail table, or error 37
// for the current row of its list table, when a number put into that table
// since its NumberOverflows() was `before` did not fit its field (the field
// kept what it held): true when reported.
bool ReportLineOverflow(TProjInfo& project, int codeClass, uint64_t before);
bool ReportItemOverflow(TProjInfo& project, int codeClass, uint64_t before);
// The count to pass as `before`: the overflows of the class's detail or
// list table so far.
uint64_t LineOverflows(TProjInfo& project, int codeClass);
uint64_t ItemOverflows(TProjInfo& project, int codeClass);

// A bill line (code padded to the code width, Seq as text) whose take-off
// code is not in QCODE: a record of class Q naming the line.
// The record a run stopped by the user leaves: the last code it finished.
void AddStopRecord(const std::string& lastCode, int codeClass);

void AddMissingTakeoffError(const std::string& codeKey, const std::string& seqText,
                            const std::string& takeoffCode);

} // namespace vyn
