#pragma once
// TSanPanel: the calculation-basis memo editor under the bill panel (and
// the cost summary). It implements the bill panel's memo-editor seam and
// the main window's memo-editor bar; RegisterSanPanel sets the bill panel's
// maker.

#include <QPointer>
#include <QWidget>

#include "boq/saneditor.h"
#include "panellayer/workpanel.h"
#include "quantity/sanmemo.h"

class QAction;
class QDialog;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QSplitter;

namespace vyn {

class TLineDraw;
class TStsPanel;

// What sets an editor kind apart from the calculation-basis editor: the
// take-off editor keeps trailing blanks, has no code query and its own tags.
struct SanVariant {
    bool keepTrailingBlanks = false;
    bool codeQuery = true; // the F2 code query and its menu item
    bool userFont = true;  // SanFont.INI (else 굴림체 10)
    bool stripType = true; // the status strip's PanelType on entering
    int stripMode = 1;     // its PanelMode
    const char* resultTag = "SG";
    const char16_t* codeCallCaption = u"보조화면 호출";
    int loadFileKey = 0; // the key of "파일불러오기" besides Ctrl (0: F5)
};

class TSanPanel : public QWidget, public TSanEditor, public TMemoEditor {
    Q_OBJECT
public:
    explicit TSanPanel(QWidget* parent = nullptr) : TSanPanel(parent, SanVariant{}) {}
    ~TSanPanel() override;

    // ---- the bill panel's seam ----
    QWidget* Widget() override { return this; }
    QWidget* MemoEdit() override;
    void SetProject(TProjInfo* project) override { row_.project = project; }
    void LoadMemo(int tableIndex, TProjInfo* project, int codeClass, uint32_t recNo) override;
    void InsertReference(const MemoReferenceSource& source) override;
    void InsertSpecialChar() override;
    void ToggleAllScreen() override;
    bool MemoHasFocus() const override;
    void FocusMemo() override;

    // ---- the memo-editor bar ----
    QWidget* XC_Red_Memo() override;
    void SetDrawMode() override;
    void SetTextMode() override;
    void ExitEdit() override;
    void PrintMemo() override;
    void SaveMemo() override;
    void FindText() override;
    void CalcMemo() override;
    void CodeCall() override;
    void QueryCodeAtCursor() override;
    void SaveToTextFile() override;
    void LoadFromTextFile() override;
    void ChangeScreen() override { ToggleAllScreen(); }

    // ---- more ----
    virtual bool WriteMemo();
    void FindNext(const QString& text);
    void InsertPickedReference(const SubWinPick& pick);
    void ChooseSanFontNow();
    void IndentLines();
    void UnindentLines();
    void DeleteCurrentLine();
    void ShowErrorPane();
    void CloseErrorPane();
    void ToggleErrorWindow();
    void ErrorListDblClick(int index);
    bool ErrorPaneShown() const { return errList_ != nullptr; }
    bool ErrorPaneSeparate() const { return errWindow_ != nullptr; }
    QListWidget* XC_Lst_Err() const { return errList_; }
    QWidget* ErrorWindow() const { return errWindow_; }
    TStsPanel* Xpnl_Sts() const { return sts_; }
    QMenu* PopupMenu() const { return menu_; }
    bool XIs_Modify() const { return isModify_; }
    void SetXIs_Modify(bool on);
    bool FullScreen() const { return fullScreen_; }
    bool DrawModeOn() const;
    const SanMemoRow& Row() const { return row_; }
    // The memo text as CP949 with CR LF line ends.
    std::string MemoText() const;
    void SetMemoText(const std::string& cp949);
    // The line-draw component bound to this memo (the main window's, else
    // one of the editor's own).
    TLineDraw* LineDraw();

    std::function<void(bool)> OnChangeModify;
    // The active calculation-basis editor (the last entered).
    static TSanPanel* Active();

protected:
    TSanPanel(QWidget* parent, const SanVariant& variant);
    bool eventFilter(QObject* o, QEvent* e) override;
    // The header of the printed dump.
    virtual std::string DumpHeader() const;
    // Puts back the row's values taken before the first calculation: empty
    // when they stand again, otherwise the file that failed and the reason.
    [[nodiscard]] virtual std::string RestoreValues();
    // RestoreValues, a refusal told.
    void PutBackValues();
    void ReloadStored();
    void InsertText(const std::string& cp949);
    bool Encodable(std::string& out) const;
    // The auxiliary window at the loaded row (tag, caller mode); false when
    // it is missing (the not-ready notice), open already or did not run.
    bool RunSubWin(const std::string& tag, int mode, SubWinPick& pick);
    // The error pane with these texts (opened when closed).
    void ShowErrors(const std::vector<std::string>& texts);

    QPlainTextEdit* memo_;
    SanMemoRow row_;
    RowSnapshot before_;

private:
    void BuildMenu();
    void ShowCaret();
    void LeaveMemo();
    void FocusChanged(QWidget* old, QWidget* now);
    void AfterLeave(bool fullScreenOff);
    bool HandleKey(QKeyEvent* k);
    void Indent(bool in);
    void CloseFind();

    SanVariant variant_;
    TStsPanel* sts_;
    QSplitter* split_;
    QMenu* menu_ = nullptr;
    QAction* allScreenItem_ = nullptr;
    QListWidget* errList_ = nullptr;
    QWidget* errWindow_ = nullptr;
    QPointer<QDialog> find_;
    QLineEdit* findEdit_ = nullptr;
    TLineDraw* ownDraw_ = nullptr;
    bool isModify_ = false;
    bool fullScreen_ = false;
    bool leaving_ = false;
    bool entered_ = false;
};

// Sets the bill panel's memo-editor maker to TSanPanel.
void RegisterSanPanel();

// The font choice of the calculation-basis editor.
void ChooseSanFont(TSanPanel* editor);

} // namespace vyn
