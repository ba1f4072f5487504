#pragma once
// The converters that read other programs' data into a project (and write a
// project out as their text): one entry each, plain strings and integers in,
// success or a failure text out. The program installs the converters it has
// (SetConverters); every entry of the default set answers
// "<entry>: 변환 모듈이 설치되어 있지 않습니다." and writes nothing.

#include <string>

namespace vyn {

struct ConverterAnswer {
    bool ok = false;
    std::string message; // CP949; the failure's text (may be empty)
};

// STMATE quantity data (BDQTY.DBF) into the project.
struct St2VynArgs {
    std::string sourceDir, projectDir, code, boqList, programDir, loc;
    int acostMa = 1, acostLa = 1, acostEq = 1;
};
// SGS bill data (*.BIL).
struct Sgs2VynArgs {
    std::string code, code2, category, sourceDir, programDir, projectDir;
    int fixed = 73;
    int acostMa = 1, acostLa = 1, acostEq = 1;
};
// Road-corporation data.
struct Do2VynArgs {
    std::string sourceDir, projectDir, code, programDir;
};
// Procurement-office text (GONGJONG.TXT).
struct Jod2VynArgs {
    std::string sourceDir, projectDir;
    int acostMa = 1, acostLa = 1, acostEq = 1;
};
// The standard project text (KSC41.ZIP, KSC.ZIP, KSC.LZH).
struct Text2VynArgs {
    std::string sourceDir, projectDir, archiveName;
};
// Export as procurement-office text; chosenDir is in and out.
struct Vyn2JodTxtArgs {
    std::string loc, formulaCode, formulaTf, projCode, projDes, regCode;
    std::string chosenDir;
};
// Export as standard text; chosenDir is in and out.
struct Vyn2TextArgs {
    std::string programDir, projCode, formulaCode, formulaTf;
    std::string chosenDir;
};

class TConverters {
public:
    virtual ~TConverters() = default;
    virtual ConverterAnswer ST2VYN(const St2VynArgs& a);
    virtual ConverterAnswer SGS2Vyn(const Sgs2VynArgs& a);
    virtual ConverterAnswer DO2VYN(const Do2VynArgs& a);
    virtual ConverterAnswer JOD2VYN(const Jod2VynArgs& a);
    virtual ConverterAnswer TEXT2VYN(const Text2VynArgs& a);
    virtual ConverterAnswer VYN2JODTXT(Vyn2JodTxtArgs& a);
    virtual ConverterAnswer VYN2TEXT(Vyn2TextArgs& a);
};

// "<entry>: 변환 모듈이 설치되어 있지 않습니다."
std::string ConverterMissingText(const std::string& entry);

// Installs a set (nullptr: the default one) and returns the one replaced;
// the caller keeps ownership.
TConverters* SetConverters(TConverters* converters);
TConverters& CurrentConverters();

} // namespace vyn
