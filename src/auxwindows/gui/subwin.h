#pragma once
// TFM_SubWin ("보조화면 호출"): the auxiliary window. It shows one open
// project — the caller's or any other of the seven slots — in its container
// (bill tree or resource pick list), modal or modeless and on top by the
// caller mode (auxwindows/subwinrules.h), and hands a picked key back to
// the panel that opened it. One window exists at a time (SubWinExists).

#include <QDialog>

#include <array>
#include <functional>
#include <string>

#include "auxwindows/subwinrules.h"

class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace vyn {

class TSubVynPanel;

class TFM_SubWin : public QDialog {
    Q_OBJECT
public:
    explicit TFM_SubWin(QWidget* parent = nullptr);
    ~TFM_SubWin() override;

    // Binds the window to its caller; false when no slot holds the project
    // (the caller then closes the window unseen).
    bool InitSubWin(const std::string& project, const std::string& startKey, const std::string& tag,
                    int mode, int job);
    void SetJobByCode(const std::string& key);
    // Up, Down, PgUp, PgDn, Enter, Esc, F4, F6 and Insert handed over by the
    // caller's cell editor or a panel.
    // Enter or a double-click on the pick list of a window that takes no
    // pick (opened by a panel itself, not for a cell or a memo): the status
    // line says how rows are taken from here instead.
    void SayNoPick();
    void ForwardKey(int key, Qt::KeyboardModifiers mods);
    // Enter from the caller's cell editor with the text typed there: the
    // pick when the row holds the typed code or the user moved to it
    // (EnterTakesRow); otherwise the window closes and the answer is false:
    // the caller takes what was typed.
    bool EnterFromCaller(const std::string& typed);
    // The window went where the typing sent it (or opened a job or project
    // at it): the user has not moved its cursor yet.
    void FollowedTyping();
    void DbCall();
    void RefreshCaller();
    void UpdateStatus();
    void SelectCol(int nClass, int col, int row);
    // The pick: the key of the current row to the caller, then close.
    void SubWinCopy();
    void PanelEnter(int slot, int job);
    void SetJob(int job);
    void SetColorProjBtn(int slot);
    void CloseWindow();

    // Set by the modeless callers after showing the window.
    std::function<void()> Refocus;
    std::function<void(const std::string& key)> KeyReceiver;

    TSubVynPanel* Container() const { return container_; }
    const std::string& StartKey() const { return startKey_; }

    // ---- components ----
    std::array<QLabel*, 7> C_Pnl_Sel{};
    QWidget* Panel5 = nullptr; // the project strip
    QToolButton *SpeedButton1 = nullptr, *C_Sbt_Filter = nullptr, *C_Sbt_Add = nullptr,
                *C_Sbt_AddIns = nullptr, *C_Sbt_Copy = nullptr, *C_Sbt_DbCall = nullptr,
                *C_Sbt_Jib = nullptr;
    QWidget *C_Pnl_Com = nullptr, *C_Pnl_Jung = nullptr;
    // C_SBt_NCode .. C_Sbt_FCode, then C_Sbt_JEcode .. C_Sbt_JFCode (SubJobButton order).
    std::array<QToolButton*, 13> JobButtons{};
    QWidget* panel1 = nullptr;
    QLabel* C_Pnl_Des = nullptr;
    QWidget *C_Pnl_Nae = nullptr, *C_Pnl_Lme = nullptr;
    QLabel *C_Lbl_Ma = nullptr, *C_Lbl_La = nullptr, *C_Lbl_Eq = nullptr, *C_Lbl_Tot = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    std::array<QLabel*, 12> LmeValues{}; // Ma1..3, La1..3, Eq1..3, Tot1..3
    std::array<QLabel*, 4> C_STB_STATUS{};

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void reject() override;

private:
    void Build();
    void FormShow();
    // The window no longer counts as open (before it is freed).
    void FormClose();
    // The row strip and code-system line of a pick-list row.
    void ListRowStrip(int row);
    int TreeRows() const;
    // The row under the cursor of the panel shown, with its slot and job.
    struct ShownRow {
        int slot = 0, job = 0;
        PickRow row;
        bool operator==(const ShownRow&) const = default;
    };
    ShownRow CurrentShownRow() const;

    TSubVynPanel* container_ = nullptr;
    std::string startKey_;
    bool shown_ = false;
    bool closing_ = false;
    bool formClosed_ = false;
    QPoint pressAt_;
    ShownRow followed_;        // where the window stood after the typing
    bool movedByUser_ = false; // the forwarded keys moved its cursor since
};

// The window that exists now, or nullptr.
TFM_SubWin* CurrentSubWin();

} // namespace vyn
