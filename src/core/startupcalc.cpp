/*
 * Reads a project's decimal places from its JUNG.DBF and rewrites expression text.
 * LoadJungDecimals gets its folder from ProjectFolderOf, which falls back on NativeFolder, and
 * stores the result in the project object it was handed. DesSizeFilter and DeleteAll work on a
 * copy of their text and share no state with the rest.
 */
#include "core/startupcalc.h"

#include <algorithm>

#include "core/catalogcreate.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "xbase/table.h"

namespace vyn {

std::string NativeFolder(const std::string& dir) {
    std::string d = Trim(dir);
    if (!d.empty() && d.front() == '/') return d;
    return NormalizePath(d);
}

std::string ProjectFolderOf(const TProjInfo& project) {
    return project.ProjPath.empty() ? NativeFolder(project.Dir) : project.ProjPath;
}

void LoadJungDecimals(TProjInfo& p) {
    int v[9] = {0, 0, 0, 0, 0, 0, 2, 1, 2};
    const std::string folder = ProjectFolderOf(p);
    const std::string path = folder.empty() ? std::string() : FindFileNoCase(folder, JungFileName);
    if (!path.empty()) {
        xbase::Table jung;
        xbase::OpenMode mode;
        mode.readOnly = true;
        // A table opens standing on its first record (as GoTop leaves it).
        if (xbase::Done(jung.Open(path, mode)) && !jung.Eof()) {
            static const char* const names[9] = {"F_DecPEQ", "F_DecCEQ", "F_DecEQ",
                                                 "F_DecPLA", "F_DecCLA", "F_DecLA",
                                                 "F_DecPMA", "F_DecCMA", "F_DecMA"};
            // Once a record is there it replaces all nine values, so a column the table lacks
            // becomes 0 and does not keep its starting 2 or 1.
            for (int i = 0; i < 9; ++i)
                v[i] = jung.FieldIndex(names[i]) >= 0
                           ? static_cast<int>(jung.GetInteger(std::string_view(names[i])))
                           : 0;
        }
    }
    p.DecPEq = v[0], p.DecCEq = v[1], p.DecEq = v[2];
    p.DecPLa = v[3], p.DecCLa = v[4], p.DecLa = v[5];
    p.DecPMa = v[6], p.DecCMa = v[7], p.DecMa = v[8];
    p.DecPMax = std::max({p.DecPEq, p.DecPLa, p.DecPMa});
    p.DecCMax = std::max({p.DecCEq, p.DecCLa, p.DecCMa});
    p.DecMax = std::max({p.DecEq, p.DecLa, p.DecMa});
}

std::string DesSizeFilter(std::string_view text) {
    std::string s(text);
    size_t wordStart = 0;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        const bool trigger = c == '\'' || c == '"' || c == '(' || c == ')' || c == '=' || c == ' ';
        if (trigger && i > wordStart) {
            const std::string word = s.substr(wordStart, i - wordStart);
            const std::string upper = UpperAscii(word);
            if (upper == "DES" || upper == "SIZE") {
                // Traced on "DES = 'x'": the blank at 3 ends the word, eq is 4, j stops at the
                // quote at 6 and close is 8, so positions 0 to 8 become AT('x',DES)>0. Scanning
                // resumes behind the new text.
                size_t j = i;
                while (j < s.size() && s[j] == ' ')
                    ++j;
                const size_t eq = j;
                while (j < s.size() && s[j] == '=')
                    ++j;
                bool match = j > eq;
                while (match && j < s.size() && s[j] == ' ')
                    ++j;
                match = match && j < s.size() && (s[j] == '\'' || s[j] == '"');
                size_t close = match ? s.find_first_of("'\"", j + 1) : std::string::npos;
                if (close != std::string::npos) {
                    const std::string repl =
                        "AT(" + s.substr(j, close - j + 1) + "," + upper + ")>0";
                    s.replace(wordStart, close + 1 - wordStart, repl);
                    i = wordStart + repl.size();
                    wordStart = i;
                    continue;
                }
            }
        }
        // Brackets, quotes and "=" end a word for the test above but do not start a new one; they
        // stay part of the text compared.
        if (c == ' ' || c == '.') wordStart = i + 1;
        ++i;
    }
    return s;
}

std::string DeleteAll(std::string_view text, std::string_view part, int count) {
    std::string s(text);
    // Either case would loop for ever: an empty part is found at 0 each time, and a count of 0
    // erases nothing.
    if (part.empty() || count < 1) return s;
    // Restarting at 0 catches matches that a deletion joins: with "ab" and 2, "aabb" becomes "ab"
    // and then empty.
    for (size_t at = s.find(part); at != std::string::npos; at = s.find(part))
        s.erase(at, static_cast<size_t>(count));
    return s;
}

} // namespace vyn
