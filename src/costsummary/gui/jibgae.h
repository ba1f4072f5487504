#pragma once
// TFM_JibGae: the modal window "총괄집계장" in which the estimator edits the
// cost summary sheet of the current project. It hosts one TJibPanel, carries
// the tool strip, the pop-up menu, the input line with the */S choice and
// the memo strip, and starts the two automatic builders through their port.

#include <QDialog>

#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QToolButton;
class QWidget;

namespace vyn {

class TJibPanel;
class TLineDraw;
class TMemoEditor;
class TProjInfo;

class TFM_JibGae : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 60158;
    explicit TFM_JibGae(QWidget* parent = nullptr);
    ~TFM_JibGae() override;

    // The bill panel's current row: its code is the item the builder works on.
    void SetJibCallInfo(const std::string& code, bool listRow = true);
    // Binds the window to the project and makes sure the first rows exist;
    // false when a table file is missing (the caller closes the window).
    bool InitJibTables(TProjInfo& project);
    // Creates the panel and opens the sheet (done on showing).
    void FormShow();

    TJibPanel* Panel() const { return panel_; }
    // The line-drawing component attached to the panel's memo editor.
    TLineDraw* LineDrawer() const { return lineDraw_; }

    // ---- components ----
    QWidget* C_Pnl_Menu = nullptr;
    QToolButton *C_Sbt_Close = nullptr, *C_Sbt_Add = nullptr, *C_Sbt_Del = nullptr,
                *C_Sbt_Mod = nullptr, *C_Sbt_MoveRow = nullptr, *C_Sbt_MoveCol = nullptr,
                *C_SpB_ReFresh = nullptr, *C_Sbt_Calc = nullptr, *C_Sbt_Seq = nullptr,
                *SpeedButton2 = nullptr, *SpeedButton1 = nullptr;
    QWidget* C_Pnl_Top = nullptr;
    QLabel* C_Pnl_DspCode = nullptr;
    QLabel* C_Pnl_Dsp = nullptr;
    QLineEdit* C_Edt_Input = nullptr;
    QWidget* C_Pnl_Gita = nullptr;
    QComboBox* C_Cmb_Sos = nullptr;
    QWidget* C_Pnl_Sanedit = nullptr;
    QToolButton *C_Sbt_SanExit = nullptr, *C_Sbt_SanPrint = nullptr, *C_Sbt_SanSave = nullptr,
                *C_Sbt_SanFind = nullptr, *C_Sbt_SanDraw = nullptr, *C_Sbt_SanText = nullptr,
                *C_Sbt_SanCalc = nullptr, *C_Sbt_SanCodeCall = nullptr,
                *C_Sbt_SanChgScreen = nullptr;
    QLabel* C_Pnl_SanCode = nullptr;
    QLabel* C_Pnl_SanDes = nullptr;
    QWidget* C_Pnl_Panel = nullptr;
    QMenu* C_Pmn_Main = nullptr;
    QAction *C_Pmi_Add = nullptr, *C_Pmi_Mod = nullptr, *C_Pmi_Del = nullptr,
            *C_Pmi_SanEdit = nullptr, *C_Pmi_Movecol = nullptr, *C_Pmi_Refresh = nullptr,
            *C_Pmi_Close = nullptr;

    // ---- handlers ----
    void ModeChg(bool rowSelect, bool editing, int selectCount);
    void SelectCol(int col, int row, bool editing);
    void TopEdit(int col, int row, const std::string& text, bool editing);
    void SanEnter(bool entered, const std::string& code, const std::string& line);
    void CommitSos();
    void ToggleMoveDirection();
    void DrawCh(bool draw);   // the memo editor's draw mode changed
    void Button1Click();      // the current automatic builder
    void SpeedButton1Click(); // the older builder

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Build();
    void AttachLineDraw();
    // The panel's memo editor while the panel is shown; nullptr otherwise.
    TMemoEditor* MemoEditor() const;
    TLineDraw* lineDraw_ = nullptr;
    TProjInfo* project_ = nullptr;
    TJibPanel* panel_ = nullptr;
    std::string callCode_;
    bool callList_ = false;
    bool inputActive_ = false;
    int sosCol_ = 0, sosRow_ = 0;
};

// The sheet from the bill list item `code` of the project: the window shown
// modally when the sheet's tables are there.
void OpenCostSummary(TProjInfo& project, const std::string& code);

// Fills the seams the sheet serves: the item engine's Seq renumbering of the
// sheet, and the builders' calls of the main window (its quiet bill
// calculation and its refresh).
void InstallCostSummary(std::function<bool()> calcBillForSummary,
                        std::function<void()> refreshMain);

} // namespace vyn
