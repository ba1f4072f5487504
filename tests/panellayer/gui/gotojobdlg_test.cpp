/*
 * Drives the history, job-selection and copy-confirm dialogs with simulated keys and clicks, then
 * checks the answers they leave behind. The dialogs hand back results through namespace-level
 * variables such as HistoryDone, SelectJobKey and CopyConfirmResult, so a test acts on the dialog
 * first and reads those afterwards. RecentList is shared between tests as well, and a test that
 * needs it clears it before adding its own entries.
 */
#include "panellayer/gui/copyconfirm.h"
#include "panellayer/gui/gotojobdlg.h"

#include "controls/bytelimitedit.h"
#include "core/projservices.h"
#include "platform/msgbox.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

namespace vyn {
namespace {

TEST(HistoryDialog, NewestEntrySelectedAndEnterChoosesIt) {
    RecentList.clear();
    AddRecentEntry(0, 1, 3, "A0101", 10, "콘크리트");
    AddRecentEntry(3, 2, 5, "M0001", 0, "시멘트");
    TFm_History dlg;
    dlg.show();
    ASSERT_EQ(dlg.C_Sgd_History->rowCount(), 2);
    // Rows keep the order in which entries were added, so the newest of the two is the last row,
    // index 1.
    EXPECT_EQ(dlg.C_Sgd_History->currentRow(), 1);
    EXPECT_EQ(dlg.C_Sgd_History->item(1, 0)->text(), QStringLiteral("2"));
    EXPECT_EQ(dlg.C_Sgd_History->item(1, 1)->text().trimmed(), QStringLiteral("M0001"));
    QTest::keyClick(dlg.C_Sgd_History, Qt::Key_Return);
    EXPECT_TRUE(HistoryDone);
    EXPECT_EQ(HistoryEntry, RecentList[1]);
}

TEST(HistoryDialog, AnEmptyListClosesWithoutAJump) {
    RecentList.clear();
    TFm_History dlg;
    dlg.show();
    EXPECT_EQ(dlg.C_Sgd_History->rowCount(), 0);
    // With no row to choose, Enter still closes the dialog, and HistoryDone stays false so that
    // the caller makes no jump.
    QTest::keyClick(dlg.C_Sgd_History, Qt::Key_Return);
    EXPECT_FALSE(HistoryDone);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(SelectJobDialog, SeqConfirmAndBadSeq) {
    ScriptedMessages msgs;
    TFm_SelectJob dlg;
    dlg.show();
    // The Seq field opens only once the typed code has found its list row; here "a0101" is
    // upper-cased and lands on row 0.
    EXPECT_FALSE(dlg.C_Nbe_Seq->isEnabled());
    QTest::keyClicks(dlg.C_Edt_SelectJob, "a0101");
    EXPECT_EQ(dlg.C_Edt_SelectJob->text(), QStringLiteral("A0101"));
    EXPECT_EQ(dlg.C_LsB_SelectJob->currentRow(), 0);
    EXPECT_TRUE(dlg.C_Nbe_Seq->isEnabled());
    // setText puts in what typing might not allow. The blank inside "1 0" makes it no number, so
    // Ok warns and keeps the dialog open.
    dlg.C_Nbe_Seq->setText(QStringLiteral("1 0"));
    dlg.C_Bbt_Ok->click();
    EXPECT_EQ(msgs.texts(), std::vector<std::string>{"Seq 번호를 맞게 입력하십시오."});
    EXPECT_FALSE(SelectJobDone);
    EXPECT_TRUE(dlg.isVisible());
    // Typing stops at five digits, the widest Seq.
    dlg.C_Nbe_Seq->clear();
    QTest::keyClicks(dlg.C_Nbe_Seq, "1234567");
    EXPECT_EQ(dlg.C_Nbe_Seq->text(), QStringLiteral("12345"));
    dlg.C_Nbe_Seq->setText(QStringLiteral("10"));
    dlg.C_Bbt_Ok->click();
    EXPECT_TRUE(SelectJobDone);
    EXPECT_EQ(SelectJobJob, 0);
    // The key is the code padded to 12 characters followed by Seq right-aligned in 5: "A0101" and
    // seven blanks, then "   10", 17 characters in total.
    EXPECT_EQ(SelectJobKey, "A0101          10");
}

TEST(SelectJobDialog, ListDoubleClickIgnoresTheSeq) {
    TFm_SelectJob dlg;
    dlg.InitJobList(true);
    dlg.show();
    ASSERT_EQ(dlg.C_LsB_SelectJob->count(), 5);
    QTest::keyClicks(dlg.C_Edt_SelectJob, "f01");
    EXPECT_EQ(dlg.C_LsB_SelectJob->currentRow(), 4);
    QTest::keyClick(dlg.C_LsB_SelectJob, Qt::Key_Return);
    EXPECT_TRUE(SelectJobDone);
    // The list row is not the job number: row 4, the last of the five, answers with job 9. Chosen
    // from the list, the key is the bare code without padding or Seq.
    EXPECT_EQ(SelectJobJob, 9);
    EXPECT_EQ(SelectJobKey, "F01");
}

TEST(CopyConfirmDialog, ButtonsAndCloseBox) {
    {
        TFM_CopyConfirm dlg;
        dlg.show();
        dlg.BitBtn2->click();
        EXPECT_EQ(CopyConfirmResult, 2);
    }
    {
        TFM_CopyConfirm dlg;
        dlg.show();
        // The block above left 2 in this variable, so reading 0 shows that opening a new dialog
        // resets it. Closing by the close box then leaves that 0 as the answer.
        EXPECT_EQ(CopyConfirmResult, 0);
        dlg.BitBtn1->click();
        EXPECT_EQ(CopyConfirmResult, 1);
    }
    {
        TFM_CopyConfirm dlg;
        dlg.show();
        dlg.close(); // the close box
        EXPECT_EQ(CopyConfirmResult, 0);
    }
}

} // namespace
} // namespace vyn

namespace vyn {
namespace {
// Writes the dialogs as pictures when VYN_GRAB_DIR is set (for a look by eye).
TEST(JumpDialogs, GrabWhenAsked) {
    const char* dir = std::getenv("VYN_GRAB_DIR");
    // Without the variable the test passes at once and writes nothing.
    if (!dir) return;
    RecentList.clear();
    AddRecentEntry(0, 1, 3, "A0101", 10, "콘크리트 타설");
    AddRecentEntry(3, 2, 5, "M0001", 0, "시멘트");
    TFm_History h;
    h.show();
    h.grab().save(QString::fromLocal8Bit(dir) + "/history.png");
    TFm_SelectJob s;
    s.show();
    QTest::keyClicks(s.C_Edt_SelectJob, "a0101");
    s.grab().save(QString::fromLocal8Bit(dir) + "/selectjob.png");
    TFM_CopyConfirm c;
    c.show();
    c.grab().save(QString::fromLocal8Bit(dir) + "/copyconfirm.png");
}
} // namespace
} // namespace vyn
