#pragma once
// The small windows around the memo editors: the status strip TStsPanel, the
// text-file preview TFM_LoadTxt, the memo viewer TFM_SanView, the font choice
// of the calculation-basis editor, the print-direction question TFM_PrnOp,
// the result window TFM_SResult and the painter of the memo prints.

#include <QDialog>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

#include "quantity/sanmemo.h"

class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPrinter;
class QRadioButton;
class QTableView;
class QToolButton;
class QPushButton;

namespace vyn {

class TStsPanel : public QFrame {
    Q_OBJECT
public:
    explicit TStsPanel(QWidget* parent = nullptr);
    void SetFirstTxt(const QString& t);
    void SetSecondTxt(const QString& t);
    void SetThirdTxt(const QString& t);
    void SetFourthTxt(const QString& t);
    void SetHintTxt(const QString& t);
    void SetLTypeShow(bool on);
    QString FirstTxt() const;
    QString ThirdTxt() const;
    QString FourthTxt() const;
    bool LTypeShow() const;
    int PanelMode = 0;
    bool PanelType = false;

    QLabel* first;
    QLabel* second;
    QLabel* third;
    QLabel* fourth;
    QToolButton* thinLine;
    QToolButton* thickLine;
};

// Gives both line-drawing components of the program (C_LDW_LINE and
// C_LDW_SURANG) the line type.
void SetProgramLineType(int type);

class TFM_LoadTxt : public QDialog {
    Q_OBJECT
public:
    explicit TFM_LoadTxt(QWidget* parent = nullptr);
    // The file's name (caption) and its text (CP949).
    void SetFileName(const QString& file, const std::string& text);
    bool Done = false;
    std::string Result;
    QPlainTextEdit* Memo1;
    QPushButton* C_Bbt_Ok;
    QPushButton* BitBtn2;
};

class TFM_SanView : public QDialog {
    Q_OBJECT
public:
    explicit TFM_SanView(QWidget* parent = nullptr);
    bool ShowText(const std::string& text, const std::string& captionLine);
    QLabel* Label1;
    QPlainTextEdit* Memo;
    QToolButton* SpeedButton1;
};

// The print-direction question; Print and Orientation ('L' or 'P') after it.
class TFM_PrnOp : public QDialog {
    Q_OBJECT
public:
    explicit TFM_PrnOp(QWidget* parent = nullptr);
    bool Print = false;
    char Orientation = 'P';
    QRadioButton* C_Rbt_LandScape;
    QRadioButton* C_Rbt_Portrait;
    QToolButton* C_Spb_Print;
    QToolButton* C_Spb_Cancel;
};

// Paints pages of the memo prints (text rows, rules under spans).
bool PaintLinePages(QPrinter& printer, const std::vector<LinePrintPage>& pages);

// The result window: one at a time, on top, reused while open.
class TFM_SResult : public QWidget {
    Q_OBJECT
public:
    explicit TFM_SResult(QWidget* parent = nullptr);
    ~TFM_SResult() override;
    // The open window, else nullptr.
    static TFM_SResult* Open();
    // Creates the window (parent: the editor's window) or reuses the open one.
    static TFM_SResult* ForEditor(QPlainTextEdit* memo);

    // "SG" calculation basis, "SS" take-off.
    static std::string& Mode();

    void SetAmountRows(const QString& caption, const QString& money,
                       const std::vector<ResultRow>& rows);
    // The take-off caller's rows (label with its marker, quantity).
    void SetQuantityRows(const QString& caption, std::vector<std::vector<std::string>> rows);
    int RowCount() const;
    // Makes row current; shows the window when it is not shown yet.
    void ShowAtRow(int row);
    void IniSet(const std::string& mode);
    void AllScreen();
    void Print();
    // Cells of the visible grid below the header (column 0 with its marker).
    std::vector<std::vector<std::string>> GridRows() const;
    int CurrentRow() const;
    void SetCurrentRow(int row);

    QTableView* C_Stg_Money;
    QTableView* C_Stg_Surang;
    QLabel* C_Pnl_Money;
    QToolButton* c_spb_Close;
    QToolButton* c_spb_Print;
    QToolButton* SpeedButton1;
    QPointer<QPlainTextEdit> Caller;
    int StartRow = 1;
    std::vector<int> SectionRows;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void SaveGeometry();
    QTableView* Visible() const;
};

} // namespace vyn
