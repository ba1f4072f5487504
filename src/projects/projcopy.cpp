/*
 * Copies one project's tables into another folder, as whole files or row by row, and also offers
 * the copy, conversion, pack, count and delete steps singly. The inner helpers return an empty
 * string for success or the text of the fault, and one special value marks a fault the user has
 * already seen. ProjCopy settles the options, runs the fast or the checked copy, adds the tables
 * that go with any choice, and packs last, once all rows are in place. When any of these steps
 * fails, it deletes the target's project tables.
 */
#include "projects/projcopy.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/tablehold.h"
#include "core/transfer.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/filereplace.h"
#include "platform/msgbox.h"
#include "platform/savetarget.h"
#include "xbase/table.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {

using xbase::Done;

// The index-adjustment set.
const char* const kJisuFiles[] = {"EJBIMK.DBF", "ESC_F1.DBF", "ESC_F1.FPT",  "ESC_F2.DBF",
                                  "ESC_F2.FPT", "EJSPCL.DBF", "ESC_RSLT.DBF"};

// A fault already told the user (a hold's release names the file it could
// not write and why): the run stops without a second message.
const std::string kToldFault(1, '\0');

// Copies folder files by name; a missing source is skipped. "" or the fault.
std::string CopyFiles(const fs::path& source, const fs::path& target,
                      const std::vector<std::string>& files) {
    // The first failure ends the run, and the files before it stay in the target. Undoing them is
    // left to the caller, as ProjCopy does with DeleteProjectFiles.
    for (const std::string& f : files) {
        const std::string from = FindFileNoCase(source.string(), f);
        if (from.empty()) continue;
        // A target file that exists in another case is overwritten under its own name. Otherwise a
        // case-sensitive file system would end up with both ncode1.dbf and NCODE1.DBF.
        const std::string existing = FindFileNoCase(target.string(), f);
        const fs::path to = existing.empty() ? target / f : fs::path(existing);
        if (!CopyFileByStream(from, to.string()))
            return "화일을 복사할 수 없습니다: " + f + "\n" + FileAndWriteReason(to);
    }
    return {};
}

// Pairs each base with each extension, grouped by base: NCODE1 and NCODE2 with .DBF and .FPT give
// NCODE1.DBF, NCODE1.FPT, NCODE2.DBF, NCODE2.FPT.
std::vector<std::string> WithExtensions(std::initializer_list<const char*> bases,
                                        std::initializer_list<const char*> exts) {
    std::vector<std::string> out;
    for (const char* b : bases)
        for (const char* e : exts)
            out.push_back(std::string(b) + e);
    return out;
}

// A side table copied with its own index: the target's old index goes first,
// so a copied table never meets an index of other rows.
std::string CopySideTables(const fs::path& source, const fs::path& target,
                           std::initializer_list<const char*> bases) {
    for (const char* b : bases) {
        const std::string base(b);
        // Without a source table the target keeps its own table and index, so this test must come
        // before the index is removed.
        if (FindFileNoCase(source.string(), base + ".DBF").empty()) continue;
        std::error_code ec;
        const std::string oldIndex = FindFileNoCase(target.string(), base + ".CDX");
        // If the old index cannot be removed, the table is not copied either. When the source has
        // no CDX, the target ends without one.
        if (!oldIndex.empty() && !fs::remove(oldIndex, ec))
            return "화일을 지울 수 없습니다: " + base + ".CDX";
        std::string fault =
            CopyFiles(source, target, {base + ".DBF", base + ".FPT", base + ".CDX"});
        if (!fault.empty()) return fault;
    }
    return {};
}

// ESC_RSLT.DBF goes over as a plain file with no index handling, and only after the indexed tables
// came through without a fault.
std::string CopyJisuFiles(const fs::path& source, const fs::path& target) {
    std::string fault = CopySideTables(source, target, {"EJBIMK", "ESC_F1", "ESC_F2", "EJSPCL"});
    return fault.empty() ? CopyFiles(source, target, {"ESC_RSLT.DBF"}) : fault;
}

// The code a row is named by: F_CODE, with F_SEQ for detail lines.
std::string RowKey(xbase::Table& t) {
    // Used to name a row in fault messages: F_CODE "A0101" with F_SEQ "3" gives "A0101 3", and a
    // table without F_SEQ gives just "A0101".
    std::string key = Trim(t.GetString("F_CODE"));
    if (t.FieldIndex("F_SEQ") >= 0) key += " " + Trim(t.GetString("F_SEQ"));
    return key;
}

// How a target field is filled: None leaves what Append put there, Raw moves the stored bytes,
// Memo reads the text and writes it anew, Value converts between differing types or sizes.
enum class FieldWay { None, Raw, Memo, Value };

// The order for copying one table. With allowed[0] empty no row is tested, even if allowed[1] is
// set; allowed[1] only widens the first test. A caption makes CopyRows start the progress window,
// and closing it is the caller's task after success and failure alike.
struct RowCopy {
    std::string file;       // "NCODE1.DBF"
    std::string allowed[2]; // code-prefix kinds a row's F_CODE must pass (empty: every row)
    std::string caption;    // progress caption (empty: none)
    bool emptyFirst = true;
};

// Copies the rows of one table. "" or the fault (file and row named).
std::string CopyRows(const fs::path& source, const fs::path& target, const RowCopy& c) {
    // A missing source returns before the target is opened, so the target's rows stay even when
    // emptyFirst is set.
    const std::string from = FindFileNoCase(source.string(), c.file);
    if (from.empty()) return {}; // nothing to copy
    TVynTable out;
    out.SetExclusive(false);
    if (!out.OpenTable(target.string(), c.file, "CDX"))
        return "복사할 화일을 열 수 없습니다: " + (target / c.file).string();
    if (c.emptyFirst && !out.Zap()) return "복사할 화일을 비울 수 없습니다: " + c.file;
    xbase::Table in;
    xbase::OpenMode mode;
    mode.readOnly = true;
    if (!Done(in.Open(from, mode))) return "원본 화일을 읽을 수 없습니다: " + from;

    xbase::Table& dst = out.Data();
    // The way for each target field is settled once, in the target's field order, so ways[j]
    // belongs to target field j. Source fields are found by name, so the two tables may order
    // their fields differently. A field only the target has stays None; one only the source has is
    // not copied.
    std::vector<std::pair<FieldWay, int>> ways;
    for (int j = 0; j < dst.FieldCount(); ++j) {
        const xbase::FieldInfo& df = dst.Field(j);
        const int i = in.FieldIndex(df.name);
        FieldWay way = FieldWay::None;
        if (i >= 0) {
            const xbase::FieldInfo& sf = in.Field(i);
            const char st = char(std::toupper(static_cast<unsigned char>(sf.type)));
            const char dt = char(std::toupper(static_cast<unsigned char>(df.type)));
            // A memo field's own bytes only refer to a place in its table's memo file, so they
            // must not be moved raw into another table. A memo facing a non-memo field is not
            // converted and stays as appended. Among the rest, a numeric 10.2 field into another
            // 10.2 moves raw, while 8.2 into 10.2 goes through CopyFieldValue.
            if (st == 'M' || dt == 'M')
                way = st == dt ? FieldWay::Memo : FieldWay::None;
            else if (st == dt && sf.width == df.width && sf.decimals == df.decimals)
                way = FieldWay::Raw;
            else
                way = FieldWay::Value;
        }
        ways.emplace_back(way, i);
    }

    // The physical count includes deleted rows. The loop steps the progress before it skips them,
    // so the window still reaches its total.
    const uint32_t total = in.PhysicalCount();
    if (!c.caption.empty()) ProgressStart(int(total), c.caption);
    TableHold hold({&out});
    if (!hold.Ok()) return "복사할 화일을 잠글 수 없습니다: " + c.file;
    std::string memo;
    for (uint32_t recno = 1; recno <= total; ++recno) {
        if (!c.caption.empty()) ProgressStep(1);
        if (!Done(in.Go(recno)))
            return "원본 화일을 읽을 수 없습니다: " + c.file + " (레코드 " + std::to_string(recno) +
                   ")";
        if (in.Deleted()) continue;
        const std::string code = in.GetString("F_CODE");
        // A row is dropped only when it passes neither kind. For the summary tables the kinds are
        // "H" and "A", so a row that fails "H" but passes "A" is kept.
        if (!c.allowed[0].empty() && !ValidateCodePrefix(code, c.allowed[0], false) &&
            (c.allowed[1].empty() || !ValidateCodePrefix(code, c.allowed[1], false)))
            continue;
        const std::string where = c.file + ", 코드 [" + RowKey(in) + "]";
        if (const xbase::Status s = dst.Append(); !Done(s))
            return "행을 추가할 수 없습니다: " + where + "\n" + EngineFaultText(dst, s);
        for (int j = 0; j < int(ways.size()); ++j) {
            const auto [way, i] = ways[size_t(j)];
            // The overflow count is taken before each put. If the put fails and the count has
            // moved, the message adds overflow as the reason; otherwise it names only the field
            // and the row.
            const uint64_t wide = dst.NumberOverflows();
            bool ok = true;
            switch (way) {
            case FieldWay::None:
                break;
            case FieldWay::Raw:
                ok = Done(dst.PutRaw(j, in.Raw(i)));
                break;
            case FieldWay::Value:
                ok = CopyFieldValue(dst, j, in, i);
                break;
            case FieldWay::Memo:
                memo.clear();
                // An empty memo writes nothing, and the field keeps what Append gave it.
                ok = Done(in.ReadMemo(i, memo)) && (memo.empty() || Done(dst.WriteMemo(j, memo)));
                break;
            }
            if (!ok) {
                // The appended row is only partly filled here, so it is dropped rather than
                // committed.
                dst.Discard();
                return "필드 " + dst.Field(j).name + " 을(를) 복사할 수 없습니다: " + where +
                       (dst.NumberOverflows() != wide
                            ? std::string("\n") + xbase::StatusText(xbase::Status::Overflow)
                            : std::string());
            }
        }
        if (const xbase::Status s = dst.Commit(); !Done(s)) {
            // The engine's reason is read before Discard acts on the table again.
            const std::string fault = EngineFaultText(dst, s);
            dst.Discard();
            return "행을 저장할 수 없습니다: " + where + "\n" + fault;
        }
    }
    // Every row may have been committed and the run can still fail here, so success is reported
    // only after Release agrees.
    if (!hold.Release()) return kToldFault;
    return {};
}

// The filter flag does two jobs: it sets the code kinds a row must pass, and it makes CopyRows
// empty the target first. Without it, all undeleted rows are appended to what the target holds.
// The which argument is a bit mask tested against part: 3 matches both 1 and 2, so the detail
// table goes first and the list table second.
std::string CodeTablesFault(const fs::path& source, const fs::path& target, int codeClass, int mode,
                            bool filter, int which /*1 detail, 2 list, 3 both*/) {
    int detail = 0, list = 0;
    if (!TablesOfClass(codeClass, detail, list) || codeClass == ClassM || codeClass == ClassL)
        return "복사할 수 없는 자료입니다.";
    const char* label = codeClass == ClassN   ? "내역서"
                        : codeClass == ClassH ? "일위대가"
                        : codeClass == ClassE ? "중기사용료"
                                              : "총괄집계장";
    RowCopy c;
    if (filter) {
        // Classes H and J share the kind "H"; the line below lets the summary take "A" rows as
        // well.
        c.allowed[0] = codeClass == ClassN ? "A" : codeClass == ClassE ? "E" : "H";
        if (codeClass == ClassJ) c.allowed[1] = "A"; // the summary's root rows
    }
    c.emptyFirst = filter;
    for (int part = 1; part <= 2; ++part) {
        if (!(which & part)) continue;
        c.file = ProjectTableFileName(part == 1 ? detail : list);
        c.caption = mode == 2 ? std::string(label) + (part == 1 ? "의 내역을 복사하고 있습니다."
                                                                : "의 목록을 복사하고 있습니다.")
                              : std::string();
        std::string fault = CopyRows(source, target, c);
        // The window is closed before the fault is looked at, so an early return from CopyRows
        // does not leave it open.
        if (!c.caption.empty()) ProgressEnd();
        if (!fault.empty()) return fault;
    }
    return {};
}

// Copies a table without any code test: allowed stays empty, and emptyFirst keeps its default, so
// the target's old rows are replaced. Only mode 2 sets a caption and shows progress.
std::string PriceRowsFault(const fs::path& source, const fs::path& target, int tableIndex, int mode,
                           const char* caption) {
    RowCopy c;
    c.file = ProjectTableFileName(tableIndex);
    c.caption = mode == 2 ? caption : "";
    std::string fault = CopyRows(source, target, c);
    if (!c.caption.empty()) ProgressEnd();
    return fault;
}

// Turns a fault text into the bool of the public functions and shows it once. A fault already told
// gives false without a second message box.
bool Said(const std::string& fault) {
    if (fault.empty()) return true;
    if (fault == kToldFault) return false;
    ShowMessage(MsgKind::Error, "자료를 복사하는데 오류가 발생했습니다.\n" + fault, "오류");
    return false;
}

// Rewrites rows of NCODE1.DBF in the given folder. With on false it only checks that the table
// opens. A failure partway leaves the rows already committed as lump sums, and ProjCopy answers
// that by deleting the target's tables.
std::string LumpSumFault(const fs::path& folder, bool on) {
    TVynTable t;
    if (!t.OpenTable(folder.string(), "NCODE1.DBF", "CDX"))
        return "화일을 열 수 없습니다: " + (folder / "NCODE1.DBF").string();
    if (!on) return {};
    TableHold hold({&t});
    if (!hold.Ok()) return "화일을 잠글 수 없습니다: NCODE1.DBF";
    hold.WritesNoMemo(); // codes and numbers only
    xbase::Table& d = t.Data();
    const uint32_t total = d.PhysicalCount();
    for (uint32_t recno = 1; recno <= total; ++recno) {
        if (!Done(d.Go(recno))) return "화일을 읽을 수 없습니다: NCODE1.DBF";
        if (d.Deleted()) continue;
        // The code is read with its leading blanks, because a blank in the first position exempts
        // the line. A line that is already "G" is exempt too, so a second run does not overwrite
        // its values.
        const std::string_view child = d.Raw("F_CODE1");
        const char first = child.empty() ? ' ' : child[0];
        if (first == ' ' || first == 'F' || BillCodeLetters.find(first) != std::string_view::npos ||
            Trim(child) == "G")
            continue;
        // The three amounts move into the lump-sum fields: F_MA0 1000, F_LA0 500 and F_EQ0 200
        // become F_TQTY 1000, F_TMOD 500 and F_QVAL 200, with F_QMOD 1 and F_QINC 100.
        const double ma = d.GetDouble("F_MA0"), la = d.GetDouble("F_LA0"),
                     eq = d.GetDouble("F_EQ0");
        // One count covers all the puts below. If it has moved, the line fails even when each put
        // reported success.
        const uint64_t wide = d.NumberOverflows();
        bool ok = Done(d.PutString("F_CODE1", PadBytes("G", CodeWidth))) &&
                  Done(d.PutDouble("F_TQTY", ma)) && Done(d.PutDouble("F_TMOD", la)) &&
                  Done(d.PutDouble("F_QVAL", eq)) && Done(d.PutDouble("F_QMOD", 1)) &&
                  Done(d.PutString("F_TUNIT", "")) && Done(d.PutString("F_FORM", "")) &&
                  Done(d.PutDouble("F_QINC", 100));
        // A price too wide for its new field fails the line, as any put.
        const bool tooWide = d.NumberOverflows() != wide;
        // Commit runs only after puts that succeeded and fitted. Otherwise s stays Ok, and the
        // reason is the overflow text or nothing.
        const xbase::Status s = ok && !tooWide ? d.Commit() : xbase::Status::Ok;
        if (!ok || tooWide || !Done(s)) {
            const std::string reason = tooWide ? xbase::StatusText(xbase::Status::Overflow)
                                       : !Done(s) ? EngineFaultText(d, s)
                                                  : std::string();
            d.Discard();
            return "Lump-Sum 변환을 할 수 없습니다: NCODE1.DBF, 코드 [" + RowKey(d) + "]" +
                   (reason.empty() ? std::string() : "\n" + reason);
        }
    }
    return hold.Release() ? std::string() : kToldFault;
}

// Packs table by table and stops at the first fault. It opens its own progress window and closes
// it on both outcomes.
std::string PackReindexFault(const fs::path& folder) {
    TProjInfo project;
    project.SetProjPath(folder.string());
    ProgressStart(ProjTableCount, "Pack/ReIndex");
    std::string fault;
    for (int i = 0; i < ProjTableCount && fault.empty(); ++i) {
        const std::string name = ProjectTableFileName(i);
        ProgressStep(1, name + "를 Pack/Reindex하고 있습니다.");
        // A missing table is a fault here, while the copies just skip a missing source. ProjCopy
        // can rely on this because its target starts with the new project's empty tables.
        fault = FindFileNoCase(folder.string(), name).empty()
                    ? PathText(folder / name) + "\r" + xbase::StatusText(xbase::Status::NotFound)
                    : project.ReindexTable(i);
    }
    // The heading goes in front last, so the text reads heading, file, reason, parted by carriage
    // returns.
    if (!fault.empty()) fault = std::string(kPackReindexFailureText) + "\r" + fault;
    ProgressEnd();
    return fault;
}

// Copies whole files, so no row is tested by its code. On a fault it returns with the progress
// window still open; ProjCopy closes it.
std::string FastCopy(const fs::path& source, const fs::path& target, const ProjCopyOptions& o) {
    DeleteFiles((target / "*.cdx").string()); // rebuilt by the pack at the end
    struct Group {
        bool on;
        const char* text;
        std::vector<std::string> files;
    };
    std::vector<Group> groups;
    if (o.CopyNaeOnly) {
        // With the bill alone the JCODE tables stay behind. Once another kind is chosen, they
        // travel with the bill under the same CopyNae switch.
        groups.push_back({o.CopyNae, "내역서를 복사하고 있습니다.",
                          WithExtensions({"NCODE1", "NCODE2"}, {".DBF", ".FPT"})});
    } else {
        groups = {{o.CopyNae, "내역서를 복사하고 있습니다.",
                   WithExtensions({"JCODE1", "JCODE2", "NCODE1", "NCODE2"}, {".DBF", ".FPT"})},
                  {o.CopyIl, "일위대가를 복사하고 있습니다.",
                   WithExtensions({"HCODE1", "HCODE2"}, {".DBF", ".FPT"})},
                  {o.CopyJung, "중기사용료를 복사하고 있습니다.",
                   [] {
                       auto f = WithExtensions({"ECODE1", "ECODE2"}, {".DBF", ".FPT"});
                       f.push_back("JLME.DBF");
                       return f;
                   }()},
                  {o.CopyJajae, "자재를 복사하고 있습니다.", {"MCODE.DBF"}},
                  {o.CopyNoim, "노임을 복사하고 있습니다.", {"LCODE.DBF"}},
                  {o.CopyKyung, "경비를 복사하고 있습니다.", {"GCODE.DBF"}},
                  {o.CopySurang, "수량산출을 복사하고 있습니다.", {"QCODE.DBF", "QCODE.FPT"}}};
    }
    // The total is an upper figure: a group that is not chosen is skipped without a step, and
    // ProgressEnd closes the window wherever it stands.
    const int steps = (o.CopyNaeOnly ? 5 : 8) + (o.CopyJisu ? 1 : 0);
    ProgressStart(steps, o.CopyNaeOnly && o.CopyJisu ? "프로젝트복사" : "프로젝트 복사");
    for (const Group& g : groups) {
        if (!g.on) continue;
        ProgressStep(1, g.text);
        if (std::string fault = CopyFiles(source, target, g.files); !fault.empty()) return fault;
    }
    // The conversion works on the target's fresh copy, so it must follow the file copy, and the
    // source keeps its lines.
    if (o.CopyNaeOnly && o.CopyNae && o.CopyLumpSum)
        if (std::string fault = LumpSumFault(target, true); !fault.empty()) return fault;
    if (o.CopyJisu) {
        ProgressStep(1, "지수조정 데이타를 복사하고 있습니다.");
        if (std::string fault = CopyJisuFiles(source, target); !fault.empty()) return fault;
    }
    return {};
}

std::string CheckedCopy(const fs::path& source, const fs::path& target, const ProjCopyOptions& o) {
    std::string fault;
    // Once a fault is set, the later steps do nothing, so the first fault is the one returned and
    // the order of the calls is the order of the copy.
    auto run = [&](bool on, auto&& step) {
        if (on && fault.empty()) fault = step();
    };
    if (o.CopyNaeOnly) {
        run(o.CopyNae, [&] { return CodeTablesFault(source, target, ClassN, 2, true, 3); });
        run(o.CopyNae && o.CopyLumpSum, [&] { return LumpSumFault(target, true); });
    } else {
        run(o.CopyNae, [&] { return CodeTablesFault(source, target, ClassJ, 2, true, 3); });
        run(o.CopyNae, [&] { return CodeTablesFault(source, target, ClassN, 2, true, 3); });
        run(o.CopyIl, [&] { return CodeTablesFault(source, target, ClassH, 2, true, 3); });
        run(o.CopyJung, [&] { return CodeTablesFault(source, target, ClassE, 2, true, 3); });
        run(o.CopyJung, [&] {
            return PriceRowsFault(source, target, TblJlme, 2, "중기기초자료를 복사하고 있습니다.");
        });
        run(o.CopyJajae, [&] {
            return PriceRowsFault(source, target, TblMCode, 2, "자재 데이타를 복사하고 있습니다.");
        });
        run(o.CopyNoim, [&] {
            return PriceRowsFault(source, target, TblLCode, 2, "노임 데이타를 복사하고 있습니다.");
        });
        run(o.CopyKyung, [&] {
            return PriceRowsFault(source, target, TblGCode, 2, "경비 데이타를 복사하고 있습니다.");
        });
        run(o.CopySurang, [&] {
            return PriceRowsFault(source, target, TblQCode, 2, "수량산출을 복사하고 있습니다.");
        });
    }
    // These tables are copied as files even in the record copy, so their rows are not tested by
    // code.
    run(o.CopyJisu, [&] { return CopyJisuFiles(source, target); });
    return fault;
}

} // namespace

bool AnyCopyKind(const ProjCopyOptions& o) {
    return o.CopyNae || o.CopyIl || o.CopyJajae || o.CopyNoim || o.CopyKyung || o.CopySurang ||
           o.CopyJung || o.CopyJisu;
}

bool IsBillOnlyChoice(const ProjCopyOptions& o) {
    return o.CopyNae && !o.CopyIl && !o.CopyJajae && !o.CopyNoim && !o.CopyKyung && !o.CopySurang &&
           !o.CopyJung;
}

// With the bill alone, asIs true sets CopyAsIs and asIs false sets CopyLumpSum. As soon as another
// counted kind is chosen, both end up false whatever asIs says.
void SettleProjCopyChoice(ProjCopyOptions& o, bool asIs) {
    o.CopyNaeOnly = IsBillOnlyChoice(o);
    o.CopyAsIs = o.CopyNaeOnly && asIs;
    o.CopyLumpSum = o.CopyNaeOnly && !asIs;
}

bool ProjCopy(const fs::path& source, const fs::path& target, const ProjCopyOptions& options) {
    ProjCopyOptions o = options;
    // The flag is worked out again from the kinds, whatever the caller set. A lump-sum flag left
    // over from an earlier choice is cleared, so it cannot convert the bill of a fuller copy.
    o.CopyNaeOnly = IsBillOnlyChoice(o);
    if (!o.CopyNaeOnly) o.CopyAsIs = o.CopyLumpSum = false;
    std::string fault = o.CopyFast ? FastCopy(source, target, o) : CheckedCopy(source, target, o);
    // SANVAR and JUNG.DBF go over whichever kinds were chosen; SANVAR brings its index along.
    if (fault.empty()) fault = CopySideTables(source, target, {"SANVAR"});
    if (fault.empty()) fault = CopyFiles(source, target, {"JUNG.DBF"});
    // Ends the copy's window before PackReindexFault starts its own.
    ProgressEnd();
    if (fault.empty()) fault = PackReindexFault(target);
    if (fault.empty()) return true;
    // This removes the target's project tables whole, including the empty ones the new project
    // started with, so they must be created again before another try.
    DeleteProjectFiles(target);
    // A failure told where it happened still learns what became of the copy.
    ShowMessage(MsgKind::Error,
                "프로젝트를 복사하는데 오류가 발생했습니다.\n" +
                    (fault == kToldFault ? std::string() : fault + "\n") +
                    "복사를 멈추고 새 프로젝트의 자료를 지웠습니다.",
                "오류");
    return false;
}

bool CopyCodeTables(const fs::path& source, const fs::path& target, int codeClass, int mode) {
    return Said(CodeTablesFault(source, target, codeClass, mode, true, 3));
}
// Mode 0 keeps this copy silent, and the missing filter means the target is not emptied; calling
// it twice appends the rows twice.
bool CopyDetailRows(const fs::path& source, const fs::path& target, int codeClass) {
    return Said(CodeTablesFault(source, target, codeClass, 0, false, 1));
}
bool CopyListRows(const fs::path& source, const fs::path& target, int codeClass) {
    return Said(CodeTablesFault(source, target, codeClass, 0, false, 2));
}
bool CopyQCodeRows(const fs::path& source, const fs::path& target, int mode) {
    return Said(PriceRowsFault(source, target, TblQCode, mode, "수량산출을 복사하고 있습니다."));
}
bool CopyLabourData(const fs::path& source, const fs::path& target, int mode) {
    return Said(PriceRowsFault(source, target, TblLCode, mode, "노임 데이타를 복사하고 있습니다."));
}
bool CopyMaterialData(const fs::path& source, const fs::path& target, int mode) {
    return Said(PriceRowsFault(source, target, TblMCode, mode, "자재 데이타를 복사하고 있습니다."));
}
bool CopyExpenseData(const fs::path& source, const fs::path& target, int mode) {
    return Said(PriceRowsFault(source, target, TblGCode, mode, "경비 데이타를 복사하고 있습니다."));
}
bool CopyJLmeData(const fs::path& source, const fs::path& target, int mode) {
    return Said(PriceRowsFault(source, target, TblJlme, mode, "중기기초자료를 복사하고 있습니다."));
}

bool LumpSumConvert(const fs::path& folder, bool on) {
    return Said(LumpSumFault(folder, on));
}

bool PackReindexProject(const fs::path& folder) {
    const std::string fault = PackReindexFault(folder);
    if (fault.empty()) return true;
    ShowMessage(MsgKind::Error, fault, "오류");
    return false;
}

// The indexes travel with their tables, so no pack follows here. On failure nothing is shown and
// the files already copied stay, so the caller must do the telling and the clearing.
bool CopyProjectFiles(const fs::path& source, const fs::path& target) {
    std::vector<std::string> files = WithExtensions(
        {"NCODE1", "NCODE2", "HCODE1", "HCODE2", "ECODE1", "ECODE2", "JCODE1", "JCODE2", "QCODE"},
        {".DBF", ".FPT", ".CDX"});
    for (auto& f : WithExtensions({"MCODE", "LCODE", "GCODE", "JLME", "SANVAR", "EJBIMK", "EJSPCL"},
                                  {".DBF", ".CDX"}))
        files.push_back(f);
    files.push_back("JUNG.DBF");
    for (auto& f : WithExtensions({"ESC_F1", "ESC_F2"}, {".DBF", ".FPT", ".CDX"}))
        files.push_back(f);
    return CopyFiles(source, target, files).empty();
}

// Each base is followed by a dot, so "ECODE.*" does not reach ECODE1.DBF, and the numbered tables
// need entries of their own.
void DeleteProjectFiles(const fs::path& folder) {
    for (const char* base : {"NCODE1", "NCODE2", "HCODE1", "HCODE2", "ECODE1", "ECODE2", "JCODE1",
                             "JCODE2", "MCODE",  "LCODE",  "GCODE",  "QCODE",  "JLME",   "SANVAR",
                             "JUNG",   "EjBimk", "EjSpcl", "FILE1",  "FILE2",  "ECODE",  "ESC_*"})
        DeleteFiles((folder / (std::string(base) + ".*")).string());
}

// The sum includes rows marked deleted, since it uses the physical count. The list order matters:
// tables after the first missing or unreadable one add nothing.
long CountProjectRecords(const fs::path& folder) {
    long sum = 0;
    for (int i : {TblNCode2, TblNCode1, TblHCode2, TblHCode1, TblMCode, TblLCode, TblECode2,
                  TblECode1, TblGCode, TblQCode, TblJCode2, TblJCode1, TblJlme}) {
        const std::string path = FindFileNoCase(folder.string(), ProjectTableFileName(i));
        xbase::Table t;
        xbase::OpenMode mode;
        mode.readOnly = true;
        if (path.empty() || !Done(t.Open(path, mode))) break;
        sum += long(t.PhysicalCount());
    }
    return sum;
}

// For example, bytes 7 and 8 of 2C 01 hex give 0x012C, page "300". A reference of "AB" followed by
// 2C 01 gives "AB" and "  300". The page is read even when a zero byte has ended the text earlier.
bool DecodeOldBookBytes(std::string_view raw, std::string& page, std::string& bookRef) {
    if (raw.size() < 8) return false;
    auto byte = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(raw[i])); };
    page = std::to_string(byte(6) | byte(7) << 8);
    // Without a zero byte the end is 8. If byte 3 is zero, the end is at most 2 and byte 4 is
    // ignored too, so the number is 0.
    const size_t end = std::min(raw.find('\0'), size_t(8)); // the stored text's end
    const unsigned lo = end > 2 ? byte(2) : 0, hi = end > 3 ? byte(3) : 0;
    bookRef = std::string(raw.substr(0, std::min(end, size_t(2)))) +
              PadBytesLeft(std::to_string(lo | hi << 8), 5);
    return true;
}

// When the field is missing, or narrower than 8 bytes, page and bookRef keep what the caller had
// in them.
bool DecodeOldBookRef(xbase::Table& oldTable, std::string_view field, std::string& page,
                      std::string& bookRef) {
    const int i = oldTable.FieldIndex(field);
    return i >= 0 && DecodeOldBookBytes(oldTable.Raw(i), page, bookRef);
}

} // namespace vyn
