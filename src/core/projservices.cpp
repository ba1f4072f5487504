#include "core/projservices.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/catalog.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "xbase/area.h"
#include "xbase/settings.h"
#include "xbase/table.h"

namespace vyn {

namespace fs = std::filesystem;

std::vector<std::string> RecentList;

// ---- seeking ----

bool SeekSoft(TVynTable& table, std::string_view key) {
    xbase::EngineSettings().softSeek = true;
    return table.Active() && table.Engine().SeekSoft(key);
}

bool SeekExact(TVynTable& table, std::string_view key) {
    xbase::EngineSettings().softSeek = false;
    return table.Active() && table.Engine().SeekExact(key);
}

// ---- sorted key lists ----

namespace {

bool LessNoCase(const std::string& a, const std::string& b) {
    return UpperAscii(a) < UpperAscii(b);
}

void MakeSorted(KeyList& list) {
    if (!list.sorted) std::stable_sort(list.items.begin(), list.items.end(), LessNoCase);
    list.sorted = true;
}

// Position of the key in a sorted list, or npos.
size_t Locate(const KeyList& list, const std::string& key) {
    auto it = std::lower_bound(list.items.begin(), list.items.end(), key, LessNoCase);
    if (it != list.items.end() && EqualsNoCase(*it, key)) return size_t(it - list.items.begin());
    return std::string::npos;
}

} // namespace

void ListEdit(KeyList& list, std::string_view operation, const std::string& key,
              const std::string& value) {
    const std::string op = UpperAscii(operation);
    if (op != "ADD" && op != "DEL" && op != "MOD") return;
    MakeSorted(list);
    const size_t at = Locate(list, key);
    if (op == "ADD") {
        if (at == std::string::npos)
            list.items.insert(
                std::upper_bound(list.items.begin(), list.items.end(), key, LessNoCase), key);
    } else if (op == "DEL") {
        if (at != std::string::npos) list.items.erase(list.items.begin() + long(at));
    } else if (at != std::string::npos) {
        list.sorted = false;
        list.items[at] = value;
    }
}

bool ListContains(KeyList& list, const std::string& key) {
    const bool was = list.sorted;
    MakeSorted(list);
    const bool found = Locate(list, key) != std::string::npos;
    list.sorted = was;
    return found;
}

// ---- count notices ----

void ShowDeleteCount(int deleted) {
    if (deleted <= 1) return;
    ShowMessage(MsgKind::Information, "총 " + std::to_string(deleted) + "개 삭제되었습니다.");
    if (deleted > 9)
        ShowMessage(MsgKind::Warning, "삭제 건수가 많다면 처리속도와 인덱스화일의 안정성을 \r"
                                      "위하여 [Packing/Reindex]를 실행하십시오.");
}

std::string ShowCopyUpdateCount(int copied, int updated, bool copyMode) {
    if (updated == 0)
        return copyMode ? "총 " + std::to_string(copied) + "개 복사되었습니다."
                        : std::string("총 0개 갱신되었습니다.");
    if (copied == 0) return "총 " + std::to_string(updated) + "개 갱신되었습니다.";
    return "총  갱신:" + std::to_string(updated) + "개, 복사:" + std::to_string(copied) +
           "개 되었습니다.";
}

// ---- project folders ----

namespace {

// Folder: a native folder (text) or its listing.
template <typename Folder> bool HasFile(const Folder& folder, const char* name) {
    return !FindFileNoCase(folder, name).empty();
}

template <typename Folder>
bool HasAll(const Folder& folder, std::initializer_list<const char*> names) {
    return std::all_of(names.begin(), names.end(),
                       [&](const char* n) { return HasFile(folder, n); });
}

template <typename Folder> bool HasAllProjectTables(const Folder& folder) {
    for (int i = 0; i < ProjTableCount; ++i)
        if (FindFileNoCase(folder, ProjectTableFileName(i)).empty()) return false;
    return true;
}

template <typename Folder> int TablesOrArchiveState(const Folder& folder) {
    if (HasAllProjectTables(folder)) return DirComplete;
    if (HasAll(folder, {"VYN4.ZIP"}) || HasAll(folder, {"VYN3.LZH"}) ||
        HasAll(folder, {"VYN-C.LZH"}))
        return DirArchived;
    return DirUnusable;
}

bool FolderExists(const std::string& folder) {
    std::error_code ec;
    return !IsBlank(folder) && fs::is_directory(fs::path(Trim(folder)), ec);
}

} // namespace

bool ProjectFolderExists(const std::string& folder) {
    return FolderExists(folder);
}

int ProjectDirState(const std::string& folderIn) {
    if (!FolderExists(folderIn)) return DirMissing;
    return TablesOrArchiveState(Trim(folderIn));
}

int ProjectDirState(const FolderListing& listed) {
    if (!listed.Listed()) return ProjectDirState(listed.Folder().string());
    return TablesOrArchiveState(listed);
}

int ProjectStateOfCode(TVynTable& reg, const std::string& code) {
    if (IsBlank(code) || !reg.Active()) return DirNotInRegister;
    reg.SetOrder(1);
    if (!SeekExact(reg, PadRight(Variant(code), CodeWidth))) return DirNotInRegister;
    return ProjectDirState(NormalizePath(reg.Data().GetString("F_LOC")));
}

std::string ProjectTablesVersion(const std::string& folderIn) {
    // A table we cannot read is taken as current: opening the project then
    // reports that its tables are in use rather than asking to convert.
    std::string path = FindFileNoCase(Trim(folderIn), "NCODE1.DBF");
    std::vector<xbase::FieldInfo> fields;
    if (!xbase::Done(xbase::ReadTableFields(path, fields))) return "4";
    const xbase::FieldInfo* f = xbase::FindField(fields, "F_CODE");
    return f && f->width == CodeWidth ? "4" : "4O";
}

std::string ProjectDataVersion(const std::string& folderIn) {
    const std::string folder = Trim(folderIn);
    if (HasAllProjectTables(folder)) return ProjectTablesVersion(folder);
    if (HasFile(folder, "VYN4.ZIP")) return "4A";
    if (HasAll(folder, {"File1.DBF", "File2.DBF", "MCode.DBF", "LCode.DBF", "ECode.DBF",
                        "FILE1.FPT", "FILE2.FPT"}))
        return "3";
    if (HasFile(folder, "VYN3.LZH")) return "3A";
    if (HasAll(folder, {"File1.DBF", "File2.DBF", "MCode.DBF", "LCode.DBF", "ECode.DBF",
                        "FILE1.DBT", "FILE2.DBT"}))
        return "2";
    if (HasFile(folder, "VYN-C.LZH")) return "2A";
    return "0";
}

std::string NormalizePath(std::string_view stored) {
    const std::string text = Trim(stored);
    // Network paths are not followed.
    if (text.empty() || text.starts_with("\\\\") || text.starts_with("//")) return {};
    // Doubled separators read as one; the path layer takes "." as the
    // program folder and resolves each part without regard to case.
    std::string once;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            once += '\\';
            ++i;
            continue;
        }
        once += text[i];
    }
    PathResult r = ResolveStoredPath(once);
    if (!r) return {};
    std::string native = r.path.string();
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    return native;
}

// ---- recent positions ----

std::string RecentEntryText(int codeClass, int slot, int row, const std::string& code, int seq,
                            const std::string& text) {
    std::string e = FitBytes(std::to_string(row), 4);
    e += char('0' + std::clamp(codeClass, 0, 9));
    e += char('0' + std::clamp(slot, 0, 9));
    e += FitBytes(code, CodeWidth);
    e += seq == 0 ? std::string(SeqWidth, ' ') : FitBytes(std::to_string(seq), SeqWidth);
    e += ' ';
    e += text;
    e += ' ';
    return e;
}

void AddRecentEntry(int codeClass, int slot, int row, const std::string& code, int seq,
                    const std::string& text) {
    std::string entry = RecentEntryText(codeClass, slot, row, code, seq, text);
    const std::string id = entry.substr(4, 17);
    auto same = std::find_if(RecentList.begin(), RecentList.end(), [&](const std::string& e) {
        return e.size() >= 21 && e.compare(4, 17, id) == 0;
    });
    if (same != RecentList.end()) RecentList.erase(same);
    RecentList.push_back(std::move(entry));
    while (RecentList.size() > RecentListMax)
        RecentList.erase(RecentList.begin());
}

// ---- slots ----

int FindOpenProject(const std::string& code) {
    const std::string want = UpperAscii(Trim(code));
    for (int i = 1; i <= ProjSlotCount; ++i) {
        const TProjInfo* p = ProjSlot(i);
        if (p && UpperAscii(Trim(p->Code)) == want) return i;
    }
    return 0;
}

int FirstFreeProjectSlot() {
    for (int i = 1; i <= ProjSlotCount; ++i) {
        const TProjInfo* p = ProjSlot(i);
        if (!p || IsBlank(p->Code)) return i - 1;
    }
    return ProjSlotCount;
}

// ---- units ----

std::string GetUnitGroupUnit(TVynTable& groups, const std::string& unit) {
    std::string key = ",";
    key += UpperAscii(RemoveSpaces(unit));
    key += ',';
    if (key == ",,") return unit;
    if (!groups.Active() && !groups.OpenTable(groups.DatabaseName(), groups.TableName(), "CDX"))
        return unit;
    for (bool ok = groups.GoTop(); ok && !groups.Eof(); ok = groups.Skip(1)) {
        if (groups.Data().GetString("F_GROUP").find(key) != std::string::npos)
            return groups.Data().GetString("F_QUNIT");
    }
    return unit;
}

namespace {

// Seeks a unit as the whole key of the table's order.
bool SeekUnit(TVynTable& conv, const std::string& unit) {
    int f = conv.Data().FieldIndex("F_SUNIT");
    size_t width = f >= 0 ? conv.Data().Field(f).width : unit.size();
    return SeekExact(conv, FitBytes(TrimRight(unit), width));
}

bool SameUnit(const std::string& a, const std::string& b) {
    return TrimRight(a) == TrimRight(b);
}

} // namespace

double GetUnitConvFactor(TVynTable& conv, std::string& unit, const std::string& source,
                         const std::string& other) {
    if (!conv.Active()) return 1;
    for (const std::string* from : {&other, &source}) {
        if (from == &other && IsBlank(other)) continue;
        if (SeekUnit(conv, *from) && SameUnit(conv.Data().GetString("F_TUNIT"), unit)) {
            unit = conv.Data().GetString("F_SUNIT");
            return conv.Data().GetDouble("F_TMOD");
        }
    }
    return 1;
}

} // namespace vyn
