// The yearly design change as a reader sees it: four stage projects in two
// years, RPTD07 written to PDF and read back with pdftotext -layout.
#include <QDir>
#include <gtest/gtest.h>

#include "platform/msgbox.h"
#include "reports/dseries/stagefixture.h"
#include "reports/dseries/yearlychange.h"
#include "reports/framework/gui/rptoutput.h"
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
        const QString dir = QDir::tempPath() + S(u"/vyn-rptd07");
        QDir().mkpath(dir);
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

} // namespace
