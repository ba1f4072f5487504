#pragma once
// TFm_JLmeSubWin ("끌어오기"): pulls equipment base-data rows of one kind
// from another open project into the project whose window opened it. The
// source project's table gets the kind's filter while it is shown and loses
// it when another source is chosen and on every way out.

#include <QDialog>

#include <array>
#include <memory>
#include <string>

#include "core/projservices.h"
#include "resources/jlmecodes.h"

class QLabel;
class QMenu;
class QToolButton;

namespace vyn {

class TProjInfo;
class TVQ_DBGrid;
class TVynTableSource;

class TFm_JLmeSubWin : public QDialog {
    Q_OBJECT
public:
    explicit TFm_JLmeSubWin(QWidget* parent = nullptr);
    ~TFm_JLmeSubWin() override;

    // False with "데이타를 불러올 프로젝트가 없습니다." when fewer than two
    // projects are open, false when the target is not open.
    bool InitPullJLme(const std::string& targetCode, const std::string& kind);
    // Makes the slot (1..7) the source.
    void SetProj(int slot);
    void MoveSource(char dir); // Tab '+', Shift+Tab '-'

    // Selection gestures on a grid row (0-based, as the source sees it).
    void ToggleRow(int row);
    void ShiftClickRow(int row);
    void SelectAll();
    void CopyUpdate(); // F10
    void FindCode();   // F4

    int SourceSlot() const { return source_; }
    int TargetSlot() const { return target_; }
    const KeyList& Selected() const { return selected_; }
    const std::string& Anchor() const { return anchor_; }
    TVQ_DBGrid* Grid() const { return grid_; }
    QLabel* SlotButton(int slot) const { return slots_.at(size_t(slot - 1)); }

    std::array<QLabel*, 7> slots_{};
    QToolButton* C_Sbt_Copy = nullptr;
    QToolButton* C_Sbt_Find = nullptr;
    QToolButton* C_Sbt_Exit = nullptr;
    QMenu* C_Pmn_Main = nullptr;

protected:
    void done(int result) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TProjInfo* Source() const;
    TProjInfo* Target() const;
    void ClearSourceFilter();
    void PaintSlots();
    void Toggle(const std::string& code);
    void Repaint();
    bool GridKey(QKeyEvent* e);

    JLmeKind kind_ = JLmeKind::Expense;
    std::string targetCode_;
    int target_ = 0, source_ = 0;
    KeyList selected_;
    std::string anchor_;
    TVQ_DBGrid* grid_ = nullptr;
    std::unique_ptr<TVynTableSource> data_;
    int pressed_ = 0;
};

// Prepares and shows the pull window; true when it was shown.
bool OpenJLmePull(const std::string& targetCode, JLmeKind kind, QWidget* parent);

} // namespace vyn
