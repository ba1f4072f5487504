/*
 * Reads a material price database and turns it into prices on the project's rows. A price table is
 * opened by folder, each record's packed entries are decoded into a book-by-region matrix, the run
 * settings pick a price for each of up to five slots, and these are converted to the wanted unit
 * and reduced to one applied price. WriteMaterialPrices works on the current record of both
 * tables, so callers load the settings and position both first. RecalcAppliedPrice repeats only
 * the last step from prices already stored in the project. The record positions of the tables and
 * the cached field numbers are shared state between these steps.
 */
#include "pricedb/mpsprice.h"

#include "pricedb/dbsettings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/numfmt.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "pricedb/rowedit.h"

namespace vyn {

namespace {

// The place of a letter in these sets, plus one, is its number in the name lists below, so letters
// and names must keep the same order. Both region sets map to the same seven regions: 'b' and 'i'
// are both region 2.
constexpr char kBookLetters[] = "ABCDE";
constexpr char kRegionLetters[] = "abcdefg";
constexpr char kTaxFreeLetters[] = "hijklmn";

// Not owned: whoever installs the handler keeps it alive until another one, or null, replaces it.
TUnitQuestion* g_unitQuestion = nullptr;

// Fits a key to its fixed index width, cutting what is longer and filling what is shorter with
// spaces, so that SeekExact gets a key of full length.
std::string Pad(std::string_view s, size_t width) {
    std::string out(s.substr(0, std::min(s.size(), width)));
    out.resize(width, ' ');
    return out;
}

// Gives -1 for a closed table as well as for a missing column. Text and Number build on this, so a
// missing column reads as empty or 0 and callers cannot tell it from an empty field.
int Field(TVynTable& t, std::string_view name) {
    return t.Active() ? t.Data().FieldIndex(name) : -1;
}
std::string Text(TVynTable& t, std::string_view name) {
    int f = Field(t, name);
    return f < 0 ? std::string() : t.Data().GetString(f);
}
double Number(TVynTable& t, std::string_view name) {
    int f = Field(t, name);
    return f < 0 ? 0.0 : t.Data().GetDouble(f);
}

// No leading zero is added: 7 gives "7", where Two gives "07". Entry fields (F_PG1) and F_MA1 use
// this form, the project's slot fields the other.
std::string Num2(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", n);
    return buf;
}

// Two digits: the slot number of the project's price fields (F_CS01 ...).
std::string Two(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

} // namespace

// Reopens a closed table under the database and table name it already carries. A table that has no
// name yet yields false, so callers must treat its data as absent.
bool EnsureTableOpen(TVynTable& t) {
    return t.Active() ||
           (!t.TableName().empty() && t.OpenTable(t.DatabaseName(), t.TableName(), "CDX"));
}

const std::array<std::string, MpsBookCount>& MpsBookNames() {
    static const std::array<std::string, MpsBookCount> names = {"가격정보", "물가정보", "거래가격",
                                                                "물가자료", "유통물가"};
    return names;
}

const std::array<std::string, MpsRegionCount>& MpsRegionNames() {
    static const std::array<std::string, MpsRegionCount> names = {"전국", "서울", "부산", "대구",
                                                                  "광주", "대전", "인천"};
    return names;
}

namespace {

// A one-character text among the letter sets (after `fold`), else the
// trimmed text among the names: 1-based, or 0.
template <size_t N>
int LetterOrName(std::string_view text, char (*fold)(char),
                 std::initializer_list<const char*> letterSets,
                 const std::array<std::string, N>& names) {
    // A single character is looked up only as a letter, never as a name. Each set must hold at
    // least N letters, as the inner loop reads that many.
    if (text.size() == 1) {
        char c = fold(text[0]);
        for (const char* letters : letterSets)
            for (size_t i = 0; i < N; ++i)
                if (letters[i] == c) return int(i) + 1;
        return 0;
    }
    std::string t = Trim(text);
    for (size_t i = 0; i < N; ++i)
        if (names[i] == t) return int(i) + 1;
    return 0;
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

int MpsBookIndex(std::string_view text) {
    return LetterOrName(text, Upper, {kBookLetters}, MpsBookNames());
}

// Case is folded and both letter sets are tried, so 'c', 'C', 'j' and "부산" all give 3. Whoever
// needs the difference between the sets must look at the letter itself.
int MpsRegionIndex(std::string_view text) {
    return LetterOrName(text, Lower, {kRegionLetters, kTaxFreeLetters}, MpsRegionNames());
}

// Books are tried first, so a single letter from a to e in either case counts as a book; 'f' falls
// through to region 6. A result of 0 marks a name that is neither, which the settings treat as a
// user price book.
int MpsSlotIndex(std::string_view text) {
    int b = MpsBookIndex(text);
    return b != 0 ? b : MpsRegionIndex(text);
}

// Mode 'N' gives the full name, 'A' a short one and 'C' the letter. The region letter matters in
// mode 'N' alone, where h to n adds the tax-free suffix.
std::string MpsBookName(std::string_view text, char mode, std::string_view regionLetter) {
    int b = MpsBookIndex(text);
    if (b == 0) return "";
    const std::string& name = MpsBookNames()[size_t(b - 1)];
    switch (mode) {
    case 'N': {
        bool taxFree = regionLetter.size() == 1 && regionLetter[0] >= 'h' && regionLetter[0] <= 'n';
        return taxFree ? name + "면세" : name;
    }
    case 'A':
        // Takes bytes 0-1 and 4-5, which are the first and third characters when each takes two
        // bytes: "가격정보" becomes "가정". The offsets depend on that character width.
        return name.substr(0, 2) + name.substr(4, 2);
    case 'C':
        return std::string(1, kBookLetters[b - 1]);
    default:
        return "";
    }
}

std::string MpsRegionName(std::string_view text, char mode) {
    int r = MpsRegionIndex(text);
    switch (mode) {
    case 'N': {
        if (r == 0) return "";
        std::string name = MpsRegionNames()[size_t(r - 1)];
        // Only a one-letter text can carry the tax-free mark: 'h' gives "전국(면세)", while the name
        // "전국" comes back unchanged.
        if (text.size() == 1 && !(text[0] >= 'a' && text[0] <= 'g')) name += "(면세)";
        return name;
    }
    case 'A':
        return r == 0 ? "" : MpsRegionNames()[size_t(r - 1)];
    case 'C':
        // An unknown region gives one space, not an empty text, so the result is one character
        // wide in either case. A tax-free letter comes back as its plain counterpart: 'h' gives
        // "a".
        return r == 0 ? " " : std::string(1, kRegionLetters[r - 1]);
    default:
        return "";
    }
}

// Numbers run from 1 to 29 and others give an empty text. Entries 16 and 19 have the same wording,
// so a number cannot be found back from its text.
std::string MpsDeliveryName(int number) {
    static const char* const names[] = {
        "납품장소도",   "납품장소상차", "납품장소하차", "납품장소입고", "현장설치도",
        "생산공장도",   "최기역레일도", "운반구상차도", "분공장도",     "공사현장상차",
        "부두도",       "하치장소도",   "공사현장도",   "차량주입도",   "탱크주입도",
        "상차도",       "화차하차도",   "권장소비자가", "상차도",       "지정장소도",
        "지정하차도",   "현장하차도",   "시공도",       "시내도착도",   "채취장상차도",
        "수집상상차도", "수집상하차도", "납품장소차상", "하치장상차도"};
    if (number < 1 || number > 29) return "";
    return names[number - 1];
}

// Decodes the packed entry: book letter, region letter, then two 16-bit numbers with the low byte
// first, at bytes 2 and 6. Page bytes 0x2C 0x01 read as 300. Bytes 4 and 5 are not used here, and
// fewer than 8 bytes give no entry.
std::optional<MpsEntry> ParseMpsEntry(std::string_view raw) {
    if (raw.size() < 8) return std::nullopt;
    // The cast to unsigned keeps a byte of 0x80 or more from being sign-extended and spoiling the
    // 16-bit numbers.
    auto b = [&](size_t i) { return uint8_t(raw[i]); };
    MpsEntry e;
    e.book = char(b(0));
    e.region = char(b(1));
    e.code = uint16_t(b(2) | (b(3) << 8));
    e.page = uint16_t(b(6) | (b(7) << 8));
    return e;
}

std::string MpsEntryText(std::string_view raw, std::string_view kind) {
    auto e = ParseMpsEntry(raw);
    if (!e) return "";
    if (kind == "PAGE") return Num2(e->page);
    if (kind != "INDO") return "";
    // The low byte of the code belongs to the book and the high byte to the region, and each
    // counts only when its letter is present. With book 'A', no region and code 0x0203, only 3
    // remains and the text is "A " followed by "    3".
    unsigned code = (e->book ? (e->code & 0xFF) : 0) + (e->region ? (e->code & 0xFF00) : 0);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%5u", code);
    std::string out;
    out += e->book ? e->book : ' ';
    out += e->region ? e->region : ' ';
    return out + buf;
}

std::string MpsPageText(TVynTable& cost, std::string_view fieldName, std::string_view kind) {
    int f = Field(cost, fieldName);
    if (f < 0 || cost.Data().Eof()) return "";
    return MpsEntryText(cost.Data().Raw(f), kind);
}

// Copies the project's settings into one value, so later price work does not go back to the
// project for them. Names are expected to fill the slots from the first without a gap, because
// slotCount is used as the length of a prefix.
TMpsRunSettings MpsRunSettingsOf(const TProjInfo& p) {
    TMpsRunSettings s;
    s.names = {p.MaName1, p.MaName2, p.MaName3, p.MaName4, p.MaName5};
    s.seq = {p.MaSeq1, p.MaSeq2, p.MaSeq3, p.MaSeq4, p.MaSeq5, p.MaSeq6, p.MaSeq7};
    s.order = {p.MaCal11, p.MaCal12, p.MaCal13, p.MaCal14, p.MaCal15};
    s.rule = p.MaCal2;
    for (const auto& n : s.names)
        if (!IsBlank(n)) ++s.slotCount;
    // Stops at the first blank name, as the slots after it are not in use. One name that is
    // neither book nor region is enough to make the user price tables matter.
    for (const auto& n : s.names) {
        if (IsBlank(n)) break;
        if (MpsSlotIndex(n) == 0) {
            s.hasUserSlot = true;
            break;
        }
    }
    return s;
}

// The explicit slot order wins; the rule is used only when none of the ordered slots has a price.
// `slot` returns the 1-based source of the result, or 0 together with a price of 0 when all five
// are zero.
double CalcAppliedPrice(const TMpsRunSettings& s, const std::array<double, 5>& prices, int& slot) {
    slot = 0;
    for (int k : s.order) {
        // Order entries of 0 or beyond the used slots are skipped, not taken as the end of the
        // list, so {0, 2} still tries slot 2.
        if (k <= 0 || k > s.slotCount || k > 5) continue;
        if (prices[size_t(k - 1)] != 0) {
            slot = k;
            return prices[size_t(k - 1)];
        }
    }
    int nonZero = 0;
    double sum = 0;
    for (double p : prices) {
        sum += p;
        if (p != 0) ++nonZero;
    }
    if (nonZero == 0) return 0;
    // Lowest price. Zeros mean "no price" and must be left out, or an empty slot would win. Of
    // equal prices the first slot is kept.
    if (s.rule == 1) {
        double best = 999999999999.0;
        for (int i = 0; i < 5; ++i)
            if (prices[size_t(i)] != 0 && prices[size_t(i)] < best) {
                best = prices[size_t(i)];
                slot = i + 1;
            }
        return best;
    }
    // Highest price. The comparison accepts equality, so of equal prices the last slot is
    // reported; with positive prices an empty slot cannot win.
    if (s.rule == 3) {
        double best = -999999999999.0;
        for (int i = 0; i < 5; ++i)
            if (prices[size_t(i)] >= best) {
                best = prices[size_t(i)];
                slot = i + 1;
            }
        return best;
    }
    // Any other rule takes the real price nearest to the mean of the non-zero ones. For 100, 120
    // and 200 the mean is 140 and the result is 120 from slot 2. Empty slots are compared too, but
    // with positive prices they lie farther from the mean than the lowest price does. A tie keeps
    // the earlier slot.
    double mean = sum / nonZero;
    double bestDistance = 999999999999.0;
    slot = 1;
    for (int i = 0; i < 5; ++i) {
        double d = std::fabs(mean - prices[size_t(i)]);
        if (d < bestDistance) {
            bestDistance = d;
            slot = i + 1;
        }
    }
    return prices[size_t(slot - 1)];
}

double CalcAppliedPriceValue(const TMpsRunSettings& s, const std::array<double, 5>& prices) {
    int slot = 0;
    return CalcAppliedPrice(s, prices, slot);
}

// Builds the source text of the applied price. A name of 8 bytes or more is shortened as in mode
// 'A' of MpsBookName, so with two-byte characters "가격정보" and page 123 give "가정/123"; a shorter
// name stays whole.
std::string MpsPriceSource(std::string_view slotName, std::string_view page) {
    std::string name = RemoveSpaces(slotName);
    if (name.size() >= 8) name = name.substr(0, 2) + name.substr(4, 2);
    return name + "/" + Trim(page);
}

// Returns the previous handler so that a caller can put it back when done.
TUnitQuestion* SetUnitQuestion(TUnitQuestion* question) {
    TUnitQuestion* old = g_unitQuestion;
    g_unitQuestion = question;
    return old;
}

// An empty result means no factors were given, and WriteMaterialPrices then leaves the row
// unwritten. Without a handler the user gets a message and the result is empty as well.
std::optional<std::pair<double, double>> AskUnitQuestion(const std::string& projectUnit,
                                                         const std::string& dbUnit,
                                                         const std::string& material) {
    if (g_unitQuestion) return g_unitQuestion->AskUnitFactors(projectUnit, dbUnit, material);
    ShowMessage(MsgKind::Information, "단위 변환: 준비 중인 기능입니다.");
    return std::nullopt;
}

// These members point at the program-wide tables, so a seek made through them moves the record
// position for other users of the same table.
TMpsPriceDb::TMpsPriceDb()
    : userInfo(&MdbUInfoTable), userPrices(&MdbUserTable), suppliers(&CmpyInfoTable),
      unitGroups(&UnitGroupTable), unitConv(&UnitConvTable) {}

TMpsPriceDb::~TMpsPriceDb() = default;

void TMpsPriceDb::LoadRunSettings(const TProjInfo& project) {
    settings = MpsRunSettingsOf(project);
}

// The index must stand before the table is opened, because later seeks go by its first order.
// After a failure the price table is left closed with no entry fields, and reads then give blanks.
bool TMpsPriceDb::OpenPriceTable(const std::string& folder) {
    cost_.Close();
    entryFields_.clear();
    // A database without its index gets tag CODE first.
    if (!IndexFileStands(Trim(folder), "MPSCOST.CDX") && !EnsureMpsCostIndex(folder)) return false;
    if (!cost_.OpenTable(Trim(folder), "MPSCOST.DBF", "CDX")) return false;
    cost_.SetOrder(1);
    IndexFields();
    return true;
}

// Caches field numbers for the open table, so it must run again after each opening. Entry n is
// stored at position n-1, and the scan ends at the first number lacking either its F_PG or its
// F_CS field, which keeps the list free of gaps.
void TMpsPriceDb::IndexFields() {
    xbase::Table& t = cost_.Data();
    fCnt_ = t.FieldIndex("F_CNT");
    fCode_ = t.FieldIndex("F_CODE");
    fQUnit_ = t.FieldIndex("F_QUNIT");
    fEUnit_ = t.FieldIndex("F_EUNIT");
    fTmod_ = t.FieldIndex("F_TMOD");
    entryFields_.clear();
    for (int n = 1;; ++n) {
        int pg = t.FieldIndex("F_PG" + Num2(n));
        int cs = t.FieldIndex("F_CS" + Num2(n));
        if (pg < 0 || cs < 0) break;
        entryFields_.push_back({pg, cs});
    }
}

// `entry` is the 1-based entry number kept in a slot. It is read from the current record, so the
// price table must still stand where the slots were filled. Text that is no number converts to 0
// and gives an empty result.
std::string TMpsPriceDb::EntryText(const std::string& entry, std::string_view kind) {
    int n = std::atoi(entry.c_str());
    if (n < 1 || n > int(entryFields_.size()) || !cost_.Active() || cost_.Data().Eof()) return "";
    return MpsEntryText(cost_.Data().Raw(entryFields_[size_t(n - 1)].first), kind);
}

// Sorts the entries of the current record into cells by book and region. Tax-free and plain
// letters share a region's cell, and when two entries fall into one cell the later replaces the
// earlier, even with a zero price.
TMpsPriceMatrix TMpsPriceDb::ReadPriceMatrix() {
    TMpsPriceMatrix m;
    for (auto& row : m.page)
        for (auto& cell : row)
            cell = "  ";
    if (!cost_.Active() || cost_.Data().Eof() || fCnt_ < 0) return m;
    xbase::Table& t = cost_.Data();
    int64_t count = t.GetInteger(fCnt_);
    // Entries beyond the fields the table has read as no price.
    int64_t n = std::min<int64_t>(count, int64_t(entryFields_.size()));
    for (int64_t i = 0; i < n; ++i) {
        std::string_view raw = t.Raw(entryFields_[size_t(i)].first);
        if (raw.size() < 8) continue;
        int b = MpsBookIndex(raw.substr(0, 1));
        int r = MpsRegionIndex(raw.substr(1, 1));
        if (b == 0 || r == 0) continue;
        double price = t.GetDouble(entryFields_[size_t(i)].second);
        // Prices under the capital letters A to G are scaled by 10/11 and rounded to 3 decimals:
        // 1100 becomes 1000 and 100 becomes 90.909. The letter is tested as stored, since
        // MpsRegionIndex has already lost its case.
        if (raw[1] >= 'A' && raw[1] <= 'G' && price != 0)
            price = RoundDecimals(double(price * (10.0L / 11.0L)), 3);
        // The cell keeps the whole raw entry, not the page number; the number is read later
        // through EntryText.
        m.page[b - 1][r - 1] = std::string(raw);
        m.price[b - 1][r - 1] = price;
        m.entry[b - 1][r - 1] = Num2(int(i + 1));
    }
    return m;
}

// Finds the suffix of a user book's columns in the user price table. With keepUserBooks_ set, a
// name that was not found is remembered too, so it is not sought again. userInfo must be open
// before the call.
std::optional<std::string> TMpsPriceDb::UserBookField(const std::string& name) {
    if (keepUserBooks_)
        if (auto it = userBooks_.find(name); it != userBooks_.end()) return it->second;
    std::optional<std::string> field;
    if (userInfo->Engine().SeekExact(Pad(name, 12))) field = Trim(Text(*userInfo, "F_DBFLD"));
    if (keepUserBooks_) userBooks_[name] = field;
    return field;
}

// Fills each slot by the kind of its name. A book name walks the regions in the set sequence, a
// region name walks the books, and any other name reads the user price table. The first non-zero
// price wins, and prices are still in their stored unit.
TdbValue TMpsPriceDb::ReadPriceSlots() {
    TdbValue v;
    TMpsPriceMatrix m = ReadPriceMatrix();
    std::string code = fCode_ >= 0 && cost_.Active() ? cost_.Data().GetString(fCode_) : "";
    for (int i = 0; i < settings.slotCount && i < 5; ++i) {
        TdbSlot& slot = v[size_t(i)];
        const std::string& name = settings.names[size_t(i)];
        // A cell without a price is refused so that the walk goes on to the next choice.
        auto take = [&](int b, int r) {
            if (m.price[b - 1][r - 1] == 0) return false;
            slot.Price = m.price[b - 1][r - 1];
            slot.Page = m.page[b - 1][r - 1];
            slot.Entry = m.entry[b - 1][r - 1];
            return true;
        };
        // With "물가정보" (book 2) and the sequence 2, 1, 0, the cell of region 2 is tried, then that
        // of region 1; the 0 ends the walk.
        if (int b = MpsBookIndex(name); b != 0) {
            for (int r : settings.seq) {
                if (r == 0) break;
                if (r >= 1 && r <= MpsRegionCount && take(b, r)) break;
            }
        } else if (int r = MpsRegionIndex(name); r != 0) {
            // The same sequence now holds book numbers, of which at most the first five are read.
            for (size_t k = 0; k < 5; ++k) {
                int bk = settings.seq[k];
                if (bk == 0) break;
                if (bk >= 1 && bk <= MpsBookCount && take(bk, r)) break;
            }
        } else {
            // Marked before the lookups, so a slot whose material is not found is still known as a
            // user slot without a price.
            slot.IsUser = true;
            if (!EnsureTableOpen(*userInfo) || !EnsureTableOpen(*userPrices)) continue;
            const std::optional<std::string> field = UserBookField(name);
            if (!field) continue;
            if (!userPrices->Engine().SeekExact(Pad(code, CodeWidth))) continue;
            const std::string& k = *field;
            // For a user slot this is a column suffix, not an entry number, so it must not go to
            // EntryText. Page likewise holds the supplier's name; IsUser tells the two forms
            // apart.
            slot.Entry = k;
            slot.Price = Number(*userPrices, "F_CS" + k);
            slot.PriceUnit = Text(*userPrices, "F_UN" + k);
            std::string co = Text(*userPrices, "F_CO" + k);
            if (EnsureTableOpen(*suppliers) && suppliers->Engine().SeekExact(Pad(Trim(co), 12)))
                slot.Page = Text(*suppliers, "F_CONAME");
        }
    }
    return v;
}

// Mode 'Q' gives prices per quote unit and 'E' per alternative unit. Book prices are stored per
// quote unit and divided by F_TMOD for 'E': 1000 with a factor of 2.5 gives 400. Without an
// alternative unit or a positive factor they stay as they are.
TdbValue TMpsPriceDb::CollectComparedPrices(char mode, int decimals) {
    TdbValue out;
    xbase::Table* t = cost_.Active() ? &cost_.Data() : nullptr;
    std::string qunit = t && fQUnit_ >= 0 ? Trim(t->GetString(fQUnit_)) : "";
    std::string eunit = t && fEUnit_ >= 0 ? Trim(t->GetString(fEUnit_)) : "";
    double tmod = t && fTmod_ >= 0 ? t->GetDouble(fTmod_) : 0;
    double factor = 1;
    if (mode == 'E' && !eunit.empty() && tmod > 0) factor = tmod;
    TdbValue slots = ReadPriceSlots();
    for (int i = 0; i < settings.slotCount && i < 5; ++i) {
        const TdbSlot& in = slots[size_t(i)];
        TdbSlot& o = out[size_t(i)];
        o.Entry = in.Entry;
        if (in.IsUser) {
            o.Page = in.Page;
            o.IsUser = true;
            o.PriceUnit = in.PriceUnit;
            double p = in.Price;
            std::string unit = Trim(in.PriceUnit);
            // A user price has its own unit, so it is converted only when that is the opposite of
            // the wanted one: with a factor of 2.5, 1000 becomes 400 for 'E' and 400 becomes 1000
            // for 'Q'. A price already in the wanted unit, or in a foreign one, is only rounded.
            if (mode == 'E' && unit == qunit)
                p = p / factor;
            else if (mode == 'Q' && unit == eunit)
                p = p * (!eunit.empty() && tmod > 0 ? tmod : 1);
            o.Price = RoundDecimals(p, decimals);
        } else if (!IsBlank(in.Entry)) {
            o.Page = EntryText(in.Entry, "PAGE");
            o.Price = RoundDecimals(in.Price / factor, decimals);
        }
    }
    return out;
}

// Both tables must stand on the matching records. Units are settled before the row edit begins, so
// giving up at the unit question leaves the row untouched. With `equipment` the row is in the JLME
// table and gets no slot prices or source text.
bool TMpsPriceDb::WriteMaterialPrices(TProjInfo& project, const TMpsTargets& targets, int& updated,
                                      bool equipment) {
    TVynTable& table = project.Table(equipment ? TblJlme : TblMCode);
    if (!table.Active() || table.Data().Eof() || !cost_.Active()) return false;
    xbase::Table& row = table.Data();
    xbase::Table& db = cost_.Data();
    std::string rowUnit = Text(table, "F_QUNIT");
    std::string qunit = fQUnit_ >= 0 ? db.GetString(fQUnit_) : "";
    std::string eunit = fEUnit_ >= 0 ? db.GetString(fEUnit_) : "";

    // Unit matching: the quote unit, else the alternative unit, else once
    // through the conversion table, else the question.
    std::string pu = GetUnitGroupUnit(*unitGroups, rowUnit);
    std::string q = GetUnitGroupUnit(*unitGroups, qunit);
    std::string e = GetUnitGroupUnit(*unitGroups, eunit);
    TdbValue v;
    bool replaceUnit = false;
    // Names the unit that mode 'E' prices are in: without an alternative unit that mode applies no
    // factor, so the quote unit is the right one to show and to store.
    std::string dbUnit = IsBlank(eunit) ? qunit : eunit;
    // At most two passes: the first failure goes through the conversion table and compares again,
    // the second ends at the question.
    for (int attempt = 0;; ++attempt) {
        if (Trim(pu) == Trim(q)) {
            v = CollectComparedPrices('Q', 3);
            break;
        }
        if (Trim(pu) == Trim(e)) {
            v = CollectComparedPrices('E', 3);
            break;
        }
        if (attempt == 0) {
            GetUnitConvFactor(*unitConv, pu, q, e);
            continue;
        }
        v = CollectComparedPrices('E', 3);
        std::string what = Trim(Text(cost_, "F_DES")) + " " + Trim(Text(cost_, "F_SIZE"));
        auto ab = AskUnitQuestion(Trim(rowUnit), Trim(dbUnit), what);
        if (!ab) return false;
        auto [a, b] = *ab;
        // Equal factors mean that prices need no conversion, so only the unit text is at issue.
        // Otherwise prices are multiplied by b / a: 100 with a = 2 and b = 5 becomes 250. A zero
        // `a` must not reach the division.
        if (a == b) {
            replaceUnit = Ask(MsgKind::Question, "단위를 갱신하시겠습니까?", MsgButtons::YesNo) ==
                          MsgButton::Yes;
        } else if (a != 0) {
            for (auto& slot : v)
                slot.Price = RoundDecimals(slot.Price * b / a, 3);
        }
        break;
    }

    RowEdit r{row};
    bool userBook = false;
    // When the material is found in the user price table, its name and size are taken from there
    // instead of from the price database.
    if (settings.hasUserSlot && EnsureTableOpen(*userPrices) && fCode_ >= 0)
        userBook = userPrices->Engine().SeekExact(Pad(db.GetString(fCode_), CodeWidth));
    TVynTable& nameSource = userBook ? *userPrices : cost_;
    if (targets.name) r.Str("F_DES", Text(nameSource, "F_DES"));
    if (targets.size) r.Str("F_SIZE", Text(nameSource, "F_SIZE"));
    if (replaceUnit) r.Str("F_QUNIT", dbUnit);
    // A blank value is not written, so the row keeps the F_CODE1 it has.
    if (std::string c1 = Text(cost_, "F_CODE1"); !IsBlank(c1)) r.Str("F_CODE1", c1);

    std::array<double, 5> prices{};
    for (int i = 0; i < 5; ++i)
        prices[size_t(i)] = v[size_t(i)].Price;
    if (!equipment) {
        for (int i = 0; i < 5; ++i) {
            std::string n = Two(i + 1);
            // The first blank name ends the used slots. Prices and pages from there on are cleared
            // so that values from earlier settings do not remain.
            if (IsBlank(settings.names[size_t(i)])) {
                for (int j = i; j < 5; ++j) {
                    std::string m = Two(j + 1);
                    r.Num("F_CS" + m, 0);
                    r.Str("F_PG" + m, "");
                }
                break;
            }
            const TdbSlot& s = v[size_t(i)];
            if (s.Price == 0) {
                r.Str("F_PG" + n, "");
                r.Str("F_ID" + n, "");
                r.Num("F_CS" + n, 0);
            } else if (!s.IsUser) {
                r.Str("F_PG" + n, EntryText(s.Entry, "PAGE"));
                r.Str("F_ID" + n, EntryText(s.Entry, "INDO"));
                r.Num("F_CS" + n, s.Price);
            } else {
                // A user slot has no packed entry: its page column takes the supplier's name and
                // its F_ID column is emptied.
                r.Str("F_PG" + n, Trim(s.Page));
                r.Str("F_ID" + n, "");
                r.Num("F_CS" + n, s.Price);
            }
        }
    }
    int slot = 0;
    double applied = CalcAppliedPrice(settings, prices, slot);
    bool anyPrice = false;
    for (int i = 0; i < 3; ++i)
        if (targets.price[size_t(i)]) {
            r.Num("F_MA" + Num2(i + 1), applied);
            anyPrice = true;
        }
    // The source text changes only along with an applied price. When no slot had a price, the
    // existing text stays.
    if (!equipment && anyPrice && slot != 0) {
        std::string page = Text(table, "F_PG0" + Num2(slot));
        r.Str("F_PGJY", MpsPriceSource(settings.names[size_t(slot - 1)], page));
    }
    return r.Post(Text(table, "F_CODE"), 3, updated);
}

// False means that the set-up failed and no row was tried. Once the keys are being worked through
// the result is true, and keys that cannot be linked are counted in `failed`.
bool TMpsPriceDb::UpdateMaterialsFromMpsDb(TProjInfo& project, const std::vector<std::string>& keys,
                                           const TMpsTargets& targets, int& updated, int& failed,
                                           bool equipment) {
    TVynTable& table = project.Table(equipment ? TblJlme : TblMCode);
    if (IsNoMaterialDb(project.MaDb1)) {
        ShowMessage(MsgKind::Warning, "설정된 DB가 없습니다.");
        return false;
    }
    if (!MpsInfoTable.Active()) OpenMpsInfoTable();
    if (!EnsureTableOpen(MpsInfoTable) || !MpsInfoTable.SetOrder(1) ||
        !MpsInfoTable.Engine().SeekExact(Pad(project.MaDb1, 6))) {
        ShowMessage(MsgKind::Error, "Db설정이 잘못 되었습니다.");
        return false;
    }
    std::string folder = Trim(Text(MpsInfoTable, "F_LOC"));
    PathResult resolved = ResolveStoredPath(folder);
    if (!resolved || !OpenPriceTable(resolved.path.string())) {
        ShowMessage(MsgKind::Error,
                    "Db설정이 잘못 되었습니다." + folder + "\\MPSCOST.DBF이 없습니다.");
        return false;
    }
    // Settings must be loaded before the loop, since each row's slot selection and applied price
    // depend on them.
    LoadRunSettings(project);
    EnsureTableOpen(*userPrices);
    for (const std::string& key : keys) {
        if (!table.Active() || !table.Engine().SeekExact(key)) {
            ++failed;
            continue;
        }
        // F_CODE2 holds the material's code in the price database. Seeking it sets the price
        // record that WriteMaterialPrices reads, so nothing may move that table in between.
        std::string link = Text(table, "F_CODE2");
        if (IsBlank(link)) {
            AddCalcError(key + "는 자재DB와 연결이 되지않았습니다.", 3, key);
            ++failed;
            continue;
        }
        if (!cost_.Engine().SeekExact(link)) {
            AddCalcError(key + "는 자재DB에 존재하지 않습니다.", 3, key);
            ++failed;
            continue;
        }
        WriteMaterialPrices(project, targets, updated, equipment);
    }
    return true;
}

// Works from the prices stored in the rows and needs no price database. Changed order or rule
// settings can thus be applied without fetching prices again.
void TMpsPriceDb::RecalcAppliedPrice(TProjInfo& project, const std::vector<std::string>& keys,
                                     const std::array<bool, 3>& columns, int decimals, int& updated,
                                     int& failed) {
    LoadRunSettings(project);
    TVynTable& table = project.Table(TblMCode);
    for (const std::string& key : keys) {
        if (!table.Active() || !table.Engine().SeekExact(key)) {
            ++failed;
            continue;
        }
        RowEdit r{table.Data()};
        std::array<double, 5> prices{};
        std::array<std::string, 5> pages;
        for (int i = 0; i < 5; ++i) {
            std::string n = Two(i + 1);
            // Slots from the first blank name on are cleared in the row and stay 0 in `prices`, so
            // old values there cannot influence the result.
            if (IsBlank(settings.names[size_t(i)])) {
                for (int j = i; j < 5; ++j) {
                    std::string m = Two(j + 1);
                    r.Num("F_CS" + m, 0);
                    r.Str("F_PG" + m, "");
                }
                break;
            }
            prices[size_t(i)] = Number(table, "F_CS" + n);
            pages[size_t(i)] = Text(table, "F_PG" + n);
        }
        // Cleared first, so a row left without any price does not keep the source of an earlier
        // one. Its chosen F_MA columns then receive 0.
        r.Str("F_PGJY", "");
        int slot = 0;
        double applied = CalcAppliedPrice(settings, prices, slot);
        if (slot != 0)
            r.Str("F_PGJY",
                  MpsPriceSource(settings.names[size_t(slot - 1)], pages[size_t(slot - 1)]));
        for (int i = 0; i < 3; ++i)
            if (columns[size_t(i)]) r.Num("F_MA" + Num2(i + 1), CutDecimals(applied, decimals));
        if (!r.Post(key, 3, updated)) ++failed;
    }
}

// Makes sure that the index with tag CODE exists, building it if needed. An index file that
// already stands is accepted by its presence alone, without a look at its tags.
bool EnsureMpsCostIndex(const std::string& folderIn) {
    std::string folder = Trim(folderIn);
    if (FindFileNoCase(folder, "MPSCOST.DBF").empty()) {
        ShowMessage(MsgKind::Error, "자재 DB화일(" +
                                        PathText(std::filesystem::path(folder) / "MPSCOST.DBF") +
                                        ")가 없습니다.");
        return false;
    }
    if (IndexFileStands(folder, "MPSCOST.CDX")) return true;
    WaitMessage wait("잠시만..자재DB화일을 정리하고 있습니다.");
    TVynTable t;
    if (!t.OpenTable(folder, "MPSCOST.DBF", "CDX")) return false;
    // Shared: built while no other user has the index open, or taken as
    // another user built it meanwhile.
    xbase::Status why = xbase::Status::Ok;
    // The tag is looked for before it is created, which covers an index that appeared after the
    // file check above. `why` receives the reason for a failed build and goes into the message.
    const bool ok =
        t.Engine().TagArea("CODE") > 0 || CreateIndexTag(t, "CODE", "F_CODE", "", &why) > 0;
    if (!ok) ShowMessage(MsgKind::Error, TableFaultText(t, why));
    t.Close();
    return ok;
}

} // namespace vyn
