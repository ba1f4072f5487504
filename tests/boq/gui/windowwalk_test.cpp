// The bill's command dialogs walked as a user walks them: Enter in every
// field, every control, cell and header clicked, right-clicked and
// double-clicked, the paste keys with an empty clipboard in every editor and
// grid; each grabbed for a look. The program makes each on the stack.

#include <QApplication>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "boq/enginefixture.h"
#include "boq/gui/boquiport.h"
#include "boq/gui/codechangedlg.h"
#include "boq/gui/itemdialogs.h"
#include "boq/gui/pricetowhere.h"
#include "core/codescheme.h"
#include "platform/gui/pasteguard.h"
#include "support/projectdump.h"
#include "support/stackwalk.h"

namespace vyn {
namespace {

using namespace enginetest;

struct WalkCase {
    const char* name;
    // Makes and prepares the window over the first project (the second is
    // open beside it).
    std::function<std::unique_ptr<QWidget>(TProjInfo&)> open;
    // Whether it has an editor or grid a paste could reach.
    bool pastes;
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

class BillDialogWalk : public EngineTest, public ::testing::WithParamInterface<WalkCase> {
protected:
    TProjInfo* p1 = nullptr;
    void SetUp() override {
        EngineTest::SetUp();
        InstallPasteGuard(*qApp);
        p1 = &Project(1, Codes({"A1", "A2"}));
        TProjInfo& p2 = Project(2, Codes({"A1"}));
        AddLine(*p1, TblNCode1, "A1", 10, "M1");
        AddLine(p2, TblNCode1, "A1", 20, "M2");
        AddRow(*p1, TblMCode, {S("F_CODE", "M1"), S("F_DES", "CEMENT")});
        AddRow(*p1, TblMCode, {S("F_CODE", "M2"), S("F_DES", "SAND"), S("F_SIZE", "FINE")});
        AddRow(p2, TblMCode, {S("F_CODE", "M2"), S("F_DES", "SAND")});
        ASSERT_TRUE(SeekExact(p1->Table(TblNCode1), PadCode("A1") + SeqText5(10)));
        ASSERT_TRUE(SeekExact(p1->Table(TblNCode2), PadCode("A1")));
    }
};

TEST_P(BillDialogWalk, EnterClicksAndEmptyPaste) {
    const WalkCase& c = GetParam();
    std::unique_ptr<QWidget> w = c.open(*p1);
    ASSERT_TRUE(w);
    vyntest::WalkStackWindow(
        w.get(), QString::fromLatin1(c.name),
        [this] { return vyntest::RecordsInPlace(*p1, {TblNCode1, TblNCode2, TblMCode}); },
        c.pastes);
}

std::unique_ptr<QWidget> AddChoice(TProjInfo&) {
    return std::make_unique<TFM_NaeInput>();
}
// The code change over two codes of `codeClass`.
std::unique_ptr<QWidget> CodeChangeOf(TProjInfo& p, int codeClass, const char* a, const char* b) {
    static KeyList keys;
    keys.items = {PadCode(a), PadCode(b)};
    auto d = std::make_unique<TFM_CodeChAdd>();
    EXPECT_TRUE(d->InitCodeChange(p, keys, codeClass));
    d->FormShow();
    return d;
}
std::unique_ptr<QWidget> CodeChange(TProjInfo& p) {
    return CodeChangeOf(p, ClassN, "A1", "A2");
}
// Materials: with the choices of where a proposed code comes from.
std::unique_ptr<QWidget> MaterialCodeChange(TProjInfo& p) {
    return CodeChangeOf(p, ClassM, "M1", "M2");
}
std::unique_ptr<QWidget> SubReplace(TProjInfo& p) {
    auto d = std::make_unique<TFm_SubReplace>();
    EXPECT_TRUE(d->InitSubReplace(p, ClassN));
    d->FormShow();
    return d;
}
std::unique_ptr<QWidget> SelfCopyLine(TProjInfo& p) {
    auto d = std::make_unique<TFm_SelfCopy>();
    EXPECT_TRUE(d->InitSelfCopy(p, ClassN, "FILE1"));
    d->FormShow();
    return d;
}
std::unique_ptr<QWidget> BulkUpdate(TProjInfo& p) {
    static KeyList keys;
    keys.items = {PadCode("A1")};
    auto d = std::make_unique<TFM_NaeIlUpdate>();
    EXPECT_TRUE(d->InitNaeIlUpdate(p, keys, ClassN));
    d->FormShow();
    return d;
}
std::unique_ptr<QWidget> SubCopy(TProjInfo& p) {
    auto d = std::make_unique<TFM_SubCopy>();
    EXPECT_TRUE(d->InitSubCopy(p, ClassN, {"N" + PadCode("A1") + SeqText5(10)}));
    d->FormShow();
    return d;
}
std::unique_ptr<QWidget> PriceToWhere(TProjInfo&) {
    auto d = std::make_unique<TFM_PriceToWhere>();
    EXPECT_TRUE(d->InitPriceToWhere("L"));
    d->FormShow();
    return d;
}

INSTANTIATE_TEST_SUITE_P(Windows, BillDialogWalk,
                         ::testing::Values(WalkCase{"naeinput", AddChoice, false},
                                           WalkCase{"codechange", CodeChange, true},
                                           WalkCase{"codechange_material",
                                                    MaterialCodeChange, true},
                                           WalkCase{"subreplace", SubReplace, true},
                                           WalkCase{"selfcopy", SelfCopyLine, true},
                                           WalkCase{"naeilupdate", BulkUpdate, false},
                                           WalkCase{"subcopy", SubCopy, false},
                                           WalkCase{"pricetowhere", PriceToWhere, false}),
                         [](const ::testing::TestParamInfo<WalkCase>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
} // namespace vyn
