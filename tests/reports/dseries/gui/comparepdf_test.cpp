// The comparisons as a reader sees them: three stage projects, RPTD01 and
// RPTD03 written to PDF and read back with pdftotext -layout.
#include <QDir>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/msgbox.h"
#include "reports/dseries/amountreports.h"
#include "reports/dseries/changereports.h"
#include "reports/dseries/gui/pdftext.h"
#include "reports/dseries/stagefixture.h"
#include "reports/framework/gui/rptoutput.h"
#include "support/rptpdf.h"

using namespace vyn;
using namespace vyn::rpt;

namespace {

using vyntest::LineWith;
using vyntest::S;

// Checks three-way and two-way design comparisons on finished pages. Each test fills stage
// projects with small figures, puts a report layout into the catalogue, and runs the report with a
// preview hook that writes the PDF and hands its text back as one string per page. The
// expectations then compare whole printed rows, so column order, empty columns and totals are
// tested together. The stage data and the catalogue entry have to be in place before the run,
// because the pages are filled only while the hook is called.
TEST(ComparePdf, StageColumnsBlanksRemarksAndThePageBreak) {
    vyntest::Stages s(3);
    ScriptedMessages msgs;
    vyntest::AddRows(s[1].Table(TblHCode2), {"F_CODE", "F_TF", "F_TFNO"}, {{"H0012", "T", "12"}});
    // Amounts are 1,000, 2,000 and 3,000 for stages 1 to 3, so a figure printed under the wrong
    // stage changes the expected row.
    for (int i = 1; i <= 3; ++i) {
        const std::string amount = std::to_string(1000 * i);
        s.Heads(i, {{"A01", "토공", "", "식", "1", amount, "0", "0", "", "", "원안"}});
        // The closing "S" on the second line is the page-break mark: page 1 ends after it, which
        // is why the run must give two pages.
        vyntest::CaseRows lines = {
            {"A01", "1", "H0012", "터파기", "M3", "10", "0", "0", amount, "0", "0", "", ""},
            {"A01", "2", "", "되메우기", "M3", "5", "0", "0", "50", "0", "0", "", "S"}};
        // A02 exists in stages 1 and 2 only, which gives the report a record with no stage 3
        // figures.
        if (i != 3) lines.push_back({"A02", "1", "", "철근가공", "TON", "7", "0", "0", "70"});
        s.Lines(i, lines);
        if (i != 3) s.Heads(i, {{"A02", "철근", "HD13", "TON", "1", "70"}});
    }
    // A "_" code lies beyond the open end of the print scope.
    s.Heads(1, {{"_A09", "밑줄항목", "", "식", "1", "90"}});
    s.Catalogue("RPTD01", s.Memo("RPTD01", 3, "ST1|ST2|ST3|"));
    s.Report().project.Des = "OO지구 도로공사";
    QStringList pages;
    CompareRunOptions o = s.Options();
    // The hook stores the text in a local captured by reference. If it were never called, pages
    // would stay empty and the page count below would fail.
    o.preview = [&](TRptRun& run) {
        const QString dir = vyntest::PageFolder(S(u"rptd01"));
        SaveRptPageImages(run, dir + S(u"/page-%03d.png"), 60.0);
        pages = vyntest::RptPdfPages(run, dir + S(u"/rptd01.pdf"));
        return true;
    };
    ASSERT_TRUE(RunRptD01(s.Report().project, s.Report().WorkDir(), "PDF", 1, o));
    // This has to be a fatal check, since the lines below index both pages.
    ASSERT_EQ(pages.size(), 2);
    // The title band: one group per stage project, unit price and amount.
    EXPECT_TRUE(pages[0].simplified().contains(u"금 액 대 비"));
    // The delivered comment label gets the current project's name.
    EXPECT_TRUE(LineWith(pages[0], S(u"공사명 :")).startsWith(S(u"공사명 : OO지구 도로공사")))
        << pages[0].toStdString();
    // LineWith gives the first matching row, or an empty string if there is none, so a missing
    // band fails the check below instead of breaking the test.
    const QString band = LineWith(pages[0], S(u"ST1"));
    EXPECT_TRUE(band.contains(u"ST1") && band.contains(u"ST2") && band.contains(u"ST3"))
        << band.toStdString();
    EXPECT_EQ(pages[0].count(u"단 가"), 3) << pages[0].toStdString();
    // The item: every stage's amount and the remark of stage 1.
    EXPECT_EQ(LineWith(pages[0], S(u"토공")), S(u"토공 식 1 1,000 2,000 3,000 원안"));
    // Quantity 10 repeats for each stage beside that stage's amount, and the zero figures print
    // nothing. No.12 comes from the F_TFNO stored for H0012 in stage 1.
    EXPECT_EQ(LineWith(pages[0], S(u"터파기")), S(u"터파기 M3 10 1,000 10 2,000 10 3,000 No.12"));
    // A02 is not in stage 3: its columns stay empty, and it starts page 2
    // after the marked line.
    EXPECT_FALSE(pages[0].contains(u"철근"));
    // The pair 7 and 70 stands twice, for stages 1 and 2. A zero printed for stage 3 would
    // lengthen the row and fail the exact match.
    EXPECT_EQ(LineWith(pages[1], S(u"철근가공")), S(u"철근가공 TON 7 70 7 70"));
    // Table fields are named with this prefix, so finding it on paper would mean a field name was
    // printed in place of its value.
    EXPECT_FALSE(pages[1].contains(u"F_"));
    EXPECT_FALSE(pages.join(u'\n').contains(u"밑줄항목"));
}

TEST(ChangePdf, StageGroupsTotalsAndLines) {
    vyntest::Stages s(3);
    ScriptedMessages msgs;
    vyntest::AddRows(s[1].Table(TblHCode2), {"F_CODE", "F_TF", "F_TFNO"}, {{"H0012", "T", "12"}});
    // The values in each row added below must follow this order. F_MA0 carries the unit price and
    // F_MA the amount.
    const std::vector<std::string> lineFields = {"F_CODE",  "F_SEQ",  "F_CODE1", "F_DES",
                                                 "F_QUNIT", "F_QQTY", "F_MA0",   "F_MA"};
    for (int i = 1; i <= 3; ++i) {
        const std::string amount = std::to_string(1000 * i);
        // The quantity varies with the stage too: 1, 2 and 3.
        s.Heads(i, {{"A01", "토공", "", "식", std::to_string(i), amount}});
        vyntest::AddRows(s[i].Table(TblNCode1), lineFields,
                         {{"A01", "1", "H0012", "터파기", "M3", std::to_string(10 * i), "100",
                           std::to_string(1000 * i)}});
    }
    s.Catalogue("RPTD03", s.Memo("RPTD03", 3, "ST1|ST2|ST3|"));
    QStringList pages;
    CompareRunOptions o = s.Options();
    o.preview = [&](TRptRun& run) {
        const QString dir = vyntest::PageFolder(S(u"rptd03"));
        SaveRptPageImages(run, dir + S(u"/page-%03d.png"), 60.0);
        pages = vyntest::RptPdfPages(run, dir + S(u"/rptd03.pdf"));
        return true;
    };
    ASSERT_TRUE(RunRptD03(s.Report().project, s.Report().WorkDir(), "PDF", 1, o));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].simplified().contains(u"수량/단가/금액 대비")) << pages[0].toStdString();
    const QString band = LineWith(pages[0], S(u"ST1"));
    EXPECT_TRUE(band.contains(u"ST2") && band.contains(u"ST3") && band.contains(u"합 계"))
        << band.toStdString();
    // The closing total is 1,000 + 2,000 + 3,000 = 6,000. The item's summed quantity, 6, is not
    // printed.
    EXPECT_EQ(LineWith(pages[0], S(u"토공")), S(u"토공 식 A01 1 1,000 2 2,000 3 3,000 6,000"));
    // Here the quantities are summed as well, 10 + 20 + 30 = 60, while the total group shows no
    // unit price.
    EXPECT_EQ(LineWith(pages[0], S(u"터파기")),
              S(u"터파기 M3 H0012 10 100 1,000 20 100 2,000 30 100 3,000 60 6,000 No.12"));
    EXPECT_FALSE(pages[0].contains(u"F_"));
}

// Layouts numbered by kind (quantities, then amounts) but grouped by stage:
// fitted to two open projects, each stage's code heads its own quantity,
// price and amount columns.
TEST(ChangePdf, EachStageTitleOverItsOwnColumns) {
    using Entry =
        bool (*)(TProjInfo&, const std::string&, const std::string&, int, const CompareRunOptions&);
    struct Case {
        const char* code;
        Entry entry;
        QString items; // the item titles under a stage, blanks left out
        QString item, line;
    } cases[] = {
        {"RPTD06", RunRptD06, S(u"수량금액"), S(u"토공 10 1,000 12 1,200 2 200 A01"),
         S(u"터파기 10 100 12 120 2 20")},
        {"RPTD10", RunRptD10, S(u"수량단가금액"), S(u"토공 식 10 1,000 12 1,200 A01"),
         S(u"터파기 M3 10 10 100 12 10 120")},
        {"RPTD15", RunRptD15, S(u"수량금액단가"), S(u"토공 식 10 1,000 12 1,200 2 200 A01"),
         S(u"터파기 M3 10 100 10 12 120 10 2 20")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        vyntest::Stages s(2);
        ScriptedMessages msgs;
        for (int i = 1; i <= 2; ++i) {
            // Stage 1 gets quantity 10 and stage 2 gets 12. Item amounts are then 1,000 and 1,200,
            // line amounts 100 and 120, and the reports with change columns show 2 with 200 or 20.
            const std::string q = std::to_string(8 + 2 * i);
            s.Heads(i, {{"A01", "토공", "", "식", q, std::to_string(100 * std::stoi(q))}});
            vyntest::AddRows(
                s[i].Table(TblNCode1),
                {"F_CODE", "F_SEQ", "F_DES", "F_QUNIT", "F_QQTY", "F_MA0", "F_MA"},
                {{"A01", "1", "터파기", "M3", q, "10", std::to_string(10 * std::stoi(q))}});
        }
        s.Catalogue(c.code, s.Memo(c.code, 2, "ST1|ST2|"));
        QStringList pages;
        CompareRunOptions o = s.Options();
        o.preview = [&](TRptRun& run) {
            // A folder per report code keeps one case's pages from overwriting another's.
            const QString dir = vyntest::PageFolder(QString::fromLatin1(c.code));
            SaveRptPageImages(run, dir + S(u"/page-%03d.png"), 80.0);
            pages = vyntest::RptPdfPages(run, dir + S(u"/report.pdf"));
            return true;
        };
        // A failure here ends the whole test, so the remaining reports are not run.
        ASSERT_TRUE(c.entry(s.Report().project, s.Report().WorkDir(), "PDF", 1, o));
        ASSERT_EQ(pages.size(), 1);
        if (std::getenv("VYN_SHOW_PAGES")) std::printf("%s\n", pages[0].toStdString().c_str());
        const QString stages = LineWith(pages[0], S(u"ST1"));
        // A stage code repeated over a second group of columns would make this count 2.
        EXPECT_EQ(stages.count(u"ST1"), 1) << stages.toStdString();
        EXPECT_EQ(stages.count(u"ST2"), 1) << stages.toStdString();
        // Under each stage its own item titles, once per stage.
        int itemRows = 0;
        // The row is taken by value because remove edits it in place. For RPTD06 the row must
        // contain 수량금액수량금액; columns grouped by kind would read 수량수량금액금액 and not match.
        for (QString line : pages[0].split(u'\n'))
            itemRows += line.remove(u' ').contains(c.items + c.items) ? 1 : 0;
        EXPECT_EQ(itemRows, 1) << pages[0].toStdString();
        EXPECT_EQ(LineWith(pages[0], S(u"토공")), c.item);
        EXPECT_EQ(LineWith(pages[0], S(u"터파기")), c.line);
    }
}

} // namespace
