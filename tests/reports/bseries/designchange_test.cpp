// The design change by calculation basis RPTD11: the changed-price project
// set against the initial design line by line, both evaluated by the real
// evaluator, the merged table read back row by row.

#include "reports/bseries/designchange.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "calc/vqmacro.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "platform/msgbox.h"
#include "reports/framework/rptmemo.h"
#include "support/errlisthost.h"
#include "support/rptproject.h"
#include "xbase/fileio.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;
using vyntest::CaseRows;

namespace {

const std::vector<std::string> kItemFields = {"F_CODE", "F_SCODE", "F_TF",    "F_TFNO", "F_TFNOS",
                                              "F_DES",  "F_SIZE",  "F_QUNIT", "F_MA",   "F_LA"};
const std::vector<std::string> kOut = {"F_CODE", "F_MEMO", "F_MA",   "F_LA",  "F_TOT",
                                       "F_BIGO", "F_LINE", "F_PAGE", "F_ESC", "F_HEAD"};

const std::string kMemo = "A = 3 * 400 =? MA+\r\n"
                          "설명만 있는 줄\r\n"
                          "X = MA(\"M0001\") * 0 =? MA+\r\n"
                          "Y = LA(\"E0001\") =? LA+\r\n"
                          "Z = MA(\"G0001\") =? MA+\r\n";

// One of the two projects: the same item and memo, its own prices.
struct Side {
    vyntest::RptProject p;
    void Fill(const std::string& code, double material, double scale) {
        p.project.Code = code;
        p.project.AcostMa = 1;
        p.project.AcostLa = 1;
        p.project.AcostEq = 2;
        auto n = [](double v) { return std::to_string(v); };
        AddRows(p.Table(TblMCode), {"F_CODE", "F_SCODE", "F_MA1"}, {{"M0001", "SM1", n(material)}});
        AddRows(p.Table(TblECode2), {"F_CODE", "F_MA", "F_LA", "F_EQ"},
                {{"E0001", n(5 * scale), n(7 * scale), n(9 * scale)}});
        AddRows(p.Table(TblGCode), {"F_CODE", "F_MA1", "F_MA2", "F_MA3"},
                {{"G0001", "1", n(2 * scale), "3"}});
        AddRows(p.Table(TblHCode2), kItemFields,
                {{"F0001", "SF1", "F", "", "  12", "콘크리트", "25-24", "M3", "1200", "0"}});
        SetMemo(TblHCode2, kMemo);
        AddRows(p.Table(TblHCode2), kItemFields,
                {{"F0002", "SF2", "F", "", "  13", "거푸집", "", "M2", "0", "0"}});
        SetMemo(TblHCode2, "B = 2 =? LA+\r\n");
    }
    void SetMemo(int table, const std::string& memo) {
        TVynTable& t = p.Table(table);
        t.SetOrder(0);
        t.GoBottom();
        ASSERT_EQ(t.Data().WriteMemo("F_MEMO", memo), xbase::Status::Ok);
        ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
    }
};

class DesignChange : public ::testing::Test {
protected:
    void SetUp() override {
        CreateMacroEngine();
        CalcErrorList.clear();
        org.Fill("ORG", 10, 1);
        now.Fill("NEW", 12, 2);
        memo_ = LineTableD11Layout();
        Set(kProjList, "ORG|NEW|");
    }
    void TearDown() override {
        MacroEngine().ClearVariables();
        CalcErrorList.clear();
    }
    void Set(const char* key, const std::string& value) { SetRptInfoValue(memo_, key, value); }

    // Builds "T1" in the changed project; the rows as the preview saw them.
    bool Build(CaseRows& rows, bool facilityCodes = false) {
        now.p.WriteCatalogue({{"RPTD11", memo_}});
        rows.clear();
        LineTableOptions o;
        o.facilityCodes = facilityCodes;
        o.openCount = [] { return 2; };
        o.slot = [this](int k) { return k == 1 ? &org.p.project : &now.p.project; };
        o.preview = [&](TRptRun& run) {
            rows = now.p.ReadReport(run.layout.fileName, kOut);
            return true;
        };
        return RunRptD11(now.p.project, now.p.WorkDir(), "T1", 1, o);
    }

    Side org, now;
    ScriptedMessages msgs_;
    std::string memo_;
};

// The marker of a second line with the initial design's unit price.
std::string Price(const std::string& text) {
    return "\x01"
           "CODE(" +
           text + ")";
}
const std::string kNoPrice = "\x01"
                             "CODE";

std::vector<std::string> Column(const CaseRows& rows, size_t k) {
    std::vector<std::string> out;
    for (const auto& r : rows)
        out.push_back(r[k]);
    return out;
}

TEST_F(DesignChange, SecondLinesUnderAmountsAndCodeReferences) {
    CaseRows rows;
    ASSERT_TRUE(Build(rows));
    const CaseRows want = {
        {"", "", "0", "0", "0", "", "", "1", "0", ""},
        // the header: no amounts, no second line even with its code remark
        {"F0001", "F0001         콘크리트  25-24/M3", "0", "0", "0", "F0001", "0", "1", "0", "1"},
        {"F0001", "", "0", "0", "0", "", "", "1", "0", ""},
        {"F0001", "A = 3 * 400 =1,200 MA+", "1200", "0", "1200", "", "0", "1", "0", ""},
        {"F0001", kNoPrice, "1200", "0", "1200", "", "0", "1", "1", ""},
        // a text line: none
        {"F0001", "설명만 있는 줄", "0", "0", "0", "", "0", "1", "0", ""},
        // a material without amounts: its initial unit price
        {"F0001", "X = 12 * 0 = 0 MA+", "0", "0", "0", "M0001", "0", "1", "0", ""},
        {"F0001", Price("10"), "0", "0", "0", "", "0", "1", "1", ""},
        // the labour part of equipment: its F_LA; the remark without ".L"
        {"F0001", "Y = 14 =14 LA+", "0", "14", "14", "E0001", "0", "1", "0", ""},
        {"F0001", Price("7"), "0", "7", "7", "", "0", "1", "1", ""},
        // the material part of an expense: the applied column 2
        {"F0001", "Z = 4 = 4 MA+", "4", "0", "4", "G0001", "0", "1", "0", ""},
        {"F0001", Price("2"), "2", "0", "2", "", "0", "1", "1", ""},
        {"F0001", "", "0", "0", "0", "", "", "1", "0", ""},
        {"F0001", "   전체 합계", "1200", "0", "1200", "", "0", "1", "0", ""},
        {"F0001", kNoPrice, "1200", "0", "1200", "", "3", "1", "1", ""},
        // OPT1 "P": the second item with its spacer line on a new page
        {"", "", "0", "0", "0", "", "", "2", "0", ""},
        {"F0002", "F0002         거푸집  /M2", "0", "0", "0", "F0002", "0", "2", "0", "1"},
        {"F0002", "", "0", "0", "0", "", "", "2", "0", ""},
        {"F0002", "B = 2 = 2 LA+", "0", "2", "2", "", "0", "2", "0", ""},
        {"F0002", kNoPrice, "0", "2", "2", "", "0", "2", "1", ""},
        {"F0002", "", "0", "0", "0", "", "", "2", "0", ""},
        {"F0002", "   전체 합계", "0", "0", "0", "", "3", "2", "0", ""},
    };
    EXPECT_EQ(rows, want);
    EXPECT_TRUE(msgs_.shown().empty());
    // The work tables stay in the work folder.
    EXPECT_TRUE(std::filesystem::exists(now.p.WorkDir() + "/RPT1.DBF"));
    EXPECT_TRUE(std::filesystem::exists(now.p.WorkDir() + "/RPT2.DBF"));
}

TEST_F(DesignChange, IdenticalCopiesStillShowEveryAmountTwice) {
    Set(kProjList, "ORG|ORG|");
    CaseRows rows;
    ASSERT_TRUE(Build(rows));
    int seconds = 0;
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i][8] == "1") {
            ++seconds;
            EXPECT_EQ(rows[i][4], rows[i - 1][4]) << i;
        }
    EXPECT_EQ(seconds, 6);
}

TEST_F(DesignChange, PagesAndRemarks) {
    struct Case {
        const char *opt1, *line, *bigo;
        std::vector<std::string> pages;
    } cases[] = {
        // every item after the first on its own page
        {"P,C|1|P|C|", "35|23|1|", "N,C|2|N|C|", {"1", "1", "1", "1", "1", "1", "1", "1",
                                                  "1", "1", "1", "1", "1", "1", "1", "2",
                                                  "2", "2", "2", "2", "2", "2"}},
        {"P,C|2|P|C|", "35|23|1|", "N,C|2|N|C|", std::vector<std::string>(22, "1")},
        // R = 8: five lines a page (the work tables' own filler lines too)
        {"P,C|2|P|C|", "7|23|1|", "N,C|1|N|C|", {"1", "1", "1", "1", "1", "2", "2", "2", "2",
                                                 "2", "3", "3", "3", "3", "3", "4", "4", "4",
                                                 "4", "4", "5", "5", "5", "5", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.opt1) + " " + c.line);
        Set(kOpt1, c.opt1);
        Set(kLine, c.line);
        Set(kBigo, c.bigo);
        CaseRows rows;
        ASSERT_TRUE(Build(rows));
        EXPECT_EQ(Column(rows, 7), c.pages);
    }
    // Item numbers: the header's "#.12" stays whole; a resource remark
    // loses its suffix.
    Set(kLine, "35|23|1|");
    CaseRows rows;
    ASSERT_TRUE(Build(rows));
    ASSERT_EQ(rows.size(), 22u);
    EXPECT_EQ(rows[1][5], "#.12");
    EXPECT_EQ(rows[8][5], "E0001");
}

TEST_F(DesignChange, FacilityRemarksKeepTheInitialPrices) {
    CaseRows rows;
    ASSERT_TRUE(Build(rows, true));
    ASSERT_EQ(rows.size(), 22u);
    EXPECT_EQ(rows[6][5], "SM1");
    EXPECT_EQ(rows[7][1], Price("10"));
    EXPECT_EQ(rows[8][5], ""); // E0001 has no facility code
    EXPECT_EQ(rows[9][1], Price("7"));
}

TEST_F(DesignChange, MemoFaultsOfEitherProjectAreListed) {
    vyntest::RecordingErrorListHost host;
    CaseRows rows;
    ASSERT_TRUE(Build(rows));
    EXPECT_TRUE(host.opened.empty());
    EXPECT_TRUE(CalcErrorList.empty());

    // F0002's memo fails in both projects: the report is still built, and
    // the faults of both, each named by its project, are listed; only the
    // report's own project's faults keep their row.
    org.SetMemo(TblHCode2, "B = NOSUCHFN(2) =? LA+\r\n");
    now.SetMemo(TblHCode2, "B = NOSUCHFN(2) =? LA+\r\n");
    ASSERT_TRUE(Build(rows));
    EXPECT_FALSE(rows.empty());
    EXPECT_EQ(host.opened, (std::vector<std::string>{"금액계산"}));
    std::vector<std::string> projects;
    for (const TVynError& e : CalcErrorList) {
        projects.push_back(e.Text.substr(0, e.Text.find(']') + 1));
        EXPECT_NE(e.Text.find("F0002"), std::string::npos) << e.Text;
        EXPECT_EQ(e.Code.empty(), projects.back() == "[ORG]") << e.Text;
    }
    ASSERT_FALSE(projects.empty());
    EXPECT_EQ(projects.front(), "[ORG]");
    EXPECT_EQ(projects.back(), "[NEW]");
    EXPECT_EQ(ReadErrorFile(now.p.WorkDir() + "/CalcErr.Txt").size(), CalcErrorList.size());
}

TEST_F(DesignChange, ProjectsThatDoNotCorrespondBuildNothing) {
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* list;
        std::string message;
    } cases[] = {
        {"not open", [] {}, "ORG|XXX|", "XXX프로젝트가 현재 실행중이 아닙니다"},
        {"another item",
         [this] {
             TVynTable& t = now.p.Table(TblHCode2);
             t.SetOrder(0);
             t.GoBottom();
             ASSERT_EQ(t.Data().PutString("F_CODE", "F0003"), xbase::Status::Ok);
             ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
         },
         "ORG|NEW|", "두 프로젝트는 동일한 프로젝트가 아닙니다. 확인 후 다시 실행하십시오."},
        {"one more line", [this] { now.SetMemo(TblHCode2, "B = 2 =? LA+\r\nC = 3 =? LA+\r\n"); },
         "ORG|NEW|", "두 프로젝트는 동일한 프로젝트가 아닙니다. 확인 후 다시 실행하십시오."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        Set(kProjList, c.list);
        const size_t before = msgs_.shown().size();
        CaseRows rows;
        EXPECT_FALSE(Build(rows));
        EXPECT_TRUE(rows.empty());
        ASSERT_EQ(msgs_.shown().size(), before + 1);
        EXPECT_EQ(msgs_.shown()[before].text, c.message);
        EXPECT_EQ(msgs_.shown()[before].caption, "경고");
        EXPECT_FALSE(std::filesystem::exists(now.p.ReportDir() + "/P_RPTD11_T1.DBF"));
    }
}

// A work table that cannot be made (a folder stands at its name) stops the
// run before the merge with one message naming it and why; nothing stale is
// merged.
TEST_F(DesignChange, AWorkTableThatCannotBeMadeStopsBeforeTheMerge) {
    for (const char* file : {"RPT1.DBF", "RPT2.DBF"}) {
        SCOPED_TRACE(file);
        std::filesystem::remove_all(now.p.WorkDir() + "/" + file); // a last build's table
        std::filesystem::create_directories(now.p.WorkDir() + "/" + file + "/kept");
        const size_t before = msgs_.shown().size();
        CaseRows rows;
        EXPECT_FALSE(Build(rows));
        std::filesystem::remove_all(now.p.WorkDir() + "/" + file);
        ASSERT_EQ(msgs_.shown().size(), before + 1);
        const std::string head = now.p.WorkDir() + "에 임시화일을 생성할 수 없습니다.\r" +
                                 now.p.WorkDir() + "/" + file + "\r";
        const std::string text = msgs_.shown()[before].text;
        EXPECT_EQ(text.rfind(head, 0), 0u) << text;
        EXPECT_GT(text.size(), head.size()) << "no reason: " << text;
        EXPECT_EQ(msgs_.shown()[before].caption, "오류");
        EXPECT_FALSE(std::filesystem::exists(now.p.ReportDir() + "/P_RPTD11_T1.DBF"));
    }
}

// A full disk under the report table: once it stands (its header written),
// no write step may grow it. The rows never reach the file, and the build
// says so instead of showing a short report.
TEST_F(DesignChange, AReportTheDiskCannotTakeStopsTheBuild) {
    static rlimit unlimited{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    xbase::SetWriteStepHook([](int fd) {
        char link[512];
        const ssize_t n =
            readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
        struct stat st {};
        rlimit limit = unlimited;
        if (n > 0 && std::string_view(link, size_t(n)).ends_with("/P_RPTD11_T1.DBF") &&
            fstat(fd, &st) == 0 && st.st_size > 0)
            limit.rlim_cur = static_cast<rlim_t>(st.st_size);
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    CaseRows rows;
    const bool built = Build(rows);
    xbase::SetWriteStepHook(nullptr);
    setrlimit(RLIMIT_FSIZE, &unlimited);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(built);
    EXPECT_TRUE(rows.empty());
    ASSERT_EQ(msgs_.shown().size(), 1u);
    EXPECT_EQ(msgs_.shown()[0].text, "보고서화일 작성 중에 오류가 발생했습니다.\r" +
                                         now.p.ReportDir() + "/P_RPTD11_T1.DBF\r" +
                                         std::string(xbase::StatusText(xbase::Status::IoError)));
    EXPECT_FALSE(std::filesystem::exists(now.p.ReportDir() + "/P_RPTD11_T1.DBF"));
}

TEST(DesignChangeText, SuffixesAndBillCodes) {
    EXPECT_EQ(SuffixPortion("M0001.M"), 1);
    EXPECT_EQ(SuffixPortion("e0001.l"), 2);
    EXPECT_EQ(SuffixPortion("E0001.E"), 3);
    EXPECT_EQ(SuffixPortion("E0001"), 0);
    EXPECT_EQ(SuffixPortion("E0001.X"), 0);
    EXPECT_TRUE(IsBillCodeText("a01"));
    EXPECT_TRUE(IsBillCodeText("7"));
    EXPECT_FALSE(IsBillCodeText("H0001"));
    EXPECT_FALSE(IsBillCodeText(""));
}

} // namespace
