// The builder window as a user drives it: opened on the shipped template with
// the head item's amounts, a row added through the editor, the error list
// with its jump, and 집계반영 writing the bill and the sheet.

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "calc/projectrows.h"
#include "core/codescheme.h"
#include "core/gui/uihelpers.h"
#include "core/syscom.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "costsummary/directcostline.h"
#include "costsummary/gui/autojibwin.h"
#include "costsummary/jibsheet.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/shots.h"
#include "support/testutil.h"
#include "xbase/settings.h"

using namespace vyn;
using namespace vyntest;

namespace {

class AutoJibWindowTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        InstallButtonEnterKeys(qApp); // as the program does
        xbase::EngineSettings().deleted = true;
        std::filesystem::create_directories(SyscomDir());
        ASSERT_TRUE(CreateSyscomTable(SyscomDir().string(), SyscomTable::JibTemplate));
        Add(TblNCode2, {T("F_CODE", "A001"), T("F_DES", Cp(u8"토공")), N("F_MA", 1000000),
                        N("F_LA", 2000000), N("F_EQ", 500000)});
        Add(TblNCode1, {T("F_CODE", "A001"), N("F_SEQ", 100), T("F_CODE1", "M1")});
        w = std::make_unique<TFm_AutoJib>(p, "A001");
        w->show();
        QApplication::processEvents();
    }
    static QString CellOf(const TFm_AutoJib& win, const char* var, int col) {
        QTableWidget* g = win.Grid();
        for (int r = 0; r < g->rowCount(); ++r)
            if (g->item(r, 2)->text() == var) return g->item(r, col)->text();
        return "?";
    }
    QString Cell(const char* var, int col) { return CellOf(*w, var, col); }
    JibRow& Row(const char* var) {
        for (JibRow& r : w->Sheet().rows)
            if (r.var == var) return r;
        throw std::runtime_error(var);
    }
    std::vector<std::string> BillLines() {
        std::vector<std::string> out;
        TVynTable& t = p.Table(TblNCode1);
        t.SetOrder(0);
        for (t.GoTop(); !t.Eof(); t.Skip(1)) {
            std::string memo;
            EXPECT_EQ(t.Data().ReadMemo("F_MEMO", memo), xbase::Status::Ok);
            out.push_back(std::to_string(t.Data().GetInteger("F_SEQ")) + "|" + memo);
        }
        return out;
    }
    // The builder opened again as the cost-summary window opens it: the
    // preparation (its question answered with `answer` when it asks), then
    // the window on what it found.
    std::unique_ptr<TFm_AutoJib> Reopen(std::optional<MsgButton> answer) {
        if (answer) msgs.QueueAnswer(*answer);
        JibPreparation prep;
        EXPECT_TRUE(PrepareAutoJib(p, prep));
        EXPECT_EQ(prep.earlier.Empty(), !answer);
        auto again = std::make_unique<TFm_AutoJib>(p, "A001");
        again->TakeEarlier(prep);
        again->show();
        QApplication::processEvents();
        return again;
    }
    TempDir home;
    ScopedEnv env{"VYN_HOME", home.str()};
    ScriptedMessages msgs;
    std::unique_ptr<TFm_AutoJib> w;
};

TEST_F(AutoJibWindowTest, OpensOnTheTemplateWithTheHeadAmounts) {
    SaveShot(w->grab(), "autojib.png");
    EXPECT_EQ(Cell("A01", 7), "1,000,000");
    EXPECT_EQ(Cell("ABC", 7), "3,500,000");
    EXPECT_EQ(Cell("D01", 7), "210,000");
    EXPECT_EQ(Cell("D05", 8), "100");
    EXPECT_EQ(w->Grid()->rowCount(), int(w->Sheet().rows.size()) + 1); // the blank last row
    EXPECT_FALSE(w->ErrorList()->isVisible());
    EXPECT_EQ(CurrentAutoJib(), &w->Sheet()); // for the cost statement while open
    w.reset();
    EXPECT_EQ(CurrentAutoJib(), nullptr);
}

TEST_F(AutoJibWindowTest, CaptionNamesTheItemAndSheetsGoToTheProjectFolder) {
    EXPECT_EQ(Cp949FromQString(w->windowTitle()), "총괄 집계장 자동 작성 - [A001] 토공");
    const std::filesystem::path saved = dir.path() / "plan";
    msgs.QueuePath(saved);
    w->SaveSheetAs();
    msgs.QueuePath(std::nullopt);
    w->OpenSheet();
    ASSERT_EQ(msgs.chosen().size(), 2u);
    EXPECT_EQ(msgs.chosen()[0].folder, std::filesystem::path(p.ProjPath));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "plan.Jib"));
    EXPECT_EQ(msgs.chosen()[1].folder, dir.path()); // the sheet's folder from now on
}

// A name that is the extension alone is refused and the chooser opens again
// on the same folder; the Hangul name chosen then is the file written.
TEST_F(AutoJibWindowTest, SaveAsRefusesANameWithoutStem) {
    msgs.QueuePath(dir.path() / ".jib");
    msgs.QueuePath(dir.path() / std::filesystem::path(u8"공사비"));
    w->SaveSheetAs();
    ASSERT_EQ(msgs.chosen().size(), 2u);
    EXPECT_EQ(msgs.chosen()[1].folder, dir.path());
    EXPECT_EQ(msgs.texts(),
              std::vector<std::string>{
                  "화일 이름이 없습니다.\r확장자(.Jib) 앞에 화일 이름을 입력하십시오."});
    EXPECT_FALSE(std::filesystem::exists(dir.path() / ".jib"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / std::filesystem::path(u8"공사비.Jib")));
}

// The pop-up offers what the current row allows; Ctrl+Insert inserts above
// the row, and Enter in the row editor moves on field by field to OK.
TEST_F(AutoJibWindowTest, PopupByRowAndInsertAbove) {
    auto texts = [&](int row) {
        w->Grid()->setCurrentCell(row, 1);
        std::vector<std::string> out;
        for (QAction* a : w->Popup()->actions())
            if (!a->isSeparator())
                out.push_back(Cp949FromQString(a->text()) + (a->isEnabled() ? "" : " (off)"));
        return out;
    };
    auto rowOf = [&](const char* var) {
        for (int r = 0; r < int(w->Sheet().rows.size()); ++r)
            if (w->Sheet().rows[r].var == var) return r;
        return -1;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(texts(rowOf("B")), (V{"하위 비목 삽입", "계산"}));
    EXPECT_EQ(texts(rowOf("B01")),
              (V{"현재 행 위에 비목 삽입", "현재 행 아래에 비목 삽입", "삭제", "수정", "계산"}));
    EXPECT_EQ(texts(rowOf("ABC")),
              (V{"현재 행 위에 비목 삽입 (off)", "현재 행 아래에 비목 삽입 (off)", "삭제 (off)",
                 "수정 (off)", "계산"}));
    EXPECT_EQ(texts(int(w->Sheet().rows.size())), (V{"현재 행에 비목 삽입", "계산"}));

    const int b01 = rowOf("B01");
    w->Grid()->setCurrentCell(b01, 1);
    w->Grid()->setFocus();
    std::vector<std::string> focusPath;
    QTimer::singleShot(0, [&] {
        auto* editor = dynamic_cast<Tfm_AutoJibInput*>(QApplication::activeModalWidget());
        if (!editor) return;
        QApplication::setActiveWindow(editor);
        auto* name = editor->findChildren<QLineEdit*>().value(0);
        name->setFocus();
        name->setText(QString::fromUtf16(u"안전점검비"));
        SaveShot(editor->grab(), "autojib_insert_above.png");
        for (int i = 0; i < 6 && editor->focusWidget(); ++i) {
            focusPath.push_back(editor->focusWidget()->metaObject()->className());
            QTest::keyClick(editor->focusWidget(), Qt::Key_Return);
        }
        EXPECT_TRUE(editor->isVisible()); // Enter never closed it
        editor->accept();
    });
    QTest::keyClick(w->Grid(), Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(focusPath, (std::vector<std::string>{"QLineEdit", "QComboBox", "QLineEdit",
                                                   "QLineEdit", "QLineEdit", "QLineEdit"}));
    EXPECT_EQ(w->Sheet().rows[size_t(b01)].name, "          안전점검비");
    EXPECT_EQ(w->Sheet().rows[size_t(b01) + 1].var, "B01");
    EXPECT_EQ(w->Grid()->currentRow(), b01);
}

TEST_F(AutoJibWindowTest, RowEditorLoadsTheRowAndOffersStatutoryRates) {
    Tfm_AutoJibInput editor(w.get());
    editor.Load(w->Sheet().RowInput(9),
                QString::fromUtf16(u"총괄 집계장 자동 작성 - [ C03 수정 ]"));
    EXPECT_TRUE(editor.RateButton()->isHidden());
    editor.SetRateKind(1); // 고용보험료
    editor.show();
    QApplication::processEvents();
    SaveShot(editor.grab(), "autojib_input.png");
    EXPECT_TRUE(editor.RateButton()->isVisible());
    EXPECT_EQ(Cp949FromQString(editor.windowTitle()), "총괄 집계장 자동 작성 - [ C03 수정 ]");
    EXPECT_EQ(editor.Result().name, "고용보험료");
    EXPECT_EQ(editor.Result().formula, "B");
}

// With the "..." button shown, Enter walks the fields down from the name to
// 확인 and never climbs back to the button; Tab still reaches it beside the
// rate.
TEST_F(AutoJibWindowTest, RowEditorEnterGoesDownPastTheRateButton) {
    Tfm_AutoJibInput editor(w.get());
    editor.Load(w->Sheet().RowInput(9),
                QString::fromUtf16(u"총괄 집계장 자동 작성 - [ C03 수정 ]"));
    editor.SetRateKind(1);
    editor.show();
    QApplication::setActiveWindow(&editor);
    auto* name = editor.findChildren<QLineEdit*>().value(0);
    name->setFocus();
    std::vector<QWidget*> path;
    for (int i = 0; i < 7; ++i) {
        path.push_back(QApplication::focusWidget());
        if (qobject_cast<QPushButton*>(path.back())) break;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    ASSERT_EQ(path.size(), 7u);
    EXPECT_EQ(path[5], editor.AmountField());
    auto* ok = qobject_cast<QPushButton*>(path[6]);
    ASSERT_NE(ok, nullptr) << "Enter from 금액 went to " << path[6]->metaObject()->className();
    EXPECT_EQ(Cp949FromQString(ok->text()), "확  인");
    EXPECT_EQ(std::count(path.begin(), path.end(), editor.RateButton()), 0);
    EXPECT_TRUE(editor.isVisible());
    path[3]->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), editor.RateButton());
}

// 확인 with a rate or amount that is no number or does not fit the field it
// is kept in: the grids' message, and the editor stays with the text typed
// and the keyboard in that field. With no formula (금액복사 enabled) Enter
// from 금액 still goes on to 확인, and the number at the limit is taken.
TEST_F(AutoJibWindowTest, RowEditorRefusesABadOrTooWideNumber) {
    Tfm_AutoJibInput editor(w.get());
    editor.Load(w->Sheet().RowInput(2),
                QString::fromUtf16(u"총괄 집계장 자동 작성 - [ A02 수정 ]"));
    editor.show();
    QApplication::setActiveWindow(&editor);
    const QList<QLineEdit*> fields = editor.findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 5); // name, formula, rate, additional amount, amount
    ASSERT_EQ(fields[4], editor.AmountField());
    QPushButton* ok = nullptr;
    for (QPushButton* b : editor.findChildren<QPushButton*>())
        if (Cp949FromQString(b->text()) == "확  인") ok = b;
    ASSERT_NE(ok, nullptr);
    const std::string wide = "\r숫자가 필드 폭을 넘습니다.";
    const struct {
        int field;
        const char* typed;
        std::string message;
    } cases[] = {
        {2, "12a5", "입력[12a5]이 잘못되어 습니다."},
        {2, "1234567890", "입력[1234567890]이 잘못되어 습니다." + wide},
        {3, "99999999999999999999", "입력[99999999999999999999]이 잘못되어 습니다." + wide},
        {4, "1,000,000,000,000", "입력[1,000,000,000,000]이 잘못되어 습니다." + wide},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit* field = fields[c.field];
        field->setText(QString::fromUtf8(c.typed));
        ok->setFocus();
        QTest::mouseClick(ok, Qt::LeftButton);
        ASSERT_FALSE(msgs.texts().empty());
        EXPECT_EQ(msgs.texts().back(), c.message);
        EXPECT_TRUE(editor.isVisible());
        EXPECT_NE(editor.result(), QDialog::Accepted);
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(field->text(), QString::fromUtf8(c.typed));
        field->clear();
    }
    const size_t refused = msgs.texts().size();
    fields[4]->setText(QStringLiteral("999,999,999,999"));
    fields[0]->setFocus();
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), ok);
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_EQ(msgs.texts().size(), refused);
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(editor.Result().amount, 999999999999);
}

TEST_F(AutoJibWindowTest, BadFormulaListsTheErrorAndJumps) {
    w->Sheet().rows[5].formula = "B01*0.1"; // 간접노무비
    w->Calculate();
    ASSERT_TRUE(w->ErrorList()->isVisible());
    SaveShot(w->ErrorList()->grab(), "autojib_errors.png");
    auto* list = w->ErrorList()->findChild<QListWidget*>();
    ASSERT_EQ(list->count(), 2);
    emit list->itemDoubleClicked(list->item(0));
    EXPECT_EQ(w->Grid()->currentRow(), 5);
    // Applying with messages stops with the list; nothing is written.
    w->Apply();
    EXPECT_FALSE(w->Applied());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(AutoJibWindowTest, ErrorListPrintsToPdf) {
    w->Sheet().rows[5].formula = "B01*0.1";
    w->Calculate();
    auto* list = w->ErrorList()->findChild<QListWidget*>();
    ASSERT_EQ(list->count(), 2);
    const auto pdf = home.path() / "err.pdf";
    msgs.QueuePath(pdf);
    w->ErrorList()->PrintList();
    const auto txt = home.path() / "err.txt";
    const std::string cmd = "pdftotext -layout '" + pdf.string() + "' '" + txt.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(txt);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(QString::fromUtf16(u"총괄집계장 자동작성 계산 에러").toStdString()),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(QString::fromUtf16(u"에러 개수 : 2").toStdString()), std::string::npos)
        << text;
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(text.find(list->item(i)->text().simplified().toStdString()), std::string::npos)
            << text;
    EXPECT_NE(text.find("- 1 / 1 -"), std::string::npos) << text;
}

TEST_F(AutoJibWindowTest, ApplyWritesTheBillAndTheSheet) {
    w->Apply();
    EXPECT_TRUE(w->Applied());
    EXPECT_FALSE(w->isVisible());
    TVynTable& sheet = p.Table(TblJCode1);
    int rows = 0;
    for (sheet.GoTop(); !sheet.Eof(); sheet.Skip(1))
        ++rows;
    EXPECT_EQ(rows, 1 + 14); // direct cost and the fourteen untagged items
    TVynTable& bill = p.Table(TblNCode1);
    bill.SetOrder(0);
    bill.GoBottom();
    EXPECT_EQ(bill.Data().GetInteger("F_SEQ"), 100 + 15 * 10);
    EXPECT_EQ(bill.Data().GetTrimmed(bill.Data().FieldIndex("F_TUNIT")), "J");
}

TEST_F(AutoJibWindowTest, ClosingUnappliedAsksFirst) {
    msgs.QueueAnswer(MsgButton::Cancel);
    QApplication::setActiveWindow(w.get());
    QTest::keyClick(w->Grid(), Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(msgs.shown().size(), 1u);
    EXPECT_TRUE(w->isVisible());
    msgs.QueueAnswer(MsgButton::Ok);
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(msgs.shown().back().text, "집계를 반영하지 않겠습니까?");
}

// The menu bar holds the window's commands with their keys; the keys reach
// them from the grid.
TEST_F(AutoJibWindowTest, MenuBarCarriesTheCommandsWithTheirKeys) {
    auto* bar = w->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> menus;
    for (QAction* m : bar->actions()) {
        std::string line = Cp949FromQString(m->text()) + ":";
        for (QAction* a : m->menu()->actions())
            if (!a->isSeparator())
                line +=
                    " " + Cp949FromQString(a->text()) +
                    (a->shortcut().isEmpty() ? ""
                                             : "(" + a->shortcut().toString().toStdString() + ")");
        menus.push_back(line);
    }
    EXPECT_EQ(menus,
              (std::vector<std::string>{"화일: 새 집계장(Alt+N) 불러오기(Alt+O) 저장하기(Alt+S) "
                                        "다른이름으로 저장하기(Alt+V) 종료(Alt+X)",
                                        "기능: 금액계산(F3) 제경비율(%) 금액조정 집계반영",
                                        "보고서: 공사원가계산서"}));
    QApplication::setActiveWindow(w.get());
    Row("A01").amount = "1";
    QTest::keyClick(w->Grid(), Qt::Key_F3);
    EXPECT_EQ(Cell("ABC", 7), "2,500,001");
    QTest::keyClick(w->Grid(), Qt::Key_N, Qt::AltModifier); // the template again
    EXPECT_EQ(Cell("ABC", 7), "3,500,000");
    EXPECT_TRUE(msgs.shown().empty());
}

// Names, marks, formulas and figures are drawn upper-cased; the sheet keeps
// what was typed, the variable column is drawn as it is.
TEST_F(AutoJibWindowTest, CellsAreDrawnUpperCased) {
    Row("D04").name = "vat";
    Row("D04").formula = "d03";
    w->Calculate();
    EXPECT_EQ(Cell("D04", 1), "VAT");
    EXPECT_EQ(Cell("D04", 4), "D03");
    EXPECT_EQ(Row("D04").formula, "d03");
    EXPECT_EQ(Cell("D04", 7), "411,650"); // d03 computed as D03
}

// Opened again after an application: No keeps it in the bill, Yes takes it
// out; either way the sheet shows what was applied, and closing after Yes
// says the bill stays without it.
TEST_F(AutoJibWindowTest, ReopenedAfterAnApplicationShowsWhatWasApplied) {
    Row("C02").rate = "3.56"; // 산재보험료, as the wizard would give it
    Row("C04").rate = "1.86"; // 안전관리비 with its base amount
    Row("C04").add = "5,349,000";
    Row("A02").amount = "700,000"; // typed
    w->Calculate();
    const QString total = Cell("D05", 7);
    w->Apply();
    ASSERT_TRUE(w->Applied());
    // The bill's calculation puts the item's own amounts on its direct-cost line.
    SetDirectCostLine(p, 1000000, 2000000, 500000);
    const std::vector<std::string> bill = BillLines();
    for (const MsgButton answer : {MsgButton::No, MsgButton::Yes}) {
        SCOPED_TRACE(int(answer));
        const auto reopened = Reopen(answer);
        TFm_AutoJib& again = *reopened;
        SaveShot(again.grab(),
                 answer == MsgButton::No ? "autojib_reopen_keep.png" : "autojib_reopen_goon.png");
        EXPECT_EQ(CellOf(again, "C02", 5), "3.56");
        EXPECT_EQ(CellOf(again, "C04", 6), "5,349,000");
        EXPECT_EQ(CellOf(again, "A02", 7), "700,000");
        EXPECT_EQ(CellOf(again, "D05", 7), total);
        msgs.QueueAnswer(MsgButton::Ok);
        again.close();
        const std::string asked = msgs.shown().back().text;
        EXPECT_EQ(asked.find("집계를 반영하지 않겠습니까?"), 0u);
        EXPECT_EQ(asked.find("[A001] 토공에 반영되어 있던 집계는 내역서에서 빠진 채로 남습니다.") !=
                      std::string::npos,
                  answer == MsgButton::Yes)
            << asked;
        EXPECT_EQ(BillLines() == bill, answer == MsgButton::No);
    }
}

// Taken out by 예 and closed without applying, the builder opens on the
// template; the applied sheet loaded (Alt+O) brings back the additional
// amount and the typed amount with the rates: the applied total exactly. An
// applied sheet changed since its amounts were saved, or without them, says
// what does not come back. A sheet saved under a name of the user's holds
// rates and formulas only: no amounts are written beside it, a .JAM there is
// neither replaced nor read.
TEST_F(AutoJibWindowTest, AppliedSheetLoadedAfterTheReopenGivesTheAppliedTotal) {
    Row("C04").rate = "1.86";
    Row("C04").add = "5,349,000";
    Row("A02").amount = "700,000";
    w->Calculate();
    const QString total = Cell("D05", 7);
    w->Apply();
    ASSERT_TRUE(w->Applied());
    SetDirectCostLine(p, 1000000, 2000000, 500000);
    {
        const auto second = Reopen(MsgButton::Yes);
        msgs.QueueAnswer(MsgButton::Ok);
        second->close(); // not applied
    }
    const auto reopened = Reopen(std::nullopt);
    TFm_AutoJib& third = *reopened;
    EXPECT_NE(CellOf(third, "D05", 7), total); // the template
    const std::filesystem::path applied = AppliedJibPath(p);
    msgs.QueuePath(applied);
    third.OpenSheet();
    EXPECT_EQ(CellOf(third, "C04", 5), "1.86");
    EXPECT_EQ(CellOf(third, "C04", 6), "5,349,000");
    EXPECT_EQ(CellOf(third, "A02", 7), "700,000");
    EXPECT_EQ(CellOf(third, "D05", 7), total);

    const std::filesystem::path other = dir.path() / "plan.Jib";
    const std::string foreign = "someone else's\r\n";
    WriteBytes(JibAmountsPath(other.string()), foreign);
    msgs.QueuePath(other);
    third.SaveSheetAs();
    ASSERT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(ReadBytes(JibAmountsPath(other.string())), foreign);
    // Even amounts that would fit the file are not read for a sheet of the user's.
    ASSERT_TRUE(SaveAppliedJib(third.Sheet(), other.string()));
    const size_t said = msgs.shown().size();
    msgs.QueuePath(other);
    third.OpenSheet();
    EXPECT_EQ(CellOf(third, "C04", 5), "1.86");
    EXPECT_EQ(CellOf(third, "C04", 6), "");
    EXPECT_EQ(CellOf(third, "A02", 7), "0");
    EXPECT_EQ(msgs.shown().size(), said);

    // The applied sheet changed behind its amounts, or without them: rates
    // only, and said.
    {
        TVynTable t;
        ASSERT_TRUE(
            t.OpenTable(applied.parent_path().string(), applied.filename().string(), "CDX"));
        t.GoTop();
        ASSERT_EQ(t.Data().PutDouble("F_RATE", 2), xbase::Status::Ok);
        ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
    }
    size_t count = said;
    for (const char* want : {"저장된 뒤에 바뀌어 불러오지 않았습니다", "화일(.JAM)이 없어"}) {
        SCOPED_TRACE(want);
        msgs.QueuePath(applied);
        third.OpenSheet();
        EXPECT_EQ(CellOf(third, "C04", 6), "");
        ASSERT_EQ(msgs.shown().size(), ++count);
        EXPECT_NE(msgs.shown().back().text.find(want), std::string::npos);
        std::filesystem::remove(JibAmountsPath(applied.string()));
    }
}

// The amounts cannot be put beside the applied sheet (the rename onto
// APPLIED.JAM refused): the application stands, the sheet and its amounts
// stay as they were and the user is told, with the path and the reason.
TEST_F(AutoJibWindowTest, AppliedSheetThatCannotBeSavedIsSaid) {
    const std::filesystem::path blocked = JibAmountsPath(AppliedJibPath(p));
    std::filesystem::create_directories(blocked / "x");
    Row("C04").add = "5,349,000";
    w->Calculate();
    w->Apply();
    ASSERT_TRUE(w->Applied());
    ASSERT_FALSE(msgs.shown().empty());
    const std::string told = msgs.shown().back().text;
    EXPECT_EQ(told.find(AppliedJibUnsavedText), 0u) << told;
    EXPECT_NE(told.find(PathText(AppliedJibPath(p))), std::string::npos) << told;
    EXPECT_NE(told.find(PathText(blocked) + "\r같은 이름의 폴더가 있습니다."), std::string::npos)
        << told;
    EXPECT_FALSE(std::filesystem::exists(AppliedJibPath(p)));
    for (const auto& e : std::filesystem::directory_iterator(p.ProjPath))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

// Save As under a Hangul name as a new user types it; a sheet that cannot be
// written is said with its path and reason, and the chooser comes back.
TEST_F(AutoJibWindowTest, SaveAsTakesHangulNamesAndAsksAgainAfterAFailure) {
    const std::filesystem::path hangul = dir.path() / u8"조경집계1";
    msgs.QueuePath(hangul);
    w->SaveSheetAs();
    EXPECT_TRUE(msgs.shown().empty()) << msgs.shown().front().text;
    const std::filesystem::path saved = dir.path() / u8"조경집계1.Jib";
    ASSERT_TRUE(std::filesystem::exists(saved));
    const QString rate = Cell("C04", 5);
    Row("C04").rate = "9";
    msgs.QueuePath(saved);
    w->OpenSheet();
    EXPECT_EQ(Cell("C04", 5), rate);
    EXPECT_TRUE(msgs.shown().empty());
    Row("C04").rate = "9";
    w->SaveSheet(); // in place, under the Hangul name
    EXPECT_TRUE(msgs.shown().empty());
    msgs.QueuePath(saved);
    w->OpenSheet();
    EXPECT_EQ(Cell("C04", 5), "9");

    std::filesystem::create_directories(dir.path() / "b.Jib" / "x");
    msgs.QueuePath(dir.path() / "b");
    msgs.QueueAnswer(MsgButton::Yes); // replace what is there
    msgs.QueuePath(dir.path() / "c");
    w->SaveSheetAs();
    ASSERT_EQ(msgs.chosen().size(), 5u);
    EXPECT_EQ(msgs.chosen()[4].folder, dir.path());
    ASSERT_EQ(msgs.shown().size(), 2u);
    const std::string told = msgs.shown()[1].text;
    EXPECT_EQ(told.find("화일을 생성하는 중 에러가 발생하였습니다."), 0u) << told;
    EXPECT_NE(told.find(PathText(dir.path() / "b.Jib")), std::string::npos) << told;
    EXPECT_NE(told.find("같은 이름의 폴더가 있습니다."), std::string::npos) << told;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "c.Jib"));
    EXPECT_EQ(w->Sheet().fileName, "c.Jib");
}

} // namespace
