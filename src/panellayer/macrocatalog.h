#pragma once
// What the macro window keeps besides the macro text it runs: the target
// table of a selection, the catalogue of macro texts in the system formula
// library (codes "Z-M" followed by a category: "1" to "6", "U" for the
// user's own), the last macro in Macro.Txt and the window's geometry in
// SRetSize.ini, both in the work folder.
#include <filesystem>
#include <string>
#include <vector>

namespace vyn {

class TProjInfo;

// The table a selection of the class runs over: a list code (up to 12
// characters, trimmed) gives the list table, a longer key the detail table;
// material, labour, expense, take-off and equipment-base classes their own.
int MacroTargetTable(int codeClass, const std::string& firstKey);

// The macro window's state: project, selection and target table.
struct MacroWindowState {
    TProjInfo* project = nullptr;
    std::vector<std::string> keys;
    int tableIndex = 0;
};
extern MacroWindowState MacroWindow;
void InitMacro(TProjInfo& project, const std::vector<std::string>& keys, int codeClass);

// The categories of the list, in order; entry 7 lists every "Z-M" code.
inline constexpr int MacroCategoryCount = 8;
std::string MacroCategoryCaption(int entry);
std::string MacroCategoryCode(int entry); // "1".."6", "U", ""

struct MacroCatalogueEntry {
    std::string code; // trimmed
    std::string kind; // F_SIZE, "분류"
    std::string item; // F_DES, "항목"
};
// The entries whose code begins with "Z-M" and the category, in code order.
std::vector<MacroCatalogueEntry> DisplayMac(const std::string& category);
// The macro text of an entry; false when the code is not in the library.
bool ReadMacroEntry(const std::string& code, std::string& text);

// "Z-MU" and the user's code, trimmed, upper-cased, padded to 12.
std::string UserMacroCode(const std::string& userCode);
inline constexpr int UserMacroCodeWidth = 8;
enum class UserMacroSave { Refused, Declined, Saved, Failed };
// Saves the text under the user's code with its two comment lines: a blank
// code is refused with its message; an existing code is overwritten only
// when the user says so.
UserMacroSave SaveUserMacro(const std::string& userCode, const std::string& note1,
                            const std::string& note2, const std::string& text);

// Macro.Txt (CP949, CR LF): the last macro; a missing file reads empty.
std::filesystem::path MacroTextPath();
std::string LoadMacroText();
bool SaveMacroText(const std::string& text);

struct MacroGeometry {
    int oneWidth = 304, oneHeight = 323; // catalogue hidden
    int twoWidth = 745, twoHeight = 323; // catalogue shown
    int left = 232, top = 66;
};
MacroGeometry ReadMacroGeometry();
// False when the file did not take it (told once a session:
// TellWindowPlaceSave).
bool WriteMacroGeometry(const MacroGeometry& g);

} // namespace vyn
