#pragma once
// The target lists of the resource and work-unit summary reports
// (BORINFO.DBF and BOWINFO.DBF in the work folder) and the checks that open
// their report windows. `bow` chooses the work-unit side: PROJBOW.DBF,
// BOWINFO, the BOW texts.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vyn {

class TProjInfo;
class TVynTable;

struct BorTarget {
    std::string file;  // BR_FILE: "0002", "0003", … from the list build, "100" added
    std::string code;  // BR_CODE
    std::string title; // BR_TITLE
    int fromSeq = 1;   // BR_FSEQ
    int toSeq = 99999; // BR_TSEQ
    bool done = false; // BR_ERR "O": the result table holds rows of the item
};

// The result table of a side: "PROJBOR.DBF" or "PROJBOW.DBF".
const char* BorResultTable(bool bow);

// True when the side's result table in the project folder holds rows of
// the item.
bool BorHasRows(TProjInfo& project, const std::string& code, bool bow = false);

// The bill items of NCODE2 in code order up to the first code that is no
// bill item code, numbered from "0002".
std::vector<BorTarget> BuildBorTargets(TProjInfo& project, bool bow = false);

// Makes BORINFO.DBF (BOWINFO.DBF) (fields BR_FILE, BR_CODE, BR_TITLE,
// BR_FSEQ, BR_TSEQ, BR_ERR; unique tag CODE) in the work folder with the
// targets, after deleting the old list and RR_*.* of the project folder
// (and, BOR only, BORINFO.* there). A list that cannot be made or written
// whole (a write of it or its index refused) is told (kBorTargetFault, a
// line break, the file and why) and gives false.
[[nodiscard]] bool CreateBorInfo(const std::string& workDir, TProjInfo& project,
                                 const std::vector<BorTarget>& targets, bool bow = false);

// A target entered in the dialog: the code (upper case) must be a bill
// item or a unit-price analysis of the project, and (adding) not in the
// list already; else the Korean message is returned and nothing changes.
// Added targets get BR_FILE "100". A write the list refuses answers
// kBorTargetFault, a line break and the file and why.
inline constexpr const char* kBorTargetFault = "오류가 발생했습니다.";
std::optional<std::string> AddBorTarget(TVynTable& list, TProjInfo& project, BorTarget target,
                                        bool bow = false);
std::optional<std::string> ModifyBorTarget(TVynTable& list, TProjInfo& project,
                                           const BorTarget& target);

// The name of a bill item or unit-price analysis of the project (trimmed),
// or nothing when the code is neither.
std::optional<std::string> BorTargetName(TProjInfo& project, const std::string& code);

// The check before the report window opens: with stored results asks
// whether to calculate again, without them whether to calculate; a Yes
// runs `calculate` (a BOR or BOW run). True when the window may open.
bool CheckBorResults(TProjInfo& project, const std::function<bool(TProjInfo&)>& calculate,
                     bool bow = false);

} // namespace vyn
