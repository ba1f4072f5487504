/*
 * Creates the macro reference table in the system folder if it is missing, and keeps window
 * positions and sizes in one ini file, written and read back under the same four keys of a
 * caller-named section.
 */
#include "panellayer/chamjo.h"

#include "core/catalog.h"
#include "core/systables.h"
#include "core/vyntable.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"

namespace vyn {

std::string SavedExprResult;

bool InitChamjo() {
    const std::string folder = SyscomDir().string();
    if (!FindFileNoCase(folder, kMacroRefFile).empty()) return true;
    std::error_code ec;
    // The error code is not examined; the result rests on the table creation and the second lookup
    // below.
    std::filesystem::create_directories(folder, ec);
    return CreateMacroRefTable(folder, "MacroRef", FoxDriver) &&
           !FindFileNoCase(folder, kMacroRefFile).empty();
}

std::filesystem::path RetSizePath() {
    return WorkDir() / "SRetSize.ini";
}

TWindowGeometry ReadWindowGeometry(const std::string& section, const TWindowGeometry& current) {
    TIniFile ini(RetSizePath());
    TWindowGeometry g;
    // The current value is the default, so with only LEFT stored the other three stay as passed
    // in.
    g.left = ini.ReadInteger(section, "LEFT", current.left);
    g.top = ini.ReadInteger(section, "TOP", current.top);
    g.height = ini.ReadInteger(section, "HEIGHT", current.height);
    g.width = ini.ReadInteger(section, "WIDTH", current.width);
    return g;
}

bool WriteWindowGeometry(const std::string& section, const TWindowGeometry& g) {
    std::error_code ec;
    std::filesystem::create_directories(WorkDir(), ec);
    TIniFile ini(RetSizePath());
    TIniSave save(ini);
    bool ok = ini.WriteInteger(section, "LEFT", g.left);
    // The write stands left of && so that it still runs after an earlier one failed.
    ok = ini.WriteInteger(section, "TOP", g.top) && ok;
    ok = ini.WriteInteger(section, "HEIGHT", g.height) && ok;
    ok = ini.WriteInteger(section, "WIDTH", g.width) && ok;
    // Commit is reached only when all four writes succeeded.
    return TellWindowPlaceSave(ok && save.Commit(), RetSizePath());
}

} // namespace vyn
