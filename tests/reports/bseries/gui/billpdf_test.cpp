// The bill of quantities as a reader sees it: built from a small project,
// written to PDF and read back with pdftotext -layout.
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/jibtemplate.h"
#include "costsummary/autojib.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "reports/bseries/billmemo.h"
#include "reports/bseries/billreports.h"
#include "reports/bseries/bserieslayouts.h"
#include "reports/bseries/gui/costpages.h"
#include "reports/framework/rptmemo.h"
#include "support/rptpdf.h"
#include "support/rptproject.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;

namespace {

TEST(BillPdf, RowsAmountsRemarksSupplyAndPageBreaks) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    p.WriteCatalogue({{"RPTB02", vyntest::BillMemo("RPTB02")}});
    AddRows(p.Table(TblHCode2), {"F_CODE", "F_TF", "F_TFNO"}, {{"H0012", "T", "  12"}});
    AddRows(p.Table(TblNCode2), {"F_CODE", "F_DES", "F_SIZE", "F_QQTY", "F_QUNIT", "F_MA", "F_LA"},
            {{"A01", "토공", "", "2", "식", "1234567", "10"},
             {"A02", "철근공사", "HD13", "0", "TON", "500", "0"}});
    const std::vector<std::string> f = {"F_CODE",  "F_SEQ",  "F_CODE1", "F_DES", "F_SIZE",
                                        "F_QUNIT", "F_QQTY", "F_MA0",   "F_MA",  "F_TUNIT",
                                        "F_QINC",  "F_BIGO", "F_SOS"};
    vyntest::CaseRows lines = {
        {"A01", "1", "M0001", "레미콘", "25-24-150", "M3", "3", "100", "300", "2", "100", "", ""},
        {"A01", "2", "H0012", "타설", "", "M3", "3.5", "20", "60", "", "103", "R", "S"},
    };
    for (int i = 1; i <= 3; ++i)
        lines.push_back({"A02", std::to_string(i), "", "철근" + std::to_string(i), "", "TON", "1",
                         "10", "10", "", "100", "", ""});
    AddRows(p.Table(TblNCode1), f, lines);

    QStringList pages;
    BillRunOptions o;
    o.preview = [&](TRptRun& run) {
        pages = vyntest::RptPdfPages(run, QString::fromStdString(p.WorkDir() + "/b02.pdf"));
        return true;
    };
    ASSERT_TRUE(RunRptB02(p.project, p.WorkDir(), "PDF", kBillBuild, o));
    // The marked line ends page 1; A02 starts page 2.
    ASSERT_EQ(pages.size(), 2);
    const QString& one = pages[0];
    const auto row = [&](const QString& page, const QString& re) {
        return QRegularExpression(re, QRegularExpression::MultilineOption).match(page).hasMatch();
    };
    EXPECT_TRUE(row(one, u"^\\s*토\\s*공\\s+식\\s+2\\s+1,234,567\\s+1,234,577\\s*$"_qs))
        << one.toStdString();
    EXPECT_TRUE(row(one, u"^\\s*레미콘\\s+25-24-150\\s+M3\\s+3\\s+관\\s+급\\s*$"_qs))
        << one.toStdString();
    EXPECT_TRUE(row(one, u"^\\s*타설\\s+M3\\s+3\\.5\\s+20\\s+60\\s+60\\s+No\\.12/103%/R\\s*$"_qs))
        << one.toStdString();
    EXPECT_FALSE(one.contains(u"철근공사"_qs));
    EXPECT_TRUE(row(pages[1], u"^\\s*철근공사\\s+HD13\\s+TON\\s*$"_qs)) << pages[1].toStdString();
    EXPECT_TRUE(pages[1].contains(u"철근3"_qs));
    for (const QString& page : pages) {
        EXPECT_FALSE(page.contains(u"F_"_qs));
        EXPECT_TRUE(page.contains(u"내"_qs));
    }
}

// The longest values the bill's fields hold, on the delivered layout with
// the remark moved to line "4": every text stays in its cell (a long name
// or size is condensed, then cut at its cell's edge, never over the next
// column), the
// figures read whole, and the remark column prints.
TEST(BillPdf, LongestValuesStayInTheirCells) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    std::string memo = BillSeriesLayout("RPTB02");
    std::string remark = GetRptInfoValue(memo, "F13");
    SetRptField(kFLine, remark, "4");
    SetRptInfoValue(memo, "F13", remark);
    p.WriteCatalogue({{"RPTB02", memo}});
    const std::string name = "가나다라마바사아자차카타파하거너더러머버"; // 40 bytes
    const std::string size = "D13x2000x3000x4000x5000x6000x7000x8000x9";
    AddRows(p.Table(TblNCode2), {"F_CODE", "F_DES", "F_QQTY", "F_QUNIT", "F_MA"},
            {{"A01", "토공", "1", "식", "99999999999"}});
    AddRows(p.Table(TblNCode1),
            {"F_CODE", "F_SEQ", "F_CODE1", "F_DES", "F_SIZE", "F_QUNIT", "F_QQTY", "F_MA0", "F_MA",
             "F_QINC", "F_BIGO"},
            {{"A01", "1", "M0001", name, size, "M3/HR", "3", "33333333333", "99999999999", "100",
              "비고사십바이트까지쓰는긴비고입니다가나다라"}});
    QStringList pages;
    BillRunOptions o;
    o.preview = vyntest::PdfPreview(pages, QString::fromStdString(p.WorkDir() + "/long.pdf"),
                                    u"rptb02-long.pdf"_qs);
    ASSERT_TRUE(RunRptB02(p.project, p.WorkDir(), "L", kBillBuild, o));
    ASSERT_EQ(pages.size(), 1);
    const QString& page = pages[0];
    const auto m = QRegularExpression(
                       u"^\\s*(가나다\\S*)\\s+(D13x\\S*)\\s+M3/HR\\s+3\\s+33,333,333,333\\s+"
                       "99,999,999,999\\s+33,333,333,333\\s+99,999,999,999\\s+(비고\\S*)\\s*$"_qs,
                       QRegularExpression::MultilineOption)
                       .match(page);
    ASSERT_TRUE(m.hasMatch()) << page.toStdString();
    // Set condensed, and cut only where even that does not fit: what prints is
    // the value's beginning, and the next column's text stands apart.
    EXPECT_TRUE(QString::fromStdU16String(Cp949ToUtf16(name).text).startsWith(m.captured(1)))
        << page.toStdString();
    EXPECT_TRUE(QString::fromStdU16String(Cp949ToUtf16(size).text).startsWith(m.captured(2)))
        << page.toStdString();
    // The remark's heading is its item title, in its own cell.
    EXPECT_TRUE(QRegularExpression(u"단\\s*위\\s+수\\s*량\\s+비\\s*고\\s*$"_qs,
                                   QRegularExpression::MultilineOption)
                    .match(page)
                    .hasMatch())
        << page.toStdString();
}

// An item whose parts add up to the largest amount its field holds (the
// most the calculation stores: material 999,999,999,998 and labour 1) prints
// its amount whole, beside its parts.
TEST(BillPdf, AnItemAtTheLargestAmountPrintsItWhole) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    p.WriteCatalogue({{"RPTB02", vyntest::BillMemo("RPTB02")}});
    AddRows(p.Table(TblNCode2), {"F_CODE", "F_DES", "F_QQTY", "F_QUNIT", "F_MA", "F_LA"},
            {{"A01", "토공", "1", "식", "999999999998", "1"}});
    AddRows(
        p.Table(TblNCode1),
        {"F_CODE", "F_SEQ", "F_CODE1", "F_DES", "F_QUNIT", "F_QQTY", "F_MA0", "F_MA", "F_LA0",
         "F_LA", "F_QINC"},
        {{"A01", "1", "M0001", "자재", "식", "1", "999999999998", "999999999998", "0", "0", "100"},
         {"A01", "2", "L0001", "인부", "인", "1", "0", "0", "1", "1", "100"}});
    QStringList pages;
    BillRunOptions o;
    o.preview = [&](TRptRun& run) {
        pages = vyntest::RptPdfPages(run, QString::fromStdString(p.WorkDir() + "/limit.pdf"));
        return true;
    };
    ASSERT_TRUE(RunRptB02(p.project, p.WorkDir(), "PDF", kBillBuild, o));
    EXPECT_TRUE(msgs.shown().empty());
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(QRegularExpression(u"^\\s*토공\\s+식\\s+1\\s+999,999,999,998\\s+"
                                   "999,999,999,999\\s*$"_qs,
                                   QRegularExpression::MultilineOption)
                    .match(pages[0])
                    .hasMatch())
        << pages[0].toStdString();
}

// With three price decimals every unit price prints its three, on a layout
// whose unit-price fields say two (the test layout, a working copy from an
// older catalogue) as on the delivered one, in the bill and the premium
// bill: quantity times unit price is the amount printed.
TEST(BillPdf, UnitPricesPrintTheProjectsDecimals) {
    const std::vector<std::string> list = {"F_CODE", "F_DES", "F_QQTY", "F_QUNIT", "F_MA"};
    const std::vector<std::string> line = {"F_CODE", "F_SEQ", "F_CODE1", "F_DES", "F_QUNIT",
                                           "F_QQTY", "F_MA0", "F_MA",    "F_QINC"};
    const vyntest::CaseRows items = {{"A01", "토공", "1", "식", "20.25"}};
    const vyntest::CaseRows lines = {
        {"A01", "1", "M0001", "레미콘", "M3", "2", "10.125", "20.25", "100"}};
    for (const char* code : {"RPTB02", "RPTB08"}) {
        for (const bool delivered : {false, true}) {
            SCOPED_TRACE(std::string(code) + (delivered ? " delivered" : " two decimals"));
            vyntest::RptProject p;
            ScriptedMessages msgs;
            std::string memo = delivered ? BillSeriesLayout(code) : vyntest::BillMemo(code);
            SetRptInfoValue(memo, kNCut, "N");
            SetRptInfoValue(memo, kPrcDec, "3");
            SetRptInfoValue(memo, kCstDec, "2");
            std::string set = GetRptInfoValue(memo, kOptionSet);
            SetRptField(1, set, "0");
            SetRptInfoValue(memo, kOptionSet, set);
            p.WriteCatalogue({{code, memo}});
            AddRows(p.Table(TblNCode2), list, items);
            AddRows(p.Table(TblNCode1), line, lines);
            BillRunOptions o;
            o.premiumRecalc = [&] {
                EXPECT_TRUE(CreateCodeHeaderTable(p.WorkDir(), "BOQMOK", FoxDriver));
                EXPECT_TRUE(CreateCodeDetailTable(p.WorkDir(), "BOQNAE", FoxDriver));
                TVynTable mok, nae;
                EXPECT_TRUE(mok.OpenTable(p.WorkDir(), "BOQMOK.DBF", "CDX"));
                EXPECT_TRUE(nae.OpenTable(p.WorkDir(), "BOQNAE.DBF", "CDX"));
                AddRows(mok, list, items);
                AddRows(nae, line, lines);
                return true;
            };
            QStringList pages;
            const QString pdf = QString::fromStdString(p.WorkDir() + "/decimals.pdf");
            o.preview =
                vyntest::PdfPreview(pages, pdf, QString::fromLatin1(code) + u"-dec3.pdf"_qs);
            ASSERT_TRUE(std::string(code) == "RPTB02"
                            ? RunRptB02(p.project, p.WorkDir(), "D", kBillBuild, o)
                            : RunRptB08(p.project, p.WorkDir(), "D", kBillBuild, o));
            ASSERT_FALSE(pages.isEmpty());
            EXPECT_TRUE(QRegularExpression(u"^\\s*레미콘.*M3\\s+2\\s+10\\.125\\s+20\\.25\\s"_qs,
                                           QRegularExpression::MultilineOption)
                            .match(pages[0])
                            .hasMatch())
                << pages[0].toStdString();
        }
    }
}

} // namespace

namespace {

// The first page of the cost statement of `items`, read back from its PDF
// (kept as `name`.pdf).
QString PrintedStatement(vyntest::RptProject& p, const std::string& name,
                         std::function<bool(CostItemSource&)> items) {
    QStringList pages;
    CostStatementOptions o;
    o.items = std::move(items);
    o.preview = [&](CostStatementPage& page) {
        const QString pdf = QString::fromStdString(p.WorkDir() + "/" + name + ".pdf");
        if (SaveCostStatementPdf(page, pdf)) pages = vyntest::PdfToText(pdf).split(QChar(u'\f'));
        vyntest::KeepPdf(pdf, QString::fromStdString(name) + u".pdf"_qs);
        return true;
    };
    if (!RunRptB13(p.project, p.WorkDir(), "C", kBillBuild, o) || pages.isEmpty()) return {};
    return pages[0];
}

// Each pattern matches the text after the match of the one before.
void ExpectInOrder(const QString& text, const QStringList& want) {
    qsizetype at = 0;
    for (const QString& re : want) {
        const auto m = QRegularExpression(re).match(text, at);
        ASSERT_TRUE(m.hasMatch()) << re.toStdString() << "\n" << text.toStdString();
        at = m.capturedEnd();
    }
}

// Shares at the limit of F_RATE N(8,2) print whole: 99,999.99% and
// -9,999.99% (one past the field stops the statement: coststatement_test).
TEST(CostStatementPdf, FiguresAtTheLimitPrintWhole) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    p.WriteCatalogue({{"RPTB13", vyntest::CostStatementMemo()}});
    const std::vector<CostStatementItem> topDown = {
        {"A1", "큰재료", 999999.9}, {"A2", "공제", -99999.9}, {"T", "총원가", 1000}};
    const QString text = PrintedStatement(p, "b13-limit", [&](CostItemSource& s) {
        s.items.assign(topDown.rbegin(), topDown.rend());
        return true;
    });
    ASSERT_FALSE(text.isEmpty()) << (msgs.texts().empty() ? "" : msgs.texts().back());
    ExpectInOrder(text, {u"큰재료\\s+1,000,000\\s+99999.99%"_qs,
                         u"공제\\s+-100,000\\s+-9999.99%"_qs, u"총원가\\s+1,000\\s+100%"_qs});
}

// The cost statement as a reader sees it: every subtotal equals the items
// printed above it, the total is the list's, no field name shows.
TEST(CostStatementPdf, SubtotalsEqualTheirItemsAndTheTotalIsTheLists) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    p.WriteCatalogue({{"RPTB13", vyntest::CostStatementMemo()}});
    p.project.Des = "시험공사";
    const std::vector<CostStatementItem> topDown = {
        {"A1", "직접재료비", 1234567}, {"A2", "간접재료비", 65433}, {"A", "재료비", 1300000},
        {"B1", "직접노무비", 700000},  {"B", "노무비", 700000},     {"C1", "산재보험료", 3000},
        {"C2", "기타경비", 12000},     {"C", "경비", 15000},        {"ABC", "순공사원가", 2015000},
        {"D1", "일반관리비", 985000},  {"T", "총원가", 3000000}};
    const QString text = PrintedStatement(p, "b13", [&](CostItemSource& s) {
        s.items.assign(topDown.rbegin(), topDown.rend());
        s.formatRateRefs = [](const std::string& v) {
            return v == "D1" ? std::string("순공사원가의 6%") : std::string();
        };
        return true;
    });
    ASSERT_FALSE(text.isEmpty());
    const QStringList want = {u"직접재료비\\s+1,234,567\\s+41.15%"_qs,
                              u"간접재료비\\s+65,433\\s+2.18%"_qs,
                              u"소\\s+계\\s+1,300,000\\s+43.33%"_qs,
                              u"직접노무비\\s+700,000\\s+23.33%"_qs,
                              u"소\\s+계\\s+700,000\\s+23.33%"_qs,
                              u"소\\s+계\\s+15,000\\s+0.5%"_qs,
                              u"순공사원가\\s+2,015,000\\s+67.17%"_qs,
                              u"일반관리비\\s+985,000\\s+32.83%\\s+순공사원가의 6%"_qs,
                              u"총원가\\s+3,000,000\\s+100%"_qs};
    ExpectInOrder(text, want);
    EXPECT_FALSE(text.contains(u"F_"_qs));
    EXPECT_TRUE(text.contains(u"공사원가계산서"_qs) || text.contains(u"공 사 원 가"_qs));
    EXPECT_TRUE(QRegularExpression(u"공사명 : 시험공사\\s+\\(\\d{4}\\. \\d\\d\\. \\d\\d\\.\\)"_qs)
                    .match(text)
                    .hasMatch())
        << text.toStdString();
}

// The heading of the longest project name and item name never meets the
// title: it takes a line of its own under the title and keeps its day and
// closing bracket; a short heading stays beside the title.
TEST(CostStatementPdf, TheHeadingNeverMeetsTheTitle) {
    struct Case {
        const char* project;
        const char* item;
        bool ownLine;
        const char* company = "(주)브이와이엔건설";
    } cases[] = {
        {"물류창고 증축공사 및 부대토목공사(2공구)", "[A101] 기초공사 및 지하주차장 구조물공사",
         true},
        {"물류창고 증축공사", "[A101] 기초공사", true},
        {"창고", "", false},
        // A company name wider than the room beside the title keeps clear of it.
        {"창고", "", false, "브이와이엔종합건설주식회사 토목사업본부 도로견적팀 원가관리파트"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        vyntest::RptProject p;
        ScriptedMessages msgs;
        std::string memo = BillSeriesLayout("RPTB13");
        SetRptInfoValue(memo, kComName, c.company);
        p.WriteCatalogue({{"RPTB13", memo}});
        p.project.Des = c.project;
        const std::string name = "b13-heading" + std::to_string(++n);
        const QString text = PrintedStatement(p, name, [&](CostItemSource& s) {
            s.items = {{"T", "총원가", 3000000}, {"A1", "직접재료비", 3000000}};
            s.headTitle = c.item;
            return true;
        });
        ASSERT_FALSE(text.isEmpty());
        const QString heading = QString::fromStdU16String(
            Cp949ToUtf16(std::string("공사명 : ") + c.project +
                         (*c.item ? std::string("  - ") + c.item : std::string()))
                .text);
        const QStringList lines = text.split(u'\n');
        const auto at = [&](const QString& what) {
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (QString(lines[i]).remove(u' ').contains(QString(what).remove(u' '))) return i;
            return qsizetype(-1);
        };
        const qsizetype headingLine = at(heading), titleLine = at(u"공사원가계산서"_qs);
        ASSERT_GE(headingLine, 0) << text.toStdString();
        ASSERT_GE(titleLine, 0) << text.toStdString();
        EXPECT_EQ(headingLine != titleLine, c.ownLine) << text.toStdString();
        // The day and its closing bracket are read back.
        EXPECT_TRUE(QRegularExpression(u"\\(\\d{4}\\. \\d\\d\\. \\d\\d\\.\\)"_qs)
                        .match(lines[headingLine])
                        .hasMatch())
            << text.toStdString();
        // No word of the page meets the title's box.
        const QString pdf = QString::fromStdString(p.WorkDir() + "/" + name + ".pdf");
        const std::vector<vyntest::PdfWord> words = vyntest::PdfWords(pdf, 1);
        const auto title = std::find_if(words.begin(), words.end(), [](const auto& w) {
            return w.text == u"공사원가계산서"_qs;
        });
        ASSERT_NE(title, words.end());
        for (const vyntest::PdfWord& w : words)
            if (&w != &*title)
                EXPECT_FALSE(w.xMin < title->xMax && w.xMax > title->xMin && w.yMin < title->yMax &&
                             w.yMax > title->yMin)
                    << w.text.toStdString();
        const QStringList meet = vyntest::WordsThatMeet(pdf, 1);
        EXPECT_TRUE(meet.isEmpty()) << meet.join(u" | "_qs).toStdString();
    }
}

// The statement of the delivered cost-summary template on the delivered
// layout, as a reader checks it by hand: every subtotal is the sum of its
// items, the net cost the sum of the three subtotals, the total cost the net
// cost with the overhead and the profit built on it, and the shares are of
// the last row.
TEST(CostStatementPdf, TheDeliveredSheetAddsUpAsPrinted) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    p.WriteCatalogue({{"RPTB13", BillSeriesLayout("RPTB13")}});
    p.project.Des = "시험공사";
    ASSERT_TRUE(CreateTableFromDef(p.WorkDir(), "Jib", FoxDriver, JibTemplateDefinition()));
    TAutoJib jib;
    ASSERT_TRUE(jib.LoadJibFile(p.WorkDir() + "/Jib.DBF",
                                TAutoJib::HeadAmounts{1234567, 700000, 65433, ""}));
    for (JibRow& r : jib.rows) {
        if (r.var == "B02") r.rate = "13.83";
        if (r.var == "C02") r.rate = "3.7";
        if (r.var == "C07") r.rate = "4.6";
    }
    jib.Calculate();
    ASSERT_TRUE(jib.messages.empty());
    const QString text = PrintedStatement(p, "b13-sheet", [&](CostItemSource& s) {
        for (const JibItem& item : jib.JibItemList)
            s.items.push_back({item.var, item.name, item.amount});
        s.formatRateRefs = [&](const std::string& v) { return jib.FormatRateRefs(v); };
        return true;
    });
    ASSERT_FALSE(text.isEmpty());
    // By hand, products cut to whole won:
    //   B02 = 700,000 x 13.83 % = 96,810; B = 796,810
    //   C02 = 796,810 x 3.7 % = 29,481.97 -> 29,481
    //   C07 = (1,234,567 + 796,810) x 4.6 % = 93,443.342 -> 93,443
    //   C = 65,433 + 29,481 + 93,443 = 188,357
    //   net cost = 1,234,567 + 796,810 + 188,357 = 2,219,734
    //   D01 = 2,219,734 x 6 % = 133,184.04 -> 133,184
    //   D02 = (796,810 + 188,357 + 133,184) x 15 % = 167,752.65 -> 167,752
    //   D03 = 2,219,734 + 133,184 + 167,752 = 2,520,670
    //   D04 = 252,067; D05 = 2,772,737, the base of the shares
    //   (a share: amount x 10000 / 2,772,737 + 0.5, cut, x 0.01)
    const QStringList want = {u"직접재료비\\s+1,234,567\\s+44.53%"_qs,
                              u"소\\s+계\\s+1,234,567\\s+44.53%"_qs,
                              u"직접노무비\\s+700,000\\s+25.25%"_qs,
                              u"간접노무비\\s+96,810\\s+3.49%\\s+직접노무비의 13.83%"_qs,
                              u"소\\s+계\\s+796,810\\s+28.74%"_qs,
                              u"기계경비\\s+65,433\\s+2.36%"_qs,
                              u"산재보험료\\s+29,481\\s+1.06%\\s+노무비의 3.7%"_qs,
                              u"기타경비\\s+93,443\\s+3.37%"_qs,
                              u"소\\s+계\\s+188,357\\s+6.79%"_qs,
                              u"순공사원가\\s+2,219,734\\s+80.06%"_qs,
                              u"일반관리비\\s+133,184\\s+4.8%\\s+순공사원가의 6%"_qs,
                              u"이윤\\s+167,752\\s+6.05%"_qs,
                              u"총원가\\s+2,520,670\\s+90.91%\\s+순공사원가,일반관리비,이윤"_qs,
                              u"부가가치세\\s+252,067\\s+9.09%"_qs,
                              u"총공사비\\s+2,772,737\\s+100%"_qs};
    ExpectInOrder(text, want);
}

} // namespace
