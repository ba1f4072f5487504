// The stage-line design changes and the price escalation as a reader sees
// them: built over stage projects, written to PDF and read back with
// pdftotext -layout.
#include <QDir>
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/msgbox.h"
#include "reports/dseries/escalation.h"
#include "reports/dseries/gui/pdftext.h"
#include "reports/dseries/stagefixture.h"
#include "reports/dseries/stagelines.h"
#include "support/rptpdf.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::LineWith;
using vyntest::S;

namespace {

using Entry = bool (*)(TProjInfo&, const std::string&, const std::string&, int,
                       const CompareRunOptions&);

// The pages of report `code` built from `memo`; page images beside the PDF
// in the temp folder.
QStringList Pages(vyntest::Stages& s, const char* code, const std::string& memo, Entry entry) {
    s.Catalogue(code, memo);
    QStringList pages;
    CompareRunOptions o = s.Options();
    o.preview = [&](TRptRun& run) {
        const QString dir = QDir::tempPath() + S(u"/vyn-") + QString::fromLatin1(code);
        QDir().mkpath(dir);
        SaveRptPageImages(run, dir + S(u"/page-%03d.png"), 60.0);
        pages = vyntest::RptPdfPages(run, dir + S(u"/report.pdf"));
        return true;
    };
    EXPECT_TRUE(entry(s.Report().project, s.Report().WorkDir(), "PDF", 1, o));
    if (std::getenv("VYN_SHOW_PAGES"))
        for (const QString& p : pages)
            std::printf("%s\n----\n", p.toStdString().c_str());
    return pages;
}

TEST(StageLinePdf, OneRowPerStageWithTheLegend) {
    vyntest::Stages s(3);
    ScriptedMessages msgs;
    vyntest::AddRows(s[1].Table(TblHCode2), {"F_CODE", "F_TF", "F_TFNO"}, {{"H0013", "T", "13"}});
    const char* amounts[] = {"1000", "1200", "900"};
    for (int i = 1; i <= 3; ++i) {
        s.Heads(i, {{"A01", "토공", "", "식", "1", amounts[i - 1]}});
        s.Lines(i, {{"A01", "1", "H0013", "터파기", "M3", std::to_string(10 * i), "0", "0",
                     std::to_string(100 * i), "0", "0", "", ""}});
    }
    std::string memo = s.Memo("RPTD04", 3, "ST1|ST2|ST3|", "35|32|1|");
    const QStringList pages = Pages(s, "RPTD04", memo, RunRptD04);
    ASSERT_EQ(pages.size(), 1);
    const QString page = pages[0].simplified();
    EXPECT_TRUE(page.contains(u"설 계 변 경 (상하)")) << page.toStdString();
    EXPECT_TRUE(page.contains(u"1단:원설계, 2단:1차설계변경, 3단:2차설계변경")) << page.toStdString();
    // The description and code stand once beside the record; each stage
    // row has its amounts and the change against the row above.
    EXPECT_EQ(LineWith(pages[0], S(u"토공")), S(u"토공 식 1 1,200 1,200 200 A01"));
    EXPECT_EQ(LineWith(pages[0], S(u"-300")), S(u"1 900 900 -300"));
    EXPECT_EQ(LineWith(pages[0], S(u"터파기")), S(u"터파기 M3 20 200 20 200 100 H0013"));
    EXPECT_FALSE(pages[0].contains(u"F_"));
}

TEST(StageLinePdf, OverallRowsBeforeTheStages) {
    vyntest::Stages s(2);
    ScriptedMessages msgs;
    const char* amounts[] = {"1000", "1300"};
    for (int i = 1; i <= 2; ++i) {
        s.Heads(i, {{"A01", "토공", "", "식", "1", amounts[i - 1]}});
        s.Lines(i, {{"A01", "1", "M0001", "레미콘", "M3", std::to_string(50 * i), "0", "0",
                     std::to_string(500 * i), "0", "0", "", ""}});
    }
    std::string memo = s.Memo("RPTD13", 2, "ST1|ST2|", "35|32|1|");
    const QStringList pages = Pages(s, "RPTD13", memo, RunRptD13);
    ASSERT_EQ(pages.size(), 1);
    const QString page = pages[0].simplified();
    EXPECT_TRUE(page.contains(u"설 계 변 경 (종합)")) << page.toStdString();
    EXPECT_TRUE(page.contains(u"1단:전체설계계획, 2단:전체설계변경, 3단:1차설계계획, 4단:1차설계변경"));
    // The item's block: the overall plan row "전체", the change row with
    // its increase, then stage 1 "1차" and stage 2.
    EXPECT_EQ(LineWith(pages[0], S(u"전체 1")), S(u"전체 1 1,000 1,000"));
    EXPECT_EQ(LineWith(pages[0], S(u"1,300 300")), S(u"1 1,300 1,300 300"));
    EXPECT_EQ(LineWith(pages[0], S(u"1차 1")), S(u"1차 1 1,000 1,000 1,000"));
    EXPECT_EQ(LineWith(pages[0], S(u"레미콘")), S(u"레미콘 M3 M0001"));
    EXPECT_FALSE(pages[0].contains(u"F_"));
}

} // namespace
