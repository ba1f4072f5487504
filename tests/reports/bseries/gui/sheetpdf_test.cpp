// The analysis sheets as a reader sees them: built from the small sheet
// project, written to PDF and read back with pdftotext -layout.
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/codescheme.h"
#include "platform/msgbox.h"
#include "reports/bseries/analysissheet.h"
#include "reports/bseries/sheetfixture.h"
#include "reports/framework/rptmemo.h"
#include "support/rptpdf.h"
#include "support/rptproject.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;

namespace {

class SheetPdf : public ::testing::Test {
protected:
    // A project of whole-won amounts (amount decimals 0).
    void SetUp() override {
        vyntest::FillSheetProject(p_);
        Catalogue("0");
    }
    void Catalogue(const std::string& amountDecimals, const std::string& totalDecimals = "0") {
        auto layouts = AnalysisSheetLayouts();
        for (auto& [code, memo] : layouts) {
            SetRptInfoValue(memo, kCstDec, amountDecimals);
            SetRptInfoValue(memo, kMokDec, totalDecimals);
        }
        p_.WriteCatalogue(layouts);
    }
    BillRunOptions Pdf(const std::string& name) {
        BillRunOptions o;
        o.preview = [this, name](TRptRun& run) {
            const QString pdf = QString::fromStdString(p_.WorkDir() + "/" + name);
            pages_ = vyntest::RptPdfPages(run, pdf);
            vyntest::KeepPdf(pdf, QString::fromStdString(name));
            return true;
        };
        return o;
    }
    static bool Row(const QString& page, const QString& re) {
        return QRegularExpression(re, QRegularExpression::MultilineOption).match(page).hasMatch();
    }

    void ExpectTheSheetAddsUp(const char* totalDecimals, const char* itemLabour,
                              const QString& printed);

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

// The unit conversions: every row prints the line's number under 순번,
// beside its analysis and material codes.
TEST_F(SheetPdf, UnitConversionNumbersItsLines) {
    vyntest::UnitGroups groups(p_.WorkDir(), {{",M3,루베,", "M3"}, {",KG,TON,", "KG"}});
    ASSERT_TRUE(RunRptB12(p_.project, p_.WorkDir(), "PDF", 1, Pdf("b12.pdf")));
    ASSERT_FALSE(pages_.isEmpty());
    const QString& one = pages_[0];
    EXPECT_TRUE(Row(one, u"^\\s*일 위 대 가\\s+순 번\\s+자 재 코 드"_qs)) << one.toStdString();
    EXPECT_TRUE(Row(one, u"^\\s*H0002\\s+10\\s+M004\\s+철근\\s"_qs)) << one.toStdString();
    EXPECT_TRUE(Row(one, u"^\\s*20\\s+M009\\s+자재 단가에 존재하지 않음\\s"_qs))
        << one.toStdString();
    EXPECT_TRUE(Row(one, u"^\\s*30\\s+M002\\s+시멘트\\s"_qs)) << one.toStdString();
}

// Amount decimals 1 and three labour lines of 50,000.4 + 45,995.3 + 45,997.6
// (the fixed-decimal switch of the delivered layout notwithstanding) under an
// item whose labour total the calculation stored at the total decimals: the
// lines keep their decimal and the 계 prints as `printed`.
void SheetPdf::ExpectTheSheetAddsUp(const char* totalDecimals, const char* itemLabour,
                                    const QString& printed) {
    Catalogue("1", totalDecimals);
    AddRows(p_.Table(TblHCode2), {"F_CODE", "F_DES", "F_QQTY", "F_QUNIT", "F_TF", "F_TFNO", "F_LA"},
            {{"H0009", "거푸집", "1", "M2", "T", "   9", itemLabour}});
    AddRows(p_.Table(TblHCode1),
            {"F_CODE", "F_SEQ", "F_CODE1", "F_DES", "F_QUNIT", "F_QQTY", "F_QMOD", "F_QINC",
             "F_LA0", "F_LA"},
            {{"H0009", "10", "L001", "형틀목공", "인", "0.3", "1", "100", "166668", "50000.4"},
             {"H0009", "20", "L002", "보통인부", "인", "0.5", "1", "100", "91990.6", "45995.3"},
             {"H0009", "30", "L003", "특별인부", "인", "0.4", "1", "100", "114994", "45997.6"}});
    ASSERT_TRUE(RunRptB03(p_.project, p_.WorkDir(), "PDF", 1, Pdf("b03dec.pdf"), {}));
    ASSERT_FALSE(pages_.isEmpty());
    const QString& one = pages_[0];
    double lines = 0;
    for (const QString& name : {u"형틀목공"_qs, u"보통인부"_qs, u"특별인부"_qs}) {
        const auto m = QRegularExpression(name + u"\\s+인\\s+\\S+\\s+\\S+\\s+([\\d,]+\\.\\d)\\s"_qs)
                           .match(one);
        ASSERT_TRUE(m.hasMatch()) << name.toStdString() << "\n" << one.toStdString();
        lines += m.captured(1).remove(u',').toDouble();
    }
    EXPECT_NEAR(lines, 141993.3, 1e-6);
    const auto total = QRegularExpression(u"^\\s*계\\s+([\\d,.]+)\\s+([\\d,.]+)\\s*$"_qs,
                                          QRegularExpression::MultilineOption)
                           .match(one);
    ASSERT_TRUE(total.hasMatch()) << one.toStdString();
    EXPECT_EQ(total.captured(1), printed);
    EXPECT_EQ(total.captured(2), printed);
}

// Total decimals 1: the lines add up to the printed total.
TEST_F(SheetPdf, ASheetAddsUpAsPrinted) {
    ExpectTheSheetAddsUp("1", "141993.3", u"141,993.3"_qs);
}

// Total decimals 0: the 계 the calculation cut to whole won prints whole,
// never as "141,993.0" under lines that add up to 141,993.3.
TEST_F(SheetPdf, ATotalCutToWholeWonPrintsWhole) {
    ExpectTheSheetAddsUp("0", "141993", u"141,993"_qs);
}

// The description carries the size (F_DES on line "2", the size column
// hidden): sizes and the "적용비율" label print beside the descriptions.
TEST_F(SheetPdf, TheDescriptionCarriesTheSize) {
    auto layouts = AnalysisSheetLayouts();
    for (auto& [code, memo] : layouts) {
        SetRptInfoValue(memo, kCstDec, "0");
        std::string des = GetRptInfoValue(memo, "F1"), size = GetRptInfoValue(memo, "F2");
        SetRptField(kFLine, des, "2");
        SetRptField(kFLine, size, "12");
        SetRptInfoValue(memo, "F1", des);
        SetRptInfoValue(memo, "F2", size);
        SetRptInfoValue(memo, kPrintScope, "0|||12|12|");
    }
    p_.WriteCatalogue(layouts);
    ASSERT_TRUE(RunRptB03(p_.project, p_.WorkDir(), "PDF", 1, Pdf("b03size.pdf"), {}));
    ASSERT_FALSE(pages_.isEmpty());
    const QString& one = pages_[0];
    EXPECT_TRUE(Row(one, u"^\\s*굴삭기\\s+1\\.0\\s+hr\\s+8\\s"_qs)) << one.toStdString();
    EXPECT_TRUE(Row(one, u"^\\s*적용비율\\s+%\\s+80"_qs)) << one.toStdString();
    EXPECT_TRUE(Row(one, u"^\\s*적 용 단 가\\s+1/100\\s"_qs)) << one.toStdString();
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
