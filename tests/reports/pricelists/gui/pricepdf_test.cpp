// The price lists as a reader sees them: built from a small project,
// written to PDF and read back with pdftotext -layout; a page as an image
// and the preview window kept for a look ($VYN_SHOTS).
#include <QApplication>
#include <QPixmap>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <array>

#include "platform/msgbox.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/gui/rptpreview.h"
#include "reports/framework/rptoption.h"
#include "reports/framework/rptregistry.h"
#include "reports/framework/rptuse.h"
#include "reports/pricelists/pricefixture.h"
#include "reports/pricelists/pricelists.h"
#include "support/rptpdf.h"
#include "support/shots.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;

namespace {

// Builds price-list reports over a small project and checks the text that reaches the page. A test
// writes the report's layout to the catalogue, fills a code table, then starts the run with
// options that carry a preview callback. The run hands the finished TRptRun to that callback,
// which exports the PDF and keeps the page texts in locals for the checks that follow. So
// catalogue, rows and callback must be in place before the run. HasRow searches in multiline mode,
// so ^ and $ anchor a pattern to a printed line, not to the whole page.
bool HasRow(const QString& page, const QString& re) {
    return QRegularExpression(re, QRegularExpression::MultilineOption).match(page).hasMatch();
}

TEST(PriceListPdf, MaterialPricesPageAtThirtySixRecords) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    p.WriteCatalogue({{"RPTA02", vyntest::PriceMemo("RPTA02", {{kComName, "대한건설"}})}});
    // One record more than a page holds: 35 rows fill page one and M0036 must open page two.
    vyntest::CaseRows rows = vyntest::NumberedRows("M", 36, "자재");
    for (auto& r : rows) {
        // The two cells added here line up with F_BIGO and F_PGJY, the last names given to
        // AddRows, so their order matters. M0002 alone has a remark, to tell the joined text
        // 물가A12/특기 from the plain 물가A12.
        r.push_back(r[0] == "M0002" ? "특기" : "");
        r.push_back("물가A12");
    }
    AddRows(p.Table(TblMCode),
            {"F_CODE", "F_SCODE", "F_DES", "F_SIZE", "F_QUNIT", "F_MA1", "F_BIGO", "F_PGJY"}, rows);
    QStringList pages;
    PriceListOptions o;
    o.preview = [&](TRptRun& run) {
        // The texts come back one per page from index 0, while DrawRptPageToMetafile counts pages
        // from 1.
        pages = vyntest::RptPdfPages(run, QString::fromStdString(p.WorkDir() + "/a02.pdf"));
        vyntest::SaveShot(QPixmap::fromImage(DrawRptPageToMetafile(run, 1, 150.0)),
                          u"rpta02-page1.png"_qs);
        return true;
    };
    ASSERT_TRUE(RunRptA02(p.project, p.WorkDir(), "PDF", kRptBuild, o));
    // Stops the test here when the count is wrong, since pages[0] and pages[1] are indexed without
    // a further check.
    ASSERT_EQ(pages.size(), 2);
    const QString& one = pages[0];
    // comment top left, title centred, company top right
    EXPECT_TRUE(HasRow(one, u"^\\s*자재단가\\s+자 재 단 가 표\\s+대한건설\\s*$"_qs))
        << one.toStdString();
    EXPECT_TRUE(HasRow(
        one, u"^\\s*코\\s+드\\s+품\\s+명\\s+규\\s+격\\s+단\\s+위\\s+단\\s+가\\s+비\\s+고\\s*$"_qs))
        << one.toStdString();
    EXPECT_TRUE(HasRow(one, u"^\\s*M0001\\s+자재1\\s+규격1\\s+EA\\s+1,000\\s+물가A12\\s*$"_qs));
    EXPECT_TRUE(
        HasRow(one, u"^\\s*M0002\\s+자재2\\s+규격2\\s+EA\\s+2,000\\s+물가A12/특기\\s*$"_qs));
    // M0035 is the last row of page one, and its price is the row number times 1,000, printed with
    // a thousands comma.
    EXPECT_TRUE(HasRow(one, u"^\\s*M0035\\s+자재35\\s+규격35\\s+EA\\s+35,000\\s+물가A12\\s*$"_qs));
    EXPECT_FALSE(one.contains(u"M0036"_qs));
    EXPECT_TRUE(HasRow(one, u"^\\s*- 1 -\\s*$"_qs));
    EXPECT_TRUE(
        HasRow(pages[1], u"^\\s*M0036\\s+자재36\\s+규격36\\s+EA\\s+36,000\\s+물가A12\\s*$"_qs))
        << pages[1].toStdString();
    EXPECT_TRUE(HasRow(pages[1], u"^\\s*- 2 -\\s*$"_qs));
    // Table fields are named F_..., so this text on a page would mean a field's name was printed
    // in place of its value.
    for (const QString& page : pages)
        EXPECT_FALSE(page.contains(u"F_"_qs));
}

TEST(PriceListPdf, ExpensePricesOneItemOverTwoLines) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    // Price columns 1 and 3 on item lines 1 and 2; page numbers "<n>".
    p.WriteCatalogue({{"RPTA04", vyntest::PriceMemo("RPTA04", {{"V2", "2|10|"},
                                                               {"V3", "2|3|"},
                                                               {kOptionSet, "0|0|2|1|5|3|3|"}})}});
    vyntest::CaseRows expenses;
    // G101 to G118, with the same prices for all. At two lines an item, G101 to G117 take 34 lines
    // of page one and G118 goes over to page two.
    for (int i = 1; i <= 18; ++i)
        expenses.push_back({"G" + std::to_string(100 + i), "경비" + std::to_string(i), "", "식",
                            "100", "200", "300", "1000", "2000", "3000"});
    AddRows(p.Table(TblGCode),
            {"F_CODE", "F_DES", "F_SIZE", "F_QUNIT", "F_MA1", "F_LA1", "F_EQ1", "F_MA3", "F_LA3",
             "F_EQ3"},
            expenses);
    QStringList pages;
    PriceListOptions o;
    o.preview = [&](TRptRun& run) {
        pages = vyntest::RptPdfPages(run, QString::fromStdString(p.WorkDir() + "/a04.pdf"));
        vyntest::SaveShot(QPixmap::fromImage(DrawRptPageToMetafile(run, 1, 150.0)),
                          u"rpta04-page1.png"_qs);
        return true;
    };
    ASSERT_TRUE(RunRptA04(p.project, p.WorkDir(), "PDF", kRptBuild, o));
    ASSERT_EQ(pages.size(), 2);
    const QString& one = pages[0];
    EXPECT_TRUE(one.contains(u"경비단가 (1단:단가1, 2단:단가3)"_qs)) << one.toStdString();
    // The fourth figure is not in the table: the report adds material, labour and equipment, 100 +
    // 200 + 300 = 600. The second line does the same with price 3, 1,000 + 2,000 + 3,000 = 6,000.
    EXPECT_TRUE(HasRow(one, u"^\\s*100\\s+200\\s+300\\s+600\\s*$"_qs)) << one.toStdString();
    EXPECT_TRUE(HasRow(one, u"^\\s*1,000\\s+2,000\\s+3,000\\s+6,000\\s*$"_qs));
    EXPECT_TRUE(one.contains(u"G117"_qs));
    EXPECT_FALSE(one.contains(u"G118"_qs));
    EXPECT_TRUE(HasRow(one, u"^\\s*<1>\\s*$"_qs));
    EXPECT_TRUE(pages[1].contains(u"G118"_qs));
    EXPECT_TRUE(HasRow(pages[1], u"^\\s*<2>\\s*$"_qs));
    for (const QString& page : pages)
        EXPECT_FALSE(page.contains(u"F_"_qs));
}

TEST(PriceListPdf, TheSavedListInThePreview) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    p.WriteCatalogue({{"RPTA03", vyntest::PriceMemo("RPTA03")}});
    vyntest::CaseRows rows = vyntest::NumberedRows("M", 40, "자재");
    // Adds the cells for F_CS01, F_PG01 and F_PGJY behind the six that NumberedRows makes, in the
    // order of the names below.
    for (auto& r : rows) {
        r.push_back("1234.5");
        r.push_back("12");
        r.push_back("물가A12");
    }
    AddRows(
        p.Table(TblMCode),
        {"F_CODE", "F_SCODE", "F_DES", "F_SIZE", "F_QUNIT", "F_MA1", "F_CS01", "F_PG01", "F_PGJY"},
        rows);
    PriceListOptions o;
    // One decimal for the price book columns, so the stored 1234.5 prints as 1,234.5.
    o.priceBookDecimals = 1;
    // First builds and saves the report with no callback set; the view further down opens that
    // saved list by its full name, L_RPTA03_SHOW.
    ASSERT_TRUE(RunRptA03(p.project, p.WorkDir(), "SHOW", kRptBuild, o));
    // Stays 0 if the view never calls the callback, so the last check also proves that the preview
    // was reached.
    int pagesShown = 0;
    o.preview = [&](TRptRun& run) {
        TFM_Preview preview;
        // Set before the window is shown, because painting asks it for the page. It holds run by
        // reference, which is fine while the window lives inside this callback.
        preview.OnDrawPage = [&](int page) { return DrawRptPageToMetafile(run, page, 80.0); };
        preview.SetReport(1, run.TotalPages(), &run.Table(), run.layout.memo, 1);
        preview.Landscape = run.layout.orientation == 'L';
        preview.show();
        // Lets the pending paint events run, so that the grab below finds a drawn page.
        QApplication::processEvents();
        pagesShown = run.TotalPages();
        vyntest::SaveShot(preview.grab(), u"rpta03-preview.png"_qs);
        // Read with value(0) below, which gives an empty text instead of an invalid index when no
        // page came back.
        const QStringList text =
            vyntest::RptPdfPages(run, QString::fromStdString(p.WorkDir() + "/a03.pdf"));
        EXPECT_TRUE(
            HasRow(text.value(0),
                   u"^\\s*M0001\\s+자재1\\s+규격1\\s+EA\\s+1,234.5\\s+12\\s+.*물가A12\\s*$"_qs))
            << text.value(0).toStdString();
        return true;
    };
    // The 40 rows split into 23 on page one and 17 on page two.
    ASSERT_TRUE(RunRptA03(p.project, p.WorkDir(), "L_RPTA03_SHOW", kRptView, o));
    EXPECT_EQ(pagesShown, 2); // 23 lines a landscape page
}

// RPTA03 over materials priced at 1억원 and more, up to the largest F_MA1
// holds and the largest negative: the applied price prints whole (the
// column was narrower than the price it prints and refused the report).
TEST(PriceListPdf, AppliedPricesAtTheLimitOfTheMaterialField) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    p.WriteCatalogue({{"RPTA03", vyntest::PriceMemo("RPTA03")}});
    // The second and third prices fill all 16 places of the field: 12 digits, the point and 3
    // decimals, or a sign with 11 digits, the point and 3 decimals.
    AddRows(p.Table(TblMCode), {"F_CODE", "F_DES", "F_SIZE", "F_QUNIT", "F_MA1"},
            {{"M0001", "변압기", "", "대", "100000000"},
             {"M0002", "플랜트", "", "식", "999999999999.999"},
             {"M0003", "공제", "", "식", "-99999999999.999"}});
    PriceListOptions o;
    QStringList pages;
    o.preview = [&](TRptRun& run) {
        pages = vyntest::RptPdfPages(run, QString::fromStdString(p.WorkDir() + "/a03max.pdf"));
        vyntest::KeepPdf(QString::fromStdString(p.WorkDir() + "/a03max.pdf"),
                         u"rpta03-limit.pdf"_qs);
        return true;
    };
    // The last message shown is added to a failure, as it tells why the report was refused; with
    // no message an empty text stands in.
    ASSERT_TRUE(RunRptA03(p.project, p.WorkDir(), "MAX", kRptBuild, o))
        << (msgs.texts().empty() ? "" : msgs.texts().back());
    // front() is reached only when the check fails, that is when there is a message to show.
    EXPECT_TRUE(msgs.texts().empty()) << msgs.texts().front();
    ASSERT_EQ(pages.size(), 1);
    const QString& page = pages[0];
    // The size is empty in these rows, so the unit follows the name directly in the pattern.
    EXPECT_TRUE(HasRow(page, u"^\\s*M0001\\s+변압기\\s+대\\s+100,000,000.000\\s*$"_qs))
        << page.toStdString();
    EXPECT_TRUE(HasRow(page, u"^\\s*M0002\\s+플랜트\\s+식\\s+999,999,999,999.999\\s*$"_qs))
        << page.toStdString();
    EXPECT_TRUE(HasRow(page, u"^\\s*M0003\\s+공제\\s+식\\s+-99,999,999,999.999\\s*$"_qs))
        << page.toStdString();
}

// RPTA03 for two projects in turn over the one program-wide catalogue, as
// the option dialog fits and saves the layout: the pairs left out for the
// project with one publication come back, in their places, for the next
// that has three; a pair the layout leaves out stays out, named or not.
TEST(PriceListPdf, PriceBookColumnsFollowEachProject) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    p.WriteCatalogue({{"RPTA03", vyntest::PriceMemo("RPTA03")}});
    AddRows(p.Table(TblMCode),
            {"F_CODE", "F_DES", "F_SIZE", "F_QUNIT", "F_MA1", "F_CS01", "F_CS02", "F_CS03"},
            {{"M0001", "시멘트", "40KG", "포", "5000", "4900", "5100", "5050"}});
    // Prints the list for one set of publication names. The fitted layout goes back to the
    // catalogue, so the next call starts from what this one left; the order of the two calls below
    // is the point of the test.
    auto printed = [&](const std::array<const char*, 5>& books, const char* name) {
        p.project.MaName1 = books[0];
        p.project.MaName2 = books[1];
        p.project.MaName3 = books[2];
        p.project.MaName4 = books[3];
        p.project.MaName5 = books[4];
        std::string memo;
        EXPECT_TRUE(ReadRptUseMemo(p.WorkDir(), "RPTA03", memo));
        // Changes memo in place by the project's names, so it belongs between reading the layout
        // and saving it.
        FitPriceBookColumns(memo, {p.project.MaName1, p.project.MaName2, p.project.MaName3,
                                   p.project.MaName4, p.project.MaName5});
        p.WriteCatalogue({{"RPTA03", memo}}); // the dialog's save
        QStringList pages;
        PriceListOptions o;
        o.preview = [&](TRptRun& run) {
            const QString pdf = QString::fromStdString(p.WorkDir() + "/" + name + ".pdf");
            pages = vyntest::RptPdfPages(run, pdf);
            vyntest::KeepPdf(pdf, QString::fromLatin1(name) + u".pdf"_qs);
            vyntest::SaveShot(QPixmap::fromImage(DrawRptPageToMetafile(run, 1, 100.0)),
                              QString::fromLatin1(name) + u".png"_qs);
            return true;
        };
        // EXPECT and not ASSERT, because the lambda returns a value and ASSERT can leave only a
        // void function.
        EXPECT_TRUE(RunRptA03(p.project, p.WorkDir(), name, kRptBuild, o));
        return pages.value(0);
    };
    const QString one = printed({"물가정보", "", "", "", ""}, "a03-one");
    // Blanks are taken out of a copy first, since headings may be printed with their letters
    // spaced apart.
    EXPECT_TRUE(QString(one).remove(u' ').contains(u"물가정보"_qs)) << one.toStdString();
    EXPECT_FALSE(one.contains(u"물가지없음"_qs)) << one.toStdString();

    const QString three =
        printed({"물가정보", "거래가격", "유통물가", "조달가격", "월간물가"}, "a03-three");
    // Headings in the pairs' order, then the applied price; a row with the
    // three publications' prices.
    const QString flat = QString(three).remove(u' ');
    // indexOf gives -1 for a missing heading, so a >= 0 together with the rising chain proves that
    // all four are there as well as in order.
    const qsizetype a = flat.indexOf(u"물가정보"_qs), b = flat.indexOf(u"거래가격"_qs),
                    c = flat.indexOf(u"유통물가"_qs), d = flat.indexOf(u"적용단가"_qs);
    EXPECT_TRUE(a >= 0 && a < b && b < c && c < d) << three.toStdString();
    // The .* passes over whatever stands between the prices but does not itself cross a line end.
    EXPECT_TRUE(HasRow(three, u"^\\s*M0001\\s+시멘트\\s+40KG\\s+포\\s+4,900.*5,100.*5,050"_qs))
        << three.toStdString();
    EXPECT_FALSE(three.contains(u"조달가격"_qs)) << three.toStdString();
    EXPECT_FALSE(three.contains(u"월간물가"_qs)) << three.toStdString();
}

} // namespace
