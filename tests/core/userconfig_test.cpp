/*
 * Checks how a TUserConfig record travels to and from an INI file: defaults for what is absent,
 * the exact bytes written, odd values and texts that need protection. The tests either write raw
 * bytes and read them into a record, or write a record and read it back, and mostly compare whole
 * records with ==. The last test goes through the shared UserConfig record instead, with VYN_HOME
 * naming the folder.
 */
#include "core/userconfig.h"

#include "support/testutil.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>

using namespace vyn;

namespace vyn {
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TUserConfig; without it a failed comparison prints raw bytes.
void PrintTo(const TUserConfig& c, std::ostream* os) {
    *os << c.Company << '|' << c.Name << '|' << c.DataDir << '|' << c.SaveOp << '|' << c.InputCode
        << c.InputDes << c.InputSize << c.InputUnit << c.InputBigo << '|' << c.DspInc << c.DspGita
        << c.DspUnitK << c.DspQCode << c.DspBigo << c.DspPrice << c.NSub << c.GSub << c.SSub << '|'
        << c.OPDecimal << ',' << c.OPDecimalOption << '|' << c.ProjTree << c.SCode << c.VynDirect;
}
} // namespace vyn

namespace {

using vyntest::ReadBytes;
using vyntest::WriteBytes;

class UserConfigTest : public testing::Test {
protected:
    vyntest::TempDir dir;
    // Built from dir, so it must be declared after it. Nothing creates the file here; a test that
    // needs it writes it first.
    std::filesystem::path file = dir.path() / "User.INI";
};

// Every field away from its default.
TUserConfig Changed() {
    // A key that the writer or the reader forgets comes back as its default and so breaks the
    // round trip.
    TUserConfig c;
    c.Company = "(주)대한건설";
    c.Name = "홍길동";
    c.DataDir = "D:\\견적\\DATA";
    c.SaveOp = 1;
    c.InputCode = 1;
    c.InputDes = 0;
    c.InputSize = 2;
    c.InputUnit = 0;
    c.InputBigo = 2;
    c.DspInc = c.DspGita = c.DspUnitK = c.DspQCode = true;
    c.DspBigo = false;
    c.DspPrice = true;
    c.NSub = c.GSub = c.SSub = false;
    c.OPDecimal = 10;
    c.OPDecimalOption = 2;
    c.ProjTree = false;
    c.SCode = true;
    c.VynDirect = true;
    return c;
}

TEST_F(UserConfigTest, MissingFileOrKeysGiveTheDefaults) {
    TUserConfig d = ReadUserConfig(file);
    EXPECT_EQ(d.Company, "");
    EXPECT_EQ(d.Name, "");
    EXPECT_EQ(d.DataDir, "C:\\VYN4.3DATA");
    EXPECT_EQ(d.SaveOp, 0);
    EXPECT_EQ((std::vector<int>{d.InputCode, d.InputDes, d.InputSize, d.InputUnit, d.InputBigo}),
              (std::vector<int>{0, 1, 1, 2, 1}));
    EXPECT_EQ((std::vector<bool>{d.DspInc, d.DspUnitK, d.DspGita, d.DspQCode, d.DspBigo, d.DspPrice,
                                 d.NSub, d.GSub, d.SSub, d.ProjTree, d.SCode, d.VynDirect}),
              (std::vector<bool>{false, false, false, false, true, false, true, true, true, true,
                                 false, false}));
    EXPECT_EQ(d.OPDecimal, 7);
    EXPECT_EQ(d.OPDecimalOption, 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(d, TUserConfig{});

    // A file with other sections only reads the same.
    WriteBytes(file, "[DRIVEMAP]\r\nC=data/c\r\n[DISPLAY]\r\nOTHER=1\r\n");
    EXPECT_EQ(ReadUserConfig(file), TUserConfig{});
}

TEST_F(UserConfigTest, WritesEveryKeyInOrderAndReadsThemBack) {
    const TUserConfig c = Changed();
    ASSERT_TRUE(WriteUserConfig(c, file));
    EXPECT_EQ(ReadBytes(file),
              vyntest::Cp949(u8"[GIBON]\r\nCOMPANY=(주)대한건설\r\nNAME=홍길동\r\n"
                             u8"DATADIR=D:\\견적\\DATA\r\n\r\n"
                             u8"[FIND]\r\nSAVEOP=1\r\n\r\n"
                             u8"[INPUT]\r\nCODE=1\r\nDES=0\r\nSIZE=2\r\nUNIT=0\r\n"
                             u8"BIGO=2\r\nSCODE=1\r\n\r\n"
                             u8"[DISPLAY]\r\nDspINC=1\r\nDspUNITK=1\r\nDspGITA=1\r\n"
                             u8"DspQCODE=1\r\nDspBIGO=0\r\nPRICE=1\r\nNSUB=0\r\n"
                             u8"GSUB=0\r\nSSUB=0\r\nPROJTREE=0\r\n\r\n"
                             u8"[OUTPUT]\r\nOPDecimal=10\r\nOPDecimalOption=2\r\n\r\n"
                             u8"[SHOW]\r\nVYNDIRECT=1\r\n"));
    EXPECT_EQ(ReadUserConfig(file), c);

    // Back to the defaults over the same file: every key is rewritten.
    ASSERT_TRUE(WriteUserConfig(TUserConfig{}, file));
    // A writer that left out keys holding defaults would leave the earlier values standing, such
    // as OPDecimal=10 instead of 7.
    EXPECT_EQ(ReadUserConfig(file), TUserConfig{});
}

TEST_F(UserConfigTest, KeepsOtherSectionsAndKeys) {
    WriteBytes(file, "; drives\r\n[DRIVEMAP]\r\nC=data/c\r\nD=/mnt/d\r\n[display]\r\nmine=x\r\n");
    ASSERT_TRUE(WriteUserConfig(Changed(), file));
    std::string text = ReadBytes(file);
    // rfind with position 0 can match only at the start, so 0 means the text begins with this
    // prefix. The new display keys join the existing [display] section after mine=x instead of
    // opening a second one.
    EXPECT_EQ(text.rfind("; drives\r\n[DRIVEMAP]\r\nC=data/c\r\nD=/mnt/d\r\n[display]\r\nmine=x\r\n"
                         "DspINC=1\r\n",
                         0),
              0u);
    EXPECT_EQ(ReadUserConfig(file), Changed());
}

TEST_F(UserConfigTest, OddValues) {
    struct Case {
        // The INI text to read, not the path that the fixture calls file.
        const char* file;
        TUserConfig expected;
    };
    auto with = [](auto set) {
        TUserConfig c;
        set(c);
        return c;
    };
    const Case cases[] = {
        // Letter case of sections and keys does not matter; blanks and quotes go.
        {"[gibon]\ncompany =  ' 한 국 '  \nDataDir=\n[input]\nunit=1\n", with([](TUserConfig& c) {
             c.Company = vyntest::Cp949(u8" 한 국 ");
             // A key present without a value gives an empty text; only a missing key gives the
             // default folder.
             c.DataDir = "";
             c.InputUnit = 1;
         })},
        // Booleans: any non-zero number is on; text without digits keeps the default.
        {"[DISPLAY]\nDspINC=-1\nDspBIGO=0\nNSUB=yes\nPRICE=2x\nPROJTREE=0x0\n",
         with([](TUserConfig& c) {
             c.DspInc = true;
             c.DspBigo = false;
             // Leading digits are enough: 2x counts as 2, while NSUB=yes has none and stays true.
             c.DspPrice = true;
             c.ProjTree = false;
         })},
        // Numbers out of range are brought into it.
        {"[INPUT]\nCODE=5\nDES=-1\nSIZE=x\n[OUTPUT]\nOPDecimal=99\nOPDecimalOption=3\n",
         with([](TUserConfig& c) {
             c.InputCode = 2;
             // Here -1 becomes 2, not 0. SIZE=x is no number, so InputSize keeps 1, and
             // OPDecimalOption=3 ends at 0, not at the nearest valid 2.
             c.InputDes = 2;
             c.OPDecimal = 10;
         })},
        {"[OUTPUT]\nOPDecimal=-3\nOPDecimalOption=-1\n[FIND]\nSAVEOP=99999999999\n",
         with([](TUserConfig& c) { c.OPDecimal = 0; })},
        {"[OUTPUT]\nOPDecimal=0x0A\nOPDecimalOption= 1 \n", with([](TUserConfig& c) {
             c.OPDecimal = 10;
             c.OPDecimalOption = 1;
         })},
        // The first of repeated sections and keys wins.
        {"[GIBON]\nNAME=a\nNAME=b\n[GIBON]\nNAME=c\n", with([](TUserConfig& c) { c.Name = "a"; })},
    };
    for (const Case& k : cases) {
        WriteBytes(file, k.file);
        EXPECT_EQ(ReadUserConfig(file), k.expected) << k.file;
    }
}

TEST_F(UserConfigTest, TextsReadBackAsWritten) {
    // Several of these would change if written plainly: the reader drops outer blanks and a pair
    // of quotes, so the writer has to protect them.
    const std::string texts[] = {"  앞뒤 공백  ", "\"따옴표\"", "'a'", "\"a'",
                                 "a \"b\" c",     " ",          "",    "C:\\VYN4.3DATA\\",
                                 "x=y;z"};
    for (const std::string& t : texts) {
        TUserConfig c;
        c.Company = c.Name = c.DataDir = t;
        ASSERT_TRUE(WriteUserConfig(c, file));
        EXPECT_EQ(ReadUserConfig(file), c) << t;
    }
    // A line break cannot split the file.
    TUserConfig c;
    // Written raw, this would open a [SHOW] section ahead of the writer's own, and since the first
    // one wins, VynDirect would read as true.
    c.Name = "a\r\n[SHOW]\r\nVYNDIRECT=1";
    ASSERT_TRUE(WriteUserConfig(c, file));
    EXPECT_FALSE(ReadUserConfig(file).VynDirect);
}

TEST_F(UserConfigTest, ProgramWideRecordUsesTheProgramFolder) {
    vyntest::ScopedEnv home("VYN_HOME", dir.str());
    UserConfig = Changed();
    EXPECT_TRUE(WriteUserIni());
    // Cleared so that the values checked next can only come from the file.
    UserConfig = TUserConfig{};
    EXPECT_TRUE(ReadUserIni());
    EXPECT_EQ(UserConfig, Changed());
    // Removing this path also proves that WriteUserIni used it: a copy elsewhere would bring the
    // changed values back. A missing file still counts as a successful read.
    std::filesystem::remove(file);
    EXPECT_TRUE(ReadUserIni());
    EXPECT_EQ(UserConfig, TUserConfig{});
    // A folder that cannot take the file.
    home.Set((dir.path() / "missing").string());
    EXPECT_FALSE(WriteUserIni());
}

} // namespace
