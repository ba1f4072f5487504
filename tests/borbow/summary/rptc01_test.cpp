// The resource summary of a small project's BOR results, built, written to
// PDF and read back with pdftotext -layout.
#include <QPixmap>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <filesystem>

#include "borbow/summary/rptc01.h"
#include "core/codescheme.h"
#include "platform/msgbox.h"
#include "reports/framework/gui/rptoutput.h"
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
    EXPECT_TRUE(HasRow(pages[0], u"^\\s*장\\s+비\\s*$"_qs)) << pages[0].toStdString();
    EXPECT_TRUE(HasRow(
        pages[0], u"^\\s*E001\\s+굴삭기\\s+0.7M3\\s+3\\.00\\s+HR\\s+70\\.00\\s+210\\.00\\s*$"_qs))
        << pages[0].toStdString();
    EXPECT_TRUE(HasRow(all, u"각종 Lump-Sum 금액.*1,500"_qs)) << all.toStdString();
    EXPECT_TRUE(HasRow(all, u"< Lump-Sum 리스트 >"_qs));
    EXPECT_TRUE(HasRow(all, u"^\\s*I.배수공\\s+1,500\\.00\\s+A02\\s*$"_qs)) << all.toStdString();
    EXPECT_TRUE(HasRow(all, u"A02.30\\s+1,200"_qs));
    EXPECT_TRUE(
        HasRow(all, u"^\\s*L001\\s+보통인부\\s+2\\.50\\s+인\\s+1,000\\.00\\s+2,500\\.00\\s*$"_qs))
        << all.toStdString();
    EXPECT_TRUE(HasRow(all, u"노무비에 대한 재료비"_qs));
    EXPECT_TRUE(HasRow(all, u"기 타 재 료 비 합 계.*300"_qs));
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
    EXPECT_TRUE(HasRow(pages[0], u"^\\s*직\\s+종\\s*$"_qs));
    EXPECT_TRUE(HasRow(pages[1], u"^\\s*직\\s+종\\s*$"_qs)) << pages[1].toStdString();
    EXPECT_TRUE(HasRow(pages[1], u"투 입 노 무 비 합 계.*4,000"_qs)) << pages[1].toStdString();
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

} // namespace
