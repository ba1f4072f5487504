// The formula texts, the budget statement and the take-off list as a
// reader sees them: written to PDF and read back with pdftotext -layout;
// pages kept as images for a look ($VYN_SHOTS).
#include <QPixmap>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "core/budgetseeds.h"
#include "core/catalogcreate.h"
#include "costsummary/budget.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/rptregistry.h"
#include "reports/pricelists/budgetstatements.h"
#include "reports/pricelists/listreports.h"
#include "reports/pricelists/periphfixture.h"
#include "reports/pricelists/periphlayouts.h"
#include "support/rptpdf.h"
#include "support/rptproject.h"
#include "support/shots.h"

using namespace vyn;
using namespace vyn::rpt;

namespace {

bool HasRow(const QString& page, const QString& re) {
    return QRegularExpression(re, QRegularExpression::MultilineOption).match(page).hasMatch();
}

// Options whose preview writes the pages to PDF, reads them back and keeps
// page `shot` as an image named `name`.
PriceListOptions ToPdf(const vyntest::RptProject& p, QStringList& pages, const QString& name,
                       int shot = 1) {
    PriceListOptions o;
    o.preview = [&p, &pages, name, shot](TRptRun& run) {
        pages = vyntest::RptPdfPages(run, QString::fromStdString(p.WorkDir()) + u"/"_qs + name +
                                              u".pdf"_qs);
        vyntest::SaveShot(QPixmap::fromImage(DrawRptPageToMetafile(run, shot, 150.0)),
                          name + u".png"_qs);
        return true;
    };
    return o;
}

TEST(PeripheryPdf, FormulaTextsOneFormulaAPage) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    p.WriteCatalogue({{"RPTS02", PeripheryLayout("RPTS02")}});
    vyntest::WriteFormulaLibrary({{"F001", "굴삭기 작업량", "Q = 3600 * q * k\r\nq = 0.7"},
                                  {"F002", "덤프 운반", "T = L / V1 + L / V2"},
                                  {"Z001", "합계 매크로", "@SUM(1, 2)"}});
    QStringList pages;
    ASSERT_TRUE(RunRptS02(p.project, p.WorkDir(), "PDF", kRptBuild, ToPdf(p, pages, u"rpts02"_qs)));
    FormulaTable.Close();
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(HasRow(pages[0], u"^\\s*공식내역\\s+장비공식-매크로 내역\\s*$"_qs))
        << pages[0].toStdString();
    EXPECT_TRUE(HasRow(pages[0], u"^\\s*F001\\s+굴삭기 작업량\\s+규격F001\\s+식\\s*$"_qs))
        << pages[0].toStdString();
    EXPECT_TRUE(HasRow(pages[0], u"^\\s*Q = 3600 \\* q \\* k\\s*$"_qs));
    EXPECT_TRUE(HasRow(pages[0], u"^\\s*q = 0.7\\s*$"_qs));
    EXPECT_TRUE(HasRow(pages[1], u"^\\s*F002\\s+덤프 운반\\s+규격F002\\s+식\\s*$"_qs));
    EXPECT_TRUE(HasRow(pages[2], u"^\\s*Z001\\s+합계 매크로"_qs));
    EXPECT_TRUE(HasRow(pages[2], u"^\\s*@SUM\\(1, 2\\)\\s*$"_qs));
    EXPECT_FALSE(pages[1].contains(u"F001"_qs));
    EXPECT_TRUE(HasRow(pages[2], u"^\\s*- 3 -\\s*$"_qs));
}

// RPTB09 of the budget window's lines on the delivered layout, as PDF pages
// (none when the statement was not built).
QStringList PrintBudget(const std::vector<vyntest::BudgetLine>& lines, const QString& name,
                        std::vector<vyntest::PdfWord>* words = nullptr,
                        QStringList* meet = nullptr) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    p.WriteCatalogue({{"RPTB09", PeripheryLayout("RPTB09")}});
    vyntest::FakeBudgetWindow window;
    window.lines = lines;
    SetBudgetReportPort(window.Port());
    QStringList pages;
    const bool built = RunRptB09(p.project, p.WorkDir(), "PDF", kRptBuild, ToPdf(p, pages, name));
    SetBudgetReportPort({});
    const QString pdf = QString::fromStdString(p.WorkDir()) + u"/"_qs + name + u".pdf"_qs;
    if (words) *words = vyntest::PdfWords(pdf, 1);
    if (meet) *meet = vyntest::WordsThatMeet(pdf, 1);
    return built ? pages : QStringList();
}

// The statement of amounts typed at the limit of F_COST N(13,0), through
// the budget's own work table and report table: the largest amount that
// fits, its level sums and the largest negative print whole; an amount or a
// sum over the field was refused as it was typed and the lines print what
// the table holds.
TEST(PeripheryPdf, BudgetAmountsAtTheLimitPrintWhole) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    p.WriteCatalogue({{"RPTB09", PeripheryLayout("RPTB09")}});
    const std::filesystem::path seeds = std::filesystem::path(p.WorkDir()) / "seeds";
    std::filesystem::create_directories(seeds);
    TableDef def = BudgetSeedDefinition(true);
    def.seeds.clear();
    const struct {
        int level;
        const char* name;
    } rows[] = {{1, "총공사비"}, {2, "순공사비"}, {3, "재료비"}, {3, "노무비"}, {2, "공제"}};
    int seq = 10;
    for (const auto& r : rows) {
        def.seeds.push_back({{"F_SEQ", "", double(seq)},
                             {"F_LVL", "", double(r.level)},
                             {"F_SUM", "T", 0},
                             {"F_DES", r.name, 0},
                             {"F_PROTECT", "F", 0},
                             {"F_CS", "", 0}});
        seq += 10;
    }
    ASSERT_TRUE(CreateTableFromDef(seeds.string(), "RptB09If", FoxDriver, def));
    const std::filesystem::path folder(p.project.ProjPath);
    {
        TBudget b;
        ASSERT_EQ(b.Open(folder, "RPTB09", seeds), TBudget::OpenResult::Ok);
        EXPECT_FALSE(b.SetAmount(2, 9999999999999, "9999999999999").empty());
        EXPECT_TRUE(b.SetAmount(3, 1, "1").empty());                           // a sum over
        EXPECT_TRUE(b.SetAmount(4, 10000000000000, "10000000000000").empty()); // over itself
        EXPECT_FALSE(b.SetAmount(4, -999999999999, "-999999999999").empty());
        EXPECT_EQ(msgs.texts().size(), 2u);
    }
    BudgetReportPort port;
    port.rptDbCreate = [](const std::string& code, const std::filesystem::path& projectFolder,
                          const std::string& fileName, std::string& memo) {
        BudgetInfo info;
        ReadBudgetInfo(projectFolder, BudgetWorkName(code), info);
        return RptDbCreate(projectFolder, code, fileName, memo, info);
    };
    SetBudgetReportPort(port);
    QStringList pages;
    const bool built =
        RunRptB09(p.project, p.WorkDir(), "MAX", kRptBuild, ToPdf(p, pages, u"rptb09-limit"_qs));
    SetBudgetReportPort({});
    ASSERT_TRUE(built) << (msgs.texts().empty() ? "" : msgs.texts().back());
    ASSERT_EQ(pages.size(), 1);
    const QString& page = pages[0];
    // Two columns: each line's name, then its amount (노무비 none: 0 prints blank).
    for (const QString& re :
         {u"총공사비￦\\s+9,000,000,000,000\\s"_qs, u"순공사비￦\\s+9,999,999,999,999\\s"_qs,
          u"재료비￦\\s+9,999,999,999,999\\s*$"_qs, u"노무비￦\\s*$"_qs,
          u"공제￦\\s+-999,999,999,999\\s*$"_qs})
        EXPECT_TRUE(HasRow(page, re)) << re.toStdString() << "\n" << page.toStdString();
}

TEST(PeripheryPdf, BudgetStatementTitleBlockAndASecondPage) {
    std::vector<vyntest::BudgetLine> lines;
    for (int i = 1; i <= 70; ++i)
        lines.push_back({"항목" + std::to_string(i), 1500.0 * i, i == 1 ? "직접비" : ""});
    const QStringList pages = PrintBudget(lines, u"rptb09"_qs);
    ASSERT_EQ(pages.size(), 2);
    const QString& one = pages[0];
    EXPECT_TRUE(HasRow(one, u"^\\s*공\\s+사\\s+비\\s+예\\s+산\\s+서\\s*$"_qs)) << one.toStdString();
    EXPECT_TRUE(HasRow(one, u"^\\s*2026\\.12\\.13\\s*$"_qs));
    EXPECT_TRUE(HasRow(one, u"^\\s*공\\s+사\\s+명 : OO지구 정비공사\\s+작 성 자 : 홍길동\\s*$"_qs));
    EXPECT_TRUE(HasRow(one, u"^\\s*\\(1공구\\)\\s+검 토 자1: 김검토\\s*$"_qs));
    EXPECT_TRUE(HasRow(one, u"^\\s*항목1￦\\s+1,500\\s+직접비\\s+항목30￦\\s+45,000\\s*$"_qs));
    EXPECT_TRUE(HasRow(one, u"^\\s*항목3￦\\s+4,500 \\(87\\.50%\\)\\s+항목32￦\\s+48,000\\s*$"_qs));
    EXPECT_TRUE(HasRow(one, u"^\\s*항목29￦\\s+43,500\\s+항목58￦\\s+87,000\\s*$"_qs));
    const QString& two = pages[1];
    EXPECT_FALSE(two.contains(u"공     사     명"_qs));
    EXPECT_FALSE(two.contains(u"작 성 자"_qs));
    EXPECT_TRUE(HasRow(two, u"^\\s*품\\s+명\\s+금\\s+액\\s+품\\s+명\\s+금\\s+액\\s*$"_qs))
        << two.toStdString();
    EXPECT_TRUE(HasRow(two, u"^\\s*항목59￦\\s+88,500\\s+항목65￦\\s+97,500\\s*$"_qs));
    EXPECT_TRUE(HasRow(two, u"^\\s*항목64￦\\s+96,000\\s+항목70￦\\s+105,000\\s*$"_qs));
}

// The longest values of a statement line: its remark prints whole after
// the amount (wrapped onto the row's two lines), a remark of the left
// column ends before the right column, and a right one on the paper; no
// word meets another.
TEST(PeripheryPdf, BudgetLinesStayInTheirColumns) {
    const std::string remarks[] = {
        "사용자 비고 40바이트 길이의 긴 비고문자",  // 39 bytes, with blanks
        "비고사십바이트까지쓰는긴비고입니다가나다", // 40 bytes, one word
    };
    int n = 0;
    for (const std::string& remark : remarks) {
        SCOPED_TRACE(remark);
        std::vector<vyntest::BudgetLine> lines;
        for (int i = 1; i <= 4; ++i)
            lines.push_back({"가나다라마바사아자" + std::to_string(i), 99999999999.0, remark});
        std::vector<vyntest::PdfWord> words;
        const QString name = u"rptb09-long"_qs + QString::number(++n);
        QStringList meet;
        const QStringList pages = PrintBudget(lines, name, &words, &meet);
        ASSERT_EQ(pages.size(), 1);
        double rightColumn = 1e9;
        std::vector<double> amountEnds;
        double top = 1e9, bottom = 0; // of the statement's lines
        for (const vyntest::PdfWord& w : words) {
            if (w.text.startsWith(u"가나다라마바사아자"_qs) && w.xMin > 250)
                rightColumn = std::min(rightColumn, w.xMin);
            if (w.text == u"99,999,999,999"_qs) {
                amountEnds.push_back(w.xMax);
                top = std::min(top, w.yMin - 12);
                bottom = std::max(bottom, w.yMax + 12);
            }
        }
        ASSERT_EQ(amountEnds.size(), 4u) << pages[0].toStdString();
        std::sort(amountEnds.begin(), amountEnds.end());
        // Each column's remark words after its amounts, read row by row.
        const QString whole = QString::fromStdU16String(Cp949ToUtf16(remark).text).remove(u' ');
        for (const bool right : {false, true}) {
            const double from = right ? amountEnds.back() : amountEnds.front();
            std::vector<const vyntest::PdfWord*> in;
            for (const vyntest::PdfWord& w : words)
                if (w.xMin > from && (right || w.xMax < rightColumn) && w.yMin > top &&
                    w.yMax < bottom)
                    in.push_back(&w);
            std::sort(in.begin(), in.end(), [](auto* a, auto* b) {
                return std::lround(a->yMin) != std::lround(b->yMin) ? a->yMin < b->yMin
                                                                    : a->xMin < b->xMin;
            });
            QString read;
            for (const vyntest::PdfWord* w : in) {
                read += w->text;
                EXPECT_LT(w->xMax, 595.0) << w->text.toStdString();
            }
            EXPECT_EQ(read, whole + whole) << right << "\n" << pages[0].toStdString();
        }
        EXPECT_TRUE(meet.isEmpty()) << meet.join(u" | "_qs).toStdString();
    }
}

// Lines with a remark print their names and amounts as the lines without
// one: every amount of a column ends where the others end, and the remark
// is fitted after it, before the right column.
TEST(PeripheryPdf, BudgetAmountsLineUpWithAndWithoutARemark) {
    const std::string remark = "비고사십바이트까지쓰는긴비고입니다가나다라"; // 40 bytes
    std::vector<vyntest::BudgetLine> lines;
    for (int i = 1; i <= 6; ++i)
        lines.push_back({"가나다라마바사아자" + std::to_string(i), 1234567.0, i % 2 ? remark : ""});
    std::vector<vyntest::PdfWord> words;
    const QStringList pages = PrintBudget(lines, u"rptb09-remarks"_qs, &words);
    ASSERT_EQ(pages.size(), 1);
    std::vector<double> ends[2];
    double rightColumn = 1e9;
    for (const vyntest::PdfWord& w : words) {
        if (w.text.startsWith(u"가나다라마바사아자"_qs) && w.xMin > 250)
            rightColumn = std::min(rightColumn, w.xMin);
        if (w.text == u"1,234,567"_qs) ends[w.xMin > 250 ? 1 : 0].push_back(w.xMax);
    }
    ASSERT_EQ(ends[0].size(), 3u) << pages[0].toStdString();
    ASSERT_EQ(ends[1].size(), 3u);
    for (const auto& column : ends)
        for (double end : column)
            EXPECT_NEAR(end, column.front(), 0.5);
    for (const vyntest::PdfWord& w : words)
        if (w.text.startsWith(u"비고"_qs) && w.xMin < rightColumn)
            EXPECT_LT(w.xMax, rightColumn) << w.text.toStdString();
}

TEST(PeripheryPdf, TakeOffListRows) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    p.WriteCatalogue({{"RPTA07", PeripheryLayout("RPTA07")}});
    vyntest::AddRows(p.Table(TblQCode), {"F_CODE", "F_DES", "F_SIZE", "F_QTY", "F_QUNIT", "F_BIGO"},
                     {{"Q001", "터파기", "보통토사", "1234.5", "M3", "기계"},
                      {"Q002", "되메우기", "", "980", "M3", ""}});
    QStringList pages;
    ASSERT_TRUE(RunRptA07(p.project, p.WorkDir(), "PDF", kRptBuild, ToPdf(p, pages, u"rpta07"_qs)));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(HasRow(pages[0], u"^\\s*수량산출목록\\s+수 량 산 출 목 록\\s*$"_qs))
        << pages[0].toStdString();
    EXPECT_TRUE(
        HasRow(pages[0], u"^\\s*Q001\\s+터파기\\s+보통토사\\s+1,234.5\\s+M3\\s+기계\\s*$"_qs));
    EXPECT_TRUE(HasRow(pages[0], u"^\\s*Q002\\s+되메우기\\s+980\\s+M3\\s*$"_qs));
    EXPECT_TRUE(HasRow(pages[0], u"^\\s*- 1 -\\s*$"_qs));
}

} // namespace
