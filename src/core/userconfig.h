#pragma once
// The user's preferences: one record for the whole program (UserConfig),
// kept in User.INI in the program folder. Start-up reads the file
// (ReadUserIni); the settings dialog edits the record and writes the file;
// everything else only reads the record.
//
// Texts are CP949. The file may hold other sections (the drive-letter map of
// the platform layer); reading and writing leave them alone.

#include <filesystem>
#include <string>

namespace vyn {

// Input method a field of a kind switches to when it gets the focus.
enum : int {
    InputModeEnglish = 0,
    InputModeHangul = 1,
    InputModeUnchanged = 2,
};

// How the operating time of equipment lines reaches its decimals.
enum : int {
    OpDecimalCut = 0,     // 절사
    OpDecimalRound = 1,   // 반올림
    OpDecimalRoundUp = 2, // 올림
};

constexpr int OPDecimalMax = 10;

// The members start at the values a missing key reads as.
struct TUserConfig {
    std::string Company;                    // [GIBON] COMPANY
    std::string Name;                       // [GIBON] NAME
    std::string DataDir = "C:\\VYN4.3DATA"; // [GIBON] DATADIR, a stored path
    int SaveOp = 0;                         // [FIND] SAVEOP
    int InputCode = InputModeEnglish;       // [INPUT] CODE
    int InputDes = InputModeHangul;         // [INPUT] DES
    int InputSize = InputModeHangul;        // [INPUT] SIZE
    int InputUnit = InputModeUnchanged;     // [INPUT] UNIT
    int InputBigo = InputModeHangul;        // [INPUT] BIGO
    bool DspInc = false;                    // [DISPLAY] DspINC
    bool DspGita = false;                   // [DISPLAY] DspGITA
    bool DspUnitK = false;                  // [DISPLAY] DspUNITK
    bool DspQCode = false;                  // [DISPLAY] DspQCODE
    bool DspBigo = true;                    // [DISPLAY] DspBIGO
    bool DspPrice = false;                  // [DISPLAY] PRICE
    bool NSub = true;                       // [DISPLAY] NSUB
    bool GSub = true;                       // [DISPLAY] GSUB
    bool SSub = true;                       // [DISPLAY] SSUB
    int OPDecimal = 7;                      // [OUTPUT] OPDecimal, 0..OPDecimalMax
    int OPDecimalOption = OpDecimalCut;     // [OUTPUT] OPDecimalOption
    bool ProjTree = true;                   // [DISPLAY] PROJTREE
    bool SCode = false;                     // [INPUT] SCODE
    bool VynDirect = false;                 // [SHOW] VYNDIRECT

    bool operator==(const TUserConfig&) const = default;
};

// The program's settings.
extern TUserConfig UserConfig;

// Every key of the file; a missing file, section or key gives the default.
// Values outside their range are brought into it: an input mode outside
// 0..2 leaves the input method unchanged (2), the decimals are held to
// 0..OPDecimalMax and an unknown rounding option cuts (0).
TUserConfig ReadUserConfig(const std::filesystem::path& iniFile);

// Writes every key (Booleans as "1"/"0"), keeping the rest of the file. A
// text with blanks or quotes at its ends is written in quotes so that it
// reads back as it was. False when the file could not be written.
bool WriteUserConfig(const TUserConfig& config, const std::filesystem::path& iniFile);

// UserConfig from User.INI in the program folder; always true.
bool ReadUserIni();
// UserConfig to User.INI in the program folder.
bool WriteUserIni();

} // namespace vyn
