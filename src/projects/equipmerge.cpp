/*
 * Merges an older project, unpacked into the work folder, into a registered one. RunEquipmentMerge
 * extracts the archive, checks its version and asks for consent; MergeOldEquipmentProject
 * validates the old tables, copies the target project into a staging folder and lets Merge write
 * there. Analyses go in first, then resources, then the variable move. The changed tables are
 * exchanged with the project's own only when all of that has succeeded, so a failed conversion is
 * discarded with the staging folder.
 */
#include "projects/equipmerge.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <vector>

#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/openproject_reg.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/rowwrite.h"
#include "core/setaside.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/statusnotice.h"
#include "platform/archive.h"
#include "platform/cp949.h"
#include "platform/filereplace.h"
#include "platform/lockeddir.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "projects/oldconv.h"
#include "projects/projcopy.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {

// One shared slot, empty until a port is set; the merge tests it before calling.
MoveJungVarsPort& JungPort() {
    static MoveJungVarsPort port;
    return port;
}

constexpr const char* kFailed = "중기프로젝트 병합을 실패하였습니다.";

// Codes are trimmed when read, so they are padded back to the key's width before a seek or a
// comparison.
std::string Pad12(const std::string& code) {
    return PadRight(Variant(code), CodeWidth);
}

// Decides the destination: these codes keep their name and go to NCODE1 and NCODE2, others are
// renamed and go to ECODE1 and ECODE2.
bool IsBillCode(const std::string& code) {
    return !code.empty() && BillCodeLetters.find(code[0]) != std::string_view::npos;
}

// "E" + the characters from the second on.
std::string EquipmentCode(const std::string& code) {
    // "A101" gives "E101"; an empty or one-letter code gives plain "E". The size test matters
    // because substr(1) on an empty string throws.
    return "E" + (code.size() > 1 ? code.substr(1) : std::string());
}

// A field the table lacks reads as empty, so tables with fewer columns pass through the same code.
std::string Text(xbase::Table& t, const char* field) {
    return t.FieldIndex(field) < 0 ? std::string() : Trim(t.GetString(field));
}

// The value of a field of the old row into a field of the target row, by the
// target field's type; nothing when the old table lacks the field.
void CopyValue(RowPuts& put, xbase::Table& to, const char* toField, xbase::Table& from,
               const char* fromField) {
    const int i = to.FieldIndex(toField);
    // A target without the field is skipped as well, and the test keeps a negative index from
    // reaching Field(i).
    if (i < 0 || from.FieldIndex(fromField) < 0) return;
    switch (to.Field(i).type) {
    case 'N':
    case 'F':
        put(to.PutDouble(i, from.GetDouble(fromField)));
        break;
    case 'L':
        put(to.PutLogical(i, from.GetLogical(fromField)));
        break;
    // Memos are not copied here; the callers carry them over with RawMemo and WriteMemo.
    case 'M':
        break;
    default:
        put(to.PutString(i, Trim(from.GetString(fromField))));
    }
}
void CopyValues(RowPuts& put, xbase::Table& to, xbase::Table& from,
                std::initializer_list<const char*> fields) {
    for (const char* f : fields)
        CopyValue(put, to, f, from, f);
}

// The memo's bytes with every zero byte made a blank.
std::string RawMemo(xbase::Table& t) {
    std::string m;
    // A memo that is absent or cannot be read counts as empty, and its row is still converted.
    if (t.FieldIndex("F_MEMO") < 0 || !xbase::Done(t.ReadMemo("F_MEMO", m))) return {};
    std::replace(m.begin(), m.end(), '\0', ' ');
    return m;
}

// Zero bytes at a memo's end have become blanks in RawMemo. Cutting them lets AnalysisRows find
// the text inside a longer memo: "abc" and two zero bytes end as "abc".
std::string WithoutTrailingBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Description and size split at their backslashes; the remarks joined.
struct SplitNames {
    std::string des, size, bigo;
};
SplitNames Split(xbase::Table& t) {
    SplitNames n{Text(t, "F_DES"), Text(t, "F_SIZE"), {}};
    // Works on the copies in n, not on the old row. The description's remark comes first and the
    // size's follows directly, with no separator.
    n.bigo = Trim(SplitAtBackslash(n.des));
    n.bigo += Trim(SplitAtBackslash(n.size));
    return n;
}
void PutNames(RowPuts& put, xbase::Table& to, const SplitNames& n) {
    put(to.PutString("F_DES", n.des));
    put(to.PutString("F_SIZE", n.size));
    put(to.PutString("F_BIGO", n.bigo));
}

// A refused read or write: the file and the reason, for the user.
struct Failure {
    // Thrown from deep inside the row loops and caught in MergeOldEquipmentProject. An empty text
    // leaves the user with the general failure message alone.
    std::string what;
};
[[noreturn]] void Fail(const TVynTable& t, xbase::Status s) {
    throw Failure{TableFaultText(t, s)};
}
// A row of an old table that cannot be read.
void Read(xbase::Table& t, uint32_t recno) {
    // A listed row that can no longer be read ends the merge instead of being left out of it.
    if (const xbase::Status s = t.Go(recno); !xbase::Done(s)) throw Failure{EngineFaultText(t, s)};
}
void Append(TVynTable& t) {
    if (const xbase::Status s = t.Data().Append(); !xbase::Done(s)) Fail(t, s);
}

// Stands the target table on the row of the key, or on a new row.
void EditOrAppend(TVynTable& t, const std::string& key) {
    // The key must have the index's form: the padded code, or for detail tables the padded code
    // and a five-wide number. On a row that is found, fields not put afterwards keep their values.
    if (!t.Engine().SeekExact(key)) Append(t);
}

void Post(TVynTable& t, RowPuts& put) {
    if (const xbase::Status s = put.Commit(t.Data()); !xbase::Done(s)) {
        // The pending row is dropped before the throw, so no half-filled row is left waiting in
        // the table.
        t.Data().Discard();
        Fail(t, s);
    }
}

// Opens a file of the old project to read; false with the file and why in
// `fault` when it cannot.
bool OpenOld(xbase::Table& t, const char* name, std::string& fault) {
    // The name is looked up without regard to case, since the archive decides how the files are
    // spelled.
    const std::string path = FindFileNoCase(WorkDir().string(), name);
    xbase::OpenMode mode;
    mode.readOnly = true;
    const xbase::Status s = path.empty() ? xbase::Status::NotFound : t.Open(path, mode);
    if (xbase::Done(s)) return true;
    // With no file found, the message names the path where it was expected, then the reason on a
    // new line.
    fault = PathText(path.empty() ? WorkDir() / name : fs::path(path)) + "\r" +
            xbase::StatusText(s);
    return false;
}

// Live record numbers in the order of the key.
template <class Key> std::vector<uint32_t> Ordered(xbase::Table& t, Key key) {
    std::vector<std::pair<std::string, uint32_t>> rows;
    for (uint32_t r = 1; r <= t.PhysicalCount(); ++r) {
        // The key function reads the current record, so the table must stand on it. This moves the
        // table, and callers have to go to a record again before using it.
        if (!xbase::Done(t.Go(r)) || t.Deleted()) continue;
        rows.emplace_back(key(t), r);
    }
    // Pairs compare by key and then by record number, so equal keys stay in record order: keys B,
    // A, A in records 1, 2, 3 give 2, 3, 1. No index of the old table is needed.
    std::stable_sort(rows.begin(), rows.end());
    std::vector<uint32_t> out;
    for (auto& r : rows)
        out.push_back(r.second);
    return out;
}
std::string CodeKey(xbase::Table& t) {
    return Pad12(Text(t, "F_CODE"));
}
// Right-aligning the number makes text order follow numeric order: 2 becomes four blanks and "2",
// which sorts before three blanks and "10".
std::string LineKey(xbase::Table& t) {
    return Pad12(Text(t, "F_CODE")) + PadLeft(Variant(std::to_string(t.GetInteger("F_SEQ"))), 5);
}

// Writes old rows into the tables of an open project. It keeps a reference to that project, which
// must stay open and outlive it.
class Merge {
public:
    Merge(TProjInfo& p, bool progress) : p_(p), progress_(progress) {}

    void Step(const char* caption) {
        if (progress_) ProgressStep(1, caption);
    }

    void AnalysisRows(xbase::Table& file2, xbase::Table& file1) {
        // Detail rows grouped by their old code. They arrive in sequence order, so each list row
        // finds its lines ready without another pass over the file.
        std::map<std::string, std::vector<uint32_t>> lines;
        for (uint32_t r : Ordered(file1, LineKey))
            if (xbase::Done(file1.Go(r))) lines[Text(file1, "F_CODE")].push_back(r);
        for (uint32_t r : Ordered(file2, CodeKey)) {
            Step("중기사용료를 변환하고 있습니다.");
            Read(file2, r);
            const std::string old = Text(file2, "F_CODE");
            const bool bill = IsBillCode(old);
            const std::string code = bill ? old : EquipmentCode(old);
            TVynTable& list = p_.Table(bill ? TblNCode2 : TblECode2);
            // Besides answering whether the code exists, a successful seek leaves the table on
            // that row, which the code below then edits.
            const bool held = list.Engine().SeekExact(Pad12(code));
            const std::string memo = WithoutTrailingBlanks(RawMemo(file2));
            xbase::Table& d = list.Data();
            RowPuts put;
            // A bill code the target already has keeps its values and its detail lines; it can
            // gain memo text and nothing else. An equipment code that exists is overwritten
            // instead.
            if (bill && held) {
                std::string own;
                if (const xbase::Status s = d.ReadMemo("F_MEMO", own); !xbase::Done(s))
                    Fail(list, s);
                // The containment test keeps a repeated merge from adding the same text twice: "A"
                // and "B" become "A", a carriage return and "B", and the next run finds "B" there.
                if (!IsBlank(memo) && own.find(memo) == std::string::npos) {
                    put(d.WriteMemo("F_MEMO", IsBlank(own) ? memo : own + "\r" + memo));
                    Post(list, put);
                }
                continue;
            }
            if (!held) Append(list);
            const SplitNames n = Split(file2);
            put(d.PutString("F_CODE", code));
            PutNames(put, d, n);
            CopyValues(put, d, file2,
                       {"F_QQTY", "F_QUNIT", "F_TFNO", "F_TFNOS", "F_MA", "F_LA", "F_EQ", "F_AUTO",
                        "F_CALC", "F_PROJ", "F_INT1"});
            if (bill)
                CopyValue(put, d, "F_TF", file2, "F_TF");
            else
                put(d.PutString("F_TF", "J"));
            // Written even when empty, so a reused row does not keep its former memo.
            put(d.WriteMemo("F_MEMO", memo));
            Post(list, put);
            // The lines were grouped before renaming, so they are looked up by the old code, not
            // by the new one.
            const auto found = lines.find(old);
            if (found == lines.end()) continue;
            for (uint32_t line : found->second) {
                Read(file1, line);
                Line(file1, bill, code);
            }
        }
    }

    void Line(xbase::Table& file1, bool bill, const std::string& code) {
        TVynTable& detail = p_.Table(bill ? TblNCode1 : TblECode1);
        const int seq = int(file1.GetInteger("F_SEQ"));
        // A line with the same code and number is replaced, otherwise one is added. Code "E101"
        // with number 7 seeks the padded code followed by four blanks and "7".
        EditOrAppend(detail, Pad12(code) + PadLeft(Variant(std::to_string(seq)), 5));
        xbase::Table& d = detail.Data();
        const std::string child = Text(file1, "F_CODE1");
        // Inside an equipment analysis, a child not starting with L, M, G or F is equipment
        // itself. It needs the same renaming as the list rows, or it would point to a code that
        // ECODE2 does not hold. Bill lines keep the child code as stored.
        const bool equipment =
            !bill && !child.empty() && std::string_view("LMGF").find(child[0]) == std::string::npos;
        RowPuts put;
        put(d.PutString("F_CODE", code));
        put(d.PutInteger("F_SEQ", seq));
        put(d.PutString("F_CODE1", equipment ? EquipmentCode(child) : child));
        PutNames(put, d, Split(file1));
        CopyValues(put, d, file1,
                   {"F_SOS", "F_QUNIT", "F_QMOD", "F_QQTY", "F_QINC", "F_FORM", "F_INT1", "F_MA",
                    "F_LA", "F_EQ", "F_MA0", "F_LA0", "F_EQ0"});
        // Renamed children get a fixed unit and factors of 1; the old row's values for these four
        // fields are not carried over.
        if (equipment) {
            put(d.PutString("F_TUNIT", "H"));
            for (const char* f : {"F_TMOD", "F_TQTY", "F_QVAL"})
                put(d.PutDouble(f, 1));
        } else {
            CopyValues(put, d, file1, {"F_TUNIT", "F_TMOD", "F_TQTY", "F_QVAL"});
        }
        put(d.WriteMemo("F_MEMO", RawMemo(file1)));
        Post(detail, put);
    }

    // A resource row into JLME by its code as stored.
    void Resource(xbase::Table& old, std::initializer_list<const char*> prices) {
        TVynTable& jlme = p_.Table(TblJlme);
        EditOrAppend(jlme, Pad12(Text(old, "F_CODE")));
        xbase::Table& d = jlme.Data();
        RowPuts put;
        put(d.PutString("F_CODE", Text(old, "F_CODE")));
        PutNames(put, d, Split(old));
        CopyValues(put, d, old, {"F_QUNIT", "F_INT1"});
        CopyValues(put, d, old, prices);
        Post(jlme, put);
    }

    // The column, "1" to "3", selects which of the three old prices an equipment row takes;
    // resource rows take all three.
    void Resources(xbase::Table& mcode, xbase::Table& lcode, xbase::Table& ecode,
                   const std::string& column) {
        for (uint32_t r : Ordered(mcode, CodeKey)) {
            Step(" 자재를 변환하고 있습니다.");
            Read(mcode, r);
            Resource(mcode, {"F_MA1", "F_MA2", "F_MA3"});
        }
        for (uint32_t r : Ordered(lcode, CodeKey)) {
            Step(" 노임을 변환하고 있습니다.");
            Read(lcode, r);
            Resource(lcode, {"F_LA1", "F_LA2", "F_LA3"});
        }
        TVynTable& list = p_.Table(TblECode2);
        for (uint32_t r : Ordered(ecode, CodeKey)) {
            Step(" 경비를 변환하고 있습니다.");
            Read(ecode, r);
            const std::string code = Text(ecode, "F_CODE");
            // The expense table holds two kinds of row: codes starting with E become ECODE2 list
            // rows, while the others, empty codes included, go to JLME as plain resources.
            if (code.empty() || code[0] != 'E') {
                Resource(ecode, {"F_EQ1", "F_EQ2", "F_EQ3"});
                continue;
            }
            // This also covers rows AnalysisRows has just brought in, so a bare price row does not
            // replace an analysis.
            if (list.Engine().SeekExact(Pad12(code))) continue; // the target's stays
            xbase::Table& d = list.Data();
            Append(list);
            RowPuts put;
            put(d.PutString("F_CODE", code));
            PutNames(put, d, Split(ecode));
            put(d.PutDouble("F_QQTY", 1));
            CopyValue(put, d, "F_QUNIT", ecode, "F_QUNIT");
            put(d.PutString("F_TF", "J"));
            for (const char* part : {"F_MA", "F_LA", "F_EQ"})
                CopyValue(put, d, part, ecode, (std::string(part) + column).c_str());
            // Read together with the loop above: column "2" fills F_MA from F_MA2, F_LA from F_LA2
            // and F_EQ from F_EQ2.
            put(d.PutString("F_AUTO", "N"));
            Post(list, put);
        }
    }

private:
    TProjInfo& p_;
    bool progress_;
};

// The tables that are exchanged at the end. A further table written by the merge or by the
// variable move must be listed here, or its changes vanish with the staging folder.
const char* const kChangedTables[] = {"NCODE1", "NCODE2", "ECODE1", "ECODE2",
                                      "JLME",   "SANVAR", "JUNG"};

// The extension is ignored, so memo and index files travel with their table: "ncode1.dbf" and
// "NCODE1.FPT" both match.
bool IsChanged(const fs::path& file) {
    const std::string stem = UpperAscii(file.stem().string());
    return std::find(std::begin(kChangedTables), std::end(kChangedTables), stem) !=
           std::end(kChangedTables);
}

// The changed tables' files of the folder moved aside into the staging
// folder and those of the staging folder moved in (core/setaside.h).
bool PlaceMergedTables(const fs::path& folder, const fs::path& staging) {
    std::error_code ec;
    std::vector<fs::path> old, fresh;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file() && IsChanged(e.path())) old.push_back(e.path());
    for (const auto& e : fs::directory_iterator(staging, ec))
        if (e.is_regular_file() && IsChanged(e.path())) fresh.push_back(e.path());
    // Both lists are complete before anything moves, so neither folder is being walked while its
    // contents change.
    return !ec && PlaceSet(folder, old, fresh, staging / kMergeAsideFolder);
}

bool HasOldFiles(const std::string& version) {
    // The memo files' extension depends on the version. All five tables and both memo files must
    // be present, which is tested before any table is opened so the user hears of incomplete data
    // first.
    const char* memo = version == "3" ? ".FPT" : ".DBT";
    for (const std::string& f :
         std::vector<std::string>{"File1.DBF", "File2.DBF", "MCode.DBF", "LCode.DBF", "ECode.DBF",
                                  std::string("FILE1") + memo, std::string("FILE2") + memo})
        if (FindFileNoCase(WorkDir().string(), f).empty()) return false;
    return true;
}

} // namespace

// Hands back the former port so that a caller can restore it. With an empty port the merge shows a
// notice and still goes on.
MoveJungVarsPort SetMoveJungVarsToSanVar(MoveJungVarsPort port) {
    MoveJungVarsPort old = std::move(JungPort());
    JungPort() = std::move(port);
    return old;
}

bool MergeOldEquipmentProject(const std::string& version, const std::string& code,
                              bool showProgress) {
    // The old project's files must already lie in the work folder. The seek also positions the
    // register, and the folder read next comes from that row, so the order matters.
    if (IsBlank(code) || !SeekProjectRegister(Pad12(Trim(code)))) return false;
    const fs::path folder = NormalizePath(Trim(RegText("F_LOC")));
    if (showProgress) {
        ProgressStart(2, "데이타변환");
        ProgressStep(1, "데이타 크기를 체크하고 있습니다.");
    }
    // Called before every message below, so the progress display is closed by the time the user
    // has to answer.
    auto end = [&] {
        if (showProgress) ProgressEnd();
    };
    if (!HasOldFiles(version)) {
        end();
        ShowMessage(MsgKind::Error, version == "3"
                                        ? "선택한 VYN 3.xx의 데이타가 불충분 하므로 \r"
                                          "VYN 4.xx로의 변환이 불가능 합니다."
                                        : "중기프로젝트 데이타(3.1이하)가 불충분 하므로 \r"
                                          "중기 프로젝트 병합이 불가능 합니다.");
        return false;
    }
    std::string column = ReadMemFileVar((WorkDir() / "XINFO.MEM").string(), "XM7_ACOSTE");
    column = Trim(column);
    // The value becomes part of a field name such as F_MA1, so anything outside 1 to 3 falls back
    // to "1".
    if (column != "1" && column != "2" && column != "3") column = "1";

    xbase::Table file1, file2, mcode, lcode, ecode;
    std::string fault;
    // Evaluation stops at the first file that cannot be opened, so the fault text belongs to that
    // file.
    if (!OpenOld(file2, "File2.DBF", fault) || !OpenOld(file1, "File1.DBF", fault) ||
        !OpenOld(mcode, "MCode.DBF", fault) || !OpenOld(lcode, "LCode.DBF", fault) ||
        !OpenOld(ecode, "ECode.DBF", fault)) {
        end();
        ShowMessage(MsgKind::Error, kFailed + ("\r" + fault));
        return false;
    }
    // The project is judged by its lowest code, not by its first physical record: that row must be
    // a bill code marked "A". The list's size later counts towards the progress total.
    const std::vector<uint32_t> order = Ordered(file2, CodeKey);
    if (order.empty() || !xbase::Done(file2.Go(order.front())) ||
        !IsBillCode(Text(file2, "F_CODE")) || Text(file2, "F_TF") != "A") {
        end();
        ShowMessage(MsgKind::Error, "병합하려는 프로젝트는 중기 프로젝트가 아닙니다.");
        return false;
    }

    std::error_code ec;
    const fs::path staging = folder / kMergeFolder;
    // Must come before the staging folder is made anew. A run killed during the exchange may have
    // left the project's own tables in the aside folder, which lies inside staging and would be
    // deleted with it.
    if (!PutBackSetAside(folder, staging / kMergeAsideFolder)) {
        end();
        ShowMessage(MsgKind::Error, kFailed + ("\r" + PathText(staging / kMergeAsideFolder)));
        return false;
    }
    // What a killed merge left goes; a live one's stays (and this one fails).
    // The staging folder is this run's for its life.
    const LockedDir held = LockedDir::MakeNamedAnew(staging);
    // The files are copied so that the staging folder can be opened as a project of its own.
    bool ok = !held.Path().empty() && CopyProjectFiles(folder, staging);
    std::string why; // the file and the reason of a refused read or write
    if (ok) {
        TProjInfo p;
        p.SetProjPath(staging.string());
        ok = p.Open(true);
        if (ok) {
            try {
                // Lives inside the try block, so it is destroyed before the project is closed,
                // also when a row fails.
                TableHold hold(p);
                if (!hold.Ok()) throw Failure{};
                if (showProgress)
                    ProgressStart(int(order.size() + mcode.PhysicalCount() + lcode.PhysicalCount() +
                                      ecode.PhysicalCount()),
                                  "데이타변환");
                Merge merge(p, showProgress);
                merge.AnalysisRows(file2, file1);
                merge.Resources(mcode, lcode, ecode, column);
                // Released explicitly because the result decides whether the merge counts, and
                // before the variable move gets the project.
                if (!hold.Release()) throw Failure{}; // told by the release, naming the file
                if (JungPort())
                    JungPort()(p, true);
                else
                    ShowNotReady("중기 변수 이동");
            } catch (const Failure& f) {
                why = f.what;
                ok = false;
            } catch (const std::exception& e) { // raised by the variable move
                why = e.what();
                ok = false;
            } catch (...) {
                // Any other exception is turned into a failure too, so the close below is still
                // reached.
                ok = false;
            }
            // Closed before the exchange, since files still open could refuse to be moved.
            p.Open(false);
        }
    }
    ok = ok && PlaceMergedTables(folder, staging);
    // An empty path means this run never obtained the folder, so it must not delete what is there.
    if (!held.Path().empty()) fs::remove_all(staging, ec);
    end();
    if (!ok) {
        ShowMessage(MsgKind::Error, why.empty() ? std::string(kFailed) : kFailed + ("\r" + why));
        return false;
    }
    // Reached on success alone; after a failure the unpacked files stay in the work folder.
    DeleteProjectFiles(WorkDir());
    return true;
}

bool RunEquipmentMerge(const std::string& codeIn) {
    const std::string code = Trim(codeIn);
    if (code.empty()) {
        ShowMessage(MsgKind::Warning, "중기프로젝트병합은 프로젝트를 선택해야 합니다.");
        return false;
    }
    const auto archive = ChooseOpenFile("중기 프로젝트(Ver 3.1 이하) 압축 화일 선택", {},
                                        "화일 확장자(*.LZH)|*.LZH");
    if (!archive) return false;
    std::error_code ec;
    if (!fs::is_regular_file(*archive, ec)) {
        ShowMessage(MsgKind::Warning, "압축해제할 화일이 존재하지 않습니다.");
        return false;
    }
    const fs::path work = WorkDir();
    // Leftovers of an earlier archive would otherwise pass for part of this one. XINFO.MEM is
    // removed by name because it chooses the price column.
    DeleteProjectFiles(work);
    DeleteFiles((work / "XINFO.MEM").string());
    ProgressStart(100, "압축해제");
    int shown = 0;
    ExtractOptions options;
    options.progress = [&](uint64_t done, uint64_t total) {
        // The callback reports totals while ProgressStep takes increments: 30 percent and then 45
        // gives steps of 30 and 15. A total of zero counts as 100 and avoids a division by zero.
        const int pct = total ? int(done * 100 / total) : 100;
        if (pct > shown) ProgressStep(pct - shown);
        shown = std::max(shown, pct);
        return true;
    };
    const ArchiveResult r = ExtractArchiveTo(*archive, work, options);
    ProgressEnd();
    if (!r) {
        ShowMessage(MsgKind::Error, "압축을 해제하는데 오류가 발생했습니다.\n" + r.message);
        return false;
    }
    // The version is judged from the unpacked data, so it can be known only after extraction; the
    // question to the user therefore comes last.
    const std::string version = ProjectDataVersion(work.string());
    if (version != "2" && version != "3") {
        DeleteProjectFiles(work);
        ShowMessage(MsgKind::Warning, "병합하려는 중기 프로젝트가 이전 버전(2.x,3.x)이 아닙니다.");
        return false;
    }
    if (Ask(MsgKind::Question,
            "[" + code + "]프로젝트에 중기프로젝트를 병합 합니다.\n\n계속 진행하시겠습니까?",
            MsgButtons::OkCancel) == MsgButton::Cancel)
        return false;
    return MergeOldEquipmentProject(version, code, true);
}

} // namespace vyn
