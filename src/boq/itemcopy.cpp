/*
 * Carries out a drop of dragged rows: lines copied or moved below another line, items or price
 * codes added as lines, or items copied whole into another project. DropCopyRows picks the path
 * from the table names in the shared DragInfo and DropInfo, which have to be filled beforehand.
 * The paths that add lines plan the numbers before writing, open a ProjectRun, make room through
 * ApplySeqChanges and then store the lines. A failed write goes through Stopped; a finished copy
 * goes through FinishCopy, which clears the selection and refreshes.
 */
#include "boq/itemcopy.h"

#include <algorithm>
#include <functional>
#include <set>

#include "boq/engineports.h"
#include "boq/relatedcopy.h"
#include "boq/rowrecords.h"
#include "core/codescheme.h"
#include "core/memorefs.h"
#include "core/progressguard.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"

namespace vyn {

// Describes the drop side for the whole file: the functions below read project, class, table name
// and row list from here instead of taking them as arguments.
TDropInfo DropInfo;

const char* const SeqCeilingText =
    "seq 번호가 99,999 이상이면 처리하지 못합니다. 이전 상태로 전환합니다.";

namespace {

constexpr const char* kCopying = "데이타를 복사하고 있습니다.";
constexpr const char* kRefresh = "Refresh 작업을 실행하십시오.";

std::string Copying(const std::string& key) {
    return "[" + key + "]를 복사하고 있습니다.";
}

// Works on a copy, as FinishCopy empties the shared list. In line keys the Seq is right-aligned,
// so text order is also number order: "   20" sorts before "  100". A null list gives no keys.
std::vector<std::string> SortedKeys(const KeyList* keys) {
    std::vector<std::string> v = keys ? keys->items : std::vector<std::string>{};
    std::sort(v.begin(), v.end());
    return v;
}

// The drop row: its item code, the drop Seq D and the announcement.
struct Target {
    std::string code;
    // Stays 0 when the drop row is an item, so the new lines then start at 10 and come before the
    // item's present ones.
    int D = 0;
    bool line = false;
    std::string announce;
};

// Fails without a message when there is no row list, the row is outside it or its code is blank;
// the callers then end with Copied::No.
bool TargetOf(int row, Target& t) {
    if (!DropInfo.List || row < 0 || size_t(row) >= DropInfo.List->size()) return false;
    const AList& r = (*DropInfo.List)[size_t(row)];
    if (Trim(r.Code).empty()) return false;
    t.code = PadCode(r.Code);
    // Only rows of FILE1 are lines with a Seq of their own; a row of another table stands for its
    // item.
    t.line = DropInfo.TableName == "FILE1";
    t.D = t.line ? std::atoi(r.Seq.c_str()) : 0;
    t.announce = t.line ? "[" + t.code + SeqText5(t.D) + "]의 밑으로 복사합니다."
                        : "[" + t.code + "]의 내역으로 복사합니다.";
    return true;
}

// A following line by record number, so that it can still be found after its Seq has changed.
struct Line {
    uint32_t recNo;
    int seq;
};

// Finds the drop position and the item's following lines (the lines after
// the drop line, or all lines of a list item). False after the refresh
// advice when the drop line is gone or the table is closed.
bool Following(TVynTable& detail, const Target& t, std::vector<Line>& out) {
    out.clear();
    // The exact seek also places the table on the drop line, so the walk below starts there and
    // meets only later lines.
    if (!detail.Active() || (t.line && !SeekExact(detail, t.code + SeqText5(t.D)))) {
        ShowMessage(MsgKind::Information, kRefresh, "확인");
        return false;
    }
    // An item may have no lines yet, so a soft seek is enough; the loop then ends at once on
    // another code.
    if (!t.line) SeekSoft(detail, t.code);
    for (; !detail.Eof() && detail.Data().GetString("F_CODE") == t.code; detail.Skip(1)) {
        const int seq = int(detail.Data().GetInteger("F_SEQ"));
        // Leaves out the drop line itself. For an item D is 0, so a line with Seq 0 would stay
        // where it is.
        if (seq != t.D) out.push_back({detail.RecNo(), seq});
    }
    return true;
}

// The following lines (without the excluded keys) renumbered after n new
// lines; false after the ceiling message when a number would pass 99,999.
bool PlanFollowing(const Target& t, const std::vector<Line>& following, int n,
                   const std::set<std::string>& exclude, std::vector<SeqChange>& out) {
    out.clear();
    // With D = 20 and n = 2 the new lines take 30 and 40, and the following ones go on from 50.
    int next = t.D + 10 * n + 10;
    for (const Line& l : following) {
        // An excluded line is one that is being moved; it gives up its place, so it uses up no
        // number here.
        if (exclude.count(DetailKey(t.code, l.seq))) continue;
        out.push_back({l.recNo, t.code, l.seq, t.code, next});
        next += 10;
    }
    // The numbers rise in steps of 10, so the last planned one is the highest; without following
    // lines it is that of the last new line.
    const int highest = out.empty() ? t.D + 10 * n : out.back().toSeq;
    if (highest > SeqMax) {
        ShowMessage(MsgKind::Error, SeqCeilingText);
        return false;
    }
    return true;
}

// F_CODE and F_SEQ must be set beforehand, as the key handed to the run is made from them.
bool WriteNewLine(TVynTable& detail, const TFile1& line, TEngineRun& run) {
    return run.Write(DetailKey(line.F_CODE, line.F_SEQ), detail,
                     [&] { return StoreDetailRecord(line, detail, true); });
}

// Following lines and their new numbers; false after its message.
bool PlanDrop(TVynTable& detail, const Target& t, int n, const std::set<std::string>& exclude,
              std::vector<SeqChange>& changes) {
    std::vector<Line> following;
    // Both steps only read, so a refusal leaves the table as it was. The second runs only if the
    // first succeeded, which keeps it to one message.
    return Following(detail, t, following) && PlanFollowing(t, following, n, exclude, changes);
}

// Renumbers the following lines, then adds a line per key that `build`
// fills in key order; a key whose row is missing keeps its number as a gap.
bool AddLinesAfter(TVynTable& detail, const Target& t, const std::vector<std::string>& keys,
                   const std::vector<SeqChange>& changes, int& count, TEngineRun& run,
                   ProgressScope& progress,
                   const std::function<bool(const std::string& key, TFile1& line)>& build) {
    // Room has to be made first, because the new lines take numbers that following lines may still
    // hold.
    if (!ApplySeqChanges(detail, changes, run)) return false;
    for (size_t i = 0; i < keys.size(); ++i) {
        progress.Step(Copying(keys[i]));
        TFile1 f;
        f.F_CODE = t.code;
        // The number follows the key's position, not the lines written: with D = 20 and the second
        // of three keys missing, the lines get 30 and 50.
        f.F_SEQ = t.D + 10 * int(i + 1);
        // The builder gets the line with item code and Seq already set and has to leave those two
        // alone.
        if (!build(keys[i], f)) continue;
        if (!WriteNewLine(detail, f, run)) return false;
        ++count;
    }
    return true;
}

std::string ClassCopyCaption(int cls) {
    switch (cls) {
    case ClassH:
        return "일위대가 복사";
    case ClassE:
        return "중기사용료 복사";
    case ClassM:
        return "자재 복사";
    case ClassL:
        return "노임 복사";
    case ClassG:
        return "경비 복사";
    default:
        return "내역서 복사";
    }
}

// Yes, No or Cancel on "관련코드도  복사하시겠습니까?" (after a lead text).
MsgButton AskRelated(const std::string& lead, int sourceClass) {
    const std::string text =
        (lead.empty() ? std::string() : lead + "\n\n") + "관련코드도  복사하시겠습니까?";
    return Ask(MsgKind::Question, text, MsgButtons::YesNoCancel, MsgButton::None,
               ClassCopyCaption(sourceClass));
}

// Closing the box without an answer counts as Cancel, since only Yes and No let the copy go on.
bool AnsweredCancel(MsgButton b) {
    return b != MsgButton::Yes && b != MsgButton::No;
}

// A copy's run failed at a write: ProjectRun::Fail says so.
Copied Stopped(ProjectRun& hold, TEngineRun& run) {
    xbase::Ignore(hold.Fail(run)); // always false: the copy is not done
    return Copied::No;
}

// The end of a copy written out: Copied::IndexAgain when it stood after an
// index file failed (said so by its run).
Copied FinishCopy(TEngineRun& run, const ProjectRun& hold) {
    // To be called only after hold.Finish() has succeeded. Skipped take-off copies are told here
    // once, not for each code.
    if (run.takeOffSkipped) EngineNotReady("수량산출 복사");
    // The selection is emptied only after a finished copy; a stopped one keeps it for another try.
    if (DragInfo.SelectList) DragInfo.SelectList->items.clear();
    EngineRefresh();
    return hold.IndexFailed() ? Copied::IndexAgain : Copied::Yes;
}

} // namespace

// Moves lines to new items or numbers without two of them ever sharing one. A line moves only when
// its wanted number is free, so a number held by another line requires that line to be in the list
// as well. The list is taken by value because it is sorted and used up here.
bool ApplySeqChanges(TVynTable& detail, std::vector<SeqChange> changes, TEngineRun& run) {
    using Slot = std::pair<std::string, int>;
    // A line that keeps its place would see its own number as taken and be sent on a needless
    // detour.
    std::erase_if(
        changes, [](const SeqChange& c) { return c.fromCode == c.toCode && c.fromSeq == c.toSeq; });
    if (changes.empty()) return true;
    // Lines moving up go from the top down, the others from the bottom up:
    // for a run that keeps the lines' order one pass needs no detour.
    std::stable_sort(changes.begin(), changes.end(), [](const SeqChange& a, const SeqChange& b) {
        const bool upA = a.toSeq > a.fromSeq, upB = b.toSeq > b.fromSeq;
        if (upA != upB) return upA;
        // With 30 to 50, 40 to 60 and 50 to 70, the line at 50 goes first, which frees 50 for the
        // line at 30.
        return upA ? a.fromSeq > b.fromSeq : a.fromSeq < b.fromSeq;
    });
    std::set<Slot> used;
    // Both the items left and the items entered are read, so that used also knows the lines that
    // are not being moved.
    std::set<std::string> codes;
    for (const SeqChange& c : changes) {
        codes.insert(c.fromCode);
        codes.insert(c.toCode);
    }
    for (const std::string& code : codes) {
        SeekSoft(detail, code);
        for (; !detail.Eof() && detail.Data().GetString("F_CODE") == code; detail.Skip(1))
            used.insert({code, int(detail.Data().GetInteger("F_SEQ"))});
    }
    // Writes one move and, once it is stored, updates both used and the change itself, so that a
    // parked line is later looked for where it now stands.
    auto write = [&](SeqChange& c, const std::string& code, int seq) {
        const bool ok = run.Write(DetailKey(c.fromCode, c.fromSeq), detail, [&] {
            xbase::Table& t = detail.Data();
            // Goes by record number, which stays the same while item code and Seq are being
            // rewritten.
            xbase::Status s = detail.Engine().Go(c.recNo);
            if (xbase::Done(s)) s = t.PutString("F_CODE", code);
            if (xbase::Done(s)) s = t.PutInteger("F_SEQ", seq);
            if (xbase::Done(s)) s = t.Commit();
            if (!xbase::Done(s)) t.Discard(); // a refused commit is not stored by the next move
            return s;
        });
        if (!ok) return false;
        used.erase({c.fromCode, c.fromSeq});
        used.insert({code, seq});
        c.fromCode = code;
        c.fromSeq = seq;
        return true;
    };
    while (!changes.empty()) {
        bool moved = false;
        for (size_t i = 0; i < changes.size();) {
            // The index advances only past a waiting line; after a move the erase puts the next
            // change at the same index.
            if (used.count({changes[i].toCode, changes[i].toSeq})) {
                ++i;
                continue;
            }
            if (!write(changes[i], changes[i].toCode, changes[i].toSeq)) return false;
            changes.erase(changes.begin() + std::ptrdiff_t(i));
            moved = true;
        }
        // Each move may free the number another line waits for, so passes repeat as long as one of
        // them achieves something.
        if (moved) continue;
        // A closed chain (lines trading places): one of them waits on a free Seq.
        SeqChange& c = changes.front();
        // For 10 to 20 and 20 to 10 neither can go first. The first line parks on the highest free
        // Seq of its present item, the second takes 10, and a later pass brings the parked line to
        // 20.
        int free = SeqMax;
        while (free > 0 && used.count({c.fromCode, free}))
            --free;
        // With no number free, a write that fails on purpose records the stop in the run, so
        // callers handle it like a refused write.
        if (free == 0) return run.Write(DetailKey(c.fromCode, c.fromSeq), [] { return false; });
        if (!write(c, c.fromCode, free)) return false;
    }
    return true;
}

void RememberFirstRow(const std::vector<AList>* rows) {
    // Cleared first, so that a short list or a row without a source does not leave an older mark
    // in place.
    EngineSetRestart("", 0);
    // The row at index 1 is the one remembered, hence the demand for at least two rows.
    if (rows && rows->size() > 1 && !(*rows)[1].Source.empty())
        EngineSetRestart((*rows)[1].Source, (*rows)[1].RecNo);
}

// Copies dragged lines below the drop row, or moves them within one table. The lines are read into
// memory first, then the numbers are planned, and only then does writing begin, because
// renumbering may touch the very lines being copied.
Copied CopyAsDetailLines(int row, int& count) {
    const std::vector<std::string> keys = SortedKeys(DragInfo.SelectList);
    if (keys.empty() || !DragInfo.Proj || !DropInfo.Proj) return Copied::No;
    // Refused when just one side is ClassE; two ClassE sides, or none, may go on.
    if ((DragInfo.nClass == ClassE) != (DropInfo.nClass == ClassE)) {
        ShowMessage(MsgKind::Warning, "중기사용료 내역은 중기사용료 내역으로만 복사 가능합니다.",
                    "확인");
        return Copied::No;
    }
    Target t;
    if (!TargetOf(row, t)) return Copied::No;
    TProjInfo& source = *DragInfo.Proj;
    TProjInfo& target = *DropInfo.Proj;
    // 1 copies and 2 moves. Between different projects it stays 1, so a drop there never moves
    // lines away from their source.
    int confirm = 1;
    bool related = false;
    if (!SameProject(source, target)) {
        const MsgButton a = Ask(MsgKind::Plain, t.announce + "\n\n관련코드도 복사를 하시겠습니까?",
                                MsgButtons::YesNoCancel, MsgButton::None, "확인");
        if (AnsweredCancel(a)) return Copied::No;
        related = a == MsgButton::Yes;
    } else if (EnginePorts().copyConfirm) {
        confirm = EnginePorts().copyConfirm();
        if (confirm != 1 && confirm != 2) return Copied::No;
    }
    RememberFirstRow(DropInfo.List);
    ControlsDisabled off;

    int sdi = 0, sli = 0, tdi = 0, tli = 0;
    TablesOfClass(DragInfo.nClass, sdi, sli);
    TablesOfClass(DropInfo.nClass, tdi, tli);
    TVynTable& src = source.Table(sdi);
    TVynTable& dst = target.Table(tdi);
    bool move = confirm == 2;
    // Lines of another table cannot change item in place: they are copied.
    const bool moveAsCopy = move && &src != &dst;
    // From here on the drop runs as a copy; moveAsCopy is kept to tell the user at the end.
    if (moveAsCopy) move = false;
    if (!src.Active()) {
        ShowMessage(MsgKind::Information, kRefresh, "확인");
        return Copied::No;
    }

    // The source lines, read before anything changes.
    std::vector<uint32_t> recs;
    std::vector<TFile1> lines;
    std::set<std::string> found;
    for (const std::string& key : keys) {
        // A key whose line has vanished is passed over before numbering, so n counts the lines
        // found and no gap arises.
        if (!SeekExact(src, key) || src.Eof()) continue;
        recs.push_back(src.RecNo());
        // The key is rebuilt from the record, so that it has exactly the form PlanFollowing
        // compares with.
        found.insert(
            DetailKey(src.Data().GetString("F_CODE"), int(src.Data().GetInteger("F_SEQ"))));
        TFile1 f;
        ReadDetailRecord(f, src);
        lines.push_back(std::move(f));
    }
    const int n = int(recs.size());

    std::vector<SeqChange> changes;
    if (!PlanDrop(dst, t, n, move ? found : std::set<std::string>{}, changes)) return Copied::No;

    // A run that renumbers or moves lines, or brings the codes the lines
    // name, is all or nothing.
    ProjectRun hold(target, move || !changes.empty() || related);
    if (!hold.Ok()) return Copied::No;
    TEngineRun run;
    ProgressScope progress(n, kCopying);
    if (move) {
        // The moved lines join the renumbered ones in a single list, as they may trade places; in
        // two separate calls the first could wait for a number only the second would free.
        for (int i = 0; i < n; ++i)
            changes.push_back({recs[size_t(i)], lines[size_t(i)].F_CODE, lines[size_t(i)].F_SEQ,
                               t.code, t.D + 10 * (i + 1)});
        if (!ApplySeqChanges(dst, changes, run)) return Stopped(hold, run);
        for (int i = 0; i < n; ++i) {
            progress.Step(Copying(DetailKey(lines[size_t(i)].F_CODE, lines[size_t(i)].F_SEQ)));
            ++count;
        }
    } else {
        if (!ApplySeqChanges(dst, changes, run)) return Stopped(hold, run);
        for (int i = 0; i < n; ++i) {
            // Starts from the line read earlier, so it does not matter that the source line may
            // have been renumbered just now.
            TFile1 f = lines[size_t(i)];
            progress.Step(Copying(DetailKey(f.F_CODE, f.F_SEQ)));
            f.F_CODE = t.code;
            f.F_SEQ = t.D + 10 * (i + 1);
            if (!WriteNewLine(dst, f, run)) return Stopped(hold, run);
            ++count;
        }
    }

    // Set only when the projects differ, so a move never gets here.
    if (related) {
        std::vector<std::string> entries, takeOff;
        const std::string kind = DropInfo.nClass == ClassE ? "J" : "N";
        for (const TFile1& f : lines) {
            const std::string child = Trim(f.F_CODE1);
            // A blank code, a lone "G" and codes starting with F are passed over.
            if (child.empty() || child == "G" || child[0] == 'F' || child[0] == 'f') continue;
            entries.push_back(kind + PadCode(child));
            // Take-off references are followed only when the lines went into a bill item.
            if (IsBillCode(t.code) && !Trim(f.F_QCODE).empty())
                takeOff.push_back(PadCode(RefCodePart(f.F_QCODE)));
        }
        if (!entries.empty()) {
            progress.Start(int(entries.size()), "하위데이타를 복사하고 있습니다.");
            // A false result without a failed write ends the copy as well, but leaves no write
            // error for Stopped to report.
            if (!RunRelatedCopy(entries, target, &source, count, false, false, &run))
                return run.Failed() ? Stopped(hold, run) : Copied::No;
            for (const std::string& q : takeOff) {
                progress.Step(Copying(q));
                // Without the port the lines still count as copied; the flag makes FinishCopy
                // mention the skipped part.
                if (EnginePorts().copyQCodes) {
                    EnginePorts().copyQCodes(q, target, source, false, true, count, &run);
                    if (run.Failed()) return Stopped(hold, run);
                } else
                    run.takeOffSkipped = true;
            }
        }
    }
    progress.End();
    // Written out before the copy is said done (a failure is told there).
    if (!hold.Finish()) return Copied::No;
    if (moveAsCopy)
        ShowMessage(MsgKind::Information,
                    "다른 종류의 내역으로는 옮길 수 없어 복사했습니다. 원래 내역은 그대로 "
                    "남아 있습니다.");
    return FinishCopy(run, hold);
}

// Adds each dragged item as one line below the drop row. The line names the item in F_CODE1 and
// carries its present amounts; the item's own lines come along only with the related codes.
Copied InsertItemsAsLines(int row, int& count) {
    ControlsDisabled off;
    const std::vector<std::string> keys = SortedKeys(DragInfo.SelectList);
    if (keys.empty() || !DragInfo.Proj || !DropInfo.Proj) return Copied::No;
    Target t;
    if (!TargetOf(row, t)) return Copied::No;
    TProjInfo& source = *DragInfo.Proj;
    TProjInfo& target = *DropInfo.Proj;
    bool related = false;
    if (!SameProject(source, target)) {
        const MsgButton a = AskRelated("", DragInfo.nClass);
        if (AnsweredCancel(a)) return Copied::No;
        related = a == MsgButton::Yes;
    }
    RememberFirstRow(DropInfo.List);
    int sdi = 0, sli = 0, tdi = 0, tli = 0;
    TablesOfClass(DragInfo.nClass, sdi, sli);
    TablesOfClass(DropInfo.nClass, tdi, tli);
    // Reads the list table of the dragged class but writes to the detail table of the class
    // dropped on; the two classes may differ.
    TVynTable& srcList = source.Table(sli);
    TVynTable& dst = target.Table(tdi);
    const int n = int(keys.size());
    std::vector<SeqChange> changes;
    if (!srcList.Active() || !PlanDrop(dst, t, n, {}, changes)) return Copied::No;

    // A run that renumbers lines, or brings the codes the new lines name, is
    // all or nothing.
    ProjectRun hold(target, !changes.empty() || related);
    if (!hold.Ok()) return Copied::No;
    TEngineRun run;
    ProgressScope progress(n, kCopying);
    const bool added = AddLinesAfter(
        dst, t, keys, changes, count, run, progress, [&](const std::string& key, TFile1& f) {
            // A missing item returns false, so its number stays empty and the rest go on.
            if (!SeekExact(srcList, PadCode(key))) return false;
            TFile2 item;
            ReadListRecord(item, srcList);
            f.F_CODE1 = item.F_CODE;
            f.F_SCODE = item.F_SCODE;
            f.F_DES = item.F_DES;
            f.F_SIZE = item.F_SIZE;
            f.F_QUNIT = item.F_QUNIT;
            // The item's quantity goes to F_QMOD, while F_QQTY stays at 1.
            f.F_QMOD = item.F_QQTY;
            f.F_QQTY = 1;
            f.F_QINC = f.F_TMOD = f.F_TQTY = f.F_QVAL = 100;
            f.F_TUNIT = item.F_TF;
            const std::string tf = Trim(item.F_TF);
            // "T" and "A" take the reference from F_TFNO, "F" takes it from F_TFNOS, and any other
            // mark leaves the field blank.
            f.F_FORM = tf == "T" || tf == "A" ? item.F_TFNO : tf == "F" ? item.F_TFNOS : "";
            // The item's amounts as they stand, not times its quantity.
            f.F_LA0 = f.F_LA = item.F_LA;
            f.F_MA0 = f.F_MA = item.F_MA;
            f.F_EQ0 = f.F_EQ = item.F_EQ;
            return true;
        });
    if (!added) return Stopped(hold, run);
    if (related) {
        progress.Start(n, "하위데이타를 복사하고 있습니다.");
        // Runs after all lines are in. It covers every key, even one whose line was skipped above.
        for (const std::string& key : keys) {
            progress.Step(Copying(key));
            if (!CopyRelatedCodes(key, source, target, count, true, &run))
                return run.Failed() ? Stopped(hold, run) : Copied::No;
        }
    }
    progress.End();
    // Written out before the copy is said done (a failure is told there).
    if (!hold.Finish()) return Copied::No;
    return FinishCopy(run, hold);
}

// Copies whole items into another project under their own codes, without a drop position. Items
// the target already has are left untouched and not counted.
Copied CopyListItemsToProject(int& count, bool fromPanel) {
    ControlsDisabled off;
    const std::vector<std::string> keys = SortedKeys(DragInfo.SelectList);
    if (keys.empty() || !DragInfo.Proj || !DropInfo.Proj) return Copied::No;
    TProjInfo& source = *DragInfo.Proj;
    TProjInfo& target = *DropInfo.Proj;
    if (SameProject(source, target)) {
        ShowMessage(MsgKind::Information, "동일 프로젝트이면서 동일데이타입니다.", "확인");
        return Copied::No;
    }
    const MsgButton a = AskRelated("", DragInfo.nClass);
    if (AnsweredCancel(a)) return Copied::No;
    const bool related = a == MsgButton::Yes;
    // A drop on a project itself comes with no row list, so there is no first row to remember.
    if (fromPanel) RememberFirstRow(DropInfo.List);
    int di = 0, li = 0;
    // The dragged class picks the tables on both sides; the class of the drop side is not asked.
    TablesOfClass(DragInfo.nClass, di, li);
    TVynTable& srcList = source.Table(li);
    TVynTable& tgtList = target.Table(li);
    if (!srcList.Active() || !tgtList.Active()) return Copied::No;

    // The items come with their lines and the codes they name: all or
    // nothing, never lines without their item's row.
    ProjectRun hold(target, true);
    if (!hold.Ok()) return Copied::No;
    TEngineRun run;
    ProgressScope progress(int(keys.size()), kCopying);
    for (const std::string& key : keys) {
        progress.Step(Copying(key));
        // Also passes over an item that an earlier key of this run has already brought into the
        // target.
        if (!SeekExact(srcList, PadCode(key)) || SeekExact(tgtList, PadCode(key))) continue;
        if (!CopyRelatedCodes(key, source, target, count, related, &run))
            return run.Failed() ? Stopped(hold, run) : Copied::No;
    }
    progress.End();
    // Written out before the copy is said done (a failure is told there).
    if (!hold.Finish()) return Copied::No;
    return FinishCopy(run, hold);
}

// Adds dragged price codes as lines below the drop row. ClassE targets are refused, as they have
// to use base data of their own.
Copied CopyResourceCodes(int row, int resourceClass, int& count) {
    ControlsDisabled off;
    const std::vector<std::string> keys = SortedKeys(DragInfo.SelectList);
    if (keys.empty() || !DragInfo.Proj || !DropInfo.Proj) return Copied::No;
    if (DropInfo.nClass == ClassE) {
        ShowMessage(MsgKind::Warning,
                    "중기사용료 하위코드는 중기사용료의 기초자료를 사용해야 합니다.", "");
        return Copied::No;
    }
    Target t;
    if (!TargetOf(row, t)) return Copied::No;
    TProjInfo& source = *DragInfo.Proj;
    TProjInfo& target = *DropInfo.Proj;
    bool related = false;
    if (!SameProject(source, target)) {
        const MsgButton a = AskRelated(t.announce, resourceClass);
        if (AnsweredCancel(a)) return Copied::No;
        // Within one project the codes are already there, so the question shrinks to confirming
        // the drop position.
        related = a == MsgButton::Yes;
    } else if (Ask(MsgKind::Plain, t.announce, MsgButtons::OkCancel, MsgButton::None, "확인") !=
               MsgButton::Ok) {
        return Copied::No;
    }
    RememberFirstRow(DropInfo.List);
    int tdi = 0, tli = 0;
    TablesOfClass(DropInfo.nClass, tdi, tli);
    TVynTable& dst = target.Table(tdi);
    const int priceIndex = resourceClass == ClassM   ? TblMCode
                           : resourceClass == ClassL ? TblLCode
                                                     : TblGCode;
    TVynTable& price = source.Table(priceIndex);
    const int n = int(keys.size());
    std::vector<SeqChange> changes;
    if (!price.Active() || !PlanDrop(dst, t, n, {}, changes)) return Copied::No;

    // The setting is the source project's, as the prices are read from its table.
    const int acost = resourceClass == ClassM   ? source.AcostMa
                      : resourceClass == ClassL ? source.AcostLa
                                                : source.AcostEq;
    // A setting of 3 for material reads "F_MA3"; anything other than 2 or 3 reads column 1.
    const std::string column = acost == 2 || acost == 3 ? std::to_string(acost) : "1";

    // A run that renumbers lines, or brings the codes the new lines name, is
    // all or nothing.
    ProjectRun hold(target, !changes.empty() || related);
    if (!hold.Ok()) return Copied::No;
    TEngineRun run;
    ProgressScope progress(n, kCopying);
    const bool added = AddLinesAfter(dst, t, keys, changes, count, run, progress,
                                     [&](const std::string& key, TFile1& f) {
                                         if (!SeekExact(price, PadCode(key))) return false;
                                         const xbase::Table& p = price.Data();
                                         f.F_CODE1 = p.GetString("F_CODE");
                                         f.F_SCODE = p.GetString("F_SCODE");
                                         f.F_DES = p.GetString("F_DES");
                                         f.F_SIZE = p.GetString("F_SIZE");
                                         f.F_QUNIT = p.GetString("F_QUNIT");
                                         f.F_FORM = p.GetString("F_QUNIT");
                                         f.F_QQTY = 1;
                                         f.F_QINC = 100;
                                         f.F_QVAL = 1;
                                         // Material fills only its own amount and labour only its
                                         // own, with F_TMOD in place of F_QMOD; the remaining
                                         // class fills all three.
                                         if (resourceClass == ClassM) {
                                             f.F_TUNIT = "1";
                                             f.F_QMOD = 1;
                                             f.F_MA0 = p.GetDouble("F_MA" + column);
                                         } else if (resourceClass == ClassL) {
                                             f.F_TUNIT = "D";
                                             f.F_TMOD = 1;
                                             f.F_LA0 = p.GetDouble("F_LA" + column);
                                         } else {
                                             f.F_TUNIT = "H";
                                             f.F_QMOD = 1;
                                             f.F_MA0 = p.GetDouble("F_MA" + column);
                                             f.F_LA0 = p.GetDouble("F_LA" + column);
                                             f.F_EQ0 = p.GetDouble("F_EQ" + column);
                                         }
                                         return true;
                                     });
    if (!added) return Stopped(hold, run);
    if (related) {
        progress.Start(n, kCopying);
        for (const std::string& key : keys) {
            progress.Step(Copying(key));
            // The result is judged by the run: only a failed write stops the loop.
            CopyResourceCode(key, source, target, count, &run);
            if (run.Failed()) return Stopped(hold, run);
        }
    }
    progress.End();
    // Written out before the copy is said done (a failure is told there).
    if (!hold.Finish()) return Copied::No;
    return FinishCopy(run, hold);
}

// Chooses the copy by what was dragged and what it was dropped on, and returns true once a copy
// has been finished. The first argument is not used.
bool DropCopyRows(int, int row, bool fromPanel) {
    int count = 0;
    const std::string& source = DragInfo.TableName;
    if (source.empty()) return false;
    const std::string& target = DropInfo.TableName;
    const bool onLine = target == "FILE1";
    // A blank table name counts as an item target. Any target that is neither line nor item copies
    // nothing.
    const bool onItem = target == "FILE2" || target.empty();
    Copied copied = Copied::No;
    if (source == "FILE1") {
        if (onLine || onItem) copied = CopyAsDetailLines(row, count);
    } else if (source == "FILE2") {
        // At most one of the two tests holds, so the second cannot overwrite the result of the
        // first.
        if (onLine) copied = InsertItemsAsLines(row, count);
        if (onItem) copied = CopyListItemsToProject(count, fromPanel);
    } else if (source == "MCODE" || source == "LCODE" || source == "GCODE") {
        const int cls = source == "MCODE" ? ClassM : source == "LCODE" ? ClassL : ClassG;
        if (onLine || onItem) copied = CopyResourceCodes(row, cls, count);
    } else if (onItem) {
        // Other tables have no line form, so their rows can only be copied whole, and only onto an
        // item target.
        copied = CopyListItemsToProject(count, fromPanel);
    }
    // IndexAgain gets no total, as its run has already spoken to the user, yet it still returns
    // true below.
    if (copied == Copied::Yes)
        ShowMessage(MsgKind::Information, "총 " + std::to_string(count) + "개 복사되었습니다.",
                    "확인");
    return copied != Copied::No;
}

// Drops the dragged rows on a project instead of on a row. DropInfo is replaced without a row
// list, so the paths that need a drop row stop in TargetOf and only the copying of whole items can
// do any work; the row number passed on plays no part there.
void DropRowsOnProject(TProjInfo& target, const std::string& sourceMark, int codeClass) {
    DropInfo = TDropInfo{&target, nullptr, sourceMark, nullptr, codeClass};
    DropCopyRows(1, 1, false);
}

} // namespace vyn
