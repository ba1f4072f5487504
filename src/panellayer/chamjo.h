#pragma once
// The saved find expressions: MacroRef.Dbf in the SYSCOM folder (a
// description and an expression per record, shared by all projects), the
// result the window hands back and the window geometry it keeps in
// SRetSize.ini.

#include <filesystem>
#include <string>

namespace vyn {

// The expression the window gave back (trimmed), or empty.
extern std::string SavedExprResult;

// TFM_Chamjo.InitChamjo: true when MacroRef.Dbf is in the SYSCOM folder,
// otherwise whether creating it there succeeded.
bool InitChamjo();
inline constexpr const char* kMacroRefFile = "MacroRef.Dbf";

// A window's place and size in SRetSize.ini (work folder), one section per
// window, keys LEFT, TOP, HEIGHT, WIDTH.
struct TWindowGeometry {
    int left = 0, top = 0, height = 0, width = 0;
};
// The file every window keeps its place in (the work folder's SRetSize.ini).
std::filesystem::path RetSizePath();
// Each key missing from the file keeps the value of `current`.
TWindowGeometry ReadWindowGeometry(const std::string& section, const TWindowGeometry& current);
// False when the file did not take it (told once a session:
// TellWindowPlaceSave).
bool WriteWindowGeometry(const std::string& section, const TWindowGeometry& geometry);

} // namespace vyn
