/*
 * Copies a project's register row to an INI file in the project's folder and back again. One table
 * of keys drives both directions, so a value written under a key returns to the same register
 * field, with a default where the file lacks it. Both functions first seek the project's row, and
 * the register calls that follow work on it. The writer builds the whole text in memory and
 * replaces the file only when the text or the letter case of its name differs; the reader posts
 * the row once all fields are set.
 */
#include "core/projinifile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "core/catalog.h"
#include "core/openproject_reg.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/variant.h"
#include "core/vyntable.h"
#include "platform/filereplace.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/savetarget.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {

const char kSection[] = "PROJINFO";

enum class Kind { Text, Int, Memo };

// The default is text for each kind; the reader turns it into a number for Int keys, so those need
// digits here. Writing does not use it.
struct IniKey {
    const char* key;
    const char* field; // register field
    Kind kind;
    const char* def; // default when read
};

// In the order the file is written.
const IniKey kKeys[] = {
    {"X_CODE", "F_CODE", Kind::Text, ""},       {"X_DES", "F_DES", Kind::Text, ""},
    {"X_COMNAME", "F_COMNAME", Kind::Text, ""}, {"X_CLASS", "F_CLASS", Kind::Int, "1"},
    {"X_ACOSTLA", "F_ACOSTLA", Kind::Int, "1"}, {"X_ACOSTMA", "F_ACOSTMA", Kind::Int, "1"},
    {"X_ACOSTEQ", "F_ACOSTEQ", Kind::Int, "1"}, {"X_TOTADJ", "F_TOTADJ", Kind::Text, "Y"},
    {"X_STATUS", "F_STATUS", Kind::Text, "N"},  {"X_PRCDEC", "F_PRCDEC", Kind::Int, "2"},
    {"X_CSTDEC", "F_CSTDEC", Kind::Int, "1"},   {"X_MOKDEC", "F_USERCNT", Kind::Int, "0"},
    {"X_EQDB1", "F_EQDB1", Kind::Text, ""},     {"X_LADB1", "F_LADB1", Kind::Text, ""},
    {"X_LADB2", "F_LADB2", Kind::Text, ""},     {"X_LASTD", "F_LASTD", Kind::Text, ""},
    {"X_MADB1", "F_MADB1", Kind::Text, ""},     {"X_MADBDB", "F_MADBDB", Kind::Int, "1"},
    {"X_MACAL2", "F_MACAL2", Kind::Int, "1"},   {"X_MANAME1", "F_MANAME1", Kind::Text, ""},
    {"X_MANAME2", "F_MANAME2", Kind::Text, ""}, {"X_MANAME3", "F_MANAME3", Kind::Text, ""},
    {"X_MANAME4", "F_MANAME4", Kind::Text, ""}, {"X_MANAME5", "F_MANAME5", Kind::Text, ""},
    {"X_MACA11", "F_MACAL11", Kind::Int, "0"},  {"X_MACA12", "F_MACAL12", Kind::Int, "0"},
    {"X_MACA13", "F_MACAL13", Kind::Int, "0"},  {"X_MACA14", "F_MACAL14", Kind::Int, "0"},
    {"X_MACA15", "F_MACAL15", Kind::Int, "0"},  {"X_MASEQ1", "F_MASEQ1", Kind::Int, "0"},
    {"X_MASEQ2", "F_MASEQ2", Kind::Int, "0"},   {"X_MASEQ3", "F_MASEQ3", Kind::Int, "0"},
    {"X_MASEQ4", "F_MASEQ4", Kind::Int, "0"},   {"X_MASEQ5", "F_MASEQ5", Kind::Int, "0"},
    {"X_MASEQ6", "F_MASEQ6", Kind::Int, "0"},   {"X_MASEQ7", "F_MASEQ7", Kind::Int, "0"},
    {"X_NOJUN", "F_NOJUN", Kind::Int, "0"},     {"X_NOLA", "F_NOLA", Kind::Int, "0"},
    {"X_NOMA", "F_NOMA", Kind::Int, "0"},       {"X_NOEQ", "F_NOEQ", Kind::Int, "0"},
    {"X_MEMO", "F_MEMO", Kind::Memo, ""},
};

// Memo text on one INI line: "\" as "\\", CR LF (or a lone CR or LF) as "\n".
std::string EscapeMemo(const std::string& memo) {
    std::string out;
    for (size_t i = 0; i < memo.size(); ++i) {
        const char c = memo[i];
        // The backslash is doubled so that a memo holding a real backslash followed by an n is not
        // read back as a line break: \n in the memo is stored as \\n.
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\r' || c == '\n') {
            out += "\\n";
            // Skips the LF of a CR LF pair, which would otherwise be stored as a second line
            // break.
            if (c == '\r' && i + 1 < memo.size() && memo[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Each break returns as CR LF, so a memo with lone LF characters comes back changed in that
// respect. A backslash before another character, or at the very end, is kept as it is.
std::string UnescapeMemo(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char n = text[i + 1];
            if (n == 'n') {
                out += "\r\n";
                ++i;
                continue;
            }
            if (n == '\\') {
                out += '\\';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The file's bytes; a file that cannot be read is taken as empty.
std::string FileBytes(const fs::path& file) {
    std::string bytes;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buf[8192];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            // A partly read file must not be compared with the new text, so the bytes are dropped.
            bytes.clear();
            break;
        }
        bytes.append(buf, size_t(n));
    }
    ::close(fd);
    return bytes;
}

} // namespace

// Answers a message only when replacing the file fails. An unknown code, an empty or absent
// folder, an unchanged file and an exception all give an empty text, so empty does not prove that
// a file was written.
std::string WriteProjInfoIni(const std::string& code) {
    try {
        if (IsBlank(code) || !SeekProjectRegister(PadRight(Variant(code), CodeWidth))) return {};
        const std::string folder = NormalizePath(RegText("F_LOC"));
        if (folder.empty()) return {};
        auto fill = [](TIniFile& ini) {
            ini.BeginUpdate();
            bool ok = true;
            for (const IniKey& k : kKeys) {
                if (!ok) break;
                switch (k.kind) {
                case Kind::Text:
                    ok = ini.WriteString(kSection, k.key, Trim(RegText(k.field)));
                    break;
                case Kind::Int:
                    ok = ini.WriteInteger(kSection, k.key, RegInt(k.field));
                    break;
                case Kind::Memo:
                    ok = ini.WriteString(kSection, k.key, EscapeMemo(RegMemo(k.field)));
                    break;
                }
            }
            return ok;
        };
        // A .new file an earlier version's cut write left goes in any case.
        std::error_code ec;
        fs::remove(fs::path(folder) / (std::string(ProjInfoIniName) + ".new"), ec);
        // Made in memory first; not written at all when the old file already
        // holds the same text.
        TIniFile text{fs::path()};
        if (!fill(text)) return {};
        const std::string bytes = text.Text();
        const fs::path target = fs::path(folder) / ProjInfoIniName;
        const std::string old = FindFileNoCase(folder, ProjInfoIniName);
        // The same text under a name of another letter case does not count as unchanged, because
        // the file still has to be put under its proper name.
        if (!old.empty() && fs::path(old) == target && FileBytes(target) == bytes) return {};
        if (!fs::is_directory(folder, ec)) return {};
        // Written aside and renamed over the old file; one of another letter
        // case goes only once the new one stands.
        int error = 0;
        if (!ReplaceFileContents(target, bytes, &error)) return FileAndWriteReason(target, error);
        if (!old.empty() && fs::path(old) != target) fs::remove(old, ec);
    } catch (...) {
    }
    return {};
}

// A folder that begins with "/" is native already and is turned into the stored form for F_LOC;
// other text is taken as the stored form and made native for the look-up. When ToStoredPath gives
// nothing, the native path itself is stored.
std::string ReadProjInfoIni(const std::string& code, const std::string& folderIn) {
    try {
        std::string stored = Trim(folderIn);
        std::string native = stored;
        if (!stored.empty() && stored.front() == '/') {
            if (auto s = ToStoredPath(stored)) stored = *s;
        } else {
            native = NormalizePath(stored);
        }
        if (native.empty()) return {};
        const std::string file = FindFileNoCase(native, ProjInfoIniName);
        if (file.empty() || IsBlank(code)) return {};
        // This also places the register on the row that the RegPut calls below fill.
        if (!SeekProjectRegister(PadRight(Variant(code), CodeWidth))) return {};

        TIniFile ini{fs::path(file)};
        // The caller's code is used and X_CODE from the file is skipped below, so a file copied
        // from another project cannot change the row's code.
        RegPutText("F_CODE", code);
        RegPutText("F_LOC", stored);
        RegPutInt("F_NOREC", 0);
        for (const IniKey& k : kKeys) {
            const std::string key = k.key;
            if (key == "X_CODE") continue;
            switch (k.kind) {
            case Kind::Text:
                RegPutText(k.field, ini.ReadString(kSection, key, k.def));
                break;
            case Kind::Int:
                // A missing X_PRCDEC thus gives 2 and a missing X_NOJUN gives 0.
                RegPutInt(k.field, ini.ReadInteger(kSection, key, std::atoi(k.def)));
                break;
            case Kind::Memo:
                RegPutMemo(k.field, UnescapeMemo(ini.ReadString(kSection, key, k.def)));
                break;
            }
        }
        std::string fault;
        if (!RegPost(&fault)) return fault; // empty: the register is closed

    } catch (...) {
    }
    return {};
}

} // namespace vyn
