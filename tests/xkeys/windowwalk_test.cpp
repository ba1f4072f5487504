// The data-entry windows walked under a real X server: the whole program over
// the demo program folder on the test's own virtual X server (xserver.h),
// with and without a window manager, and into each window a burst of keys
// and clicks interleaved (text typed, Enter, Tab, a click on another field
// or button, more text), all at once and 12 ms apart, while the program runs
// and while it is busy. Every text typed is read back from the table it is
// stored in, and the window that had the keyboard before a window opened has
// it back after it closed.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "boq/gui/naepanel.h"
#include "boq/gui/seqsortdlg.h"
#include "calc/projectrows.h"
#include "controls/bytelimitedit.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "core/gui/numedit.h"
#include "core/memorefs.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "costsummary/gui/jibgae.h"
#include "costsummary/gui/jibpanel.h"
#include "mainwindow/wrkmain.h"
#include "panellayer/gui/vynpanel.h"
#include "panellayer/mainglobals.h"
#include "panellayer/workhooks.h"
#include "panellayer/workpanel.h"
#include "platform/cp949.h"
#include "platform/gui/qtext.h"
#include "platform/gui/typeahead.h"
#include "projects/gui/projectaddwin.h"
#include "projects/gui/sysprojwin.h"
#include "quantity/gui/qcodepanel.h"
#include "quantity/gui/sanwindows.h"
#include "reports/framework/gui/rptmain.h"
#include "resources/gui/jlmepanel.h"
#include "resources/gui/jlmewin.h"
#include "support/jiblines.h"
#include "support/testutil.h"
#include "support/wholeprogram.h"
#include "waits.h"
#include "walk.h"
#include "xserver.h"

using namespace vyn;
using namespace vyntest;

namespace {

// ---- the bill, the unit-price analysis and the equipment-cost analysis ----

// One sheet of the bill panel (job 0 the bill, 1 the unit-price analyses,
// 2 the equipment-cost analyses) and the table its lines are stored in.
struct Sheet {
    const char* name;
    int job;
    int lines;
};
constexpr Sheet kSheets[] = {
    {"bill", 0, TblNCode1}, {"analysis", 1, TblHCode1}, {"equipment", 2, TblECode1}};

class SheetWalk : public WindowWalk {
protected:
    // The demo has no equipment-cost analysis: one of two lines.
    void SetUp() override {
        WindowWalk::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        TProjInfo& p = *ProjSlot(1);
        AddRow(p, TblECode2, {T("F_CODE", "E901"), T("F_DES", "EQUIPMENT"), T("F_QUNIT", "HR")});
        for (int seq : {10, 20})
            AddRow(p, TblECode1,
                   {T("F_CODE", "E901"), N("F_SEQ", seq), T("F_DES", "PART"), N("F_QQTY", 1)});
    }
    TNaePanel& Panel() { return *dynamic_cast<TNaePanel*>(main_->CurrentWindow->NaePanel); }
    // The first item of the sheet with two lines or more, expanded, in
    // cell-edit mode; the grid rows of its first two lines.
    bool OpenItem(int& first, int& second) {
        TNaePanel& p = Panel();
        TVynGrid* grid = p.XGrid();
        p.RefreshRows();
        p.CollapseAll();
        for (int row = 1; row <= p.TreeRows(); ++row) {
            const AList& a = p.List()[size_t(row)];
            if (a.Source != "FILE2" || a.ExpandMark != "+") continue;
            grid->SetRow(row);
            p.ExpandItem();
            if (row + 2 <= p.TreeRows() && p.List()[size_t(row + 1)].Source == "FILE1" &&
                p.List()[size_t(row + 2)].Source == "FILE1") {
                first = row + 1;
                second = row + 2;
                if (p.RowSelect()) p.ToggleMode();
                grid->setFocus();
                return true;
            }
            p.CollapseItem();
        }
        return false;
    }
    // The stored line of grid row `row`: name, size and quantity.
    std::string Stored(const Sheet& s, int row) {
        const AList& a = Panel().List()[size_t(row)];
        TVynTable& t = Panel().XA_Vyn()->Table(s.lines);
        if (!t.Go(a.RecNo)) return "(no record " + std::to_string(a.RecNo) + ")";
        return Trim(t.Data().GetString("F_DES")) + "|" + Trim(t.Data().GetString("F_SIZE")) + "|" +
               QString::number(t.Data().GetDouble("F_QQTY"), 'g', 15).toStdString();
    }
    // The `i`th of the fields Stored answers.
    static std::string Field(const std::string& stored, int i) {
        size_t from = 0;
        for (; i > 0; --i)
            from = stored.find('|', from) + 1;
        return stored.substr(from, stored.find('|', from) - from);
    }
    Input ClickCell(BillCol c, int row) {
        TVynGrid* grid = Panel().XGrid();
        return Click(grid->viewport(), grid->CellRect(Panel().GridColOf(c), row).center());
    }
};

// Into two lines of an item, Enter moving to the next column: a click on
// the first line's name, its name, Enter, its size, Enter, its quantity,
// Enter; a click on the second line's name and the same. (Tab moves to the
// next project there, and Enter on a cell not being edited opens it.) Enter moving to the next row:
// a click on the first line's name, both names with Enter behind each, a click on the first line's
// quantity, both quantities the same way. Each text is stored in its own field and line.
TEST_P(SheetWalk, NamesSizesAndQuantitiesTypedIntoTwoLinesAreStored) {
    int n = 0;
    for (const Sheet& sheet : kSheets)
        for (bool columns : {true, false})
            for (const Pace& pace : kPaces) {
                const std::string k = std::to_string(n++);
                SCOPED_TRACE(std::string(sheet.name) + (columns ? ", columns, " : ", rows, ") +
                             PaceName(pace));
                ColumnMoveAfterEdit = columns;
                main_->CurrentWindow->ShowJob(0, sheet.job);
                int first = 0, second = 0;
                ASSERT_TRUE(OpenItem(first, second)) << "no item with two lines";
                Shot(main_.get(), std::string("sheet-") + sheet.name);
                const std::string name1 = Text(pace, u8"철근", "N" + k),
                                  name2 = Text(pace, u8"거푸집", "M" + k), size1 = "S" + k,
                                  size2 = "T" + k, qty1 = "1" + k + ".5", qty2 = "2" + k;
                std::vector<Input> in{ClickCell(bcName, first)};
                if (columns) {
                    Add(in, Inputs(Typed(name1 + "\r" + size1 + "\r" + qty1 + "\r")));
                    in.push_back(ClickCell(bcName, second));
                    Add(in, Inputs(Typed(name2 + "\r" + size2 + "\r" + qty2 + "\r")));
                } else {
                    Add(in, Inputs(Typed(name1 + "\r" + name2 + "\r")));
                    in.push_back(ClickCell(bcQty, first));
                    Add(in, Inputs(Typed(qty1 + "\r" + qty2 + "\r")));
                }
                const std::string before = Stored(sheet, first);
                const std::string want1 = Cp949(reinterpret_cast<const char8_t*>(name1.c_str())) +
                                          "|" + (columns ? size1 : Field(before, 1)) + "|" + qty1,
                                  want2 = Cp949(reinterpret_cast<const char8_t*>(name2.c_str())) +
                                          "|" +
                                          (columns ? size2 : Field(Stored(sheet, second), 1)) +
                                          "|" + qty2;
                EXPECT_TRUE(Post(in, pace,
                                 [&] {
                                     return Stored(sheet, first) == want1 &&
                                            Stored(sheet, second) == want2;
                                 }))
                    << "line 1: " << Stored(sheet, first) << "; line 2: " << Stored(sheet, second);
                if (!Panel().RowSelect()) Panel().ToggleMode();
                KeyboardBack();
            }
}

// ---- the project dialogs ----

// The project information (Ctrl+I) walked: a click on the name, a paste of
// the empty clipboard, Ctrl+A and the name typed over, Enter (to the
// company), Ctrl+A and the company, a click into the memo, Ctrl+End, a
// paste, a new line typed, and 확인 clicked. The register holds each text
// in its field, and the main window has the keyboard back.
TEST_P(WindowWalk, ProjectInformationStoresWhatWasTyped) {
    const std::string code = Trim(ProjSlot(1)->Code);
    int n = 0;
    for (const Pace& pace : kPaces) {
        const std::string k = std::to_string(n++);
        SCOPED_TRACE(PaceName(pace));
        const std::string des = Text(pace, u8"도로공사", "D" + k),
                          company = Text(pace, u8"회사", "C" + k), line = "L" + k;
        std::string memoBefore;
        EXPECT_TRUE(InWindow<TFM_ProjectAdd>({{'i', false, true}}, [&](TFM_ProjectAdd& d) {
            Shot(&d, "project-information");
            memoBefore =
                Cp949FromQString(d.C_Mem_ProjMemo->toPlainText().replace(u'\n', u"\r\n"_qs));
            std::vector<Input> in{Click(d.C_Edt_ProjDes)};
            Add(in, EmptyPaste());
            Add(in, Inputs({{'a', false, true}}));
            Add(in, Inputs(Typed(des + "\r")));
            Add(in, Inputs({{'a', false, true}}));
            Add(in, Inputs(Typed(company)));
            in.push_back(Click(d.C_Mem_ProjMemo));
            Add(in, Inputs({{XK_End, false, true}}));
            Add(in, EmptyPaste());
            Add(in, Inputs(Typed("\r" + line)));
            in.push_back(Click(d.C_Bbt_Ok));
            EXPECT_TRUE(Post(in, pace, [] { return !Modal(); }))
                << "the window was left open: name " << d.C_Edt_ProjDes->text().toStdString()
                << ", company " << d.C_Edt_ProjCompany->text().toStdString();
        })) << "Ctrl+I opened no project information";
        EXPECT_EQ(Registered(code), Cp949(reinterpret_cast<const char8_t*>(des.c_str())) + "|" +
                                        Cp949(reinterpret_cast<const char8_t*>(company.c_str())) +
                                        "|" + memoBefore + "\r\n" + line);
        KeyboardBack();
    }
}

// The project manager (Alt+P) walked: a click on the minor category, F6
// (등록), the code typed, Enter (the folder follows the code), Enter, the
// name, Enter, the company, Ctrl+PgDn (확인), and Esc closing the manager.
// The register holds the new project with its name and company, and the
// main window has the keyboard back.
TEST_P(WindowWalk, ProjectRegisteredInTheManagerIsStored) {
    int n = 0;
    for (const Pace& pace : kPaces) {
        const std::string k = std::to_string(n++), code = "NEW" + k;
        SCOPED_TRACE(PaceName(pace));
        const std::string des = Text(pace, u8"새공사", "P" + k),
                          company = Text(pace, u8"회사", "C" + k);
        EXPECT_TRUE(InWindow<TFm_SysProj>({{'p', false, false, true}}, [&](TFm_SysProj& m) {
            Shot(&m, "project-manager");
            const QList<QTreeWidgetItem*> minor =
                m.C_Trv_Proj->findItems(u"소분류"_qs, Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_FALSE(minor.empty()) << "no minor category";
            std::vector<Input> in{Click(m.C_Trv_Proj->viewport(),
                                        m.C_Trv_Proj->visualItemRect(minor.front()).center())};
            Add(in, Inputs({{XK_F6}}));
            Add(in, Inputs(Typed(code + "\r\r" + des + "\r" + company)));
            Add(in, Inputs({{XK_Next, false, true}, {XK_Escape}}));
            EXPECT_TRUE(Post(in, pace, [] { return !Modal(); }))
                << "left open: " << Modal()->metaObject()->className();
        })) << "Alt+P opened no project manager";
        EXPECT_EQ(Registered(code), Cp949(reinterpret_cast<const char8_t*>(des.c_str())) + "|" +
                                        Cp949(reinterpret_cast<const char8_t*>(company.c_str())) +
                                        "|");
        KeyboardBack();
    }
}

// ---- the cost summary ----

// The cost summary of an item A of six lines (Seq 10 to 60) walked: F7
// (cell editing), and into two lines, Enter moving to the next column, a
// click on the name, the name typed over it, Enter, the size, Enter, the
// quantity, Enter. Each text is stored in its own field and line.
TEST_P(WindowWalk, CostSummaryLinesStoreWhatWasTyped) {
    TProjInfo& p = *ProjSlot(1);
    AddRow(p, TblJCode2, {T("F_CODE", "A"), T("F_DES", "JOB")});
    for (int seq : {10, 20, 30, 40, 50, 60})
        AddRow(p, TblJCode1,
               {T("F_CODE", "A"), N("F_SEQ", seq), T("F_DES", "LINE"), N("F_QMOD", 1),
                N("F_QINC", 100)});
    ColumnMoveAfterEdit = true;
    auto stored = [&p](int seq) {
        JibLine l = StoredJibLine(p, "A", seq);
        return l["F_DES"] + "|" + l["F_SIZE"] + "|" + Trim(l["F_QQTY"]);
    };
    int n = 0;
    for (const Pace& pace : kPaces) {
        const std::string k = std::to_string(n++);
        SCOPED_TRACE(PaceName(pace));
        const int seqs[] = {10, 20};
        const std::string names[] = {Text(pace, u8"간접노무비", "N" + k),
                                     Text(pace, u8"산재", "M" + k)};
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* sheet = dynamic_cast<TFM_JibGae*>(Modal());
            ASSERT_NE(sheet, nullptr) << "the cost summary did not open";
            EXPECT_TRUE(Until(
                [&] { return QGuiApplication::focusWindow() == sheet->windowHandle(); },
                [&] {
                    Shot(sheet, "cost-summary");
                    TJibPanel& panel = *sheet->Panel();
                    TVynGrid* grid = panel.XGrid();
                    std::vector<Input> in = Inputs({{XK_F7}});
                    for (int i = 0; i < 2; ++i) {
                        int row = 0;
                        for (int r = 1; r <= panel.Model().WindowRows(); ++r)
                            if (panel.Model().KindOf(r) == JibRowKind::Line &&
                                panel.Model().Row(r).Seq == std::to_string(seqs[i]))
                                row = r;
                        ASSERT_NE(row, 0) << "no line " << seqs[i];
                        in.push_back(Click(grid->viewport(),
                                           grid->CellRect(panel.GridColOf(jcName), row).center()));
                        Add(in, Inputs(Typed(names[i] + "\rS" + k + "\r" + std::to_string(i + 1) +
                                             k + "\r")));
                    }
                    EXPECT_TRUE(
                        Post(in, pace,
                             [&] { return stored(seqs[1]).find("|2" + k) != std::string::npos; }))
                        << stored(seqs[0]) << "; " << stored(seqs[1]);
                    ran = true;
                }))
                << "the cost summary never had the keyboard";
            sheet->reject();
        });
        CurrentWorkHooks().costSummary(p, "A");
        ASSERT_TRUE(ran);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(stored(seqs[i]), Cp949(reinterpret_cast<const char8_t*>(names[i].c_str())) +
                                           "|S" + k + "|" + std::to_string(i + 1) + k + ".0000000");
        KeyboardBack();
    }
}

// "Seq재배열" clicked in the cost summary with its cursor on a line, and
// typed behind the click, before the window it opens is up: Enter (on to
// 시작Seq), Ctrl+A, the start, Enter (on to 간격), Ctrl+A, the step. Every
// key reaches the window the click opened, none the cost summary's grid.
TEST_P(WindowWalk, CostSummarySeqRenumberingTypedBehindItsClick) {
    TProjInfo& p = *ProjSlot(1);
    AddRow(p, TblJCode2, {T("F_CODE", "A"), T("F_DES", "JOB")});
    for (int seq : {10, 20, 30})
        AddRow(p, TblJCode1,
               {T("F_CODE", "A"), N("F_SEQ", seq), T("F_DES", "LINE"), N("F_QMOD", 1),
                N("F_QINC", 100)});
    int n = 0;
    for (const Pace& pace : kPaces) {
        SCOPED_TRACE(PaceName(pace));
        const std::string start = std::to_string(100 * ++n), step = std::to_string(n + 2);
        std::string fields = "(never shown)";
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* sheet = dynamic_cast<TFM_JibGae*>(Modal());
            ASSERT_NE(sheet, nullptr) << "the cost summary did not open";
            EXPECT_TRUE(Until(
                [&] { return QGuiApplication::focusWindow() == sheet->windowHandle(); },
                [&] {
                    TJibPanel& panel = *sheet->Panel();
                    int row = 1;
                    while (row < panel.Model().WindowRows() &&
                           panel.Model().KindOf(row) != JibRowKind::Line)
                        ++row;
                    panel.XGrid()->SetRow(row);
                    panel.XGrid()->setFocus();
                    std::vector<Input> in{Click(sheet->C_Sbt_Seq)};
                    Add(in, Inputs({{XK_Return}, {'a', false, true}}));
                    Add(in, Inputs(Typed(start + "\r")));
                    Add(in, Inputs({{'a', false, true}}));
                    Add(in, Inputs(Typed(step)));
                    EXPECT_TRUE(Post(
                        in, pace, [] { return dynamic_cast<TFM_SeqSort*>(Modal()) != nullptr; },
                        [&] {
                            auto& d = *dynamic_cast<TFM_SeqSort*>(Modal());
                            fields = d.C_Ned_Seq1->text().toStdString() + "|" +
                                     d.C_Ned_Seq2->text().toStdString();
                        }))
                        << "Seq재배열 opened nothing";
                    ran = true;
                }))
                << "the cost summary never had the keyboard";
            sheet->reject();
        });
        CurrentWorkHooks().costSummary(p, "A");
        ASSERT_TRUE(ran);
        EXPECT_EQ(fields, start + "|" + step);
        KeyboardBack();
    }
}

// ---- the equipment-cost base data ----

// The equipment-cost analyses' 중기기초자료 clicked, and behind the click
// (before its window is up): F6 (a new row), its code, Enter, its
// facility code, Enter, its name, Enter, its size, Enter; Esc, Esc (back to row selection) and Esc
// closing the window. The row is stored with the code, name and size typed,
// and the main window has the keyboard back.
TEST_P(WindowWalk, EquipmentBaseDataRowTypedBehindTheClickIsStored) {
    TProjInfo& p = *ProjSlot(1);
    main_->CurrentWindow->ShowJob(0, 2);
    QApplication::processEvents();
    auto* button = main_->findChild<QToolButton*>(u"SpeedButton8"_qs);
    ASSERT_TRUE(button && button->isVisible()) << "no 중기기초자료 button";
    ColumnMoveAfterEdit = true;
    auto stored = [&p](const std::string& code) {
        TVynTable& t = p.Table(TblJlme);
        for (t.GoTop(); !t.Eof(); t.Skip(1))
            if (!t.Data().Deleted() && Trim(t.Data().GetString("F_CODE")) == code)
                return Trim(t.Data().GetString("F_SCODE")) + "|" +
                       Trim(t.Data().GetString("F_DES")) + "|" + Trim(t.Data().GetString("F_SIZE"));
        return std::string("(none)");
    };
    int n = 0;
    for (const Pace& pace : kPaces) {
        const std::string k = std::to_string(n++), code = "G090" + k;
        SCOPED_TRACE(PaceName(pace));
        const std::string name = Text(pace, u8"굴삭기", "X" + k), size = "0.7M3";
        std::vector<Input> in{Click(button)};
        Add(in, Inputs({{XK_F6}}));
        Add(in, Inputs(Typed(code + "\rF0" + k + "\r" + name + "\r" + size + "\r")));
        bool shown = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* w = dynamic_cast<TFM_JUNGLME*>(Modal())) {
                shown = true;
                Shot(w, "equipment-base-data");
            }
        });
        poll.start(5);
        EXPECT_TRUE(Post(in, pace,
                         [&] { return stored(code) != "(none)" && stored(code).ends_with(size); }))
            << "stored: " << stored(code) << "; window " << (shown ? "shown" : "never shown");
        EXPECT_TRUE(Post(Inputs({{XK_Escape}, {XK_Escape}, {XK_Escape}}), pace, [] {
            return !Modal();
        })) << "the window was left open";
        poll.stop();
        EXPECT_EQ(stored(code), "F0" + k + "|" +
                                    Cp949(reinterpret_cast<const char8_t*>(name.c_str())) + "|" +
                                    size);
        KeyboardBack();
    }
}

// ---- the memo editors ----

// The calculation-basis memo under the bill (on the first line of the first
// item) and the take-off memo (on a take-off code of the test's) walked: a click
// into the memo, Ctrl+End, a paste of the empty clipboard (Ctrl+V and
// Shift+Insert), a new line typed, Esc, and Enter answering "저장하시겠습니까?".
// The memo stored holds the line typed behind what it held, and the main
// window has the keyboard.
TEST_P(WindowWalk, MemoTypedAndSavedIsStored) {
    const struct {
        const char* name;
        int job, table;
    } memos[] = {{"calculation basis", 0, TblNCode1}, {"take-off", 6, TblQCode}};
    TProjInfo& p = *ProjSlot(1);
    int n = 0;
    for (const auto& [name, job, table] : memos)
        for (const Pace& pace : kPaces) {
            const std::string k = std::to_string(n++);
            SCOPED_TRACE(std::string(name) + ", " + PaceName(pace));
            TVynPanel& w = *main_->CurrentWindow;
            w.ShowJob(0, job);
            TWorkPanel& panel = job == 6 ? *w.QcodePanel : *w.NaePanel;
            TVynGrid* grid = panel.XGrid();
            grid->setFocus();
            uint32_t recNo = 0;
            if (job == 0) {
                auto& bill = dynamic_cast<TNaePanel&>(panel);
                bill.CollapseAll();
                grid->SetRow(1);
                bill.ExpandItem();
                grid->SetRow(2);
                recNo = bill.List()[2].RecNo;
            } else {
                recNo = OnTakeOffCode();
            }
            ASSERT_NE(recNo, 0u) << "no record under the cursor";
            QApplication::processEvents();
            const std::string before = StoredMemo(p, table, recNo);
            TMemoEditor* editor = job == 6 ? panel.Xpnl_Surang() : panel.Xpnl_San();
            ASSERT_NE(editor, nullptr);
            QWidget* memo = editor->XC_Red_Memo();
            Shot(main_.get(), std::string("memo-") + name);
            const std::string line = Text(pace, u8"길이", "=" + k);
            std::vector<Input> in{Click(memo)};
            Add(in, Inputs({{XK_End, false, true}}));
            Add(in, EmptyPaste());
            Add(in, Inputs(Typed("\r" + line)));
            Add(in, Inputs({{XK_Escape}, {XK_Return}}));
            const std::string want =
                before + "\r\n" + Cp949(reinterpret_cast<const char8_t*>(line.c_str()));
            EXPECT_TRUE(
                Post(in, pace, [&] { return !Modal() && StoredMemo(p, table, recNo) == want; }))
                << "stored: " << StoredMemo(p, table, recNo) << "; box "
                << (Modal() ? "open" : "closed");
            KeyboardBack();
        }
}

// The take-off memo walked with its result window: a click into the memo,
// Ctrl+End, a formula typed on a new line, F3 (the result window opens and
// takes the keys), Down and Esc (into the result window, which closes), a
// second formula on a new line, Esc and Enter answering "저장하시겠습니까?".
// The memo stored holds both formulas, each whole; the result window is
// closed and the main window has the keyboard.
TEST_P(WindowWalk, KeysAroundTheTakeOffResultWindowGoWhereTheyAreTyped) {
    TProjInfo& p = *ProjSlot(1);
    int n = 0;
    for (const Pace& pace : kPaces) {
        const std::string k = std::to_string(n++);
        SCOPED_TRACE(PaceName(pace));
        const uint32_t recNo = OnTakeOffCode();
        ASSERT_NE(recNo, 0u) << "no take-off code";
        QApplication::processEvents();
        const std::string before = StoredMemo(p, TblQCode, recNo),
                          first = "A" + k + "=9-2", second = "B" + k + "=8-1";
        QWidget* memo = main_->CurrentWindow->QcodePanel->Xpnl_Surang()->XC_Red_Memo();
        std::vector<Input> in{Click(memo)};
        Add(in, Inputs({{XK_End, false, true}}));
        Add(in, Inputs(Typed("\r" + first)));
        Add(in, Inputs({{XK_F3}, {XK_Down}, {XK_Escape}}));
        Add(in, Inputs(Typed("\r" + second)));
        Add(in, Inputs({{XK_Escape}, {XK_Return}}));
        const std::string want = before + "\r\n" + first + "\r\n" + second;
        bool shown = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (TFM_SResult* r = TFM_SResult::Open(); r && r->isVisible()) {
                shown = true;
                Shot(r, "take-off-result");
            }
        });
        poll.start(5);
        const int givenUp = TypeAheadActivationsGivenUp();
        EXPECT_TRUE(Post(in, pace, [&] {
            return !Modal() && !TFM_SResult::Open() && StoredMemo(p, TblQCode, recNo) == want;
        })) << "stored: " << StoredMemo(p, TblQCode, recNo) << "; result window "
            << (TFM_SResult::Open() ? "open" : shown ? "closed" : "never shown");
        poll.stop();
        EXPECT_TRUE(shown) << "F3 showed no result";
        EXPECT_EQ(TypeAheadActivationsGivenUp(), givenUp) << "the result window never had the keys";
        KeyboardBack();
    }
}

// The take-off memo's find window (F4), open and visible; none when closed.
QWidget* FindWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(w) && w->isVisible() &&
            w->windowTitle() == QStringLiteral(u"찾기"))
            return w;
    return nullptr;
}

// The take-off memo's find window takes the keys typed behind the F4 that
// opens it: a click into the memo, Ctrl+End, a word typed on a new line, F4,
// the word typed again and Enter select the word in the memo. Esc closes the
// find window, and Esc and Enter answer "저장하시겠습니까?"; the memo stored
// holds the line and the main window has the keyboard.
TEST_P(WindowWalk, WordTypedBehindF4IsFoundInTheTakeOffMemo) {
    TProjInfo& p = *ProjSlot(1);
    int n = 0;
    for (const int gap : {0, 12}) {
        const Pace pace{Program::Running, gap};
        const std::string k = std::to_string(n++);
        SCOPED_TRACE(PaceName(pace));
        const uint32_t recNo = OnTakeOffCode();
        ASSERT_NE(recNo, 0u) << "no take-off code";
        QApplication::processEvents();
        const std::string before = StoredMemo(p, TblQCode, recNo), word = "FIND" + k;
        auto* memo = qobject_cast<QPlainTextEdit*>(
            main_->CurrentWindow->QcodePanel->Xpnl_Surang()->XC_Red_Memo());
        ASSERT_NE(memo, nullptr);
        std::vector<Input> in{Click(memo)};
        Add(in, Inputs({{XK_End, false, true}}));
        Add(in, Inputs(Typed("\r" + word + "=1")));
        Add(in, Inputs({{XK_F4}}));
        Add(in, Inputs(Typed(word + "\r")));
        const int givenUp = TypeAheadActivationsGivenUp();
        EXPECT_TRUE(Post(in, pace, [&] {
            return !Modal() && FindWindow() &&
                   memo->textCursor().selectedText() == QString::fromStdString(word);
        })) << "selected in the memo: \"" << memo->textCursor().selectedText().toStdString()
            << "\"; find window " << (FindWindow() ? "open" : "closed") << "; box "
            << (Modal() ? "open" : "closed");
        EXPECT_EQ(TypeAheadActivationsGivenUp(), givenUp) << "the find window never had the keys";
        Shot(FindWindow(), "take-off-find");
        EXPECT_TRUE(Post(Inputs({{XK_Escape}}), pace, [] { return !FindWindow(); }))
            << "Esc left the find window open";
        const std::string want = before + "\r\n" + word + "=1";
        EXPECT_TRUE(Post(Inputs({{XK_Escape}, {XK_Return}}), pace, [&] {
            return !Modal() && StoredMemo(p, TblQCode, recNo) == want;
        })) << "stored: " << StoredMemo(p, TblQCode, recNo);
        KeyboardBack();
    }
}

// ---- a report's options ----

// The report window (Ctrl+P) and the options of its labour price list
// walked: a click on the report's name, Ctrl+A, the name typed over, Enter
// (on to the next field), a click on the top margin, Ctrl+A, a margin
// typed, Enter. Each field holds what was typed into it; Esc closes the
// options, and Esc and Enter (answering whether to close) the report window.
TEST_P(WindowWalk, ReportOptionsHoldWhatWasTyped) {
    int n = 0;
    for (const Pace& pace : kPaces) {
        const std::string k = std::to_string(n++);
        SCOPED_TRACE(PaceName(pace));
        const std::string name = Text(pace, u8"노임", "R" + k), margin = "2" + k;
        EXPECT_TRUE(InWindow<rpt::TFM_RptMain>({{'p', false, true}}, [&](rpt::TFM_RptMain&
                                                                             reports) {
            QTimer::singleShot(0, &reports, [&reports] { reports.RunOptionForm("RptA01"); });
            EXPECT_TRUE(Until(
                [] {
                    return dynamic_cast<rpt::Tfm_RptOption*>(Modal()) &&
                           QGuiApplication::focusWindow() == Modal()->windowHandle();
                },
                [&] {
                    auto& o = *dynamic_cast<rpt::Tfm_RptOption*>(Modal());
                    Shot(&o, "report-options");
                    std::vector<Input> in{Click(o.c_Edt_FileName)};
                    Add(in, EmptyPaste());
                    Add(in, Inputs({{'a', false, true}}));
                    Add(in, Inputs(Typed(name + "\r")));
                    in.push_back(Click(o.c_Ned_TopSpace));
                    Add(in, Inputs({{'a', false, true}}));
                    Add(in, Inputs(Typed(margin + "\r")));
                    EXPECT_TRUE(Post(in, pace,
                                     [&] {
                                         return o.c_Ned_TopSpace->text() ==
                                                    QString::fromStdString(margin) &&
                                                QApplication::focusWidget() != o.c_Ned_TopSpace;
                                     }))
                        << "margin " << o.c_Ned_TopSpace->text().toStdString();
                    EXPECT_EQ(o.c_Edt_FileName->text().toStdString(), name);
                    EXPECT_TRUE(Post(Inputs({{XK_Escape}}), pace, [] {
                        return dynamic_cast<rpt::TFM_RptMain*>(Modal()) &&
                               QGuiApplication::focusWindow() == Modal()->windowHandle();
                    })) << "the options were left open";
                }))
                << "no report options";
            EXPECT_TRUE(Post(Inputs({{XK_Escape}, {XK_Return}}), pace, [] { return !Modal(); }))
                << "the report window was left open";
        })) << "Ctrl+P opened no report window";
        KeyboardBack();
    }
}

INSTANTIATE_TEST_SUITE_P(Display, WindowWalk, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WindowManager" : "Bare"; });
INSTANTIATE_TEST_SUITE_P(Display, SheetWalk, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WindowManager" : "Bare"; });

// The take-off memo's find window closed, or freed, by the program the
// moment it shows, while the keys typed behind the F4 that opened it wait
// for it to have the keyboard: none goes to the window that went; they go on
// to the memo in the order typed, at once (no wait given up). Esc and Enter
// then store the memo with them.
TEST_P(WindowWalk, KeysAwaitingAFindWindowThatGoesReachTheMemo) {
    TProjInfo& p = *ProjSlot(1);
    for (const bool freed : {false, true}) {
        SCOPED_TRACE(freed ? "freed" : "closed");
        const uint32_t recNo = OnTakeOffCode();
        ASSERT_NE(recNo, 0u) << "no take-off code";
        QApplication::processEvents();
        const std::string before = StoredMemo(p, TblQCode, recNo),
                          typed = std::string(freed ? "F" : "C") + "1=1";
        auto* memo = qobject_cast<QPlainTextEdit*>(
            main_->CurrentWindow->QcodePanel->Xpnl_Surang()->XC_Red_Memo());
        ASSERT_NE(memo, nullptr);
        // The program lets the find window go as it shows.
        int gone = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QWidget* find = FindWindow()) {
                ++gone;
                if (freed)
                    delete find;
                else
                    find->close();
            }
        });
        poll.start(0);
        std::vector<Input> in{Click(memo)};
        Add(in, Inputs({{XK_End, false, true}}));
        Add(in, Inputs(Typed("\r" + typed.substr(0, 2))));
        Add(in, Inputs({{XK_F4}}));
        Add(in, Inputs(Typed(typed.substr(2))));
        const int givenUp = TypeAheadActivationsGivenUp();
        EXPECT_TRUE(Post(in, {Program::Running, 0},
                         [&] {
                             return gone > 0 &&
                                    memo->toPlainText().endsWith(QString::fromStdString(typed));
                         }))
            << "memo ends: \"" << memo->toPlainText().right(12).toStdString() << "\"";
        poll.stop();
        EXPECT_EQ(gone, 1) << "F4 showed no find window";
        EXPECT_EQ(TypeAheadActivationsGivenUp(), givenUp) << "the keys waited for a window gone";
        EXPECT_TRUE(Post(
            Inputs({{XK_Escape}, {XK_Return}}), {Program::Running, 0},
            [&] { return !Modal() && StoredMemo(p, TblQCode, recNo) == before + "\r\n" + typed; }))
            << "stored: " << StoredMemo(p, TblQCode, recNo);
        KeyboardBack();
    }
}

} // namespace
