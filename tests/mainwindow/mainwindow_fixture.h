/*
 * Lets the real main window run against fake panels that write their calls to a shared log. SetUp
 * registers a creator for each panel kind, so this has to happen before a window builds its
 * panels. PrepareTwoProjects then lays out project folders, tables and the INI file on disk, and
 * Show displays the window and checks that its environment opened. TearDown closes the tables and
 * resets the globals that would carry over into the next test.
 */
#pragma once
// The main window over a program folder with two registered projects and
// recording panels: the fixture of the main-window tests.

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "controls/workgrid.h"
#include "core/catalogcreate.h"
#include "core/errlist.h"
#include "core/projinfo.h"
#include "core/runflags.h"
#include "core/startup.h"
#include "core/syscom.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "mainwindow/wrkmain.h"
#include "panellayer/gui/panelfactory.h"
#include "panellayer/gui/vynpanel.h"
#include "panellayer/mainglobals.h"
#include "panellayer/statusnotice.h"
#include "platform/cp949.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/testutil.h"
#include "xbase/table.h"

namespace mwtest {

namespace fs = std::filesystem;

using vyn::PanelKind;
using vyn::TWorkPanel;

// Being inline, this is one log for the whole test program, shared by all fake panels and memos.
// SetUp empties it, so a test sees only its own entries.
inline std::vector<std::string> g_log;

class FakeMemo : public vyn::TMemoEditor {
public:
    // The editor is a Qt child of the given parent, which deletes it; this class only keeps the
    // pointer.
    explicit FakeMemo(QWidget* parent) : memo(new QPlainTextEdit(parent)) {}
    QWidget* XC_Red_Memo() override { return memo; }
    void ExitEdit() override {
        g_log.push_back("exit edit");
        vyn::SetSanEditMode(true);
    }
    QPlainTextEdit* memo;
};

class FakePanel : public QWidget, public TWorkPanel {
public:
    FakePanel(PanelKind kind, QWidget* parent)
        : QWidget(parent), TWorkPanel(kind), grid_(new vyn::TVynGrid(this)), san_(this) {
        auto* l = new QVBoxLayout(this);
        l->addWidget(grid_);
        grid_->SetKind(vyn::PanelGridKind(kind));
    }
    QWidget* Widget() override { return this; }
    vyn::TVynGrid* XGrid() override { return grid_; }
    // Only the Nae kind offers a memo, so callers get null from the other kinds.
    vyn::TMemoEditor* Xpnl_San() override { return Kind() == PanelKind::Nae ? &san_ : nullptr; }
    void OpenJob(int job) override {
        if (Kind() == PanelKind::Nae) nClass = job;
    }
    // Writes one line per jump: kind tag, trimmed project code, key in brackets, flag and row. Key
    // A001, flag 1 and row 2 end the line with "[A001] 1 2". XA_Vyn() must be non-null by then.
    void GotoKey(const std::string& key, int flag, int row) override {
        g_log.push_back(std::string(KindTag()) + " " + vyn::Trim(XA_Vyn()->Code) + " [" + key +
                        "] " + std::to_string(flag) + " " + std::to_string(row));
    }
    // Logs the two quiet flags as they stand during the call, since a check made after it would
    // miss values that the caller sets only for its duration.
    void Calculate() override {
        g_log.push_back("calc quiet " + std::to_string(vyn::QuietItemCalc) + " choice " +
                        std::to_string(vyn::QuietItemChoice));
        if (leavesErrors) vyn::ErrListShowing = true; // the error window stays open
    }
    bool leavesErrors = false;
    // Row 2 is the only one with an entry; for other rows the result is false and e is left
    // untouched. A test can change rowTwo to vary what is found.
    bool RowEntry(int row, vyn::PanelRow& e) const override {
        if (row != 2) return false;
        e = rowTwo;
        return true;
    }
    vyn::PanelRow rowTwo{"A001", 3, "", "", "", "FILE1"};

private:
    vyn::TVynGrid* grid_;
    FakeMemo san_;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (PanelKind k : vyn::AllPanelKinds)
            vyn::SetPanelFactory(
                k, [k](QWidget* parent) -> TWorkPanel* { return new FakePanel(k, parent); });
        g_log.clear();
    }
    // Runs while home still exists, because members are destroyed after TearDown; the tables are
    // therefore closed before their folder goes.
    void TearDown() override {
        for (PanelKind k : vyn::AllPanelKinds)
            vyn::SetPanelFactory(k, {});
        vyn::FreeProjectSlots();
        vyn::CloseSystemTables();
        vyn::UserConfig = vyn::TUserConfig{};
        vyn::CompareMode = false;
        vyn::CompareKeepPosition = false;
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    static void Prepare() {
        ASSERT_NE(vyn::EnsureSyscomFolder(vyn::ProgramDir()), vyn::SyscomSetup::Failed);
        ASSERT_TRUE(vyn::EnsureProgramFolders());
    }
    // Two registered projects remembered in slots 1 and 2; P2's bill has the
    // detail line A001/3.
    void PrepareTwoProjects() {
        Prepare();
        vyn::StartingUp = true;
        ASSERT_TRUE(vyn::OpenSystemEnvironment());
        for (const char* code : {"P1", "P2"}) {
            const fs::path folder = home.path() / "DATA" / code;
            fs::create_directories(folder);
            ASSERT_TRUE(vyn::CreateProjectTables(folder.string(), vyn::FoxDriver));
            // Each registration is an append, the field values, then a commit. F_LOC holds a path
            // relative to the program folder, such as .\DATA\P1, while the tables above were
            // created through the full path.
            vyn::xbase::Table& reg = vyn::SysProjTable.Data();
            ASSERT_TRUE(vyn::xbase::Done(reg.Append()));
            ASSERT_EQ(reg.PutString("F_CODE", code), vyn::xbase::Status::Ok);
            ASSERT_EQ(reg.PutString("F_LOC", std::string(".\\DATA\\") + code),
                      vyn::xbase::Status::Ok);
            ASSERT_EQ(reg.PutString("F_DES", std::string("Project ") + code),
                      vyn::xbase::Status::Ok);
            ASSERT_TRUE(vyn::xbase::Done(reg.Commit()));
        }
        // The setup's own slots and system tables are closed here, so the window under test does
        // the opening itself.
        vyn::FreeProjectSlots();
        vyn::CloseSystemTables();
        vyn::xbase::Table detail;
        const fs::path p2 = home.path() / "DATA" / "P2";
        ASSERT_TRUE(vyn::xbase::Done(detail.Open((p2 / "NCODE1.DBF").string())));
        ASSERT_TRUE(vyn::xbase::Done(detail.Append()));
        ASSERT_EQ(detail.PutString("F_CODE", "A001"), vyn::xbase::Status::Ok);
        ASSERT_EQ(detail.PutInteger("F_SEQ", 3), vyn::xbase::Status::Ok);
        ASSERT_TRUE(vyn::xbase::Done(detail.Commit()));
        ASSERT_EQ(detail.Close(), vyn::xbase::Status::Ok);
        // Drops the index file beside the table that has just gained a row. The name is
        // upper-cased first, so a lower-case file name is also found where file names are case
        // sensitive.
        for (const auto& f : fs::directory_iterator(p2))
            if (vyn::UpperAscii(f.path().filename().string()) == "NCODE1.CDX") fs::remove(f.path());
        // X_MAXPROJ gives the number of X_CODE entries that follow, so the two have to change
        // together.
        vyn::TIniFile ini(vyn::WorkDir() / "SYSPROJ.INI");
        ini.WriteInteger("SYSPROJ", "X_MAXPROJ", 2);
        ini.WriteString("SYSPROJ", "X_CODE1", "P1");
        ini.WriteString("SYSPROJ", "X_CODE2", "P2");
    }
    // Pending events are processed before the check, so work queued by showing the window has had
    // its turn.
    void Show(vyn::TFM_WrkMain& w) {
        w.show();
        QApplication::processEvents();
        ASSERT_TRUE(w.EnvironmentOpen());
    }
    // Needs w_ to be set by the test first. The result is null if that window's Nae panel is not a
    // FakePanel.
    FakePanel* Bill(int window) { return dynamic_cast<FakePanel*>(w_->Window(window)->NaePanel); }

    vyntest::TempHome home;
    vyn::ScriptedMessages messages;
    vyn::TFM_WrkMain* w_ = nullptr;
};

} // namespace mwtest
