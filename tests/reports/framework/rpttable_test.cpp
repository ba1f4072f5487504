#include "reports/framework/rptlib.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "core/progress.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptprogress.h"
#include "reports/framework/rptsample.h"
#include "support/testutil.h"

using namespace vyn;
using namespace vyn::rpt;
namespace fs = std::filesystem;

namespace {

std::string Spec(const std::string& position, const std::string& line, const std::string& kind,
                 const std::string& field, const std::string& width, const std::string& dec) {
    return position + "|1|1|" + line + "|10|100|" + kind + "|" + field + "|||||N|L||" + width +
           "|" + dec + "|1|";
}

std::string Names(const std::vector<FieldDef>& fields) {
    std::string s;
    for (const FieldDef& f : fields)
        s += f.name + ":" + f.type + std::to_string(f.width) + "." + std::to_string(f.decimals) +
             " ";
    return s;
}

TEST(RptTable, FieldsFromTheMemo) {
    struct Case {
        const char* name;
        std::vector<std::string> specs; // F1, F2 ...
        std::vector<int> positions;
        const char* cfield;
        const char* code;
        bool addSize;
        const char* fields;
    } cases[] = {
        {"positions order the printed specs; an excluded one has no field",
         {Spec("2", "1", "D", "F_AMT", "15", "2"), Spec("1", "1", "S", "F_DES", "40", "0"),
          Spec("3", "11", "S", "F_GONE", "5", "0")},
         {2, 1, 0},
         "C",
         "RPTA01",
         false,
         "F_DES:C40.0 F_AMT:N15.2 F_CODE:C12.0 F_PAGE:N5.0 F_INIT:M10.0 "},
        {"ties keep spec order; a printed F_QQTY drops letter Q; unknown letters add nothing",
         {Spec("1", "1", "D", "F_QQTY", "19", "7"), Spec("1", "1", "S", "F_UNIT", "4", "0")},
         {1, 1},
         "CQX",
         "RPTA01",
         false,
         "F_QQTY:N19.7 F_UNIT:C4.0 F_CODE:C12.0 F_PAGE:N5.0 F_INIT:M10.0 "},
        {"RPTB13 has no page; the size comes when asked",
         {Spec("1", "1", "S", "F_DES", "40", "0")},
         {1},
         "MQ",
         "RPTB13",
         true,
         "F_DES:C40.0 F_MEMO:M10.0 F_QQTY:N19.7 F_INIT:M10.0 F_SIZE:C40.0 "},
        {"a printed F_SIZE is not added twice",
         {Spec("1", "1", "S", "F_SIZE", "40", "0")},
         {1},
         "",
         "RPTA01",
         true,
         "F_SIZE:C40.0 F_PAGE:N5.0 F_INIT:M10.0 "},
    };
    for (const Case& c : cases) {
        std::string memo;
        SetRptInfoValue(memo, kRptCode, c.code);
        SetRptInfoValue(memo, kCField, c.cfield);
        for (size_t i = 0; i < c.specs.size(); ++i)
            SetRptInfoValue(memo, FSpecKey(int(i) + 1), c.specs[i]);
        const int n = static_cast<int>(c.specs.size());
        EXPECT_EQ(Names(RptTableFields(memo, n, n, c.positions, c.addSize)), c.fields) << c.name;
    }
}

TEST(RptTable, CreatesTheTableAndItsFolder) {
    vyntest::TempDir dir;
    const std::string path = (dir.path() / "Report" / "P_RPTB01_A.DBF").string();
    const std::string memo = vyntest::SampleRptMemo();
    const int positions[] = {1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(CreateRptDataFile(memo, 7, 7, positions, false, path));
    TVynTable t;
    ASSERT_TRUE(t.OpenTable((dir.path() / "Report").string(), "P_RPTB01_A.DBF", "CDX"));
    EXPECT_GE(t.Data().FieldIndex("F_PAGE"), 0);
    EXPECT_GE(t.Data().FieldIndex("F_INIT"), 0);
    t.Close();
    // An existing table is not replaced.
    ScriptedMessages boxes;
    EXPECT_FALSE(CreateRptDataFile(memo, 7, 7, positions, false, path));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("보고서화일 생성 중에 오류가 발생했습니다."),
              std::string::npos);
}

TEST(RptTable, Decimals) {
    std::string memo;
    SetRptInfoValue(memo, kPrcDec, "3");
    SetRptInfoValue(memo, kCstDec, "x");
    const RptDecimals h = GetRptDecimals(memo, "H01");
    EXPECT_EQ(h.price, 3);
    EXPECT_EQ(h.amount, 1); // not all digits: the default
    EXPECT_EQ(h.list, 0);
    const RptDecimals a = GetRptDecimals(memo, "A01");
    EXPECT_EQ(a.price + a.amount + a.list, 0); // a bill item without NCUT "N"
    SetRptInfoValue(memo, kNCut, "N");
    EXPECT_EQ(GetRptDecimals(memo, "A01").price, 3);
    SetRptInfoValue(memo, kQDecM, "4");
    SetRptInfoValue(memo, kQDecCEq, "2");
    const auto q = GetRptQtyDecimals(memo);
    EXPECT_EQ(q[0], 4);
    EXPECT_EQ(q[9], 2);
    EXPECT_EQ(q[5], 0);
}

TEST(RptTable, SmallRoutines) {
    EXPECT_EQ(AddThousandsComma("1234567"), "1,234,567");
    EXPECT_EQ(AddThousandsComma("123"), "123");
    EXPECT_EQ(DeleteComma("1,234,567"), "1234567");
    EXPECT_EQ(ConvertLevelMark("  ..철근"), "  철근");
    EXPECT_EQ(ConvertLevelMark(">>철근"), "철근");
    EXPECT_EQ(ConvertLevelMark(" 철근 "), " 철근 ");
    std::string room = "앞의 설명이 남은 자리"; // reused from row to row
    EXPECT_EQ(ConvertLevelMark("...철근", room), "   철근");
    EXPECT_EQ(ConvertLevelMark(">>", room), "");
    EXPECT_EQ(ConvertLevelMark(" .철근", room), " 철근");
    EXPECT_EQ(StripLeadingZeros("00120"), "120");
    EXPECT_EQ(CountSubstr("aa", "aaaaa"), 2);
    EXPECT_EQ(AddBackslash("C:\\A"), "C:\\A\\");
    EXPECT_EQ(AddBackslash("\\"), "\\");
    EXPECT_EQ(FormatSignificantZero(12.50, 0, 2), "12.5");
    EXPECT_EQ(FormatSignificantZero(1234.567, 0, 2), "1,234.57");
    EXPECT_EQ(FormatNumberTrim("9999999.999", 12.5), "     12.500");
    EXPECT_EQ(FormatNumberTrim("999,999.99", 3), "      3.00");
    EXPECT_EQ(FormatNumberTrim("999", 7.25), "  7");
    std::string bold;
    int n = 0;
    ParseFontStyle(" B255 ", bold, n);
    EXPECT_EQ(bold, "B");
    EXPECT_EQ(n, 255);
    ParseFontStyle("", bold, n);
    EXPECT_EQ(bold, "");
    EXPECT_EQ(n, 0);

    struct NumberCase {
        const char* text;
        bool digits, signedInt, signedDecimal;
    } numbers[] = {
        {"123", true, true, true},    {"-12", false, true, true},    {"-", false, false, false},
        {"1-2", false, false, false}, {"-1.-5", false, false, true}, {"1.2.3", false, false, false},
        {"", false, false, false},    {".5", false, false, false},   {"12.05", false, false, true},
    };
    for (const NumberCase& c : numbers) {
        EXPECT_EQ(IsDigitStr(c.text), c.digits) << c.text;
        EXPECT_EQ(IsSignedIntStr(c.text), c.signedInt) << c.text;
        EXPECT_EQ(IsSignedDecimalStr(c.text), c.signedDecimal) << c.text;
    }
}

TEST(RptTable, TruncateDbcsCutsOnACharacterBoundary) {
    // "가나" is B0 A1 B3 AA; "각A" ends in an ASCII byte after a syllable.
    struct Case {
        const char* text;
        int n;
        const char* cut;
    } cases[] = {
        {"가나", 4, "가나"},
        {"가나", 3, "가"}, // never half a syllable
        {"가나", 2, "가"},
        {"a가", 2, "a"},
        {"가A", 3, "가A"}, // an ASCII last byte stays
        {"가Z나", 4, "가Z"},
        {"\xB0\x41"
         "b",
         2, "\xB0\x41"}, // a UHC syllable with an ASCII-range trail byte
        {"abc", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TruncateDbcs(c.text, c.n), c.cut) << c.text << " " << c.n;
}

TEST(RptTable, ReportNamesAndOwnFiles) {
    ScriptedMessages boxes;
    const std::string empty = "보고서 이름을 입력해 주십시오.";
    const std::string chars =
        "보고서 이름에는 \\ / : * ? \" < > | 와 .. 및 제어문자를 쓸 수 없습니다.";
    const struct {
        const char* name;
        const std::string& said;
    } refused[] = {{"", empty},      {"   ", empty},  {"a/b", chars}, {"a\\b", chars},
                   {"..", chars},    {"x..y", chars}, {"*", chars},   {"a?", chars},
                   {"tab\t", chars}, {"a:b", chars}};
    for (const auto& r : refused) {
        EXPECT_FALSE(CheckRptName(r.name)) << r.name;
        const std::vector<std::string> said = boxes.texts();
        EXPECT_EQ(said.empty() ? std::string() : said.back(), r.said) << r.name;
    }
    EXPECT_EQ(boxes.shown().size(), std::size(refused));
    for (const char* good : {"1차분", "A-1 내역", "\xB0\x5C"}) // a trail byte 5C is no "\"
        EXPECT_TRUE(CheckRptName(good)) << good;

    // At once, and by a sweep (its files gone once it ends); "X.DBF~" one a
    // sweep left aside.
    for (const bool swept : {false, true}) {
        vyntest::TempDir dir;
        for (const char* f : {"P_RPTB01_X.DBF", "P_RPTB01_X.fpt", "P_RPTB01_X.CDX",
                              "P_RPTB01_X.DBF~", "P_RPTB01_X.XLS", "P_RPTB01_XY.DBF", "other.DBF"})
            vyntest::WriteBytes(dir.path() / f, "x");
        {
            FileSweep sweep;
            EXPECT_TRUE(DeleteRptFiles(dir.str(), "P_RPTB01_X", swept ? &sweep : nullptr));
            EXPECT_FALSE(fs::exists(dir.path() / "P_RPTB01_X.DBF")) << swept;
        }
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir.path()))
            left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left,
                  (std::vector<std::string>{"P_RPTB01_X.XLS", "P_RPTB01_XY.DBF", "other.DBF"}))
            << swept;
    }
}

TEST(RptTable, SweptFilesFreeTheirNamesAtOnceAndGoByTheEnd) {
    vyntest::TempDir dir;
    // "RptF1.DBF~": one a run took away and could not delete before it ended.
    for (const char* f : {"RptF1.DBF", "rptf1.cdx", "RptF1.DBF~", "RptF10.DBF", "RptF2.DBF"})
        vyntest::WriteBytes(dir.path() / f, "x");
    const auto left = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    {
        FileSweep sweep;
        EXPECT_TRUE(sweep.Take(dir.str(), "RPTF1"));
        EXPECT_FALSE(fs::exists(dir.path() / "RptF1.DBF"));
        EXPECT_FALSE(fs::exists(dir.path() / "rptf1.cdx"));
        vyntest::WriteBytes(dir.path() / "RptF1.DBF", "new"); // made anew meanwhile
        EXPECT_TRUE(sweep.Take(dir.str(), "RptF9"));          // nothing of that stem
    }
    EXPECT_EQ(left(), (std::vector<std::string>{"RptF1.DBF", "RptF10.DBF", "RptF2.DBF"}));
    EXPECT_EQ(vyntest::ReadBytes(dir.path() / "RptF1.DBF"), "new");
}

TEST(RptTable, PageBeforeFirstTotalSection) {
    vyntest::TempDir dir;
    const FieldDef fields[] = {{"F_TF", 'C', 1, 0}, {"F_PAGE", 'N', 5, 0}};
    ASSERT_TRUE(TVynTable::CreateTableFile((dir.path() / "R.DBF").string(), FoxDriver, fields));
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(dir.str(), "R.DBF", "CDX"));
    EXPECT_EQ(GetPageBeforeFirstTfT(t), 0);
    const std::pair<const char*, int> rows[] = {{"F", 1}, {"F", 2}, {"T", 3}, {"T", 4}};
    for (auto [tf, page] : rows) {
        ASSERT_EQ(t.Data().Append(), vyn::xbase::Status::Ok);
        ASSERT_EQ(t.Data().PutString("F_TF", tf), vyn::xbase::Status::Ok);
        ASSERT_EQ(t.Data().PutInteger("F_PAGE", page), vyn::xbase::Status::Ok);
        ASSERT_EQ(t.Data().Commit(), vyn::xbase::Status::Ok);
    }
    EXPECT_EQ(GetPageBeforeFirstTfT(t), 2);
    ZeroPadField(t, "F_TF", 1);
}

TEST(RptProgressWindow, CountsPagesCaptionsAndCancel) {
    ScriptedMessages boxes;
    EXPECT_FALSE(StepRptProgress(1, 1)); // no window
    EXPECT_FALSE(EndRptProgress());
    ASSERT_TRUE(StartRptProgress(3, "작성"));
    EXPECT_TRUE(ProgressShowing);
    EXPECT_EQ(RptProgress().maximum, 4);
    EXPECT_TRUE(StepRptProgress(1, 1));
    EXPECT_EQ(RptProgress().gauge, 25);
    EXPECT_TRUE(StepRptProgress(-1, 7, "새 제목"));
    EXPECT_EQ(RptProgress().counter, 1); // -1 changes only page and caption
    EXPECT_EQ(RptProgress().page, 7);
    EXPECT_EQ(RptProgress().caption, "새 제목");
    EXPECT_TRUE(StepRptProgress(2, 8, " "));
    EXPECT_EQ(RptProgress().counter, 3);
    EXPECT_EQ(RptProgress().caption, "새 제목");
    boxes.QueueAnswer(MsgButton::No);
    RptProgressCancelClicked();
    EXPECT_TRUE(StepRptProgress(1, 9));
    boxes.QueueAnswer(MsgButton::Yes);
    RptProgressCancelClicked();
    EXPECT_EQ(boxes.shown().back().text, "작업을 중단하시겠습니까?");
    EXPECT_FALSE(StepRptProgress(1, 10));
    EXPECT_TRUE(EndRptProgress());
    EXPECT_FALSE(ProgressShowing);
    // The next run starts without the cancel.
    ASSERT_TRUE(StartRptProgress(1, "다음"));
    EXPECT_TRUE(StepRptProgress(1, 1));
    EXPECT_TRUE(EndRptProgress());
}

} // namespace
