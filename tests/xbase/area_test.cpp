// The work area over the fixture tables: orders as the other engine saw them.

#include "xbase/area.h"
#include "xbase/settings.h"
#include "xbase_index_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vyn::xbase;
namespace fs = std::filesystem;

namespace {

std::vector<uint32_t> WalkArea(Area& a, bool backwards) {
    std::vector<uint32_t> out;
    if (backwards) {
        a.GoBottom();
        while (!a.Bof() && !a.Eof()) {
            out.push_back(a.RecNo());
            a.Skip(-1);
        }
        std::reverse(out.begin(), out.end());
    } else {
        a.GoTop();
        while (!a.Eof()) {
            out.push_back(a.RecNo());
            a.Skip(1);
        }
    }
    return out;
}

struct FixtureCase {
    const char* table;
    IndexKind kind;
    const char* extraIndex; // opened with IndexOpen, or nullptr
};

class AreaFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(AreaFixture, OrdersWalkAndCheckAsTheOtherEngineSaw) {
    auto dir = vyntest::XbaseFixtures();
    if (dir.empty()) GTEST_SKIP() << "no xbase fixtures";
    const FixtureCase& c = GetParam();
    EngineSettings().deleted = false;
    auto facts = vyntest::ReadTagFacts(dir / (std::string(c.table) + ".facts"));
    ASSERT_FALSE(facts.empty());
    Area a;
    ASSERT_EQ(
        a.Open((dir / (std::string(c.table) + ".dbf")).string(), OpenMode{false, true}, c.kind),
        Status::Ok);
    if (c.extraIndex) {
        int first = 0;
        ASSERT_EQ(a.IndexOpen(c.extraIndex, first), Status::Ok);
        EXPECT_EQ(first, 1);
    }
    ASSERT_EQ(a.OrderCount(), int(facts.size()));
    for (size_t i = 0; i < facts.size(); ++i) {
        SCOPED_TRACE(facts[i].name);
        EXPECT_EQ(a.TagArea(facts[i].name), int(i) + 1);
        ASSERT_EQ(a.SetOrder(int(i) + 1), Status::Ok);
        EXPECT_EQ(WalkArea(a, false), facts[i].order);
        EXPECT_EQ(WalkArea(a, true), facts[i].order);
        EXPECT_EQ(a.Count(), facts[i].order.size());
    }
    for (const OrderCheck& oc : a.CheckOrders()) {
        SCOPED_TRACE(oc.name);
        EXPECT_TRUE(oc.faults.empty()) << oc.faults.front();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, AreaFixture,
                         ::testing::Values(FixtureCase{"ITEMS", IndexKind::Cdx, nullptr},
                                           FixtureCase{"ITEMSN", IndexKind::Ntx, "ITEMSN_CODE"},
                                           FixtureCase{"ITEMSX", IndexKind::Nsx, nullptr}),
                         [](const auto& p) { return std::string(p.param.table); });

} // namespace
