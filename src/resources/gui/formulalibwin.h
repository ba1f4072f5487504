#pragma once
// The formula library browser ("공식편집") and its entry dialog ("공식 추가" /
// "공식 수정") over the program's formula table.

#include <QDialog>
#include <memory>
#include <string>

#include "resources/formulalib.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace vyn {

class TByteLimitEdit;
class TLineDraw;
class TVQ_DBGrid;
class TVynTableSource;

class TFM_GongSikAdd : public QDialog {
    Q_OBJECT
public:
    explicit TFM_GongSikAdd(QWidget* parent = nullptr);
    bool InitFormulaEdit(const std::string& mode);
    void FormShow();
    void C_Bbt_OkClick();
    // "취소" and Esc: out of line drawing first, then closed.
    void CancelClick();
    void SetDrawing(bool on);
    bool Done() const { return model_.IsDone(); }

    TByteLimitEdit* C_Edt_Code;
    TByteLimitEdit* C_Edt_Des;
    TByteLimitEdit* C_Edt_Size;
    TByteLimitEdit* C_Edt_Unit;
    QPlainTextEdit* C_Red_Memo;
    TLineDraw* LineDraw1;
    QToolButton* C_Sbt_SanDraw;
    QToolButton* C_Sbt_SanText;
    QLabel* C_Lbl_LineMode;
    QPushButton* C_Bbt_Ok;
    QPushButton* C_Bbt_Cancel;

protected:
    void reject() override;

private:
    TFormulaEntry model_;
    QAction* okAction_ = nullptr; // "확      인" (Alt+X)
};

class TFM_GongSik : public QDialog {
    Q_OBJECT
public:
    explicit TFM_GongSik(QWidget* parent = nullptr);
    ~TFM_GongSik() override;
    static bool SetStartCode(const std::string& code) { return SetFormulaStartCode(code); }

    void Add();
    void Modify();
    void Delete();
    void Find();
    // The grid and the memo after the table moved.
    void Refresh();

    TVQ_DBGrid* C_Dbg_GongSik;
    QPlainTextEdit* DBMemo1;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Entry(const char* mode);
    std::unique_ptr<TVynTableSource> source_;
};

// The menu command and the jumps to formula codes.
void ShowFormulaLibrary(QWidget* parent, const std::string& startCode);
// The same over the active window.
void OpenFormulaLibrary(const std::string& startCode);

} // namespace vyn
