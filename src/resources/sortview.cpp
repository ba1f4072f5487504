/*
 * Builds a sorted, filterable view over a private copy of one project table. InitSort must run
 * first: it removes old work files, copies the table and fills info_. SetTable then opens the copy
 * and builds the index tags that info_ calls for. After that SelectOrder and SelectSubset change
 * the tag and the filter, while Rows and CurrentCode read the result. The two selections are list
 * positions that also pick the tag and the filter, so lists, tags and filters must keep the same
 * order.
 */
#include "resources/sortview.h"

#include <filesystem>
#include <system_error>

#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "xbase/table.h"

namespace vyn {

// The position of an entry in orders is its tag number less one, and its position in subsets is
// the index into the filters of ApplySubset. An unknown class leaves info untouched.
bool SortClassOf(int codeClass, SortClassInfo& info) {
    const std::vector<std::string> plain = {"코 드", "명 칭"};
    const std::vector<std::string> all = {"전 체"};
    switch (codeClass) {
    case ClassN:
        info = {TblNCode2, "내역서 정렬", plain, all, false};
        return true;
    case ClassH:
        info = {TblHCode2,
                "일위대가 정렬",
                {"코 드", "명 칭", "번 호"},
                {"전 체", "호 표", "산 근", "별 표"},
                true};
        return true;
    case ClassE:
        info = {TblECode2, "중기사용료 정렬", {"코 드", "명 칭", "번 호"}, all, true};
        return true;
    case ClassM:
        info = {TblMCode, "자재 정렬", plain, all, false};
        return true;
    case ClassL:
        info = {TblLCode, "노임 정렬", plain, all, false};
        return true;
    case ClassG:
        info = {TblGCode, "경비 정렬", plain, all, false};
        return true;
    case ClassQ:
        info = {TblQCode, "수량산출 정렬", plain, all, false};
        return true;
    default:
        return false;
    }
}

// For class H with number 12 and second number 3, "A" gives "N.12/#.3", "F" gives "#.3" and other
// values give "N.12". An "A" row without the first number gives "/#.3". The tf argument is
// compared as it stands, so the caller trims it.
std::string SortNoText(int codeClass, const std::string& tf, const std::string& tfno,
                       const std::string& tfnos) {
    const std::string no = Trim(tfno);
    const std::string nos = Trim(tfnos);
    if (codeClass != ClassH) return "N." + no;
    if (tf == "A") {
        std::string r = no.empty() ? "" : "N." + no;
        if (!nos.empty()) r += "/#." + nos;
        return r;
    }
    if (tf == "F") return "#." + nos;
    return "N." + no;
}

bool SortView::InitSort(TProjInfo& project, int codeClass) {
    project_ = &project;
    class_ = codeClass;
    // The view may still have the work file open from an earlier sort, which would get in the way
    // of deleting it.
    table_.Close();
    const std::filesystem::path work = WorkDir();
    std::error_code ec;
    std::filesystem::create_directories(work, ec);
    // The DBF goes first: if it is in use the function returns before the index file of that other
    // view is touched.
    for (const char* name : {SortWorkDbf, SortWorkCdx}) {
        const std::string found = FindFileNoCase(work.string(), name);
        if (found.empty()) continue;
        bool inUse = false;
        // Compares pointers, not text, which works because the loop takes its names from the same
        // constants.
        if (name == SortWorkDbf) {
            // A work table another view (or program) holds is not pulled from under it.
            xbase::Table probe;
            inUse = probe.Open(found, {.exclusive = true}) == xbase::Status::InUse;
        }
        if (inUse || !std::filesystem::remove(found, ec)) {
            ShowMessage(MsgKind::Warning,
                        "정렬 작업화일(" + std::string(name) +
                            ")을 지울 수 없습니다.\n다른 정렬보기가 사용하고 있습니다.");
            return false;
        }
    }
    if (!SortClassOf(codeClass, info_)) return true;
    TVynTable& source = project.Table(info_.table);
    const std::string from = source.Path();
    // Stays false both for a source that is not open and for a failed copy, so the two share one
    // message.
    bool copied = false;
    if (source.Active()) {
        source.SetOrder(0);
        copied = CopyFileByStream(from, (work / SortWorkDbf).string());
        source.SetOrder(1);
    }
    if (!copied) {
        ShowMessage(MsgKind::Warning, "정렬 작업화일을 만들 수 없습니다.");
        return false;
    }
    return true;
}

bool SortView::SetTable() {
    const std::string work = WorkDir().string();
    table_.Close();
    // Must be set before OpenTable, as it governs how the file is opened.
    table_.SetExclusive(true);
    if (!table_.OpenTable(work, "TblSort.Dbf", "CDX")) {
        ShowMessage(MsgKind::Warning, "정렬 작업화일을 열 수 없습니다." + OpenFaultLine(table_));
        return false;
    }
    // The creation order matters: CODE, DES and NO become tags 1, 2 and 3, which ApplyOrder
    // selects by number.
    bool ok =
        CreateIndexTag(table_, "CODE", "F_CODE") > 0 && CreateIndexTag(table_, "DES", "F_DES") > 0;
    if (ok && info_.numbered)
        ok = CreateIndexTag(table_, "NO", class_ == ClassH ? "F_TFNO+F_TFNOS" : "F_TFNO") > 0;
    if (!ok) {
        // A closed table makes the later calls do nothing instead of working with missing tags.
        table_.Close();
        ShowMessage(MsgKind::Warning, "정렬 작업화일을 열 수 없습니다.");
        return false;
    }
    order_ = 0;
    subset_ = 0;
    ApplyOrder();
    ApplySubset();
    return true;
}

void SortView::ApplyOrder() {
    if (table_.Active()) {
        // Item 0 selects tag 1, since order 0 would mean no index at all.
        table_.SetOrder(order_ + 1);
        table_.GoTop();
    }
}

void SortView::ApplySubset() {
    if (!table_.Active()) return;
    // Entry 1 keeps rows that are neither "F" nor "A", entry 2 the "F" rows and entry 3 the "A"
    // rows. Entry 0 just holds the place, as subset 0 clears the filter.
    static const char* const filters[] = {"", R"((F_TF<>"F").and.(F_TF<>"A"))", R"(F_TF="F")",
                                          R"(F_TF="A")"};
    if (subset_ <= 0 || subset_ > 3)
        table_.Engine().ClearFilter();
    else
        // One of the fixed expressions above, which the engine reads.
        xbase::Ignore(table_.Engine().SetFilter(filters[subset_]));
    // Setting a filter does not move the record pointer, which may stand on a row that is now
    // hidden.
    table_.GoTop();
}

// Sets the subset directly instead of calling SelectSubset, so the two never call each other. A
// caller should read Subset() again afterwards, and Order() after SelectSubset, since either call
// can change the other choice.
void SortView::SelectOrder(int item) {
    order_ = item;
    if (class_ == ClassH && item == 2 && subset_ == 0) {
        subset_ = 1;
        ApplySubset();
    }
    ApplyOrder();
}

void SortView::SelectSubset(int item) {
    if (class_ == ClassH && item == 0 && order_ == 2) {
        order_ = 0;
        ApplyOrder();
    }
    subset_ = item;
    ApplySubset();
}

std::string SortView::CurrentCode() {
    if (!table_.Active() || table_.Eof()) return {};
    return Trim(table_.Data().GetString("F_CODE"));
}

std::vector<std::vector<std::string>> SortView::Rows() {
    std::vector<std::vector<std::string>> rows;
    if (!table_.Active()) return rows;
    // The walk moves the record pointer, so the place is kept and restored at the end; otherwise
    // CurrentCode would answer empty after each listing.
    const uint32_t rec = table_.RecNo();
    for (table_.GoTop(); !table_.Eof(); table_.Skip()) {
        const xbase::Table& t = table_.Data();
        std::vector<std::string> r = {TrimRight(t.GetString("F_CODE"))};
        if (info_.numbered)
            r.push_back(SortNoText(class_, Trim(t.GetString("F_TF")), t.GetString("F_TFNO"),
                                   t.GetString("F_TFNOS")));
        r.push_back(TrimRight(t.GetString("F_DES")));
        r.push_back(TrimRight(t.GetString("F_SIZE")));
        rows.push_back(std::move(r));
    }
    if (rec) table_.Go(rec);
    return rows;
}

} // namespace vyn
