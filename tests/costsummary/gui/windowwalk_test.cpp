// The cost summary, the construction budget window and the windows they open
// (the builders and their dialogs, the premium statement, the bill browser)
// walked as a user walks them: Enter in every field, every control, cell and
// header clicked, right-clicked and double-clicked, the paste keys with an
// empty clipboard in every editor and grid (the summary's cell editor
// included, which holds its cell's text selected); each grabbed for a look.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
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
#include "costsummary/gui/autojibwin.h"
#include "costsummary/gui/budgetwin.h"
#include "costsummary/gui/callvynnae.h"
#include "costsummary/gui/dodratiowin.h"
#include "costsummary/gui/jibgae.h"
#include "costsummary/gui/jibolderwin.h"
#include "costsummary/gui/jibpanel.h"
#include "costsummary/gui/rptrate.h"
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
        for (SyscomTable t :
             {SyscomTable::BudgetB09, SyscomTable::JibTemplate, SyscomTable::RateTable})
            ASSERT_TRUE(CreateSyscomTable(SyscomDir().string(), t));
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
    // A window of choices alone has nothing to paste into.
    const bool editors =
        !w->findChildren<QLineEdit*>().empty() || !w->findChildren<QAbstractScrollArea*>().empty();
    WalkStackWindow(
        w.get(), QString::fromLatin1(c.name),
        [this] { return RecordsInPlace(p, {TblJCode1, TblJCode2, TblNCode1, TblNCode2}); },
        editors, c.enterDoes ? c.enterDoes(w.get()) : std::set<QWidget*>{});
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

// The builder's row editor as 수정 opens it on a row of a statutory rate
// (its "..." button shown).
std::unique_ptr<QWidget> RowEditor(TProjInfo& p) {
    auto w = std::make_unique<Tfm_AutoJibInput>();
    w->SetProject(&p);
    w->SetRateKind(1);
    JibRowInput in;
    in.name = Cp(u8"고용보험료");
    in.formula = "A01+A02";
    in.rate = 1.01;
    in.add = 1000;
    w->Load(in, QStringLiteral("row"));
    return w;
}
// The automatic builder over the head item, on the shipped template.
std::unique_ptr<QWidget> AutoBuilder(TProjInfo& p) {
    return std::make_unique<TFm_AutoJib>(p, "A001");
}
std::unique_ptr<QWidget> ProfitAdjustment(TProjInfo&) {
    return std::make_unique<TFM_JosaChange>(nullptr, 1500000);
}
// The matching of two rate kinds no row carries.
std::unique_ptr<QWidget> RateMatching(TProjInfo&) {
    RateFill fill;
    for (int k = 0; k < 9; ++k) {
        fill.found[k] = k > 1;
        fill.foundName[k] = Cp(u8"이윤");
    }
    fill.candidates = {{Cp(u8"간접노무비"), 1}, {Cp(u8"산재보험료"), 2}, {"", 3}};
    return std::make_unique<TFm_JosaRatioMatch>(nullptr, fill);
}
std::unique_ptr<QWidget> ErrorList(TProjInfo&) {
    auto w = std::make_unique<TFm_JibGaeErrList>(nullptr, [](int) {});
    w->SetMessages({Cp(u8"변수를 찾을 수 없습니다: X01\t3"), Cp(u8"0으로 나눌 수 없습니다")});
    return w;
}
std::unique_ptr<QWidget> OlderBuilder(TProjInfo& p) {
    auto w = std::make_unique<TFM_JibAuto>();
    EXPECT_TRUE(w->SetProject(p));
    return w;
}
std::unique_ptr<QWidget> RateWizard(TProjInfo&) {
    auto w = std::make_unique<TFM_DodRatio>();
    w->SetItemCode("A001");
    return w;
}
template <class T> std::unique_ptr<QWidget> Plain(TProjInfo&) {
    return std::make_unique<T>();
}
std::unique_ptr<QWidget> Premium(TProjInfo& p) {
    auto w = std::make_unique<TFM_RptRate>(nullptr, [](const std::string&) {});
    EXPECT_TRUE(w->OpenRateTables(p, p.Dir));
    return w;
}
std::unique_ptr<QWidget> BillBrowser(TProjInfo& p) {
    EXPECT_TRUE(TFM_CallVynNae::SetCopyMode(&p, CallNaeModeJibGae));
    return std::make_unique<TFM_CallVynNae>();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, CostWindowWalk,
    ::testing::Values(
        WalkCase{"jibgae", Jib, {}}, WalkCase{"budget", Budget, {}},
        // Enter in the bid rate does nothing.
        WalkCase{"budget_info", BudgetInformation,
                 [](QWidget* w) -> std::set<QWidget*> {
                     return {static_cast<TFM_24EKMA*>(w)->Field(2)};
                 }},
        WalkCase{"auto_builder", AutoBuilder, {}}, WalkCase{"row_editor", RowEditor, {}},
        WalkCase{"profit_adjustment", ProfitAdjustment, {}},
        WalkCase{"rate_matching", RateMatching, {}}, WalkCase{"error_list", ErrorList, {}},
        WalkCase{"older_builder", OlderBuilder, {}}, WalkCase{"rate_wizard", RateWizard, {}},
        WalkCase{"amount_copy_choice", Plain<TFM_PriceCopyOption>, {}},
        WalkCase{"copy_condition", Plain<TFM_24ECdt>, {}},
        WalkCase{"code_part", Plain<TFM_24ECdt2>, {}},
        // Enter in the three percentages is swallowed.
        WalkCase{"premium", Premium,
                 [](QWidget* w) -> std::set<QWidget*> {
                     auto* r = static_cast<TFM_RptRate*>(w);
                     return {r->RateField(0), r->RateField(1), r->RateField(2)};
                 }},
        WalkCase{"bill_browser", BillBrowser, {}}),
    [](const ::testing::TestParamInfo<WalkCase>& i) { return std::string(i.param.name); });

} // namespace
