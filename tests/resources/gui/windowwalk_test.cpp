// The parent-code list, the sort view and the equipment-cost base data
// walked as a user walks them: Enter in every field, every control, cell
// and header clicked, right-clicked and double-clicked, the paste keys with
// an empty clipboard in every editor and grid; each grabbed for a look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <functional>
#include <memory>

#include "controls/workgrid.h"
#include "core/errlist.h"
#include "platform/gui/pasteguard.h"
#include "resources/gui/jlmepanel.h"
#include "resources/gui/jlmewin.h"
#include "resources/gui/sortwin.h"
#include "resources/gui/uselistwin.h"
#include "resources/res_fixture.h"
#include "support/clickwalk.h"
#include "support/emptypaste.h"
#include "support/enterwalk.h"
#include "support/projectdump.h"
#include "support/shots.h"

using namespace vyn;

namespace {

struct WalkCase {
    const char* name;
    // Opens the window over the fixture's project.
    std::function<QWidget*(TProjInfo&)> open;
    // Whether the program makes it on the stack (a modal run): it never
    // frees itself on close.
    bool onStack;
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

std::unique_ptr<TFM_JUNGLME> jlme; // the one made on the stack by the program

class ResWindowWalk : public vyntest::ResFixture, public ::testing::WithParamInterface<WalkCase> {
protected:
    void SetUp() override {
        ResFixture::SetUp();
        InstallPasteGuard(*qApp);
        SetErrorJumpHandler([](int, const std::string&) {});
        AddRow(p1_->Table(TblHCode2),
               {{"F_CODE", "H001"}, {"F_DES", "거푸집"}, {"F_SIZE", "합판 3회"}});
        for (int seq : {10, 20})
            AddRow(p1_->Table(TblHCode1),
                   {{"F_CODE", "H001"}, {"F_SEQ", std::to_string(seq)}, {"F_CODE1", "M0001"}});
        AddRow(p1_->Table(TblHCode2), {{"F_CODE", "H002"}, {"F_DES", "콘크리트"}, {"F_TFNO", "2"}});
        TVynTable& t = p1_->Table(TblJlme);
        AddRow(t, {{"F_CODE", "G0001"}, {"F_DES", "굴삭기"}, {"F_EQ1", "1000"}});
        AddRow(t, {{"F_CODE", "M0001"}, {"F_DES", "경유"}, {"F_MA1", "1500"}});
        AddRow(t, {{"F_CODE", "L0001"}, {"F_DES", "운전사"}, {"F_LA1", "80000"}});
    }
    void TearDown() override {
        jlme.reset();
        JungLmeWindowOpen = false;
        SetErrorJumpHandler({});
        ResFixture::TearDown();
    }
};

TEST_P(ResWindowWalk, EnterClicksAndEmptyPaste) {
    const WalkCase& c = GetParam();
    QPointer<QWidget> w = c.open(*p1_);
    ASSERT_TRUE(w);
    QApplication::processEvents();
    EXPECT_EQ(w->testAttribute(Qt::WA_DeleteOnClose), !c.onStack);
    vyntest::SaveShot(w->grab(), QString::fromLatin1(c.name) + QStringLiteral(".png"));

    vyntest::ExpectEnterMovesOn(w);
    ASSERT_TRUE(w);

    const auto records = [this] {
        return vyntest::RecordsInPlace(*p1_, {TblJlme, TblHCode2, TblHCode1});
    };
    EXPECT_GT(vyntest::CheckEmptyPasteChangesNothing(w, records), 0);
    ASSERT_TRUE(w);

    vyntest::WalkEveryWay(w);
    if (w) w->close();
    QApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ResWindowWalk,
    ::testing::Values(WalkCase{"uselist",
                               [](TProjInfo& p) -> QWidget* {
                                   return OpenUseList(p, ClassM, "M0001", "M0001 시멘트");
                               },
                               false},
                      WalkCase{"sortview",
                               [](TProjInfo& p) -> QWidget* { return OpenSortView(p, ClassH); },
                               false},
                      WalkCase{"jlme",
                               [](TProjInfo& p) -> QWidget* {
                                   jlme = std::make_unique<TFM_JUNGLME>();
                                   EXPECT_TRUE(jlme->InitJungLmeAt(&p, "M0001"));
                                   jlme->show();
                                   return jlme.get();
                               },
                               true}),
    [](const ::testing::TestParamInfo<WalkCase>& i) { return std::string(i.param.name); });

} // namespace
