#pragma once
// The resource pick list of the auxiliary window (materials, labour,
// expenses, take-offs, formulas and equipment-basis rows) as the container
// reaches it. The pick list registers its maker here (InstallAuxWindows);
// without one the container shows the bill tree and a resource job says
// "자원 목록: 준비 중인 기능입니다." in the status bar.

#include <functional>
#include <string>

#include "auxwindows/sublmelist.h"
#include "auxwindows/subwinrules.h"

class QWidget;

namespace vyn {

class TProjInfo;

class TSubPickList {
public:
    virtual ~TSubPickList() = default;
    virtual QWidget* Widget() = 0;
    virtual void SetXA_Vyn(TProjInfo* project) = 0;
    // Lists the job (M, L, G, Q or F) of the project at StartKey.
    virtual void OpenJob(int job) = 0;
    virtual void GotoKey(const std::string& key, int row) = 0;
    virtual void ScrollByKey(const std::string& word) = 0;
    virtual bool RowSelect() const = 0;
    // The row under the cursor, its table positioned on it.
    virtual PickRow CurrentPickRow() = 0;
    // The rows and the table behind them (the window's row strip).
    virtual TSubLmeList& List() = 0;
    virtual void EmptyRows() = 0;
    virtual void PanelHiding() = 0;
    // Commands of the container.
    virtual void AddRecord() = 0;
    virtual void FindCode() = 0;
    virtual void SelectByCondition() = 0;
    virtual void ShowMemo() = 0;
    virtual void DbCall() = 0;
    virtual void MoveProject(const std::string& dir) = 0;
    virtual void SelectJob() = 0;

    std::string StartKey;
    std::function<void(int nClass, int col, int row)> OnSelectCol;
    std::function<void(int slot, int job)> OnPanelEnter;
    std::function<void(int slot, int job, const std::string& key, int row)> OnHistory;
    std::function<bool(int key, int modifiers)> OnShortcut;
};

// parent: the container; rows: the data rows its grid shows.
using SubPickListMaker = std::function<TSubPickList*(QWidget* parent, int rows)>;
// Installs the maker and returns the one replaced.
SubPickListMaker SetSubPickListMaker(SubPickListMaker maker);
const SubPickListMaker& CurrentSubPickListMaker();
inline constexpr const char* SubPickListCaption = "자원 목록";

} // namespace vyn
