#pragma once
// TFM_Chamjo: the user's saved find expressions (MacroRef.Dbf in SYSCOM),
// edited in place in a data-aware grid; "복사" gives the expression of the
// memo line back in SavedExprResult (panellayer/chamjo.h).

#include "core/vyntable.h"
#include "panellayer/chamjo.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace vyn {

class TVQ_DBGrid;
class TVynTableSource;

class TFM_Chamjo : public QDialog {
    Q_OBJECT
public:
    explicit TFM_Chamjo(QWidget* parent = nullptr);
    ~TFM_Chamjo() override;

    QToolButton* SpeedButton5;
    QToolButton* C_Sbt_Add;
    QToolButton* C_Sbt_Del;
    QToolButton* C_Sbt_Mod;
    QToolButton* C_Sbt_Copy;
    TVQ_DBGrid* DBGrid1;
    QLineEdit* Memo1;

    void Exit();   // 종료
    void Add();    // 추가
    void Modify(); // 수정
    void Delete(); // 삭제
    void Copy();   // 복사
    TVynTable& Table() { return table_; }

    void done(int result) override;
    void reject() override; // Esc and the close box: no expression

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void RecordChanged();
    bool Command(int key, Qt::KeyboardModifiers mods);
    // A record "추가" appended and the user left blank goes again, as an
    // insert left without typing is not kept.
    void DropBlankAdded();

    TVynTable table_;
    std::unique_ptr<TVynTableSource> source_;
    int desField_ = -1, macroField_ = -1;
    uint32_t added_ = 0; // the record "추가" appended last
    bool shown_ = false;
};

// The expression page of the find and list-selection dialogs: the label
// "매크로식 사용예를 참조하세요. ▶", the flat button "참조" and the edit.
struct TExprPageWidgets {
    QLabel* label;
    QToolButton* button;
    QLineEdit* edit;
};
TExprPageWidgets BuildExprPage(QWidget* page);
// "참조": prepares and shows the saved expressions (nothing when the table
// cannot be had) and puts an expression given back into `edit`.
void ChooseSavedExpr(QWidget* parent, QLineEdit* edit);
// The two dialogs' frame: the pages above the right-aligned OK and cancel
// buttons (neither a default button), the size fixed to the contents.
void LayOutPagedDialog(QDialog* dialog, QTabWidget* pages, QPushButton* ok, QPushButton* cancel);

} // namespace vyn
