#pragma once
// Making a project from other programs' data through the converters
// (projects/converters.h), and writing one out as their text. The
// registration dialog writes the register row and the empty tables first;
// the import then fills the folder. A failed import removes the half-made
// project: the tables it made, and (through the dialog) the register row.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "projects/projectadd.h"

namespace vyn {

// The archive chosen for the TEXT import (its file name); set by SetTextMode.
extern std::string TextArchiveName;

// TEXT mode before the dialog shows: the standard text unpacked from the
// chosen KSC41.ZIP, KSC.ZIP or KSC.LZH into the work folder, its [PROJECT]
// section read over the dialog's fields. False (after the message) when the
// text is unusable; the dialog then does not show.
bool SetTextMode(TProjectAdd& dialog, const std::string& category,
                 const std::filesystem::path& chosenFile, const std::string& selCode);

// What an import needs of the windows around it.
struct ImportHooks {
    // ESTMATE: the BOQ files of the source folder in the chosen order;
    // nothing when the choice was cancelled.
    std::function<std::optional<std::vector<std::string>>(const std::filesystem::path&)> chooseBoq;
    // DORO: the purge of data not reached from the bill, for the code.
    std::function<void(const std::string& code)> purge;
    std::function<void()> hideDialog;
};

// The BOQ identifiers as ST2VYN takes them: each followed by "/", an empty
// one sent as a blank ("01", "03" give "01/03/").
std::string BoqListText(const std::vector<std::string>& ids);

// The import run of the registration dialog: the converter of the mode fills
// the project `code` in `folder`. True when it completed; on failure the
// tables made in the folder are removed and the messages shown.
bool RunImport(ProjAddMode mode, const std::string& sourceDir, const std::string& code,
               const std::filesystem::path& folder, const ImportHooks& hooks = {});

// The manager's export: kind 0 procurement-office text (VYN2JODTXT), 1
// standard text (VYN2TEXT), of the registered project `code`. A failed
// export says so. `chosenDir` takes the text the converter left.
bool RunExport(int kind, const std::string& code, std::string& chosenDir);

} // namespace vyn
