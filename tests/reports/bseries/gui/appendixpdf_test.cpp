// The appendix tables as a reader sees them: two tables of kind "A" built by
// the real evaluator on the plain page, written to PDF and read back with
// pdftotext -layout.
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <filesystem>

#include "calc/vqmacro.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "platform/msgbox.h"
#include "reports/bseries/appendixreport.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/rptmemo.h"
#include "support/rptpdf.h"
#include "support/rptproject.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;

namespace {

// The report runs first and hands its run to the preview callback, which writes the PDF and keeps
// the text of its pages; the expectations then read that text.
TEST(AppendixPdf, PlainPagesWithTheTablesText) {
    CreateMacroEngine();
    vyntest::RptProject p;
    ScriptedMessages msgs;
    std::string memo = LineTableB07Layout();
    SetRptInfoValue(memo, kOpt2, "P,C|1|P|C|");
    p.WriteCatalogue({{"RPTB07", memo}});
    const std::vector<std::string> f = {"F_CODE", "F_TF", "F_TFNOS", "F_DES", "F_SIZE"};
    TVynTable& list = p.Table(TblHCode2);
    AddRows(list, f, {{"A0003", "A", "   3", "거푸집 손료", "합판 3회"}});
    list.GoBottom();
    // The memo goes to the current record, so GoBottom must first move to the row just added. The
    // "?" is the slot for the result: 3 * 400 prints as "=1,200".
    ASSERT_EQ(list.Data().WriteMemo("F_MEMO", "손료 = 3 * 400 =? MA+\r\n"), xbase::Status::Ok);
    ASSERT_EQ(list.Data().Commit(), xbase::Status::Ok);
    // With no memo and an empty size, this table's heading line must end right after its name.
    AddRows(list, f, {{"A0004", "A", "   4", "비계 손료", ""}});

    QStringList pages;
    LineTableOptions o;
    // The captures are by reference, so the page text outlives the callback and is still there
    // after the run returns.
    o.preview = [&](TRptRun& run) {
        const QString dir = QString::fromStdString(p.WorkDir());
        SaveRptPageImages(run, dir + u"/b07-%03d.png"_qs, 60.0);
        pages = vyntest::RptPdfPages(run, dir + u"/b07.pdf"_qs);
        return true;
    };
    ASSERT_TRUE(RunRptB07(p.project, p.WorkDir(), "PDF", 1, o));
    EXPECT_TRUE(msgs.shown().empty());
    // A table a page: no frame, no column titles, the title on each page.
    ASSERT_EQ(pages.size(), 2);
    const auto row = [](const QString& page, const QString& re) {
        // MultilineOption lets ^ and $ match at line ends, so an anchored pattern must account for
        // a whole printed line.
        return QRegularExpression(re, QRegularExpression::MultilineOption).match(page).hasMatch();
    };
    EXPECT_TRUE(row(pages[0], u"^\\s*별\\s+표\\s*$"_qs)) << pages[0].toStdString();
    EXPECT_TRUE(row(pages[0], u"^\\s*별표 - 3\\s+거푸집 손료\\s+합판 3회\\s*$"_qs))
        << pages[0].toStdString();
    EXPECT_TRUE(row(pages[0], u"^\\s*손료 = 3 \\* 400 =1,200 MA\\+\\s*$"_qs))
        << pages[0].toStdString();
    EXPECT_TRUE(row(pages[1], u"^\\s*별표 - 4\\s+비계 손료\\s*$"_qs)) << pages[1].toStdString();
    for (const QString& page : pages) {
        EXPECT_FALSE(page.contains(u"F_"_qs));
        EXPECT_FALSE(page.contains(u"별    표"_qs)); // no column title
    }
    // When set, the variable holds the target path; overwrite_existing lets a repeated run replace
    // the earlier copy instead of throwing.
    if (const char* keep = std::getenv("VYN_KEEP_PDF07"))
        std::filesystem::copy_file(p.WorkDir() + "/b07.pdf", keep,
                                   std::filesystem::copy_options::overwrite_existing);
    // The macro engine and the error list are global and outlive this test, so both are emptied
    // for the next one.
    MacroEngine().ClearVariables();
    CalcErrorList.clear();
}

} // namespace
