/*
 * Resets the fields of a detail record when its child code changes to another kind. The first
 * letters of the old and new codes decide whether anything happens; the new code then picks the
 * set of values, with ClassOfCodeEx deciding for codes that the letter alone does not settle.
 * Values go into the current record of the detail table and wait there for the caller's Commit.
 */
#include "core/detaildefaults.h"

#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/utils.h"

namespace vyn {

namespace {

// Gives 0 for a blank code, so a line whose old child was blank counts as changed. Only ASCII
// letters are upper-cased: "m205" and "M001" both give 'M'.
char FirstLetter(const std::string& code) {
    std::string t = Trim(code);
    if (t.empty()) return 0;
    char c = t[0];
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

} // namespace

bool SetDetailLineDefaults(TProjInfo& project, int codeClass, const std::string& oldChild,
                           const std::string& newChild) {
    char first = FirstLetter(newChild);
    if (first == 0 || first == FirstLetter(oldChild)) return false;
    // A class that TablesOfClass does not map, such as ClassG, still yields the pair 0 and 1, so
    // NCODE1 is then the table written.
    int detail = 0, list = 1;
    TablesOfClass(codeClass, detail, list);
    TVynTable& table = project.Table(detail);
    if (!table.Active()) return false;
    xbase::Table& t = table.Data();
    std::string code = Trim(newChild);
    if (first == 'L') {
        // Answered at the caller's Commit (see xbase::Table::PutString).
        xbase::Ignore(t.PutString("F_TUNIT", "D"));
        xbase::Ignore(t.PutDouble("F_TMOD", 1));
        xbase::Ignore(t.PutDouble("F_QVAL", 1));
    } else if (first == 'M') {
        // Answered at the caller's Commit (see xbase::Table::PutString).
        xbase::Ignore(t.PutDouble("F_QMOD", 1));
        xbase::Ignore(t.PutDouble("F_QVAL", 1));
        xbase::Ignore(t.PutString("F_TUNIT", "1"));
    } else if (code == "G" || code == "g") {
        // Answered at the caller's Commit (see xbase::Table::PutString).
        xbase::Ignore(t.PutDouble("F_TMOD", t.GetDouble("F_LA0")));
        xbase::Ignore(t.PutDouble("F_TQTY", t.GetDouble("F_MA0")));
        xbase::Ignore(t.PutDouble("F_QVAL", t.GetDouble("F_EQ0")));
    } else if (first == 'G' || first == 'F') {
        // Leaves before F_INT1 is blanked, so the record stays untouched. The bare "G" must be
        // tested earlier or it would end here.
        return false;
    } else if (ClassOfCodeEx(project, PadRight(Variant(code), 12)) == ClassE) {
        // Answered at the caller's Commit (see xbase::Table::PutString).
        xbase::Ignore(t.PutString("F_TUNIT", "H"));
        // An E code registered only in HCODE2 is class H and takes the last branch instead.
        xbase::Ignore(t.PutDouble("F_QMOD", 1));
        xbase::Ignore(t.PutDouble("F_TMOD", 1));
        xbase::Ignore(t.PutDouble("F_QVAL", 1));
    } else {
        // Answered at the caller's Commit (see xbase::Table::PutString).
        xbase::Ignore(t.PutString("F_TUNIT", "T"));
        xbase::Ignore(t.PutDouble("F_QMOD", 1));
        xbase::Ignore(t.PutString("F_FORM", " "));
        xbase::Ignore(t.PutDouble("F_TMOD", 100));
        xbase::Ignore(t.PutDouble("F_TQTY", 100));
        xbase::Ignore(t.PutDouble("F_QVAL", 100));
    }
    // Answered at the caller's Commit (see xbase::Table::PutString).
    xbase::Ignore(t.PutString("F_INT1", ""));
    return true;
}

} // namespace vyn
