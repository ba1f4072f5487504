/*
 * Drives the resource windows directly, by calling their handlers and sending key events, so no
 * modal loop runs. The tests prepare state first, either rows in the project p1_ or the shared
 * copy condition, then open a window and check what its controls hold. Results are read back from
 * DbCdt, a table, a PDF file or the recorded jumps. The jump handler, DbCdt and the open list and
 * sort windows outlive a single call, so the order of set-up, use and clean-up matters.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cstdlib>
#include <filesystem>

#include "controls/dbgrid.h"
#include "core/errlist.h"
#include "platform/paths.h"
#include "resources/gui/copycdtdlg.h"
#include "resources/gui/pricecolswitchdlg.h"
#include "resources/gui/sortwin.h"
#include "resources/gui/uselistwin.h"
#include "resources/res_fixture.h"
#include "resources/rescopy.h"

using namespace vyn;

namespace {

// VYN_SHOT_DIR set: the window is grabbed there as <name>.png for a look.
void Shot(QWidget& w, const char* name) {
    // The result of save is ignored, so a missing directory loses the picture without failing the
    // test.
    if (const char* dir = std::getenv("VYN_SHOT_DIR"))
        w.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

class ResWinsTest : public vyntest::ResFixture {
protected:
    void SetUp() override {
        ResFixture::SetUp();
        // The handler captures this fixture, so it must be replaced before the fixture is
        // destroyed; TearDown does that first.
        SetErrorJumpHandler([this](int c, const std::string& key) { jumps_.push_back({c, key}); });
    }
    void TearDown() override {
        SetErrorJumpHandler({});
        ResFixture::TearDown();
    }
    // Pairs of class and key in order of arrival. gtest builds a new fixture for each test, so the
    // list starts empty.
    std::vector<std::pair<int, std::string>> jumps_;
};

TEST_F(ResWinsTest, CopyConditionDialogByKind) {
    // The dialog's constructor takes no arguments: the condition reaches it through shared state,
    // so this call has to come before the dialog is built.
    InitCopyCondition("EQDB", true, true);
    {
        TFM_DbCdt d;
        EXPECT_EQ(d.C_Pnl_Add->title(), QString::fromUtf16(u"신규경비"));
        EXPECT_EQ(d.C_Pnl_Upd->title(), QString::fromUtf16(u"갱신경비"));
        EXPECT_FALSE(d.C_Pnl_Add->isEnabled());
        EXPECT_FALSE(d.C_Bbt_Continue->isHidden());
        d.C_Chk_UP3->setChecked(true);
        Shot(d, "dbcdt");
        d.C_Bbt_ContinueClick();
        EXPECT_TRUE(DbCdt.Done && DbCdt.Continue);
        // Only UP3 was ticked here, so UP1 must already be on and UDes off when the dialog opens.
        EXPECT_TRUE(DbCdt.Options.UP3 && DbCdt.Options.UP1 && !DbCdt.Options.UDes);
    }
    InitCopyCondition("LADB", false, false);
    TFM_DbCdt d;
    EXPECT_TRUE(d.C_Pnl_Add->isEnabled());
    EXPECT_TRUE(d.C_Bbt_Continue->isHidden());
    d.reject();
    // The first dialog left Done true, so this also shows that the old result does not survive
    // into a rejected run.
    EXPECT_FALSE(DbCdt.Done);
    // DbCdt is shared beyond this test; clearing it keeps the condition from reaching later ones.
    DbCdt = {};
}

TEST_F(ResWinsTest, PriceSwitchDialogRunsOnOk) {
    AddFull(p1_->Table(TblJlme), "G001", "S", 100);
    TFM_DanCh d;
    d.InitPriceSwitch(*p1_, Keys({"G001"}), "EQ", true, "경비단가 복사");
    EXPECT_EQ(d.C_Pnl_DanChHead->text(), QString::fromUtf16(u"경비단가 복사"));
    EXPECT_FALSE(d.C_Chk_MA->isEnabled());
    EXPECT_TRUE(d.C_Chk_EQ->isEnabled() && d.C_Chk_EQ->isChecked());
    Shot(d, "danch");
    // The click asks for confirmation before it returns, so the answer has to be queued
    // beforehand.
    msgs_.QueueAnswer(MsgButton::Ok);
    d.C_Bbt_OkClick();
    EXPECT_TRUE(d.Done());
    // Column 1 onto column 2: F_EQ2 (field 15) := F_EQ1 (field 14).
    EXPECT_EQ(Read(p1_->Table(TblJlme), "G001")["F_EQ2"], std::to_string(114.0));
}

TEST_F(ResWinsTest, UseListFillsJumpsAndPrints) {
    AddRow(p1_->Table(TblHCode2),
           {{"F_CODE", "H001"}, {"F_DES", "거푸집"}, {"F_SIZE", "합판 3회"}});
    for (int seq : {10, 20})
        AddRow(p1_->Table(TblHCode1),
               {{"F_CODE", "H001"}, {"F_SEQ", std::to_string(seq)}, {"F_CODE1", "M0001"}});
    TFM_UseList* w = OpenUseList(*p1_, ClassM, "M0001", "M0001       시멘트 포틀랜드");
    ASSERT_TRUE(w);
    EXPECT_EQ(UseListWindow(), w);
    ASSERT_EQ(w->Rows().size(), 2u);
    // Two lines use M0001, and the grid adds a heading row: 2 + 1 = 3. Grid row 2 is therefore the
    // second line, the one with sequence 20.
    EXPECT_EQ(w->C_Sgd_List->rowCount(), 3);
    EXPECT_EQ(w->C_Sgd_List->item(2, 4)->text(), QString::fromUtf16(u"일위대가"));
    Shot(*w, "uselist");
    w->C_Sgd_List->setCurrentCell(2, 0);
    QTest::keyClick(w->C_Sgd_List, Qt::Key_Return);
    ASSERT_EQ(jumps_.size(), 1u);
    // The key is the code fitted to 12 bytes followed by the sequence right-aligned in 5, so 20
    // becomes three blanks and "20".
    EXPECT_EQ(jumps_[0], (std::pair<int, std::string>{ClassH, FitBytes("H001", 12) + "   20"}));

    const std::filesystem::path pdf = home_.path() / "uselist.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    printer.setPageOrientation(QPageLayout::Portrait);
    EXPECT_TRUE(w->PrintTo(printer, 'P'));
    EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
    if (const char* dir = std::getenv("VYN_SHOT_DIR"))
        std::filesystem::copy_file(pdf, std::filesystem::path(dir) / "uselist.pdf",
                                   std::filesystem::copy_options::overwrite_existing);

    // A second list replaces the first.
    TFM_UseList* again = OpenUseList(*p1_, ClassM, "M0404", "M0404");
    EXPECT_EQ(UseListWindow(), again);
    EXPECT_TRUE(again->Rows().empty());
    // An empty list still has two grid rows, so the row count cannot be taken as Rows().size() +
    // 1.
    EXPECT_EQ(again->C_Sgd_List->rowCount(), 2);
    again->close();
    QApplication::processEvents();
}

TEST_F(ResWinsTest, SortViewOrdersJumpsAndRefusesAWorkFileInUse) {
    TVynTable& h = p1_->Table(TblHCode2);
    AddRow(h, {{"F_CODE", "H002"},
               {"F_DES", "콘크리트 타설"},
               {"F_TF", "A"},
               {"F_TFNO", "3"},
               {"F_TFNOS", "2"}});
    AddRow(h, {{"F_CODE", "H001"}, {"F_DES", "거푸집 설치"}, {"F_TFNO", "1"}});
    AddRow(h, {{"F_CODE", "H003"}, {"F_DES", "철근 가공"}, {"F_TF", "F"}, {"F_TFNOS", "7"}});
    TFm_Sort* w = OpenSortView(*p1_, ClassH);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QString::fromUtf16(u"일위대가 정렬"));
    EXPECT_EQ(w->VisibleGrid(), w->C_Dbg_IlSort);
    EXPECT_EQ(w->C_Cmb_Gubun->count(), 3);
    EXPECT_EQ(w->C_Cmb_Daesang->count(), 4);
    auto& model = w->C_Dbg_IlSort->Model();
    ASSERT_EQ(model.rowCount(), 3);
    // The rows went in as H002, H001, H003, yet H002 is second here, so the view does not keep the
    // order of entry. Its F_TFNO 3 and F_TFNOS 2 form the text.
    EXPECT_EQ(model.data(model.index(1, 1), Qt::DisplayRole).toString(), QString("N.3/#.2"));
    Shot(*w, "sortview");
    w->C_Cmb_Gubun->setCurrentIndex(2); // 번 호: only the main sheets
    EXPECT_EQ(w->C_Cmb_Daesang->currentIndex(), 1);
    // H002 and H003 carry a letter in F_TF and drop out, which leaves H001 as row 0 for the jump
    // below.
    EXPECT_EQ(model.rowCount(), 1);
    w->C_Dbg_IlSort->setCurrentIndex(model.index(0, 0));
    QTest::keyClick(w->C_Dbg_IlSort, Qt::Key_Return);
    ASSERT_EQ(jumps_.size(), 1u);
    EXPECT_EQ(jumps_[0], (std::pair<int, std::string>{ClassH, FitBytes("H001", 12)}));
    EXPECT_EQ(SortViewWindow(), w);

    // Another program holds the work table: no second view, and a message.
    delete w;
    xbase::Table held;
    // Even a shared handle is enough to make the view refuse. It must be closed before the retry,
    // which also shows that a refusal does not block later opens.
    ASSERT_EQ(held.Open((WorkDir() / "TBLSORT.DBF").string(), {.exclusive = false}),
              xbase::Status::Ok);
    EXPECT_EQ(OpenSortView(*p1_, ClassM), nullptr);
    EXPECT_FALSE(msgs_.texts().empty());
    ASSERT_EQ(held.Close(), xbase::Status::Ok);
    TFm_Sort* m = OpenSortView(*p1_, ClassM);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->VisibleGrid(), m->C_Dbg_Sort);
    QTest::keyClick(m->C_Dbg_Sort, Qt::Key_Escape);
    // No event loop is running here, so a deferred delete has to be delivered by hand before the
    // window pointer can be expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SortViewWindow(), nullptr);
}

} // namespace
