/*
 * Checks which fields SetDetailLineDefaults changes when a detail line gets a new child code. Each
 * case appends a row with known fill values, makes the call, compares the fields and discards the
 * edit.
 */
#include "core/detaildefaults.h"

#include "common_fixture.h"
#include "core/codescheme.h"

namespace vyntest {
namespace {

using namespace vyn;

class DetailDefaultsTest : public CommonFixture {};

TEST_F(DetailDefaultsTest, FieldsFollowTheKindOfTheNewChild) {
    TProjInfo& p = AddProject("P1");
    // An expected "X", "F" or 7 equals the fill value and means the field is untouched. For "L1"
    // only F_TUNIT, F_QVAL and F_TMOD differ from the fill. "G" alone sets defaults but "G5" does
    // not, and going from "l2" to "L5" changes nothing.
    struct Case {
        std::string oldChild, newChild;
        bool set;
        std::string tunit, form;
        double qmod, qval, tmod, tqty;
    } cases[] = {
        {"", "L1", true, "D", "F", 7, 1, 1, 7},      {"", "m1", true, "1", "F", 1, 1, 7, 7},
        {"", "G", true, "X", "F", 7, 3, 1, 2},       {"", "E1", true, "H", "F", 1, 1, 1, 7},
        {"", "H1", true, "T", "", 1, 100, 100, 100}, {"", "G5", false, "X", "F", 7, 7, 7, 7},
        {"", "F1", false, "X", "F", 7, 7, 7, 7},     {"l2", "L5", false, "X", "F", 7, 7, 7, 7},
        {"L2", " ", false, "X", "F", 7, 7, 7, 7},
    };
    TVynTable& t = p.Table(TblHCode1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oldChild + ">" + c.newChild);
        AddRow(t, {{"F_CODE", "H9"},
                   {"F_TUNIT", "X"},
                   {"F_FORM", "F"},
                   {"F_QMOD", "7"},
                   {"F_QVAL", "7"},
                   {"F_TMOD", "7"},
                   {"F_TQTY", "7"},
                   {"F_INT1", "1"},
                   {"F_LA0", "1"},
                   {"F_MA0", "2"},
                   {"F_EQ0", "3"}});
        // No record is passed: the call works on the current one, which AddRow has just left in
        // place.
        EXPECT_EQ(SetDetailLineDefaults(p, ClassH, c.oldChild, c.newChild), c.set);
        EXPECT_EQ(Str(t, "F_TUNIT"), c.tunit);
        EXPECT_EQ(Str(t, "F_FORM"), c.form);
        EXPECT_EQ(Num(t, "F_QMOD"), c.qmod);
        EXPECT_EQ(Num(t, "F_QVAL"), c.qval);
        EXPECT_EQ(Num(t, "F_TMOD"), c.tmod);
        EXPECT_EQ(Num(t, "F_TQTY"), c.tqty);
        EXPECT_EQ(Str(t, "F_INT1"), c.set ? "" : "1");
        // AddRow has already committed the row, so this drops only the changes made by the call
        // before the next case appends.
        t.Data().Discard();
    }
}

} // namespace
} // namespace vyntest
