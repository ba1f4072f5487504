/*
 * Drives the error list window the way its callers do: rows go into the shared CalcErrorList, are
 * written to a file for one error kind, and are read back by a window opened for a caption. The
 * fixture swaps in the Qt host and a temporary home for each test. Modeless windows are reached
 * through QtErrorListHost().Window(). Modal dialogs block their caller, so a zero-delay timer is
 * queued first and acts on the dialog from inside its event loop. A closed modeless window goes
 * away with its deferred delete, which the tests deliver by hand.
 */
#include "core/gui/errlistwin.h"

#include "core/gui/printcopies.h"
#include "platform/gui/qtmessages.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/shots.h"
#include "support/testutil.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>

namespace vyn {
namespace {

namespace fs = std::filesystem;

// Holds the process-wide state these tests change: the installed host, the jump handler and
// CalcErrorList. TearDown sets them back, so a test does not depend on which one ran before it.
class ErrListWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureProgramFolders());
        previous_ = SetErrorListHost(&QtErrorListHost());
        CalcErrorList.clear();
    }
    void TearDown() override {
        // The window is closed and its deferred delete delivered while the Qt host is still
        // installed. With the host restored first, the close could go to the previous host and
        // leave the Qt window alive for the next test.
        CloseCalcErrList();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetErrorListHost(previous_);
        SetErrorJumpHandler(nullptr);
        CalcErrorList.clear();
    }
    // Replaces the list with `count` rows and writes them to the file of `kind`. Row i has the
    // text number i + 1, the class i % 3 and the key H followed by i, so row 1 is "오류 2", class 1,
    // H1. A failed ASSERT ends just this helper; the calling test runs on.
    static void WriteErrors(ErrorKind kind, int count) {
        CalcErrorList.clear();
        for (int i = 0; i < count; ++i)
            AddCalcError("오류 " + std::to_string(i + 1), i % 3,
                         ErrorRowKey("H" + std::to_string(i), i));
        ASSERT_TRUE(WriteRunErrors(kind));
    }
    // Constructed before SetUp and destroyed after TearDown, so the folder outlives the windows
    // opened on its files.
    vyntest::TempHome home_;
    ErrorListHost* previous_ = nullptr;
};

TEST_F(ErrListWindow, RowsHoldAWholeLineEach) {
    CalcErrorList.clear();
    for (int i = 0; i < 6; ++i)
        AddCalcError("[금액계산] 일위대가 " + std::to_string(i) + " 코드가 없습니다. 규격 ㎥ ①", 1,
                     ErrorRowKey("H" + std::to_string(i), i));
    ASSERT_TRUE(WriteRunErrors(ErrorKind::Calc));
    ShowCalcErrList("금액계산");
    TFm_CalErrList* w = QtErrorListHost().Window();
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    vyntest::SaveShot(w->grab(), QStringLiteral("errlist.png"));
    QListWidget* list = w->C_Lst_Error;
    ASSERT_EQ(list->count(), 6);
    // Every row's ink stands apart: between two rows there is a blank
    // scan line, so the picture holds six bands of text.
    const QImage img = list->viewport()->grab().toImage();
    // A band is counted where a blank scan line is followed by an inked one. The many scan lines
    // of one row thus count once, and two rows that touch merge into one band, giving fewer than
    // six.
    int bands = 0;
    bool inInk = false;
    for (int y = 0; y < img.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < img.width() && !ink; ++x)
            ink = qGray(img.pixel(x, y)) < 160;
        if (ink && !inInk) ++bands;
        inInk = ink;
    }
    EXPECT_EQ(bands, 6);
    // The item rectangles must agree with the picture: each row starts more than one font height
    // below the row before it.
    for (int i = 1; i < list->count(); ++i)
        EXPECT_GT(list->visualItemRect(list->item(i)).top(),
                  list->visualItemRect(list->item(i - 1)).top() +
                      QFontMetrics(list->font()).height());
}

TEST_F(ErrListWindow, DialogsAskedFromTheWindowGoOverIt) {
    WriteErrors(ErrorKind::Calc, 2);
    ShowCalcErrList("금액계산");
    TFm_CalErrList* w = QtErrorListHost().Window();
    ASSERT_NE(w, nullptr);
    // Records which window each dialog of the print would be shown over.
    class Parents : public ScriptedMessages {
    public:
        // One entry for each message box or file chooser, in the order they are asked for.
        std::vector<QWidget*> seen;
        MsgButton Show(MsgKind kind, const std::string& caption, const std::string& text,
                       MsgButtons buttons, MsgButton def) override {
            // DialogParent() has to be read during the call, because the window is the parent just
            // while it is asking.
            seen.push_back(DialogParent());
            return ScriptedMessages::Show(kind, caption, text, buttons, def);
        }
        std::optional<fs::path> Choose(FileChooser chooser, const std::string& caption,
                                       const fs::path& folder, const std::string& filter,
                                       const std::string& fileName) override {
            // Returning no path acts as a cancelled chooser, so the print stops here after its
            // parent has been recorded.
            seen.push_back(DialogParent());
            return std::nullopt;
        }
    } parents;
    parents.QueueAnswer(MsgButton::No); // to a PDF file, where printers exist
    // The timer is queued before the click because C_Spt_PrintClick does not return while the
    // option dialog is open. The dialog's own event loop runs the lambda, which confirms it.
    QTimer::singleShot(0, [] {
        if (auto* dlg = qobject_cast<TFM_PrintOption*>(QApplication::activeModalWidget()))
            dlg->C_Bbt_PrintClick();
    });
    w->C_Spt_PrintClick();
    ASSERT_FALSE(parents.seen.empty());
    for (QWidget* p : parents.seen)
        EXPECT_EQ(p, w);
    EXPECT_NE(DialogParent(), w); // only while the window asks
}

TEST_F(ErrListWindow, OpensForCaptionAndJumps) {
    WriteErrors(ErrorKind::Calc, 3);
    std::vector<std::pair<int, std::string>> jumps;
    // The handler writes to a local vector by reference; TearDown replaces it with nullptr.
    SetErrorJumpHandler([&](int cls, const std::string& code) { jumps.emplace_back(cls, code); });
    ShowCalcErrList("금액계산");
    TFm_CalErrList* w = QtErrorListHost().Window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(ErrListShowing);
    EXPECT_EQ(w->windowTitle(), QStringLiteral(u"에러 리스트 조회"));
    EXPECT_EQ(w->C_Cmb_Class->count(), 8);
    EXPECT_EQ(w->C_Cmb_Class->currentText(), QStringLiteral(u"1.금액계산 에러"));
    EXPECT_EQ(w->C_Lst_Error->count(), 3);
    EXPECT_EQ(w->C_Nbe_ErrCount->text(), "3");
    EXPECT_EQ(w->C_Lst_Error->item(1)->text().trimmed(), QStringLiteral(u"오류 2"));

    w->C_Lst_ErrorDblClick(); // nothing selected
    EXPECT_TRUE(jumps.empty());
    w->C_Lst_Error->setCurrentRow(1);
    w->C_Lst_ErrorDblClick();
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_EQ(jumps[0].first, 1);
    // The key is padded to fixed columns: H1 plus ten spaces makes twelve characters, and the row
    // number 1 is right-aligned in five more.
    EXPECT_EQ(jumps[0].second, "H1" + std::string(10, ' ') + "    1");

    w->C_Cmb_Class->setCurrentIndex(1); // BOR: no file
    EXPECT_EQ(w->C_Lst_Error->count(), 0);
    EXPECT_EQ(w->C_Nbe_ErrCount->text(), "0");

    ShowCalcErrList("메크로"); // already open: raised, not re-read
    EXPECT_EQ(QtErrorListHost().Window(), w);
    EXPECT_EQ(w->C_Cmb_Class->currentIndex(), 1);

    // Escape clears ErrListShowing at once, but the host reports no window until the deferred
    // delete has been delivered.
    QTest::keyClick(w->C_Lst_Error, Qt::Key_Escape);
    EXPECT_FALSE(ErrListShowing);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QtErrorListHost().Window(), nullptr);
}

TEST_F(ErrListWindow, LumpSumAndUnknownCaptions) {
    WriteErrors(ErrorKind::LumpSum, 2);
    ShowLumpSumList();
    TFm_CalErrList* w = QtErrorListHost().Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral(u"G(Lump-Sum) 리스트"));
    // One entry more than the eight of the ordinary list. The box is locked on it, so the user
    // cannot switch from here to another kind.
    EXPECT_EQ(w->C_Cmb_Class->count(), 9);
    EXPECT_EQ(w->C_Cmb_Class->currentText(), QStringLiteral(u"Lump-Sum 리스트"));
    EXPECT_FALSE(w->C_Cmb_Class->isEnabled());
    EXPECT_EQ(w->C_Lst_Error->count(), 2);
    // The first window must be fully gone before the next caption is shown, since a window that is
    // still open is raised without being re-read.
    CloseCalcErrList();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A caption that matches no class leaves the combo box without a selection and the list empty.
    ShowErrorListWindow("모르는 구분");
    w = QtErrorListHost().Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->C_Cmb_Class->currentIndex(), -1);
    EXPECT_EQ(w->C_Lst_Error->count(), 0);
    EXPECT_EQ(w->C_Nbe_ErrCount->text(), "0");
    EXPECT_FALSE(w->OnJumpToError);
}

TEST_F(ErrListWindow, ClearDeletesTheFile) {
    WriteErrors(ErrorKind::Gita, 2);
    ShowCalcErrList("기타");
    TFm_CalErrList* w = QtErrorListHost().Window();
    ASSERT_NE(w, nullptr);
    ScriptedMessages boxes;
    boxes.QueueAnswer(MsgButton::Yes);
    w->c_spt_ErrorClearClick();
    EXPECT_EQ(w->C_Lst_Error->count(), 0);
    EXPECT_EQ(w->C_Nbe_ErrCount->text(), "0");
    EXPECT_FALSE(fs::exists(ErrorFilePath(ErrorKind::Gita)));
    // With no rows left the print answers with a message before any option dialog opens. No timer
    // is queued here to close such a dialog, so opening one would block the test.
    w->C_Spt_PrintClick();
    EXPECT_EQ(boxes.texts().back(), "프린트할 에러내용이 없습니다.");
}

TEST_F(ErrListWindow, ModalForCaption) {
    WriteErrors(ErrorKind::Bor, 4);
    // Stays -1 if the timer never reaches the dialog, which differs from both an empty list and
    // the expected 4.
    int count = -1;
    // Queued first, because the modal call returns after the dialog has closed. The ASSERT leaves
    // just the lambda, not the test.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TFm_CalErrList*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(ErrListShowing);
        count = dlg->C_Lst_Error->count();
        dlg->c_spt_close->click();
    });
    ShowCalcErrListModal("BOR계산");
    EXPECT_EQ(count, 4);
    EXPECT_FALSE(ErrListShowing);
    EXPECT_EQ(QtErrorListHost().Window(), nullptr);

    // The print button's cursor follows its enabled state: an arrow while disabled, a hand once
    // enabled again.
    TFm_CalErrList w;
    w.C_Spt_Print->setEnabled(false);
    EXPECT_EQ(w.C_Spt_Print->cursor().shape(), Qt::ArrowCursor);
    w.C_Spt_Print->setEnabled(true);
    EXPECT_EQ(w.C_Spt_Print->cursor().shape(), Qt::PointingHandCursor);
}

// Counts the page objects in the raw bytes of the PDF. The [^s] keeps out /Type /Pages, the page
// tree node, which would otherwise add to the count.
int PdfPages(const fs::path& file) {
    const std::string pdf = vyntest::ReadBytes(file);
    static const std::regex page("/Type\\s*/Page[^s]");
    return int(
        std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

TEST_F(ErrListWindow, PrintsToChosenPdf) {
    // The first two cases fix the portrait limit: 56 lines fill one page and the 57th starts a
    // second. In landscape 37 lines already need two pages.
    const struct {
        int lines;
        bool portrait;
        int pages;
    } cases[] = {{56, true, 1}, {57, true, 2}, {37, false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        WriteErrors(ErrorKind::Calc, c.lines);
        TFm_CalErrList w;
        w.OpenFor("금액계산");
        ScriptedMessages boxes;
        boxes.QueueAnswer(MsgButton::No); // asked only where a printer is installed
        // The path is given without an extension, such as list56, and the print is expected to
        // write list56.pdf.
        const fs::path pdf = home_.path() / ("list" + std::to_string(c.lines));
        boxes.QueuePath(pdf);
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<TFM_PrintOption*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            (c.portrait ? dlg->C_Rbt_Portrait : dlg->C_Rbt_LandScape)->setChecked(true);
            dlg->C_Bbt_Print->click();
        });
        w.C_Spt_PrintClick();
        ASSERT_FALSE(boxes.chosen().empty());
        // The += joins the text onto the file name; a / would make .pdf an entry inside a folder.
        const fs::path written = fs::path(pdf) += ".pdf";
        ASSERT_TRUE(fs::exists(written));
        EXPECT_EQ(PdfPages(written), c.pages);
    }
}

// Cancelling the option dialog ends the print before the file chooser, so no path is ever asked
// for.
TEST_F(ErrListWindow, CancelledPrintWritesNothing) {
    WriteErrors(ErrorKind::Calc, 5);
    TFm_CalErrList w;
    w.OpenFor("금액계산");
    ScriptedMessages boxes;
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<TFM_PrintOption*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->C_Bbt_Cancel->click();
    });
    w.C_Spt_PrintClick();
    EXPECT_TRUE(boxes.chosen().empty());
}

} // namespace
} // namespace vyn
