/*
 * Moves the settings record between memory and an INI file, driven by one table that pairs a
 * section and key with a pointer to a record member. Reading and writing both loop over that
 * table, so a new setting needs a member and a row, plus a check in ReadUserConfig if its values
 * are limited. Writing checks no ranges; a value outside them is corrected when the file is next
 * read.
 */
#include "core/userconfig.h"

#include "platform/inifile.h"
#include "platform/paths.h"

#include <algorithm>
#include <array>

namespace vyn {

TUserConfig UserConfig;

namespace {

// A row sets exactly one of the three member pointers. The loops test text, then number, and
// otherwise take flag, so a row with none set would go through a null member pointer.
struct UserIniKey {
    const char* section;
    const char* key;
    std::string TUserConfig::*text = nullptr;
    int TUserConfig::*number = nullptr;
    bool TUserConfig::*flag = nullptr;
};

// In the order the file is written.
const std::array<UserIniKey, 23> kUserIniKeys{{
    {"GIBON", "COMPANY", &TUserConfig::Company},
    {"GIBON", "NAME", &TUserConfig::Name},
    {"GIBON", "DATADIR", &TUserConfig::DataDir},
    {"FIND", "SAVEOP", nullptr, &TUserConfig::SaveOp},
    {"INPUT", "CODE", nullptr, &TUserConfig::InputCode},
    {"INPUT", "DES", nullptr, &TUserConfig::InputDes},
    {"INPUT", "SIZE", nullptr, &TUserConfig::InputSize},
    {"INPUT", "UNIT", nullptr, &TUserConfig::InputUnit},
    {"INPUT", "BIGO", nullptr, &TUserConfig::InputBigo},
    {"DISPLAY", "DspINC", nullptr, nullptr, &TUserConfig::DspInc},
    {"DISPLAY", "DspUNITK", nullptr, nullptr, &TUserConfig::DspUnitK},
    {"DISPLAY", "DspGITA", nullptr, nullptr, &TUserConfig::DspGita},
    {"DISPLAY", "DspQCODE", nullptr, nullptr, &TUserConfig::DspQCode},
    {"DISPLAY", "DspBIGO", nullptr, nullptr, &TUserConfig::DspBigo},
    {"DISPLAY", "PRICE", nullptr, nullptr, &TUserConfig::DspPrice},
    {"DISPLAY", "NSUB", nullptr, nullptr, &TUserConfig::NSub},
    {"DISPLAY", "GSUB", nullptr, nullptr, &TUserConfig::GSub},
    {"DISPLAY", "SSUB", nullptr, nullptr, &TUserConfig::SSub},
    {"DISPLAY", "PROJTREE", nullptr, nullptr, &TUserConfig::ProjTree},
    {"INPUT", "SCODE", nullptr, nullptr, &TUserConfig::SCode},
    {"OUTPUT", "OPDecimal", nullptr, &TUserConfig::OPDecimal},
    {"OUTPUT", "OPDecimalOption", nullptr, &TUserConfig::OPDecimalOption},
    {"SHOW", "VYNDIRECT", nullptr, nullptr, &TUserConfig::VynDirect},
}};

int InputModeInRange(int mode) {
    return mode >= InputModeEnglish && mode <= InputModeUnchanged ? mode : InputModeUnchanged;
}

// The file reader takes off blanks around a value and one pair of quotes.
std::string Quoted(const std::string& text) {
    if (text.empty()) return text;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    auto quote = [](char c) { return c == '"' || c == '\''; };
    // A text that already has a matching pair of quotes gets an outer pair for the reader to take
    // off instead. A text of one quote character has no partner and stays bare.
    bool wrap = blank(text.front()) || blank(text.back()) ||
                (text.size() >= 2 && quote(text.front()) && text.back() == text.front());
    return wrap ? "\"" + text + "\"" : text;
}

} // namespace

TUserConfig ReadUserConfig(const std::filesystem::path& iniFile) {
    const TIniFile ini(iniFile);
    TUserConfig c;
    // The member's present value is passed as the fallback, so a missing key keeps what the
    // struct's initializer gave it.
    for (const UserIniKey& k : kUserIniKeys) {
        if (k.text)
            c.*k.text = ini.ReadString(k.section, k.key, c.*k.text);
        else if (k.number)
            c.*k.number = ini.ReadInteger(k.section, k.key, c.*k.number);
        else
            c.*k.flag = ini.ReadBool(k.section, k.key, c.*k.flag);
    }
    for (int TUserConfig::*mode :
         {&TUserConfig::InputCode, &TUserConfig::InputDes, &TUserConfig::InputSize,
          &TUserConfig::InputUnit, &TUserConfig::InputBigo})
        c.*mode = InputModeInRange(c.*mode);
    c.OPDecimal = std::clamp(c.OPDecimal, 0, OPDecimalMax);
    // An unknown option is not moved to the nearest valid one: 5 becomes 0, not 2.
    if (c.OPDecimalOption < OpDecimalCut || c.OPDecimalOption > OpDecimalRoundUp)
        c.OPDecimalOption = OpDecimalCut;
    return c;
}

bool WriteUserConfig(const TUserConfig& config, const std::filesystem::path& iniFile) {
    TIniFile ini(iniFile);
    TIniSave save(ini);
    bool ok = true;
    // The write stands to the left of "&& ok", so after one failure the later keys are still tried
    // while ok stays false.
    for (const UserIniKey& k : kUserIniKeys) {
        if (k.text)
            ok = ini.WriteString(k.section, k.key, Quoted(config.*k.text)) && ok;
        else if (k.number)
            ok = ini.WriteInteger(k.section, k.key, config.*k.number) && ok;
        else
            ok = ini.WriteBool(k.section, k.key, config.*k.flag) && ok;
    }
    // Commit is skipped once a key has failed.
    return ok && save.Commit();
}

bool ReadUserIni() {
    // This replaces the whole record, so edits not yet written to the file are lost.
    UserConfig = ReadUserConfig(UserIniPath());
    return true;
}

bool WriteUserIni() {
    return WriteUserConfig(UserConfig, UserIniPath());
}

} // namespace vyn
