/*
 * Copies marked materials from a price database or the facility catalogue into a project's
 * material table or JLME, or updates existing rows one target at a time. TMaDbSession::Init
 * chooses the mode, loads the book settings and opens the tables, so it has to run first. The
 * class functions feed the browsing pages, and OpenLowestClass narrows a table to one class, which
 * is why later lookups lift that scope before they seek. CopyRun and UpdateCurrent each gather a
 * Material, let MatchUnits settle its unit and prices, and hand it to WriteMaterial. Much of this
 * works through current table rows, so the order of seeks matters.
 */
#include "pricedb/madbcopy.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/numfmt.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/syscom.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/rowcommit.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "pricedb/catalogue.h"
#include "pricedb/codemarks.h"
#include "pricedb/dbsettings.h"
#include "pricedb/rowedit.h"
#include "xbase/exprquote.h"

namespace vyn {

namespace {

// Gives the real width of a key field so that seek keys can be padded to it; a closed table or a
// missing field gives the fallback.
size_t Width(TVynTable& t, std::string_view name, size_t fallback = CodeWidth) {
    if (!t.Active()) return fallback;
    int f = t.Data().FieldIndex(name);
    return f < 0 ? fallback : t.Data().Field(f).width;
}

// This list, the ids below and the table array in OpenCatalogue run in parallel, so an entry has
// to keep the same place in all three.
const char* const kCatalogue[] = {"SICODECLAS.DBF", "SICODECDMK.DBF", "SICODE.DBF", "MAPPING.DBF"};
const SyscomTable kCatalogueIds[] = {SyscomTable::SiCodeClas, SyscomTable::SiCodeCdmk,
                                     SyscomTable::SiCode, SyscomTable::Mapping};

// The material one write takes: its links, texts, unit and compared prices.
struct Material {
    // dbCode becomes F_CODE of a new row and the F_CODE2 link, facility fills both F_SCODE fields.
    // `unit` is used for new rows only; an existing row changes its unit only through replaceUnit
    // and dbUnit.
    std::string dbCode, facility, code1, des, size, unit;
    TdbValue prices;
    bool replaceUnit = false;
    std::string dbUnit;
};

} // namespace

std::string StripPriceText(double value) {
    return FixedText(value, 3, true);
}

// The two class tables are shared ones that the session only points to, so moving through them
// here moves them for other users as well.
TMaDbSession::TMaDbSession() : mpsClas(&MpsClasTable), mpsCdmk(&MpsCdmkTable) {}
TMaDbSession::~TMaDbSession() = default;

TVynTable& TMaDbSession::Target() {
    return project->Table(targetTable);
}

// Also leaves the target table on the row it finds. Several callers use it just for that, right
// before they read or write the row.
bool TMaDbSession::ExistsInTarget(const std::string& code) {
    TVynTable& t = Target();
    return t.Active() && t.Engine().SeekExact(PadKey(Trim(code), CodeWidth));
}

bool TMaDbSession::Init(TProjInfo& proj, const std::vector<std::string>& selected, bool jlmeMode) {
    return Init(proj, selected, jlmeMode, SyscomDir().string(), WorkDir().string());
}

bool TMaDbSession::Init(TProjInfo& proj, const std::vector<std::string>& selected, bool jlmeMode,
                        const std::string& syscom, const std::string& workDir) {
    unitMode = 'E';
    currentTab = 2;
    project = &proj;
    jlme = jlmeMode;
    targetTable = jlme ? TblJlme : TblMCode;
    changed = copyRunning = false;
    noDb = IsNoMaterialDb(proj.MaDb1);
    updateMode = !selected.empty() &&
                 Ask(MsgKind::Question, "선택되어진 코드가 있습니다.\n\n갱신작업을 하시겠습니까?",
                     MsgButtons::YesNo, MsgButton::None, "확인") == MsgButton::Yes;
    priceDecimals = 3;
    targets.clear();
    if (updateMode) {
        for (const std::string& code : selected) {
            // Codes the project does not hold are dropped without a message; the check also places
            // the table for the fields read next.
            if (!ExistsInTarget(code)) continue;
            TVynTable& t = Target();
            targets.push_back({FieldText(t, "F_CODE"), FieldText(t, "F_DES"),
                               FieldText(t, "F_SIZE"), FieldText(t, "F_CODE2"), "",
                               FieldText(t, "F_QUNIT")});
        }
        // None of the codes is in the project: nothing to step through.
        if (targets.empty()) updateMode = false;
    }
    targetIndex = 1;
    // The result is not needed, because marks are kept in memory even when their work table cannot
    // be made.
    if (!updateMode) OpenSelection(workDir);

    dbName = proj.MaDb1;
    db.LoadRunSettings(proj);
    // Counts the named books. Later loops use slots 1 to bookCount, at most five.
    bookCount = 0;
    for (const std::string& name : db.settings.names)
        if (!IsBlank(name)) ++bookCount;
    db.settings.slotCount = bookCount;

    std::string folder;
    if (!noDb) {
        if (!MpsInfoTable.Active()) OpenMpsInfoTable();
        // A missing or wrong database entry is reported but not fatal: noDb is set and the window
        // goes on with the catalogue.
        if (!EnsureTableOpen(MpsInfoTable) || !SeekOrder(MpsInfoTable, 1, PadKey(proj.MaDb1, 6))) {
            ShowMessage(MsgKind::Warning, "DB 설정이 잘못되었습니다.", "확인");
            noDb = true;
        } else {
            PathResult resolved = ResolveStoredPath(Trim(FieldText(MpsInfoTable, "F_LOC")));
            // If the stored location cannot be resolved, its raw text is used as the folder.
            folder = resolved ? resolved.path.string() : Trim(FieldText(MpsInfoTable, "F_LOC"));
            if (!EnsureMpsCostIndex(folder)) noDb = true;
        }
    }
    // Unlike the cases above, a price table that does not open ends Init with false, before the
    // catalogue is opened.
    if (!noDb && !db.OpenPriceTable(folder)) {
        ShowMessage(MsgKind::Warning, "DB 설정이 잘못되었거나 MPSCOST.DBF를 찾을 수 없습니다.",
                    "확인");
        return false;
    }
    return OpenCatalogue(syscom);
}

bool TMaDbSession::OpenCatalogue(const std::string& syscom) {
    TVynTable* tables[] = {&siClass, &siCdmk, &siCode, &mapping};
    for (size_t i = 0; i < 4; ++i) {
        // Stops at the first table that fails, leaving the later ones unopened.
        if (!OpenCatalogueTable(*tables[i], syscom, kCatalogue[i], kCatalogueIds[i])) return false;
        tables[i]->SetOrder(1);
    }
    return true;
}

bool TMaDbSession::OpenSelection(const std::string& workDir) {
    selected_.clear();
    anchor.clear();
    // Closed before the old files are deleted, because an open table could block their removal.
    // Errors of the removal go into `ec` and are ignored; creating the new file will show whether
    // the folder is usable.
    selection.Close();
    for (const char* name : {"MaDbSel.DBF", "MaDbSel.CDX"})
        if (std::string p = FindFileNoCase(workDir, name); !p.empty()) {
            std::error_code ec;
            std::filesystem::remove(p, ec);
        }
    const FieldDef fields[] = {
        {"F_CODE", 'C', 12, 0}, {"F_WUNIT", 'C', 1, 0}, {"F_WDEC", 'C', 1, 0}};
    // Made afresh by every window: a work table, never synced.
    selection.SetScratch(true);
    if (!TVynTable::CreateTableFile(TablePath(workDir, "MaDbSel.DBF"), FoxDriver, fields) ||
        !selection.OpenTable(workDir, "MaDbSel.DBF", "CDX"))
        return false; // marks still work in memory
    return CreateIndexTag(selection, "CODE", "F_CODE") > 0;
}

// ---- class trees and list ----

namespace {

// Top classes ("..") with their second-level classes; `stop50` ends the walk
// at "..50" (the facility catalogue's).
void FillTree(TVynTable& t, TClassNode& root, bool stop50, bool ranges) {
    // Relies on the code order, where the top classes starting with ".." come before their
    // children, so the first other code ends the outer walk.
    if (!t.Active() || !t.SetOrder(1) || !t.GoTop()) return;
    while (!t.Eof()) {
        std::string code = FieldText(t, "F_CODE");
        if (code.rfind("..", 0) != 0 || (stop50 && Trim(code) == "..50")) break;
        TClassNode top{code, Trim(FieldText(t, "F_DES")), "", "", {}};
        // The walk over the children moves the same table, so the row of the top class is
        // remembered and restored before stepping to the next one.
        const uint32_t here = t.RecNo();
        // Dropping the first dot gives the prefix of the children: "..10" becomes ".10", and the
        // rows starting with ".10" are its second level.
        const std::string key = MidText(code, 1, 3);
        t.Engine().SeekSoft(key);
        for (; !t.Eof() && FieldText(t, "F_CODE").substr(0, 3) == key; t.Skip(1)) {
            TClassNode child{FieldText(t, "F_CODE"), Trim(FieldText(t, "F_DES")), "", "", {}};
            if (ranges) child.from = FieldText(t, "F_FCODE"), child.to = FieldText(t, "F_TCODE");
            top.children.push_back(std::move(child));
        }
        root.children.push_back(std::move(top));
        t.Go(here);
        t.Skip(1);
    }
}

} // namespace

TClassNode TMaDbSession::FacilityTree() {
    TClassNode root{"", "전체", "", "", {}};
    FillTree(siClass, root, true, false);
    return root;
}

TClassNode TMaDbSession::MaterialTree() {
    TClassNode root{"", "전체", "", "", {}};
    // Without a price database the tree is just its root, since the class ranges would lead to no
    // prices.
    if (!noDb) FillTree(*mpsClas, root, false, true);
    return root;
}

std::vector<TClassRow> TMaDbSession::ClassRows(int tab, int level, const TClassNode& node,
                                               const TClassNode* parent, std::string& path) {
    std::vector<TClassRow> rows;
    TVynTable& classes = tab == 1 ? *mpsClas : siClass;
    // Collects rows from the current position while the code keeps the prefix, so the table must
    // be placed by GoTop or a seek first. For the catalogue it ends at "..50", the same limit as
    // in FacilityTree.
    auto walk = [&](const std::string& key, const char* dots, const char* kind) {
        for (; !classes.Eof() && FieldText(classes, "F_CODE").substr(0, key.size()) == key;
             classes.Skip(1)) {
            if (tab == 2 && key == ".." && FieldText(classes, "F_CODE").substr(0, 4) == "..50")
                break;
            rows.push_back({dots + TrimRight(FieldText(classes, "F_DES")), classes.RecNo(), kind});
        }
    };
    if (level == 0) {
        path = "전체";
        if (classes.Active() && classes.SetOrder(1) && classes.GoTop()) walk("..", ".", "CLASS1");
    } else if (level == 1) {
        path = "전체=>" + node.name;
        const std::string key = MidText(node.code, 1, 3);
        if (classes.Active() && classes.SetOrder(1) && classes.Engine().SeekSoft(key))
            walk(key, "..", "CLASS2");
    } else {
        path = "전체=>" + (parent ? parent->name : std::string()) + "=>" + node.name;
        if (tab == 1) {
            TVynTable& low = *mpsCdmk;
            // The node's range, which MaterialTree fills in, is cut to the five characters after
            // the first one, the form of the codes in the lowest class table.
            const std::string from = MidText(node.from, 1, 5), to = MidText(node.to, 1, 5);
            if (low.Active() && low.SetOrder(1) && low.Engine().SeekSoft(from))
                for (; !low.Eof(); low.Skip(1)) {
                    std::string c = FieldText(low, "F_CODE");
                    // Both ends belong to the range: a code equal to `to` is still listed, and the
                    // first one above it ends the walk.
                    if (c < from || Trim(c) > to) break;
                    rows.push_back(
                        {"..." + TrimRight(FieldText(low, "F_DES")), low.RecNo(), "CDMK"});
                }
        } else {
            // In the catalogue the lowest classes hang on their parent through F_ACODE, so a key
            // of the parent's first five characters replaces the range.
            const std::string key = PadKey(node.code.substr(0, 5), Width(siCdmk, "F_ACODE", 5));
            if (SeekOrder(siCdmk, 1, key))
                for (; !siCdmk.Eof() && Trim(FieldText(siCdmk, "F_ACODE")) == Trim(key);
                     siCdmk.Skip(1))
                    rows.push_back(
                        {"..." + TrimRight(FieldText(siCdmk, "F_DES")), siCdmk.RecNo(), "CDMK"});
        }
    }
    return rows;
}

TVynTable* TMaDbSession::OpenLowestClass(int tab, uint32_t recno) {
    std::string low, high;
    TVynTable* grid = nullptr;
    if (tab == 1) {
        if (noDb || !mpsCdmk->Active() || !mpsCdmk->Go(recno)) return nullptr;
        const std::string c = Trim(FieldText(*mpsCdmk, "F_CODE"));
        // The scope ends at the next class number. Class 00123 gives 124, padded back to 00124
        // because the conversion drops the zeros, so the scope runs from M00123 to M00124.
        std::string upper = std::to_string(std::atoi(c.c_str()) + 1);
        if (upper.size() < 5) upper.insert(0, 5 - upper.size(), '0');
        if (upper.size() > 5) upper = upper.substr(1, 5);
        low = "M" + c, high = "M" + upper;
        grid = &db.Cost();
    } else {
        if (!siCdmk.Active() || !siCdmk.Go(recno)) return nullptr;
        // Seven characters after the first one name the class and four digits follow: 1234567
        // covers 12345670000 to 12345679999.
        const std::string c = Trim(MidText(FieldText(siCdmk, "F_CODE"), 1, 7));
        low = c + "0000", high = c + "9999";
        grid = &siCode;
    }
    // The scope stays on the table after the return, so code that looks for other materials has to
    // clear it first.
    ScopeOrLift(*grid, low, high);
    // UpdateCurrent and ShowPrices use this to decide which table's current row the user means.
    currentTab = tab;
    return grid;
}

std::vector<TClassRow> TMaDbSession::FindClasses(int tab, const std::string& word) {
    std::vector<TClassRow> rows;
    TVynTable& t = tab == 1 ? *mpsCdmk : siCdmk;
    if (t.Active()) {
        // The search runs without an index order; order 1 is set again afterwards because the
        // class walks depend on it.
        t.SetOrder(0);
        // The word goes through QuoteLiteral so that quotes in the user's text cannot break the
        // filter expression.
        if (xbase::Done(t.Engine().SetFilter("at(" + xbase::QuoteLiteral(word) + ",F_DES)>0")) &&
            t.GoTop())
            for (; !t.Eof(); t.Skip(1))
                if (tab == 1 || FieldText(t, "F_ACODE").rfind(".", 0) == 0)
                    rows.push_back({TrimRight(FieldText(t, "F_DES")), t.RecNo(), "CDMK"});
        t.Engine().ClearFilter();
        t.SetOrder(1);
    }
    if (rows.empty()) ShowMessage(MsgKind::Warning, "조건에 맞는 데이타가 없습니다.", "");
    return rows;
}

// ---- marks ----

void TMaDbSession::AddSelect(const std::string& codeIn) {
    const std::string code = PadKey(TrimRight(codeIn), CodeWidth);
    // This is a toggle: a code that is already marked loses its mark. The map in memory decides,
    // and the work table follows it when it is open.
    if (auto it = selected_.find(code); it != selected_.end()) {
        selected_.erase(it);
        if (selection.Active() && selection.Engine().SeekExact(code)) DeleteRowOrTell(selection);
    } else {
        // The unit mode and decimals in force now are stored with the mark, and CopyRun uses these
        // and not the settings at the time of the copy.
        selected_[code] = {unitMode, priceDecimals};
        if (selection.Active()) {
            xbase::Table& d = selection.Data();
            const xbase::Status s = d.Append();
            if (xbase::Done(s)) {
                // The puts are answered at the Commit.
                xbase::Ignore(d.PutString("F_CODE", code));
                xbase::Ignore(d.PutString("F_WUNIT", std::string(1, unitMode)));
                xbase::Ignore(d.PutString("F_WDEC", std::to_string(priceDecimals)));
            }
            xbase::Ignore(CommitRowOrTell(selection, s)); // a refusal is told there
        }
    }
    // Whenever exactly one mark is left, by adding or by removing, it becomes the fixed end for
    // the next SelectRange.
    if (selected_.size() == 1) anchor = selected_.begin()->first;
}

bool TMaDbSession::IsSelected(const std::string& code) {
    return selected_.count(PadKey(TrimRight(code), CodeWidth)) != 0;
}

std::vector<std::string> TMaDbSession::Selected() {
    std::vector<std::string> out;
    for (const auto& [code, how] : selected_)
        out.push_back(code);
    return out;
}

void TMaDbSession::AddSelects(const std::vector<std::string>& codes) {
    // One hold spans the whole loop. As each call toggles, a code listed twice ends up as it
    // began.
    TableHold hold({&selection}, IfLocked::RowByRow);
    for (const std::string& code : codes)
        AddSelect(code);
}

void TMaDbSession::ClearSelection() {
    selected_.clear();
    // A zap that fails tells why (TVynTable::Zap); the marks are gone from memory.
    if (selection.Active()) xbase::Ignore(selection.Zap());
}

void TMaDbSession::SelectRange(TVynTable& grid) {
    if (!grid.Active() || grid.Eof()) return;
    // With no marks there is no range yet, so the current row alone is marked and becomes the
    // anchor.
    if (selected_.empty()) {
        AddSelect(FieldText(grid, "F_CODE"));
        return;
    }
    // Copied because the first AddSelect of the walk overwrites `anchor`. The old marks are
    // cleared first, or rows already marked would be switched off by the toggle.
    const std::string stop = anchor;
    ClearSelection();
    TableHold hold({&selection}, IfLocked::RowByRow);
    WalkCodeRange(grid, stop, [this](const std::string& c) { AddSelect(c); });
}

// ---- update targets ----

TMaDbShown TMaDbSession::SetUpdate(int n, std::string_view direction) {
    // Has to be taken before StepTarget replaces n. It selects between the two ways of searching
    // the catalogue below.
    const bool byNumber = n > 0;
    n = StepTarget(n, direction, int(targets.size()), targetIndex, prevEnabled, nextEnabled);
    if (n == 0) return shown_;
    const TMaDbTarget& t = targets[size_t(n - 1)];
    targetLine = (byNumber ? PadKey(t.code, CodeWidth) : Trim(t.code)) + " " + TrimRight(t.des) +
                 " " + TrimRight(t.size) + " [" + Trim(t.unit) + "]";
    targetStatus = t.status;
    const std::string code = TrimRight(t.code);
    auto cost = [&] {
        if (noDb) return false;
        // The price table may still be limited to the class last browsed, which would hide a
        // target from another class.
        db.Cost().Engine().ClearScope();
        return SeekOrder(db.Cost(), 1, PadKey(code, 10));
    };
    auto facility = [&](const std::string& key) {
        siCode.Engine().ClearScope();
        return !IsBlank(key) && SeekOrder(siCode, 1, PadKey(Trim(key), Width(siCode, "F_CODE")));
    };
    // The seeks leave the found row current for UpdateCurrent. The price table goes first. In the
    // catalogue, a target chosen by number is sought by one key without its first character, from
    // F_CODE2 if there is no database and from the code otherwise; stepping tries the whole
    // F_CODE2 and then the code, so M56900020001 looks for 56900020001. If all fail, the class
    // page is shown and currentTab stays.
    if (cost())
        shown_ = TMaDbShown::Cost, currentTab = 1;
    else if (byNumber ? facility(noDb ? MidText(t.code2, 1) : MidText(code, 1))
                      : facility(t.code2) || facility(MidText(code, 1)))
        shown_ = TMaDbShown::SiCode, currentTab = 2;
    else
        shown_ = TMaDbShown::Class;
    targetIndex = n;
    return shown_;
}

// ---- copy and update ----

namespace {

// Brings the separate flags for new and existing rows into one shape, so WriteMaterial needs no
// second set of rules.
struct Conditions {
    bool des, size, page;
    std::array<bool, 3> price;
    // The page option counts as a price, since it also writes the book prices F_CS01 to F_CS05.
    bool AnyPrice() const { return page || price[0] || price[1] || price[2]; }
};
Conditions NewRow(const CopyConditions& c) {
    return {c.SDes, c.SSize, c.SPage, {c.SP1, c.SP2, c.SP3}};
}
Conditions Existing(const CopyConditions& c) {
    return {c.UDes, c.USize, c.UPage, {c.UP1, c.UP2, c.UP3}};
}

} // namespace

// Unit matching of an existing material against the current MPSCOST.DBF
// record; false when the conversion was cancelled.
static bool MatchUnits(TMpsPriceDb& db, const std::string& rowUnit, const std::string& what,
                       char mode, int decimals, bool update, Material& m) {
    TVynTable& cost = db.Cost();
    // Keeps the row's own unit for the question to the user, because `pu` is handed to
    // GetUnitConvFactor between the two rounds.
    const std::string before = GetUnitGroupUnit(*db.unitGroups, rowUnit);
    std::string pu = before;
    const std::string q = GetUnitGroupUnit(*db.unitGroups, FieldText(cost, "F_QUNIT"));
    const std::string e = GetUnitGroupUnit(*db.unitGroups, FieldText(cost, "F_EUNIT"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A match with F_QUNIT or F_EUNIT decides which prices are collected, F_QUNIT being tried
        // first. Two blank units count as a match in a copy run, but not in a single update, which
        // goes on to the question.
        if (Trim(pu) == Trim(q) && (!update || !IsBlank(q))) {
            m.prices = db.CollectComparedPrices('Q', decimals);
            return true;
        }
        if (Trim(pu) == Trim(e) && (!update || !IsBlank(e))) {
            m.prices = db.CollectComparedPrices('E', decimals);
            return true;
        }
        if (attempt == 0) GetUnitConvFactor(*db.unitConv, pu, q, e);
    }
    m.prices = db.CollectComparedPrices(mode, decimals);
    // No unit matched, so the prices follow the requested mode. The unit named in the question is
    // the F_EUNIT one only when that mode is 'E' and the field is filled.
    const std::string dbUnit = mode == 'E' && !IsBlank(FieldText(cost, "F_EUNIT")) ? e : q;
    auto ab = AskUnitQuestion(Trim(before), Trim(dbUnit), what);
    if (!ab) return false;
    auto [a, b] = *ab;
    // Equal numbers mean the prices hold as they are, and only the unit text may be replaced.
    if (a == b) {
        m.replaceUnit = Ask(MsgKind::Question, "단위를 갱신하시겠습니까?", MsgButtons::YesNo,
                            MsgButton::None, "확인") == MsgButton::Yes;
        m.dbUnit = dbUnit;
    } else if (a != 0) {
        // The two numbers rescale each price by b / a: with a = 2 and b = 1 a price of 1000
        // becomes 500. The test for 0 above prevents a division by zero and leaves the prices
        // unchanged.
        for (TdbSlot& s : m.prices)
            s.Price = RoundDecimals(s.Price * b / a, decimals);
    }
    return true;
}

namespace {

// Writes one material into the target row (appended when `isNew`).
bool WriteMaterial(TMpsPriceDb& db, TVynTable& target, bool mcode, int bookCount, bool isNew,
                   const std::string& key, const Material& m, const Conditions& c, bool copyRun,
                   int& copied, int& updated) {
    // An existing row is edited where the target table stands, so the caller must have placed it.
    // `key` goes to Post and does not move the table here.
    RowEdit r = isNew ? RowEdit::Append(target) : RowEdit{target.Data()};
    if (isNew) r.Str("F_CODE", m.dbCode);
    // A code that is only "M" plus the facility code, such as M56900020001 for 56900020001,
    // carries no link to the price database. A copy run stores a blank F_CODE2 for it, while a
    // single update stores the code.
    const bool derived = Trim(m.dbCode) == "M" + Trim(m.facility);
    r.Str("F_CODE2", copyRun && derived ? std::string() : m.dbCode);
    r.Str("F_CODE1", m.code1);
    r.Str("F_SCODE", m.facility);
    r.Str("F_SCODE1", m.facility);
    if (c.des) r.Str("F_DES", m.des);
    if (c.size) r.Str("F_SIZE", m.size);
    if (isNew)
        r.Str("F_QUNIT", m.unit);
    else if (m.replaceUnit)
        r.Str("F_QUNIT", m.dbUnit);
    if (mcode && c.page) {
        for (int n = 1; n <= bookCount && n <= 5; ++n) {
            const TdbSlot& s = m.prices[size_t(n - 1)];
            const std::string k = "0" + std::to_string(n);
            // A book without a price is cleared in full, so that page and price from an earlier
            // copy do not remain beside the new ones.
            if (s.Price == 0) {
                r.Str("F_PG" + k, ""), r.Str("F_ID" + k, ""), r.Num("F_CS" + k, 0);
            } else if (!s.IsUser) {
                // Page and index are read from the current row of the price table, which must
                // therefore still stand on this material. A user book brings its page in the slot
                // and has no index text.
                r.Str("F_PG" + k, MpsPageText(db.Cost(), "F_PG" + s.Entry, "PAGE"));
                r.Str("F_ID" + k, MpsPageText(db.Cost(), "F_PG" + s.Entry, "INDO"));
                r.Num("F_CS" + k, s.Price);
            } else {
                r.Str("F_PG" + k, Trim(s.Page)), r.Str("F_ID" + k, ""), r.Num("F_CS" + k, s.Price);
            }
        }
    }
    std::array<double, 5> prices{};
    for (size_t i = 0; i < 5; ++i)
        prices[i] = m.prices[i].Price;
    int slot = 0;
    const double applied = CalcAppliedPrice(db.settings, prices, slot);
    // The slot number counts from 1, and 0 means that no book supplied the applied price, so no
    // source is written.
    if (mcode && slot != 0)
        r.Str("F_PGJY",
              MpsPriceSource(db.settings.names[size_t(slot - 1)], m.prices[size_t(slot - 1)].Page));
    // The applied price only goes with the prices.
    if (mcode && c.AnyPrice()) r.Num("F_CSJY", applied);
    // The chosen price columns all receive the same applied price, not the separate book prices.
    for (int i = 0; i < 3; ++i)
        if (c.price[size_t(i)]) r.Num("F_MA" + std::to_string(i + 1), applied);
    return r.Post(key, 3, isNew ? copied : updated, copyRun);
}

} // namespace

bool TMaDbSession::CopyOrUpdate() {
    return updateMode ? UpdateCurrent() : CopyRun();
}

bool TMaDbSession::CopyRun() {
    if (selected_.empty()) {
        ShowMessage(MsgKind::Warning, "선택된 데이타가 없습니다.", "확인");
        return false;
    }
    // The memory lives only for this run, so answers given here do not reach later ones.
    // UpdateCurrent passes the session's own memory instead.
    TMaDbCdtMemory once;
    CopyConditions cond;
    if (!AskMaDbConditions(once, false, cond)) return false;
    copyRunning = true;
    const bool dbOpen = !noDb && db.Cost().Active();
    if (dbOpen) {
        // Marks can come from several classes, so the class scope on both tables is lifted before
        // any of them is sought.
        db.Cost().Engine().ClearScope();
        db.Cost().SetOrder(1);
    }
    siCode.Engine().ClearScope();
    ResetCalcErrors();
    copied = updated = 0;
    TVynTable& target = Target();
    TableHold hold({&target}, IfLocked::RowByRow);
    hold.WritesNoMemo(); // codes, texts and prices only
    // Switches KeepUserBooks off again when the function is left, whichever way that happens.
    struct KeptBooks {
        TMpsPriceDb& db;
        ~KeptBooks() { db.KeepUserBooks(false); }
    } keptBooks{db};
    db.KeepUserBooks(true);
    const bool mcode = targetTable == TblMCode;
    const size_t siWidth = Width(siCode, "F_CODE");
    ProgressStart(int(selected_.size()), "자재DB로부터 복사/갱신");
    for (const auto& [sel, how] : selected_) {
        ProgressStep(1, TrimRight(sel) + "를 복사/갱신합니다.");
        const std::string code = TrimRight(sel);
        const char mode = how.first;
        const int dec = how.second;
        // The price table wins; the catalogue is searched only for a code that is not there.
        const bool inCost = dbOpen && SeekOrder(db.Cost(), 1, PadKey(code, 10));
        const bool inCatalogue = !inCost && SeekOrder(siCode, 1, PadKey(code, siWidth));
        std::string key = PadKey(code, CodeWidth);
        bool exists = ExistsInTarget(key);
        // A facility code copied earlier lives as "M" + code.
        if (!exists && inCatalogue && ExistsInTarget("M" + code)) {
            key = PadKey("M" + code, CodeWidth);
            exists = true;
        }
        Material m;
        // Follows the mapping from a facility code to its price record. On success both tables
        // stay on the matching rows, and the reads after the call depend on that.
        auto mapped = [&](const std::string& facility) {
            if (!dbOpen || !SeekOrder(mapping, 2, PadKey(facility, Width(mapping, "F_SCODE"))))
                return false;
            return SeekOrder(db.Cost(), 1, PadKey(TrimRight(FieldText(mapping, "F_MPSCODE")), 10));
        };
        auto facilityOf = [&](const std::string& dbCode) {
            return SeekOrder(mapping, 1, PadKey(dbCode, Width(mapping, "F_MPSCODE")))
                       ? FieldText(mapping, "F_SCODE")
                       : std::string();
        };
        if (exists) {
            // Places the target on the final key, which may be the one with "M", before its unit
            // and texts are read.
            ExistsInTarget(key);
            const std::string rowUnit = FieldText(target, "F_QUNIT");
            const std::string what =
                Trim(FieldText(target, "F_DES")) + " " + Trim(FieldText(target, "F_SIZE"));
            const Conditions c = Existing(cond);
            // Units are matched only when a price record was found, because MatchUnits reads the
            // current row of the price table.
            bool priced = false;
            if (inCost) {
                m.dbCode = FieldText(db.Cost(), "F_CODE");
                m.code1 = FieldText(db.Cost(), "F_CODE1");
                m.des = FieldText(db.Cost(), "F_DES"), m.size = FieldText(db.Cost(), "F_SIZE");
                m.facility = facilityOf(TrimRight(m.dbCode));
                priced = true;
            } else if (SeekOrder(siCode, 1, PadKey(MidText(TrimRight(key), 1), siWidth))) {
                // Reached with the first character of the key removed, so a row stored as
                // M56900020001 finds catalogue code 56900020001 again.
                m.facility = m.dbCode = FieldText(siCode, "F_CODE");
                m.des = FieldText(siCode, "F_DES"), m.size = FieldText(siCode, "F_SIZE");
                if (mapped(TrimRight(m.facility))) {
                    m.dbCode = FieldText(mapping, "F_SCODE");
                    m.code1 = FieldText(db.Cost(), "F_CODE1");
                    priced = true;
                }
            } else {
                continue;
            }
            if (priced && c.AnyPrice() && !MatchUnits(db, rowUnit, what, mode, dec, false, m))
                continue; // cancelled: the material stays as it was
            // Placed again directly before the write, because WriteMaterial edits whatever row is
            // current.
            ExistsInTarget(key);
            WriteMaterial(db, target, mcode, bookCount, false, key, m, c, true, copied, updated);
        } else {
            if (inCatalogue) {
                m.facility = code;
                m.des = FieldText(siCode, "F_DES"), m.size = FieldText(siCode, "F_SIZE");
                m.unit = GetUnitGroupUnit(*db.unitGroups, FieldText(siCode, "F_QUNIT"));
                const std::string si = TrimRight(FieldText(siCode, "F_CODE"));
                if (mapped(code)) {
                    // A mapped facility code is stored under its price database code and takes
                    // prices; without a mapping it becomes "M" plus its code and has no prices.
                    m.dbCode = FieldText(mapping, "F_MPSCODE");
                    m.prices = db.CollectComparedPrices(mode, dec);
                } else {
                    m.dbCode = "M" + si;
                }
            } else if (inCost) {
                TVynTable& c = db.Cost();
                m.dbCode = FieldText(c, "F_CODE");
                m.code1 = FieldText(c, "F_CODE1");
                m.des = FieldText(c, "F_DES"), m.size = FieldText(c, "F_SIZE");
                m.facility = facilityOf(TrimRight(m.dbCode));
                const std::string qu = FieldText(c, "F_QUNIT"), eu = FieldText(c, "F_EUNIT");
                m.unit = GetUnitGroupUnit(*db.unitGroups, mode == 'E' ? eu : qu);
                // If the unit for the chosen mode is blank, the other field is used: mode 'E' with
                // an empty F_EUNIT falls back to F_QUNIT.
                if (IsBlank(m.unit)) m.unit = IsBlank(eu) ? qu : IsBlank(qu) ? eu : m.unit;
                m.prices = db.CollectComparedPrices(mode, dec);
            } else {
                continue;
            }
            // The key comes from dbCode and not from the mark, because a mapped catalogue mark is
            // filed under another code.
            WriteMaterial(db, target, mcode, bookCount, true,
                          PadKey(TrimRight(m.dbCode), CodeWidth), m, NewRow(cond), true, copied,
                          updated);
        }
    }
    changed = true;
    ProgressEnd();
    FinishRunErrors(ErrorKind::Copy);
    return hold.Release(); // written out before the run counts as done (a failure is told)
}

bool TMaDbSession::UpdateCurrent() {
    if (targets.empty() || targetIndex < 1 || targetIndex > int(targets.size())) return false;
    CopyConditions cond;
    if (!AskMaDbConditions(memory, true, cond)) return false;
    ResetCalcErrors();
    TMaDbTarget& t = targets[size_t(targetIndex - 1)];
    const std::string key = PadKey(TrimRight(t.code), CodeWidth);
    bool cancelled = false;
    if (ExistsInTarget(key)) {
        TVynTable& target = Target();
        const bool dbOpen = !noDb && db.Cost().Active();
        TVynTable& grid = currentTab == 1 && dbOpen ? db.Cost() : siCode;
        // The seeks below move both tables. Their rows are remembered here and restored at the
        // end, so the user's page does not jump.
        const uint32_t gridRow = grid.Active() ? grid.RecNo() : 0;
        const uint32_t costRow = dbOpen ? db.Cost().RecNo() : 0;
        const bool onGrid = grid.Active() && !grid.Eof();
        Material m;
        // The texts come from the row the user points at and must be read before the seeks move
        // that table.
        m.des = onGrid ? FieldText(grid, "F_DES") : std::string();
        m.size = onGrid ? FieldText(grid, "F_SIZE") : std::string();
        const std::string gridCode = onGrid ? TrimRight(FieldText(grid, "F_CODE")) : std::string();
        const size_t siWidth = Width(siCode, "F_CODE");
        // The links are taken from the target's own code if possible, first by the mapping and
        // then by the catalogue without the first character. Only when both fail does the row on
        // the page supply them, read as a price or a catalogue code according to the table shown.
        if (SeekOrder(mapping, 1, PadKey(TrimRight(t.code), Width(mapping, "F_MPSCODE")))) {
            m.facility = FieldText(mapping, "F_SCODE");
            m.dbCode = FieldText(mapping, "F_MPSCODE");
        } else if (SeekOrder(siCode, 1, PadKey(MidText(TrimRight(t.code), 1), siWidth))) {
            m.facility = FieldText(siCode, "F_CODE");
            m.dbCode = TrimRight(t.code);
        } else if (&grid == &db.Cost()) {
            m.dbCode = gridCode;
            m.facility = SeekOrder(mapping, 1, PadKey(gridCode, Width(mapping, "F_MPSCODE")))
                             ? FieldText(mapping, "F_SCODE")
                             : std::string();
        } else {
            m.facility = gridCode;
            m.dbCode = SeekOrder(mapping, 2, PadKey(gridCode, Width(mapping, "F_SCODE")))
                           ? TrimRight(FieldText(mapping, "F_MPSCODE"))
                           : gridCode;
        }
        // Besides giving F_CODE1, this puts the price table on the record that MatchUnits and the
        // page texts in WriteMaterial read.
        const bool inCost = dbOpen && SeekOrder(db.Cost(), 1, PadKey(TrimRight(m.dbCode), 10));
        m.code1 = inCost ? FieldText(db.Cost(), "F_CODE1") : std::string();
        const Conditions c = Existing(cond);
        ExistsInTarget(key);
        const std::string what =
            Trim(FieldText(target, "F_DES")) + " " + Trim(FieldText(target, "F_SIZE"));
        // Uses the session's present unit mode and decimals, as a target carries no settings of
        // its own like a mark does.
        if (inCost && c.AnyPrice())
            cancelled = !MatchUnits(db, FieldText(target, "F_QUNIT"), what, unitMode, priceDecimals,
                                    true, m);
        if (!cancelled) {
            ExistsInTarget(key);
            if (WriteMaterial(db, target, targetTable == TblMCode, bookCount, false, key, m, c,
                              false, copied, updated))
                t.status = "갱신";
        }
        if (grid.Active() && gridRow) grid.Go(gridRow);
        // Needed only when the page is the catalogue; otherwise the line above has already
        // restored the price table.
        if (dbOpen && costRow && &grid != &db.Cost()) db.Cost().Go(costRow);
    }
    FinishRunErrors(ErrorKind::Update);
    bool closes = false;
    // A cancelled unit question on the last target keeps the window open and does not set
    // `changed` here.
    if (!cancelled && targetIndex == int(targets.size())) {
        changed = true;
        closes = true;
    }
    SetUpdate(0, "NEXT");
    return closes;
}

TMaDbSession::Strip TMaDbSession::ShowPrices() {
    Strip s;
    TVynTable& cost = db.Cost();
    if (currentTab == 2) {
        if (noDb) return s;
        s.linked = "MPS 코드 : ";
        if (!siCode.Active() || siCode.Eof()) return s;
        const std::string code = TrimRight(FieldText(siCode, "F_CODE"));
        // A catalogue row has prices only through the mapping. Each lookup that fails returns the
        // strip as filled so far, with the label but no prices.
        if (!SeekOrder(mapping, 2, PadKey(code, Width(mapping, "F_SCODE")))) return s;
        const std::string mps = TrimRight(FieldText(mapping, "F_MPSCODE"));
        // The price table may be limited to a class the mapped code lies outside of, so the scope
        // is lifted before the seek.
        cost.Engine().ClearScope();
        if (!SeekOrder(cost, 1, PadKey(mps, 10))) return s;
        s.linked += mps;
    } else {
        if (noDb || !cost.Active() || cost.Eof()) return s;
        s.linked = "시설자재코드 : ";
        if (SeekOrder(mapping, 1,
                      PadKey(TrimRight(FieldText(cost, "F_CODE")), Width(mapping, "F_MPSCODE"))))
            s.linked += FieldText(mapping, "F_SCODE");
    }
    TdbValue v = db.CollectComparedPrices(unitMode, 3);
    // Prices are copied only for slots of named books. A slot whose price is 0 keeps an empty page
    // text.
    for (int i = 0; i < bookCount && i < 5; ++i) {
        s.price[size_t(i)] = v[size_t(i)].Price;
        if (v[size_t(i)].Price != 0) s.page[size_t(i)] = Trim(v[size_t(i)].Page);
    }
    s.applied = CalcAppliedPriceValue(db.settings, s.price);
    return s;
}

} // namespace vyn
