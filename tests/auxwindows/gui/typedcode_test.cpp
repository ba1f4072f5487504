// A code typed in a code cell of the bill panel or the cost-summary sheet while the auxiliary
// window follows the typing (mode 1, mode 4 for take-off codes), driven by keys sent to whatever
// holds the focus, as a user's keyboard does. The window stands where the typed code is found
// (whole or begun, else the first record); Enter takes that row only when it holds the typed code
// or the user moved there. Otherwise the typed code stands: an unknown resource code is offered
// for registration and kept when that is cancelled, a typed take-off code lists its own variables.

#include <QApplication>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include "auxwindows/gui/subnaepanel.h"
#include "auxwindows/gui/subpicklist.h"
#include "auxwindows/gui/subvynpanel.h"
#include "auxwindows/gui/subwin.h"
#include "auxwindows/gui/subwininstall.h"
#include "boq/boqfixture.h"
#include "boq/gui/naepanel.h"
#include "boq/naeports.h"
#include "boq/subwinport.h"
#include "boq/uiport.h"
#include "calc/calcstate.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "costsummary/gui/jibgae.h"
#include "costsummary/gui/jibpanel.h"
#include "panellayer/mainglobals.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "quantity/gui/qcodewin.h"
#include "quantity/sanmemo.h"
#include "subwinshots.h"
#include "support/testutil.h"
#include "xbase/settings.h"
#include "xbase/table.h"

using namespace vyn;
using boqtest::Item;
using boqtest::Line;

namespace {

using auxtest::Put;

std::string Field(TProjInfo& p, int table, const std::string& key, const char* field) {
    if (!SeekExact(p.Table(table), key)) return "<none>";
    return Trim(p.Table(table).Data().GetString(field));
}

// One open project (slot 1) with a bill item A10 (line 10: material M1) and
// an equipment-cost analysis E301 (line 10: expense G301), its panel shown
// on the job of the test, the registration dialogs answered "cancel".
struct Typed {
    vyntest::TempHome home;
    vyntest::TempDir dir;
    ScriptedMessages msgs;
    TUserConfig savedConfig = UserConfig;
    bool savedMove = ColumnMoveAfterEdit;
    BoqUiPort savedUi;
    NaePorts savedNae = CurrentNaePorts();
    std::vector<CodeEntryRequest> asked;
    std::unique_ptr<TNaePanel> panel;

    explicit Typed(std::vector<std::string> materials, std::vector<std::string> labour = {}) {
        xbase::EngineSettings().deleted = true;
        RecentList.clear(); // the bill opens at its top, not where a case before left it
        UserConfig.NSub = false;
        UserConfig.DspQCode = true; // the take-off column shown
        ColumnMoveAfterEdit = true;
        EXPECT_TRUE(CreateProjectSlots());
        TProjInfo& p = *ProjSlot(1);
        const std::vector<Item> bill = {
            {"A10", "", {Line{10, "M1", "CEMENT", 0, 0, 0, 0, 1, "", "BAG"}}, 0, 0, ""}};
        EXPECT_TRUE(boqtest::MakeProject(p, dir.str(), bill));
        p.Code = "P1";
        for (const std::string& m : materials)
            Put(p, TblMCode, {{"F_CODE", m.c_str()}, {"F_DES", ("MAT " + m).c_str()}},
                {{"F_MA1", 18765.25}});
        for (const std::string& l : labour)
            Put(p, TblLCode, {{"F_CODE", l.c_str()}, {"F_DES", "WORKER"}}, {{"F_LA1", 150000}});
        Put(p, TblQCode, {{"F_CODE", "Q01"}}, {}, "QTYWALL:93.44\r\n");
        Put(p, TblQCode, {{"F_CODE", "Q02"}}, {}, "QTYFLOOR:12.5\r\n");
        Put(p, TblECode2, {{"F_CODE", "E301"}, {"F_DES", "BACKHOE"}, {"F_TF", "J"}});
        Put(p, TblECode1, {{"F_CODE", "E301"}, {"F_CODE1", "G301"}}, {{"F_SEQ", 10}});
        Put(p, TblJlme, {{"F_CODE", "G301"}, {"F_DES", "DIESEL"}}, {{"F_EQ1", 1500}});
        Put(p, TblJlme, {{"F_CODE", "L301"}, {"F_DES", "OPERATOR"}}, {{"F_LA1", 180000}});
        OpenProjectCount = 1;
        CurrentSlot = 1;
        InstallAuxWindows();
        BoqUiPort ui;
        ui.codeEntry = [this](const CodeEntryRequest& r) {
            asked.push_back(r);
            return EntryResult::NotStored;
        };
        savedUi = SetBoqUiPort(ui);
        NaePorts nae = savedNae;
        nae.quantityVariables = [](TProjInfo& proj,
                                   const std::string& code) -> std::optional<std::string> {
            std::string chosen;
            if (!PickTakeOffQuantity(proj, code, chosen, QApplication::activeWindow()))
                return std::nullopt;
            return chosen;
        };
        SetNaePorts(nae);
    }
    ~Typed() {
        SubWinClose();
        QApplication::processEvents();
        panel.reset();
        SetBoqUiPort(savedUi);
        SetNaePorts(savedNae);
        SetSubWinPort({});
        SetMemoSubWinPort(nullptr);
        FreeProjectSlots();
        OpenProjectCount = 0;
        UserConfig = savedConfig;
        ColumnMoveAfterEdit = savedMove;
    }

    // The panel on a job, in cell mode on the first line's cell of `col`.
    void Open(int job, BillCol col) {
        panel = std::make_unique<TNaePanel>(nullptr, 8);
        panel->SetXA_Vyn(ProjSlot(1));
        panel->resize(1000, 360);
        panel->show();
        QApplication::setActiveWindow(panel.get());
        panel->OpenJob(job);
        QApplication::processEvents();
        TVynGrid* g = panel->XGrid();
        g->setFocus();
        g->SetRow(1);
        panel->ExpandItem();
        panel->ToggleMode();
        g->SetRow(2);
        g->SetCol(panel->GridColOf(col));
        g->setFocus();
        QApplication::processEvents();
    }
    // A key as the keyboard gives it: to whatever holds the focus.
    void Key(int key, const QString& text = {}) {
        QWidget* to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr) << "no widget has the keys";
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(to, &press);
        if (QWidget* now = QApplication::focusWidget()) {
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QApplication::sendEvent(now, &release);
        }
        QApplication::processEvents();
    }
    void Type(const QString& s) {
        for (QChar c : s)
            Key(c.toUpper().unicode(), QString(c));
    }
    std::string Child(int table, const char* item) {
        return Field(*ProjSlot(1), table, DetailKey(item, 10), "F_CODE1");
    }
};

} // namespace

namespace {

// The variable picker is modal: once it has the keys, its first row is
// noted and chosen by Enter (after half a second without them, it is
// refused and the test fails).
struct PickerWatch {
    QTimer timer;
    int seen = 0;
    int waited = 0;
    std::string listed; // the first row it listed
    explicit PickerWatch(Typed& f) {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, &f] {
            auto* d = dynamic_cast<TFM_QCodeCall*>(QApplication::activeModalWidget());
            if (!d) return;
            QWidget* keys = QApplication::focusWidget();
            if (!keys || keys->window() != d) {
                if (++waited < 50) return; // shown, not yet active
                ADD_FAILURE() << "the picker does not have the keys";
                d->reject();
                return;
            }
            if (auto* t = d->findChild<QTableWidget*>(); t && t->item(0, 0) && !seen)
                listed = t->item(0, 0)->text().toStdString();
            ++seen;
            f.Key(Qt::Key_Return);
        });
        timer.start();
    }
};

} // namespace

// A material or labour code that the table does not hold: Enter offers it
// for registration (cancelled here) and the line keeps it; it never becomes
// the code the window shows. A code the window holds is picked.
TEST(TypedCode, BillLineKeepsAMistypedResourceCode) {
    struct Case {
        std::vector<std::string> materials, labour;
        const char* typed;
        bool moveDown;    // Down in the window before Enter
        const char* kept; // the line's child afterwards
        const char* kind; // the registration asked for ("" none)
    } cases[] = {
        {{"M203"}, {}, "M205", false, "M205", "M"},
        {{"M203", "M210"}, {}, "m205", false, "M205", "M"},
        {{}, {}, "L777", false, "L777", "L"}, // an empty labour table
        {{"M203"}, {}, "M203", false, "M203", ""},
        // the user moved the window's cursor to the row: that row is meant
        {{"M203", "M210"}, {}, "M2", true, "M210", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Typed f(c.materials, c.labour);
        f.Open(ClassN, bcChild);
        f.Type(QString::fromLatin1(c.typed));
        EXPECT_TRUE(SubWinOpen()) << "typing opens the window";
        if (c.moveDown) f.Key(Qt::Key_Down);
        f.Key(Qt::Key_Return);
        EXPECT_FALSE(SubWinOpen());
        EXPECT_EQ(f.Child(TblNCode1, "A10"), c.kept);
        if (*c.kind) {
            ASSERT_EQ(f.asked.size(), 1u);
            EXPECT_EQ(f.asked[0].dialog, EntryDialog::Price);
            EXPECT_EQ(f.asked[0].kind, c.kind);
            EXPECT_EQ(Trim(f.asked[0].code), c.kept);
            EXPECT_NE(Field(*ProjSlot(1), TblNCode1, DetailKey("A10", 10), "F_MA"), "18765.25");
        } else {
            EXPECT_TRUE(f.asked.empty());
        }
    }
}

// The equipment-cost analyses look base data up in JLME: G399 and L777 are
// not G301 and L301.
TEST(TypedCode, EquipmentLineKeepsAMistypedBaseDataCode) {
    for (const char* typed : {"G399", "L777"}) {
        SCOPED_TRACE(typed);
        Typed f({});
        f.Open(ClassE, bcChild);
        f.Type(QString::fromLatin1(typed));
        EXPECT_TRUE(SubWinOpen());
        f.Key(Qt::Key_Return);
        EXPECT_EQ(f.Child(TblECode1, "E301"), typed);
        ASSERT_EQ(f.asked.size(), 1u);
        EXPECT_EQ(f.asked[0].codeClass, ClassE);
        EXPECT_EQ(f.asked[0].kind, std::string(1, typed[0]));
    }
}

// The take-off cell: the variable picker lists the typed code's variables,
// and a code that does not exist is said, with no picker.
TEST(TypedCode, TakeOffCellListsTheTypedCodesVariables) {
    struct Case {
        const char* typed;
        const char* firstVariable; // "" no picker
        const char* kept;          // F_QCODE afterwards
        const char* said;
    } cases[] = {
        {"Q02", "QTYFLOOR", "Q02.QTYFLOOR", ""},
        {"q77", "", "", "Q77는 존재하지 않는 코드입니다."},
        {"Q01", "QTYWALL", "Q01.QTYWALL", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Typed f({"M1"});
        f.Open(ClassN, bcQCode);
        PickerWatch picker(f);
        f.Type(QString::fromLatin1(c.typed));
        EXPECT_TRUE(SubWinOpen());
        f.Key(Qt::Key_Return);
        picker.timer.stop();
        EXPECT_FALSE(SubWinOpen());
        EXPECT_EQ(picker.seen > 0, *c.firstVariable != 0);
        EXPECT_EQ(picker.listed, c.firstVariable);
        EXPECT_EQ(Field(*ProjSlot(1), TblNCode1, DetailKey("A10", 10), "F_QCODE"), c.kept);
        const std::vector<std::string> said = f.msgs.texts();
        EXPECT_EQ(said.empty() ? std::string() : said.back(), c.said);
    }
}

// The cost-summary sheet with the window opened beside it (F7 in the code
// cell, tag "JIB"): a typed bill code that the bill does not hold stays as
// typed; one it holds is taken from the window.
TEST(TypedCode, CostSummaryLineKeepsATypedBillCode) {
    for (const char* typed : {"A009", "A002"}) {
        SCOPED_TRACE(typed);
        Typed f({});
        TProjInfo& p = *ProjSlot(1);
        Put(p, TblNCode2, {{"F_CODE", "A002"}, {"F_DES", "CONCRETE"}}, {{"F_EQ", 52000}});
        Put(p, TblJCode2, {{"F_CODE", "A"}, {"F_DES", "JOB"}});
        Put(p, TblJCode1, {{"F_CODE", "A"}, {"F_CODE1", "A10"}, {"F_QCODE", "A10"}},
            {{"F_SEQ", 10}});
        TFM_JibGae w;
        w.SetJibCallInfo("A10");
        ASSERT_TRUE(w.InitJibTables(p));
        w.show();
        QApplication::setActiveWindow(&w);
        QApplication::processEvents();
        TJibPanel& panel = *w.Panel();
        TVynGrid* g = panel.XGrid();
        g->setFocus();
        int row = 0;
        for (int r = 1; r <= panel.Model().WindowRows() && !row; ++r)
            if (panel.Model().KindOf(r) == JibRowKind::Line) row = r;
        ASSERT_NE(row, 0);
        g->SetRow(row);
        f.Key(Qt::Key_F7); // cell-edit mode
        g->SetCol(panel.GridColOf(jcCode));
        f.Key(Qt::Key_F7); // the editor
        ASSERT_TRUE(g->EditorMode());
        f.Key(Qt::Key_F7); // the window beside
        ASSERT_TRUE(SubWinOpen());
        for (int i = 0; i < 4; ++i)
            f.Key(Qt::Key_Backspace);
        f.Type(QString::fromLatin1(typed));
        f.Key(Qt::Key_Return);
        EXPECT_FALSE(SubWinOpen());
        EXPECT_EQ(Field(p, TblJCode1, DetailKey("A", 10), "F_CODE1"), typed);
    }
}

// The take-off cell: the row the user moved to is what the cell gets; a
// take-off without named quantities is linked by its QTY, and said so; a
// code that does not exist is refused at every Enter, never stored.
TEST(TypedCode, TakeOffCellTakesTheRowMovedToAndNeverARefusedCode) {
    struct Case {
        const char* typed;
        int downs;
        int enters;
        const char* shown; // the cell afterwards ("" the editor closed)
        const char* kept;  // F_QCODE afterwards
        const char* said;
    } cases[] = {
        {"Q0", 2, 1, "", "Q03",
         "[Q03]에는 이름을 붙인 수량산출 변수가 없습니다.\r산출수량(QTY)을 "
         "연결합니다."},
        {"q09", 0, 2, "Q09", "", "Q09는 존재하지 않는 코드입니다."},
        {"q0", 1, 1, "", "Q02.QTYFLOOR", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Typed f({"M1"});
        Put(*ProjSlot(1), TblQCode, {{"F_CODE", "Q03"}}, {{"F_QTY", 7}});
        f.Open(ClassN, bcQCode);
        PickerWatch picker(f);
        f.Type(QString::fromLatin1(c.typed));
        TVynGrid* g = f.panel->XGrid();
        ASSERT_TRUE(g->EditorMode());
        EXPECT_EQ(g->InplaceEditor()->text(), QString::fromLatin1(c.typed).toUpper());
        for (int i = 0; i < c.downs; ++i)
            f.Key(Qt::Key_Down);
        for (int i = 0; i < c.enters; ++i)
            f.Key(Qt::Key_Return);
        EXPECT_EQ(Field(*ProjSlot(1), TblNCode1, DetailKey("A10", 10), "F_QCODE"), c.kept);
        const std::vector<std::string> said = f.msgs.texts();
        EXPECT_EQ(said.empty() ? std::string() : said.back(), c.said);
        if (*c.shown) {
            ASSERT_TRUE(g->EditorMode()) << "a refused code keeps its editor";
            EXPECT_EQ(g->InplaceEditor()->text(), QString::fromLatin1(c.shown));
            EXPECT_EQ(size_t(c.enters), said.size()) << "each Enter refuses it";
        }
    }
    // The link is found by the calculation: nothing is missing.
    Typed f({"M1"});
    Put(*ProjSlot(1), TblQCode, {{"F_CODE", "Q03"}}, {{"F_QTY", 7}});
    double q = 0;
    EXPECT_TRUE(GetTakeoffQuantity(*ProjSlot(1), "Q03", q));
    EXPECT_EQ(q, 7);
}

// The window opened by F2 on an empty cell: Enter with nothing typed takes
// the row it shows.
TEST(TypedCode, EnterWithNothingTypedTakesTheRowShown) {
    Typed f({"M1"});
    f.Open(ClassN, bcQCode);
    TVynGrid* g = f.panel->XGrid();
    g->ShowEditor();
    ASSERT_TRUE(g->EditorMode());
    ASSERT_TRUE(g->InplaceEditor()->text().isEmpty());
    f.Key(Qt::Key_F2);
    ASSERT_TRUE(SubWinOpen());
    PickerWatch picker(f);
    f.Key(Qt::Key_Return);
    EXPECT_FALSE(SubWinOpen());
    EXPECT_EQ(picker.seen, 1);
    EXPECT_EQ(Field(*ProjSlot(1), TblNCode1, DetailKey("A10", 10), "F_QCODE"), "Q01.QTYWALL");
}

// The window follows a typed code as the table engine seeks a key: a whole
// code, or one begun, stands on the first code that begins with it; a code
// found nowhere opens the list at its first record (the pick list and the
// bill tree alike).
TEST(TypedCode, WindowStandsWhereTheTypedCodeIsFound) {
    struct Case {
        const char* typed;
        const char* shown; // the code of the window's current row
    } cases[] = {
        {"M210", "M210"}, {"M2", "M203"}, {"M21", "M210"}, {"M25", "M105"},
        {"M9", "M105"},   {"A20", "A20"}, {"A2", "A20"},   {"A25", "A10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Typed f({"M105", "M203", "M210"});
        Put(*ProjSlot(1), TblNCode2, {{"F_CODE", "A20"}, {"F_DES", "WALL"}});
        f.Open(ClassN, bcChild);
        f.Type(QString::fromLatin1(c.typed));
        ASSERT_TRUE(SubWinOpen());
        TSubVynPanel* shown = CurrentSubWin()->Container();
        const PickRow row = shown->TreeVisible() ? shown->SubNaePanel->CurrentPickRow()
                                                 : shown->SubLmePanel->CurrentPickRow();
        EXPECT_EQ(Trim(row.code), c.shown);
    }
}
