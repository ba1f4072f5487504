// The take-off helper windows walked as a user walks them: Enter in every
// field, every control, cell and header clicked, right-clicked and
// double-clicked, the paste keys with an empty clipboard in every editor and
// grid; each grabbed for a look. The program makes each on the stack.

#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <memory>

#include "boq/enginefixture.h"
#include "platform/gui/pasteguard.h"
#include "quantity/gui/qcodewin.h"
#include "quantity/gui/sanvarwin.h"
#include "quantity/gui/sanwindows.h"
#include "quantity/sanvar.h"
#include "support/projectdump.h"
#include "support/stackwalk.h"
#include "xbase/table.h"

namespace {

using namespace vyn;
using namespace enginetest;

struct WalkCase {
    const char* name;
    // Makes and prepares the window over the first project (the second is
    // open beside it); `vars` is the first project's global variables.
    std::function<std::unique_ptr<QWidget>(TProjInfo&, TSanVarList& vars)> open;
    // Whether it has an editor or grid a paste could reach.
    bool pastes;
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

class TakeOffWindowWalk : public EngineTest, public ::testing::WithParamInterface<WalkCase> {
protected:
    TProjInfo* p1 = nullptr;
    TSanVarList vars;
    static void AddQ(TProjInfo& p, const std::string& code, const std::string& qtyMemo) {
        AddRow(p, TblQCode, {S("F_CODE", code), S("F_DES", "TAKE-OFF " + code)});
        xbase::Table& t = p.Table(TblQCode).Data();
        ASSERT_TRUE(xbase::Done(t.WriteMemo("F_QTYMEMO", qtyMemo)));
        ASSERT_TRUE(xbase::Done(t.Commit()));
    }
    void SetUp() override {
        EngineTest::SetUp();
        InstallPasteGuard(*qApp);
        p1 = &Project(1);
        TProjInfo& p2 = Project(2);
        AddQ(*p1, "Q1", "QTY:12.5\r\nAREA:3\r\n");
        AddQ(p2, "Q1", "QTY:7\r\n");
        ASSERT_TRUE(vars.Open(SanVarFolder(*p1)));
    }
    void TearDown() override {
        vars.Close();
        EngineTest::TearDown();
    }
};

TEST_P(TakeOffWindowWalk, EnterClicksAndEmptyPaste) {
    const WalkCase& c = GetParam();
    std::unique_ptr<QWidget> w = c.open(*p1, vars);
    ASSERT_TRUE(w);
    vyntest::WalkStackWindow(
        w.get(), QString::fromLatin1(c.name),
        [this] { return vyntest::RecordsInPlace(*p1, {TblQCode}); }, c.pastes);
}

std::unique_ptr<QWidget> BulkUpdate(TProjInfo& p, TSanVarList&) {
    static KeyList keys;
    keys.items = {PadCode("Q1")};
    auto d = std::make_unique<TFM_SurangIlUpdate>();
    EXPECT_TRUE(d->SetInit(p, keys));
    d->FormShow();
    return d;
}
std::unique_ptr<QWidget> Picker(TProjInfo& p, TSanVarList&) {
    auto d = std::make_unique<TFM_QCodeCall>();
    EXPECT_TRUE(d->LoadVariables(p, "Q1"));
    return d;
}
std::unique_ptr<QWidget> GlobalCopy(TProjInfo& p, TSanVarList& vars) {
    auto d = std::make_unique<TFM_GlobalCopy>();
    EXPECT_TRUE(d->SetInit(p, vars));
    return d;
}
std::unique_ptr<QWidget> LoadText(TProjInfo&, TSanVarList&) {
    auto d = std::make_unique<TFM_LoadTxt>();
    d->SetFileName(QStringLiteral("memo.txt"), vyntest::Cp949(u8"가 = 1\r\nMA = 가"));
    return d;
}
std::unique_ptr<QWidget> MemoView(TProjInfo&, TSanVarList&) {
    auto d = std::make_unique<TFM_SanView>();
    EXPECT_TRUE(d->ShowText(vyntest::Cp949(u8"MA = 5\r\nLA = 가"), vyntest::Cp949(u8"(H001) 콘크리트")));
    return d;
}
std::unique_ptr<QWidget> PrintDirection(TProjInfo&, TSanVarList&) {
    return std::make_unique<TFM_PrnOp>();
}

INSTANTIATE_TEST_SUITE_P(Windows, TakeOffWindowWalk,
                         ::testing::Values(WalkCase{"surangilupdate", BulkUpdate, false},
                                           WalkCase{"qcodecall", Picker, true},
                                           WalkCase{"globalcopy", GlobalCopy, false},
                                           WalkCase{"loadtxt", LoadText, true},
                                           WalkCase{"sanview", MemoView, true},
                                           WalkCase{"prnop", PrintDirection, false}),
                         [](const ::testing::TestParamInfo<WalkCase>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
