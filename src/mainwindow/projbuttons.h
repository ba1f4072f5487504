#pragma once
// The seven project buttons of the main window's tool bar and the project
// tree on its left, with the drags between them: a project dragged from the
// tree onto a button (or double-clicked) opens into the next free slot, a
// button dragged onto the tree closes its project, grid rows dropped on a
// button are copied into that project. The slot rules are in projslots.h.

#include "mainwindow/projslots.h"

#include <QFrame>
#include <QPoint>
#include <QTreeWidget>
#include <array>
#include <functional>

class QMimeData;

namespace vyn {

class TProjInfo;

// Drag types of this process: a project button (its slot number), a project
// node of the tree (its code), grid rows (source mark, class and slot).
inline constexpr const char* MimeProjectButton = "application/x-vyn-project-button";
inline constexpr const char* MimeTreeProject = "application/x-vyn-tree-project";
inline constexpr const char* MimeGridRows = "application/x-vyn-grid-rows";

// What a drag of grid rows carries, and its encoding.
struct GridRowsDrag {
    std::string sourceMark; // "FILE1", "FILE2", "MCODE", "LCODE", "GCODE", "QCODE"
    int codeClass = 0;
    int slot = 0;
};
QByteArray EncodeGridRows(const GridRowsDrag& drag);
bool DecodeGridRows(const QByteArray& data, GridRowsDrag* drag);

// Copies the rows of a grid drag into the project of the button they were
// dropped on (the item engine, the resource and take-off panels fill it);
// unset: the command's not-ready notice.
using RowsToProjectHook =
    std::function<void(TProjInfo& target, const std::string& sourceMark, int codeClass)>;
RowsToProjectHook SetRowsToProjectHook(RowsToProjectHook hook);

// The slot whose button has the selection colour and holds a project; 0 when
// none.
int GetProjInfo();
// GetProjInfo() != 0, otherwise "선택된 프로젝트가 없습니다." and false.
bool ProjCntCheck();

class TProjButtonBar;

class TProjButton : public QFrame {
    Q_OBJECT
public:
    TProjButton(int number, TProjButtonBar* bar);
    int Number() const { return number_; }
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    void SetColors(const QColor& face, const QColor& font);
    QColor FontColor() const { return font_; }
    bool Selected() const { return selected_; }
    void SetSelected(bool on) { selected_ = on; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void SetLowered(bool on);

    int number_;
    TProjButtonBar* bar_;
    QString caption_;
    QColor face_, font_;
    bool selected_ = false;
    bool lowered_ = false;
    QPoint pressPoint_;
    bool moved_ = false;
};

class TProjButtonBar : public QWidget {
    Q_OBJECT
public:
    explicit TProjButtonBar(QWidget* parent = nullptr);
    ~TProjButtonBar() override;

    std::array<TProjButton*, 7> Buttons{};

    // The captions from the slots' project codes.
    void Set_ProjBbt();
    // Every button plain, button n (1..7) in the selection colours; CurrentSlot := n.
    void SetColorProjBtn(int n);

    // Set by the main window.
    std::function<bool()> EditMode;                // a cell is being edited
    std::function<void(int slot)> ShowSlot;        // the current work window shows the slot
    std::function<void()> RefreshWindows;          // SetRefreshWindow
    std::function<std::string()> TreeSelectedCode; // the tree's selected project node

    // A tree node dropped on button n (or double-clicked): open its project.
    void DropTreeProject(int n, const std::string& code);
    // Buttons stacked top to bottom (the bar docked at a side), each 25 high,
    // or left to right on the tool bar.
    void SetVertical(bool vertical);

    // Grid rows dropped on button n.
    void DropGridRows(int n, const GridRowsDrag& drag);
    // Button click without a move: select and show.
    void ButtonClicked(int n);
};

// The project tree (C_Trv_Proj).
class TProjTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TProjTree(QWidget* parent = nullptr);

    // Rebuilds the nodes from SYSTREE.DBF and ProjNode.ini.
    void BuildProjectTree();
    // The level of an item (0 root .. 3 project).
    static int Level(const QTreeWidgetItem* item);
    // The selected node's code when it is a project (level 3), else "".
    std::string SelectedProjectCode() const;

    // A project button dropped on the tree: window 1 moved off the project,
    // the slot removed (set by the main window: it moves the windows).
    std::function<void(int slot)> MoveWindowsOff;
    TProjButtonBar* Buttons = nullptr;

    // The drop of project button `slot` (what the drop event runs).
    void DropProjectButton(int slot);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace vyn
