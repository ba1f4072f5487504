// The design change by calculation basis as a reader sees it: two projects
// of the same item at different prices, RPTD11 written to PDF and read back
// with pdftotext -layout.
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <filesystem>

#include "calc/vqmacro.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "platform/msgbox.h"
#include "reports/bseries/designchange.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/rptmemo.h"
#include "support/rptpdf.h"
#include "support/rptproject.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;

namespace {

// Puts one material and one item F0001 into a project, the item's memo taking three times the
// material price: 1000 gives 3000, 1200 gives 3600. The ASSERT macros need a void function, and a
// failing one returns from here alone, so the test goes on.
void FillProject(vyntest::RptProject& p, const std::string& code, const std::string& price) {
    p.project.Code = code;
    p.project.AcostMa = 1;
    AddRows(p.Table(TblMCode), {"F_CODE", "F_MA1"}, {{"M0001", price}});
    AddRows(p.Table(TblHCode2), {"F_CODE", "F_TF", "F_TFNOS", "F_DES", "F_QUNIT", "F_MA"},
            {{"F0001", "F", "  12", "콘크리트", "M3", "0"}});
    TVynTable& t = p.Table(TblHCode2);
    // The memo belongs to the current record, so the cursor has to stand on the row just appended.
    t.GoBottom();
    ASSERT_EQ(t.Data().WriteMemo("F_MEMO", "레미콘 = MA(\"M0001\") * 3 =? MA+\r\n"),
              xbase::Status::Ok);
    ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
}

TEST(DesignChangePdf, SecondLinesInParenthesesRightAligned) {
    CreateMacroEngine();
    vyntest::RptProject org, now;
    ScriptedMessages msgs;
    FillProject(org, "ORG", "1000");
    FillProject(now, "NEW", "1200");
    std::string memo = LineTableD11Layout();
    // The list names the projects by the codes FillProject gave them, the initial design first.
    SetRptInfoValue(memo, kProjList, "ORG|NEW|");
    now.WriteCatalogue({{"RPTD11", memo}});
    QStringList pages;
    LineTableOptions o;
    o.openCount = [] { return 2; };
    // Slot 1 is the initial design; any other number answers the changed one.
    o.slot = [&](int k) { return k == 1 ? &org.project : &now.project; };
    // The pages are read inside the callback, while the run object exists; the checks below work
    // on the text kept in pages.
    o.preview = [&](TRptRun& run) {
        const QString dir = QString::fromStdString(now.WorkDir());
        SaveRptPageImages(run, dir + u"/d11-%03d.png"_qs, 60.0);
        pages = vyntest::RptPdfPages(run, dir + u"/d11.pdf"_qs);
        return true;
    };
    ASSERT_TRUE(RunRptD11(now.project, now.WorkDir(), "PDF", 1, o));
    EXPECT_TRUE(msgs.shown().empty());
    ASSERT_EQ(pages.size(), 1);
    const QString& one = pages[0];
    const auto row = [](const QString& page, const QString& re) {
        return QRegularExpression(re, QRegularExpression::MultilineOption).match(page).hasMatch();
    };
    // The changed design comes first: 1,200 * 3 = 3,600, printed once as material and once as
    // total, with the price's code as the remark.
    EXPECT_TRUE(
        row(one, u"^\\s*레미콘 = 1,200 \\* 3 =3,600 MA\\+\\s+3,600\\s+3,600\\s+M0001\\s*$"_qs))
        << one.toStdString();
    // The initial design beneath: its unit price right in the text column,
    // its amounts in parentheses.
    EXPECT_TRUE(row(one, u"^\\s+\\(1,000\\)\\s+\\(3,000\\)\\s+\\(3,000\\)\\s*$"_qs))
        << one.toStdString();
    EXPECT_FALSE(one.contains(u"CODE"_qs));
    EXPECT_FALSE(one.contains(u"F_"_qs));
    if (const char* keep = std::getenv("VYN_KEEP_PDF11"))
        std::filesystem::copy_file(now.WorkDir() + "/d11.pdf", keep,
                                   std::filesystem::copy_options::overwrite_existing);
    // The macro engine and the error list outlive the test, so what this run left there is cleared
    // for the next one.
    MacroEngine().ClearVariables();
    CalcErrorList.clear();
}

} // namespace
