// The manager and the registration dialog as a user sees them: grabbed
// offscreen (kept when $VYN_SHOTS names a folder), no label cut, Korean
// buttons, and the main road: a project registered, put into slot 1 and
// opened when the manager closes.

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "controls/bytelimitedit.h"
#include "core/openproject.h"
#include "platform/gui/pasteguard.h"
#include "platform/gui/qtext.h"
#include "platform/savetarget.h"
#include "projects/gui/projarchivewin.h"
#include "projects/gui/projcopywin.h"
#include "projects/gui/projdirwin.h"
#include "projects/gui/projectaddwin.h"
#include "projects/gui/sysprojwin.h"
#include "projects/projects_fixture.h"
#include "support/clickwalk.h"
#include "support/emptypaste.h"
#include "support/enterwalk.h"
#include "support/shots.h"

#include <cerrno>
#include <fstream>
#include <functional>

namespace vyntest {
namespace {

// Labels show their whole text and buttons carry Hangul (or a code).
void ExpectReadable(QWidget* w) {
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty())
            EXPECT_GE(l->width(), l->minimumSizeHint().width()) << l->text().toStdString();
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->isVisible() && !b->text().isEmpty()) {
            bool hangul = false;
            for (QChar c : b->text())
                hangul |= c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3;
            EXPECT_TRUE(hangul || b->objectName().startsWith(u"C_Btn_Proj"_qs))
                << b->text().toStdString();
        }
}

class ProjectsGuiTest : public ProjectsTest {};

// The projects layer's runs installed in the manager's ports while it lives;
// the earlier ports come back when it goes.
class ArchiveRunsInstalled {
public:
    ArchiveRunsInstalled() { vyn::InstallProjectArchiveRuns(); }
    ~ArchiveRunsInstalled() {
        vyn::SetProjectRunPort(run_);
        vyn::SetManagerCommandPort(commands_);
    }
    ArchiveRunsInstalled(const ArchiveRunsInstalled&) = delete;
    ArchiveRunsInstalled& operator=(const ArchiveRunsInstalled&) = delete;

private:
    const vyn::TProjectRunPort run_ = vyn::CurrentProjectRunPort();
    const vyn::ManagerCommandPort commands_ = vyn::CurrentManagerCommandPort();
};

TEST_F(ProjectsGuiTest, ManagerShowsTreeInfoAndSlots) {
    AddProject("P1");
    AddTreeRow("소분류", 10, "P1");
    ASSERT_TRUE(vyn::SetProject(1, "P1"));
    {
        vyn::TFm_SysProj w;
        // Showing closes every slot; the strip keeps the code.
        EXPECT_TRUE(vyn::Trim(vyn::ProjSlot(1)->Code).empty());
        EXPECT_EQ(w.C_Btn_Proj[0]->text(), u"P1"_qs);
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_EQ(QApplication::focusWidget(), w.C_Trv_Proj); // the keys go to the tree
        w.SetCurPos(w.Tree().FindByName("P1"));
        EXPECT_EQ(w.infoEdits["des"]->text(), u"Project P1"_qs);
        EXPECT_EQ(w.C_Pnl_Sts->text(), u"사 용 가 능"_qs);
        w.C_Pmi_DirViewClick();
        EXPECT_GT(w.C_Stg_Dir->rowCount(), 13);
        QApplication::processEvents();
        ExpectReadable(&w);
        SaveShot(w.grab(), u"sysproj.png"_qs);
        w.SetCurPos(w.Tree().FindByName("소분류"));
        EXPECT_EQ(w.C_Stg_ProjName->item(0, 0)->text(), u"P1"_qs);
        // A command of a later run says so in the window.
        w.actions["C_Pmi_DummyClick"]->trigger();
        EXPECT_EQ(w.C_Lbl_Notice->text(), u"휴지통 보기: 준비 중인 기능입니다."_qs);
        w.close();
    }
    EXPECT_EQ(vyn::Trim(vyn::ProjSlot(1)->Code), "P1");
    EXPECT_TRUE(vyn::ProjSlot(1)->Active);
}

TEST_F(ProjectsGuiTest, RegistrationDialogMakesAProjectThatOpensInSlotOne) {
    vyn::TFm_SysProj w;
    w.show();
    w.SetCurPos(w.Tree().FindByName("소분류"));
    // The dialog answers as a user would: code and folder typed, 확인.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<vyn::TFM_ProjectAdd*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        seen = true;
        EXPECT_EQ(dlg->windowTitle(), u"프로젝트등록"_qs);
        ExpectReadable(dlg);
        // A folder of its own is offered, and follows the code as it is typed.
        EXPECT_EQ(dlg->C_Edt_ProjPath->text(), u".\\DATA\\PROJ1"_qs);
        SaveShot(dlg->grab(), u"projectadd.png"_qs);
        for (QChar c : u"new1"_qs) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(dlg->C_Edt_ProjCode, &key);
        }
        EXPECT_EQ(dlg->C_Edt_ProjCode->text(), u"NEW1"_qs);
        EXPECT_EQ(dlg->C_Edt_ProjPath->text(), u".\\DATA\\NEW1"_qs);
        SaveShot(dlg->grab(), u"projectadd-typed.png"_qs);
        dlg->C_Edt_ProjDes->setText(u"새 공사"_qs);
        dlg->C_Bbt_Ok->click();
    });
    w.C_Pmi_AddClick();
    EXPECT_TRUE(seen);
    const int node = w.Tree().FindByName("NEW1");
    ASSERT_GE(node, 0);
    EXPECT_EQ(w.Tree().Node(node).level, vyn::LevelProject);
    w.SetCurPos(node);
    QTest::keyClick(w.C_Trv_Proj, Qt::Key_Return); // as a double click: slot 1, manager closed
    EXPECT_EQ(vyn::Trim(vyn::ProjSlot(1)->Code), "NEW1");
    EXPECT_TRUE(vyn::ProjSlot(1)->Active);
    EXPECT_EQ(vyn::Trim(vyn::ProjSlot(1)->Des), "새 공사");
}

// Without a window manager a window stays where the program puts it: the
// manager opens centred on the screen, not at its corner over the main
// window's rows, and a saved place off the screen is brought back.
TEST_F(ProjectsGuiTest, ManagerOpensWholeOnTheScreen) {
    auto check = [](const char* what) {
        SCOPED_TRACE(what);
        vyn::TFm_SysProj w;
        w.show();
        const QRect area = w.screen()->availableGeometry();
        EXPECT_TRUE(area.contains(w.frameGeometry()))
            << w.frameGeometry().x() << "," << w.frameGeometry().y();
        return w.frameGeometry().center() - area.center();
    };
    const QPoint off = check("nothing saved");
    EXPECT_LE(std::abs(off.x()), 20);
    EXPECT_LE(std::abs(off.y()), 20);
    vyn::WriteManagerGeometry({-400, -300, 500, 700, 300});
    check("saved above and left of the screen");
}

TEST_F(ProjectsGuiTest, EscapeClosesTheManagerAndReopensTheSlots) {
    AddProject("P1");
    ASSERT_TRUE(vyn::SetProject(1, "P1"));
    QTimer::singleShot(0, [] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &esc);
    });
    vyn::OpenProjectManager(nullptr);
    EXPECT_EQ(vyn::Trim(vyn::ProjSlot(1)->Code), "P1");
    EXPECT_TRUE(vyn::ProjSlot(1)->Active);
    EXPECT_TRUE(fs::exists(vyn::WorkDir() / "ProjNode.ini"));
}

// The commands follow the level of the node; the tree comes back as it was
// left; registering on a major category opens a new category's caption.
TEST_F(ProjectsGuiTest, CommandsByLevelAndTheTreeAsLeft) {
    AddProject("P1");
    AddTreeRow("소분류", 10, "P1");
    {
        vyn::TFm_SysProj w;
        w.show();
        struct Case {
            const char* node;
            QString add, del, mod;
            bool project, minorOrProject;
        };
        const Case cases[] = {
            {"전체\\", u"분류항목 등록"_qs, u"분류항목 삭제"_qs, u"분류항목 수정"_qs, false, false},
            {"대분류", u"분류항목 등록"_qs, u"분류항목 삭제"_qs, u"분류항목 수정"_qs, false, false},
            {"소분류", u"프로젝트 등록..."_qs, u"분류항목 삭제"_qs, u"분류항목 수정"_qs, false,
             true},
            {"P1", u"프로젝트 등록..."_qs, u"프로젝트 삭제..."_qs, u"프로젝트 수정..."_qs, true,
             true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.node);
            w.SetCurPos(w.Tree().FindByName(c.node));
            EXPECT_EQ(w.actions["C_Pmi_AddClick"]->text(), c.add);
            EXPECT_EQ(w.actions["C_Pmi_DelClick"]->text(), c.del);
            EXPECT_EQ(w.actions["C_Pmi_ModClick"]->text(), c.mod);
            EXPECT_TRUE(w.actions["C_Pmi_ModClick"]->isEnabled());
            EXPECT_EQ(w.actions["C_Pmi_PrjSelectClick"]->isEnabled(), c.project);
            EXPECT_EQ(w.actions["C_Pmi_AddSaveClick"]->isEnabled(), c.project);
            EXPECT_EQ(w.actions["C_Pmi_ExtracClick"]->isEnabled(), c.minorOrProject);
            EXPECT_EQ(w.actions["SGS"]->isEnabled(), c.minorOrProject);
        }
        // F6 on a major category: "default1" first under it, its caption open.
        w.SetCurPos(w.Tree().FindByName("대분류"));
        w.C_Pmi_AddClick();
        const int made = w.Tree().FindByName("default1");
        ASSERT_GE(made, 0);
        EXPECT_EQ(w.CurrentNode(), made);
        EXPECT_TRUE(w.C_Trv_Proj->Editing());
        for (QLineEdit* e : w.C_Trv_Proj->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) QTest::keyClick(e, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(w.C_Trv_Proj->Editing());
        // Left with 대분류 folded and 토목 current.
        w.SetCurPos(w.Tree().FindByName("대분류"));
        w.C_Trv_Proj->currentItem()->setExpanded(false);
        w.SetCurPos(w.Tree().FindByName("토목"));
        w.close();
    }
    vyn::TFm_SysProj again;
    EXPECT_EQ(again.CurrentNode(), again.Tree().FindByName("토목"));
    EXPECT_EQ(again.LoadNodeINI(), again.Tree().FindByName("토목"));
    again.SetCurPos(again.Tree().FindByName("대분류"));
    EXPECT_FALSE(again.C_Trv_Proj->currentItem()->isExpanded());
    again.SetCurPos(again.Tree().FindByName("소분류"));
    EXPECT_TRUE(again.C_Trv_Proj->currentItem()->isExpanded()); // no key: expanded
}

TEST_F(ProjectsGuiTest, CategoryRenamedInPlace) {
    vyn::TFm_SysProj w;
    w.show();
    // Typed into the caption's editor and committed with Enter.
    auto rename = [&](const char* node, const QString& text) {
        w.SetCurPos(w.Tree().FindByName(node));
        w.C_Trv_Proj->editItem(w.C_Trv_Proj->currentItem(), 0);
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : w.C_Trv_Proj->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        ASSERT_NE(editor, nullptr) << node;
        EXPECT_TRUE(w.RenameAllowed);
        editor->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        for (int i = 0; i < 3; ++i) // the commit, then the tree built again
            QApplication::processEvents();
        EXPECT_FALSE(w.RenameAllowed);
    };
    rename("소분류", u"교량"_qs);
    EXPECT_GE(w.Tree().FindByName("교량", vyn::LevelMinor), 0);
    EXPECT_EQ(w.CurrentNode(), w.Tree().FindByName("교량"));
    EXPECT_TRUE(w.C_Trv_Proj->currentItem()->isExpanded());
    EXPECT_EQ(w.EditOldName, "교량");
    EXPECT_TRUE(msgs.texts().empty());
    rename("교량", u"토목"_qs); // a name in use: refused, the caption comes back
    ASSERT_FALSE(msgs.texts().empty());
    EXPECT_EQ(msgs.texts().back(), "동일한 코드가 존재합니다.");
    EXPECT_GE(w.Tree().FindByName("교량", vyn::LevelMinor), 0);
    const int node = w.Tree().FindByName("교량");
    EXPECT_EQ(w.C_Trv_Proj->currentItem()->text(0), u"교량"_qs);
    EXPECT_EQ(w.CurrentNode(), node);
    // A caption changed without an allowed edit comes back as it was.
    const size_t shown = msgs.texts().size();
    w.C_Trv_Proj->currentItem()->setText(0, u"하천"_qs);
    QApplication::processEvents();
    EXPECT_EQ(w.C_Trv_Proj->currentItem()->text(0), u"교량"_qs);
    EXPECT_LT(w.Tree().FindByName("하천"), 0);
    EXPECT_EQ(msgs.texts().size(), shown);
    // The root's caption is not edited at all.
    w.SetCurPos(0);
    w.C_Trv_Proj->editItem(w.C_Trv_Proj->currentItem(), 0);
    EXPECT_FALSE(w.RenameAllowed);
}

TEST_F(ProjectsGuiTest, FolderDialogChoosesAndMakesFolders) {
    fs::create_directories(home.path() / "DATA" / "AB");
    vyn::TFM_ProjDir d(nullptr, ".\\DATA");
    d.show();
    EXPECT_TRUE(d.CreateNewDir(u"B"_qs));
    EXPECT_TRUE(fs::is_directory(home.path() / "DATA" / "B"));
    EXPECT_FALSE(d.CreateNewDir(u"B"_qs)); // exists already: the folder and why
    const std::string told = msgs.texts().back();
    EXPECT_TRUE(told.starts_with("경로를 생성할 수 없습니다.\r")) << told;
    EXPECT_NE(told.find("B\r"), std::string::npos) << told;
    EXPECT_TRUE(told.ends_with("\r" + vyn::FileWriteReason(home.path() / "DATA" / "B", EEXIST)))
        << told;
    EXPECT_FALSE(d.CreateNewDir(u"../X"_qs)); // not in the folder: the message alone
    EXPECT_EQ(msgs.texts().back(), "경로를 생성할 수 없습니다.");
    d.OpenFolder(home.path() / "DATA" / "AB");
    d.c_bbt_ok->click();
    EXPECT_EQ(d.ChosenDir, ".\\DATA\\AB");
    SaveShot(d.grab(), u"projdir.png"_qs);
}

// The folder window walked as a user walks it (made on the stack, it never
// frees itself): Enter moves on from the drive list; in the new folder's
// name it makes the folder, hides the panel and gives the keys back to the
// folder list; the paste keys with an empty clipboard change nothing; every
// control, item and header clicked, right-clicked and double-clicked.
TEST_F(ProjectsGuiTest, FolderDialogWalk) {
    vyn::InstallPasteGuard(*qApp);
    fs::create_directories(home.path() / "DATA" / "AB");
    vyn::TFM_ProjDir d(nullptr, ".\\DATA");
    d.show();
    QApplication::setActiveWindow(&d);
    QApplication::processEvents();
    EXPECT_FALSE(d.testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(ExpectEnterMovesOn(&d).size(), 1u); // the drive list

    d.show();
    d.OpenFolder(home.path() / "DATA");
    d.ShowNewDir();
    SaveShot(d.grab(), u"projdir_newdir.png"_qs);
    EXPECT_EQ(CheckEmptyPasteChangesNothing(&d), 2); // the folder list and the name
    d.C_Edt_Dir->setFocus();
    d.C_Edt_Dir->insert(u"새폴더"_qs); // as the input method gives it
    QTest::keyClick(d.C_Edt_Dir, Qt::Key_Return);
    EXPECT_TRUE(fs::is_directory(home.path() / "DATA" / u8"새폴더"));
    EXPECT_TRUE(d.C_Pnl_NewDir->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), d.C_Dlb_ProjDir);
    EXPECT_TRUE(d.isVisible());

    WalkEveryWay(&d);
}

// Keys of the registration dialog: Enter after the folder goes on to the
// name, past the "..." button; Esc asks before it throws typed work away;
// the chooser never hands back the program folder itself.
TEST_F(ProjectsGuiTest, RegistrationKeysKeepTheTypedWork) {
    vyn::TFM_ProjectAdd dlg;
    ASSERT_TRUE(dlg.Logic().SetProjMode("INSERT", {}, ""));
    dlg.Prepare();
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    dlg.C_Edt_ProjPath->setFocus();
    QTest::keyClick(dlg.C_Edt_ProjPath, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dlg.C_Edt_ProjDes);
    QTest::keyClick(dlg.C_Edt_ProjDes, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), dlg.C_Edt_ProjPath);
    // Enter in the material-DB field opens its settings and then moves on,
    // so the next Enter does not open them again.
    QTimer::singleShot(0, [&dlg] {
        if (QWidget* m = QApplication::activeModalWidget()) m->close();
        QApplication::setActiveWindow(&dlg); // as the window system gives it back
    });
    dlg.C_Edt_Madb->setFocus();
    QTest::keyClick(dlg.C_Edt_Madb, Qt::Key_Return);
    EXPECT_EQ(dlg.focusWidget(), dlg.C_Edt_Ladb);
    // Tab leaves the memo (for 확인) instead of typing a tab into it.
    dlg.C_Mem_ProjMemo->setFocus();
    QTest::keyClick(dlg.C_Mem_ProjMemo, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), dlg.C_Mem_ProjMemo);
    EXPECT_TRUE(dlg.C_Mem_ProjMemo->toPlainText().isEmpty());

    QTest::keyClicks(dlg.C_Edt_ProjDes, "A");
    QTest::keyClick(dlg.C_Edt_ProjDes, Qt::Key_Escape); // answered by its default, 아니오
    ASSERT_FALSE(msgs.texts().empty());
    EXPECT_EQ(msgs.texts().back(), "입력한 내용이 있습니다. 저장하지 않고 닫겠습니까?");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.C_Edt_ProjDes->text(), u"A"_qs);
    msgs.QueueAnswer(vyn::MsgButton::Yes);
    QTest::keyClick(dlg.C_Mem_ProjMemo, Qt::Key_Escape); // from the memo too
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.Logic().ProjAddDone);

    vyn::TFM_ProjDir chooser(nullptr, ".");
    chooser.show();
    chooser.OpenFolder(vyn::ProgramDir());
    chooser.c_bbt_ok->click();
    EXPECT_TRUE(chooser.ChosenDir.empty());
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_EQ(msgs.texts().back(), "[.] 디렉토리에는 등록할 수 없습니다.");
}

// The discard question of the registration dialog answered Yes: the dialog
// goes and the keys are the tree's again, where they were before.
TEST_F(ProjectsGuiTest, FocusComesBackAfterTheRegistrationIsDiscarded) {
    vyn::TFm_SysProj w;
    w.show();
    QApplication::setActiveWindow(&w);
    w.SetCurPos(w.Tree().FindByName("소분류"));
    w.C_Trv_Proj->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), w.C_Trv_Proj);
    bool asked = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<vyn::TFM_ProjectAdd*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        QApplication::setActiveWindow(dlg);
        QTest::keyClicks(dlg->C_Edt_ProjDes, "A");
        msgs.QueueAnswer(vyn::MsgButton::Yes);
        QTest::keyClick(dlg->C_Edt_ProjDes, Qt::Key_Escape);
        asked = !msgs.texts().empty();
    });
    w.C_Pmi_AddClick();
    QApplication::processEvents();
    EXPECT_TRUE(asked);
    EXPECT_EQ(QApplication::activeWindow(), &w);
    ASSERT_EQ(QApplication::focusWidget(), w.C_Trv_Proj);
    // The next key reaches the tree: Up moves to the node above.
    const int before = w.CurrentNode();
    QTest::keyClick(w.C_Trv_Proj, Qt::Key_Up);
    EXPECT_NE(w.CurrentNode(), before);
}

// Copy from the manager: the registration dialog, then the kinds and the
// method; the new project holds what was chosen.
TEST_F(ProjectsGuiTest, CopyFromTheManagerAsksTheKindsThenCopies) {
    const ArchiveRunsInstalled runs;
    AddProject("P1");
    AddTreeRow("소분류", 10, "P1");
    const fs::path p1 = home.path() / "DATA" / "P1";
    for (const auto& [file, code] : {std::pair{"NCODE2.DBF", "A01"}, {"MCODE.DBF", "M01"}}) {
        vyn::TVynTable t;
        ASSERT_TRUE(t.OpenTable(p1.string(), file, "CDX"));
        ASSERT_TRUE(vyn::xbase::Done(t.Data().Append()));
        ASSERT_EQ(t.Data().PutString("F_CODE", code), vyn::xbase::Status::Ok);
        ASSERT_TRUE(vyn::xbase::Done(t.Data().Commit()));
    }
    vyn::TFm_SysProj w;
    w.show();
    w.SetCurPos(w.Tree().FindByName("P1"));
    bool optionsSeen = false;
    QTimer::singleShot(0, [&] {
        auto* add = qobject_cast<vyn::TFM_ProjectAdd*>(QApplication::activeModalWidget());
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->windowTitle(), u"프로젝트복사"_qs);
        add->C_Edt_ProjCode->setText(u"P2"_qs);
        add->C_Edt_ProjPath->setText(u".\\DATA\\P2"_qs);
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<vyn::TFM_ProjCopy*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            optionsSeen = true;
            ExpectReadable(d);
            SaveShot(d->grab(), u"projcopy.png"_qs);
            EXPECT_FALSE(d->C_Rbt_Lum->isEnabled()); // every kind: not a bill-only copy
            QCheckBox* kinds[] = {d->C_Ckb_Nae,   d->C_Ckb_Il,     d->C_Ckb_Jajae, d->C_Ckb_Noim,
                                  d->C_Ckb_Kyung, d->C_Ckb_Surang, d->C_Ckb_Jung,  d->c_chk_jisu};
            for (QCheckBox* c : kinds)
                c->click();
            d->C_Bbt_Copy->click();
            EXPECT_EQ(msgs.texts().back(), "적어도 하나는 선택되어져야 합니다.");
            EXPECT_TRUE(d->isVisible());
            d->C_Ckb_Nae->click();
            EXPECT_TRUE(d->C_Rbt_Lum->isEnabled()); // the bill alone
            d->C_Ckb_Jajae->click();
            EXPECT_FALSE(d->C_Rbt_Lum->isEnabled());
            d->c_rbt_checkcopy->click();
            d->C_Bbt_Copy->click();
        });
        add->C_Bbt_Ok->click();
    });
    w.C_Pmi_CopyClick();
    EXPECT_TRUE(optionsSeen);
    ASSERT_GE(w.Tree().FindByName("P2"), 0);
    const fs::path p2 = home.path() / "DATA" / "P2";
    for (const auto& [file, rows] : {std::pair{"NCODE2.DBF", 1u}, {"MCODE.DBF", 1u}}) {
        vyn::TVynTable t;
        ASSERT_TRUE(t.OpenTable(p2.string(), file, "CDX"));
        EXPECT_EQ(t.Data().Count(), rows) << file;
    }
}

TEST_F(ProjectsGuiTest, DeletionAndTrashWindowsAsAUserSeesThem) {
    AddProject("P1");
    vyn::TFM_ProjDel del(nullptr, "P1", home.path() / "DATA" / "P1");
    del.show();
    QApplication::processEvents();
    ExpectReadable(&del);
    SaveShot(del.grab(), u"projdel.png"_qs);
    EXPECT_FALSE(del.kinds[0]->isEnabled());
    del.C_Rbt_Cdata->click();
    for (QCheckBox* c : del.kinds)
        EXPECT_TRUE(c->isEnabled());

    fs::create_directories(vyn::TrashDir());
    for (const char* code : {"OLD1", "교량A"})
        std::ofstream(vyn::TrashEntryPath(code)) << "zip";
    vyn::TFM_ProjRestore trash(nullptr);
    trash.show();
    QApplication::processEvents();
    ExpectReadable(&trash);
    SaveShot(trash.grab(), u"projrestore.png"_qs);
    ASSERT_EQ(trash.C_Lbx_Dummy->count(), 2);
    EXPECT_TRUE(trash.C_Lbx_Dummy->item(0)->text().startsWith(u"OLD1 "_qs));
    // Enter on an entry restores it, as 복구 does.
    trash.C_Lbx_Dummy->setCurrentRow(1);
    QTest::keyClick(trash.C_Lbx_Dummy, Qt::Key_Return);
    EXPECT_TRUE(trash.TrashRestoreFlag);
    EXPECT_EQ(trash.TrashRestoreCode, "교량A");
    trash.C_Lbx_Dummy->setCurrentRow(0);
    trash.C_Spt_RestoreClick();
    EXPECT_TRUE(trash.TrashRestoreFlag);
    EXPECT_EQ(trash.TrashRestoreCode, "OLD1");
}

// Runs `fn` on the modal dialog of type T once it shows.
template <typename T> void WhenModal(std::function<void(T*)> fn, int tries = 200) {
    QTimer::singleShot(10, [fn, tries] {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget()))
            fn(d);
        else if (tries > 0)
            WhenModal<T>(fn, tries - 1);
        else
            ADD_FAILURE() << "no dialog " << T::staticMetaObject.className();
    });
}

// Delete everything into the trash and restore from it, from the manager.
TEST_F(ProjectsGuiTest, DeleteToTheTrashAndRestoreFromTheManager) {
    const ArchiveRunsInstalled runs;
    AddProject("P1");
    AddTreeRow("소분류", 10, "P1");
    const fs::path p1 = home.path() / "DATA" / "P1";
    {
        vyn::TVynTable t;
        ASSERT_TRUE(t.OpenTable(p1.string(), "NCODE2.DBF", "CDX"));
        ASSERT_TRUE(vyn::xbase::Done(t.Data().Append()));
        ASSERT_EQ(t.Data().PutString("F_CODE", "A01"), vyn::xbase::Status::Ok);
        ASSERT_TRUE(vyn::xbase::Done(t.Data().Commit()));
        ASSERT_TRUE(t.OpenTable(p1.string(), "HCODE2.DBF", "CDX"));
        for (const char* code : {"H01", "H02"}) {
            ASSERT_TRUE(vyn::xbase::Done(t.Data().Append()));
            ASSERT_EQ(t.Data().PutString("F_CODE", code), vyn::xbase::Status::Ok);
            ASSERT_TRUE(vyn::xbase::Done(t.Data().Commit()));
        }
    }
    // A calculation has left its counts and date in the register.
    ASSERT_TRUE(vyn::SetProject(1, "P1"));
    vyn::ProjSlot(1)->NoRec = 2;
    vyn::ProjSlot(1)->NoMa = 3;
    vyn::ProjSlot(1)->LastD = "20261213";
    ASSERT_TRUE(vyn::WriteProjInfoToSysProj(*vyn::ProjSlot(1)));
    vyn::TFm_SysProj w;
    w.show();
    w.SetCurPos(w.Tree().FindByName("P1"));
    WhenModal<vyn::TFM_ProjDel>([](vyn::TFM_ProjDel* d) {
        EXPECT_TRUE(d->C_Rbt_all->isChecked());
        d->C_Bbt_OkClick();
    });
    msgs.QueueAnswer(vyn::MsgButton::Yes); // it is open in slot 1: closed first
    w.C_Pmi_DelClick();
    EXPECT_EQ(msgs.texts().back(), "프로젝트가 삭제되었습니다.");
    EXPECT_LT(w.Tree().FindByName("P1"), 0);
    EXPECT_FALSE(fs::exists(p1));
    ASSERT_TRUE(fs::exists(vyn::TrashEntryPath("P1")));

    // The cursor is on the project's category, so the restore runs at once.
    EXPECT_EQ(w.CurrentNode(), w.Tree().FindByName("소분류"));
    WhenModal<vyn::TFM_ProjRestore>([](vyn::TFM_ProjRestore* r) {
        ASSERT_EQ(r->C_Lbx_Dummy->count(), 1);
        WhenModal<vyn::TFM_ProjectAdd>([](vyn::TFM_ProjectAdd* add) {
            EXPECT_EQ(vyn::Trim(vyn::Cp949FromQString(add->C_Edt_ProjCode->text())), "P1");
            add->C_Edt_ProjPath->setText(u".\\DATA\\P1"_qs);
            add->C_Bbt_Ok->click();
        });
        r->C_Spt_RestoreClick();
    });
    w.actions["C_Pmi_DummyClick"]->trigger();
    EXPECT_GE(w.Tree().FindByName("P1"), 0);
    EXPECT_FALSE(fs::exists(vyn::TrashEntryPath("P1")));
    vyn::TVynTable t;
    ASSERT_TRUE(t.OpenTable(p1.string(), "NCODE2.DBF", "CDX"));
    EXPECT_EQ(t.Data().Count(), 1u);
    w.SetCurPos(w.Tree().FindByName("P1"));
    EXPECT_EQ(w.C_Pnl_Sts->text(), u"사 용 가 능"_qs);
    // The register row is back with the counts and the date of the calculation.
    EXPECT_EQ(w.infoEdits["noRec"]->text(), u"2"_qs);
    EXPECT_EQ(w.infoEdits["noMa"]->text(), u"3"_qs);
    EXPECT_EQ(w.infoEdits["lastDate"]->text(), u"2026.12.13"_qs);
    SaveShot(w.grab(), u"sysproj-restored.png"_qs);
}

// F3 on a project whose folder holds a sheet saved under a Hangul name makes
// the copy, the name whole in it.
TEST_F(ProjectsGuiTest, PackCopyOfAFolderWithHangulNamesFromTheManager) {
    const ArchiveRunsInstalled runs;
    AddProject("P1");
    AddTreeRow("소분류", 10, "P1");
    const std::string jib = Cp949(u8"조경집계1.Jib");
    std::ofstream(home.path() / "DATA" / "P1" / vyn::PathFromText(jib)) << "sheet";
    const fs::path copy = home.path() / vyn::PathFromText(Cp949(u8"조경 사본.ZIP"));
    vyn::TFm_SysProj w;
    w.show();
    w.SetCurPos(w.Tree().FindByName("P1"));
    msgs.QueuePath(copy);
    QApplication::setActiveWindow(&w);
    w.C_Trv_Proj->setFocus();
    QTest::keyClick(w.C_Trv_Proj, Qt::Key_F3);
    ASSERT_FALSE(msgs.texts().empty());
    EXPECT_EQ(msgs.texts().back(), "프로젝트 압축/복사 작업이 끝났습니다.");
    const vyn::ArchiveResult check = vyn::CheckArchive(copy);
    ASSERT_TRUE(check) << check.message;
    EXPECT_NE(std::find(check.files.begin(), check.files.end(), vyn::PathFromText(jib).string()),
              check.files.end());
}

// A project open in a slot is not deleted without a word: the user is told
// its slot and asked; No keeps everything, Yes closes it (it leaves the
// strip before the deletion dialog shows), a cancelled deletion gives the
// slot back, a completed one leaves the other projects to open.
TEST_F(ProjectsGuiTest, DeletingAnOpenProjectClosesItFirst) {
    const ArchiveRunsInstalled runs;
    for (const char* code : {"P1", "P2"}) {
        AddProject(code);
        AddTreeRow("소분류", 10, code);
    }
    ASSERT_TRUE(vyn::SetProject(1, "P1"));
    ASSERT_TRUE(vyn::SetProject(2, "P2"));
    const fs::path p2 = home.path() / "DATA" / "P2";
    auto strip = [](vyn::TFm_SysProj& w) {
        QStringList codes;
        for (QPushButton* b : w.C_Btn_Proj)
            codes << b->text();
        return codes.join(u',');
    };
    {
        vyn::TFm_SysProj w;
        w.show();
        w.SetCurPos(w.Tree().FindByName("P2"));
        const QString question = u"[P2] 프로젝트는 2번 슬롯에 열려 있습니다.\n\n"
                                 u"프로젝트를 닫고 삭제하시겠습니까?"_qs;

        // No (the default): no deletion dialog, the strip as it was.
        bool dialogShown = false;
        QTimer::singleShot(0, [&] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                dialogShown = true;
                m->close();
            }
        });
        w.C_Pmi_DelClick();
        QApplication::processEvents();
        EXPECT_FALSE(dialogShown);
        ASSERT_FALSE(msgs.shown().empty());
        EXPECT_EQ(msgs.shown().back().kind, vyn::MsgKind::Question);
        EXPECT_EQ(vyn::QStringFromCp949(msgs.texts().back()), question);
        EXPECT_EQ(strip(w), u"P1,P2,,,,,"_qs);

        // Yes, then 취소 in the deletion dialog: closed meanwhile, back after.
        msgs.QueueAnswer(vyn::MsgButton::Yes);
        QString whileAsked;
        WhenModal<vyn::TFM_ProjDel>([&](vyn::TFM_ProjDel* d) {
            whileAsked = strip(w);
            SaveShot(w.grab(), u"sysproj-closed-for-deletion.png"_qs);
            d->reject();
        });
        w.C_Pmi_DelClick();
        EXPECT_EQ(whileAsked, u"P1,,,,,,"_qs);
        EXPECT_EQ(strip(w), u"P1,P2,,,,,"_qs);
        EXPECT_TRUE(fs::exists(p2));

        // Yes, and everything deleted: P2 stays out of the strip.
        msgs.QueueAnswer(vyn::MsgButton::Yes);
        WhenModal<vyn::TFM_ProjDel>([&](vyn::TFM_ProjDel* d) {
            for (int s = 1; s <= vyn::ProjSlotCount; ++s)
                EXPECT_FALSE(vyn::ProjSlot(s)->Active) << s; // nothing holds its tables
            d->C_Bbt_OkClick();
        });
        w.C_Pmi_DelClick();
        EXPECT_EQ(msgs.texts().back(), "프로젝트가 삭제되었습니다.");
        EXPECT_FALSE(fs::exists(p2));
        EXPECT_EQ(strip(w), u"P1,,,,,,"_qs);
        w.close();
    }
    EXPECT_EQ(vyn::OpenProjectCount, 1);
    EXPECT_EQ(vyn::Trim(vyn::ProjSlot(1)->Code), "P1");
    EXPECT_TRUE(vyn::ProjSlot(1)->Active);
}

} // namespace
} // namespace vyntest
