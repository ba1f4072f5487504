/*
 * Holds the price-database choices of a project and translates them between stored values, field
 * texts and the ordering dialog. ReadMaterialDbList fills the name lists first; Load then turns
 * stored names into positions in them, and Store turns the positions back into names. ComparedText
 * rebuilds the list of compared names, which AppliedText and a TOrderPicker for an applied order
 * read, so it has to run before them. The labour functions stand apart and read their tables
 * directly.
 */
#include "pricedb/dbsettings.h"

#include <algorithm>

#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "pricedb/mpsprice.h"

namespace vyn {

namespace {

std::string Join(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? sep : "") + parts[i];
    return out;
}

std::vector<std::string> Books() {
    return {MpsBookNames().begin(), MpsBookNames().end()};
}
std::vector<std::string> Regions() {
    return {MpsRegionNames().begin(), MpsRegionNames().end()};
}

// Names of `list` at the non-zero positions of `order` (out of range skipped).
std::vector<std::string> NamesAt(const TOrder& order, const std::vector<std::string>& list) {
    // Zeros are dropped, not kept as gaps: {2, 0, 1} over A, B gives B, A.
    std::vector<std::string> out;
    for (int p : order)
        if (p >= 1 && p <= int(list.size())) out.push_back(list[size_t(p - 1)]);
    return out;
}

// Every row of an open table, in the current order.
template <typename F> void EachRow(TVynTable& t, F f) {
    for (bool ok = t.GoTop(); ok && !t.Eof(); ok = t.Skip(1))
        f(t.Data());
}

} // namespace

bool IsNoMaterialDb(const std::string& madb1) {
    std::string t = Trim(madb1);
    return t.empty() || t == kEmptyDb;
}

TMdbSettings& TMdbSettings::Current() {
    static TMdbSettings s;
    return s;
}

// The kind picks the word, so 'D' gives DBOOK for kind 1 and DAREA for kind 2.
std::string TMdbSettings::Key(char letter) const {
    return std::string(1, letter) + (ShownKind() == 1 ? "BOOK" : "AREA");
}

// Needs the name lists filled, since the compared names arrive as text and become 1-based
// positions by lookup: the third name of the list is stored as 3. seq and cal are positions
// already and are taken over whole. Only the orders of kind k change; those of the other kind
// stay.
void TMdbSettings::Load(int k, const std::string& madb1, const std::array<std::string, 5>& names,
                        const std::array<int, 7>& seq, const std::array<int, 5>& cal, int r) {
    if (k != 1 && k != 2) return;
    kind = k;
    appliedDb = madb1;
    const std::vector<std::string>& list = k == 1 ? bookList : regionList;
    TOrder& d = orders[k == 1 ? "DBOOK" : "DAREA"];
    d.resize(5, 0);
    for (size_t i = 0; i < 5; ++i) {
        std::string name = TrimRight(names[i]);
        if (name.empty()) {
            d[i] = 0;
            continue;
        }
        auto it = std::find(list.begin(), list.end(), name);
        if (it != list.end()) d[i] = int(it - list.begin()) + 1; // a name gone keeps its place
    }
    orders[k == 1 ? "GBOOK" : "GAREA"] = TOrder(seq.begin(), seq.end());
    orders[k == 1 ? "JBOOK" : "JAREA"] = TOrder(cal.begin(), cal.end());
    rule = r;
}

// The reference runs over the opposite list: kind 1 compares books, so the regions are listed
// here, and kind 2 lists the books.
std::string TMdbSettings::ReferenceText() const {
    if (ShownKind() == 1) return Join(NamesAt(orders.at("GBOOK"), Regions()), ">");
    return Join(NamesAt(orders.at("GAREA"), Books()), ">");
}

// Positions refer to the full list including the user books, and compared receives the names in
// the chosen order.
std::string TMdbSettings::ComparedText() {
    compared = ShownKind() == 1 ? NamesAt(orders.at("DBOOK"), bookList)
                                : NamesAt(orders.at("DAREA"), regionList);
    return Join(compared, ":");
}

// An applied order counts within compared, not within the full lists. With three compared names
// {2, 1, 0, 0, 0} gives "second>first", while {2, 4, 0, 0, 0} reaches past the end and is reset to
// "none", in the stored state as well as in the text.
std::string TMdbSettings::AppliedText() {
    TOrder& j = orders[Key('J')];
    if (j.empty() || j[0] == kNoOrder) return "[선택완료]";
    for (int p : j)
        if (p > int(compared.size())) {
            j = {kNoOrder, 0, 0, 0, 0};
            return "[선택완료]";
        }
    return Join(NamesAt(j, compared), ">");
}

int TMdbSettings::RuleItem() const {
    return rule == 1 ? 0 : rule == 3 ? 2 : 1;
}

// Compared items are stored by name because their positions depend on which user books exist; a
// position outside the list is stored as an empty name. The reference and applied orders are
// stored as numbers.
TMdbSettings::Stored TMdbSettings::Store() const {
    Stored s;
    s.madb1 = appliedDb;
    s.kind = ShownKind();
    const TOrder& d = orders.at(Key('D'));
    const std::vector<std::string>& list = s.kind == 1 ? bookList : regionList;
    for (size_t i = 0; i < 5 && i < d.size(); ++i)
        s.names[i] = d[i] >= 1 && d[i] <= int(list.size()) ? list[size_t(d[i] - 1)] : "";
    const TOrder& g = orders.at(Key('G'));
    for (size_t i = 0; i < 7 && i < g.size(); ++i)
        s.seq[i] = g[i];
    const TOrder& j = orders.at(Key('J'));
    for (size_t i = 0; i < 5 && i < j.size(); ++i)
        s.cal[i] = j[i];
    s.rule = rule;
    return s;
}

bool ReadMaterialDbList(TMdbSettings& s) {
    s.bookList.clear();
    s.regionList.clear();
    s.compared.clear();
    if (!MpsInfoTable.Active()) OpenMpsInfoTable();
    // Decides only the returned value; the lists below are filled even when it is false.
    bool ok = EnsureTableOpen(MpsInfoTable) && MpsInfoTable.Data().Count() > 0;
    s.bookList = Books();
    s.regionList = Regions();
    if (EnsureTableOpen(MdbUInfoTable))
        EachRow(MdbUInfoTable, [&](xbase::Table& t) {
            std::string name = TrimRight(t.GetString("F_DBNAME"));
            // Leaves the lambda only, so a blank name skips its row and the walk goes on.
            if (name.empty()) return;
            // A user name joins both lists but at different positions: the first one is number 6
            // among the books and number 8 among the regions.
            s.bookList.push_back(name);
            s.regionList.push_back(name);
        });
    return ok;
}

std::vector<std::string> MaterialDbChoices() {
    std::vector<std::string> out;
    if (EnsureTableOpen(MpsInfoTable)) {
        xbase::Table& t = MpsInfoTable.Data();
        // Going by record number bypasses the index order, and therefore deleted records have to
        // be skipped by hand.
        for (uint32_t r = 1; r <= t.PhysicalCount(); ++r)
            if (t.Go(r) == xbase::Status::Ok && !t.Deleted())
                out.push_back(Trim(t.GetString("F_BASED")));
    }
    out.push_back(kEmptyDb);
    return out;
}

std::string MaterialDbFieldText(const std::string& madb1, int kind) {
    std::string db = TrimRight(madb1);
    if (db.empty()) return "";
    return db + (kind == 2 ? ",지역대비" : ",물가지대비");
}

std::optional<std::vector<std::string>> ReadLabourDbList() {
    if (!EnsureTableOpen(LdbcInfoTable)) return std::nullopt;
    std::vector<std::string> names;
    xbase::Table& t = LdbcInfoTable.Data();
    for (uint32_t r = 1; r <= t.PhysicalCount(); ++r) {
        if (t.Go(r) != xbase::Status::Ok || t.Deleted()) continue;
        std::string name = TrimRight(t.GetString("F_DBNAME"));
        // Compares with the last name kept only, so rows of one kind are expected to stand
        // together: A, A, B gives A, B.
        if (names.empty() || names.back() != name) names.push_back(name);
    }
    if (names.empty()) return std::nullopt;
    if (EnsureTableOpen(LdbUInfoTable))
        EachRow(LdbUInfoTable,
                [&](xbase::Table& u) { names.push_back(TrimRight(u.GetString("F_DBNAME"))); });
    return names;
}

std::vector<std::string> LabourSurveyPoints(const std::string& name) {
    std::vector<std::string> out;
    if (Trim(name).empty() || !EnsureTableOpen(LdbcInfoTable)) return out;
    LdbcInfoTable.SetOrder(1);
    EachRow(LdbcInfoTable, [&](xbase::Table& t) {
        if (TrimRight(t.GetString("F_DBNAME")) == TrimRight(name))
            out.push_back(Trim(t.GetString("F_DBDES")));
    });
    return out;
}

std::string LabourDbFieldText(const std::string& name, const std::string& point) {
    if (Trim(name).empty()) return "";
    return Trim(name) + "," + Trim(point);
}

// Works on copies of the names, so ticking changes nothing in the settings; the caller gets the
// new order from Finish. A key outside the four G and D ones takes the compared names.
TOrderPicker::TOrderPicker(const TMdbSettings& s, std::string key) : key_(std::move(key)) {
    if (key_ == "GAREA")
        names_ = Books();
    else if (key_ == "GBOOK")
        names_ = Regions();
    else if (key_ == "DAREA")
        names_ = s.regionList;
    else if (key_ == "DBOOK")
        names_ = s.bookList;
    else
        for (const auto& n : s.compared)
            if (!Trim(n).empty()) names_.push_back(n);
    // As many places as the project stores for the order: 7 for a reference order, even for GAREA,
    // where Limit stops at 5 ticks.
    places_ = key_[0] == 'G' ? 7 : 5;
    numbers_.assign(names_.size(), 0);
    auto it = s.orders.find(key_);
    if (it == s.orders.end()) return;
    // Turns the order inside out, from place to position into position to place: {3, 1, 0, 0, 0}
    // over three names gives numbers_ {2, 0, 1}.
    for (size_t k = 0; k < it->second.size(); ++k) {
        int p = it->second[k];
        // 6 stands for "none" in an applied order only; in the reference
        // order over the seven regions it is 대전.
        if (p == 0 || (p == kNoOrder && key_[0] == 'J') || p > int(names_.size())) continue;
        numbers_[size_t(p - 1)] = int(k + 1);
    }
}

std::string TOrderPicker::Caption() const {
    if (key_ == "GAREA") return "기준책자";
    if (key_ == "GBOOK") return "기준지역";
    if (key_ == "DAREA") return "대비지역";
    if (key_ == "DBOOK") return "대비책자";
    if (key_ == "JAREA") return "VYN 적용지역";
    return "VYN 적용책자";
}

int TOrderPicker::Limit() const {
    return key_ == "GBOOK" ? 7 : 5;
}

std::string TOrderPicker::LineText(int i) const {
    std::string name = names_[size_t(i)];
    if (numbers_[size_t(i)] == 0) return name;
    if (name.size() < 14) name.resize(14, ' ');
    return name + std::to_string(numbers_[size_t(i)]);
}

// Clearing a line moves the later ones up, so no gap opens: with 1, 2, 3 ticked, clearing 2 turns
// 3 into 2. A new tick gets the highest number plus one; at the limit the line stays unticked and
// true is returned.
bool TOrderPicker::Toggle(int i) {
    int& n = numbers_[size_t(i)];
    if (n > 0) {
        int gone = n;
        n = 0;
        for (int& m : numbers_)
            if (m > gone) --m;
        return false;
    }
    int highest = *std::max_element(numbers_.begin(), numbers_.end());
    if (highest >= Limit()) return true;
    n = highest + 1;
    return false;
}

TOrderPicker::Result TOrderPicker::Finish() const {
    Result r;
    bool any = std::any_of(numbers_.begin(), numbers_.end(), [](int n) { return n > 0; });
    // An applied order may be left empty, which means "none"; a reference or compared order may
    // not, and the message is returned with ok still false.
    if (!any && key_[0] != 'J') {
        if (key_ == "GAREA") r.message = "기준책자가 하나라도 선택이 되어야합니다.";
        if (key_ == "GBOOK") r.message = "기준지역이 하나라도 선택이 되어야합니다.";
        if (key_ == "DAREA") r.message = "대비지역이  하나라도 선택이 되어야합니다.";
        if (key_ == "DBOOK") r.message = "대비책자가  하나라도 선택이 되어야합니다.";
        return r;
    }
    r.ok = true;
    r.order.assign(places_, 0);
    // The reverse of the constructor's loop: numbers_ {2, 0, 1} becomes {3, 1, 0, 0, 0} for an
    // order of five places.
    for (size_t p = 0; p < numbers_.size(); ++p)
        if (numbers_[p] > 0 && size_t(numbers_[p]) <= places_)
            r.order[size_t(numbers_[p] - 1)] = int(p + 1);
    if (!any) r.order = {kNoOrder, 0, 0, 0, 0};
    return r;
}

} // namespace vyn
