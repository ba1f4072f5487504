// The project manager and its side windows walked as a user walks them:
// Enter in every field, every control, cell and header clicked,
// right-clicked and double-clicked, the paste keys with an empty clipboard
// in every editor and grid; the register, the tree and the trash read back
// unchanged by the paste; each grabbed for a look. Every one of them is made
// on the stack by the program and never frees itself.

#include <QApplication>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <set>

#include "platform/gui/pasteguard.h"
#include "projects/gui/projarchivewin.h"
#include "projects/gui/projcmdwin.h"
#include "projects/gui/projcopywin.h"
#include "projects/gui/projdirwin.h"
#include "projects/gui/projectaddwin.h"
#include "projects/gui/projtranswin.h"
#include "projects/gui/sysprojwin.h"
#include "projects/projarchive.h"
#include "projects/projects_fixture.h"
#include "support/stackwalk.h"

namespace vyntest {
namespace {

struct WalkCase {
    const char* name;
    // Opens the window over the program folder of the fixture.
    std::function<std::unique_ptr<QWidget>(const fs::path& home)> open;
    // Fields where Enter does what the window's caption says in place of
    // moving on.
    std::function<std::set<QWidget*>(QWidget*)> enterDoes{};
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}


class ProjectWindowWalk : public ProjectsTest, public ::testing::WithParamInterface<WalkCase> {
protected:
    void SetUp() override {
        ProjectsTest::SetUp();
        vyn::InstallPasteGuard(*qApp);
        AddProject("P1");
        AddTreeRow("소분류", 10, "P1");
        fs::create_directories(vyn::TrashDir());
        for (const char* code : {"OLD1", "교량A"})
            std::ofstream(vyn::TrashEntryPath(code)) << "zip";
        for (const char* boq : {"BOQ01.DBF", "BOQ02.DBF"})
            std::ofstream(home.path() / "DATA" / "P1" / boq) << "dbf";
    }
    // The register, the tree and the trash, as the paste could change them.
    std::string Stored() {
        std::string all;
        for (const std::string& r : RegisterRows())
            all += r + '\n';
        for (const std::string& r : TreeRows())
            all += r + '\n';
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(vyn::TrashDir(), ec))
            all += e.path().filename().string() + '\n';
        return all;
    }
};

TEST_P(ProjectWindowWalk, EnterClicksAndEmptyPaste) {
    const WalkCase& c = GetParam();
    std::unique_ptr<QWidget> w = c.open(home.path());
    ASSERT_TRUE(w);
    WalkStackWindow(w.get(), QString::fromLatin1(c.name), [this] { return Stored(); }, false,
                    c.enterDoes ? c.enterDoes(w.get()) : std::set<QWidget*>{});
}

std::unique_ptr<QWidget> Registration(const fs::path&) {
    auto d = std::make_unique<vyn::TFM_ProjectAdd>();
    EXPECT_TRUE(d->Logic().SetExtractMode("소분류", vyn::TrashEntryPath("OLD1").string(), "OLD1"));
    d->Prepare();
    return d;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ProjectWindowWalk,
    ::testing::Values(
        WalkCase{"sysproj", [](const fs::path&) { return std::make_unique<vyn::TFm_SysProj>(); }},
        WalkCase{"projcopy",
                 [](const fs::path&) { return std::make_unique<vyn::TFM_ProjCopy>(nullptr); }},
        WalkCase{"projdel",
                 [](const fs::path& home) {
                     return std::make_unique<vyn::TFM_ProjDel>(nullptr, "P1",
                                                               home / "DATA" / "P1");
                 }},
        WalkCase{"projrestore",
                 [](const fs::path&) { return std::make_unique<vyn::TFM_ProjRestore>(nullptr); }},
        // Enter in the material and labour price-database fields opens their
        // settings.
        WalkCase{"projrestore_registration", Registration,
                 [](QWidget* w) -> std::set<QWidget*> {
                     auto* d = static_cast<vyn::TFM_ProjectAdd*>(w);
                     return {d->C_Edt_Madb, d->C_Edt_Ladb};
                 }},
        WalkCase{"boqselect",
                 [](const fs::path& home) {
                     return std::make_unique<vyn::TFM_BOQSELECT>(nullptr, home / "DATA" / "P1");
                 }},
        WalkCase{"projecttran",
                 [](const fs::path&) { return std::make_unique<vyn::TFM_ProjectTran>(); }},
        WalkCase{"projtransprogress",
                 [](const fs::path&) { return std::make_unique<vyn::TFm_ProjTransProgress>(); }},
        WalkCase{"notrelation",
                 [](const fs::path&) { return std::make_unique<vyn::TFm_NotRelation>(nullptr); }}),
    [](const ::testing::TestParamInfo<WalkCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace vyntest
