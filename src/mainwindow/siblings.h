#pragma once
// The programs beside VYN that the main window starts: the cost-calculation
// program ("원가계산(DOD)"), the electronic-bidding program ("전산내역입찰(DAD)"),
// the news viewer, and the help pages. They are looked for in the folder of
// the installed vyn binary only.

#include <filesystem>
#include <string>

namespace vyn {

class TProjInfo;

inline constexpr const char* CostProgramName = "VOZAZA.EXE";
inline constexpr const char* BidProgramName = "ZEDURI.EXE";
inline constexpr const char* NewsProgramName = "News.EXE";
inline constexpr int HelpContextMain = 10038;

// Hands the current project (or none) to the cost program through
// OFASYSPROJ.INI in the work folder and starts it. A missing program is
// reported (the folder named) and nothing is written; a hand-over that
// cannot be written is reported (the file and why) and nothing is started.
bool StartCostProgram(const TProjInfo* current, const std::filesystem::path& installedDir);
bool StartBidProgram(const std::filesystem::path& installedDir);
// Starts the news viewer when it is there; nothing otherwise.
void StartNewsProgram(const std::filesystem::path& installedDir);

// The page of a help context under the installed files ("help/<n>.html"),
// or empty when there is none.
std::filesystem::path HelpPage(int context, const std::filesystem::path& installedDir);

} // namespace vyn
