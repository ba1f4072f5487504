/*
 * Converts a project folder with the old tables into the current set of tables. ConvertOldProject
 * fills a separate build folder from the old files, lets MoveJungVarsToSanVar and ConvertEscTables
 * finish the set there, and then swaps it in through CommitNewSet; RegisterOldProject comes last
 * and makes PROJINFO.INI from XINFO.MEM. The order matters: the old tables are sources until the
 * build is complete, and the new ones must be closed before the next step opens them. A failure
 * before the swap drops the build folder and leaves the old tables as they were. Reasons travel up
 * as texts, an empty one meaning no error to report.
 */
#include "projects/oldconv.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

#include "calc/calcerror.h"
#include "calc/calcstate.h"
#include "calc/calcvars.h"
#include "calc/costmemo.h"
#include "calc/evalhold.h"
#include "calc/vqmacro.h"
#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/projinifile.h"
#include "core/rowwrite.h"
#include "core/setaside.h"
#include "core/systables.h"
#include "core/transfer.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/filereplace.h"
#include "platform/inifile.h"
#include "platform/lockeddir.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "projects/projcopy.h"
#include "xbase/area.h"
#include "xbase/table.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {

// An old table opened read-only with its records in key order.
struct OldTable {
    xbase::Table t;
    // Record numbers of the undeleted rows in key order; readers walk this list, so the old index
    // files are not needed.
    std::vector<uint32_t> order;
};

// Finds the table whatever the case of its file name, opens it read-only and sorts its live rows
// by F_CODE. With withSeq the sequence number joins the key, so the lines of one list follow each
// other in F_SEQ order. A table without F_CODE still opens; its rows then share an empty code.
bool OpenOld(OldTable& old, const fs::path& folder, const std::string& base, bool withSeq) {
    const std::string path = FindFileNoCase(folder.string(), base + ".DBF");
    xbase::OpenMode ro;
    ro.readOnly = true;
    if (path.empty() || !xbase::Done(old.t.Open(path, ro))) return false;
    std::vector<std::pair<std::string, uint32_t>> keys;
    const int code = old.t.FieldIndex("F_CODE");
    const int seq = old.t.FieldIndex("F_SEQ");
    for (uint32_t r = 1; r <= old.t.PhysicalCount(); ++r) {
        if (!xbase::Done(old.t.Go(r)) || old.t.Deleted()) continue;
        std::string key = code >= 0 ? std::string(old.t.Raw(code)) : std::string();
        if (withSeq && seq >= 0) {
            std::string s = std::to_string(old.t.GetInteger(seq));
            key += PadBytesLeft(s, 5);
        }
        keys.emplace_back(std::move(key), r);
    }
    // Stable, so rows with the same key keep their physical order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& k : keys)
        old.order.push_back(k.second);
    return true;
}

std::string Text(xbase::Table& t, const char* field) {
    return TrimRight(t.GetString(field));
}

// The memo of a field with zero bytes as blanks and trailing blanks removed.
std::string OldMemo(xbase::Table& t, const char* field) {
    std::string m;
    if (t.FieldIndex(field) < 0 || !xbase::Done(t.ReadMemo(field, m))) return {};
    std::replace(m.begin(), m.end(), '\0', ' ');
    m = TrimRight(m);
    // The limit is applied after trimming, so trailing blanks do not use up the room.
    if (m.size() > MaxMemoLength) m = CutBytes(m, MaxMemoLength);
    return m;
}

// Copies the named fields both tables have, by the source's type.
void CopyNamed(xbase::Table& dest, xbase::Table& src, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        // A field missing on either side is passed over, which lets one list of names serve tables
        // of differing layouts.
        const int i = src.FieldIndex(n), j = dest.FieldIndex(n);
        if (i >= 0 && j >= 0) CopyFieldValue(dest, j, src, i);
    }
}

// Moves the remarks behind the backslashes of name and size into F_BIGO. F_DES "Pipe\A" and F_SIZE
// "D20\B" give "Pipe", "D20" and the remark "AB". SplitAtBackslash shortens its argument, so both
// splits must be done before des and size are written.
void PutDesSize(RowPuts& put, xbase::Table& dest, xbase::Table& src) {
    std::string des = Text(src, "F_DES"), size = Text(src, "F_SIZE");
    const std::string bigo = Trim(SplitAtBackslash(des)) + Trim(SplitAtBackslash(size));
    put(dest.PutString("F_DES", des));
    put(dest.PutString("F_SIZE", size));
    put(dest.PutString("F_BIGO", bigo));
}

// Judged by the first letter alone; an empty code is not a bill code.
bool IsBillCode(const std::string& code) {
    return !code.empty() && BillCodeLetters.find(code[0]) != std::string_view::npos;
}

// The old project's own files (to be replaced by the new set).
bool IsOldProjectFile(const fs::path& p) {
    // Name and extension must both match, in upper case. Other files of the folder, such as
    // XINFO.MEM or ESC_F1.DBF, are therefore not taken for replacement.
    static const std::set<std::string> bases = {"FILE1", "FILE2",    "MCODE",   "LCODE",
                                                "ECODE", "ESC_BIMK", "ESC_SPCL"};
    static const std::set<std::string> exts = {".DBF", ".CDX", ".FPT", ".NTX", ".DBT"};
    return bases.count(UpperAscii(p.stem().string())) &&
           exts.count(UpperAscii(p.extension().string()));
}

// The new set's files in the build folder replace the old project's files in
// the folder (core/setaside.h: a kill leaves the old ones aside for the next
// look at the folder to put back).
bool CommitNewSet(const fs::path& build, const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> old, fresh;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file() && IsOldProjectFile(e.path())) old.push_back(e.path());
    for (const auto& e : fs::directory_iterator(build, ec))
        if (e.is_regular_file()) fresh.push_back(e.path());
    return !ec && PlaceSet(folder, old, fresh, folder / kMovedAsideFolder);
}

// Ties the progress display to a scope: the destructor ends it on each way out, and ending it
// twice does nothing because started_ is cleared.
class Progress {
public:
    explicit Progress(bool on) : on_(on) {}
    ~Progress() { End(); }
    void Start(int n, const std::string& caption) {
        // The answer of ProgressStart decides whether Step and End do anything; with on_ false
        // they stay without effect.
        if (on_) started_ = ProgressStart(n, caption);
    }
    void Step(const std::string& text) {
        if (started_) ProgressStep(1, text);
    }
    void End() {
        if (started_) ProgressEnd();
        started_ = false;
    }

private:
    bool on_;
    bool started_ = false;
};

} // namespace

// Cuts text at the first backslash and returns what stood behind it: "AB\CD\E" leaves "AB" and
// gives "CD\E". Without a backslash the text stays whole and the result is empty.
std::string SplitAtBackslash(std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A lead byte and its follower are passed over as a pair, so the second byte is never
        // tested as a separator. A lead byte at the very end has no partner and is treated as a
        // single byte.
        if (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) {
            ++i; // the second byte of a double-byte character
            continue;
        }
        if (c == '\\') {
            // Copied out first, since the resize below discards it.
            std::string remark = text.substr(i + 1);
            text.resize(i);
            return remark;
        }
    }
    return {};
}

// Writes PROJINFO.INI from the variables in XINFO.MEM and, given a code, reads it into the
// register. The result is empty on success and also when there is nothing to do: another version,
// or no XINFO.MEM. Otherwise it holds the reason for the message.
std::string RegisterOldProject(const std::string& code, const fs::path& folder,
                               const std::string& version) {
    if (version != "3" && version != "2") return {};
    const std::string mem = FindFileNoCase(folder.string(), "XINFO.MEM");
    if (mem.empty()) return {};
    auto var = [&](const char* name) { return Trim(ReadMemFileVar(mem, name)); };
    // Reads the whole number at the start of the text: "12" and "12.5" both give 12, a blank or a
    // word gives 0.
    auto num = [&](const char* name) {
        const std::string v = var(name);
        char* end = nullptr;
        const long n = std::strtol(v.c_str(), &end, 10);
        return end && end != v.c_str() ? int(n) : 0;
    };
    // The memo must fit on one INI line. Backslashes are doubled first and line ends turned into
    // \n second; the other way round, the backslash of each new \n would be doubled too. The lines
    // "a\b" and "c" become "a\\b\nc".
    std::string memo;
    for (char c : var("XM7_MEMO"))
        memo += c == '\\' ? std::string("\\\\") : std::string(1, c);
    for (size_t p; (p = memo.find("\r\n")) != std::string::npos;)
        memo.replace(p, 2, "\\n");
    {
        // Made in memory and written whole over any file of that name.
        TIniFile f{fs::path()};
        f.BeginUpdate();
        const char* s = "PROJINFO";
        f.WriteString(s, "X_CODE", var("XM7_CODE"));
        f.WriteString(s, "X_DES", var("XM7_DES"));
        // The XM7_ names have at most ten characters, which is why some are shorter than the INI
        // keys they fill.
        f.WriteString(s, "X_COMNAME", var("XM7_COMNAM"));
        f.WriteInteger(s, "X_CLASS", 2);
        f.WriteInteger(s, "X_ACOSTLA", num("XM7_ACOSTL"));
        f.WriteInteger(s, "X_ACOSTMA", num("XM7_ACOSTM"));
        f.WriteInteger(s, "X_ACOSTEQ", num("XM7_ACOSTE"));
        f.WriteString(s, "X_TOTADJ", var("XM7_TOTADJ"));
        f.WriteString(s, "X_STATUS", var("XM7_STATUS"));
        f.WriteInteger(s, "X_PRCDEC", num("XM7_PRCDEC"));
        f.WriteInteger(s, "X_CSTDEC", num("XM7_CSTDEC"));
        f.WriteInteger(s, "X_MOKDEC", num("XM7_MOKDEC"));
        f.WriteString(s, "X_EQDB1", "");
        f.WriteString(s, "X_LADB1", var("XM7_LADB1"));
        f.WriteString(s, "X_LADB2", var("XM7_LADB2"));
        f.WriteString(s, "X_LASTD", var("XM7_LASTD"));
        f.WriteString(s, "X_MADB1", var("XM7_MADB1"));
        f.WriteInteger(s, "X_MADBDB", num("XM7_MACAL2"));
        f.WriteInteger(s, "X_MACAL2", num("XM7_MACAL2"));
        // The number is added to names that may already end in a digit: for i = 3, X_MACA13 comes
        // from XM7_MACA13.
        for (int i = 1; i <= 5; ++i) {
            const std::string n = std::to_string(i);
            f.WriteString(s, "X_MANAME" + n, var(("XM7_MANAM" + n).c_str()));
            f.WriteInteger(s, "X_MACA1" + n, num(("XM7_MACA1" + n).c_str()));
        }
        for (int i = 1; i <= 7; ++i) {
            const std::string n = std::to_string(i);
            f.WriteInteger(s, "X_MASEQ" + n, num(("XM7_MASEQ" + n).c_str()));
        }
        f.WriteInteger(s, "X_NOJUN", 0);
        f.WriteInteger(s, "X_NOLA", num("XM7_NOLA"));
        f.WriteInteger(s, "X_NOMA", num("XM7_NOMA"));
        f.WriteInteger(s, "X_NOEQ", num("XM7_NOEQ"));
        f.WriteString(s, "X_MEMO", memo);
        int error = 0;
        // On failure the text is the path, a carriage return and the system's reason, the same
        // form the other steps use.
        if (!ReplaceFileContents(folder / ProjInfoIniName, f.Text(), &error))
            return PathText(folder / ProjInfoIniName) + "\r" + std::generic_category().message(error);
    }
    // With a blank code the file has been written, but the register is left alone.
    if (Trim(code).empty()) return {};
    return ReadProjInfoIni(Trim(code), folder.string());
}

// Evaluates the cost memo of the first bill row and keeps the variables it produces: ordinary ones
// as rows of SANVAR, and for an equip project the matching ones as fields of JUNG. The project
// must be open, as its list table is read here. With fresh both tables start anew. Returns an
// empty text, or the file and the reason of the refusal.
std::string MoveJungVarsToSanVar(TProjInfo& project, bool equip, bool fresh) {
    const std::string dir = project.ProjPath;
    if (fresh) {
        DeleteFiles((fs::path(dir) / "SANVAR.*").string());
        DeleteFiles((fs::path(dir) / "JUNG.*").string());
    }
    std::string why;
    // Made only when absent, so without fresh the rows of an existing SANVAR remain and count as
    // known names below.
    if (FindFileNoCase(dir, "SANVAR.DBF").empty() &&
        !CreateTableFromDef(dir, "SANVAR", FoxDriver, TableDefinition(TableId::SanVar), true, &why))
        return why;
    if (!EnsureJungDbf(dir, ProgramDir().string()))
        return PathText(fs::path(TablePath(dir, JungFileName))) + "\r" +
               xbase::StatusText(xbase::Status::IoError);
    xbase::Table sanvar, jung;
    // When the search finds no file, the expected path is opened anyway, so that the open itself
    // reports the failure.
    for (auto [t, name] : {std::pair{&sanvar, "SANVAR.DBF"}, {&jung, "JUNG.DBF"}}) {
        const std::string path = FindFileNoCase(dir, name);
        if (const xbase::Status s = t->Open(path.empty() ? TablePath(dir, name) : path);
            !xbase::Done(s))
            return EngineFaultText(*t, s);
    }
    xbase::Status s = xbase::Status::Ok;
    // JUNG keeps its values in record 1. An empty table gets that record now, and the table stays
    // on it for the field writes further down.
    if (jung.PhysicalCount() == 0) {
        s = jung.Append();
        if (xbase::Done(s)) s = jung.Commit();
    }
    if (xbase::Done(s)) s = jung.Go(1);
    if (!xbase::Done(s)) return EngineFaultText(jung, s);

    // Without a bill row there is no memo to evaluate; both tables stay as they are and this is no
    // error.
    TVynTable& list = project.Table(TblNCode2);
    if (!list.Active() || !list.GoTop() || list.Eof()) return {};
    // Only the first row is examined, so the bill has to lead the list.
    if (!IsBillCode(Trim(list.Data().GetString("F_CODE")))) return {};
    std::vector<TGlobalVar> vars;
    {
        // The macro engine is shared, so its variables are touched only while the hold is granted.
        // The inner block limits the hold to the evaluation; vars is declared outside because the
        // rows are written after it.
        MacroEngineHold hold("CONVERT");
        if (!hold.Held()) return {};
        BeginCalc(project);
        std::string memo;
        ReadRowMemo(list, memo);
        // Puts a ";" before each occurrence of the searched text. The insertion moves the match
        // one byte on, so the step is 2: a match at 0 now stands at 1 and the search resumes at 2.
        // A step of 1 would find the same text again without end.
        if (equip)
            for (size_t p = 0; (p = memo.find("'DES(\"", p)) != std::string::npos; p += 2)
                memo.insert(p, ";");
        TVqMacro& m = MacroEngine();
        // Emptied before the list's own fields are loaded, so that values from an earlier
        // calculation do not enter the memo.
        m.ClearVariables();
        LoadCodeFieldVariables(project, "FILE2", ClassN);
        EvalCostMemo(project, list, ClassN, memo, nullptr, false, true, false);
        m.ClearVariables();
        // Copied while the hold still stands, since SavedVarList lives outside this function and a
        // later calculation may change it.
        vars = SavedVarList;
        // Errors met while evaluating the memo are dropped here and do not fail the move.
        CalcErrorList.clear();
    }
    // Names already in SANVAR, in upper case. A variable found here is skipped, so a stored value
    // wins over the memo's, and a name that comes twice in the list keeps its first value.
    std::set<std::string> known;
    for (uint32_t r = 1; r <= sanvar.PhysicalCount(); ++r)
        if (xbase::Done(sanvar.Go(r)) && !sanvar.Deleted())
            known.insert(UpperAscii(Trim(sanvar.GetString("F_VAR"))));
    for (const TGlobalVar& v : vars) {
        const std::string name = UpperAscii(Trim(v.Name));
        if (name.empty() || known.count(name)) continue;
        RowPuts put;
        // The test is made with a "Q" in front, the write with "F_": a variable ABC is accepted if
        // QABC is a JUNG variable, and then goes into field F_ABC. If JUNG has no such field the
        // value is left out. Either way it does not become a SANVAR row.
        if (equip && IsJungVariable("Q" + name)) {
            const int f = jung.FieldIndex("F_" + name);
            if (f >= 0) {
                put(v.TypeLetter == "S" ? jung.PutString(f, v.Value.text)
                                        : jung.PutDouble(f, ValueNumber(v.Value)));
                if (s = put.Commit(jung); !xbase::Done(s)) return EngineFaultText(jung, s);
            }
            continue;
        }
        // A name that is itself a JUNG variable is not stored a second time in SANVAR.
        if (IsJungVariable(name)) continue;
        if (s = sanvar.Append(); !xbase::Done(s)) return EngineFaultText(sanvar, s);
        put(sanvar.PutString("F_VAR", name));
        // Text and numbers have separate columns; F_TYPE tells a reader which of the two holds the
        // value.
        if (v.TypeLetter == "S") {
            put(sanvar.PutString("F_SVALUE", v.Value.text));
            put(sanvar.PutString("F_TYPE", "S"));
        } else {
            put(sanvar.PutDouble("F_FVALUE", ValueNumber(v.Value)));
            put(sanvar.PutString("F_TYPE", "N"));
        }
        if (s = put.Commit(sanvar); !xbase::Done(s)) {
            DropFailedRow(sanvar, true);
            return EngineFaultText(sanvar, s);
        }
        known.insert(name);
    }
    // Written out now: a sync that fails is the move's failure.
    for (xbase::Table* t : {&sanvar, &jung})
        if (s = t->Close(); s != xbase::Status::Ok) return EngineFaultText(*t, s);
    return {};
}

// Makes EjBIMK and EjSpcl in newFolder from ESC_BIMK and ESC_SPCL, copies ESC_F1 and ESC_F2, and
// sets categories on the LCODE, MCODE and GCODE rows. The old files are optional: EjSpcl is made
// even without them, holding just its three lump-sum rows. The resource tables must already be
// filled and closed, as they are opened here again.
bool ConvertEscTables(const fs::path& oldFolder, const fs::path& newFolder, std::string* why) {
    // A refused read or write: false, with the file and the reason.
    auto refused = [why](const xbase::Table& t, xbase::Status s) {
        if (why) *why = EngineFaultText(t, s);
        return false;
    };
    xbase::Status s = xbase::Status::Ok;
    for (const char* name : {"ESC_F1.DBF", "ESC_F1.FPT", "ESC_F2.DBF", "ESC_F2.FPT"}) {
        const std::string from = FindFileNoCase(oldFolder.string(), name);
        // An absent file is simply passed over; one that exists but cannot be copied fails the
        // step.
        if (!from.empty() && !CopyFileByStream(from, (newFolder / name).string())) {
            if (why)
                *why = PathText(newFolder / name) + "\r" + xbase::StatusText(xbase::Status::IoError);
            return false;
        }
    }
    std::vector<std::string> categories; // by number - 1
    if (const std::string path = FindFileNoCase(oldFolder.string(), "ESC_BIMK.DBF");
        !path.empty()) {
        OldTable bimk;
        xbase::OpenMode ro;
        ro.readOnly = true;
        if (s = bimk.t.Open(path, ro); !xbase::Done(s)) return refused(bimk.t, s);
        // ESC_SPCL refers to a category by its place in ESC_SEQ order, not by ESC_SEQ itself: rows
        // with 10, 20 and 30 become categories 1, 2 and 3.
        std::vector<std::pair<long, uint32_t>> seq;
        for (uint32_t r = 1; r <= bimk.t.PhysicalCount(); ++r)
            if (xbase::Done(bimk.t.Go(r)) && !bimk.t.Deleted())
                seq.emplace_back(long(bimk.t.GetInteger("ESC_SEQ")), r);
        std::stable_sort(seq.begin(), seq.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        if (!CreateTableFromDef(newFolder.string(), "EjBIMK", FoxDriver,
                                TableDefinition(TableId::Bimok), true, why))
            return false;
        xbase::Table out;
        xbase::OpenMode ex;
        // Zap needs the table opened exclusively, as is usual for xBase tables.
        ex.exclusive = true;
        if (s = out.Open(FindFileNoCase(newFolder.string(), "EjBIMK.DBF"), ex); !xbase::Done(s))
            return refused(out, s);
        // created with the default rows: emptied
        if (s = out.Zap(); !xbase::Done(s)) return refused(out, s);
        for (const auto& [n, r] : seq) {
            if (s = bimk.t.Go(r); !xbase::Done(s)) return refused(bimk.t, s);
            const std::string name = Text(bimk.t, "BIM_BIMOK");
            const std::string lme = Trim(bimk.t.GetString("BIM_LME"));
            // Collected in the order the rows are written, so entry n - 1 is the nth row of
            // EjBIMK.
            categories.push_back(name);
            if (s = out.Append(); !xbase::Done(s)) return refused(out, s);
            RowPuts put;
            put(out.PutString("F_BIMOK", name));
            put(out.PutString("F_BMNAME", Text(bimk.t, "BIM_DES")));
            // "1" and "2" have their own letter; any other value, a blank included, falls to the
            // third.
            put(out.PutString("F_BMDEF", lme == "1" ? "재" : lme == "2" ? "노" : "경"));
            if (s = put.Commit(out); !xbase::Done(s)) return refused(out, s);
        }
        if (s = out.Close(); s != xbase::Status::Ok) return refused(out, s);
        // One number past the last row stands for "X": with three rows, SPC_BIMOK 4 gives "X" and
        // 5 gives a blank category.
        categories.push_back("X");
    }
    // Category by lump-sum code, gathered while ESC_SPCL is read and used twice afterwards: for
    // the three closing rows and for the sweep over the resource tables.
    std::map<std::string, std::string> remembered;
    if (!CreateTableFromDef(newFolder.string(), "EjSpcl", FoxDriver,
                            TableDefinition(TableId::SpecialCode), true, why))
        return false;
    xbase::Table out;
    xbase::OpenMode ex;
    ex.exclusive = true;
    if (s = out.Open(FindFileNoCase(newFolder.string(), "EjSpcl.DBF"), ex); !xbase::Done(s))
        return refused(out, s);
    if (s = out.Zap(); !xbase::Done(s)) return refused(out, s);
    // Adds one row to EjSpcl. It shares s with the code around it and answers false through
    // refused, so a caller can return at once with the reason already set.
    auto append = [&](const std::string& code, const std::string& des, const std::string& cat) {
        if (s = out.Append(); !xbase::Done(s)) return refused(out, s);
        RowPuts put;
        put(out.PutString("F_CODE", code));
        put(out.PutString("F_DES", des));
        put(out.PutString("F_INT1", cat));
        if (s = put.Commit(out); !xbase::Done(s)) return refused(out, s);
        return true;
    };
    if (const std::string path = FindFileNoCase(oldFolder.string(), "ESC_SPCL.DBF");
        !path.empty()) {
        xbase::Table spcl;
        xbase::OpenMode ro;
        ro.readOnly = true;
        if (s = spcl.Open(path, ro); !xbase::Done(s)) return refused(spcl, s);
        // These codes are not written where they are found. Those without "~~" get their rows
        // after the loop; those with it apply to a whole resource table through fill.
        static const std::set<std::string> lumpSums = {"L~~.LA", "M~~.MA", "G~~.LA", "G~~.MA",
                                                       "G~~.EQ", "G.MA",   "G.LA",   "G.EQ"};
        for (uint32_t r = 1; r <= spcl.PhysicalCount(); ++r) {
            if (s = spcl.Go(r); !xbase::Done(s)) return refused(spcl, s);
            if (spcl.Deleted()) continue;
            const long n = long(spcl.GetInteger("SPC_BIMOK"));
            // A row numbered 0 is left out entirely, so a lump-sum code with 0 is not remembered
            // either.
            if (n == 0) continue;
            const std::string code = Trim(spcl.GetString("SPC_VYN"));
            // Numbers count from 1. One outside the list, or any number when ESC_BIMK was absent,
            // gives a blank category.
            const std::string cat =
                n >= 1 && size_t(n) <= categories.size() ? Trim(categories[size_t(n - 1)]) : "";
            if (lumpSums.count(code))
                remembered[code] = cat;
            else if (!code.empty() && !append(code, Text(spcl, "SPC_DES"), cat))
                return false;
        }
    }
    // Written in each case, with a blank category where the old table gave none.
    for (const char* g : {"G.MA", "G.LA", "G.EQ"})
        if (!append(g, "LumpSum 비목", remembered.count(g) ? remembered[g] : "")) return false;
    if (s = out.Close(); s != xbase::Status::Ok) return refused(out, s);
    // Categories of every labour, material and expense row.
    auto fill = [&](const char* file, std::vector<std::pair<const char*, const char*>> fields) {
        xbase::Table t;
        const std::string path = FindFileNoCase(newFolder.string(), file);
        bool any = false;
        for (const auto& [code, field] : fields)
            any = any || remembered.count(code);
        // Nothing remembered for this table, or no such table: the rows stay as they are, and that
        // counts as success.
        if (!any || path.empty()) return true;
        if (s = t.Open(path); !xbase::Done(s)) return refused(t, s);
        for (uint32_t r = 1; r <= t.PhysicalCount(); ++r) {
            if (s = t.Go(r); !xbase::Done(s)) return refused(t, s);
            RowPuts put;
            for (const auto& [code, field] : fields)
                if (remembered.count(code)) put(t.PutString(field, remembered[code]));
            if (s = put.Commit(t); !xbase::Done(s)) return refused(t, s);
        }
        if (s = t.Close(); s != xbase::Status::Ok) return refused(t, s);
        return true;
    };
    // The chain stops at the first refusal, so why still names the table that failed.
    return fill("LCODE.DBF", {{"L~~.LA", "F_INT1"}}) && fill("MCODE.DBF", {{"M~~.MA", "F_INT1"}}) &&
           fill("GCODE.DBF", {{"G~~.LA", "F_INT1"}, {"G~~.MA", "F_INT2"}, {"G~~.EQ", "F_INT3"}});
}

// Converts the project in place and returns true when the new set stands in the folder and the
// registration gave no error. Failures show their message here. The code may be blank; then no
// register row is made.
bool ConvertOldProject(const std::string& version, const std::string& code,
                       const fs::path& folderIn, const OldConvertOptions& options) {
    const fs::path folder = folderIn;
    // Lets the caller break off at a named step ("routing", "esc", "commit") to exercise the
    // failure path; without the hook nothing changes.
    auto failing = [&](const char* step) { return options.failAt && options.failAt(step); };
    Progress progress(options.showProgress);
    progress.Start(2, "데이타변환");
    progress.Step("데이타 크기를 체크하고 있습니다.");
    // A conversion killed while it replaced the tables is undone first.
    if (!PutBackSetAside(folder, folder / kMovedAsideFolder)) {
        progress.End();
        ShowMessage(MsgKind::Error,
                    "데이타 변환에 실패하였습니다.\r" + PathText(folder / kMovedAsideFolder),
                    "오류");
        return false;
    }
    const bool v3 = version == "3";
    std::vector<std::string> required = {"FILE1.DBF", "FILE2.DBF", "MCODE.DBF", "LCODE.DBF",
                                         "ECODE.DBF"};
    // The memo file differs by version: .FPT for "3", .DBT otherwise. Only FILE1 and FILE2 are
    // required to have one.
    required.push_back(v3 ? "FILE1.FPT" : "FILE1.DBT");
    required.push_back(v3 ? "FILE2.FPT" : "FILE2.DBT");
    for (const std::string& f : required)
        if (FindFileNoCase(folder.string(), f).empty()) {
            progress.End();
            ShowMessage(MsgKind::Error,
                        std::string(v3 ? "VYN 3.xx" : "VYN 2.xx") +
                            "의 데이타가 불충분 하므로 \rVYN 4.xx로의 변환이 불가능 합니다.",
                        "오류");
            return false;
        }
    const std::string mem = FindFileNoCase(folder.string(), "XINFO.MEM");
    std::string acoste = mem.empty() ? "" : Trim(ReadMemFileVar(mem, "XM7_ACOSTE"));
    // Used later as the last digit of the amount fields: "2" reads F_MA2, F_LA2 and F_EQ2. A
    // missing or other value means "1".
    if (acoste != "1" && acoste != "2" && acoste != "3") acoste = "1";

    const fs::path build = folder / kConvertBuildFolder;
    LockedDir held; // the build folder, this run's for its life
    std::error_code ec;
    // `why`: the file and the reason of a refused read or write, when known.
    auto failed = [&](const std::string& why = {}) {
        std::error_code e;
        if (!held.Path().empty()) fs::remove_all(build, e);
        progress.End();
        ShowMessage(MsgKind::Error,
                    "데이타 변환에 실패하였습니다." + (why.empty() ? why : "\r" + why), "오류");
        return false;
    };
    OldTable file1, file2, mcode, lcode, ecode;
    // FILE1 alone is sorted by F_SEQ as well, since its rows are the lines within a list.
    if (!OpenOld(file2, folder, "FILE2", false) || !OpenOld(file1, folder, "FILE1", true) ||
        !OpenOld(mcode, folder, "MCODE", false) || !OpenOld(lcode, folder, "LCODE", false) ||
        !OpenOld(ecode, folder, "ECODE", false))
        return failed();
    // True when the first list row in key order is a bill row with F_TF "A". It steers the whole
    // conversion: lists outside the bill go to the E tables and the resource rows go to TblJlme.
    bool equip = false;
    if (!file2.order.empty() && xbase::Done(file2.t.Go(file2.order.front())))
        equip =
            IsBillCode(Trim(file2.t.GetString("F_CODE"))) && Trim(file2.t.GetString("F_TF")) == "A";

    std::string why; // the first failure: its file and reason
    // What a killed conversion left goes; a live one's stays (and this one
    // fails).
    held = LockedDir::MakeNamedAnew(build);
    if (held.Path().empty())
        return failed(PathText(build) + "\r" + std::generic_category().message(errno));
    if (!CreateProjectTables(build.string(), FoxDriver, &why)) return failed(why);
    // Indexed by the project table numbers, and held exclusively until they are closed together
    // after the last row.
    std::array<std::unique_ptr<xbase::Area>, ProjTableCount> dest;
    for (int i = 0; i < ProjTableCount; ++i) {
        dest[size_t(i)] = std::make_unique<xbase::Area>();
        xbase::OpenMode ex;
        ex.exclusive = true;
        if (!xbase::Done(
                dest[size_t(i)]->Open(FindFileNoCase(build.string(), ProjectTableFileName(i)), ex)))
            return failed();
    }
    auto table = [&](int index) -> xbase::Table& { return dest[size_t(index)]->table(); };

    // Detail lines by their list code, in key order.
    std::map<std::string, std::vector<uint32_t>> lines;
    for (uint32_t r : file1.order)
        if (xbase::Done(file1.t.Go(r))) lines[Trim(file1.t.GetString("F_CODE"))].push_back(r);

    progress.Start(int(file2.order.size()) + 1, "데이타변환");
    bool ok = true;
    xbase::Status st = xbase::Status::Ok;
    // Records the reason and clears ok. The caller still has to leave its own loop.
    auto refused = [&](const xbase::Table& t) {
        why = EngineFaultText(t, st);
        ok = false;
    };
    for (uint32_t r : file2.order) {
        progress.Step(" 내역서/일위대가/중기사용료를 변환하고 있습니다.");
        if (st = file2.t.Go(r); !xbase::Done(st)) {
            refused(file2.t);
            break;
        }
        xbase::Table& src = file2.t;
        const std::string oldCode = Trim(src.GetString("F_CODE"));
        const bool bill = IsBillCode(oldCode);
        // Bill lists go to the N tables. Other lists go to the H tables, or in an equip project to
        // the E tables, where the first letter of the code becomes "E" and the rest is kept.
        const bool toEquip = !bill && equip;
        const int listIdx = bill ? TblNCode2 : toEquip ? TblECode2 : TblHCode2;
        const int lineIdx = bill ? TblNCode1 : toEquip ? TblECode1 : TblHCode1;
        const std::string newCode = toEquip ? "E" + oldCode.substr(1) : oldCode;
        xbase::Table& list = table(listIdx);
        if (st = list.Append(); !xbase::Done(st)) {
            refused(list);
            break;
        }
        RowPuts put;
        CopyNamed(list, src,
                  {"F_QQTY", "F_QUNIT", "F_TF", "F_TFNO", "F_TFNOS", "F_MA", "F_LA", "F_EQ",
                   "F_AUTO", "F_CALC", "F_PROJ", "F_INT1"});
        put(list.PutString("F_CODE", newCode));
        PutDesSize(put, list, src);
        // Replaces the F_TF that CopyNamed has just brought over, so it must come after it.
        if (!bill && equip) put(list.PutString("F_TF", "J"));
        put(list.WriteMemo("F_MEMO", OldMemo(src, "F_MEMO")));
        if (st = put.Commit(list); !xbase::Done(st)) {
            refused(list);
            break;
        }
        xbase::Table& detail = table(lineIdx);
        // Looked up by the old code, which the detail rows still carry; the new code is written to
        // each row below. A list without lines gives an empty set and the loop does nothing.
        for (uint32_t lr : lines[oldCode]) {
            xbase::Table& l = file1.t;
            if (st = l.Go(lr); !xbase::Done(st)) {
                refused(l);
                break;
            }
            const std::string child = Trim(l.GetString("F_CODE1"));
            // A child code starting with L, M, G or F keeps its letter. Any other names a list
            // that moves to the E tables, so it must be renamed in the same way or the line would
            // point to nothing: H012 becomes E012.
            const bool ref = equip && !bill && !child.empty() &&
                             std::string_view("LMGF").find(child[0]) == std::string_view::npos;
            if (st = detail.Append(); !xbase::Done(st)) {
                refused(detail);
                break;
            }
            CopyNamed(detail, l,
                      {"F_SEQ", "F_SOS", "F_QUNIT", "F_QMOD", "F_QQTY", "F_QINC", "F_TUNIT",
                       "F_TMOD", "F_TQTY", "F_QVAL", "F_FORM", "F_INT1", "F_MA", "F_LA", "F_EQ",
                       "F_MA0", "F_LA0", "F_EQ0"});
            put(detail.PutString("F_CODE", newCode));
            put(detail.PutString("F_CODE1", ref ? "E" + child.substr(1) : child));
            PutDesSize(put, detail, l);
            // These fixed values override the unit and quantities copied from the old line, so
            // they have to follow CopyNamed.
            if (ref) {
                put(detail.PutString("F_TUNIT", "H"));
                for (const char* f : {"F_TMOD", "F_TQTY", "F_QVAL"})
                    put(detail.PutString(f, "1"));
            }
            put(detail.WriteMemo("F_MEMO", OldMemo(l, "F_MEMO")));
            if (st = put.Commit(detail); !xbase::Done(st)) {
                refused(detail);
                break;
            }
        }
        // A break in the line loop leaves just that loop; this test ends the list loop as well.
        if (!ok) break;
    }
    if (!ok || failing("routing")) return failed(why);

    // Materials, labour, expenses and equipment; a refused read or write
    // fails the conversion.
    const bool ordinary3 = v3 && !equip;
    // The walk shared by the three resource tables. It takes the rows whose code begins with
    // letter, writes the common fields, and leaves the rest to fill, which runs before the commit
    // so that the row is written once. In an equip project index is ignored and all three kinds go
    // into TblJlme.
    auto resourceRows =
        [&](OldTable& old, char letter, int index, const char* message,
            const std::function<void(RowPuts&, xbase::Table&, xbase::Table&)>& fill) {
            progress.Start(int(old.order.size()), "데이타변환");
            for (uint32_t r : old.order) {
                progress.Step(message);
                if (st = old.t.Go(r); !xbase::Done(st)) {
                    refused(old.t);
                    return false;
                }
                const std::string c = Trim(old.t.GetString("F_CODE"));
                // Rows with another letter are passed over; the E rows of ECODE get their own pass
                // later.
                if (c.empty() || c[0] != letter) continue;
                xbase::Table& d = table(equip ? TblJlme : index);
                if (st = d.Append(); !xbase::Done(st)) {
                    refused(d);
                    return false;
                }
                RowPuts put;
                put(d.PutString("F_CODE", c));
                PutDesSize(put, d, old.t);
                CopyNamed(d, old.t, {"F_QUNIT"});
                fill(put, d, old.t);
                if (st = put.Commit(d); !xbase::Done(st)) {
                    refused(d);
                    return false;
                }
            }
            return true;
        };
    ok = resourceRows(mcode, 'M', TblMCode, " 자재를 변환하고 있습니다.",
                      [&](RowPuts& put, xbase::Table& d, xbase::Table& s) {
                          CopyNamed(d, s, {"F_MA1", "F_MA2", "F_MA3", "F_INT1"});
                          if (!ordinary3) return;
                          CopyNamed(d, s,
                                    {"F_CODE1", "F_CODE2", "F_PGJY", "F_CS01", "F_CS02", "F_CS03",
                                     "F_CS04", "F_CS05", "F_CSJY", "F_INT2", "F_INT3", "F_INT4"});
                          for (int n = 1; n <= 5; ++n) {
                              const std::string k = std::to_string(n);
                              std::string page, book;
                              // The book reference is kept where the amount with the same number
                              // is not zero and the old page can be decoded; otherwise both fields
                              // are blanked. For n = 3, F_CS03 decides about F_ID03 and F_PG03.
                              if (s.GetDouble(("F_CS0" + k).c_str()) != 0 &&
                                  DecodeOldBookRef(s, "F_PG0" + k, page, book)) {
                                  put(d.PutString("F_ID0" + k, book));
                                  put(d.PutString("F_PG0" + k, page));
                              } else {
                                  put(d.PutString("F_ID0" + k, ""));
                                  put(d.PutString("F_PG0" + k, ""));
                              }
                          }
                      });
    // The leading ok skips the remaining tables after a refusal, so the first reason is the one
    // shown.
    ok = ok && resourceRows(lcode, 'L', TblLCode, " 노임을 변환하고 있습니다.",
                            [&](RowPuts&, xbase::Table& d, xbase::Table& s) {
                                CopyNamed(d, s, {"F_LA1", "F_LA2", "F_LA3", "F_INT1"});
                                if (ordinary3) CopyNamed(d, s, {"F_CODE1", "F_CODE2"});
                            });
    ok =
        ok && resourceRows(ecode, 'G', TblGCode, " 경비를 변환하고 있습니다.",
                           [&](RowPuts&, xbase::Table& d, xbase::Table& s) {
                               // An equip project takes the F_EQ amounts alone; otherwise each of
                               // the three sets brings material, labour and expense amounts.
                               if (equip) {
                                   CopyNamed(d, s, {"F_EQ1", "F_EQ2", "F_EQ3", "F_INT1"});
                                   return;
                               }
                               CopyNamed(d, s,
                                         {"F_MA1", "F_LA1", "F_EQ1", "F_MA2", "F_LA2", "F_EQ2",
                                          "F_MA3", "F_LA3", "F_EQ3", "F_INT1", "F_INT2", "F_INT3"});
                               if (v3) CopyNamed(d, s, {"F_CODE1", "F_CODE2"});
                           });
    if (ok) {
        // Codes already in the E list table. In an equip project the rows that came from FILE2 are
        // there, and they take precedence over an ECODE row of the same code.
        std::set<std::string> written;
        xbase::Table& e2 = table(TblECode2);
        for (uint32_t r = 1; ok && r <= e2.PhysicalCount(); ++r)
            if (st = e2.Go(r); xbase::Done(st))
                written.insert(Trim(e2.GetString("F_CODE")));
            else
                refused(e2);
        for (uint32_t r : ecode.order) {
            if (!ok) break;
            if (st = ecode.t.Go(r); !xbase::Done(st)) {
                refused(ecode.t);
                break;
            }
            xbase::Table& s = ecode.t;
            const std::string c = Trim(s.GetString("F_CODE"));
            // insert reports false for a code already present, which skips both codes taken from
            // FILE2 and repeats within ECODE.
            if (c.empty() || c[0] != 'E' || !written.insert(c).second) continue;
            if (st = e2.Append(); !xbase::Done(st)) {
                refused(e2);
                break;
            }
            RowPuts put;
            put(e2.PutString("F_CODE", c));
            PutDesSize(put, e2, s);
            put(e2.PutDouble("F_QQTY", 1));
            CopyNamed(e2, s, {"F_QUNIT"});
            put(e2.PutString("F_TF", "J"));
            // The amounts come from the set chosen by acoste: with "3", F_MA is filled from F_MA3,
            // F_LA from F_LA3 and F_EQ from F_EQ3.
            for (const char* f : {"F_MA", "F_LA", "F_EQ"})
                put(e2.PutDouble(f, s.GetDouble(std::string(f) + acoste)));
            put(e2.PutString("F_AUTO", "N"));
            if (st = put.Commit(e2); !xbase::Done(st)) refused(e2);
        }
    }
    if (!ok) return failed(why);
    // The tables were opened exclusively and must be released before the project object below
    // opens the same files. A close that fails counts as a failed conversion, since rows may not
    // have reached the disk.
    for (auto& a : dest)
        if (st = a->Close(); !xbase::Done(st)) return failed(EngineFaultText(a->table(), st));

    // The project's variables and equipment-cost basis, then the categories.
    {
        TProjInfo converted;
        converted.SetProjPath(build.string());
        converted.Open(true);
        why = MoveJungVarsToSanVar(converted, equip, true);
        // Closed before why is examined, so that neither the clean-up after a failure nor the
        // later swap meets open tables.
        converted.Open(false);
        if (!why.empty()) return failed(why);
    }
    // Both tables belong to the set about to be placed, so their presence is checked on disk.
    if (FindFileNoCase(build.string(), "SANVAR.DBF").empty() ||
        FindFileNoCase(build.string(), "JUNG.DBF").empty())
        return failed();
    if (failing("esc") || !ConvertEscTables(folder, build, &why)) return failed(why);
    // ESC_F1/ESC_F2 are carried unchanged: they stay where they are.
    for (const char* name : {"ESC_F1.DBF", "ESC_F1.FPT", "ESC_F2.DBF", "ESC_F2.FPT"})
        fs::remove(build / name, ec);

    // The old files are about to be moved, and Windows can refuse that while they are open.
    for (OldTable* old : {&file1, &file2, &mcode, &lcode, &ecode})
        xbase::Ignore(old->t.Close()); // opened read-only: nothing to write out
    // The point of change: up to here the old tables have only been read.
    if (failing("commit") || !CommitNewSet(build, folder)) return failed();
    // The result is not examined, as a leftover build folder does not undo a finished conversion;
    // the next run makes the folder anew.
    fs::remove_all(build, ec);
    // PROJINFO.INI from XINFO.MEM (the extraction reads it into its row),
    // and the register row when a code was given.
    if (why = RegisterOldProject(code, folder, "3"); !why.empty()) {
        progress.End();
        ShowMessage(MsgKind::Error, "데이타 변환에 실패하였습니다.\r" + why, "오류");
        return false;
    }
    progress.End();
    return true;
}

} // namespace vyn
