/*
 * Turns a typed code into the job and record key to go to, and cuts a history entry into its
 * columns. CodeChanged picks the list row from the code's first letter and switches the Seq edit;
 * Confirm or ConfirmFromList then makes the answer from the selected row and the typed text. The
 * selected index stays inside the current list throughout, so the lookups need no range check.
 */
#include "panellayer/gotojob.h"

#include "core/codescheme.h"
#include "core/utils.h"
#include "platform/cp949.h"

#include <charconv>
#include <cstdio>

namespace vyn {

bool HistoryDone = false;
std::string HistoryEntry;
bool SelectJobDone = false;
int SelectJobJob = 0;
std::string SelectJobKey;
int SelectJobSeq = -1;

namespace {

// A start past the end gives an empty string instead of the exception substr would throw, so a
// short history entry has empty last fields.
std::string Part(std::string_view s, std::size_t from, std::size_t count) {
    if (from >= s.size()) return {};
    return std::string(s.substr(from, count));
}

const std::vector<GotoJobRow>& FullRows() {
    static const std::vector<GotoJobRow> rows = {
        {"내 역 서", 0, true},     {"일위대가", 1, true},     {"중기사용료(E)", 2, true},
        {"자    재(M)", 3, false}, {"노    임(L)", 4, false}, {"경    비(G)", 5, false},
        {"수량산출(Q)", 6, false}, {"공    식(F)", 9, false},
    };
    return rows;
}

const std::vector<GotoJobRow>& EquipmentRows() {
    static const std::vector<GotoJobRow> rows = {
        {"중기사용료(E)", 2, true}, {"자    재(M)", 3, false}, {"노    임(L)", 4, false},
        {"경    비(G)", 5, false},  {"공    식(F)", 9, false},
    };
    return rows;
}

// from_chars takes no leading plus sign, hence the skip. The number must use up the trimmed text:
// " 12 " gives 12, while "12a", a lone "+" and a value too large for long give false.
bool ParseWholeNumber(std::string_view text, long* value) {
    std::string t = Trim(std::string(text));
    if (t.empty()) return false;
    const char* first = t.data();
    const char* last = t.data() + t.size();
    if (*first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, *value);
    return ec == std::errc() && end == last;
}

} // namespace

HistoryRow SplitHistoryEntry(std::string_view entry) {
    return {Part(entry, 5, 1), Part(entry, 6, 12), Part(entry, 18, 5),
            Part(entry, 23, std::string_view::npos)};
}

// Code "a12" with Seq 7 gives "A12", nine blanks and "    7", 17 bytes in all.
std::string DetailLineKey(std::string_view code, long seq) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%5ld", seq);
    return PadBytes(UpperAscii(code), 12) + buf;
}

void SelectJobModel::InitJobList(bool equipmentOnly) {
    equipmentOnly_ = equipmentOnly;
    rows_ = equipmentOnly ? EquipmentRows() : FullRows();
    selected_ = 0;
}

void SelectJobModel::Select(int row) {
    if (row >= 0 && row < static_cast<int>(rows_.size())) selected_ = row;
}

bool SelectJobModel::SelectedIsSeqRow() const {
    return rows_[selected_].seqRow;
}

int SelectJobModel::SelectedJob() const {
    return rows_[selected_].job;
}

void SelectJobModel::SelectJob(int job) {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].job == job) {
            selected_ = static_cast<int>(i);
            return;
        }
}

// Seq starts off and comes back on at the end, for bill and unit-price codes in the full list.
// "q1" moves the full list to job 6; the equipment list has no such row and keeps its selection.
void SelectJobModel::CodeChanged(std::string_view code) {
    seqEnabled_ = false;
    std::string t = UpperAscii(Trim(std::string(code)));
    if (t.empty()) return;
    switch (t[0]) {
    case 'F':
        SelectJob(9);
        return;
    case 'M':
        SelectJob(3);
        return;
    case 'L':
        SelectJob(4);
        return;
    case 'G':
        SelectJob(5);
        return;
    case 'E':
        SelectJob(2);
        return;
    case 'Q':
        if (!equipmentOnly_) SelectJob(6);
        return;
    default:
        break;
    }
    if (equipmentOnly_) return;
    if (BillCodeLetters.find(t[0]) != std::string_view::npos) {
        SelectJob(0);
    } else {
        SelectJob(1);
    }
    seqEnabled_ = true;
}

void SelectJobModel::Next() {
    selected_ = (selected_ + 1) % static_cast<int>(rows_.size());
}

void SelectJobModel::Previous() {
    int n = static_cast<int>(rows_.size());
    // Adding n - 1 keeps the left side of % from going negative: row 0 of 8 gives (0 + 7) % 8 = 7.
    selected_ = (selected_ + n - 1) % n;
}

// On false, job and key are left untouched. A blank Seq gives the upper-case code alone, without
// the padding of a detail key.
bool SelectJobModel::Confirm(std::string_view code, std::string_view seqText, int* job,
                             std::string* key) const {
    std::string upper = UpperAscii(std::string(code));
    if (!Trim(std::string(seqText)).empty()) {
        long seq = 0;
        if (!ParseWholeNumber(seqText, &seq)) return false;
        *job = SelectedJob();
        *key = DetailLineKey(upper, seq);
        return true;
    }
    *job = SelectedJob();
    *key = upper;
    return true;
}

void SelectJobModel::ConfirmFromList(std::string_view code, int* job, std::string* key) const {
    *job = SelectedJob();
    *key = UpperAscii(std::string(code));
}

} // namespace vyn
