#include "core/detaildefaults.h"

#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/utils.h"

namespace vyn {

namespace {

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
    int detail = 0, list = 1;
    TablesOfClass(codeClass, detail, list);
    TVynTable& table = project.Table(detail);
    if (!table.Active()) return false;
    xbase::Table& t = table.Data();
    std::string code = Trim(newChild);
    if (first == 'L') {
        t.PutString("F_TUNIT", "D");
        t.PutDouble("F_TMOD", 1);
        t.PutDouble("F_QVAL", 1);
    } else if (first == 'M') {
        t.PutDouble("F_QMOD", 1);
        t.PutDouble("F_QVAL", 1);
        t.PutString("F_TUNIT", "1");
    } else if (code == "G" || code == "g") {
        t.PutDouble("F_TMOD", t.GetDouble("F_LA0"));
        t.PutDouble("F_TQTY", t.GetDouble("F_MA0"));
        t.PutDouble("F_QVAL", t.GetDouble("F_EQ0"));
    } else if (first == 'G' || first == 'F') {
        return false;
    } else if (ClassOfCodeEx(project, PadRight(Variant(code), 12)) == ClassE) {
        t.PutString("F_TUNIT", "H");
        t.PutDouble("F_QMOD", 1);
        t.PutDouble("F_TMOD", 1);
        t.PutDouble("F_QVAL", 1);
    } else {
        t.PutString("F_TUNIT", "T");
        t.PutDouble("F_QMOD", 1);
        t.PutString("F_FORM", " ");
        t.PutDouble("F_TMOD", 100);
        t.PutDouble("F_TQTY", 100);
        t.PutDouble("F_QVAL", 100);
    }
    t.PutString("F_INT1", "");
    return true;
}

} // namespace vyn
