/*
 * Turns one of two fixed lists of budget lines into a table definition with its seed rows. The
 * arrays hold only what differs from line to line; BudgetSeedDefinition picks one, numbers its
 * entries and spells out the cells. Array order is therefore the order of the statement, and
 * inserting a line renumbers those after it.
 */
#include "core/budgetseeds.h"

#include <iterator>

namespace vyn {

namespace {

// In both lists the lines with deeper lines right below them are the protected ones, so adding a
// first child to a line calls for changing its prot too.
struct SeedLine {
    int level;
    bool adds;
    const char* name;
    bool prot;
};

// The KOPEC form.
constexpr SeedLine kKopec[] = {
    {1, true, "총공사비", true},
    {2, true, "순공사비", true},
    {3, true, "재료비", true},
    {4, true, "직접재료비", false},
    {4, true, "간접재료비", false},
    {4, true, "작업설부산물", false},
    {3, true, "노무비", true},
    {4, true, "직접노무비", false},
    {4, true, "간접노무비", false},
    {3, true, "경비", true},
    {4, true, "기계경비", false},
    {4, true, "산재보험료", false},
    {4, true, "고용보험료", false},
    {4, true, "건강보험료", false},
    {4, true, "연금보험료", false},
    {4, true, "노인장기요양보험료", false},
    {4, true, "안전관리비", false},
    {4, true, "환경보전비", false},
    {4, true, "기타경비", false},
    {2, true, "일반관리비", false},
    {2, true, "이윤", false},
    {2, true, "공사손해보험료", false},
    {2, true, "부가가치세", false},
    {2, true, "관급자재비", false},
    {1, false, "(참고)설계변경예비비", false},
    {1, false, "(참고)감리비", false},
};

// The KEPCO form.
constexpr SeedLine kKepco[] = {
    {1, true, "총공사비", true},
    {2, true, "도급공사비", true},
    {3, true, "재료비", true},
    {4, true, "직접재료비", false},
    {4, true, "간접재료비", false},
    {3, true, "노무비", true},
    {4, true, "직접노무비", false},
    {4, true, "간접노무비", false},
    {3, true, "경비", true},
    {4, true, "기계경비", false},
    {4, true, "산재보험료", false},
    {4, true, "고용보험료", false},
    {4, true, "안전관리비", false},
    {4, true, "기타경비", false},
    {3, true, "일반관리비", false},
    {3, true, "이윤", false},
    {3, true, "부가가치세", false},
    {2, true, "관급자재비", true},
    {3, true, "한전지급자재", false},
    {3, true, "기타관급자재", false},
    {2, true, "설계비", false},
    {2, true, "감리비", false},
    {1, false, "(참고)철거자재환입", false},
};

} // namespace

// Built anew on each call and returned by value. F_DES takes 22 bytes: the longest name,
// "(참고)설계변경예비비", needs 20 in CP949.
TableDef BudgetSeedDefinition(bool kopec) {
    TableDef t{kopec ? "RptB09If" : "RptB11If",
               {{"F_SEQ", 'N', 6, 0},
                {"F_LVL", 'N', 1, 0},
                {"F_SUM", 'L', 1, 0},
                {"F_DES", 'C', 22, 0},
                {"F_PROTECT", 'L', 1, 0},
                {"F_CS", 'C', 17, 0}},
               {},
               {}};
    const SeedLine* first = kopec ? std::begin(kKopec) : std::begin(kKepco);
    const SeedLine* last = kopec ? std::end(kKopec) : std::end(kKepco);
    int seq = 10;
    // Logical values travel as the text "T" or "F", because only numeric fields are seeded from
    // the number.
    for (const SeedLine* s = first; s != last; ++s, seq += 10)
        t.seeds.push_back({{"F_SEQ", "", double(seq)},
                           {"F_LVL", "", double(s->level)},
                           {"F_SUM", s->adds ? "T" : "F", 0},
                           {"F_DES", s->name, 0},
                           {"F_PROTECT", s->prot ? "T" : "F", 0},
                           {"F_CS", "", 0}});
    return t;
}

} // namespace vyn
