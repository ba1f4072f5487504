#pragma once
// The one-line strip under the work-kind tabs: the code and name of the row
// under the current panel's cursor on the left, and on the right either the
// edited cell's text or one of the special editors of the bill panel's
// multi-part columns. Which editor and what it holds come from
// panellayer/topline.h; the bill panel validates and writes.

#include "panellayer/topline.h"

#include <QWidget>
#include <functional>
#include <map>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;

namespace vyn {

class TVynGrid;
class TWorkPanel;

class TTopEditLine : public QWidget {
    Q_OBJECT
public:
    explicit TTopEditLine(QWidget* parent = nullptr);
    ~TTopEditLine() override;

    QWidget* C_Pnl_Left;
    QLabel* C_Pnl_DspCode;
    QLabel* C_Pnl_Dsp;
    QWidget* C_Pnl_Right;
    QLineEdit* C_Edt_Input;

    QWidget* C_Pnl_ma;
    QLabel* C_Lbl_Ma;
    QLineEdit* C_NEd_Ma1;
    QLabel* C_Lbl_Ma1;
    QLabel* C_Lbl_EqualMa;
    QLineEdit* C_Ned_Ma2;
    QLabel* C_Lbl_Ma2;

    QWidget* C_Pnl_La;
    QComboBox* C_Cmb_La;
    QLineEdit* C_Ned_La1;
    QLabel* C_Lbl_LA1;
    QLabel* C_Lbl_EqualLa;
    QLineEdit* C_Ned_La2;
    QLabel* C_Lbl_LA2;

    QWidget* C_Pnl_Eq;
    QComboBox* C_Cmb_Eq;
    QLineEdit* C_NEd_Eq1;
    QLabel* C_Lbl_Eq1;
    QLabel* C_Lbl_EqualEq;
    QLineEdit* C_NEd_Eq2;
    QLabel* C_Lbl_Eq2;

    QWidget* C_Pnl_il;
    QLineEdit* C_Ned_il;
    QLabel* C_lbl_Il;

    QWidget* C_Pnl_Gita;
    QWidget* C_Pnl_GitaMa;
    QComboBox* C_Cmb_GitaMa;
    QWidget* C_Pnl_GitaEq;
    QLineEdit* C_Ned_GitaOp;
    QWidget* C_Pnl_Gitail;
    QLineEdit* C_Ned_MaRate;
    QLineEdit* C_Ned_LaRate;
    QLineEdit* C_Ned_EqRate;
    QWidget* C_Pnl_GitaTf;
    QComboBox* C_Cmb_TF;
    QWidget* C_Pnl_GitaAuto;
    QComboBox* C_Cmb_Auto;
    QWidget* C_Pnl_GitaSos;
    QComboBox* C_Cmb_Sos;

    // State of the strip.
    TVynGrid* TopEditGrid = nullptr;
    TWorkPanel* TopEditPanel = nullptr;
    int TopEditCol = 0;
    int TopEditRow = 0;
    int TopEditClass = 0;
    bool TopLineActive = false;
    bool TopEditing = false;
    std::string TopValue;
    std::string TopOriginalText;

    // Comparison mode: the main window's SetRelPanel, called by SelectCol.
    std::function<void(TWorkPanel* panel, int col, int row)> RelPanel;

    // A panel's OnSelectCol.
    void SelectCol(TWorkPanel* panel, TVynGrid* grid, int col, int row, bool bEdit);
    // The bill panel's OnTopEdit.
    void TopEdit(TWorkPanel* panel, TVynGrid* grid, int col, int row);
    void SetTopPanel(const std::string& modeWord);
    void NaeSave();
    void NaeCancel();
    // A value being typed in the strip is committed as leaving it does.
    void EndEdit();
    // The strip's control that has the focus, or nullptr.
    QWidget* IsEditFocus(bool* focused) const;
    void SetItemColor(const QColor& color);
    // Clears the display part and the editors (a window without project).
    void ClearStrip();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Group;
    void BuildEditors();
    void C_Edt_InputEnter(QWidget* editor);
    void OnFocusChanged(QWidget* old, QWidget* now);
    void EnterPressed(QWidget* editor);
    void CommitGroup(const Group& g);
    std::string GroupValue(const Group& g, bool fromCombo) const;
    void LaChanged(int index);
    void EqChanged(int index);
    const Group* GroupOf(const QWidget* w) const;
    void ShowBillDisplay(TWorkPanel* panel, int row);

    std::map<const QWidget*, int> groupOf_;
    std::vector<Group*> groups_;
    bool loading_ = false;
};

} // namespace vyn
