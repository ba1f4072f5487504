#pragma once
// The work-macro window (TFM_Macro, "매크로") and the user-macro save dialog
// (TFM_UsrMSave, "사용자 매크로 저장"), over panellayer/workmacro.h and
// macrocatalog.h.
#include <QDialog>
#include <string>
#include <vector>

#include "core/projservices.h"

class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace vyn {

class TByteLimitEdit;
class TLineDraw;
class TProjInfo;

class TFM_Macro : public QDialog {
public:
    explicit TFM_Macro(QWidget* parent = nullptr);

    QPlainTextEdit* C_Red_Macro = nullptr;
    TLineDraw* C_LDW_MACRO = nullptr;
    QToolButton* C_Sbt_Close = nullptr;
    QToolButton* C_Sbt_MacroRun = nullptr;
    QToolButton* C_Sbt_MacroSave = nullptr;
    QToolButton* C_Spb_Mac = nullptr;
    QWidget* C_Pnl_Catalogue = nullptr;
    QComboBox* C_Cmb_Gubun = nullptr;
    QPushButton* C_Spb_Return = nullptr;
    QTreeWidget* C_Lvw_MacList = nullptr;
    QLineEdit* C_Edt_HangMok = nullptr;
    QPlainTextEdit* C_Red_MacDetail = nullptr;
    QMenu* C_Pmn_Menu = nullptr;

    // The editor's text (CP949), as Macro.Txt holds it.
    void SetMacroText(const std::string& text);
    std::string MacroText() const;

    void DisplayMac(const std::string& category);
    bool CatalogueShown() const { return catalogueShown_; }
    void ShowCatalogue(bool show); // F6
    // "내용보기" / "화면전환".
    void C_Spb_ReturnClick();
    void Change();
    void MacroRun(); // F3
    // Macro.Txt and the geometry; false, Macro.Txt kept, when a line holds a
    // character CP949 cannot hold (the message names the line).
    bool MacroSave();
    void OpenUserSave(); // F4

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSplitter* splitter_ = nullptr;
    QStackedWidget* views_ = nullptr;
    QWidget* gubunLabel_ = nullptr;
    QAction* catalogueAction_ = nullptr;
    bool catalogueShown_ = false;
    bool saved_ = false;
    bool refused_ = false; // a close refused once for the text closes next time
};

class TFM_UsrMSave : public QDialog {
public:
    TFM_UsrMSave(std::string macroText, QWidget* parent = nullptr);

    TByteLimitEdit* C_Edt_UsrCode = nullptr;
    TByteLimitEdit* C_Edt_Jusuk1 = nullptr;
    TByteLimitEdit* C_Edt_Jusuk2 = nullptr;

    // Enter in "주석문 2": true when the dialog closed (saved or declined).
    bool Save();
    bool Saved() const { return saved_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string text_;
    bool saved_ = false;
};

// The macro window as the work window opens it: the lines of the last macro,
// the project, the panel's selection and its job (code class, 8 for the
// equipment base data). Shown modally; the window frees itself.
void OpenMacroWindow(const std::vector<std::string>& lines, TProjInfo* project,
                     const KeyList& selection, int job);

} // namespace vyn
