// The manager's purge, check and print commands as a user meets them: the
// kind dialog grabbed offscreen, its refusal, and the list and sheet written
// to PDF and read back with pdftotext.

#include <QApplication>
#include <QCheckBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "core/gui/progresswin.h"
#include "platform/gui/qtext.h"
#include "projects/gui/importwin.h"
#include "projects/gui/projcmdwin.h"
#include "projects/gui/sysprojwin.h"
#include "projects/projects_fixture.h"
#include "support/rptpdf.h"
#include "support/shots.h"

namespace vyntest {
namespace {

// Fixture for the manager's commands: it installs them for the length of a test and puts the
// earlier port back afterwards, so tests that follow in the same program do not inherit them.
// Printing goes through Pdf, which answers the dialogs and returns the text page by page.
class ProjCmdGuiTest : public ProjectsTest {
public:
    void SetUp() override {
        ProjectsTest::SetUp();
        saved_ = vyn::CurrentManagerCommandPort();
        vyn::InstallProjectCommands();
    }
    void TearDown() override {
        vyn::SetManagerCommandPort(saved_);
        ProjectsTest::TearDown();
    }
    // Printed where no printer is installed: after a notice, into the PDF
    // file chosen.
    QStringList Pdf(const std::function<bool()>& print, const fs::path& file) {
        // Both answers have to wait before print runs: OK for the question whether to print, the
        // path for the choice of the PDF file.
        msgs.QueueAnswer(vyn::MsgButton::Ok);
        msgs.QueuePath(file);
        EXPECT_TRUE(print());
        EXPECT_EQ(msgs.texts().back(), "설치된 프린터가 없습니다. 보고서를 PDF 파일로 저장합니다.");
        // Kept for a look by eye, as the grabbed windows are.
        const QByteArray shots = qgetenv("VYN_SHOTS");
        std::error_code ec;
        if (!shots.isEmpty())
            fs::copy_file(file, fs::path(shots.toStdString()) / file.filename(),
                          fs::copy_options::overwrite_existing, ec);
        // pdftotext ends a page with a form feed, so two pages split into three pieces with a
        // blank last one. That piece is dropped to make the list's length the number of pages.
        QStringList pages = PdfToText(vyn::QStringFromPath(file)).split(QChar(u'\f'));
        if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
        return pages;
    }

    // The first page lies on its long side.
    static bool Landscape(const fs::path& file) {
        // pdfinfo reports a line such as "Page size: 842 x 595 pts"; the first number is the
        // width, and 842 > 595 gives true. Output without such a line gives false.
        QProcess p;
        p.start(u"pdfinfo"_qs, {vyn::QStringFromPath(file)});
        p.waitForFinished(60000);
        const QString info = QString::fromUtf8(p.readAllStandardOutput());
        const QRegularExpressionMatch m =
            QRegularExpression(u"Page size:\\s+([0-9.]+) x ([0-9.]+)"_qs).match(info);
        return m.hasMatch() && m.captured(1).toDouble() > m.captured(2).toDouble();
    }

private:
    vyn::ManagerCommandPort saved_;
};

TEST_F(ProjCmdGuiTest, KindDialogRefusesNoKindAndGivesTheTicked) {
    vyn::TFm_NotRelation dlg(nullptr);
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.windowTitle(), u"무관자료 삭제"_qs);
    for (QCheckBox* b : {dlg.C_Cbx_Il, dlg.C_Cbx_Jung, dlg.C_Cbx_Lme, dlg.C_Cbx_JLme}) {
        EXPECT_TRUE(b->isChecked());
        EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->text().toStdString();
    }
    SaveShot(dlg.grab(), u"notrelation.png"_qs);
    for (QCheckBox* b : {dlg.C_Cbx_Il, dlg.C_Cbx_Jung, dlg.C_Cbx_Lme, dlg.C_Cbx_JLme})
        b->setChecked(false);
    // OK with nothing ticked gives the message and leaves NotRelationDone false. Once a kind is
    // ticked the same click sets it, and Kinds then holds the ticks as they stand, here Jung
    // without Il and JLme.
    dlg.C_Bbt_OkClick();
    EXPECT_FALSE(dlg.NotRelationDone);
    EXPECT_EQ(msgs.texts().back(), "무관자료삭제 대상을 선택하십시오.");
    dlg.C_Cbx_Jung->setChecked(true);
    dlg.C_Bbt_OkClick();
    EXPECT_TRUE(dlg.NotRelationDone);
    EXPECT_FALSE(dlg.Kinds.Il);
    EXPECT_TRUE(dlg.Kinds.Jung);
    EXPECT_FALSE(dlg.Kinds.JLme);
}

TEST_F(ProjCmdGuiTest, ManagerCommandsRefuseCategoriesAndRunOnProjects) {
    AddProject("P1");
    AddTreeRow("소분류", 10, "P1");
    vyn::TFm_SysProj w;
    w.show();
    w.SetCurPos(w.Tree().FindByName("소분류"));
    // The menu disables these on a category; the commands refuse it too.
    vyn::ManagerTarget category;
    category.level = vyn::LevelMinor;
    category.category = "소분류";
    const vyn::ManagerCommandPort& port = vyn::CurrentManagerCommandPort();
    struct Case {
        const vyn::ManagerCommandPort::Command* command;
        vyn::ManagerTarget target;
        const char* message;
    };
    // The purge refuses an empty target and a category in different words: the first asks for a
    // project to be chosen, the second says that the command works at project level.
    const Case refusals[] = {
        {&port.purge, {}, "프로젝트를 먼저 선택하십시요."},
        {&port.purge, category, "프로젝트 레벨에서만 가능합니다."},
        {&port.check, category, "프로젝트를 선택해 주십시요."},
        {&port.merge, category, "중기프로젝트병합은 프로젝트를 선택해야 합니다."},
    };
    for (const Case& c : refusals) {
        (*c.command)(c.target);
        ASSERT_FALSE(msgs.texts().empty());
        EXPECT_EQ(msgs.texts().back(), c.message);
    }
    w.SetCurPos(w.Tree().FindByName("P1"));
    w.actions["C_Pmi_PrjTestClick"]->trigger();
    EXPECT_EQ(msgs.texts().back(), "정상적인 데이타 입니다.");
    // The purge asks its kinds in its dialog; cancelled, nothing happens.
    bool asked = false;
    // Queued before the trigger, because the modal dialog holds up the code after it: the timer
    // fires inside the dialog's own event loop and rejects it. If no dialog came, asked would
    // still be false at the check.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<vyn::TFm_NotRelation*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        asked = true;
        dlg->reject();
    });
    const size_t before = msgs.texts().size();
    w.actions["C_Pmi_NotRelateDelClick"]->trigger();
    EXPECT_TRUE(asked);
    EXPECT_EQ(msgs.texts().size(), before);
    w.close();
}

// F8 (프로젝트 검사) pressed in the tree: the check shows its progress
// window and says its result; afterwards the tree has the keys again, and
// Down moves on from the checked project.
TEST_F(ProjCmdGuiTest, TheTreeKeepsTheKeysAfterTheCheck) {
    AddProject("P1");
    AddProject("P2");
    AddTreeRow("소분류", 10, "P1");
    AddTreeRow("소분류", 11, "P2");
    // The Qt backend brings up a real progress window, which can take the focus from the tree; the
    // earlier backend is put back at the end.
    vyn::ProgressBackend* const oldProgress = vyn::SetProgressBackend(&vyn::QtProgressBackend());
    vyn::TFm_SysProj w;
    w.show();
    QApplication::setActiveWindow(&w);
    w.SetCurPos(w.Tree().FindByName("P1"));
    w.C_Trv_Proj->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), w.C_Trv_Proj);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    EXPECT_EQ(msgs.texts().back(), "정상적인 데이타 입니다.");
    // Giving the keys back may take queued events that post further ones, so the queue is run
    // three times before the focus is judged.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &w);
    ASSERT_EQ(QApplication::focusWidget(), w.C_Trv_Proj);
    // P2 was added after P1 in the same category, so Down has a node to go to; a changed node
    // proves that the key reached the tree.
    const int before = w.CurrentNode();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_NE(w.CurrentNode(), before);
    w.close();
    vyn::SetProgressBackend(oldProgress);
}

// Each import asks for its data in the one external-data dialog, with the
// filter of its kind; a cancelled choice registers nothing.
TEST_F(ProjCmdGuiTest, ImportsChooseTheirDataUnderOneCaption) {
    vyn::InstallProjectImports();
    AddProject("P1");
    AddTreeRow("소분류", 10, "P1");
    vyn::TFm_SysProj w;
    w.show();
    w.SetCurPos(w.Tree().FindByName("P1"));
    // First the key of the menu action, then the filter as name and pattern in turn, divided by
    // bars. 표준텍스트 offers two such pairs, and its second pattern lists two files with a semicolon
    // between them.
    const std::pair<const char*, const char*> imports[] = {
        {"STMATE", "STMATE 데이타|BDQTY.DBF"},
        {"SGS", "SGS 데이타|*.BIL"},
        {"도로공사", "도로공사 데이타|WORK.TXT"},
        {"조달청 텍스트", "조달청 데이타|GONGJONG.TXT"},
        {"표준텍스트", "표준텍스트 데이타|KSC41.ZIP|구버전 데이타|KSC.LZH;KSC.ZIP"}};
    for (const auto& [item, filter] : imports) {
        SCOPED_TRACE(item);
        msgs.QueuePath(std::nullopt);
        w.actions[item]->trigger();
        ASSERT_FALSE(msgs.chosen().empty());
        EXPECT_EQ(msgs.chosen().back().caption, "외부자료선택");
        EXPECT_EQ(msgs.chosen().back().filter, filter);
    }
    EXPECT_EQ(RegisterRows(), std::vector<std::string>{"P1|.\\DATA\\P1"});
    w.close();
}

TEST_F(ProjCmdGuiTest, ListAndSheetReadBackFromPdf) {
    // Codes P101 to P126, one project more than the 25 that fit on the first page, so that P126
    // must fall on the second. They are registered without AddProject, and the list shows 장소없슴 on
    // the page of P126.
    for (int i = 1; i <= 26; ++i) {
        const std::string code = "P" + std::to_string(100 + i);
        Register(code, ".\\DATA\\" + code, "도로 공사 " + std::to_string(i));
        AddTreeRow("소분류", i * 10, code);
    }
    // P1 lies under another category, so the list of 소분류 keeps its 26 rows; P1 is printed in the
    // list of all projects.
    AddProject("P1");
    AddTreeRow("토목", 10, "P1");
    vyn::xbase::Table& reg = vyn::SysProjTable.Data();
    // The seek makes P1 the current record, and the writes after it go to that one. Its raw values
    // come back formatted: 20261213 as 2026.12.13 and 1234 as 1,234.
    ASSERT_TRUE(vyn::SysProjTable.Engine().SeekExact("P1"));
    ASSERT_EQ(reg.PutString("F_LASTD", "20261213"), vyn::xbase::Status::Ok);
    ASSERT_EQ(reg.PutInteger("F_NOREC", 1234), vyn::xbase::Status::Ok);
    ASSERT_EQ(reg.PutString("F_COMNAME", "한국건설"), vyn::xbase::Status::Ok);
    ASSERT_EQ(reg.WriteMemo("F_MEMO", "첫째 줄\r\n둘째 줄\r\n"), vyn::xbase::Status::Ok);
    ASSERT_TRUE(vyn::xbase::Done(reg.Commit()));

    vyn::ManagerTarget minor;
    minor.level = vyn::LevelMinor;
    minor.category = "소분류";
    const QStringList list = Pdf([&] { return vyn::PrintList0(minor); }, home.path() / "list.pdf");
    ASSERT_EQ(list.size(), 2);
    EXPECT_TRUE(Landscape(home.path() / "list.pdf"));
    EXPECT_TRUE(list[0].contains(u"PROJECT LIST (소분류)"_qs)) << list[0].toStdString();
    EXPECT_TRUE(list[0].contains(u"프 로 젝 트 공 사 명"_qs));
    EXPECT_TRUE(list[0].contains(u"도로 공사 25"_qs));
    EXPECT_FALSE(list[0].contains(u"P126"_qs));
    EXPECT_TRUE(list[1].contains(u"P126"_qs));
    EXPECT_TRUE(list[1].contains(u"장소없슴"_qs));
    // Taken from the front, not the back: the question came first, and the notice about the
    // missing printer followed it.
    EXPECT_EQ(msgs.shown().front().text,
              "선택된 분류에 속한 프로젝트LIST를  인쇄합니다.\n\n진행하시겠습니까?.");

    // A target left at its defaults stands for the root, and the title says 전 체 instead of a
    // category.
    vyn::ManagerTarget root;
    const QStringList all = Pdf([&] { return vyn::PrintList0(root); }, home.path() / "all.pdf");
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(all[0].contains(u"PROJECT LIST (전 체)"_qs));
    EXPECT_TRUE(all[0].contains(u"2026.12.13"_qs));
    EXPECT_TRUE(all[0].contains(u"1,234"_qs));
    EXPECT_TRUE(all[0].contains(u"사용가능"_qs));

    vyn::ManagerTarget project;
    project.level = vyn::LevelProject;
    project.code = "P1";
    const QStringList sheet =
        Pdf([&] { return vyn::PrintList3(project); }, home.path() / "sheet.pdf");
    ASSERT_EQ(sheet.size(), 1);
    EXPECT_FALSE(Landscape(home.path() / "sheet.pdf"));
    for (const char16_t* text :
         {u"◎ 프로젝트명 : Project P1", u"◎ 회 사 명 : 한국건설", u"< 메 모 >", u"첫째 줄",
          u"둘째 줄", u"최종계산일자 : 2026.12.13"})
        EXPECT_TRUE(sheet[0].contains(QString::fromUtf16(text))) << sheet[0].toStdString();

    // Cancel prints nothing.
    msgs.QueueAnswer(vyn::MsgButton::Cancel);
    // Called directly, since Pdf would queue an OK and expect the print to succeed.
    EXPECT_FALSE(vyn::PrintList3(project));
}

} // namespace
} // namespace vyntest
