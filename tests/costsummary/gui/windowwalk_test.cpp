// The cost summary and the construction budget window walked as a user
// walks them: Enter in every field, every control, cell and header clicked,
// right-clicked and double-clicked, the paste keys with an empty clipboard
// in every editor and grid (the summary's cell editor included, which holds
// its cell's text selected); each grabbed for a look.

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "calc/projectrows.h"
#include "controls/workgrid.h"
#include "core/catalog.h"
#include "core/syscom.h"
#include "costsummary/callvynnae.h"
#include "costsummary/gui/budgetwin.h"
#include "costsummary/gui/jibgae.h"
#include "costsummary/gui/jibpanel.h"
#include "costsummary/jibports.h"
#include "platform/gui/pasteguard.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/projectdump.h"
#include "support/stackwalk.h"
#include "support/testutil.h"
#include "xbase/settings.h"

using namespace vyn;
using namespace vyntest;

namespace {

struct WalkCase {
    const char* name;
    // Opens the window (made on the stack by the program) over the project.
    std::function<std::unique_ptr<QWidget>(TProjInfo&)> open;
    // Fields where Enter does what the window's caption says in place of
    // moving on.
    std::function<std::set<QWidget*>(QWidget*)> enterDoes;
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

class CostWindowWalk : public ProjectTest, public ::testing::WithParamInterface<WalkCase> {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        InstallPasteGuard(*qApp);
        std::filesystem::create_directories(WorkDir());
        std::filesystem::create_directories(SyscomDir());
        ASSERT_TRUE(CreateSyscomTable(SyscomDir().string(), SyscomTable::BudgetB09));
        xbase::EngineSettings().deleted = true;
        p.Code = "P1";
        p.Des = Cp(u8"시험 공사");
        Add(TblNCode2, {T("F_CODE", "A001"), T("F_DES", Cp(u8"토공")), T("F_SIZE", "B=1.0"),
                        T("F_QUNIT", "M3"), N("F_MA", 1200000), N("F_LA", 350000)});
        Add(TblNCode1, {T("F_CODE", "A001"), N("F_SEQ", 10), T("F_CODE1", "H001"),
                        T("F_DES", Cp(u8"터파기")), N("F_MA", 1200000), N("F_LA", 50000)});
        Add(TblJCode2, {T("F_CODE", "A"), T("F_DES", Cp(u8"시험 공사"))});
        Add(TblJCode1, {T("F_CODE", "A"), N("F_SEQ", 10), T("F_DES", Cp(u8".직접공사비")),
                        T("F_CODE1", "A001"), T("F_QCODE", "A001")});
        Add(TblJCode1, {T("F_CODE", "A"), N("F_SEQ", 20), T("F_DES", Cp(u8"..토공")),
                        T("F_CODE1", "A001"), T("F_QCODE", "A001")});
        savedChoices_ = BudgetDialogs();
        // The browser and the conditions answer nothing: the walk clicks
        // them, it chooses nothing.
        BudgetDialogs().browse = [](TProjInfo&, const std::string&) { return false; };
        BudgetDialogs().copyCondition = [](int&, int&) { return false; };
        BudgetDialogs().codePart = [](int&) { return false; };
    }
    void TearDown() override {
        BudgetDialogs() = savedChoices_;
        SetJibBuilderPort({});
    }
    TempHome home;
    ScriptedMessages msgs;
    BudgetChoices savedChoices_;
};

TEST_P(CostWindowWalk, EnterClicksAndEmptyPaste) {
    const WalkCase& c = GetParam();
    std::unique_ptr<QWidget> w = c.open(p);
    ASSERT_TRUE(w);
    WalkStackWindow(
        w.get(), QString::fromLatin1(c.name),
        [this] { return RecordsInPlace(p, {TblJCode1, TblJCode2, TblNCode1, TblNCode2}); }, true,
        c.enterDoes ? c.enterDoes(w.get()) : std::set<QWidget*>{});
}

// A window of the cost summary, opened over the project.
std::unique_ptr<QWidget> Jib(TProjInfo& p) {
    auto w = std::make_unique<TFM_JibGae>();
    w->SetJibCallInfo("A001");
    EXPECT_TRUE(w->InitJibTables(p));
    return w;
}
std::unique_ptr<QWidget> Budget(TProjInfo& p) {
    auto w = std::make_unique<TFM_24EKMA>(nullptr, [](const std::string&) {});
    EXPECT_TRUE(w->InitBudget(p, "RPTB09"));
    return w;
}
// The budget with its information fields open (공사정보).
std::unique_ptr<QWidget> BudgetInformation(TProjInfo& p) {
    std::unique_ptr<QWidget> w = Budget(p);
    static_cast<TFM_24EKMA*>(w.get())->Button("info")->click();
    return w;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, CostWindowWalk,
    ::testing::Values(WalkCase{"jibgae", Jib, {}}, WalkCase{"budget", Budget, {}},
                      // Enter in the bid rate does nothing.
                      WalkCase{"budget_info", BudgetInformation,
                               [](QWidget* w) -> std::set<QWidget*> {
                                   return {static_cast<TFM_24EKMA*>(w)->Field(2)};
                               }}),
    [](const ::testing::TestParamInfo<WalkCase>& i) { return std::string(i.param.name); });

} // namespace
