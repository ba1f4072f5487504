// The "Seq 재배열" dialog offscreen over a fixture project: the fields it
// shows, Enter in them, a refused check keeping it open, a run, the
// engine's window ports, and a picture of it.

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "boq/boqfixture.h"
#include "boq/engineports.h"
#include "boq/gui/engineguiports.h"
#include "boq/gui/naepanel.h"
#include "boq/gui/seqsortdlg.h"
#include "controls/numedit.h"
#include "core/codescheme.h"
#include "panellayer/statusnotice.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "support/enterwalk.h"
#include "support/testutil.h"
#include "xbase/settings.h"

using namespace vyn;

namespace {

// Reads the whole detail table in its current order without looking at the code, so the result is
// one item's numbers only when the project has a single item. It leaves the table at its end, and
// an earlier seek position is lost.
std::vector<int> Seqs(TProjInfo& p) {
    std::vector<int> v;
    TVynTable& d = p.Table(TblNCode1);
    for (d.GoTop(); !d.Eof(); d.Skip(1))
        v.push_back(int(d.Data().GetInteger("F_SEQ")));
    return v;
}

TEST(SeqSortDialog, ShowsChecksAndRuns) {
    xbase::EngineSettings().deleted = true;
    vyntest::TempDir dir;
    TProjInfo p;
    boqtest::Item a;
    a.code = "A1";
    for (int s : {10, 20, 21, 22, 50})
        a.lines.push_back({s, "M1", "", 0, 0, 0, 0, 0, "", ""});
    ASSERT_TRUE(boqtest::MakeProject(p, dir.str(), {a}));
    ASSERT_TRUE(SeekExact(p.Table(TblNCode1), DetailKey("A1", 20)));

    ScriptedMessages msgs;
    TFM_SeqSort dlg;
    ASSERT_TRUE(dlg.InitSeqSort(p, ClassN, "FILE1"));
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf16(u"Seq 재배열"));
    EXPECT_FALSE(dlg.C_Ned_Gu1->isEnabled());
    EXPECT_EQ(int(dlg.C_Ned_Gu1->Value()), 11);
    EXPECT_EQ(int(dlg.C_Ned_Gu2->Value()), 99999);
    EXPECT_EQ(int(dlg.C_Ned_Seq1->Value()), 20);
    EXPECT_EQ(int(dlg.C_Ned_Seq2->Value()), 10);
    EXPECT_EQ(dlg.C_Bbt_Start->text(), QString::fromUtf16(u"확인"));
    EXPECT_EQ(dlg.C_Bbt_Cancel->text(), QString::fromUtf16(u"취소"));
    const QImage shot = dlg.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // The picture is written to disk only when the variable is set; the grab itself is checked on
    // each run.
    const char* out = std::getenv("VYN_SHOT_DIR");
    if (out) shot.save(QString::fromLocal8Bit(out) + QStringLiteral("/seqsort.png"));
    // Enter in each number moves on to the next field, then to 확인.
    EXPECT_EQ(vyntest::CheckNumberEditsMoveOnByEnter(&dlg), 3);

    // A start below the minimum: the message, and the dialog stays.
    dlg.C_Ned_Seq1->SetValue(5);
    // 5 is under the minimum of 11. The handler is called directly, and the scripted messages
    // collect its text for the check below.
    dlg.C_Bbt_StartClick();
    EXPECT_EQ(msgs.texts(),
              std::vector<std::string>{"시작 Seq번호는 11보다 크거나 같아야 합니다."});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.Done());

    dlg.C_Ned_Gu2->SetValue(25);
    dlg.C_Ned_Seq1->SetValue(20);
    dlg.C_Ned_Seq2->SetValue(5);
    dlg.C_Bbt_StartClick();
    EXPECT_TRUE(dlg.Done());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(Seqs(p), (std::vector<int>{10, 20, 25, 30, 50}));
}

TEST(SeqSortDialog, EnginePortsReachTheWindows) {
    int refreshed = 0;
    // The ports are shared by the whole program, and the installed callback refers to a local
    // counter. They are put back at the end so that no later call reaches that counter after the
    // test has returned.
    const ItemEnginePorts saved = EnginePorts();
    InstallItemEngineGui([&] { ++refreshed; });
    EngineRefresh();
    EXPECT_EQ(refreshed, 1);
    // The request leaves its table name and record number in two globals, which are read back
    // here.
    EngineSetRestart("FILE1", 7);
    EXPECT_EQ(ReloadSource, "FILE1");
    EXPECT_EQ(ReloadRecNo, 7u);
    EngineNotReady("수량산출 복사");
    EXPECT_EQ(StatusText(StatusPanelHint), NotReadyText("수량산출 복사"));
    SetItemEnginePorts(saved);
}

} // namespace
