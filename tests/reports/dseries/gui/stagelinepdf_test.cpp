// The stage-line design changes and the price escalation as a reader sees
// them: built over stage projects, written to PDF and read back with
// pdftotext -layout.
#include <QDir>
#include <QRegularExpression>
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

// What a reader finds printed over something else on the pages: words over
// other words, and words a rule runs through.
struct Overprints {
    QStringList meet, crossed;
};

// The pages of report `code` built from `memo`; page images beside the PDF
// in the temp folder; with `over`, what is printed over something else.
QStringList Pages(vyntest::Stages& s, const char* code, const std::string& memo, Entry entry,
                  Overprints* over = nullptr) {
    s.Catalogue(code, memo);
    QStringList pages;
    CompareRunOptions o = s.Options();
    o.preview = [&](TRptRun& run) {
        const QString dir = vyntest::PageFolder(QString::fromLatin1(code));
        SaveRptPageImages(run, dir + S(u"/page-%03d.png"), 60.0);
        const QString pdf = dir + S(u"/report.pdf");
        pages = vyntest::RptPdfPages(run, pdf);
        vyntest::KeepPdf(pdf, QString::fromLatin1(code) + S(u".pdf"));
        for (int page = 1; over && page <= run.TotalPages(); ++page) {
            over->meet << vyntest::WordsThatMeet(pdf, page);
            over->crossed << vyntest::WordsCrossedByRules(run, pdf, page);
        }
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
    EXPECT_TRUE(page.contains(u"1단:원설계, 2단:1차설계변경, 3단:2차설계변경"))
        << page.toStdString();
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
    EXPECT_TRUE(
        page.contains(u"1단:전체설계계획, 2단:전체설계변경, 3단:1차설계계획, 4단:1차설계변경"));
    // The item's block: the overall plan row "전체", the change row with
    // its increase, then stage 1 "1차" and stage 2.
    EXPECT_EQ(LineWith(pages[0], S(u"전체 1")), S(u"전체 1 1,000 1,000"));
    EXPECT_EQ(LineWith(pages[0], S(u"1,300 300")), S(u"1 1,300 1,300 300"));
    EXPECT_EQ(LineWith(pages[0], S(u"1차 1")), S(u"1차 1 1,000 1,000 1,000"));
    EXPECT_EQ(LineWith(pages[0], S(u"레미콘")), S(u"레미콘 M3 M0001"));
    EXPECT_FALSE(pages[0].contains(u"F_"));
}

// RPTD13's table fits its paper: the outline, its right rule included,
// stands on the page. Its remarks print a change with thousands separators
// and nothing where nothing changed, as the yearly report prints them.
TEST(StageLinePdf, MultiStageTableFitsThePaperWithItsRemarks) {
    vyntest::Stages s(2);
    ScriptedMessages msgs;
    const char* amounts[] = {"2563000", "1000"};
    for (int i = 1; i <= 2; ++i) {
        s.Heads(i, {{"A01", "토공", "", "식", "1", amounts[i - 1]}});
        s.Lines(i,
                {{"A01", "1", "M0001", "레미콘", "M3", "50", "0", "0", "500", "0", "0", "", ""}});
    }
    s.Catalogue("RPTD13", s.Memo("RPTD13", 2, "ST1|ST2|", "35|32|1|"));
    CompareRunOptions o = s.Options();
    QStringList pages, meet, crossed;
    std::vector<RptRect> outlines;
    int paperWidth = 0;
    o.preview = [&](TRptRun& run) {
        RecordingCanvas canvas;
        run.DrawPage(canvas, 1);
        for (const RecordingCanvas::Op& op : canvas.ops)
            if (op.kind == RecordingCanvas::Kind::Rectangle) outlines.push_back(op.rect);
        paperWidth = run.Geometry().paperWidth;
        const QString pdf = vyntest::PageFolder(S(u"RPTD13-fit")) + S(u"/report.pdf");
        pages = vyntest::RptPdfPages(run, pdf);
        meet = vyntest::WordsThatMeet(pdf, 1);
        crossed = vyntest::WordsCrossedByRules(run, pdf, 1);
        return true;
    };
    ASSERT_TRUE(RunRptD13(s.Report().project, s.Report().WorkDir(), "PDF", 1, o));
    ASSERT_EQ(pages.size(), 1);
    ASSERT_FALSE(outlines.empty());
    for (const RptRect& r : outlines)
        EXPECT_LE(r.right, paperWidth);
    EXPECT_TRUE(meet.isEmpty()) << meet.join(u" | ").toStdString();
    EXPECT_TRUE(crossed.isEmpty()) << crossed.join(u" | ").toStdString();
    EXPECT_TRUE(pages[0].contains(S(u"-2,562,000"))) << pages[0].toStdString();
    // The line's unchanged amount: no "0" closing its change row.
    EXPECT_FALSE(QRegularExpression(S(u"\\s0\\s*$"), QRegularExpression::MultilineOption)
                     .match(pages[0])
                     .hasMatch())
        << pages[0].toStdString();
}

// The stage legend of 2, 4 and 6 projects never runs into the title: where
// it is wider than the room beside the title it wraps there, every stage
// still read; no word is printed over another or crossed by a rule.
TEST(StageLinePdf, TheLegendKeepsClearOfTheTitle) {
    const int counts[] = {2, 4, 6};
    for (const int n : counts) {
        SCOPED_TRACE(n);
        vyntest::Stages s(n);
        ScriptedMessages msgs;
        std::string list;
        for (int i = 1; i <= n; ++i) {
            s.Heads(i, {{"A01", "토공", "", "식", "1", std::to_string(1000 + 100 * i)}});
            s.Lines(i, {{"A01", "1", "M0001", "레미콘", "M3", std::to_string(50 * i), "0", "0",
                         std::to_string(500 * i), "0", "0", "", ""}});
            list += "ST" + std::to_string(i) + "|";
        }
        Overprints over;
        const QStringList pages =
            Pages(s, "RPTD13", s.Memo("RPTD13", n, list, "35|32|1|"), RunRptD13, &over);
        ASSERT_FALSE(pages.isEmpty());
        EXPECT_TRUE(over.meet.isEmpty()) << over.meet.join(u" | ").toStdString();
        EXPECT_TRUE(over.crossed.isEmpty()) << over.crossed.join(u" | ").toStdString();
        const QString page = pages[0].simplified();
        EXPECT_TRUE(page.contains(u"설 계 변 경 (종합)")) << page.toStdString();
        for (int stage = 1; stage <= n + 2; ++stage)
            EXPECT_TRUE(page.contains(QString::number(stage) + S(u"단:"))) << page.toStdString();
    }
}

// A page-break line with a text that falls at the top of a page prints as
// a whole block under its description; the next line's block follows on
// its own rows and the next item opens page 3.
TEST(StageLinePdf, MarkedLineWithTextAtAPageTop) {
    vyntest::Stages s(2);
    ScriptedMessages msgs;
    for (int i = 1; i <= 2; ++i) {
        s.Heads(i, {{"A01", "토공", "", "식", "1", "1000"}, {"A02", "철근", "", "TON", "1", "70"}});
        s.Lines(i, {{"A01", "1", "M0001", "레미콘", "M3", "50", "0", "0", "500", "0", "0", "", ""},
                    {"A01", "2", "", "소계", "", "0", "0", "0", "0", "0", "0", "", "S"},
                    {"A01", "3", "M0002", "모래", "M3", "5", "0", "0", "50", "0", "0", "", ""}});
    }
    std::string memo = s.Memo("RPTD13", 2, "ST1|ST2|", "8|8|1|");
    const QStringList pages = Pages(s, "RPTD13", memo, RunRptD13);
    ASSERT_EQ(pages.size(), 3);
    // Page 2: two whole blocks, the marked line's and then the next line's
    // (each description stands beside its block).
    int overall = 0, stageOne = 0;
    for (const QString& r : pages[1].split(u'\n')) {
        overall += r.simplified().startsWith(u"전체") ? 1 : 0;
        stageOne += r.simplified().startsWith(u"1차") ? 1 : 0;
    }
    EXPECT_EQ(overall, 2) << pages[1].toStdString();
    EXPECT_EQ(stageOne, 2);
    ASSERT_TRUE(pages[1].contains(u"소계") && pages[1].contains(u"모래"));
    EXPECT_LT(pages[1].indexOf(u"소계"), pages[1].indexOf(u"모래"));
    EXPECT_TRUE(pages[2].contains(u"철근")) << pages[2].toStdString();
    EXPECT_FALSE(pages[1].contains(u"철근"));
}

// A page-break line with a text below a page's top: a whole block beside
// its own description, then the page ends and the next line opens page 2.
TEST(StageLinePdf, MarkedLineWithTextBelowAPageTop) {
    vyntest::Stages s(2);
    ScriptedMessages msgs;
    const char* item = "물류창고 증축공사 기초 및 지하주차장공사"; // 40 bytes
    for (int i = 1; i <= 2; ++i) {
        s.Heads(i, {{"A01", item, "", "식", "1", "1000"}});
        s.Lines(i, {{"A01", "1", "M0001", "레미콘", "M3", "50", "0", "0", "500", "0", "0", "", ""},
                    {"A01", "2", "", "소계", "", "0", "0", "0", i == 1 ? "550" : "600", "0", "0",
                     "", "S"},
                    {"A01", "3", "M0002", "모래", "M3", "5", "0", "0", "50", "0", "0", "", ""}});
    }
    std::string memo = s.Memo("RPTD13", 2, "ST1|ST2|", "12|12|1|");
    const QStringList pages = Pages(s, "RPTD13", memo, RunRptD13);
    ASSERT_EQ(pages.size(), 2);
    // Page 1: three whole blocks, the marked line's beside its own name: its
    // overall plan row, then its change row with the increase.
    int overall = 0;
    for (const QString& r : pages[0].split(u'\n'))
        overall += r.simplified().startsWith(u"전체") ? 1 : 0;
    EXPECT_EQ(overall, 3) << pages[0].toStdString();
    EXPECT_EQ(LineWith(pages[0], S(u"소계")), S(u"소계")) << pages[0].toStdString();
    EXPECT_EQ(LineWith(pages[0], S(u"전체 550")), S(u"전체 550 550 550"));
    EXPECT_EQ(LineWith(pages[0], S(u"600 600 600")), S(u"600 600 600 50"));
    EXPECT_TRUE(pages[1].contains(u"모래")) << pages[1].toStdString();
}

} // namespace

namespace {

TEST(EscalationPdf, FourRowRecordsWithTheFixedTitles) {
    vyntest::Stages s(4);
    ScriptedMessages msgs;
    const std::vector<std::string> lines = {"F_CODE", "F_SEQ", "F_CODE1", "F_DES", "F_QQTY",
                                            "F_MA0",  "F_MA",  "F_LA0",   "F_LA"};
    const char* material[] = {"100", "110", "120", "5"};
    for (int i = 1; i <= 4; ++i) {
        s.Heads(i, {{"A01", "콘크리트타설", "25-24-150", "M3", "10", std::to_string(1000 * i)}});
        vyntest::AddRows(s[i].Table(TblNCode1), lines,
                         {{"A01", "1", "M0001", "레미콘", "2", material[i - 1],
                           std::to_string(2 * std::stoi(material[i - 1])), "50", "100"}});
    }
    std::string memo = s.Memo("RPTD08", 4, "ST1|ST2|ST3|ST4|");
    Overprints over;
    const QStringList pages = Pages(s, "RPTD08", memo, RunRptD08, &over);
    ASSERT_EQ(pages.size(), 1);
    // The group rules stop short of the marks under the titles.
    EXPECT_TRUE(over.crossed.isEmpty()) << over.crossed.join(u" | ").toStdString();
    EXPECT_TRUE(over.meet.isEmpty()) << over.meet.join(u" | ").toStdString();
    const QString page = pages[0].simplified();
    EXPECT_TRUE(page.contains(u"물 가 연 동 제")) << page.toStdString();
    for (const char16_t* title :
         {u"(A)", u"(B)", u"(C)", u"(E=B*D)", u"(F=B+E)", u"등락율", u"(D(%)=", u"[C-A]/A)"})
        EXPECT_TRUE(page.contains(QString::fromUtf16(title)))
            << QString::fromUtf16(title).toStdString();
    // The texts and the code stand once beside the four rows. The item:
    // amounts of stages 1, 2 and 4 and their sum; the line: unit prices,
    // the escalated price, the rate 5 / 110 cut to 4.54, E and F.
    EXPECT_EQ(LineWith(pages[0], S(u"콘크리트타설")), S(u"콘크리트타설 25-24-150 M3 10 A01"));
    EXPECT_EQ(LineWith(pages[0], S(u"재료 1,000")), S(u"재료 1,000 2,000 4,000 6,000"));
    EXPECT_EQ(LineWith(pages[0], S(u"레미콘")), S(u"레미콘 2 M0001"));
    EXPECT_EQ(LineWith(pages[0], S(u"재료 100")), S(u"재료 100 200 110 220 120 4.54 5 10 115 230"));
    EXPECT_EQ(LineWith(pages[0], S(u"노무 50")), S(u"노무 50 100 50 100 50 50 100 100 200"));
    EXPECT_EQ(LineWith(pages[0], S(u"계 150")), S(u"계 150 300 160 320 170 55 110 215 430"));
    EXPECT_TRUE(page.contains(u"경비")) << page.toStdString();
    EXPECT_FALSE(pages[0].contains(u"F_"));
}

} // namespace
