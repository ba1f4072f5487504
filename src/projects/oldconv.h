#pragma once
// Conversion of projects of versions 2.x (DBF, NTX, DBT) and 3.x (DBF, CDX,
// FPT): the five old tables (FILE2 list rows, FILE1 detail lines, MCODE,
// LCODE, ECODE) are routed into the thirteen current tables by kind, the
// equipment-cost categories into EJBIMK and EJSPCL, and the project is
// registered from its XINFO.MEM.
//
// The old tables are only read (in the order of their key, F_CODE and for
// FILE1 F_CODE + Str(F_SEQ,5), by a stable sort of the records; no index is
// built in the old folder). The new set is built in a private folder and
// takes the old tables' place by rename once complete; only the old
// project's own tables are removed, and only after that. A conversion that
// fails leaves the folder as it was.

#include <filesystem>
#include <functional>
#include <string>

namespace vyn {

struct OldConvertOptions {
    bool showProgress = false; // the shared progress window
    // For tests: true makes the named step fail ("routing", "esc", "commit").
    std::function<bool(const std::string& step)> failAt;
};

// version "3" or "2"; code blank: no registration. True when the conversion
// ran to its end; failures have shown their message.
bool ConvertOldProject(const std::string& version, const std::string& code,
                       const std::filesystem::path& folder, const OldConvertOptions& options = {});

// Splits "text\remark" at the first backslash that is a character of its
// own (never the second byte of a Korean syllable): the text keeps the part
// before it, the remark is returned; no backslash: the remark is "".
std::string SplitAtBackslash(std::string& text);

// Writes PROJINFO.INI from the folder's XINFO.MEM and, when a code is given
// and registered, the register row from it. Nothing for other versions than
// "3" and "2" or without XINFO.MEM. Answers empty, or the file that could
// not be written and the reason.
[[nodiscard]] std::string RegisterOldProject(const std::string& code,
                                             const std::filesystem::path& folder,
                                             const std::string& version);

class TProjInfo;

// The global variables a project's first bill row memo assigns, moved into
// its SANVAR.DBF (a reserved equipment-cost variable QX of an equipment-cost
// project into JUNG.DBF's F_X instead). The memo is evaluated with the
// formula functions only, none of which reads or writes files or starts
// programs. `fresh`: the folder's SANVAR and JUNG are made anew first.
// Empty when done; the file and the reason of a refused open, write or sync
// otherwise (the caller tells it).
[[nodiscard]] std::string MoveJungVarsToSanVar(TProjInfo& project, bool equipProject, bool fresh);

// The equipment-cost categories and special codes of the old folder
// (ESC_BIMK.DBF, ESC_SPCL.DBF) into EJBIMK.DBF and EJSPCL.DBF of the new one,
// with ESC_F1/ESC_F2 copied. False when a table could not be written; `why`,
// when given, then names the file and the reason of a refused read or write.
[[nodiscard]] bool ConvertEscTables(const std::filesystem::path& oldFolder,
                                    const std::filesystem::path& newFolder,
                                    std::string* why = nullptr);

} // namespace vyn
