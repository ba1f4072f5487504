// The yearly design change as a reader sees it: four stage projects in two
// years, RPTD07 written to PDF and read back with pdftotext -layout.
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <gtest/gtest.h>

#include "core/projinfo.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "reports/dseries/stagefixture.h"
#include "reports/dseries/yearlychange.h"
#include "reports/framework/gui/rptmain.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptregistry.h"
#include "support/rptpdf.h"

using namespace vyn;
using namespace vyn::rpt;

namespace {

QString S(const char16_t* text) {
    return QString::fromUtf16(text);
}

QStringList LinesWith(const QString& page, const QString& text) {
    QStringList out;
    for (const QString& line : page.split(QChar(u'\n')))
        if (line.simplified().contains(text)) out << line.simplified();
    return out;
}

TEST(YearlyPdf, TwoRecordLinesPerItemWithTheLegend) {
    vyntest::Stages s(4);
    ScriptedMessages msgs;
    const std::vector<std::string> heads = {"F_CODE",  "F_DES",  "F_SIZE",
                                            "F_QUNIT", "F_QQTY", "F_MA"};
    const std::vector<std::string> lines = {"F_CODE", "F_SEQ",  "F_CODE1", "F_DES",
                                            "F_SIZE", "F_QQTY", "F_MA0",   "F_MA"};
    const char* amounts[] = {"100000", "200000", "150000", "200000"};
    for (int i = 1; i <= 4; ++i) {
        const size_t k = static_cast<size_t>(i - 1);
        vyntest::AddRows(s[i].Table(TblNCode2), heads,
                         {{"A01", "토공", "S1", "식", "1", amounts[k]}});
        vyntest::AddRows(s[i].Table(TblNCode1), lines,
                         {{"A01", "1", "M0001", "레미콘", "25-240", "3", "1000", "3000"}});
    }
    s.Catalogue("RPTD07", s.Memo("RPTD07", 4, "ST1|ST2||ST3|ST4||"));
    QStringList pages;
    CompareRunOptions o = s.Options();
    o.preview = [&](TRptRun& run) {
        const QString dir = vyntest::PageFolder(S(u"rptd07"));
        SaveRptPageImages(run, dir + S(u"/page-%03d.png"), 60.0);
        pages = vyntest::RptPdfPages(run, dir + S(u"/rptd07.pdf"));
        return true;
    };
    ASSERT_TRUE(RunRptD07(s.Report().project, s.Report().WorkDir(), "PDF", 1, o));
    ASSERT_EQ(pages.size(), 1);
    const QString& page = pages[0];
    EXPECT_TRUE(page.simplified().contains(u"연 차 설 변")) << page.toStdString();
    // The legend is the comment label.
    EXPECT_TRUE(page.contains(u"1단: 1년차, 2단: 2년차")) << page.toStdString();
    // Stage groups and the sums in the title band.
    const QStringList band = LinesWith(page, S(u"합 계"));
    ASSERT_EQ(band.size(), 1) << page.toStdString();
    EXPECT_EQ(band[0].count(u"차"), 3);
    // The item: the first year on its first line, the second year with the
    // rise beneath it and the size under the description.
    EXPECT_EQ(LinesWith(page, S(u"토공")), QStringList{S(u"토공 1 100,000 1 200,000 1 300,000")});
    EXPECT_EQ(LinesWith(page, S(u"S1")),
              QStringList{S(u"S1 1 150,000 1 200,000 1 350,000 50,000")});
    EXPECT_EQ(LinesWith(page, S(u"A01")).size(), 1);
    // The line: unit prices and amounts of both years, quantities summed.
    EXPECT_EQ(LinesWith(page, S(u"레미콘")),
              QStringList{S(u"레미콘 3 1,000 3,000 3 1,000 3,000 6 6,000")});
    EXPECT_EQ(LinesWith(page, S(u"25-240")),
              QStringList{S(u"25-240 3 1,000 3,000 3 1,000 3,000 6 6,000")});
    EXPECT_FALSE(page.contains(u"F_"));
}

// The yearly report built as the user builds it, through its option
// dialog, with two to six stage projects open, the first time with six and
// then with fewer (the dialog once kept the six-project list and named a
// project no longer open, or built nothing below six). Slot k holds STk
// with item A01 of k,000 won; odd slots are the first year (record line 1),
// even slots the second.
TEST(YearlyPdf, OptionDialogBuildsWithTwoToSixProjectsOpen) {
    vyntest::Stages s(6);
    ScriptedMessages msgs;
    ASSERT_TRUE(CreateProjectSlots());
    for (int k = 1; k <= 6; ++k) {
        s.Heads(k, {{"A01", "토공", "S1", "식", "1", std::to_string(k * 1000)}});
        ProjSlot(k)->Code = s[k].project.Code;
    }
    AddComparisonLayouts();
    ASSERT_TRUE(WriteDeliveredRptCatalog(SyscomDir().string()));
    int open = 6;
    QStringList pages;
    const QString dir = vyntest::PageFolder(S(u"rptd07-option"));
    RegisterComparisonReports(
        [](std::string_view code, CompareEntry e) { RegisterRptEntry(code, e); },
        [&] {
            CompareRunOptions o = s.Options();
            o.openCount = [&open] { return open; };
            o.preview =
                vyntest::PdfPreview(pages, dir + S(u"/rptd07.pdf"), S(u"rptd07_option.pdf"));
            return o;
        });
    auto total = [](int n, int first) {
        int sum = 0;
        for (int k = first; k <= n; k += 2)
            sum += k * 1000;
        return QLocale(QLocale::English).toString(sum);
    };
    for (const int n : {6, 4, 5, 2, 3}) {
        open = OpenProjectCount = n;
        pages.clear();
        {
            Tfm_RptOption option;
            ASSERT_TRUE(option.Classinit(s.Report().project, "RptD07")) << n;
            option.c_Edt_FileName->setText(S(u"연차"));
            option.MakeReport();
        }
        EXPECT_TRUE(msgs.texts().empty()) << n << ": " << msgs.texts().front();
        ASSERT_EQ(pages.size(), 1) << n;
        // The first year's total on the item's first line, the second
        // year's on its second.
        const QStringList item = LinesWith(pages[0], S(u"토공"));
        ASSERT_EQ(item.size(), 1) << n << pages[0].toStdString();
        EXPECT_TRUE(item[0].endsWith(total(n, 1))) << n << item[0].toStdString();
        const QStringList second = LinesWith(pages[0], S(u"S1"));
        ASSERT_EQ(second.size(), 1) << n;
        EXPECT_TRUE(second[0].contains(total(n, 2))) << n << second[0].toStdString();
    }
    for (const char* code : {"RPTD01", "RPTD02", "RPTD03", "RPTD04", "RPTD05", "RPTD06", "RPTD07",
                             "RPTD08", "RPTD09", "RPTD10", "RPTD12", "RPTD13", "RPTD15"})
        RegisterRptEntry(code, nullptr);
    FreeProjectSlots();
}

} // namespace
