#pragma once
// TFM_JUNGLME ("중기사용료 기초자료"): the modal window over a project's
// equipment base data. Three tabs switch the kind of its one TJLmePanel; the
// tool buttons, the tab buttons, the two context menus and the window keys
// reach the panel's commands; the bottom shows the current row's prices and
// code system. While it is open JungLmeWindowOpen is set and the error-list
// jump moves it (JungLmeGotoCode).

#include <QDialog>

#include <string>
#include <vector>

#include "resources/jlmecodes.h"

class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;
class QWidget;

namespace vyn {

class TProjInfo;
class TJLmePanel;
class TVynGrid;

class TFM_JUNGLME : public QDialog {
    Q_OBJECT
public:
    explicit TFM_JUNGLME(QWidget* parent = nullptr);
    ~TFM_JUNGLME() override;

    // False (with our message naming the file when it is missing) when there
    // is no project or no JLME.DBF in its folder.
    bool InitJungLme(TProjInfo* project);
    bool InitJungLmeAt(TProjInfo* project, const std::string& code);
    // The code's tab ("L", "M", "G"; other letters change nothing) at the code.
    void GotoCode(const std::string& code);
    // The price strip and code-system line of the current row.
    void SelectCol(TVynGrid* sender, int col, int row, bool edit);

    TJLmePanel* Panel() const { return panel_; }
    QTabWidget* Tabs() const { return tabs_; }
    QLabel* PriceLabel(int n) const { return prices_.at(size_t(n - 1)); }
    QLabel* PriceTitle(int n) const { return priceTitles_.at(size_t(n - 1)); }
    QLabel* CodeSystemLine() const { return codeSystem_; }
    // The tab buttons that follow the selection, and the macro button.
    const std::vector<QToolButton*>& SelectionButtons() const { return selButtons_; }
    const std::vector<QToolButton*>& SelfCopyButtons() const { return selfCopyButtons_; }
    QToolButton* MacroButton() const { return macro_; }
    QMenu* MainMenu() const { return C_Pmn_Main; }
    QMenu* EditMenu() const { return C_Pmn_Sub; }
    QMenu* ActiveMenu() const { return editorMenu_ ? C_Pmn_Sub : C_Pmn_Main; }

    QMenu* C_Pmn_Main = nullptr;
    QMenu* C_Pmn_Sub = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

public:
    void done(int result) override;

private:
    void Build();
    void FormShow();
    void TabChanged(int index);
    void SelectionChanged(int count);
    void SetMenu(bool editorOpen);
    void EditJob(const std::string& job);
    void ShowMoveDirection();
    bool WindowKey(int key, Qt::KeyboardModifiers mods);

    TProjInfo* project_ = nullptr;
    std::string startCode_;
    bool hasStart_ = false;
    bool shown_ = false;
    bool closed_ = false;
    bool editorMenu_ = false;
    TJLmePanel* panel_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QWidget* pnlJlme_ = nullptr;
    std::vector<QLabel*> prices_, priceTitles_;
    QLabel* codeSystem_ = nullptr;
    std::vector<QToolButton*> selButtons_, selfCopyButtons_;
    QToolButton* macro_ = nullptr;
    QAction* macroItem_ = nullptr;
    QToolButton* moveRow_ = nullptr;
    QToolButton* moveCol_ = nullptr;
};

// The open window, or nullptr.
TFM_JUNGLME* JungLmeWindow();

// The main window's "중기기초자료": the window for the project, modal.
void OpenJungLme(TProjInfo& project);
// The window at a code (the bill panels' child codes); false when it could
// not be prepared (nothing shown).
bool OpenJungLmeAt(TProjInfo& project, const std::string& code);
// The error-list jump: the open window shows the key; false when it is not open.
bool JungLmeGotoCode(int job, const std::string& key);

} // namespace vyn
