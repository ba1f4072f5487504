/*
 * Turns rows of the project register into display texts and judges each project's folder on disk.
 * A row first gets the texts of an unregistered code, then the register's current row is written
 * over them, so the seek or step must come before the filling. The single read and the read of the
 * whole register share that filling and differ in the folder resolver they pass: the whole read
 * remembers parent folders, so projects below one parent do not each cost a search. Naming a
 * file's kind and listing a folder work without the register.
 */
#include "projects/projinforow.h"

#include <algorithm>
#include <functional>
#include <map>
#include <system_error>
#include <unordered_set>

#include "core/catalog.h"
#include "core/memorefs.h"
#include "core/projservices.h"
#include "core/utils.h"
#include "core/variant.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/paths.h"
#include "xbase/table.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {
std::string InBrackets(const std::string& s) {
    return "(" + s + ")";
}
} // namespace

namespace {

// The texts of a code without a register row, set in place.
void SetEmptyInfoRow(ProjectInfoRow& r, const std::string& code) {
    r.code = Trim(code);
    // Stays for every class but 1, since FillInfoRow replaces it only there.
    r.kind = "일  반";
    r.acostMa = r.acostLa = r.acostEq = r.prcDec = r.cstDec = r.mokDec = "(0)";
    r.totAdj = r.status = "()";
    r.noRec = r.noJun = r.noMa = r.noLa = r.noEq = "0";
    r.lastDate = "..";
    r.indexAdjusted = "N";
}

// A stored folder resolved: its native path, and whether the resolving
// found it missing already (no need to look again).
struct ResolvedFolder {
    std::string native;
    bool missing = false;
};
using FolderResolver = std::function<ResolvedFolder(const std::string& stored)>;

// The texts of the register's current row.
void FillInfoRow(xbase::Table& t, ProjectInfoRow& r, const FolderResolver& resolve) {
    r.registered = true;
    auto num = [&](const char* f) { return std::to_string(t.GetInteger(f)); };
    const std::string loc = t.GetString("F_LOC");
    const ResolvedFolder resolved = resolve(loc);
    const std::string& native = resolved.native;
    r.folder = fs::path(native);
    // A location that resolves to nothing is still shown, as the text stored in the register.
    r.path = native.empty() ? Trim(loc) : PathText(r.folder);
    r.des = TrimRight(CutBytes(t.GetString("F_DES"), 40));
    r.company = TrimRight(t.GetString("F_COMNAME"));
    if (t.GetInteger("F_Class") == 1) r.kind = "조달청(토목과) 설계서 납품용";
    const std::string madb = TrimRight(t.GetString("F_MADB1"));
    const int64_t mode = t.GetInteger("F_MADBDB");
    if (!madb.empty() && (mode == 1 || mode == 2))
        r.material = madb + (mode == 1 ? ",물가지대비" : ",지역대비");
    // The comma is always put in, so two blank parts leave just "," and count as no labour base,
    // while "A" with a blank second part shows as "A,".
    const std::string la = TrimRight(t.GetString("F_LADB1")) + "," + t.GetString("F_LADB2");
    r.labour = Trim(la) == "," ? std::string() : TrimRight(la);
    r.acostMa = InBrackets(num("F_ACOSTMA"));
    r.acostLa = InBrackets(num("F_ACOSTLA"));
    r.acostEq = InBrackets(num("F_ACOSTEQ"));
    r.prcDec = InBrackets(num("F_PRCDEC"));
    r.cstDec = InBrackets(num("F_CSTDEC"));
    // The digits for mokDec are kept in F_USERCNT; the printed sheet reads its ( 계 ) digits from
    // the same field.
    r.mokDec = InBrackets(num("F_USERCNT"));
    r.totAdj = InBrackets(Trim(t.GetString("F_TOTADJ")));
    r.status = InBrackets(Trim(t.GetString("F_STATUS")));
    r.noRec = num("F_NOREC");
    r.noJun = num("F_NOJUN");
    r.noMa = num("F_NOMA");
    r.noLa = num("F_NOLA");
    r.noEq = num("F_NOEQ");
    const std::string d = Trim(t.GetString("F_LASTD"));
    // "20240315" becomes "2024.03.15"; a text of any other length shows as "..".
    r.lastDate =
        d.size() == 8 ? d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2) : "..";
    ReadMemoQuiet(t, "F_MEMO", r.memo);
    // A folder the resolver already found missing gets its state without another look at the disk,
    // and indexAdjusted keeps its "N".
    if (resolved.missing) {
        r.state = DirMissing;
    } else if (!native.empty()) {
        r.state = ProjectDirState(native);
        if (r.state != DirMissing && !FindFileNoCase(native, "EjBIMK.DBF").empty())
            r.indexAdjusted = "Y";
    }
}

} // namespace

ProjectInfoRow ReadProjectInfoRow(TVynTable& reg, const std::string& codeIn) {
    ProjectInfoRow r;
    SetEmptyInfoRow(r, codeIn);
    if (!reg.Active() || r.code.empty()) return r;
    // The seek below goes by code, so the code order must be set first; the register is left in
    // that order.
    reg.SetOrder(1);
    if (SeekExact(reg, PadRight(Variant(r.code), CodeWidth)))
        FillInfoRow(reg.Data(), r,
                    [](const std::string& loc) { return ResolvedFolder{NormalizePath(loc)}; });
    return r;
}

namespace {

// ASCII letters folded to capitals, as names match in a folder.
std::string FoldedName(std::string_view name) {
    std::string f(name);
    // Bytes of UTF-8 characters beyond ASCII lie outside a to z, so Korean names pass unchanged.
    for (char& c : f)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return f;
}

// A parent folder of project folders: its native path and the names in it
// (folded), listed once; `listed` is false when it could not be read,
// `missing` true when that was because it is not there (no folder below it
// is either).
struct ParentFolder {
    std::string native;
    std::unordered_set<std::string> names;
    bool listed = false;
    bool missing = false;
};

ParentFolder ListParent(std::string native) {
    ParentFolder p{std::move(native), {}, false, false};
    if (p.native.empty()) return p;
    std::error_code ec;
    fs::directory_iterator it(p.native, ec), end;
    // Taken before the loop, because each increment overwrites ec.
    p.missing = ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
    for (; !ec && it != end; it.increment(ec))
        p.names.insert(FoldedName(it->path().filename().string()));
    // A listing broken off by an error does not count as listed: a name absent from it proves
    // nothing, and such projects are looked up one by one.
    p.listed = !ec;
    return p;
}

} // namespace

std::vector<ProjectInfoRow> ReadAllProjectInfoRows(TVynTable& reg) {
    std::vector<ProjectInfoRow> rows;
    if (!reg.Active()) return rows;
    // Projects mostly share a parent folder: it is resolved and listed once,
    // and each project's own folder below it. A folder not in the listing
    // (or below a parent that is not there) is missing without a look of its
    // own; one in it is resolved as ever.
    std::map<std::string, ParentFolder> parents;
    auto resolve = [&](const std::string& stored) -> ResolvedFolder {
        // CP949 never uses the backslash byte as the second half of a character, so a search by
        // bytes cannot split a Korean name.
        const std::string loc = ReplaceAll(Trim(stored), "\\\\", "\\");
        const size_t cut = loc.find_last_of('\\');
        // Without both a parent and a name the whole text is resolved by itself. "D:\WORK\PROJ1"
        // splits into "D:\WORK" and "PROJ1", while a location ending in a backslash does not
        // split.
        if (cut == std::string::npos || cut == 0 || cut + 1 >= loc.size())
            return {NormalizePath(loc)};
        const std::string parentStored = loc.substr(0, cut);
        auto it = parents.find(parentStored);
        if (it == parents.end())
            it = parents.emplace(parentStored, ListParent(NormalizePath(parentStored))).first;
        const ParentFolder& parent = it->second;
        if (parent.native.empty()) return {};
        const std::string name = loc.substr(cut + 1);
        // Only a plain name can be judged by the listing. "." and ".." exist but are never listed,
        // and a colon, slash or NUL makes the text more than one name; the length 3 keeps the NUL
        // in the searched set.
        if ((parent.listed || parent.missing) && name != "." && name != ".." &&
            name.find_first_of(std::string_view(":/\0", 3)) == std::string::npos) {
            // The listing holds UTF-8 names, so the stored CP949 name is converted first; one that
            // cannot be converted goes on to JoinPath.
            const auto utf8 = Cp949ToUtf8(name, Unmappable::Reject);
            if (utf8 && (parent.missing || !parent.names.contains(FoldedName(utf8.text))))
                return {(fs::path(parent.native) / utf8.text).string(), true};
        }
        const PathResult own = JoinPath(fs::path(parent.native), name);
        if (!own) return {};
        return {own.path.string(), !own.exists};
    };
    // The physical count includes deleted rows, so it is an upper bound and the vector does not
    // regrow during the walk.
    rows.reserve(reg.Data().PhysicalCount());
    reg.SetOrder(1);
    for (reg.GoTop(); !reg.Eof(); reg.Skip()) {
        if (reg.Data().Deleted()) continue;
        ProjectInfoRow& r = rows.emplace_back();
        SetEmptyInfoRow(r, reg.Data().GetString("F_CODE"));
        FillInfoRow(reg.Data(), r, resolve);
    }
    return rows;
}

// An unknown state reads as a missing folder here; the list print has its own wording, where it
// reads as unusable.
const char* FolderStateText(int state) {
    switch (state) {
    case DirComplete:
        return "사 용 가 능";
    case DirArchived:
        return "압 축 보 관";
    case DirUnusable:
        return "사 용 불 가";
    default:
        return "장 소 없 음";
    }
}

std::string HangMokCheck(const std::string& fileName) {
    const std::string n = UpperAscii(fileName);
    if (n == "VYN4.ZIP" || n == "VYN3.LZH") return "프로젝트 압축화일";
    if (n == "MCODE.DBF") return "자재";
    if (n == "LCODE.DBF") return "노임";
    if (n == "GCODE.DBF") return "경비";
    if (n == "NCODE1.DBF" || n == "NCODE2.DBF") return "내역서";
    if (n == "HCODE1.DBF" || n == "HCODE2.DBF") return "일위대가";
    if (n == "ECODE1.DBF" || n == "ECODE2.DBF") return "중기사용료";
    if (n == "QCODE.DBF") return "수량산출";
    // Tested last and by ending alone, so a memo file of any name matches; the length test keeps
    // the subtraction from wrapping on names shorter than 4.
    if (n.size() >= 4 && n.substr(n.size() - 4) == ".FPT") return "산출근거";
    return {};
}

std::vector<FolderFile> ListFolderFiles(const fs::path& folder) {
    std::vector<FolderFile> out;
    std::error_code ec;
    // increment(ec) resets ec before the condition reads it, so an error on one entry does not end
    // the listing; a folder that cannot be opened gives an empty list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        FolderFile f;
        f.name = Utf8ToCp949(it->path().filename().string()).text;
        f.size = it->file_size(ec);
        f.kind = HangMokCheck(f.name);
        out.push_back(std::move(f));
    }
    // The directory's own order is unspecified. Names compare by their CP949 bytes, so capitals
    // come before small letters.
    std::sort(out.begin(), out.end(),
              [](const FolderFile& a, const FolderFile& b) { return a.name < b.name; });
    return out;
}

} // namespace vyn
