// The take-off code dialogs offscreen: the picker's keys and double click,
// the bulk update dialog run over two projects; PNGs of both.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cstdlib>

#include "boq/enginefixture.h"
#include "grabpng.h"
#include "quantity/gui/qcodewin.h"

namespace {

using namespace vyn;
using namespace enginetest;
using quantitytest::GrabPng;

// Seeds take-off code rows into project tables, drives the two dialogs with simulated keys and
// clicks, and checks the outcome in their flags, the stored fields and the message log. Answers to
// message boxes are queued on msgs before the action that raises them. Both tests end with the
// case where the entry function has nothing to offer and must return false with a message.
class QCodeWindows : public EngineTest {
protected:
    // The ASSERTs return from this helper only, so after a failed write the calling test still
    // runs on.
    static void AddQ(TProjInfo& p, const std::string& code, const std::string& des,
                     const std::string& qtyMemo) {
        AddRow(p, TblQCode, {S("F_CODE", code), S("F_DES", des)});
        // An empty qtyMemo leaves the row without variables, which the Q2 case relies on.
        if (qtyMemo.empty()) return;
        xbase::Table& t = p.Table(TblQCode).Data();
        ASSERT_TRUE(xbase::Done(t.WriteMemo("F_QTYMEMO", qtyMemo)));
        ASSERT_TRUE(xbase::Done(t.Commit()));
    }
};

TEST_F(QCodeWindows, PickerChoosesByKeyAndDoubleClick) {
    TProjInfo& p = Project(1);
    AddQ(p, "Q1", "", "QTY:12.5\r\nAREA:3\r\nVOLUME_TOTAL:123,456.789\r\n");
    {
        TFM_QCodeCall d;
        ASSERT_TRUE(d.LoadVariables(p, "Q1"));
        d.show();
        GrabPng(&d, "qcode_picker");
        EXPECT_EQ(d.C_Sgd_QCode->rowCount(), 3);
        // The three memo lines become rows 0 to 2; one Down from row 0 reaches AREA, so Return
        // must give "Q1.AREA".
        QTest::keyClick(d.C_Sgd_QCode, Qt::Key_Down);
        QTest::keyClick(d.C_Sgd_QCode, Qt::Key_Return);
        EXPECT_TRUE(d.Done());
        EXPECT_EQ(d.Result(), "Q1.AREA");
        EXPECT_FALSE(d.isVisible());
    }
    {
        TFM_QCodeCall d;
        ASSERT_TRUE(d.LoadVariables(p, "Q1"));
        d.show();
        QTest::keyClick(d.C_Sgd_QCode, Qt::Key_Escape);
        EXPECT_FALSE(d.Done());
        EXPECT_FALSE(d.isVisible());
    }
    {
        TFM_QCodeCall d;
        ASSERT_TRUE(d.LoadVariables(p, "Q1"));
        d.show();
        // Pending layout has to run before the cell's rectangle is read, or the click could miss
        // row 2.
        QApplication::processEvents();
        const QRect cell = d.C_Sgd_QCode->visualRect(d.C_Sgd_QCode->model()->index(2, 1));
        QTest::mouseClick(d.C_Sgd_QCode->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(d.C_Sgd_QCode->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(d.Result(), "Q1.VOLUME_TOTAL");
    }
    // Nothing to pick: its message, no dialog.
    AddQ(p, "Q2", "", "");
    // A preset value shows that a refused pick leaves the output argument alone.
    std::string chosen = "unchanged";
    EXPECT_FALSE(PickTakeOffQuantity(p, "Q2", chosen));
    EXPECT_EQ(chosen, "unchanged");
    EXPECT_EQ(Texts().back(),
              "[Q2] 수량산출 변수를 찾을 수 없습니다\r수량산출 계산을 수행하십시오");
}

TEST_F(QCodeWindows, BulkUpdateDialog) {
    TProjInfo& target = Project(1);
    TProjInfo& source = Project(2);
    AddQ(target, "Q1", "OLD", "");
    AddQ(source, "Q1", "NEW", "A:1\r\n");
    KeyList keys;
    keys.items = {PadCode("Q1")};
    TFM_SurangIlUpdate d;
    ASSERT_TRUE(d.SetInit(target, keys));
    d.FormShow();
    d.show();
    GrabPng(&d, "qcode_bulkupdate");
    EXPECT_EQ(d.C_Cmb_Project->currentText(), QStringLiteral("P2"));
    // Queued first because mouseClick runs the OK handler before it returns.
    msgs->QueueAnswer(MsgButton::Ok);
    QTest::mouseClick(d.C_Bbt_Ok, Qt::LeftButton);
    EXPECT_TRUE(d.Done());
    EXPECT_FALSE(d.isVisible());
    // Both fields must come from the source: "OLD" gives way to "NEW", and the unwritten memo
    // becomes "A:1".
    EXPECT_EQ(FieldText(target, TblQCode, PadCode("Q1"), "F_DES"), "NEW");
    EXPECT_EQ(FieldText(target, TblQCode, PadCode("Q1"), "F_QTYMEMO"), "A:1\r\n");

    // One project open: the entry function warns and shows nothing.
    OpenProjectCount = 1;
    EXPECT_FALSE(ShowSurangIlUpdate(target, keys));
    EXPECT_EQ(Texts().back(),
              "갱신해올 프로젝트가 없습니다.\r\r2개 이상의 프로젝트가 선택되어 있어야 합니다.");
}

} // namespace
