// The calculation-basis report as a reader sees it: built from a small
// project by the real evaluator, written to PDF and read back with
// pdftotext -layout.
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <filesystem>

#include "calc/vqmacro.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "platform/msgbox.h"
#include "reports/bseries/linetable.h"
#include "reports/bseries/takeoffreport.h"
#include "reports/framework/rptmemo.h"
#include "support/rptpdf.h"
#include "support/rptproject.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;

namespace {

// Writes the memo of the record appended last, so call it straight after AddRows. Order 0 is the
// record order; under an index GoBottom would land on the highest key, which may be another row.
void SetLastMemo(TVynTable& t, const std::string& memo) {
    t.SetOrder(0);
    t.GoBottom();
    ASSERT_EQ(t.Data().WriteMemo("F_MEMO", memo), xbase::Status::Ok);
    ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
}

// Two items show the report from the memo text to the page. The stored amounts agree with the
// memos: F0001 has 3 * 400 + 10 * 2 = 1,220 material and 50 labour, together 1,270.
TEST(LineTablePdf, HeadingsMemoLinesAmountsAndPages) {
    CreateMacroEngine();
    vyntest::RptProject p;
    ScriptedMessages msgs;
    std::string memo = LineTableB04Layout();
    // Items are sorted and chosen by number here, and the range 1 to 9999 takes in both of them.
    SetRptInfoValue(memo, kSort, "2|2|C|N|");
    SetRptInfoValue(memo, kPrintScope, "|||1|9999|");
    p.WriteCatalogue({{"RPTB04", memo}});
    p.project.AcostMa = 1;
    AddRows(p.Table(TblMCode), {"F_CODE", "F_MA1"}, {{"M0001", "10"}});
    const std::vector<std::string> f = {"F_CODE",  "F_TF", "F_TFNOS", "F_DES", "F_SIZE",
                                        "F_QUNIT", "F_MA", "F_LA",    "F_EQ"};
    AddRows(p.Table(TblHCode2), f,
            {{"F0001", "F", "   1", "콘크리트 타설", "25-24", "M3", "1220", "50"}});
    // The memo mixes an amount in parentheses, a plain one, a rule row, a price looked up by code
    // and a closing total, so that one page shows how these line kinds print.
    SetLastMemo(p.Table(TblHCode2),
                "레미콘 = 3 * 400 =? (MA+)\r\n인부 = 50 =? LA+\r\n./=\r\nX = MA(\"M0001\") * 2 "
                "=? MA+\r\n>");
    std::string longMemo;
    // Forty lines are more than the rest of page 1 can take. Their results add up to 1 + 2 + ... +
    // 40 = 820, the F_EQ stored for the item.
    for (int i = 1; i <= 40; ++i)
        longMemo += "L" + std::to_string(i) + " = " + std::to_string(i) + " =? EQ+\r\n";
    AddRows(p.Table(TblHCode2), f, {{"F0002", "F", "   2", "긴 산출", "", "식", "0", "0", "820"}});
    SetLastMemo(p.Table(TblHCode2), longMemo);

    QStringList pages;
    LineTableOptions o;
    // The PDF is made and read back inside the preview callback; the lambda captures by reference,
    // so p and pages have to outlive the run.
    o.preview = [&](TRptRun& run) {
        pages = vyntest::RptPdfPages(run, QString::fromStdString(p.WorkDir() + "/b04.pdf"));
        return true;
    };
    ASSERT_TRUE(RunRptB04(p.project, p.WorkDir(), "PDF", 1, o));
    EXPECT_TRUE(msgs.shown().empty());
    // F0001 and the first rows of F0002 on page 1 (32 rows), the rest on page 2.
    ASSERT_EQ(pages.size(), 2);
    const QString& one = pages[0];
    const auto row = [](const QString& page, const QString& re) {
        return QRegularExpression(re, QRegularExpression::MultilineOption).match(page).hasMatch();
    };
    // The title is spaced out letter by letter, and -layout turns the gaps into runs of blanks,
    // hence \s+ between the letters.
    EXPECT_TRUE(row(one, u"^\\s*산\\s+출\\s+근\\s+거\\s*$"_qs)) << one.toStdString();
    EXPECT_TRUE(row(
        one,
        u"^\\s*산근 #\\s+1\\s+콘크리트\\s+타설\\s+25-24/M3\\s+1,220\\s+50\\s+1,270\\s+#\\.1\\s*$"_qs))
        << one.toStdString();
    // The parentheses of (MA+) carry over to both figures, material and total.
    EXPECT_TRUE(row(
        one, u"^\\s*레미콘 = 3 \\* 400 =1,200 \\(MA\\+\\)\\s+\\(1,200\\)\\s+\\(1,200\\)\\s*$"_qs))
        << one.toStdString();
    // The call MA("M0001") is replaced by the price it found, 10, and the code moves to the remark
    // column.
    EXPECT_TRUE(row(one, u"^\\s*X = 10 \\* 2 =20 MA\\+\\s+20\\s+20\\s+M0001\\s*$"_qs))
        << one.toStdString();
    EXPECT_TRUE(row(one, u"^\\s*전체 합계\\s+1,220\\s+50\\s+1,270\\s*$"_qs)) << one.toStdString();
    // Either form of the column headings will do: the three on a row of their own, or the material
    // heading with its letters spaced.
    EXPECT_TRUE(row(one, u"^\\s*재료비\\s+노무비\\s+경비\\s*$"_qs) || one.contains(u"재 료 비"_qs))
        << one.toStdString();
    // The last memo line has to arrive on page 2, which shows that the page change did not cut the
    // memo short.
    EXPECT_TRUE(pages[1].contains(u"L40 = 40"_qs)) << pages[1].toStdString();
    // Just two figures follow the label, equipment and total: material and labour are zero and
    // leave their columns blank.
    EXPECT_TRUE(row(pages[1], u"^\\s*전체 합계\\s+820\\s+820\\s*$"_qs)) << pages[1].toStdString();
    for (const QString& page : pages)
        EXPECT_FALSE(page.contains(u"F_"_qs));
    // The index file the run works with must be gone from the work folder afterwards.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(p.WorkDir()) / "IHCODE.CDX"));
    // With the variable set to a path, the PDF is copied there for a look by eye, replacing an
    // older copy.
    if (const char* keep = std::getenv("VYN_KEEP_PDF"))
        std::filesystem::copy_file(p.WorkDir() + "/b04.pdf", keep,
                                   std::filesystem::copy_options::overwrite_existing);
    MacroEngine().ClearVariables();
    CalcErrorList.clear();
}

// The quantity take-off: the header row, quantities by magnitude and never
// in parentheses, the memo's own "(12.5)" text kept.
TEST(LineTablePdf, TakeoffQuantities) {
    // The take-off writes QTY where the calculation basis writes MA, LA or EQ, and has a single
    // quantity column. One plain line and one in parentheses are enough to tell the two treatments
    // apart.
    CreateMacroEngine();
    vyntest::RptProject p;
    ScriptedMessages msgs;
    p.WriteCatalogue({{"RPTB05", LineTableB05Layout()}});
    AddRows(p.Table(TblQCode), {"F_CODE", "F_DES", "F_SIZE"}, {{"Q-01", "벽체", "200x300"}});
    SetLastMemo(p.Table(TblQCode), "A = 3 * 400 =? QTY+\r\nB = (12.5) =? (QTY+)\r\n./=\r\n");
    QStringList pages;
    LineTableOptions o;
    o.preview = [&](TRptRun& run) {
        pages = vyntest::RptPdfPages(run, QString::fromStdString(p.WorkDir() + "/b05.pdf"));
        return true;
    };
    ASSERT_TRUE(RunRptB05(p.project, p.WorkDir(), "PDF", 1, o));
    EXPECT_TRUE(msgs.shown().empty());
    ASSERT_EQ(pages.size(), 1);
    const QString& one = pages[0];
    const auto row = [](const QString& page, const QString& re) {
        return QRegularExpression(re, QRegularExpression::MultilineOption).match(page).hasMatch();
    };
    EXPECT_TRUE(row(one, u"^\\s*수\\s+량\\s+산\\s+출\\s*$"_qs)) << one.toStdString();
    EXPECT_TRUE(row(one, u"^\\s*수량산출 : Q-01 벽체 200x300\\s+Q-01\\s*$"_qs))
        << one.toStdString();
    // The result inside the text is matched loosely with \S+; the figure in the quantity column is
    // the one checked exactly.
    EXPECT_TRUE(row(one, u"^\\s*A = 3 \\* 400 =\\S+ QTY\\+\\s+1,200\\s*$"_qs)) << one.toStdString();
    // Both the memo's own (12.5) and the (QTY+) mark keep their parentheses, while the quantity
    // column shows a bare 12.5.
    EXPECT_TRUE(row(one, u"^\\s*B = \\(12\\.5\\) =\\S+ \\(QTY\\+\\)\\s+12\\.5\\s*$"_qs))
        << one.toStdString();
    EXPECT_FALSE(one.contains(u"F_"_qs));
    if (const char* keep = std::getenv("VYN_KEEP_PDF05"))
        std::filesystem::copy_file(p.WorkDir() + "/b05.pdf", keep,
                                   std::filesystem::copy_options::overwrite_existing);
    MacroEngine().ClearVariables();
    CalcErrorList.clear();
}

// Take-off quantities at the limit of the report's quantity column (19
// places, 6 of them decimals) and of the take-off's own (19, 7): the largest
// that fits prints whole; a figure below -99,999,999,999.999999 stops the
// build with the message naming the code, field and figure, and a quantity
// the take-off cannot hold with the take-off's error.
TEST(LineTablePdf, TakeoffQuantitiesAtTheLimit) {
    // Two limits meet here. With 6 decimals and the point, 19 places leave 12 for sign and digits,
    // so a line may reach -99,999,999,999. With 7 decimals the item's sum has 11, so
    // 100,000,000,000 is refused. The B lines bring the sum back to -1, which lets a large
    // negative line test the report's column without tripping the take-off's own limit.
    CreateMacroEngine();
    struct Case {
        const char* memo;
        QString printed;     // the first line's quantity as printed, "" when refused
        std::string message; // the message of a refused build
    } cases[] = {
        {"A = 99999999999 =? QTY+\r\n", u"99,999,999,999"_qs, ""},
        {"A = -9999999999 =? QTY+\r\n", u"-9,999,999,999"_qs, ""},
        {"A = -99999999999 =? QTY+\r\nB = 99999999998 =? QTY+\r\n", u"-99,999,999,999"_qs, ""},
        {"A = -100000000000 =? QTY+\r\nB = 99999999999 =? QTY+\r\n", u""_qs,
         "보고서화일 작성 중에 오류가 발생했습니다.\r숫자가 필드 폭을 넘습니다.\r코드 : Q-01  "
         "필드 : F_QQTY  금액 : -100,000,000,000"},
        // The take-off's own quantity: its error, printed in the report.
        {"A = 100000000000 =? QTY+\r\n", u""_qs,
         "수량산출 보고서 작성 중 오류가 발생했습니다. 더이상 진행하지 않습니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo);
        // A new project for each case keeps a report of the case before from being taken for this
        // one's.
        vyntest::RptProject p;
        ScriptedMessages msgs;
        p.WriteCatalogue({{"RPTB05", LineTableB05Layout()}});
        AddRows(p.Table(TblQCode), {"F_CODE", "F_DES"}, {{"Q-01", "벽체"}});
        SetLastMemo(p.Table(TblQCode), c.memo);
        QStringList pages;
        LineTableOptions o;
        o.preview = [&](TRptRun& run) {
            pages = vyntest::RptPdfPages(run, QString::fromStdString(p.WorkDir() + "/b05.pdf"));
            return true;
        };
        const bool built = RunRptB05(p.project, p.WorkDir(), "PDF", 1, o);
        // A refused build may not reach the preview; an empty page then stands in, so that
        // pages[0] is not read from an empty list.
        const QString page = pages.isEmpty() ? QString() : pages[0];
        // An empty printed figure marks a case that has to be refused.
        if (!c.printed.isEmpty()) {
            EXPECT_TRUE(built);
            EXPECT_TRUE(msgs.shown().empty());
            EXPECT_TRUE(QRegularExpression(u"^A = .*\\s+"_qs +
                                               QRegularExpression::escape(c.printed) + u"\\s*$"_qs,
                                           QRegularExpression::MultilineOption)
                            .match(page)
                            .hasMatch())
                << page.toStdString();
        } else {
            EXPECT_FALSE(built);
            // The count is asserted first because the next line indexes the list; on failure the
            // function returns at once and the remaining cases are not run.
            ASSERT_EQ(msgs.shown().size(), 1u);
            // Compared as a prefix, since the message may go on after the part given in the table.
            EXPECT_EQ(msgs.shown()[0].text.substr(0, c.message.size()), c.message);
        }
        // Cleared inside the loop: the engine and the error list are shared, and the errors of a
        // refused case would otherwise still be there in the next one.
        MacroEngine().ClearVariables();
        CalcErrorList.clear();
    }
}

// A new page per item, the first item's memo filling its page: page 2 opens
// with the next item's heading; no page is printed with nothing on it.
TEST(LineTablePdf, TakeoffPageFilledByAnItem) {
    CreateMacroEngine();
    vyntest::RptProject p;
    ScriptedMessages msgs;
    std::string memo = LineTableB05Layout();
    // The 1 in the second place asks for a new page per item.
    SetRptInfoValue(memo, kOpt1, "P,C|1|P|C|");
    p.WriteCatalogue({{"RPTB05", memo}});
    // The length is counted at two bytes for a Hangul letter: 18 letters and 4 blanks make 40.
    const std::string longName = "지하주차장 구조물공사 기초 및 옹벽거푸집"; // 40 bytes
    AddRows(p.Table(TblQCode), {"F_CODE", "F_DES", "F_SIZE"}, {{"Q-01", longName, "유로폼"}});
    std::string lines;
    // The number of lines is tied to the page height: the thirtieth has to land on page 1 and
    // leave no room after it. A change to the layout's row count needs another number here, or the
    // test no longer meets the full page.
    for (int i = 1; i <= 30; ++i)
        lines += "L" + std::to_string(i) + " = " + std::to_string(i) + " =? QTY+\r\n";
    SetLastMemo(p.Table(TblQCode), lines);
    AddRows(p.Table(TblQCode), {"F_CODE", "F_DES", "F_SIZE"}, {{"Q-02", "기초 콘크리트", ""}});
    // The second item has to be there: without it nothing would follow the full page, and a stray
    // page between two items could not show.
    SetLastMemo(p.Table(TblQCode), "A = 2 =? QTY+\r\n");
    QStringList pages;
    LineTableOptions o;
    o.preview = vyntest::PdfPreview(pages, QString::fromStdString(p.WorkDir() + "/b05-full.pdf"),
                                    u"b05-full.pdf"_qs);
    ASSERT_TRUE(RunRptB05(p.project, p.WorkDir(), "PDF", 1, o));
    // A third page would be the blank one: the full page and the new page for the next item must
    // together cause one page change, not two.
    ASSERT_EQ(pages.size(), 2) << pages.join(u"\f"_qs).toStdString();
    EXPECT_TRUE(pages[0].contains(u"L30 = 30"_qs)) << pages[0].toStdString();
    EXPECT_TRUE(pages[1].contains(u"수량산출 : Q-02 기초 콘크리트"_qs)) << pages[1].toStdString();
    MacroEngine().ClearVariables();
    CalcErrorList.clear();
}

} // namespace
