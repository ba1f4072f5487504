/*
 * Keeps a budget statement as a small work table in a project folder, seeded from a table chosen
 * by report code, and turns it into a report's data file. Open finishes interrupted rebuilds,
 * brings an older structure up to date or makes the table aside, ensures the SEQ index and loads
 * the rows into `lines`. Edits go to the table first and reach `lines` after the write has
 * succeeded, so memory follows the disk. Titles, rate and names live in an INI file beside the
 * table, handled by free functions that need no open table. LookupBudgetCode resolves the codes
 * that ComposeBudgetCode builds into names and amounts from the bill. RptDbCreate opens the stored
 * work table itself, so it sees what was written and not what a TBudget holds in memory.
 */
#include "costsummary/budget.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <utility>

#include "core/badinput.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/rowwrite.h"
#include "core/sysupgrade.h"
#include "core/transfer.h"
#include "core/utils.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "reports/framework/rptlayout.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "Information";

// Works byte by byte. The cast matters for Hangul text: its bytes are negative where char is
// signed, and toupper is undefined for negative values other than EOF.
std::string Upper(std::string s) {
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Puts a table's records back where they were when it goes.
class RecordKeeper {
public:
    // Record 0 stands for a table that was not open, which tells the destructor to leave it alone.
    explicit RecordKeeper(TVynTable& t) : t_(t), rec_(t.Active() ? t.RecNo() : 0) {}
    ~RecordKeeper() {
        // Asked again here because the table may have been closed since the constructor ran.
        if (t_.Active() && rec_) t_.Go(rec_);
    }

private:
    // Held by reference, so the table must outlive the keeper.
    TVynTable& t_;
    uint32_t rec_;
};

// Every file of the folder whose name without extension is `stem` (case ignored).
bool DeleteStemFiles(const fs::path& folder, const std::string& stem) {
    std::error_code ec;
    bool ok = true;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec)) continue;
        // Comparing stems takes a table, its index and its memo in one pass whatever their
        // extensions: for the stem "Ab" both AB.DBF and ab.cdx go.
        if (Upper(e.path().stem().string()) != Upper(stem)) continue;
        // A file that cannot be removed makes the result false but does not end the loop, so the
        // others still go.
        if (!fs::remove(e.path(), ec)) ok = false;
    }
    return ok;
}

// The SEQ index of the open table `t` could not be built: the file that
// failed (the index, or the table or memo file whose write or sync was
// refused) and the reason.
std::string IndexFaultText(const TVynTable& t, xbase::Status s) {
    // The table's failed file is asked for only after an I/O error; for another status the fault
    // is put down to the index file.
    std::string file = s == xbase::Status::IoError ? t.FailedFile() : std::string();
    if (file.empty()) {
        const std::string index = fs::path(t.TableName()).stem().string() + ".CDX";
        // The index is named as the folder spells it when it is there, otherwise by the path it
        // would have had.
        file = FindFileNoCase(t.DatabaseName(), index);
        if (file.empty()) file = TablePath(t.DatabaseName(), index);
    }
    return PathText(fs::path(file)) + "\r인덱스를 만들 수 없습니다. " + xbase::StatusText(s);
}

std::string RateText(double rate) {
    char buf[64];
    // Six decimals always leave a point in the text, so the zero stripping below stops there and
    // cannot eat into the whole part: 87.5 gives "87.500000" and then "87.5", 100 gives
    // "100.000000", then "100." and "100".
    std::snprintf(buf, sizeof buf, "%.6f", rate);
    std::string s = buf;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    // A tiny negative value rounds to "-0.000000" and would otherwise show as "-0".
    return s == "-0" ? "0" : s;
}

} // namespace

std::string BudgetAmountText(double amount) {
    return FormatNumMaxDecimals(amount, 0, 0);
}

// The two kinds of statement have separate table names, so both can stand in one project folder.
std::string BudgetWorkName(const std::string& reportCode) {
    return IsKopecBudget(reportCode) ? "RKSBY" : "RKSBY2";
}

std::string BudgetSeedName(const std::string& reportCode) {
    return IsKopecBudget(reportCode) ? "RptB09If.dbf" : "RptB11If.dbf";
}

bool IsKopecBudget(const std::string& reportCode) {
    // Every code other than this one, an empty one included, is handled as the second kind by the
    // functions that ask here.
    return Upper(Trim(reportCode)) == "RPTB09";
}

int BudgetGridRows(const std::string& reportCode) {
    return IsKopecBudget(reportCode) ? 48 : 50;
}

// F_SUM marks the exception: "*" means that the line does not add to its upper lines, blank that
// it does. F_BIGO also serves as the structure mark, since Open rebuilds a table that lacks it; a
// further column added here needs its own test there, or existing tables would not get it.
TableDef BudgetWorkDefinition(const std::string& workName) {
    return {workName,
            {{"F_SEQ", 'N', 6, 0},
             {"F_LVL", 'N', 1, 0},
             {"F_SUM", 'C', 1, 0},
             {"F_ITEM", 'C', 22, 0},
             {"F_COST", 'N', BudgetCostWidth, 0},
             {"F_PROT", 'L', 1, 0},
             {"F_CS", 'C', BudgetCodeWidth, 0},
             {"F_BIGO", 'C', 40, 0}},
            {},
            {}};
}

std::string BudgetRateText(double rate) {
    return RateText(rate);
}

fs::path BudgetInfoPath(const fs::path& folder, const std::string& workName) {
    // Named after the work table, so each kind of statement has its own titles and rate.
    return folder / (workName + ".INI");
}

bool ReadBudgetInfo(const fs::path& folder, const std::string& workName, BudgetInfo& info) {
    // Cleared first, so nothing of a statement read earlier into the same struct survives a
    // missing file.
    info = {};
    std::error_code ec;
    const fs::path path = BudgetInfoPath(folder, workName);
    if (!fs::exists(path, ec)) {
        // The prompt goes into the title itself; a caller has to look at the false result to tell
        // it from a real title.
        info.title1 = "공사정보를 입력하십시오!";
        return false;
    }
    TIniFile ini(path);
    info.title1 = ini.ReadString(kSection, "공사명1", "");
    info.title2 = ini.ReadString(kSection, "공사명2", "");
    info.rate = ini.ReadFloat(kSection, "낙찰률", 100);
    info.date = ini.ReadString(kSection, "작성일", "");
    info.writer = ini.ReadString(kSection, "작성자", "");
    info.reviewer1 = ini.ReadString(kSection, "검토자1", "");
    info.reviewer2 = ini.ReadString(kSection, "검토자2", "");
    info.scope = ini.ReadString(kSection, "ReportScope", "T");
    // A key that is present but blank is taken as "T" too, the value with which LookupBudgetCode
    // searches all items.
    if (Trim(info.scope).empty()) info.scope = "T";
    return true;
}

bool WriteBudgetInfo(const fs::path& folder, const std::string& workName, const BudgetInfo& info) {
    TIniFile ini(BudgetInfoPath(folder, workName));
    TIniSave save(ini);
    // The chain stops at the first refused write, so Commit is reached only when all seven values
    // were accepted.
    return ini.WriteString(kSection, "공사명1", info.title1) &&
           ini.WriteString(kSection, "공사명2", info.title2) &&
           ini.WriteString(kSection, "낙찰률", RateText(info.rate)) &&
           ini.WriteString(kSection, "작성일", info.date) &&
           ini.WriteString(kSection, "작성자", info.writer) &&
           ini.WriteString(kSection, "검토자1", info.reviewer1) &&
           ini.WriteString(kSection, "검토자2", info.reviewer2) && save.Commit();
}

bool WriteBudgetScope(const fs::path& folder, const std::string& workName,
                      const std::string& scope) {
    TIniFile ini(BudgetInfoPath(folder, workName));
    // The scope is stored on its own, because WriteBudgetInfo does not write this key; saving the
    // titles does not set it.
    return ini.WriteString(kSection, "ReportScope", scope);
}

BudgetCodeValue LookupBudgetCode(TProjInfo& project, const std::string& reportCode,
                                 const std::string& scope, const std::string& code) {
    BudgetCodeValue out;
    const std::string c = Trim(code);
    // A blank code returns the result untouched, while a code that cannot be resolved returns with
    // BudgetNoneName and `found` not set, so a caller can tell no code from a wrong one.
    if (c.empty()) return out;
    out.name = BudgetNoneName;
    TVynTable& lines = project.Table(TblNCode1);
    TVynTable& items = project.Table(TblNCode2);
    if (!lines.Active() || !items.Active()) return out;
    // The seeks and skips below move the record pointers of the project's own tables; the keepers
    // put both back on every way out.
    RecordKeeper keepLines(lines), keepItems(items);
    xbase::Table& d = lines.Data();

    if (IsKopecBudget(reportCode)) {
        std::vector<std::string> parts;
        size_t start = 0;
        for (;;) {
            const size_t dot = c.find('.', start);
            // For the last piece `dot` is npos; npos - start is still at least the length that is
            // left, so substr takes the rest.
            parts.push_back(c.substr(start, dot - start));
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
        // Anything but two or three pieces is refused here, which is what makes parts[0] and
        // parts[1] valid below.
        if (parts.size() < 2 || parts.size() > 3) return out;
        const std::string part = Upper(parts.back());
        xbase::Table* row = nullptr;
        if (parts.size() == 2) {
            if (!items.Engine().Seek(PadRight(Variant(parts[0]), CodeWidth), false)) return out;
            row = &items.Data();
        } else {
            const std::string seq = Trim(parts[1]);
            // The number is checked as digits because it is placed into the key as text.
            if (seq.empty() || !std::all_of(seq.begin(), seq.end(), ::isdigit)) return out;
            // The key joins the item code, filled with blanks on the right, and the line number,
            // aligned to the right: both at full width, or the number would start at the wrong
            // place in the key.
            const std::string key =
                PadRight(Variant(parts[0]), CodeWidth) + PadLeft(Variant(seq), SeqWidth);
            if (!lines.Engine().Seek(key, false)) return out;
            row = &d;
        }
        out.found = true;
        out.name = Trim(row->GetString("F_DES"));
        if (part == "MA")
            out.value = row->GetDouble("F_MA");
        else if (part == "LA")
            out.value = row->GetDouble("F_LA");
        else if (part == "EQ")
            out.value = row->GetDouble("F_EQ");
        else if (part == "TOT")
            out.value = row->GetDouble("F_MA") + row->GetDouble("F_LA") + row->GetDouble("F_EQ");
        return out;
    }

    // The child code, in the scope's item or in every item.
    const std::string child = Trim(c);
    // Blank and "T" both mean no restriction, which an empty `only` stands for from here on.
    const std::string only =
        Trim(scope).empty() || Trim(scope) == "T" ? std::string() : Trim(scope);
    std::string lastItem;
    bool itemDone = false;
    auto take = [&] {
        out.found = true;
        // When several items match, the amounts add up but the name is that of the last match.
        out.name = Trim(d.GetString("F_DES"));
        out.value += d.GetDouble("F_MA") + d.GetDouble("F_LA") + d.GetDouble("F_EQ");
    };
    if (!only.empty()) {
        // F_CODE is compared untrimmed with this padded key in the loop, so the padding must stay;
        // the loop ends at the first line of another item.
        const std::string key = PadRight(Variant(only), CodeWidth);
        for (bool ok = lines.Engine().Seek(key, true);
             ok && !lines.Eof() && d.GetString("F_CODE") == key; ok = lines.Skip(1)) {
            if (Trim(d.GetString("F_CODE1")) == child) {
                take();
                // One line per item counts, so the first match ends the search in a single item.
                break;
            }
        }
        return out;
    }
    // Goes through the lines of all items and counts the first matching line of each. If item A
    // holds the child twice with 100 and 50 and item B once with 30, the result is 130. This
    // relies on the lines of an item standing together, because `itemDone` is reset whenever
    // F_CODE changes.
    for (bool ok = lines.GoTop(); ok && !lines.Eof(); ok = lines.Skip(1)) {
        const std::string item = d.GetString("F_CODE");
        if (item != lastItem) {
            lastItem = item;
            itemDone = false;
        }
        if (itemDone || Trim(d.GetString("F_CODE1")) != child) continue;
        // Only lines of bill list items count.
        if (!items.Engine().Seek(item, false)) continue;
        take();
        itemDone = true;
    }
    return out;
}

bool ComposeBudgetCode(const std::string& key, int part, std::string& code) {
    // Emptied first, so a caller that ignores the false result gets no code rather than the
    // previous one.
    code.clear();
    static const char* kParts[] = {"MA", "LA", "EQ", "TOT"};
    if (part < 1 || part > 4) return false;
    // The key is an item code at full width, optionally followed by a line number. With "A01" and
    // blanks up to CodeWidth, then "  12", part 4 gives "A01.12.TOT"; without a number it gives
    // "A01.TOT", the two forms LookupBudgetCode takes apart.
    std::string c = Trim(key.substr(0, std::min<size_t>(key.size(), CodeWidth)));
    if (key.size() > size_t(CodeWidth)) {
        const std::string seq = Trim(key.substr(CodeWidth));
        if (!seq.empty()) c += "." + seq;
    }
    c += ".";
    c += kParts[part - 1];
    // A code too long for F_CS is refused and not cut, since a cut code would lose its part name.
    if (c.size() > size_t(BudgetCodeWidth)) return false;
    code = c;
    return true;
}

// ---- the work table ----

TBudget::OpenResult TBudget::Open(const fs::path& folder, const std::string& reportCode,
                                  const fs::path& seedFolder) {
    Close();
    failure_.clear();
    folder_ = folder;
    code_ = Upper(Trim(reportCode));
    work_ = BudgetWorkName(code_);
    const std::string seedFile = FindFileNoCase(seedFolder.string(), BudgetSeedName(code_));
    // Kept in the object because both the making of a new table and a later Seed read the seed
    // from here.
    seedPath_ = seedFile;
    const std::string dir = folder.string();
    const std::string file = work_ + ".DBF";
    // What failed and why, under the file's path.
    auto failed = [&](const std::string& name, const std::string& reason) {
        // Names the file as the folder spells it, or by the path it should have when it is not
        // there.
        const std::string found = FindFileNoCase(dir, name);
        failure_ = PathText(found.empty() ? folder / name : fs::path(found)) + "\r" + reason;
        return OpenResult::Failed;
    };
    // A table that did not open: the file the failure came from.
    auto refused = [&](const TVynTable& t) {
        const xbase::Status s = t.OpenRefusal();
        // A failed open without a recorded refusal is told as an I/O error, so the message cannot
        // carry the text of success.
        failure_ = TableFaultText(t, s == xbase::Status::Ok ? xbase::Status::IoError : s);
        return OpenResult::Failed;
    };

    // A first open or a rebuild a kill stopped is finished or undone first,
    // whether or not it placed the table (its private folder and lock file
    // go with it).
    RecoverInterruptedRebuilds(dir);
    // Looked up after the recovery, which may have changed what stands in the folder.
    std::string existing = FindFileNoCase(dir, file);
    if (!existing.empty()) {
        // An older structure: rebuilt with its rows.
        TVynTable old;
        if (!old.OpenTable(dir, fs::path(existing).filename().string(), "CDX") &&
            !old.OpenTable(dir, fs::path(existing).filename().string(), "NTX"))
            return refused(old);
        const bool current = old.Data().FieldIndex("F_BIGO") >= 0;
        // Closed before the rebuild, which has to replace this very file.
        old.Close();
        // Rebuilt with its rows aside and put in place whole (a cut leaves
        // the old table or the new one).
        if (!current) {
            const int r = RebuildToDefinition(dir, fs::path(existing).filename().string(),
                                              BudgetWorkDefinition(work_));
            if (r == UpgradeNotReplaced)
                return failed(file, "다른 사용자가 사용하고 있거나 바꾸어 놓을 수 없어 새 "
                                    "구조로 바꾸지 못했습니다.");
            if (r != UpgradeDone) return failed(file, "새 구조의 화일을 만들지 못했습니다.");
        }
    } else {
        // The seed is needed only to make a table; one that is already there opens without it.
        if (seedFile.empty()) return OpenResult::NoSeed;
        // A table still missing is made seeded beside and put in place whole.
        if (FindFileNoCase(dir, file).empty()) {
            TableSetReplacement set(folder, work_);
            if (set.Staging().empty()) {
                failure_ = FileAndWriteReason(set.FailedPath(), set.Error());
                return OpenResult::Failed;
            }
            if (!MakeSeededTable(set.Staging().string())) {
                // Named where the table is put, not in the private folder.
                failure_ = set.AsPlaced(failure_);
                return OpenResult::Failed;
            }
            if (!set.Place()) {
                failure_ = FileAndWriteReason(set.FailedPath(), set.Error());
                return OpenResult::Failed;
            }
        }
    }
    // Looked up again, as the table may have been made or replaced just now and its name may be
    // spelled in another case.
    existing = FindFileNoCase(dir, file);
    const std::string name = fs::path(existing).filename().string();
    if (!table_.OpenTable(dir, name, "CDX")) return refused(table_);
    // The tag SEQ, built when the index lacks it (a missing index, or one a
    // cut left before its first pages were written, opens as none).
    if (table_.Engine().TagArea("SEQ") == 0) {
        // The shared handle has to go before the table can be opened exclusively for building the
        // tag.
        table_.Close();
        TVynTable t;
        t.SetExclusive(true);
        if (!t.OpenTable(dir, name, "CDX")) return refused(t);
        int order = 0;
        // Str fills the number with blanks on the left to the six places of F_SEQ, so the text
        // order of the keys is the number order: "     9" comes before "    10".
        const xbase::Status s =
            t.Engine().IndexTag("", "SEQ", "Str(F_SEQ,6)", "", false, true, order);
        if (!xbase::Done(s)) {
            failure_ = IndexFaultText(t, s);
            return OpenResult::Failed;
        }
        // The exclusive handle is released before the normal open below, which it would otherwise
        // block.
        t.Close();
        if (!table_.OpenTable(dir, name, "CDX")) return refused(table_);
    }
    // Sets the F_SEQ order that Load follows; SetAmount depends on it, as it finds the upper lines
    // by walking backwards through `lines`.
    table_.SetOrder(1);
    return Load() ? OpenResult::Ok : failed(file, xbase::StatusText(xbase::Status::IoError));
}

void TBudget::Close() {
    table_.Close();
    // The lines hold record numbers of the closed table and would point at the wrong rows of the
    // next one.
    lines.clear();
}

bool TBudget::CopySeedLines(TVynTable& work, SeedInto into) {
    // There are two callers: MakeSeededTable fills a new, empty table in a private folder, Seed
    // refills the open one. The second needs emptying first and takes the table's own hold and
    // release, which tell the user themselves; an empty `failure_` with a false result means that
    // this has happened.
    const bool aside = into == SeedInto::MadeAside;
    TVynTable seed;
    const fs::path sp(seedPath_);
    if (seedPath_.empty() ||
        !seed.OpenTable(sp.parent_path().string(), sp.filename().string(), "CDX")) {
        failure_ = PathText(sp) + "\r" + xbase::StatusText(xbase::Status::NotFound);
        return false;
    }
    if (!aside && !work.Zap()) {
        failure_ = TableFaultText(work, xbase::Status::IoError);
        return false;
    }
    xbase::Table& s = seed.Data();
    xbase::Table& w = work.Data();
    // A table made aside is held through the engine alone: a box would name
    // the private folder; failure_ names the file and the caller where it is
    // to stand.
    if (aside) {
        if (const xbase::Status h = work.Engine().Hold(); !xbase::Done(h)) {
            failure_ = TableFaultText(work, h);
            return false;
        }
    } else if (!work.Hold()) {
        failure_.clear(); // said by the hold
        return false;
    }
    xbase::Status failed = xbase::Status::Ok;
    bool appended = false;
    for (bool more = seed.GoTop(); more && !seed.Eof(); more = seed.Skip(1)) {
        failed = w.Append();
        // Remembered so that the clean-up after the loop knows whether this pass had added a row
        // before it failed.
        appended = xbase::Done(failed);
        if (!appended) break;
        // Answered at the Commit below (see xbase::Table::PutString).
        xbase::Ignore(w.PutDouble("F_SEQ", s.GetDouble("F_SEQ")));
        xbase::Ignore(w.PutDouble("F_LVL", s.GetDouble("F_LVL")));
        // The sense turns round here: the seed's logical is true for a line that adds, while the
        // work table marks with "*" the line that does not.
        xbase::Ignore(w.PutString("F_SUM", s.GetLogical("F_SUM") ? "" : "*"));
        xbase::Ignore(w.PutString("F_ITEM", s.GetString("F_DES")));
        xbase::Ignore(w.PutDouble("F_COST", 0));
        xbase::Ignore(w.PutLogical("F_PROT", s.GetLogical("F_PROTECT")));
        xbase::Ignore(w.PutString("F_CS", s.GetString("F_CS")));
        failed = w.Commit();
        if (!xbase::Done(failed)) break;
    }
    if (!xbase::Done(failed)) {
        failure_ = TableFaultText(work, failed);
        DropFailedRow(w, appended);
        // the run failed already (told by the caller)
        if (aside)
            xbase::Ignore(work.Engine().Release());
        else
            xbase::Ignore(work.Release());
        return false;
    }
    if (aside) {
        // The release can still fail after all rows were accepted, so its status decides the
        // result.
        const xbase::Status r = work.Engine().Release();
        if (!xbase::Done(r)) failure_ = TableFaultText(work, r);
        return xbase::Done(r);
    }
    if (!work.Release()) {
        failure_.clear(); // said by the release, naming the file
        return false;
    }
    return true;
}

bool TBudget::MakeSeededTable(const std::string& dir) {
    // Each failure names the file it came from and the reason.
    const std::string file = work_ + ".DBF";
    std::string fault;
    TVynTable t;
    // Exclusive, since the index is built through this handle and the table belongs to nobody else
    // yet.
    t.SetExclusive(true);
    int order = 0;
    xbase::Status indexed = xbase::Status::Ok;
    // Each step of this chain runs only when the ones before it left no fault, and the first fault
    // is the one told. The index comes before the rows, so it is kept up while they are appended.
    if (!CreateTableFromDef(dir, work_, FoxDriver, BudgetWorkDefinition(work_), true, &fault)) {
        // told as made
    } else if (!t.OpenTable(dir, file, "CDX")) {
        fault = TableFaultText(t, t.OpenRefusal() == xbase::Status::Ok ? xbase::Status::IoError
                                                                       : t.OpenRefusal());
    } else if (indexed = t.Engine().IndexTag("", "SEQ", "Str(F_SEQ,6)", "", false, true, order);
               !xbase::Done(indexed)) {
        fault = IndexFaultText(t, indexed);
    } else if (!CopySeedLines(t, SeedInto::MadeAside)) {
        fault = failure_.empty() ? TableFaultText(t, xbase::Status::IoError) : failure_;
    } else if (const xbase::Status c = t.Engine().Close(); !xbase::Done(c)) {
        // The close writes out and syncs the rows and the index.
        fault = AreaFaultText(t.Engine(), TablePath(dir, file), c);
    }
    // Needed on the failing ways too: no handle may stay open on the table when the caller goes on
    // to place or drop its private folder.
    t.Close();
    if (fault.empty()) return true;
    failure_ = fault;
    return false;
}

bool TBudget::Seed() {
    if (!table_.Active()) return false;
    failure_.clear();
    const bool ok = CopySeedLines(table_, SeedInto::OpenTable);
    // Load stands first on purpose: the other way round a failed copy would skip it, and `lines`
    // would go on showing rows the table may no longer hold.
    return Load() && ok;
}

bool TBudget::Load() {
    lines.clear();
    if (!table_.Active()) return false;
    xbase::Table& w = table_.Data();
    for (bool more = table_.GoTop(); more && !table_.Eof(); more = table_.Skip(1)) {
        BudgetLine l;
        // The record number is what WriteLine uses to find the row again, independent of the
        // line's place in the list.
        l.rec = table_.RecNo();
        l.seq = int(w.GetDouble("F_SEQ"));
        l.level = int(w.GetDouble("F_LVL"));
        l.adds = Trim(w.GetString("F_SUM")) != "*";
        // Trimmed on the right only, so leading blanks that indent an item survive.
        l.item = TrimRight(w.GetString("F_ITEM"));
        l.cost = w.GetDouble("F_COST");
        l.prot = w.GetLogical("F_PROT");
        l.code = Trim(w.GetString("F_CS"));
        l.bigo = TrimRight(w.GetString("F_BIGO"));
        lines.push_back(std::move(l));
    }
    return true;
}

int TBudget::IndexOfSeq(int seq) const {
    // The first line with the number wins when there are duplicates; -1 means none.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].seq == seq) return int(i);
    return -1;
}

xbase::Status TBudget::WriteLine(const BudgetLine& l) {
    if (!table_.Active()) return xbase::Status::NotOpen;
    // Addresses the row by its record and leaves the table positioned there. Only the amount,
    // item, code and remark are written; number, level, sum mark and protection stay as seeded.
    if (const xbase::Status s = table_.Engine().Go(l.rec); !xbase::Done(s)) return s;
    xbase::Table& w = table_.Data();
    xbase::Status s = w.PutDouble("F_COST", l.cost);
    if (xbase::Done(s)) s = w.PutString("F_ITEM", l.item);
    if (xbase::Done(s)) s = w.PutString("F_CS", l.code);
    if (xbase::Done(s)) s = w.PutString("F_BIGO", l.bigo);
    if (xbase::Done(s)) s = w.Commit();
    // A refused change is dropped: the next move would store it after all.
    if (!xbase::Done(s)) w.Discard();
    return s;
}

std::vector<int> TBudget::SetAmount(int i, double value, const std::string& typed) {
    if (i < 0 || size_t(i) >= lines.size()) return {};
    // The new amounts, line i first, then the level sums it moves: all are
    // stored or none.
    std::vector<std::pair<int, double>> next{{i, value}};
    const BudgetLine& l = lines[size_t(i)];
    // Upper lines are moved by the difference and not summed afresh, so whatever else they contain
    // is kept.
    const double delta = value - l.cost;
    // A line of level 1, a line marked as not adding and an unchanged amount leave the other lines
    // alone.
    if (l.level >= 2 && l.adds && delta != 0) {
        // `level` falls with each upper line found, so one line per higher level is taken and
        // siblings are passed over. With levels 1, 2, 3, 3 and amounts 100, 60, 50, 10, changing
        // the last to 25 gives a difference of 15: the other level 3 line is skipped, level 2
        // becomes 75 and level 1 becomes 115.
        int level = l.level;
        for (int j = i - 1; j >= 0; --j) {
            const BudgetLine& up = lines[size_t(j)];
            if (up.level >= level) continue;
            next.emplace_back(j, up.cost + delta);
            level = up.level;
        }
    }
    // All new amounts are checked before the first write, because a sum can outgrow the field
    // although the typed amount fits. The message then names that sum's line and its amount.
    for (const auto& [j, cost] : next) {
        if (NumberFitsField(cost, BudgetCostWidth, 0)) continue;
        const std::string text = Trim(typed).empty() ? BudgetAmountText(value) : Trim(typed);
        ShowBadInput(text, true,
                     j == i ? std::string()
                            : "합계 : " + Trim(lines[size_t(j)].item) +
                                  "  금액 : " + BudgetAmountText(cost));
        return {};
    }
    if (!table_.HoldWhole()) return {};
    size_t written = 0;
    xbase::Status refused = xbase::Status::Ok;
    for (; written < next.size(); ++written) {
        // Works on a copy: `lines` keeps the old amounts until the end, and the way back after a
        // refusal writes exactly those.
        BudgetLine line = lines[size_t(next[written].first)];
        line.cost = next[written].second;
        refused = WriteLine(line);
        if (!xbase::Done(refused)) break;
    }
    // A write refused midway: the lines written go back to what they held.
    const bool whole = written == next.size();
    if (!whole)
        for (size_t k = 0; k < written; ++k)
            if (!xbase::Done(WriteLine(lines[size_t(next[k].first)]))) break;
    // Named before the release, whose taking back of the run opens the
    // table again and forgets which file failed.
    const std::string fault = whole ? std::string() : TableFaultText(table_, refused);
    // A release that fails says so, naming the file: the refusal is then
    // told once, by it. An index file alone that fails leaves the amounts
    // written (said so): as stored.
    const bool released = whole ? table_.ReleaseStanding() != Standing::Failed : table_.Release();
    if (!whole || !released) {
        if (!whole && released) ShowMessage(MsgKind::Error, "금액을 저장하지 못했습니다.\r" + fault);
        Load(); // the window shows what the table holds
        return {}; // nothing stored: none changed
    }
    // The indexes of the lines that changed, the edited one first, so the caller can refresh just
    // these; an empty result means that nothing was stored.
    std::vector<int> changed;
    for (const auto& [j, cost] : next) {
        lines[size_t(j)].cost = cost;
        changed.push_back(j);
    }
    return changed;
}

bool TBudget::StoreLine(int i, const BudgetLine& line) {
    // Writes before touching `lines`, so a refused edit leaves the old text in memory. The index
    // was checked by the setters that call this.
    const xbase::Status s = WriteLine(line);
    if (!xbase::Done(s)) {
        ShowMessage(MsgKind::Error, "자료를 저장하지 못했습니다.\r" + TableFaultText(table_, s));
        return false;
    }
    lines[size_t(i)] = line;
    return true;
}

bool TBudget::SetItem(int i, const std::string& text) {
    if (i < 0 || size_t(i) >= lines.size()) return false;
    BudgetLine line = lines[size_t(i)];
    line.item = text;
    return StoreLine(i, line);
}

bool TBudget::SetBigo(int i, const std::string& text) {
    if (i < 0 || size_t(i) >= lines.size()) return false;
    BudgetLine line = lines[size_t(i)];
    line.bigo = text;
    return StoreLine(i, line);
}

bool TBudget::SetCode(int i, const std::string& code) {
    if (i < 0 || size_t(i) >= lines.size()) return false;
    // A code too long for the field is refused, not shortened.
    if (Trim(code).size() > size_t(BudgetCodeWidth)) return false;
    BudgetLine line = lines[size_t(i)];
    // Stores the code alone; the amount of the line stays as it is until SetAmount is called.
    line.code = Trim(code);
    return StoreLine(i, line);
}

// ---- the report table ----

bool RptDbCreate(const fs::path& projectFolder, const std::string& reportCode,
                 const std::string& fileName, std::string& layoutMemo, const BudgetInfo& values) {
    const std::string folder = rpt::RptFolder(projectFolder.string());
    // All files of that name go, not just the table, so that no index or memo of the previous
    // report stays beside the new one.
    if (!FindFileNoCase(folder, fileName + ".DBF").empty() &&
        !DeleteStemFiles(fs::path(folder), fileName)) {
        ShowMessage(MsgKind::Error,
                    "기존의" + PathText(fs::path(folder) / fileName) + "를 삭제할 수 없습니다.");
        return false;
    }
    rpt::RptPageLayout layout;
    if (!rpt::ReadRptLayout(layoutMemo, layout)) return false;
    std::vector<int> positions;
    std::array<std::string, rpt::kFSpecParts> p;
    for (int n = 1; n <= layout.specCount; ++n) {
        // Emptied for each specification, otherwise one with fewer parts would keep the rest of
        // the one before.
        p.fill({});
        rpt::SplitRptFields(rpt::GetRptInfoValue(layoutMemo, rpt::FSpecKey(n)), p);
        // The part constants count from 1 and the array from 0, hence the - 1.
        const int line = rpt::GetRptFieldInt(1, p[rpt::kFLine - 1] + "|", 1);
        // A specification on the excluded line or beyond gets position 0 and is not left out, so
        // `positions` keeps one entry per specification in their order.
        positions.push_back(line < rpt::kExcludedLine
                                ? rpt::GetRptFieldInt(1, p[rpt::kFPosition - 1] + "|", 0)
                                : 0);
    }
    const std::string path = TablePath(folder, fileName + ".DBF");
    if (!rpt::CreateRptDataFile(layoutMemo, layout.specCount, layout.columnCount, positions,
                                layout.sizeInDescription, path))
        return false;

    const std::string work = BudgetWorkName(reportCode);
    const std::string workFile = FindFileNoCase(projectFolder.string(), work + ".DBF");
    if (workFile.empty()) {
        ShowMessage(MsgKind::Warning, "공사비예산서화일(" +
                                          PathText(projectFolder / (work + ".DBF")) +
                                          ")이 없습니다.\r공사비 예산서를 다시 작성해 "
                                          "주십시요.");
        return false;
    }
    std::string date = values.date;
    // Done on a copy: the report shows the date with points while the caller's values keep their
    // hyphens.
    std::replace(date.begin(), date.end(), '-', '.');
    // The titles and names travel in the layout text, which is passed by reference, so the caller
    // gets it back with these values set.
    rpt::SetRptInfoValue(layoutMemo, "TITLE1", values.title1);
    rpt::SetRptInfoValue(layoutMemo, "TITLE2", values.title2);
    rpt::SetRptInfoValue(layoutMemo, "DATE", date);
    rpt::SetRptInfoValue(layoutMemo, "RATE", RateText(values.rate));
    rpt::SetRptInfoValue(layoutMemo, "MAN1", values.writer);
    rpt::SetRptInfoValue(layoutMemo, "MAN2", values.reviewer1);
    rpt::SetRptInfoValue(layoutMemo, "MAN3", values.reviewer2);

    TVynTable src;
    if (!src.OpenTable(projectFolder.string(), fs::path(workFile).filename().string(), "CDX"))
        return false;
    // Rows are copied in F_SEQ order, the order in which the statement shows them.
    src.SetOrder(1);
    TVynTable report;
    report.SetExclusive(true);
    if (!report.OpenTable(folder, fileName + ".DBF", "CDX")) return false;
    xbase::Table& r = report.Data();
    xbase::Table& s = src.Data();
    // The layout decides which columns exist and of what type. A missing one has a negative index,
    // which is why each put below is guarded, and number and amount are written according to the
    // field's type.
    const int fNum = r.FieldIndex("F_NUM"), fItem = r.FieldIndex("F_ITEM"),
              fCost = r.FieldIndex("F_COST"), fBigo = r.FieldIndex("F_BIGO");
    int n = 0;
    // A refused row: the file and the reason (the edit dropped).
    const auto refused = [&](const std::string& fault) {
        ShowMessage(MsgKind::Error, "보고서화일 작성 중에 오류가 발생했습니다.\r" + fault);
        return false;
    };
    for (bool more = src.GoTop(); more && !src.Eof(); more = src.Skip(1)) {
        if (const xbase::Status st = r.Append(); !xbase::Done(st))
            return refused(DropRow(report, st));
        // The printed number counts the rows from 1 and does not depend on F_SEQ, which may have
        // gaps.
        ++n;
        // Puts answered at the Commit below (see xbase::Table::PutString).
        if (fNum >= 0) {
            if (r.Field(fNum).type == 'N')
                xbase::Ignore(r.PutDouble(fNum, n));
            else
                xbase::Ignore(r.PutString(fNum, std::to_string(n)));
        }
        if (fItem >= 0) xbase::Ignore(r.PutString(fItem, TrimRight(s.GetString("F_ITEM"))));
        if (fCost >= 0) {
            const double cost = s.GetDouble("F_COST");
            // A layout whose amount field is narrower than the statement's:
            // said, naming the line, never a blank amount.
            // Any other refusal is the table's: told with its file and reason.
            if (r.Field(fCost).type == 'N')
                if (const xbase::Status put = r.PutDouble(fCost, cost); put != xbase::Status::Ok) {
                    // This put is checked at once and not left to the row's commit, because an
                    // amount too wide for the layout gets a message of its own.
                    if (put != xbase::Status::Overflow) return refused(DropRow(report, put));
                    r.Discard();
                    ShowMessage(MsgKind::Error,
                                "보고서화일 작성 중에 오류가 발생했습니다.\r" +
                                    NumberTooWideText(TrimRight(s.GetString("F_ITEM")), "F_COST", cost));
                    return false;
                }
            // A text column takes the amount as plain digits without separators: 1250000 becomes
            // "1250000".
            if (r.Field(fCost).type != 'N') xbase::Ignore(r.PutString(fCost, RateText(cost)));
        }
        if (fBigo >= 0) xbase::Ignore(r.PutString(fBigo, TrimRight(s.GetString("F_BIGO"))));
        if (const std::string fault = PostRow(report); !fault.empty()) return refused(fault);
    }
    // The rows reach the disk here, not at the close, which would drop a
    // write or sync that fails.
    xbase::Status st = report.Engine().Flush();
    // A flush that reports success does not count when the table has lost a sync earlier; the
    // report is then told as failed.
    if (xbase::Done(st) && r.SyncLost()) st = xbase::Status::IoError;
    if (!xbase::Done(st)) return refused(TableFaultText(report, st));
    return true;
}

} // namespace vyn
