// The resource and work-unit summaries of a small project's BOR and BOW
// results, built, written to PDF and read back with pdftotext -layout.
#include <QPixmap>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "borbow/borpass.h"
#include "borbow/bowreport.h"
#include "borbow/summary/rptc01.h"
#include "core/codescheme.h"
#include "core/runflags.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptprogress.h"
#include "reports/framework/rptregistry.h"
#include "support/rptpdf.h"
#include "support/rptproject.h"
#include "support/shots.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;

namespace {

bool HasRow(const QString& page, const QString& re) {
    return QRegularExpression(re, QRegularExpression::MultilineOption).match(page).hasMatch();
}

class BorSummary : public ::testing::Test {
protected:
    void SetUp() override {
        old = SetMessageBackend(&msgs);
        p.WriteCatalogue({{"RPTC01", BorSummaryLayout()}});
        AddRows(p.Table(TblNCode2), {"F_CODE", "F_DES"},
                {{"A01", "00지구 도로공사"}, {"A02", "I.배수공"}});
        AddRows(p.Table(TblNCode1), {"F_CODE", "F_SEQ", "F_CODE1", "F_LA", "F_MA", "F_EQ"},
                {{"A02", "30", "G", "0", "1200", "0"}, {"A02", "40", "G", "0", "300", "0"}});
        AddRows(p.Table(TblLCode), {"F_CODE", "F_DES", "F_QUNIT", "F_LA1"},
                {{"L001", "보통인부", "인", "1000"}});
        AddRows(p.Table(TblECode2),
                {"F_CODE", "F_DES", "F_SIZE", "F_QUNIT", "F_LA", "F_MA", "F_EQ"},
                {{"E001", "굴삭기", "0.7M3", "HR", "100", "50", "20"}});
        ASSERT_TRUE(CreateTableFromDef(p.project.ProjPath, "PROJBOR", FoxDriver,
                                       TableDefinition(TableId::ProjBor)));
    }
    void TearDown() override { SetMessageBackend(old); }
    void Results(const vyntest::CaseRows& rows) {
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(p.project.ProjPath, "PROJBOR.DBF", "CDX"));
        AddRows(t, {"BM_CODE", "BM_CODE1", "BM_QTY"}, rows);
        t.Close();
    }
    BorSummaryOptions Options(QStringList& pages, const char* shot) {
        BorSummaryOptions o;
        o.target = "A01";
        o.collect = [](TProjInfo&, const std::string&) {
            return std::optional<std::vector<std::string>>({"A02"});
        };
        o.preview = [&pages, this, shot](TRptRun& run) {
            pages = vyntest::RptPdfPages(run, QString::fromStdString(p.WorkDir() + "/c01.pdf"));
            vyntest::SaveShot(QPixmap::fromImage(DrawRptPageToMetafile(run, 1, 150.0)),
                              QString::fromLatin1(shot));
            return true;
        };
        return o;
    }
    vyntest::RptProject p;
    ScriptedMessages msgs;
    MessageBackend* old = nullptr;
};

TEST_F(BorSummary, GroupsMovedPartsAndTheLumpSumList) {
    Results({{"A01", "E001E=E", "3"},
             {"A01", "E001L=M", "3"},
             {"A01", "E001M=M", "3"},
             {"A01", "GL=L", "0"},
             {"A01", "GM=M", "1500"},
             {"A01", "L001L=L", "2.5"},
             {"A02", "GM=M", "1500"}});
    QStringList pages;
    ASSERT_TRUE(RunRptC01(p.project, p.WorkDir(), "T1", kRptBuild, Options(pages, "rptc01.png")));
    ASSERT_GE(pages.size(), 4) << pages.join("\f").toStdString();
    const QString all = pages.join(u"\n"_qs);
    // The group title is the page's comment label, not a body line.
    EXPECT_TRUE(HasRow(pages[0], u"^\\s*장 비\\s+소 요 자 원 집 계\\s*$"_qs))
        << pages[0].toStdString();
    EXPECT_FALSE(HasRow(pages[0], u"^\\s*장 비\\s*$"_qs));
    EXPECT_TRUE(HasRow(pages[0], u"^\\s*E001\\s+굴삭기\\s+0.7M3\\s+3\\s+HR\\s+70\\s+210\\s*$"_qs))
        << pages[0].toStdString();
    EXPECT_TRUE(HasRow(all, u"각종 Lump-Sum 금액.*1,500"_qs)) << all.toStdString();
    EXPECT_TRUE(HasRow(all, u"< Lump-Sum 리스트 >"_qs));
    EXPECT_TRUE(HasRow(all, u"^\\s*I.배수공\\s+1,500\\s+A02\\s*$"_qs)) << all.toStdString();
    // The list's page keeps the expense title.
    EXPECT_TRUE(HasRow(pages[2], u"^\\s*계약단가/경비\\s+소 요 자 원 집 계"_qs))
        << pages[2].toStdString();
    EXPECT_TRUE(HasRow(all, u"A02.30\\s+1,200"_qs));
    EXPECT_TRUE(HasRow(all, u"^\\s*L001\\s+보통인부\\s+2\\.5\\s+인\\s+1,000\\s+2,500\\s*$"_qs))
        << all.toStdString();
    EXPECT_TRUE(HasRow(all, u"노무비에 대한 재료비"_qs));
    EXPECT_TRUE(HasRow(all, u"기 타 재 료 비 합 계.*300"_qs));
}

// The captions the report progress window showed, in order.
class CaptionProgress : public RptProgressBackend {
public:
    class View : public RptProgressView {
    public:
        explicit View(std::vector<std::string>& captions) : captions_(captions) {}
        void SetCaption(const std::string& caption) override {
            if (captions_.empty() || captions_.back() != caption) captions_.push_back(caption);
        }
        void SetGauge(int) override {}
        void SetPage(int) override {}
        void SetVisible(bool) override {}
        void Close() override {}

    private:
        std::vector<std::string>& captions_;
    };
    std::unique_ptr<RptProgressView> Create() override { return std::make_unique<View>(captions); }
    std::vector<std::string> captions;
};

// Quantities whose binary value lies just below their decimal one print as
// their decimals, and their amounts in whole won; the moved rows are built
// under the second pass's caption.
TEST_F(BorSummary, FiguresPrintAsTheirDecimals) {
    Results({{"A01", "E001L=M", "0.37"}, {"A01", "L001L=L", "45.8"}});
    CaptionProgress progress;
    RptProgressBackend* old = SetRptProgressBackend(&progress);
    QStringList pages;
    const bool built =
        RunRptC01(p.project, p.WorkDir(), "T4", kRptBuild, Options(pages, "rptc01-cut.png"));
    SetRptProgressBackend(old);
    ASSERT_TRUE(built);
    const QString all = pages.join(u"\n"_qs);
    EXPECT_TRUE(HasRow(all, u"^\\s*L001\\s+보통인부\\s+45\\.8\\s+인\\s+1,000\\s+45,800\\s*$"_qs))
        << all.toStdString();
    EXPECT_TRUE(HasRow(all, u"^\\s*E001\\s+굴삭기\\s+0\\.7M3\\s+0\\.37\\s+HR\\s+100\\s+37\\s*$"_qs))
        << all.toStdString();
    const auto first = std::find(progress.captions.begin(), progress.captions.end(),
                                 std::string("보고서 기초정보를 작성중입니다."));
    ASSERT_NE(first, progress.captions.end());
    EXPECT_NE(
        std::find(first, progress.captions.end(), std::string("소요자원 보고서를 작성중입니다.")),
        progress.captions.end());
}

// A hand-computed project run through BOR and BOW and printed. A01 holds
// 3.3 of analysis H001 (0.1234567 days of L001, a lump sum of 100.3 and a
// unit amount of 1,000.1): BOR gives L001 0.1234567 x 3.3 = 0.40740711,
// stored 0.4074071, at 1,000 printed 407; the lump sums 3.3 x 100.3 =
// 330.99, printed 330, listed under H001 only (100.3, printed 100); BOW
// gives H001 3.3 in each part, the mean 3.3, at 1,000.1 printed 3,300.
TEST_F(BorSummary, HandComputedRunsPrintAsComputed) {
    AddRows(p.Table(TblHCode2), {"F_CODE", "F_DES", "F_QUNIT", "F_QQTY", "F_LA"},
            {{"H001", "터파기", "M3", "1", "1000.1"}});
    AddRows(p.Table(TblHCode1),
            {"F_CODE", "F_SEQ", "F_CODE1", "F_QQTY", "F_QINC", "F_TUNIT", "F_TMOD"},
            {{"H001", "10", "L001", "0.1234567", "100", "D", "0"},
             {"H001", "20", "G", "1", "100", "", "100.3"}});
    AddRows(p.Table(TblNCode1),
            {"F_CODE", "F_SEQ", "F_CODE1", "F_QQTY", "F_QINC", "F_TMOD", "F_TQTY", "F_QVAL"},
            {{"A01", "10", "H001", "3.3", "100", "100", "100", "100"}});
    std::filesystem::remove(p.project.ProjPath + "/PROJBOR.DBF");
    std::filesystem::remove(p.project.ProjPath + "/PROJBOR.CDX");
    LumpSumList.emplace();
    ASSERT_TRUE(RunBorBowCalc(p.project, "BOR", false));
    std::vector<std::string> entries;
    for (size_t i = 0; i < LumpSumList->size(); ++i)
        entries.push_back(Trim((*LumpSumList)[i].substr(0, 100)));
    LumpSumList.reset();
    EXPECT_EQ(entries,
              std::vector<std::string>{"(H001" + std::string(12, ' ') + "20)GL=L  (100.30)"});
    ASSERT_TRUE(RunBorBowCalc(p.project, "BOW", false));

    QStringList pages;
    BorSummaryOptions o = Options(pages, "rptc01-run.png");
    o.collect = [](TProjInfo&, const std::string&) {
        return std::optional<std::vector<std::string>>({"H001"});
    };
    ASSERT_TRUE(RunRptC01(p.project, p.WorkDir(), "T5", kRptBuild, o));
    QString all = pages.join(u"\n"_qs);
    EXPECT_TRUE(HasRow(all, u"^\\s*L001\\s+보통인부\\s+0\\.4074071\\s+인\\s+1,000\\s+407\\s*$"_qs))
        << all.toStdString();
    EXPECT_TRUE(HasRow(all, u"각종 Lump-Sum 금액\\s+식\\s+330\\s*$"_qs)) << all.toStdString();
    EXPECT_TRUE(HasRow(all, u"투 입 계약단가/경비 합 계 \\*\\*\\*\\s+330\\s*$"_qs))
        << all.toStdString();
    EXPECT_TRUE(HasRow(all, u"^\\s*터파기\\s+100\\s+H001\\s*$"_qs)) << all.toStdString();

    p.WriteCatalogue({{"RPTC02", BowSummaryLayout()}});
    pages.clear();
    ASSERT_TRUE(
        RunRptC02(p.project, p.WorkDir(), "W9", kRptBuild, Options(pages, "rptc02-run.png")));
    all = pages.join(u"\n"_qs);
    EXPECT_TRUE(HasRow(all, u"^\\s*H001\\s+터파기\\s+3\\.3\\s+M3\\s+1,000\\.1\\s+3,300\\s*$"_qs))
        << all.toStdString();
}

TEST_F(BorSummary, ALongGroupRepeatsItsTitle) {
    vyntest::CaseRows rows;
    vyntest::CaseRows labour;
    for (int i = 1; i <= 40; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "L%03d", i + 100);
        labour.push_back({code, "인부" + std::to_string(i), "인", "100"});
        rows.push_back({"A01", std::string(code) + "L=L", "1"});
    }
    AddRows(p.Table(TblLCode), {"F_CODE", "F_DES", "F_QUNIT", "F_LA1"}, labour);
    Results(rows);
    QStringList pages;
    ASSERT_TRUE(
        RunRptC01(p.project, p.WorkDir(), "T2", kRptBuild, Options(pages, "rptc01-long.png")));
    ASSERT_EQ(pages.size(), 2) << pages.join("\f").toStdString();
    EXPECT_TRUE(HasRow(pages[0], u"^\\s*직 종\\s+소 요"_qs));
    EXPECT_TRUE(HasRow(pages[1], u"^\\s*직 종\\s+소 요"_qs)) << pages[1].toStdString();
    EXPECT_TRUE(HasRow(pages[1], u"투 입 노 무 비 합 계.*4,000"_qs)) << pages[1].toStdString();
}

// Words of the report's body that run through a column rule: every text
// stays in its own cell, next to empty cells too, totals' titles and long
// names alike (fitted: condensed, then cut).
QStringList WordsOverRules(TRptRun& run, const QString& pdf, int page) {
    const RptPageGeometry& g = run.Geometry();
    const double bodyTop = vyntest::PdfPoints(g.top + run.layout.bandHeight);
    QStringList crossing;
    for (const vyntest::PdfWord& w : vyntest::PdfWords(pdf, page)) {
        if ((w.yMin + w.yMax) / 2 < bodyTop) continue;
        for (size_t k = 0; k + 1 < run.layout.columns.size(); ++k) {
            const double rule = vyntest::PdfPoints(run.layout.columns[k].right);
            if (w.xMin < rule - 0.3 && w.xMax > rule + 0.3) crossing << w.text;
        }
    }
    return crossing;
}

TEST_F(BorSummary, EveryTextStaysInItsOwnCell) {
    const std::string longName = "특수비계공및고소작업용안전시설설치공사비용"; // 40 bytes
    AddRows(p.Table(TblLCode), {"F_CODE", "F_DES", "F_QUNIT", "F_LA1"},
            {{"L002", "특수비계공및고소작업용안전시설설치", "인", "1000"}});
    AddRows(p.Table(TblNCode2), {"F_CODE", "F_DES"}, {{"A03", longName}});
    AddRows(p.Table(TblNCode1), {"F_CODE", "F_SEQ", "F_CODE1", "F_LA", "F_MA", "F_EQ"},
            {{"A03", "10", "G", "0", "900", "0"}});
    Results({{"A01", "L002L=L", "2"}, {"A01", "GM=M", "900"}, {"A03", "GM=M", "900"}});
    QStringList pages, crossing;
    BorSummaryOptions o = Options(pages, "rptc01-cells.png");
    o.collect = [](TProjInfo&, const std::string&) {
        return std::optional<std::vector<std::string>>({"A03"});
    };
    const auto shown = o.preview;
    o.preview = [&](TRptRun& run) {
        shown(run);
        const QString pdf = QString::fromStdString(p.WorkDir() + "/c01.pdf");
        vyntest::KeepPdf(pdf, u"rptc01-cells.pdf"_qs);
        for (int page = 1; page <= run.TotalPages(); ++page)
            crossing << WordsOverRules(run, pdf, page);
        return true;
    };
    ASSERT_TRUE(RunRptC01(p.project, p.WorkDir(), "T6", kRptBuild, o));
    const QString all = pages.join(u"\n"_qs);
    EXPECT_TRUE(crossing.isEmpty()) << crossing.join(u" / "_qs).toStdString() << "\n"
                                    << all.toStdString();
    // Still read as they were written, where they fit condensed.
    EXPECT_TRUE(HasRow(all, u"^\\s*L002\\s+특수비계공및고소작업용안전시설설치\\s+2\\s+인"_qs))
        << all.toStdString();
    EXPECT_TRUE(HasRow(all, u"투 입 계약단가/경비 합 계 \\*\\*\\*\\s+900\\s*$"_qs))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QString::fromStdU16String(Cp949ToUtf16(longName).text).left(12)))
        << all.toStdString();
}

TEST_F(BorSummary, NoRowsSaysSoAndLeavesNoFile) {
    QStringList pages;
    EXPECT_FALSE(RunRptC01(p.project, p.WorkDir(), "T3", kRptBuild, Options(pages, "x.png")));
    ASSERT_FALSE(msgs.shown().empty());
    EXPECT_EQ(msgs.shown().back().text, kNoDataInRange);
    EXPECT_TRUE(pages.isEmpty());
    if (std::filesystem::exists(p.ReportDir()))
        for (const auto& e : std::filesystem::directory_iterator(p.ReportDir()))
            EXPECT_EQ(e.path().filename().string().find("T3"), std::string::npos) << e.path();
}

// RPTC02 over PROJBOW rows: numbered order from the layout's SORT, labels,
// the mean quantity; then the saved report shown again after the catalogue
// changed; a column whose print flag is "0" stays empty; with OPTIONSET
// beginning "1" prices keep 3 decimals and other numbers 1.
class BowSummary : public BorSummary {
protected:
    void SetUp() override {
        BorSummary::SetUp();
        AddRows(p.Table(TblHCode2),
                {"F_CODE", "F_DES", "F_SIZE", "F_QUNIT", "F_LA", "F_MA", "F_EQ", "F_TF", "F_TFNO",
                 "F_TFNOS"},
                {{"H001", "터파기", "토사", "M3", "100", "40", "10", "T", "12", ""},
                 {"H003", "거푸집", "합판", "M2", "5", "5", "0", "F", "", "7"},
                 {"H005", "잡품", "", "식", "1", "0", "0", "J", "4", "4"}});
        ASSERT_TRUE(CreateTableFromDef(p.project.ProjPath, "PROJBOW", FoxDriver,
                                       TableDefinition(TableId::ProjBow)));
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(p.project.ProjPath, "PROJBOW.DBF", "CDX"));
        AddRows(t, {"BM_CODE", "BM_CODE1", "BM_QTY"},
                {{"A01", "A02L", "2"},
                 {"A01", "H001E", "4"},
                 {"A01", "H001L", "10"},
                 {"A01", "H001M", "10"},
                 {"A01", "H003M", "3"},
                 {"A01", "H005L", "6"}});
    }
    std::string Layout(const std::string& sort, const std::string& optionSet,
                       bool sizePrinted = true) {
        std::string m = BowSummaryLayout();
        SetRptInfoValue(m, kSort, sort);
        SetRptInfoValue(m, kOptionSet, optionSet);
        if (!sizePrinted) {
            std::string f3 = GetRptInfoValue(m, "F3");
            SetRptField(18, f3, "0");
            SetRptInfoValue(m, "F3", f3);
        }
        return m;
    }
};

TEST_F(BowSummary, NumberedPassesAndTheSavedReport) {
    p.WriteCatalogue({{"RPTC02", Layout("2|2|C|N|", "0|0|2|1|5|3|1|")}});
    QStringList pages;
    BorSummaryOptions o = Options(pages, "rptc02.png");
    ASSERT_TRUE(RunRptC02(p.project, p.WorkDir(), "W1", kRptBuild, o));
    ASSERT_EQ(pages.size(), 3) << pages.join("\f").toStdString();
    EXPECT_TRUE(
        HasRow(pages[0], u"^\\s*BOW\\(Bill Of WORK-UNIT\\):공종물량집계\\s+공 종 물 량 집 계"_qs))
        << pages[0].toStdString();
    EXPECT_TRUE(HasRow(pages[0], u"^\\s*A02\\s+I.배수공\\s+2\\s*$"_qs)) << pages[0].toStdString();
    EXPECT_TRUE(
        HasRow(pages[1], u"^\\s*H003\\s+거푸집\\s+합판\\s+3\\s+M2\\s+10\\s+30\\s+#.7\\s*$"_qs))
        << pages[1].toStdString();
    // The mean of 10, 10 and 4; the J item in no pass.
    EXPECT_TRUE(HasRow(pages[2],
                       u"^\\s*H001\\s+터파기\\s+토사\\s+8\\s+M3\\s+150\\s+1,200\\s+No.12\\s*$"_qs))
        << pages[2].toStdString();
    EXPECT_FALSE(pages.join(u"\n"_qs).contains(u"잡품"_qs));

    // Shown again from the saved table, with the layout it was built with.
    p.WriteCatalogue({{"RPTC02", Layout("2|1|C|N|", "1|0|2|1|5|3|1|", false)}});
    const std::string saved = "P_RPTC02_W1";
    pages.clear();
    ASSERT_TRUE(RunRptC02(p.project, p.WorkDir(), saved, 0, o));
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(HasRow(pages[2], u"토사"_qs));

    // Built again: code order; the size column not printed; fixed decimals.
    pages.clear();
    ASSERT_TRUE(RunRptC02(p.project, p.WorkDir(), "W2", kRptBuild, Options(pages, "rptc02b.png")));
    ASSERT_EQ(pages.size(), 2) << pages.join("\f").toStdString();
    EXPECT_TRUE(
        HasRow(pages[1], u"^\\s*H001\\s+터파기\\s+8\\.0\\s+M3\\s+150\\.000\\s+1,200\\.0\\s*$"_qs))
        << pages[1].toStdString();
    EXPECT_TRUE(HasRow(pages[1], u"^\\s*H005\\s+잡품\\s+6\\.0"_qs));
    EXPECT_TRUE(HasRow(pages[1], u"규\\s+격"_qs)); // heading kept, cells empty
    EXPECT_FALSE(pages[1].contains(u"토사"_qs));
}

// Numbered order: a pass that takes no row starts no page, so no page
// holds only its heading; each printed page has rows under its title.
TEST_F(BowSummary, APassWithoutRowsPrintsNoPage) {
    p.WriteCatalogue({{"RPTC02", Layout("2|2|C|N|", "0|0|2|1|5|3|1|")}});
    {
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(p.project.ProjPath, "PROJBOW.DBF", "CDX"));
        AddRows(t, {"BM_CODE", "BM_CODE1", "BM_QTY"},
                {{"A03", "H003M", "3"},
                 {"A03", "H001L", "2"}, // no bill item
                 {"A04", "A02L", "2"},
                 {"A04", "H001L", "2"}}); // no 산근 or 별표
    }
    const struct {
        const char* target;
        std::vector<const char16_t*> rows; // a row of each page
    } cases[] = {
        {"A03", {u"^\\s*H003\\s+거푸집.*#.7\\s*$", u"^\\s*H001\\s+터파기.*No.12\\s*$"}},
        {"A04", {u"^\\s*A02\\s+I.배수공\\s+2\\s*$", u"^\\s*H001\\s+터파기.*No.12\\s*$"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        QStringList pages;
        BorSummaryOptions o = Options(pages, "rptc02-passes.png");
        o.target = c.target;
        ASSERT_TRUE(RunRptC02(p.project, p.WorkDir(), "W6", kRptBuild, o));
        ASSERT_EQ(pages.size(), static_cast<qsizetype>(c.rows.size()))
            << pages.join("\f").toStdString();
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const QString& page = pages[static_cast<qsizetype>(i)];
            EXPECT_TRUE(HasRow(page, u"^\\s*BOW\\(Bill Of WORK-UNIT\\):공종물량집계"_qs))
                << page.toStdString();
            EXPECT_TRUE(HasRow(page, QString::fromUtf16(c.rows[i]))) << page.toStdString();
        }
    }
}

TEST_F(BowSummary, NoRowsMissingLayoutAndABlockedPageIndex) {
    // No rows for the target: the message, no file.
    p.WriteCatalogue({{"RPTC02", BowSummaryLayout()}});
    QStringList pages;
    BorSummaryOptions o = Options(pages, "x.png");
    o.target = "A09";
    EXPECT_FALSE(RunRptC02(p.project, p.WorkDir(), "W3", kRptBuild, o));
    ASSERT_FALSE(msgs.shown().empty());
    EXPECT_EQ(msgs.shown().back().text, kNoDataInRange);
    EXPECT_FALSE(std::filesystem::exists(p.ReportDir() + "/P_RPTC02_W3.DBF"));

    // A catalogue without the code says so and builds nothing.
    p.WriteCatalogue({{"RPTC01", BorSummaryLayout()}});
    const size_t before = msgs.shown().size();
    EXPECT_FALSE(RunRptC02(p.project, p.WorkDir(), "W4", kRptBuild, Options(pages, "x.png")));
    EXPECT_GT(msgs.shown().size(), before);
    EXPECT_TRUE(pages.isEmpty());

    // The page index cannot be made: said, no preview.
    p.WriteCatalogue({{"RPTC02", BowSummaryLayout()}});
    ASSERT_TRUE(RunRptC02(p.project, p.WorkDir(), "W5", kRptBuild, Options(pages, "x.png")));
    std::filesystem::create_directories(p.ReportDir() + "/P_RPTC02_W5.CDX/x");
    pages.clear();
    const size_t shown = msgs.shown().size();
    EXPECT_FALSE(RunRptC02(p.project, p.WorkDir(), "P_RPTC02_W5", 0, Options(pages, "x.png")));
    ASSERT_GT(msgs.shown().size(), shown);
    // The file and why follow.
    EXPECT_EQ(msgs.shown().back().text.rfind(
                  "보고서화일이 사용중이거나 사용할 수 없는 보고서입니다.\r" +
                      PathText(std::filesystem::path(p.ReportDir()) / "P_RPTC02_W5.DBF") + "\r",
                  0),
              0u);
    EXPECT_TRUE(pages.isEmpty());
}

} // namespace
