#pragma once
// The material price database record and the applied-price rule.
//
// A price database (MPSCOST.DBF in a folder registered in MPSINFO.DBF) holds,
// for every material, up to F_CNT price entries: F_PGn, a packed entry (book
// letter, region letter, entry code and page, two bytes each low first from
// byte 3 and byte 7) and F_CSn, its price. A project compares up to five
// slots (a book, a region or a user price book) and applies one price among
// them by its condition order and rule. TMpsPriceDb holds what one run needs:
// the project's settings and the open price table.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/vyntable.h"

namespace vyn {

class TProjInfo;

// A shared table that start-up named but left closed, opened (true when open).
bool EnsureTableOpen(TVynTable& t);

// ---- books, regions and delivery conditions ----

inline constexpr int MpsBookCount = 5;
inline constexpr int MpsRegionCount = 7;
// "가격정보", "물가정보", "거래가격", "물가자료", "유통물가"
const std::array<std::string, MpsBookCount>& MpsBookNames();
// "전국", "서울", "부산", "대구", "광주", "대전", "인천"
const std::array<std::string, MpsRegionCount>& MpsRegionNames();

// One character: its letter (upper-cased) among "A".."E"; longer: the trimmed
// name. 1..5, or 0.
int MpsBookIndex(std::string_view text);
// One character: lower-cased among "a".."g", then the tax-free "h".."n";
// longer: the trimmed name. 1..7, or 0.
int MpsRegionIndex(std::string_view text);
int MpsSlotIndex(std::string_view text);
// Mode 'N': name (+ "면세" when regionLetter is one of "h".."n"); 'A': the
// first and third syllables; 'C': the letter. Blank when no book is found.
std::string MpsBookName(std::string_view text, char mode, std::string_view regionLetter = {});
// Mode 'N': name (+ "(면세)" for a one-letter text outside "a".."g"); 'A':
// name; 'C': letter "a".."g" or one blank. Blank otherwise.
std::string MpsRegionName(std::string_view text, char mode);
// Name of delivery condition 1..29; "" otherwise.
std::string MpsDeliveryName(int number);

// ---- one price entry ----

struct MpsEntry {
    char book = 0, region = 0; // letters, 0 for NUL
    uint16_t code = 0, page = 0;
};
// A price entry field as stored; nothing when it is shorter than 8 bytes.
std::optional<MpsEntry> ParseMpsEntry(std::string_view raw);
// kind "PAGE": the page number as decimal text; "INDO": book letter, region
// letter and the entry code right-aligned in five (7 characters). A NUL byte
// counts as 0; the code's low byte counts only when the book byte is not NUL,
// its high byte only when the region byte is not NUL. Blank for a short field
// or another kind.
std::string MpsEntryText(std::string_view raw, std::string_view kind);
// The same for field `fieldName` of the current record; blank when the
// table is closed or has no such field.
std::string MpsPageText(TVynTable& cost, std::string_view fieldName, std::string_view kind);

// ---- compared slots and the rule ----

struct TdbSlot {
    std::string Page;  // raw entry, then page text; user book: supplier name
    double Price = 0;  // 0: no price
    std::string Entry; // entry number n; user book: its column number
    bool IsUser = false;
    std::string PriceUnit; // user book: unit of the price
};
using TdbValue = std::array<TdbSlot, 5>;

struct TMpsRunSettings {
    std::array<std::string, 5> names; // F_MANAME1..5
    std::array<int, 7> seq{};         // F_MASEQ1..7
    std::array<int, 5> order{};       // F_MACAL11..15
    int rule = 0;                     // F_MACAL2: 1 lowest, 3 highest, else middle
    int slotCount = 0;                // names not blank
    bool hasUserSlot = false;         // a name, up to the first blank, is a user book
};
TMpsRunSettings MpsRunSettingsOf(const TProjInfo& project);

// The applied price of the five compared prices; the chosen slot 1..5 (0:
// none) through `slot`.
double CalcAppliedPrice(const TMpsRunSettings& s, const std::array<double, 5>& prices, int& slot);
double CalcAppliedPriceValue(const TMpsRunSettings& s, const std::array<double, 5>& prices);

// The source text of an applied price: the slot name without blanks (eight
// bytes or more: bytes 1-2 and 5-6) + "/" + the trimmed page.
std::string MpsPriceSource(std::string_view slotName, std::string_view page);

// Book x region cells of the current record.
struct TMpsPriceMatrix {
    std::string page[MpsBookCount][MpsRegionCount];
    double price[MpsBookCount][MpsRegionCount] = {};
    std::string entry[MpsBookCount][MpsRegionCount];
};

// The unit question: how many project units (A) equal how many database
// units (B); nothing when cancelled.
class TUnitQuestion {
public:
    virtual ~TUnitQuestion() = default;
    virtual std::optional<std::pair<double, double>>
    AskUnitFactors(const std::string& projectUnit, const std::string& dbUnit,
                   const std::string& material) = 0;
};
// The port the unit-conversion dialog fills; none installed: the question
// says it is not ready and counts as cancelled. Returns the one replaced.
TUnitQuestion* SetUnitQuestion(TUnitQuestion* question);
// Asks the installed question; none installed: "단위 변환: 준비 중인 기능입니다."
// and nothing, as for a cancel.
std::optional<std::pair<double, double>> AskUnitQuestion(const std::string& projectUnit,
                                                         const std::string& dbUnit,
                                                         const std::string& material);

// The targets of an update: name, size, unit price 1..3.
struct TMpsTargets {
    bool name = false, size = false;
    std::array<bool, 3> price{};
};

// Settings and the open price table of one run.
class TMpsPriceDb {
public:
    TMpsPriceDb();
    ~TMpsPriceDb();
    TMpsRunSettings settings;
    // User books, their prices and the suppliers (default: the start-up's).
    TVynTable* userInfo;
    TVynTable* userPrices;
    TVynTable* suppliers;
    TVynTable* unitGroups;
    TVynTable* unitConv;

    void LoadRunSettings(const TProjInfo& project);
    // Opens folder/MPSCOST.DBF (CDX, order CODE) as the current price table.
    bool OpenPriceTable(const std::string& folder);
    TVynTable& Cost() { return cost_; }

    TMpsPriceMatrix ReadPriceMatrix();
    TdbValue ReadPriceSlots();
    // On for a run over many rows: each user book is looked up in the book
    // list once (the list does not change under a run); off: on every call.
    void KeepUserBooks(bool on) {
        keepUserBooks_ = on;
        userBooks_.clear();
    }
    // mode 'Q': project unit = quote unit; 'E': = alternative unit.
    TdbValue CollectComparedPrices(char mode, int decimals);

    // The current price record into the project row MCODE (or JLME) stands on.
    bool WriteMaterialPrices(TProjInfo& project, const TMpsTargets& targets, int& updated,
                             bool equipment);
    bool UpdateMaterialsFromMpsDb(TProjInfo& project, const std::vector<std::string>& keys,
                                  const TMpsTargets& targets, int& updated, int& failed,
                                  bool equipment);
    void RecalcAppliedPrice(TProjInfo& project, const std::vector<std::string>& keys,
                            const std::array<bool, 3>& columns, int decimals, int& updated,
                            int& failed);

private:
    void IndexFields();
    // MpsEntryText of entry field n (decimal text) of the current record.
    std::string EntryText(const std::string& entry, std::string_view kind);
    TVynTable cost_;
    int fCnt_ = -1, fCode_ = -1, fQUnit_ = -1, fEUnit_ = -1, fTmod_ = -1;
    std::vector<std::pair<int, int>> entryFields_; // F_PGn, F_CSn by n-1
    // The price field number (F_DBFLD) of user book `name`; nullopt when no such book.
    std::optional<std::string> UserBookField(const std::string& name);
    bool keepUserBooks_ = false;
    std::map<std::string, std::optional<std::string>> userBooks_;
};

// Builds tag CODE of folder/MPSCOST.DBF when MPSCOST.CDX is missing; false
// with a message when the table is missing.
bool EnsureMpsCostIndex(const std::string& folder);

} // namespace vyn
