#pragma once
// The special-character picker window and its entry routine. ShowCharPicker
// opens the window and inserts the pick at the caret of the edit or memo that
// asked; InstallMunjaShortcut makes Alt+Q do that in every editable line
// edit, plain-text edit and text edit of the program (a widget with the
// dynamic property "vynNoMunja" set to true is left alone).

#include <QDialog>
#include <QString>
#include <filesystem>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QApplication;

namespace vyn {

// The text picked by the last use of the window; "" when it was closed.
QString MunjaPickedText();

class TFM_MunJa : public QDialog {
    Q_OBJECT
public:
    // optionFile: SAVEOPTION.INI in the work folder unless given.
    explicit TFM_MunJa(QWidget* parent = nullptr, std::filesystem::path optionFile = {});
    ~TFM_MunJa() override;

    QTableWidget* C_Stg_Code;
    QTableWidget* C_Stg_FreeHand;
    QComboBox* C_Cbx_Group;
    QPushButton* C_Bbt_Up;
    QPushButton* C_Bbt_Down;
    QLabel* C_Pnl_Zoom;
    QPushButton* C_Bbt_Insert;
    QPushButton* C_Bbt_Close;
    QPushButton* C_Bbt_Help;
    QPushButton* C_Bbt_Expand;
    QWidget* C_Pnl_Full;
    QLineEdit* C_Edt_Multi;
    QPushButton* C_Bbt_Select;

    int Group() const { return group_; }
    bool Expanded() const { return expanded_; }
    int SelCol() const { return selCol_; }
    int SelRow() const { return selRow_; }

    void ChangeGrid(int group);
    void Insert();
    void CloseWindow();
    void SelectChar(); // "문자선택"
    void ToggleExpand();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int r) override;

private:
    QTableWidget* VisibleGrid() const;
    QString SelectedText() const;
    void CellSelected(QTableWidget* grid, int row, int col);

    std::filesystem::path optionFile_;
    int group_ = 0;
    int selCol_ = 0;
    int selRow_ = 0;
    bool expanded_ = false;
    bool closing_ = false;
};

// Opens the picker for `control` and inserts a pick that is not blank at its
// caret (replacing its selection) when it is an editable QLineEdit (numeric
// edits included), QPlainTextEdit or QTextEdit. Returns the picked text.
QString ShowCharPicker(QWidget* control);

// Alt+Q in an edit or memo opens the picker for it. Installed once.
void InstallMunjaShortcut(QApplication* app);

} // namespace vyn
