/*
 * Flattens the tree of bill lines into the sheet table JCODE1, down to a chosen level.
 * MakeOlderJib takes the first bill line's code as the root, and a Walk follows child codes
 * depth-first, writing the lines it accepts to a scratch table. The level Write returns is handed
 * to the next Descend, so extra dots in a parent's name push its whole subtree deeper. Every step
 * shares the one record cursor of the bill lines, so code that moves it for a child must put it
 * back. The sheet's old rows are replaced from the scratch table only after the walk ends without
 * a failure.
 */
#include "costsummary/jibolder.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/transfer.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "core/wholerun.h"
#include "costsummary/jibsheet.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {

int LeadingDots(const std::string& name) {
    int n = 0;
    while (size_t(n) < name.size() && name[size_t(n)] == '.')
        ++n;
    return n;
}

// The child code must be blank too: a line marked S that does name a child is still treated as an
// ordinary line.
bool IsPageBreak(const xbase::Table& d) {
    const std::string sos = d.GetString("F_SOS");
    return !sos.empty() && (sos[0] == 'S' || sos[0] == 's') && Trim(d.GetString("F_CODE1")).empty();
}

bool IsMarkedFormula(const xbase::Table& d) {
    return Trim(d.GetString("F_SOS")) == "*" && d.GetString("F_CODE1").rfind("F ", 0) == 0;
}

// One walk of the bill into the side table.
class Walk {
public:
    Walk(TProjInfo& p, TVynTable& side, int chosen)
        : p_(p), lines_(p.Table(TblNCode1)), side_(side), chosen_(chosen) {}

    // Starts as every item code but the root. Enter removes a code when it is opened, so an item
    // is expanded once at most and a circular reference ends there.
    std::set<std::string> unvisited; // bill list codes, padded
    // Runs on across all root lines, so the rows of the whole sheet are numbered 10, 20, 30 and so
    // on.
    int seq = 0;
    // Descend raises it on entry and its caller lowers it after a successful return. A failed
    // descent leaves it raised, so MakeOlderJib zeroes it before each root line's descent.
    int depth = 0;

    // Make_writ: the line under the cursor met at level `level`.
    int Write(int level) {
        xbase::Table& d = lines_.Data();
        const std::string name = d.GetString("F_DES");
        const int at = OlderJibLevel(TrimLeft(name), level);
        ProgressStep(-1, Trim(d.GetString("F_CODE")) + Trim(d.GetString("F_SEQ")) +
                             "를 집계하고 있습니다.");
        // The level is returned even though no row is written, because the caller still needs it
        // for the lines below this one.
        if (chosen_ < at) return at;
        // Tests the level passed in, before dots are counted, so root lines, written with level 1,
        // are never dropped here.
        if (level == 2 && OlderJibSkipsOverhead(d.GetString("F_CODE1"), name)) return level;
        xbase::Table& s = side_.Data();
        if (const xbase::Status st = s.Append(); !xbase::Done(st)) return Refused(st, at);
        // Every put and memo write is answered at the Commit below (see
        // xbase::Table::PutString).
        for (int j = 0; j < s.FieldCount(); ++j) {
            // Fields are matched by name, not position; a side-table field the bill lines lack is
            // left as Append made it.
            const std::string field = s.Field(j).name;
            const int i = d.FieldIndex(field);
            if (i < 0) continue;
            if (s.Field(j).type == 'M') {
                std::string memo;
                if (xbase::Done(d.ReadMemo(i, memo)) && !memo.empty())
                    xbase::Ignore(s.WriteMemo(j, memo));
            } else {
                CopyFieldValue(s, j, d, i);
            }
        }
        seq += 10;
        const std::string ref = Trim(d.GetString("F_CODE")) + "." + Trim(d.GetString("F_SEQ"));
        std::string bare = TrimLeft(name);
        bare.erase(0, size_t(LeadingDots(bare)));
        // These must follow the copy above, which would overwrite them. The dots are rebuilt from
        // the final level: "..X" met at level 2 gives level 3 and is stored as "...X".
        const std::pair<const char*, std::string> texts[] = {
            {"F_CODE", "A"},
            {"F_CODE1", ref},
            {"F_QCODE", ref},
            {"F_DES", std::string(size_t(at), '.') + bare},
            {"F_SIZE", d.GetString("F_SIZE")}};
        for (const auto& [f, text] : texts)
            xbase::Ignore(s.PutString(f, text));
        xbase::Ignore(s.PutDouble("F_SEQ", seq));
        if (const xbase::Status st = s.Commit(); !xbase::Done(st)) return Refused(st, at);
        return at;
    }

    // A write of the side table was refused: the walk has failed (said at
    // its end with the file and the reason).
    int Refused(xbase::Status why, int at) {
        side_.Data().Discard();
        ok = false;
        // Only the first refusal is kept for the message; the walk goes on, but ok stays false and
        // the sheet is not replaced.
        if (xbase::Done(failed)) failed = why;
        return at;
    }
    xbase::Status failed = xbase::Status::Ok;

    // Takes the line's child out of the unvisited codes; true when it was one.
    bool Enter() {
        const std::string child =
            PadRight(Variant(Trim(lines_.Data().GetString("F_CODE1"))), CodeWidth);
        if (!ValidateCodePrefix(Trim(child), "A", false)) return false;
        return unvisited.erase(child) > 0;
    }

    // Make_Ex_S: the lines of `code` at level `level`.
    bool Descend(const std::string& code, int level) {
        ++depth;
        const uint32_t back = lines_.RecNo();
        xbase::Table& d = lines_.Data();
        const std::string key = PadRight(Variant(Trim(code)), CodeWidth);
        // The soft seek may stop on another code, so the comparison with the padded key is what
        // detects an item without lines.
        if (!SeekSoft(lines_, key) || lines_.Eof() || d.GetString("F_CODE") != key) {
            lines_.Go(back);
            return false;
        }
        for (; !lines_.Eof() && d.GetString("F_CODE") == key; lines_.Skip(1)) {
            if (IsPageBreak(d)) continue;
            if (Trim(d.GetString("F_DES")).empty() && Trim(d.GetString("F_SIZE")).empty()) continue;
            if (IsMarkedFormula(d)) continue;
            const int written = Write(level + 1);
            if (!Enter()) continue;
            // The first Descend under a root line runs at depth 1, so nine may be nested; a line
            // at depth 9 with a child still to open stops the run.
            if (depth >= 9) {
                ShowMessage(MsgKind::Error, JibTooDeepText, "오류");
                tooDeep = true;
                lines_.Go(back);
                return false;
            }
            // The recursion moves the same cursor, so the place is kept here and restored before
            // the loop's Skip.
            const uint32_t here = lines_.RecNo();
            if (!Descend(d.GetString("F_CODE1"), written)) {
                lines_.Go(back);
                return false;
            }
            lines_.Go(here);
            --depth;
        }
        lines_.Go(back);
        return true;
    }

    bool ok = true;
    bool tooDeep = false;

private:
    static bool SeekSoft(TVynTable& t, const std::string& key) {
        t.Engine().Seek(key, true);
        return true;
    }
    TProjInfo& p_;
    TVynTable& lines_;
    TVynTable& side_;
    int chosen_;
};

} // namespace

// One dot keeps the level and each further dot adds one: "...X" at level 2 gives 4. The cap of 9
// applies to dotted names only; an undotted name may return 10, which exceeds the clamped choice
// and is not written.
int OlderJibLevel(const std::string& name, int level) {
    const int n = LeadingDots(name);
    return n > 0 ? std::min(level + n - 1, 9) : level;
}

// Spaces are removed before the search, so a spaced-out title such as "이 윤" still matches. Only
// children beginning with "F" and a space are considered.
bool OlderJibSkipsOverhead(const std::string& child, const std::string& name) {
    if (child.rfind("F ", 0) != 0) return false;
    std::string t;
    for (char c : name)
        if (c != ' ') t += c;
    for (const char* w :
         {"간접", "산재보험", "안전관리", "기타경비", "일반관리", "이윤", "품질관리"})
        if (t.find(w) != std::string::npos) return true;
    return t.find("부가") != std::string::npos && t.find("세") != std::string::npos;
}

bool MakeOlderJib(TProjInfo& project, int chosenLevel) {
    TVynTable& lines = project.Table(TblNCode1);
    TVynTable& items = project.Table(TblNCode2);
    TVynTable& sheet = project.Table(TblJCode1);
    if (!lines.Active() || !items.Active() || lines.Data().Count() == 0 ||
        items.Data().Count() == 0) {
        ShowMessage(MsgKind::Warning, JibNoBillText, "경고");
        return false;
    }
    if (!sheet.Active()) return false;
    const uint32_t keepLines = lines.RecNo(), keepItems = items.RecNo();
    auto restore = [&] {
        if (keepLines) lines.Go(keepLines);
        if (keepItems) items.Go(keepItems);
    };
    // The root: the first bill line's item, which must be a bill list item.
    lines.GoTop();
    const std::string root = lines.Data().GetString("F_CODE");
    if (!items.Engine().Seek(root, false)) {
        restore();
        ShowMessage(MsgKind::Error, JibUnstableText, "오류");
        return false;
    }

    // The side table the walk writes.
    const fs::path side = WorkDir() / "JIBOLDER";
    std::error_code ec;
    fs::remove_all(side, ec);
    fs::create_directories(side, ec);
    // The side table is the run's own, thrown away at its end: never synced.
    TVynTable aside;
    aside.SetExclusive(true);
    aside.SetScratch(true);
    if (!CreateCodeDetailTable(side.string(), "JCODE1", FoxDriver) ||
        !aside.OpenTable(side.string(), "JCODE1.DBF", "CDX")) {
        restore();
        ShowMessage(MsgKind::Error,
                    "총괄집계장을 작성할 수 없습니다." +
                        (aside.OpenRefusal() == xbase::Status::Ok
                             ? "\r" + PathText(side / "JCODE1.DBF")
                             : OpenFaultLine(aside)),
                    "오류");
        return false;
    }
    // Clamped to 1 through 9, so a choice of 12 walks as 9.
    Walk walk(project, aside, std::clamp(chosenLevel, 1, 9));
    for (bool more = items.GoTop(); more && !items.Eof(); more = items.Skip(1))
        walk.unvisited.insert(items.Data().GetString("F_CODE"));
    walk.unvisited.erase(root);

    int count = 0;
    // A first pass over the root's lines only counts them, to give the progress display its total.
    for (lines.Engine().Seek(root, true); !lines.Eof() && lines.Data().GetString("F_CODE") == root;
         lines.Skip(1))
        ++count;
    ProgressStart(count, "");
    bool ok = true;
    xbase::Table& d = lines.Data();
    for (lines.Engine().Seek(root, true); ok && !lines.Eof() && d.GetString("F_CODE") == root;
         lines.Skip(1)) {
        ProgressStep(1, Trim(d.GetString("F_CODE")) + Trim(d.GetString("F_SEQ")) +
                            "를 집계하고 있습니다.");
        if (IsPageBreak(d) || IsMarkedFormula(d)) continue;
        if (TrimLeft(d.GetString("F_DES")).rfind(">", 0) == 0 &&
            Trim(d.GetString("F_CODE1")).empty())
            continue;
        const int written = walk.Write(1);
        // A root line deeper than the choice is not opened, and its child stays available to a
        // later line.
        if (chosenLevel < written || !walk.Enter()) continue;
        walk.depth = 0;
        const uint32_t here = lines.RecNo();
        // A lost sub-item is passed over; a nest too deep stops the run.
        if (!walk.Descend(d.GetString("F_CODE1"), written) && walk.tooDeep) ok = false;
        lines.Go(here);
    }
    ProgressEnd();
    if (!xbase::Done(walk.failed))
        ShowMessage(MsgKind::Error,
                    std::string("총괄집계장을 작성할 수 없습니다.\r") +
                        TableFaultText(aside, walk.failed),
                    "오류");
    ok = ok && walk.ok;
    if (ok) {
        // The new sheet replaces the old one all or nothing: the first
        // refused row ends the run, which is taken back and said, naming
        // the file.
        WholeRun whole({&sheet});
        // If the run could not begin, the deletion, the transfer and the commit are all skipped.
        ok = whole.Ok();
        xbase::Table& j = sheet.Data();
        xbase::Status refused = xbase::Status::Ok;
        for (bool more = sheet.GoTop(); ok && more && !sheet.Eof(); more = sheet.Skip(1)) {
            xbase::Ignore(j.Delete()); // answered at the Commit
            refused = j.Commit();
            ok = xbase::Done(refused);
        }
        if (ok) {
            aside.SetOrder(0);
            if (!TransferTableRecords(sheet.Data(), aside.Data(), "").ok)
                refused = xbase::Status::IoError;
        }
        if (whole.Ok()) ok = xbase::Done(refused) ? whole.Commit() : whole.Fail(&sheet, refused);
        sheet.GoTop();
    }
    // Closed before its folder is removed, since Windows normally refuses to delete a file that is
    // open.
    aside.Close();
    fs::remove_all(side, ec);
    restore();
    return ok;
}

} // namespace vyn
