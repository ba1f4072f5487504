// The formula library lists, the take-off list and the landscaping
// quantities: paging, order, the library put back, the columns painted.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/startup.h"
#include "core/syscom.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptfiles.h"
#include "reports/framework/rptregistry.h"
#include "reports/pricelists/listreports.h"
#include "reports/pricelists/periphfixture.h"
#include "reports/pricelists/periphlayouts.h"
#include "support/fulldisk.h"
#include "support/rptproject.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;
using vyntest::CaseRows;

namespace {

// n text lines "줄1" .. "줄n", CR LF between them.
std::string TextOfLines(int n, bool endingCrLf = false) {
    // The separator goes in front of each line but the first, so three lines hold two CR LF.
    std::string text;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) text += "\r\n";
        text += "줄" + std::to_string(i);
    }
    // With n = 0 the text stays empty even if the ending is asked for; with n = 2 and the ending
    // it is "줄1", CR LF, "줄2", CR LF.
    return endingCrLf && n > 0 ? text + "\r\n" : text;
}

// Gives each test its own project with the four layouts in the catalogue, the messages shown, and
// options whose preview counts its calls. A test fills the library or a table, runs a report with
// these options, then reads the saved table or paints a saved page again.
class ListReports : public ::testing::Test {
protected:
    vyntest::RptProject p;
    ScriptedMessages msgs;
    PriceListOptions options;
    // Number of reports handed to the preview; 0 after a refused build proves that nothing was
    // shown.
    int previews = 0;

    ListReports() {
        // Counts the call and returns true in one step, as the count is above 0 once raised.
        options.preview = [this](TRptRun&) { return ++previews > 0; };
        std::vector<std::pair<std::string, std::string>> layouts;
        // Delivered layouts, written before the test body runs; a test that needs another one
        // writes the catalogue again before its run.
        for (const char* code : {"RPTA07", "RPTS01", "RPTS02", "RPTQ99"})
            layouts.emplace_back(code, PeripheryLayout(code));
        p.WriteCatalogue(layouts);
    }
    ~ListReports() override {
        // The formula library is shared by the whole program and outlives the fixture, so it must
        // not stay open for the next test. A test may have closed it already, hence the question.
        if (FormulaTable.Active()) FormulaTable.Close();
    }

    // A row is code, description and formula text, in that order.
    void Library(const std::vector<std::array<std::string, 3>>& rows) {
        vyntest::WriteFormulaLibrary(rows);
    }
    std::vector<std::string> ReportFiles() const { return vyntest::FilesIn(p.ReportDir()); }
    bool Shown(const std::string& part) const { return vyntest::WasShown(msgs, part); }
    // The texts painted on a page of a saved report, as the report window
    // shows it.
    std::vector<std::string> PageTexts(const std::string& table, int page, int* pages = nullptr) {
        // Opens the saved files in a new run, so the checks see what was stored and not what the
        // build still had in memory. The options are applied between opening and drawing. Pages
        // count from 1.
        TRptRun run;
        EXPECT_TRUE(run.OpenPages(p.ReportDir(), table));
        ApplyPriceListOptions(run);
        RecordingCanvas c;
        run.DrawPage(c, page);
        if (pages) *pages = run.TotalPages();
        return c.Texts();
    }
    static bool Has(const std::vector<std::string>& texts, const std::string& s) {
        // Compares the whole painted text apart from trailing blanks, so a search for "0" is not
        // met by "10" or "2500.5".
        for (const std::string& t : texts)
            if (TrimRight(t) == s) return true;
        return false;
    }
};

TEST_F(ListReports, FormulaTextsPageOneFormulaAtATime) {
    struct Case {
        const char* name;
        std::vector<std::string> texts; // one per formula
        std::vector<int> linesOnPage;   // pages 1..
    };
    // A page takes 35 lines. The 40-line text gives 35 + 5, an empty text still takes a page with
    // one line, and a text of exactly 35 lines opens no further page. A new formula starts a new
    // page even when the last one is nearly empty.
    const Case cases[] = {
        {"2, 0 and 40 lines", {TextOfLines(2), "", TextOfLines(40)}, {2, 1, 35, 5}},
        {"CR LF at the end adds no line", {TextOfLines(3, true), TextOfLines(1)}, {3, 1}},
        {"exactly one page", {TextOfLines(35), TextOfLines(2)}, {35, 2}},
        {"one line each", {TextOfLines(1), TextOfLines(1), TextOfLines(1)}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::array<std::string, 3>> rows;
        for (size_t i = 0; i < c.texts.size(); ++i)
            rows.push_back(
                {"F00" + std::to_string(i + 1), "공식" + std::to_string(i + 1), c.texts[i]});
        Library(rows);
        // Every case builds under the same name, so a new build must replace the rows of the one
        // before.
        ASSERT_TRUE(RunRptS02(p.project, p.WorkDir(), "T", kRptBuild, options));
        const CaseRows out = p.ReadReport("P_RPTS02_T", {"F_CODE", "F_PAGE"});
        std::vector<int> perPage;
        for (const auto& r : out) {
            const size_t page = static_cast<size_t>(std::stoi(r[1]));
            // Pages come into the list as their numbers appear, starting at 0 lines; a page number
            // left out by the report would remain as a 0 and fail the comparison.
            if (perPage.size() < page) perPage.resize(page, 0);
            ++perPage[page - 1];
        }
        EXPECT_EQ(perPage, c.linesOnPage);
    }
    // The last build (one line each): every page headed by its own formula,
    // the text over the first columns, no other cell in the body; viewing
    // the saved report shows every page.
    int pages = 0;
    const std::vector<std::string> last = PageTexts("P_RPTS02_T", 3, &pages);
    EXPECT_EQ(pages, 3);
    EXPECT_TRUE(Has(last, "F003"));
    EXPECT_TRUE(Has(last, "공식3"));
    EXPECT_TRUE(Has(last, "규격F003"));
    EXPECT_TRUE(Has(last, "줄1"));
    EXPECT_FALSE(Has(last, "코드")) << "column titles give way to the formula's fields";
    // Once, for the heading: the body lines carry the text without repeating the code.
    EXPECT_EQ(std::count(last.begin(), last.end(), std::string("F003")), 1);
}

TEST_F(ListReports, FortyLineFormulaKeepsItsHeadingOnItsSecondPage) {
    Library({{"F001", "가", TextOfLines(2)}, {"F002", "나", ""}, {"F003", "다", TextOfLines(40)}});
    ASSERT_TRUE(RunRptS02(p.project, p.WorkDir(), "T", kRptBuild, options));
    const std::vector<std::string> page4 = PageTexts("P_RPTS02_T", 4);
    EXPECT_TRUE(Has(page4, "F003"));
    EXPECT_TRUE(Has(page4, "줄36"));
    EXPECT_TRUE(Has(page4, "줄40"));
    const std::vector<std::string> page2 = PageTexts("P_RPTS02_T", 2);
    EXPECT_TRUE(Has(page2, "F002"));
}

TEST_F(ListReports, TheReportWindowReopensASavedFormulaText) {
    // The entries fetch the options through a function and not as a fixed copy, so the preview set
    // further down is the one used when the report is reopened.
    RegisterPriceListReports(RegisterRptEntry, [this] { return options; });
    Library({{"F001", "가", TextOfLines(2)}, {"F002", "나", TextOfLines(1)}});
    ASSERT_TRUE(RunRptEntry("RptS02", p.project, p.WorkDir(), "W", kRptBuild));
    int pages = 0;
    options.preview = [&](TRptRun& run) {
        pages = run.TotalPages();
        return ++previews > 0;
    };
    EXPECT_TRUE(ReopenRptFile(p.project, p.WorkDir(), "P_RPTS02_W.DBF"));
    EXPECT_EQ(pages, 2);
    // One preview from the build and one from the reopening, counted by two different callbacks.
    EXPECT_EQ(previews, 2);
    // Puts empty entries in place of the registered ones, since those hold this fixture, which is
    // gone after the test.
    for (const char* code : {"RPTA07", "RPTS01", "RPTS02", "RPTQ99"})
        RegisterRptEntry(code, {});
}

TEST_F(ListReports, FormulaTextPagesRuleOnlyTheHeadingBand) {
    Library({{"F001", "가", TextOfLines(3)}});
    ASSERT_TRUE(RunRptS02(p.project, p.WorkDir(), "T", kRptBuild, options));
    TRptRun run;
    ASSERT_TRUE(run.OpenPages(p.ReportDir(), "P_RPTS02_T"));
    ApplyPriceListOptions(run);
    RecordingCanvas c;
    run.DrawPage(c, 1);
    const RptPageGeometry& g = run.Geometry();
    // The lower edge of the heading band, where the formula's text begins.
    const int band = g.top + run.layout.bandHeight;
    int across = 0, columnRules = 0;
    for (const RecordingCanvas::Op& op : c.ops) {
        if (op.kind != RecordingCanvas::Kind::Line) continue;
        // Equal top and bottom make a horizontal rule, which must lie on the band's lower edge;
        // any other line is taken as a column rule and must span the band exactly. The body
        // therefore has no rules at all.
        if (op.rect.top == op.rect.bottom) {
            ++across;
            EXPECT_EQ(op.rect.top, band);
        } else {
            ++columnRules;
            EXPECT_EQ(op.rect.top, g.top);
            EXPECT_EQ(op.rect.bottom, band);
        }
    }
    EXPECT_EQ(across, 1);
    EXPECT_EQ(columnRules, 3);
}

TEST_F(ListReports, DescriptionOrderPutsTheLibraryBack) {
    Library({{"F001", "다공식", "a"},
             {"F002", "가공식", "b"},
             {"Z001", "나매크로", "c"},
             {"F003", "라공식", "d"}});
    // A reader stands on F002 under a filter that hides F003.
    ASSERT_EQ(FormulaTable.Engine().SetFilter("F_CODE <> 'F003'"), xbase::Status::Ok);
    // Order 1 is chosen before the seek, because the seek looks up the code in the active order.
    FormulaTable.SetOrder(1);
    ASSERT_TRUE(FormulaTable.Engine().SeekExact("F002"));
    // Record, order and filter are noted before the run and compared after it, as the report moves
    // through the same open table that the reader uses.
    const uint32_t rec = FormulaTable.RecNo();
    const std::string filter = FormulaTable.Data().FilterText();

    std::string memo = PeripheryLayout("RPTS01");
    SetRptInfoValue(memo, kSort, "C,D|2|");
    p.WriteCatalogue({{"RPTS01", memo}});
    ASSERT_TRUE(RunRptS01(p.project, p.WorkDir(), "D", kRptBuild, options));
    const CaseRows rows = p.ReadReport("P_RPTS01_D", {"F_CODE", "F_DES"});
    // Four formulas less the hidden F003: the report keeps to the reader's filter. By description
    // the rest come as 가공식, 나매크로, 다공식, thus F002, Z001, F001.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "F002");
    EXPECT_EQ(rows[1][0], "Z001");
    EXPECT_EQ(rows[2][0], "F001");
    EXPECT_EQ(FormulaTable.RecNo(), rec);
    EXPECT_EQ(FormulaTable.IndexOrd(), 1);
    EXPECT_EQ(FormulaTable.Data().FilterText(), filter);
    // A seek by code must still work, which shows the restored order is usable and not just
    // numbered 1.
    EXPECT_TRUE(FormulaTable.Engine().SeekExact("Z001"));
    // Sorting by description may leave no index file beside the report.
    for (const std::string& f : ReportFiles())
        EXPECT_EQ(f.find(".CDX"), std::string::npos) << f;
}

TEST_F(ListReports, FormulaListBreaksPagesAndPrintsTextColumnsOnly) {
    std::vector<std::array<std::string, 3>> rows;
    // Codes F101 to F136 have equal length, so their text order is also their number order.
    for (int i = 1; i <= 36; ++i)
        rows.push_back({"F" + std::to_string(100 + i), "공식" + std::to_string(i), ""});
    Library(rows);
    // A number column among the text columns stays empty in the body.
    std::string memo = PeripheryLayout("RPTS01");
    // The column count and the F5 entry go together: entries are read up to the count, so one
    // without the other would not add the column.
    SetRptInfoValue(memo, kFieldCount, "5|0|5|");
    SetRptInfoValue(memo, "F5", "5|5|1|1|10|100|D|F_PRICE|값|값|값|0|D|R||10|0|1|");
    p.WriteCatalogue({{"RPTS01", memo}});
    ASSERT_TRUE(RunRptS01(p.project, p.WorkDir(), "T", kRptBuild, options));
    const CaseRows out = p.ReadReport("P_RPTS01_T", {"F_CODE", "F_PAGE"});
    ASSERT_EQ(out.size(), 36u);
    // Index 34 is the 35th row, the last of page 1; the 36th opens page 2.
    EXPECT_EQ(out[34][1], "1");
    EXPECT_EQ(out[35][1], "2");
    const std::vector<std::string> page1 = PageTexts("P_RPTS01_T", 1);
    EXPECT_TRUE(Has(page1, "F101"));
    EXPECT_TRUE(Has(page1, "공식1"));
    EXPECT_FALSE(Has(page1, "0"));
}

TEST_F(ListReports, NothingToListLeavesNoFile) {
    Library({});
    EXPECT_FALSE(RunRptS01(p.project, p.WorkDir(), "E", kRptBuild, options));
    EXPECT_TRUE(Shown("인쇄범위내에 Data가 없습니다."));
    EXPECT_TRUE(ReportFiles().empty());
    // Now the library itself is closed, which is a different case from an open but empty one: the
    // message names the table file.
    FormulaTable.Close();
    EXPECT_FALSE(RunRptS02(p.project, p.WorkDir(), "E", kRptBuild, options));
    EXPECT_TRUE(Shown("FILE2F.DBF"));
    EXPECT_TRUE(ReportFiles().empty());
    EXPECT_EQ(previews, 0);
}

// A formula text the disk cannot take stops the build and says so: no
// report is shown without it, and none is left.
TEST_F(ListReports, AFormulaTextTheDiskCannotTakeStopsTheBuild) {
    Library({{"F001", "공식1", TextOfLines(3)}, {"F002", "공식2", TextOfLines(2)}});
    // Starts as true, so that the check below can pass only through the result of the run.
    bool built = true;
    {
        // The disk counts as full for this one file, the one that takes the formula texts, and
        // only until the block ends.
        vyntest::FullDiskFor full("/P_RPTS02_T.FPT");
        built = RunRptS02(p.project, p.WorkDir(), "T", kRptBuild, options);
    }
    EXPECT_FALSE(built);
    EXPECT_TRUE(Shown("보고서화일 작성 중에 오류가 발생했습니다.\r" + p.ReportDir() +
                      "/P_RPTS02_T.FPT\r" + std::string(xbase::StatusText(xbase::Status::IoError))));
    EXPECT_TRUE(ReportFiles().empty());
    EXPECT_EQ(previews, 0);
}

TEST_F(ListReports, TakeOffListCopiesItsColumns) {
    // Given with Q002 first, to show that the report lists by code and not in file order.
    AddRows(p.Table(TblQCode), {"F_CODE", "F_DES", "F_SIZE", "F_QTY", "F_QUNIT"},
            {{"Q002", "터파기", "보통토사", "1234.5", "M3"}, {"Q001", "되메우기", "", "0", "M3"}});
    ASSERT_TRUE(RunRptA07(p.project, p.WorkDir(), "T", kRptBuild, options));
    const CaseRows rows = p.ReadReport("P_RPTA07_T", {"F_CODE", "F_DES", "F_QTY", "F_PAGE"});
    // The saved table holds the plain number 1234.5; the comma of 1,234.5 appears only when the
    // page is painted.
    EXPECT_EQ(rows, (CaseRows{{"Q001", "되메우기", "0", "1"}, {"Q002", "터파기", "1234.5", "1"}}));
    const std::vector<std::string> page = PageTexts("P_RPTA07_T", 1);
    EXPECT_TRUE(Has(page, "1,234.5"));
    EXPECT_TRUE(Has(page, "보통토사"));
    EXPECT_EQ(previews, 1);
}

// QtyJ.dbf of the test project: (code2, seq, line, skip, description, qty).
void WriteQtyJ(const std::string& folder, const CaseRows& rows) {
    const std::vector<FieldDef> fields = {{"F_CODE2", 'C', 12, 0}, {"F_SEQ", 'N', 5, 0},
                                          {"F_LINE", 'N', 5, 0},   {"F_SKIP", 'C', 1, 0},
                                          {"F_DES", 'C', 40, 0},   {"F_QTY", 'N', 19, 3}};
    const std::string path = TablePath(folder, "QtyJ.dbf");
    // Removes the table of an earlier case, so the new one holds this case's rows alone.
    std::filesystem::remove(path);
    ASSERT_TRUE(TVynTable::CreateTableFile(path, FoxDriver, fields));
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(folder, "QtyJ.dbf", "CDX"));
    AddRows(t, {"F_CODE2", "F_SEQ", "F_LINE", "F_SKIP", "F_DES", "F_QTY"}, rows);
}

TEST_F(ListReports, LandscapingQuantitiesInTheirOrderAndPages) {
    const std::string folder = RptProjectFolder(p.project);
    struct Case {
        const char* name;
        CaseRows rows;
        std::vector<std::string> des; // in report order
        std::vector<std::string> pages;
    };
    CaseRows fullPage;
    // The 36th line carries the skip mark just where the page is full anyway. Both reasons for a
    // break must give one new page, with no blank page between.
    for (int i = 1; i <= 36; ++i)
        fullPage.push_back(
            {"C1", "1", std::to_string(i), i == 36 ? "Y" : "", "행" + std::to_string(i), "1"});
    std::vector<std::string> fullDes, fullPages;
    for (int i = 1; i <= 36; ++i) {
        fullDes.push_back("행" + std::to_string(i));
        fullPages.push_back(i <= 35 ? "1" : "2");
    }
    // In the first case A with sequence 9 comes before B with sequence 1, so F_CODE2 ranks above
    // F_SEQ, and F_LINE then orders the lines. In the second, a skip on the first record opens no
    // empty page, while the one on the third moves it to page 2.
    const Case cases[] = {
        {"lines by F_LINE whatever the file order",
         {{"B", "1", "2", "", "둘", "2"},
          {"B", "1", "1", "", "하나", "1"},
          {"A", "9", "1", "", "앞", "0"}},
         {"앞", "하나", "둘"},
         {"1", "1", "1"}},
        {"a skip on the first record and later",
         {{"A", "1", "1", "Y", "가", "1"},
          {"A", "1", "2", "", "나", "1"},
          {"A", "1", "3", "Y", "다", "1"}},
         {"가", "나", "다"},
         {"1", "1", "2"}},
        {"a skip right after a full page", fullPage, fullDes, fullPages},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteQtyJ(folder, c.rows);
        ASSERT_TRUE(RunRptQ99(p.project, p.WorkDir(), "T", kRptBuild, options));
        const CaseRows out = p.ReadReport("P_RPTQ99_T", {"F_DES", "F_PAGE"});
        std::vector<std::string> des, pages;
        for (const auto& r : out) {
            des.push_back(r[0]);
            pages.push_back(r[1]);
        }
        EXPECT_EQ(des, c.des);
        EXPECT_EQ(pages, c.pages);
    }
}

TEST_F(ListReports, LandscapingNumbersAreGeneralText) {
    // Unlike the take-off list, these quantities print without a thousands comma or padded
    // decimals, and a zero leaves its cell blank.
    WriteQtyJ(RptProjectFolder(p.project), {{"A", "1", "1", "", "반", "12.5"},
                                            {"A", "1", "2", "", "영", "0"},
                                            {"A", "1", "3", "", "큰", "2500.5"}});
    ASSERT_TRUE(RunRptQ99(p.project, p.WorkDir(), "T", kRptBuild, options));
    const std::vector<std::string> page = PageTexts("P_RPTQ99_T", 1);
    EXPECT_TRUE(Has(page, "12.5"));
    EXPECT_TRUE(Has(page, "2500.5"));
    EXPECT_FALSE(Has(page, "2,500.5"));
    EXPECT_FALSE(Has(page, "0"));
}

TEST_F(ListReports, MissingOrUnreadableQuantityTableLeavesNoFile) {
    const std::string folder = RptProjectFolder(p.project);
    // The project starts without this table, so the first run meets a missing file.
    EXPECT_FALSE(RunRptQ99(p.project, p.WorkDir(), "T", kRptBuild, options));
    EXPECT_TRUE(Shown("수량산출 db가 존재하지 않습니다"));
    EXPECT_TRUE(ReportFiles().empty());
    // The second message shows that the file was found but could not be opened as a table, a case
    // told apart from the missing one.
    vyntest::WriteBytes(std::filesystem::path(folder) / "QTYJ.DBF", "not a table");
    EXPECT_FALSE(RunRptQ99(p.project, p.WorkDir(), "T", kRptBuild, options));
    EXPECT_TRUE(Shown("수량산출 db를 열 수 없습니다."));
    EXPECT_TRUE(ReportFiles().empty());
    EXPECT_EQ(previews, 0);
}

} // namespace
