#pragma once
// Small pieces the price-database windows share: tool buttons with their
// hints and keys, and a list grid over a table.

#include <QStringList>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/dbgrid.h"
#include "controls/dbgridtable.h"

class QBoxLayout;
class QColor;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QDialog;
class QLabel;
class QPushButton;
class QToolBar;
class QWidget;

#include "pricedb/madbcopy.h"

namespace vyn {

class TProjInfo;
class TVynTable;

// The tool buttons of the call windows: close, find, copy/update, (unit
// conversion,) previous and next target, with their hints.
struct TCallButtons {
    QToolButton *exit, *find, *copy, *unit, *prev, *next;
};
TCallButtons AddCallButtons(QToolBar* bar, bool unitButton = false);

// A class tree: the root and two levels, each item keeping its index among
// its siblings; the root expanded and current.
void FillClassTree(QTreeWidget* tree, const TClassNode& root);
// The node of `root` an item of that tree stands for, its level (0 root)
// and its parent node.
const TClassNode* ClassNodeOf(const TClassNode& root, const QTreeWidgetItem* item, int& level,
                              const TClassNode** parent);
// The list rows, the first one current.
void ShowClassRows(QTableWidget* list, const std::vector<TClassRow>& rows);
// A "CLASS1"/"CLASS2" row: selects the child of the tree's current node
// that the row names.
void SelectNamedChild(QTreeWidget* tree, const TClassRow& row);

// A flat tool button with the text as its caption and hint; shows the hand
// cursor while enabled.
QToolButton* AddToolButton(QToolBar* bar, const QString& text);
// Shows or hides a button AddToolButton put on its tool bar.
void SetToolVisible(QToolButton* button, bool visible);

// The one-word find prompt opened with `initial`: the trimmed word, or
// nothing when it was closed.
std::optional<std::string> AskFindWord(QWidget* parent, const std::string& initial);

// The find dialog of `kind` over the project (the shared labour price
// table for "LADB"), modal, the codes it found added to `keys`; false when
// the kind cannot be searched. Afterwards FindDone and FindRecNo tell the
// record chosen. Tests replace it.
extern std::function<bool(QWidget* parent, const std::string& kind, TProjInfo* project,
                          std::vector<std::string>& keys)>
    RunFindDialog;

// CP949 text at the edge of the windows.
QString Q(const std::string& cp949);
std::string S(const QString& text);

// A sunken panel showing a line of text.
QLabel* SunkenPanel(QWidget* parent);

// The "선택" / "취소" strip of a dialog that chooses: "취소" rejects, `ok`
// is handed back for the caller's own handler.
QWidget* ChooseStrip(QDialog* dialog, QPushButton*& ok);

// The update strip: "갱신대상", the target line and its status (red).
QWidget* UpdateStrip(QWidget* parent, QLabel*& des, QLabel*& status);
// A read-only list of whole rows with the given titles, rows one text line
// high.
QTableWidget* ListGrid(QWidget* parent, const QStringList& titles);

// Calls `changed` after the grid's current row moved (the table follows).
void OnRowChanged(TVQ_DBGrid* grid, std::function<void()> changed);

// A pop-up menu on the widgets: items (text, shortcut text, action); an
// empty text is a separator.
struct TPopupItem {
    QString text, keys;
    std::function<void()> action;
};
void AddPopup(const std::vector<QWidget*>& on, const std::vector<TPopupItem>& items);

// A cell editor of the view has the focus.
bool CellEditing(const QWidget* view);

// A grid over an open table with the given columns (field name, title,
// width; width 0 leaves the grid's own).
struct TListColumn {
    std::string field;
    QString title;
    int width = 0;
    bool readOnly = false; // not edited even in an editable grid
    int decimals = -1;     // a number with separators and at most these decimals
};
class TTableGrid {
public:
    TTableGrid(QWidget* parent, TVynTable& table, const std::vector<TListColumn>& columns,
               bool editable);
    TVQ_DBGrid* Grid() const { return grid_; }
    void Reload();
    // The title of the field's column on another background (invalid: the
    // button face); nothing when the field is not shown.
    void SetTitleColor(const std::string& field, const QColor& color);
    // After the table was closed and opened again (perhaps another file).
    void Rebind();

private:
    TVQ_DBGrid* grid_;
    TVynTable& table_;
    std::vector<TListColumn> columns_;
    std::unique_ptr<TVynTableSource> source_;
};

} // namespace vyn
