// The analysis sheets as a reader sees them: built from the small sheet
// project, written to PDF and read back with pdftotext -layout.
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/msgbox.h"
#include "reports/bseries/analysissheet.h"
#include "reports/bseries/sheetfixture.h"
#include "reports/framework/rptmemo.h"
#include "support/rptpdf.h"
#include "support/rptproject.h"

using namespace vyn;
using namespace vyn::rpt;

namespace {

class SheetPdf : public ::testing::Test {
protected:
    void SetUp() override {
        vyntest::FillSheetProject(p_);
        p_.WriteCatalogue(AnalysisSheetLayouts());
    }
    BillRunOptions Pdf(const std::string& name) {
        BillRunOptions o;
        o.preview = [this, name](TRptRun& run) {
            pages_ = vyntest::RptPdfPages(run, QString::fromStdString(p_.WorkDir() + "/" + name));
            return true;
        };
        return o;
    }
    static bool Row(const QString& page, const QString& re) {
        return QRegularExpression(re, QRegularExpression::MultilineOption).match(page).hasMatch();
    }

    vyntest::RptProject p_;
    ScriptedMessages msgs_;
    QStringList pages_;
};

TEST_F(SheetPdf, SheetOfAnAnalysis) {
    SheetOptions o;
    o.opDecimal = 2;
    ASSERT_TRUE(RunRptB03(p_.project, p_.WorkDir(), "PDF", 1, Pdf("b03.pdf"), o));
    ASSERT_FALSE(pages_.isEmpty());
    const QString& one = pages_[0];
    EXPECT_TRUE(Row(one, u"^\\s*No\\.12호표 터파기\\s+M3\\s+100\\s+H0001\\s*$"_qs))
        << one.toStdString();
    EXPECT_TRUE(
        Row(one, u"^\\s*〃\\s+〃\\s+4\\.8\\s+1,000\\s+4,800\\s+1,000\\s+4,800\\s+실가동시간"_qs))
        << one.toStdString();
    EXPECT_TRUE(Row(one, u"^\\s*모래\\s+M3\\s+1\\s+관\\s+급\\s*$"_qs)) << one.toStdString();
    EXPECT_TRUE(Row(one, u"^\\s*덤프\\s+M3/Day\\s+Q = -2\\.5\\s"_qs)) << one.toStdString();
    EXPECT_TRUE(Row(one, u"^\\s*적용비율\\s+%\\s+80(\\.00)?\\s*$"_qs)) << one.toStdString();
    EXPECT_TRUE(Row(one, u"^\\s*적 용 단 가\\s+1/100\\s+12,345\\s+890\\s+13,235\\s*$"_qs))
        << one.toStdString();
    EXPECT_FALSE(one.contains(u"F_"_qs));
}

TEST_F(SheetPdf, SheetsOfOneWorkTypeAscending) {
    SheetOptions o;
    o.workType = "A01";
    ASSERT_TRUE(RunRptB14(p_.project, p_.WorkDir(), "PDF", 1, Pdf("b14.pdf"), o));
    const QString all = pages_.join(u'\f');
    const qsizetype h40 = all.indexOf(u"No.40호표"_qs), h43 = all.indexOf(u"No.43호표"_qs);
    EXPECT_GE(h40, 0);
    EXPECT_GT(h43, h40);
    EXPECT_FALSE(all.contains(u"No.12호표"_qs));
    EXPECT_FALSE(all.contains(u"No.60호표"_qs));
    EXPECT_FALSE(std::filesystem::exists(p_.WorkDir() + "/HCODE.CDX"));
}

} // namespace
