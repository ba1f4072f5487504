#pragma once
// The go-to dialog's list and its rules, and the recent-positions list, as
// data the dialogs show: nothing here has widgets. The dialogs themselves
// are in gui/gotojobdlg.h.

#include <string>
#include <string_view>
#include <vector>

namespace vyn {

// Results of the recent-positions dialog, read by the caller after it closes.
extern bool HistoryDone;
extern std::string HistoryEntry;

// Results of the go-to dialog.
extern bool SelectJobDone;
extern int SelectJobJob;
extern std::string SelectJobKey;
// The Seq a panel last went to through the dialog; -1 when none. Panels
// reset it when they are created.
extern int SelectJobSeq;

// One recent entry cut at its fixed places: slot (character 6), code
// (7–18), Seq (19–23) and the rest from character 24.
struct HistoryRow {
    std::string slot, code, seq, rest;
};
HistoryRow SplitHistoryEntry(std::string_view entry);

struct GotoJobRow {
    std::string_view caption; // CP949
    int job;
    bool seqRow; // bill, unit-price analysis and equipment cost take a Seq
};

// The go-to list in one of its two modes and what the typed code selects.
class SelectJobModel {
public:
    SelectJobModel() { InitJobList(false); }

    // Full list, or the shortened one the auxiliary window uses while it
    // shows equipment costs or their base data.
    void InitJobList(bool equipmentOnly);
    bool EquipmentOnly() const { return equipmentOnly_; }

    const std::vector<GotoJobRow>& Rows() const { return rows_; }
    int Selected() const { return selected_; }
    void Select(int row);
    bool SelectedIsSeqRow() const;
    int SelectedJob() const;

    bool SeqEnabled() const { return seqEnabled_; }
    void SetSeqEnabled(bool on) { seqEnabled_ = on; }

    // Every change of the code edit.
    void CodeChanged(std::string_view code);
    // Down and Up in the code edit: the next or previous row, wrapping.
    void Next();
    void Previous();

    // "확인": false when a Seq was typed that is no whole number (the dialog
    // stays open); otherwise the job and key of the answer.
    bool Confirm(std::string_view code, std::string_view seqText, int* job, std::string* key) const;
    // Enter or a double-click in the list: the Seq edit is not read.
    void ConfirmFromList(std::string_view code, int* job, std::string* key) const;

private:
    void SelectJob(int job);

    std::vector<GotoJobRow> rows_;
    bool equipmentOnly_ = false;
    int selected_ = 0;
    bool seqEnabled_ = false;
};

// The key of a detail line: the code in upper case padded to 12, the Seq
// right-aligned in 5.
std::string DetailLineKey(std::string_view code, long seq);

} // namespace vyn
