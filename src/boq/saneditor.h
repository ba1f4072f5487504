#pragma once
// The calculation-basis memo editor as the bill panel reaches it. The memo
// editor belongs to the take-off and memo subsystem, which implements this
// interface and registers its maker (SetSanEditorMaker in boq/gui); until it
// does, the panel's memo area stays empty and an edit request shows the
// not-ready notice. Tests use a fake.
//
// No Qt here: the editor's widget is only named.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace vyn {

class TProjInfo;

// What a drag from a work grid hands to the memo: the source project, the
// selected keys and the source table's file name.
struct MemoReferenceSource {
    TProjInfo* project = nullptr;
    std::vector<std::string> keys;
    std::string tableName;
};

class TSanEditor {
public:
    virtual ~TSanEditor() = default;
    // The editor's widget, placed in the panel's memo area. The panel owns
    // it through Qt; the editor lives as long as its widget (an
    // implementation is normally that widget itself).
    virtual QWidget* Widget() = 0;
    // The memo edit inside it (drops of grid rows land there).
    virtual QWidget* MemoEdit() = 0;
    virtual void SetProject(TProjInfo* project) = 0;
    // The memo of a row (table index, project, code class, record number);
    // record number 0 empties the editor.
    virtual void LoadMemo(int tableIndex, TProjInfo* project, int codeClass, uint32_t recNo) = 0;
    // Reference lines for the dragged rows into the memo.
    virtual void InsertReference(const MemoReferenceSource& source) = 0;
    virtual void InsertSpecialChar() = 0;
    virtual void ToggleAllScreen() = 0;
    virtual bool MemoHasFocus() const = 0;
    virtual void FocusMemo() = 0;

    // Events: unsaved changes appeared or were saved (modify), the memo got
    // the focus, full-screen on or off, the row's results were written, the
    // editor asks for a refresh.
    std::function<void(bool modify, bool focus)> OnSanModify;
    std::function<void()> OnSanEnter;
    std::function<void(bool all)> OnAllScreen;
    std::function<void()> OnChangeValue;
    std::function<void()> OnRefreshCall;
};

} // namespace vyn
