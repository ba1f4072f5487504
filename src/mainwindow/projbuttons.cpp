/*
 * Lets the user open, switch and close projects through a bar of slot buttons and a project tree
 * that exchange drags. A tree project dropped on a button goes through DropTreeProject, which
 * edits the slots, opens the project and rewrites the captions; a button dropped on the tree goes
 * through DropProjectButton, which closes it. A plain click only makes the slot current. Grid rows
 * dropped on a button are passed to an installable hook. The shared state is CurrentSlot,
 * SelectedSlot and the project slots, and the captions are copies of the slots that Set_ProjBbt
 * must refresh after a change.
 */
#include "mainwindow/projbuttons.h"

#include "controls/colors.h"
#include "core/gui/uihelpers.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/utils.h"
#include "panellayer/mainglobals.h"
#include "panellayer/statusnotice.h"
#include "platform/gui/qtext.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace vyn {

namespace {

// The function-local static exists from its first use, so the hook can be installed at any time;
// until then it is empty and DropGridRows shows the not-ready notice.
RowsToProjectHook& RowsHook() {
    static RowsToProjectHook hook;
    return hook;
}

// More than this many pixels between press and release is a drag, not a click.
constexpr int kClickSlack = 10;

// Looks only at whether the format is present, not at its content; null mime data counts as
// absent.
bool FromThisProcess(const QMimeData* mime, const char* type) {
    return mime && mime->hasFormat(QString::fromLatin1(type));
}

} // namespace

// Writes three fields separated by line feeds: mark "FILE1", class 2 and slot 1 become
// "FILE1\n2\n1". The mark must hold no line feed, because DecodeGridRows accepts exactly three
// parts.
QByteArray EncodeGridRows(const GridRowsDrag& drag) {
    return QByteArray::fromStdString(drag.sourceMark + "\n" + std::to_string(drag.codeClass) +
                                     "\n" + std::to_string(drag.slot));
}

// After a failed number conversion the fields of drag have already been overwritten, so the caller
// must not use them when the result is false.
bool DecodeGridRows(const QByteArray& data, GridRowsDrag* drag) {
    const QList<QByteArray> parts = data.split('\n');
    if (parts.size() != 3) return false;
    bool ok1 = false, ok2 = false;
    drag->sourceMark = parts[0].toStdString();
    drag->codeClass = parts[1].toInt(&ok1);
    drag->slot = parts[2].toInt(&ok2);
    return ok1 && ok2;
}

// Hands back the previous hook so that a caller can restore it later.
RowsToProjectHook SetRowsToProjectHook(RowsToProjectHook hook) {
    RowsToProjectHook old = std::move(RowsHook());
    RowsHook() = std::move(hook);
    return old;
}

// Returns the current slot number only when that slot holds a project with a non-blank code,
// otherwise 0. The range test comes first because CurrentSlot is 0 while no button is selected.
int GetProjInfo() {
    if (CurrentSlot < 1 || CurrentSlot > ProjSlotCount) return 0;
    const TProjInfo* p = ProjSlot(CurrentSlot);
    return p && !Trim(p->Code).empty() ? CurrentSlot : 0;
}

// Shows the warning itself, so a caller only has to stop when the result is false.
bool ProjCntCheck() {
    if (GetProjInfo() != 0) return true;
    ShowMessage(MsgKind::Warning, "선택된 프로젝트가 없습니다.");
    return false;
}

// ---- a button ----

TProjButton::TProjButton(int number, TProjButtonBar* bar)
    : QFrame(bar), number_(number), bar_(bar) {
    setObjectName(QStringLiteral("C_Pnl_Sel%1").arg(number));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAcceptDrops(true);
    // Without tracking, move events arrive only while a button is held, and the cursor would not
    // change on hovering.
    setMouseTracking(true);
    setFont(GulimCheFont(13));
    // Measured from the font set just above, so the font has to be set first.
    setMinimumHeight(QFontMetrics(font()).lineSpacing() + 8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TProjButton::SetCaption(const QString& caption) {
    caption_ = caption;
    // The tooltip carries the whole caption because painting may cut it short with an ellipsis.
    setToolTip(caption);
    update();
}

void TProjButton::SetColors(const QColor& face, const QColor& font) {
    face_ = face;
    font_ = font;
    update();
}

void TProjButton::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(rect(), face_.isValid() ? face_ : palette().color(QPalette::Button));
    // A selected button keeps its own text colour even while disabled; only unselected ones turn
    // grey.
    if (!isEnabled() && !selected_)
        p.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    else
        p.setPen(font_.isValid() ? font_ : palette().color(QPalette::WindowText));
    p.setFont(font());
    // The text width is reduced by 6, the sum of the left inset of 4 and the right inset of 2.
    p.drawText(rect().adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(caption_, Qt::ElideRight, width() - 6));
    // The frame is drawn last, over the filled background.
    QFrame::paintEvent(event);
}

// The shadow follows the pressed state here, never in paintEvent: setting it
// schedules a repaint, so a paint that set it would repaint the bar forever.
void TProjButton::SetLowered(bool on) {
    lowered_ = on;
    setFrameShadow(on ? QFrame::Sunken : QFrame::Raised);
}

void TProjButton::mousePressEvent(QMouseEvent* event) {
    SetLowered(true);
    moved_ = false;
    pressPoint_ = event->button() == Qt::LeftButton ? event->position().toPoint() : QPoint(0, 0);
    update();
}

void TProjButton::mouseMoveEvent(QMouseEvent* event) {
    setCursor(caption_.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // Distances are measured per axis from the press point: pressed at x 50, a move to x 60 is
    // still a click, and x 61 starts a drag.
    const QPoint d = event->position().toPoint() - pressPoint_;
    if ((event->buttons() & Qt::LeftButton) &&
        (std::abs(d.x()) > kClickSlack || std::abs(d.y()) > kClickSlack)) {
        // Set before the caption test, so that dragging on an empty button does not count as a
        // click either.
        moved_ = true;
        if (caption_.isEmpty()) return;
        // Raised before exec, because the drag normally takes the mouse release and
        // mouseReleaseEvent may not get to do it.
        SetLowered(false);
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        // The slot number travels as decimal text, which TProjTree::dropEvent turns back into an
        // integer. The drag object takes over the mime data.
        mime->setData(QString::fromLatin1(MimeProjectButton), QByteArray::number(number_));
        drag->setMimeData(mime);
        drag->exec(Qt::MoveAction);
    }
}

void TProjButton::mouseReleaseEvent(QMouseEvent* event) {
    SetLowered(false);
    const QPoint d = event->position().toPoint() - pressPoint_;
    // moved_ also rules out a pointer that went beyond the slack and came back to where it was
    // pressed.
    if (moved_ || std::abs(d.x()) > kClickSlack || std::abs(d.y()) > kClickSlack) return;
    // While the EditMode callback answers true, a click does not switch projects.
    if (bar_->EditMode && bar_->EditMode()) return;
    if (!caption_.isEmpty()) bar_->ButtonClicked(number_);
}

// Qt delivers move and drop events only after the enter event was accepted, so both handlers must
// decide alike.
void TProjButton::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

// Another project button is not among the accepted types, so buttons cannot be dropped on each
// other.
void TProjButton::dragMoveEvent(QDragMoveEvent* event) {
    if (FromThisProcess(event->mimeData(), MimeTreeProject) ||
        FromThisProcess(event->mimeData(), MimeGridRows))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TProjButton::dropEvent(QDropEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (FromThisProcess(mime, MimeTreeProject)) {
        event->acceptProposedAction();
        bar_->DropTreeProject(number_,
                              mime->data(QString::fromLatin1(MimeTreeProject)).toStdString());
    } else if (FromThisProcess(mime, MimeGridRows)) {
        GridRowsDrag drag;
        // Decoded before the drop is accepted; data that cannot be read is left unaccepted and
        // never reaches the bar.
        if (!DecodeGridRows(mime->data(QString::fromLatin1(MimeGridRows)), &drag)) return;
        event->acceptProposedAction();
        bar_->DropGridRows(number_, drag);
    }
}

// ---- the bar ----

TProjButtonBar::TProjButtonBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("C_Pnl_PrjPanel"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // Slots count from 1 and the array from 0, so slot n is Buttons[n - 1] throughout.
    for (int n = 1; n <= ProjSlotCount; ++n) {
        Buttons[static_cast<size_t>(n - 1)] = new TProjButton(n, this);
        layout->addWidget(Buttons[static_cast<size_t>(n - 1)], 1);
    }
    // Sets the initial colours and also resets the global CurrentSlot to 0.
    SetColorProjBtn(0);
}

TProjButtonBar::~TProjButtonBar() = default;

void TProjButtonBar::SetVertical(bool vertical) {
    auto* layout = static_cast<QBoxLayout*>(this->layout());
    layout->setDirection(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    for (TProjButton* b : Buttons) {
        if (vertical) {
            // A fixed height sets both minimum and maximum, which is why the horizontal branch has
            // to lift the maximum again.
            b->setFixedHeight(25);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        } else {
            b->setMinimumHeight(QFontMetrics(b->font()).lineSpacing() + 8);
            b->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    }
    // The stretch at the end keeps the vertical buttons together at the top. Going horizontal
    // removes the last item only if it is a spacer, so a bar that has none keeps its buttons;
    // takeAt gives up ownership, hence the delete.
    if (vertical)
        layout->addStretch(1);
    else if (QLayoutItem* last = layout->itemAt(layout->count() - 1); last && last->spacerItem())
        delete layout->takeAt(layout->count() - 1);
}

void TProjButtonBar::Set_ProjBbt() {
    for (int n = 1; n <= ProjSlotCount; ++n) {
        const TProjInfo* p = ProjSlot(n);
        // A slot beyond OpenProjectCount is captioned as empty even if its object still holds a
        // code.
        const std::string code = (p && n <= OpenProjectCount) ? p->Code : std::string();
        Buttons[static_cast<size_t>(n - 1)]->SetCaption(
            QStringFromCp949(ProjectButtonCaption(n, code)));
    }
}

void TProjButtonBar::SetColorProjBtn(int n) {
    // The active colours: the bar may be disabled now (while a memo is
    // edited), and its disabled grey would stay after it is enabled again.
    const QColor face = palette().color(QPalette::Active, QPalette::Button);
    const QColor font = palette().color(QPalette::Active, QPalette::WindowText);
    // Every button is reset before one is marked, so at most one is ever selected.
    for (TProjButton* b : Buttons) {
        b->SetSelected(false);
        b->SetColors(face, font);
    }
    if (n >= 1 && n <= ProjSlotCount) {
        TProjButton* b = Buttons[static_cast<size_t>(n - 1)];
        b->SetSelected(true);
        b->SetColors(VynColor(SelectColor), VynColor(SelectFontColor));
    }
    // Stored even when n matches no button; 0 means that no project is selected.
    CurrentSlot = n;
}

void TProjButtonBar::ButtonClicked(int n) {
    // Must run before ShowSlot, which is given the CurrentSlot set here.
    SetColorProjBtn(n);
    if (ShowSlot) ShowSlot(CurrentSlot);
}

// Also serves Enter and a double click in the tree, which pass button 1. The number indexes the
// array unchecked, so it must lie within 1 to ProjSlotCount.
void TProjButtonBar::DropTreeProject(int n, const std::string& code) {
    const std::string caption = Cp949FromQString(Buttons[static_cast<size_t>(n - 1)]->Caption());
    const std::string trimmed = Trim(code);
    // A project that fails the check, or a slot edit that is refused, ends the drop before any
    // caption or window is refreshed.
    if (!CheckTreeProject(trimmed) || !EditProjectSlot(caption, trimmed, 'I')) return;
    Set_ProjBbt();
    OpenLastSlotProject();
    // Repeated because opening the project may change the slots that the captions were just read
    // from.
    Set_ProjBbt();
    if (RefreshWindows) RefreshWindows();
}

void TProjButtonBar::DropGridRows(int n, const GridRowsDrag& drag) {
    // Tested before the target, so bill rows bring up the warning even over an empty button.
    if (drag.sourceMark == "FILE1") {
        ShowMessage(MsgKind::Warning, "내역은 복사할 수 없습니다.");
        return;
    }
    if (Buttons[static_cast<size_t>(n - 1)]->Caption().isEmpty()) return;
    TProjInfo* target = ProjSlot(n);
    if (!target) return;
    if (!RowsHook()) {
        ShowNotReady("프로젝트로 복사");
        return;
    }
    RowsHook()(*target, drag.sourceMark, drag.codeClass);
}

// ---- the tree ----

TProjTree::TProjTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("C_Trv_Proj"));
    setHeaderHidden(true);
    setIndentation(20);
    setDragEnabled(true);
    setAcceptDrops(true);
    // A drop on the tree acts on the dragged button alone and not on the node under the pointer,
    // so no position is marked.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFont(GulimCheFont(13));
}

// Counts the ancestors: a top node is level 0, and so is a null item.
int TProjTree::Level(const QTreeWidgetItem* item) {
    int level = 0;
    for (const QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

std::string TProjTree::SelectedProjectCode() const {
    const QTreeWidgetItem* item = currentItem();
    // Only level 3 nodes are projects; for the others the empty result tells callers that there is
    // nothing to open or drag.
    if (!item || Level(item) != 3) return {};
    return Trim(Cp949FromQString(item->text(0)));
}

void TProjTree::BuildProjectTree() {
    clear();
    ProjTreeNode root;
    TIniFile ini(WorkDir() / "ProjNode.ini");
    BuildProjectTreeModel(SysTreeTable, &ini, &root);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon project = style()->standardIcon(QStyle::SP_FileIcon);
    // A std::function, because the lambda calls itself for the children and needs a name it can
    // capture by reference.
    std::function<QTreeWidgetItem*(const ProjTreeNode&, QTreeWidgetItem*)> add =
        [&](const ProjTreeNode& node, QTreeWidgetItem* parent) {
            auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
            item->setText(0, QStringFromCp949(node.level == 0 ? node.text : Trim(node.text)));
            item->setIcon(0, node.level == 3 ? project : node.expanded ? open : closed);
            for (const ProjTreeNode& child : node.children)
                add(child, item);
            // The view holds the expanded state, so this works only because the item was created
            // inside the tree.
            item->setExpanded(node.expanded);
            return item;
        };
    add(root, nullptr);
}

void TProjTree::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) {
        BuildProjectTree();
        return;
    }
    // Enter on a project opens it, as a double click does.
    const std::string code = SelectedProjectCode();
    // Enter on a node that is no project falls through to the base class, like the other keys.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !code.empty() &&
        Buttons) {
        Buttons->DropTreeProject(1, code);
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TProjTree::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidget::mouseDoubleClickEvent(event);
    // As dropping the selected node on a button.
    const std::string code = SelectedProjectCode();
    if (!code.empty() && Buttons) Buttons->DropTreeProject(1, code);
}

// Replaces Qt's own item drag with the bare project code under the type the buttons look for.
// Offering only a copy leaves the node in the tree.
void TProjTree::startDrag(Qt::DropActions) {
    const std::string code = SelectedProjectCode();
    if (code.empty()) return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(MimeTreeProject), QByteArray::fromStdString(code));
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}

void TProjTree::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void TProjTree::dragMoveEvent(QDragMoveEvent* event) {
    // Only project buttons dropped on the tree do anything.
    if (FromThisProcess(event->mimeData(), MimeProjectButton))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TProjTree::dropEvent(QDropEvent* event) {
    if (!FromThisProcess(event->mimeData(), MimeProjectButton)) return;
    event->acceptProposedAction();
    // Text that is no number converts to 0, which DropProjectButton rejects.
    DropProjectButton(event->mimeData()->data(QString::fromLatin1(MimeProjectButton)).toInt());
}

void TProjTree::DropProjectButton(int slot) {
    if (!Buttons || slot < 1 || slot > ProjSlotCount) return;
    const QString caption = Buttons->Buttons[static_cast<size_t>(slot - 1)]->Caption();
    if (caption.isEmpty()) return;
    // The code is read before the slot is edited, since Set_ProjBbt rewrites the caption
    // afterwards.
    const std::string code = CodeOfButtonCaption(Cp949FromQString(caption));
    SelectedSlot = slot;
    // Windows are told to leave the slot before its project is removed and closed.
    if (MoveWindowsOff) MoveWindowsOff(slot);
    if (EditProjectSlot(code, "", 'D')) {
        Buttons->Set_ProjBbt();
        CloseSlotProject();
        Buttons->Set_ProjBbt();
    }
    // Runs even when the removal was refused, because MoveWindowsOff may already have moved
    // windows.
    if (Buttons->RefreshWindows) Buttons->RefreshWindows();
}

} // namespace vyn
