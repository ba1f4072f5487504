#pragma once
// A project's price-database settings: the applied material database, the
// kind of comparison, the reference order, the compared items, the applied
// order and the rule; the labour database. The state of the material
// settings lives while the program runs (a project without settings opens
// with the state of the last use).

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vyn {

// "[EMPTY DB]": a project that applies no material database.
inline constexpr const char* kEmptyDb = "[EMPTY DB]";
// True when the stored F_MADB1 names no database (blank or "[EMPTY DB]").
bool IsNoMaterialDb(const std::string& madb1);

// An order over a list: 1-based positions in use order, 0 for an empty
// place; an applied order whose first place is 6 is "none".
using TOrder = std::vector<int>;
inline constexpr int kNoOrder = 6;

struct TMdbSettings {
    int kind = 0; // 1 books within a region, 2 regions within a book; 0 shown as 1
    std::string appliedDb;
    int rule = 0;
    std::map<std::string, TOrder> orders = {
        {"GBOOK", {1, 2, 3, 4, 5, 6, 7}}, {"GAREA", {1, 2, 3, 4, 5, 0, 0}},
        {"DBOOK", {1, 2, 3, 4, 5}},       {"DAREA", {1, 2, 3, 4, 5}},
        {"JBOOK", {6, 0, 0, 0, 0}},       {"JAREA", {6, 0, 0, 0, 0}},
    };
    std::vector<std::string> bookList;   // 5 books, then the user books
    std::vector<std::string> regionList; // 7 regions, then the user books
    std::vector<std::string> compared;   // names of the compared items

    // The program-wide state.
    static TMdbSettings& Current();

    // Kind 1 or 2 as shown (0 counts as 1).
    int ShownKind() const { return kind == 2 ? 2 : 1; }
    std::string Key(char letter) const; // 'G', 'D', 'J' + BOOK/AREA

    // Loads a project's stored values (other kinds leave the state).
    void Load(int kind, const std::string& madb1, const std::array<std::string, 5>& names,
              const std::array<int, 7>& seq, const std::array<int, 5>& cal, int rule);
    // The texts of the three fields; rebuilds the compared-name list and
    // resets an applied order that reaches beyond it.
    std::string ReferenceText() const;
    std::string ComparedText();
    std::string AppliedText();
    // The rule's item in the list "최저값", "중간값", "최고값": what the
    // rule applies (0 and 2 the middle).
    int RuleItem() const;

    // What the project dialog stores after "확인".
    struct Stored {
        std::string madb1;
        int kind = 1;
        std::array<std::string, 5> names;
        std::array<int, 7> seq{};
        std::array<int, 5> cal{};
        int rule = 0;
    };
    Stored Store() const;
};

// Builds the book and region lists (with the user books of MDBUINFO);
// false when MPSINFO cannot be opened or has no row.
bool ReadMaterialDbList(TMdbSettings& s);
// The F_BASED of every MPSINFO row in file order, then "[EMPTY DB]".
std::vector<std::string> MaterialDbChoices();
// "200212,물가지대비"; "" for a blank database.
std::string MaterialDbFieldText(const std::string& madb1, int kind);

// The labour databases: common kinds (each name once, file order), then the
// user books; nothing when LdbcInfo cannot be opened or is empty.
std::optional<std::vector<std::string>> ReadLabourDbList();
// The survey points of a common labour kind, in tag order.
std::vector<std::string> LabourSurveyPoints(const std::string& name);
// "일반공사,1999.05"; "" for a blank name.
std::string LabourDbFieldText(const std::string& name, const std::string& point);

// The ordering dialog's model: tick names in the order they are to be used.
class TOrderPicker {
public:
    // key: GBOOK, GAREA, DBOOK, DAREA, JBOOK, JAREA.
    TOrderPicker(const TMdbSettings& s, std::string key);
    std::string Caption() const;
    int Count() const { return int(names_.size()); }
    const std::string& Name(int i) const { return names_[size_t(i)]; }
    int Number(int i) const { return numbers_[size_t(i)]; } // 0: not ticked
    // The line as shown: the name padded to 14 and its number when ticked.
    std::string LineText(int i) const;
    // Ticks or clears line i; true when the tick was one too many and the
    // dialog is to finish as "확인" does.
    bool Toggle(int i);
    // The new order, or the message that refuses it.
    struct Result {
        bool ok = false;
        std::string message;
        TOrder order;
    };
    Result Finish() const;

private:
    int Limit() const;
    std::string key_;
    std::vector<std::string> names_;
    std::vector<int> numbers_;
    size_t places_;
};

} // namespace vyn
