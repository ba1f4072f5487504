#pragma once
// Conversion of projects written by version 4.1 (data version "4O": every
// table present, codes narrower than 12): the thirteen tables are rebuilt in
// the current structure by the record transfer, optionally adding
// facility-material codes, into a new folder under the default data folder
// or, right after an archive was extracted, in the project's own folder.
//
// The new tables are written into a private folder and take their place by
// rename only when every table was filled; the register row is re-pointed
// only after that. A conversion that fails leaves the old folder, its tables
// and the register as they were.
//
// The gauges of the conversion progress window are kept here as well
// (ProjTransGauges), so that their arithmetic is the same wherever they show.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/transfer.h"

namespace vyn {

// True: the next ConvertProject converts in the project's own folder. Cleared
// by ConvertProject whatever the outcome.
extern bool ConvertInPlace;

// The two gauges of the conversion progress window: the whole run and the
// current step.
struct ProjTransGauges {
    int TotalPos = 0, TotalMax = 0, StepPos = 0, StepMax = 0;
    bool stepFull = false; // the step gauge shows 100 (CompleteStep, Finish)
    bool totalFull = false;

    void ResetTotal();
    void ResetStep();
    void SetTotal(int n);
    void SetStep(int n);
    // Both positions grow by n; a step position past the step's size wraps.
    void Advance(int n);
    // The rest of the step is added to the overall position.
    void CompleteStep();
    void Finish();
    int TotalPercent() const; // 0..100, to the nearest whole number
    int StepPercent() const;
};

// The progress message as the window shows it: trimmed, ASCII upper-cased.
std::string ProgressLabelText(const std::string& text);

// Names of the steps a test may make fail (ConvertProjectOptions::failAt).
inline constexpr const char* ConvStepLookups = "lookups";
inline constexpr const char* ConvStepCreate = "create";
inline constexpr const char* ConvStepTransfer = "transfer"; // "transfer:<table index>"
inline constexpr const char* ConvStepCarry = "carry";
inline constexpr const char* ConvStepCommit = "commit";

struct ConvertProjectOptions {
    bool addFacilityCodes = false;
    TransferProgress* progress = nullptr;
    // Root of the new folders (stored form); DefaultDataDir unless a test
    // gives another.
    std::string dataRoot;
    // Opens TransError.Txt for the user after a conversion that wrote one.
    std::function<void(const std::filesystem::path&)> showErrorFile;
    // For tests: true makes the named step fail.
    std::function<bool(const std::string& step)> failAt;
};

// The stored folder a conversion of `oldFolder` (native) goes to: its last
// folder name under the data root, or that name with "-1", "-2" ... when a
// register row names the candidate (trimmed, any case) or it exists.
std::string ConvertTargetFolder(const std::filesystem::path& oldFolder,
                                const std::string& dataRoot);

// Converts the project in `folder` (native; on success the native folder
// that now holds it). Shows its own failure messages. The register row
// whose F_LOC leads to the old folder is re-pointed at the new one and
// filled from its PROJINFO.INI; a folder no row names converts all the same.
bool ConvertProject(std::filesystem::path& folder, const ConvertProjectOptions& options = {});

// The lines of the last conversion's TransError.Txt (for the window).
const std::vector<std::string>& ConvertErrorList();

// "TransError.Txt"
inline constexpr const char* TransErrorFileName = "TransError.Txt";

} // namespace vyn
