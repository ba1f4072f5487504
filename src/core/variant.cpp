#include "core/variant.h"

#include "xbase/value.h"

namespace vyn {

// The calendar is the engine's: the same Julian day numbers the DBF date
// fields and the date keys of the indexes hold.

Date Date::FromYmd(int y, int m, int d) {
    return Date{xbase::DateFromYmd(y, m, d)};
}

void Date::ToYmd(int& y, int& m, int& d) const {
    xbase::YmdFromDate(jd, y, m, d);
}

std::string Date::ToDbf() const {
    char buf[8];
    xbase::DToS(jd, buf);
    return std::string(buf, sizeof buf);
}

Date Date::FromDbf(const std::string& s) {
    return Date{xbase::DateFromDToS(s)};
}

} // namespace vyn
