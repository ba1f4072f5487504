/*
 * Builds the main window and passes work between its menus, tabs, project buttons, project tree
 * and work windows. The constructor lays out the controls, and the first show event runs the
 * start-up, which opens the environment and then creates the work windows. From then on the
 * windows report back through callbacks: PanelEnter makes the reporting window the current one,
 * ModeChg turns a panel's state into enabled or disabled commands, and SelectCol feeds the top
 * edit line. Columns holds which window stands where, and ArrangeWindow brings the splitters into
 * line with it, so a layout change goes to Columns first. The switches toolbarOn_, workMenusOn_
 * and sanEditOn_ are turned into control states in ApplyControlStates.
 */
#include "mainwindow/wrkmain.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "controls/linedraw.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/runflags.h"
#include "core/startup.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "mainwindow/modechg.h"
#include "mainwindow/projbuttons.h"
#include "mainwindow/topeditline.h"
#include "mainwindow/usersettings.h"
#include "panellayer/gui/vynpanel.h"
#include "panellayer/mainglobals.h"
#include "panellayer/statusnotice.h"
#include "platform/gui/qtext.h"
#include "platform/ime.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

namespace vyn {

namespace {
// Both the starting width of the code box and its lower bound in SanEnter, where the upper bound
// is never below it, so the limits given to std::clamp stay in order.
constexpr int kSanCodeMinWidth = 120;
} // namespace

namespace {

// The work-kind tabs in order and their jobs.
struct TabInfo {
    const char* name;
    const char16_t* caption;
    int job;
};
// The position in this table is the tab index. BuildRegions adds the tabs in this order, TabJob,
// SetJob and TabChanged use the same index, and the pages of pageButtons_ are switched by it as
// well, so entries and pages must be reordered together. Index 2, for example, stands for
// JobMaterial.
constexpr TabInfo WorkTabs[] = {
    {"C_Pct_NCode", u"내 역 서 ", JobBill},
    {"C_Pct_HCode", u"일 위 대 가 ", JobUnitPrice},
    {"C_Pct_MCODE", u"자 재 (M) ", JobMaterial},
    {"C_Pct_LCODE", u"노 임 (L) ", JobLabour},
    {"C_Pct_GCODE", u"경 비 (G) ", JobExpense},
    {"C_Pct_ECode", u"중 기 사 용 료 (E) ", JobEquipment},
    {"C_Pct_QCODE", u"수 량 산 출 (Q)", JobQuantity},
};

// True for an empty string as well as for one of spaces alone, since find_first_not_of returns
// npos in both cases. Fixed-width codes padded with spaces therefore count as missing when they
// hold nothing else.
bool Blank(const std::string& s) {
    return s.find_first_not_of(' ') == std::string::npos;
}

// The hand cursor over enabled speed buttons and tabs, the arrow over
// disabled ones.
class HandCursor : public QObject {
public:
    using QObject::QObject;
    // One filter object serves all attached widgets. It is created on the first call with qApp as
    // its parent, so the application object must already exist. Apply runs once here because
    // EnabledChange arrives on a later change and would leave the first cursor unset.
    static void Attach(QWidget* w) {
        static HandCursor* filter = new HandCursor(qApp);
        w->installEventFilter(filter);
        Apply(w);
    }

protected:
    // The cast holds because Attach installs the filter on widgets and nothing else. Returning
    // false lets the widget go on to handle the event itself.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::EnabledChange) Apply(static_cast<QWidget*>(o));
        return false;
    }

private:
    static void Apply(QWidget* w) {
        w->setCursor(w->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
};

// The object name is what Control and SetNamedEnabled find the button by, so it must stay in step
// with the names used there. The hint is set twice: as the tooltip, and as the status tip that
// event() writes to the hint panel.
QToolButton* SpeedButton(QWidget* parent, const char* name, const QString& text,
                         const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setAutoRaise(true);
    HandCursor::Attach(b);
    return b;
}

} // namespace

// Gives -1 for an index outside the table, which includes the -1 a tab bar reports when it has no
// current tab.
int TFM_WrkMain::TabJob(int index) {
    return index >= 0 && index < int(std::size(WorkTabs)) ? WorkTabs[index].job : -1;
}

// ---- creation ----

TFM_WrkMain::TFM_WrkMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FM_WrkMain"));
    setWindowTitle(QStringLiteral("VYN/4.3"));
    QFont f(QStringLiteral(u"굴림체"));
    f.setPixelSize(12);
    setFont(f);
    // PanelEnter and SelectCol return at once while this flag is set, so it has to be clear before
    // the first window reports.
    CompareSyncing = false;
    // Grid row ranges from the primary screen's logical width.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        SetGridRowRanges(screen->geometry().width());
    BuildRegions();
    BuildMenus();
    BuildCommandControls();
    // The form is maximised: it takes the screen's work area, whatever the
    // screen (shown maximised too, where a window manager keeps it so).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size());
    else
        resize(1024, 768);
}

// The status sink, the input-mode listener and MainMenuRef hold lambdas that captured this window,
// so each is emptied before the members go. A call arriving later would otherwise run on a
// destroyed object.
TFM_WrkMain::~TFM_WrkMain() {
    // The focus moves as the children go: nothing of this window is asked.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    SetStatusSink({});
    // The earlier controls are put back only while this window is still the registered one. After
    // a normal close closeEvent has already done it and cleared previousControls_, and the test
    // then fails.
    if (&CurrentMainControls() == this) SetMainControls(previousControls_);
    SetInputModeListener({});
    MainMenuRef = {};
}

// Builds the fixed widget tree: the tool bar on top, a central column with the menu area above the
// work area, and the status bar. The work windows are not made here but in CreateWorkWindows, once
// the environment is open. Many object names set here are lookup keys for Control, so renaming one
// breaks its lookup without a compile error.
void TFM_WrkMain::BuildRegions() {
    // Tool bar with the project bar and the input-mode indicator.
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("C_Tbr_Top"));
    toolBar_->setMovable(false);
    toolBar_->setFixedHeight(25);
    addToolBar(Qt::TopToolBarArea, toolBar_);
    // "프로젝트 표시" says whether the bar is shown, however it was hidden or
    // shown (not while the project-button bar sits at a side).
    connect(toolBar_, &QToolBar::visibilityChanged, this, [this](bool shown) {
        // Once prjPanel_ is no longer under the tool bar, the bar's visibility says nothing about
        // the project buttons, and the check mark is left as it is.
        if (!toolBar_->isAncestorOf(prjPanel_)) return;
        if (QAction* a = Action(QStringLiteral("C_Mni_VwProjBar"))) a->setChecked(shown);
    });
    prjHolder_ = new QWidget(toolBar_);
    auto* holder = new QHBoxLayout(prjHolder_);
    holder->setContentsMargins(0, 0, 0, 0);
    prjPanel_ = new QWidget(prjHolder_);
    prjPanel_->setObjectName(QStringLiteral("C_Pnl_PrjPanel"));
    holder->addWidget(prjPanel_);
    auto* prjLayout = new QHBoxLayout(prjPanel_);
    prjLayout->setContentsMargins(0, 0, 0, 0);
    auto* grip = new QFrame(prjPanel_);
    grip->setObjectName(QStringLiteral("C_Pnl_PrjMove"));
    grip->setFixedWidth(9);
    grip->setFrameShape(QFrame::VLine);
    prjLayout->addWidget(grip);
    projButtons_ = new TProjButtonBar(prjPanel_);
    prjLayout->addWidget(projButtons_, 1);
    // The indicator is the bar's last part: it goes where the bar goes, on
    // the tool bar or at a side. Its right click is nobody's (the bar's
    // placement menu is for the grip and the buttons).
    indicator_ = new QLabel(prjPanel_);
    indicator_->setObjectName(QStringLiteral("C_Pnl_KE"));
    indicator_->setFixedWidth(24);
    indicator_->setAlignment(Qt::AlignCenter);
    indicator_->setContextMenuPolicy(Qt::PreventContextMenu);
    QFont bold = indicator_->font();
    bold.setBold(true);
    indicator_->setFont(bold);
    prjLayout->addWidget(indicator_);
    prjPanel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    prjHolder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar_->addWidget(prjHolder_);
    // The label is still empty and so differs from "A"; the early return in ShowInputMode is not
    // taken and the text, frame and tips get their first values.
    ShowInputMode(false);

    auto* central = new QWidget(this);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    setCentralWidget(central);

    // Menu area: the work menu or the memo-editor bar.
    panel5_ = new QWidget(central);
    panel5_->setObjectName(QStringLiteral("Panel5"));
    auto* p5 = new QVBoxLayout(panel5_);
    p5->setContentsMargins(0, 0, 0, 0);
    p5->setSpacing(0);
    pnlNae_ = new QWidget(panel5_);
    pnlNae_->setObjectName(QStringLiteral("C_Pnl_Nae"));
    auto* nae = new QVBoxLayout(pnlNae_);
    nae->setContentsMargins(0, 0, 0, 0);
    nae->setSpacing(0);
    iconBar_ = new QWidget(pnlNae_);
    iconBar_->setObjectName(QStringLiteral("Panel9"));
    auto* icons = new QHBoxLayout(iconBar_);
    icons->setContentsMargins(2, 1, 2, 1);
    icons->setSpacing(2);
    QToolButton* rel = SpeedButton(iconBar_, "C_Sbt_Rel", QStringLiteral(u"비교모드"),
                                   QStringLiteral(u"비교모드"));
    QToolButton* notRel = SpeedButton(iconBar_, "C_Sbt_NotRel", QStringLiteral(u"비교모드 전환"),
                                      QStringLiteral(u"비교모드 전환"));
    // Both buttons lead to the same handler, which flips the mode and then sets the two check
    // marks. They are in no button group, so that handler is what keeps just one of them pressed.
    for (QToolButton* b : {rel, notRel}) {
        b->setCheckable(true);
        connect(b, &QToolButton::clicked, this, [this] { C_Sbt_RelClick(); });
    }
    notRel->setChecked(true);
    const QString moveHint = QStringLiteral(u"수정시 컬럼이동 방향(Ctrl+F7)");
    QToolButton* moveCol =
        SpeedButton(iconBar_, "C_Sbt_MoveCol", QStringLiteral(u"컬럼이동 →"), moveHint);
    QToolButton* moveRow =
        SpeedButton(iconBar_, "C_Sbt_MoveRow", QStringLiteral(u"행이동 ↓"), moveHint);
    // A button group is exclusive by default, so checking one button releases the other.
    // PressMoveButton depends on this, as it checks the wanted button and does not touch its
    // partner.
    auto* moveGroup = new QButtonGroup(this);
    for (QToolButton* b : {moveCol, moveRow}) {
        b->setCheckable(true);
        moveGroup->addButton(b);
        connect(b, &QToolButton::clicked, this, [this] { C_Sbt_MoveColClick(); });
    }
    QToolButton* settings = SpeedButton(iconBar_, "C_Sbt_Dsplay", QStringLiteral(u"환경설정"),
                                        QStringLiteral(u"환경설정"));
    connect(settings, &QToolButton::clicked, this, [this] { SetSCreenSet(); });
    for (QWidget* w :
         {static_cast<QWidget*>(rel), static_cast<QWidget*>(notRel), static_cast<QWidget*>(moveCol),
          static_cast<QWidget*>(moveRow), static_cast<QWidget*>(settings)})
        icons->addWidget(w);
    icons->addStretch(1);
    nae->addWidget(iconBar_);
    pnlMenu_ = new QWidget(pnlNae_);
    pnlMenu_->setObjectName(QStringLiteral("C_Pnl_Menu"));
    auto* menuLayout = new QVBoxLayout(pnlMenu_);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    menuLayout->setSpacing(0);
    tabs_ = new QTabBar(pnlMenu_);
    tabs_->setObjectName(QStringLiteral("C_Pct_Menu"));
    tabs_->setExpanding(false);
    tabs_->setDrawBase(true);
    for (const TabInfo& t : WorkTabs)
        tabs_->addTab(QString::fromUtf16(t.caption));
    // Connected after the tabs are added. A tab bar emits currentChanged when its first tab goes
    // in, and TabChanged would then run before pageButtons_ exists.
    connect(tabs_, &QTabBar::currentChanged, this, &TFM_WrkMain::TabChanged);
    HandCursor::Attach(tabs_);
    menuLayout->addWidget(tabs_);
    // The buttons of the tab page shown.
    pageButtons_ = new QStackedWidget(pnlMenu_);
    pageButtons_->setObjectName(QStringLiteral("C_Pct_Pages"));
    menuLayout->addWidget(pageButtons_);
    // The top edit line.
    topLine_ = new TTopEditLine(pnlMenu_);
    topLine_->SetItemColor(QColor(255, 255, 225));
    topLine_->setFixedHeight(26);
    topLine_->RelPanel = [this](TWorkPanel* p, int col, int row) { SetRelPanel(p, col, row); };
    pnlTop_ = topLine_;
    menuLayout->addWidget(pnlTop_);
    nae->addWidget(pnlMenu_);
    p5->addWidget(pnlNae_);

    pnlSanedit_ = new QWidget(panel5_);
    pnlSanedit_->setObjectName(QStringLiteral("C_Pnl_Sanedit"));
    auto* san = new QVBoxLayout(pnlSanedit_);
    san->setContentsMargins(0, 0, 0, 0);
    san->setSpacing(0);
    sanButtons_ = new QWidget(pnlSanedit_);
    sanButtons_->setObjectName(QStringLiteral("Panel1"));
    auto* sb = new QHBoxLayout(sanButtons_);
    sb->setContentsMargins(2, 1, 2, 1);
    QToolButton* sanExit = SpeedButton(sanButtons_, "C_Sbt_SanExit", QStringLiteral(u"편집종료"),
                                       QStringLiteral(u"편집종료"));
    QToolButton* sanDraw = SpeedButton(sanButtons_, "C_Sbt_SanDraw", QStringLiteral(u"선그리기"),
                                       QStringLiteral(u"선그리기 모드(Alt+D)"));
    QToolButton* sanText =
        SpeedButton(sanButtons_, "C_Sbt_SanText", QStringLiteral(u"선그리기해제"),
                    QStringLiteral(u"선그리기모드해제(ESC)"));
    // Exclusive like the move group: drawing and text mode cannot both be pressed. Text mode is
    // checked below as the starting state, matching the SetDrawMode(false) given to the line-draw
    // objects.
    auto* drawGroup = new QButtonGroup(this);
    for (QToolButton* b : {sanDraw, sanText}) {
        b->setCheckable(true);
        drawGroup->addButton(b);
    }
    sanText->setChecked(true);
    connect(sanExit, &QToolButton::clicked, this, [this] { C_Sbt_SanExitClick(); });
    connect(sanDraw, &QToolButton::clicked, this, [this] { C_Sbt_SanDrawClick(); });
    connect(sanText, &QToolButton::clicked, this, [this] { C_Sbt_SanTextClick(); });
    for (QToolButton* b : {sanExit, sanDraw, sanText})
        sb->addWidget(b);
    sb->addStretch(1);
    san->addWidget(sanButtons_);
    auto* codeLine = new QWidget(pnlSanedit_);
    auto* cl = new QHBoxLayout(codeLine);
    cl->setContentsMargins(2, 1, 2, 1);
    sanCode_ = new QLabel(codeLine);
    sanCode_->setObjectName(QStringLiteral("C_Pnl_SanCode"));
    sanCode_->setFixedWidth(kSanCodeMinWidth);
    sanDes_ = new QLabel(codeLine);
    sanDes_->setObjectName(QStringLiteral("C_Pnl_SanDes"));
    for (QLabel* l : {sanCode_, sanDes_})
        l->setFrameShape(QFrame::StyledPanel);
    cl->addWidget(sanCode_);
    cl->addWidget(sanDes_, 1);
    san->addWidget(codeLine);
    // The memo-editor bar starts hidden and shares panel5_ with pnlNae_. ApplyControlStates later
    // shows one of the two and hides the other.
    pnlSanedit_->hide();
    p5->addWidget(pnlSanedit_);
    centralLayout->addWidget(panel5_);

    // Work area: the project tree and the two columns of work windows.
    wrkMain_ = new QWidget(central);
    wrkMain_->setObjectName(QStringLiteral("C_Pnl_WrkMain"));
    auto* wl = new QHBoxLayout(wrkMain_);
    wl->setContentsMargins(0, 0, 0, 0);
    treeSplit_ = new QSplitter(Qt::Horizontal, wrkMain_);
    treeSplit_->setObjectName(QStringLiteral("Tree_Main_Spl"));
    treeSplit_->setChildrenCollapsible(false);
    treePanel_ = new QWidget(treeSplit_);
    treePanel_->setObjectName(QStringLiteral("TreeViewPanel"));
    auto* tl = new QVBoxLayout(treePanel_);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    auto* treeHeader = new QWidget(treePanel_);
    treeHeader->setObjectName(QStringLiteral("C_Trv_Panel"));
    auto* th = new QHBoxLayout(treeHeader);
    th->setContentsMargins(4, 1, 20, 1);
    th->addWidget(new QLabel(QStringLiteral(u"프로젝트"), treeHeader), 1);
    QToolButton* treeClose = SpeedButton(treeHeader, "SpeedButton1", QStringLiteral("x"),
                                         QStringLiteral(u"프로젝트 트리"));
    // Goes through the menu action instead of hiding the panel directly, so this button and the
    // menu item take the same path.
    connect(treeClose, &QToolButton::clicked, this, [this] {
        if (QAction* a = Action(QStringLiteral("C_Mni_TreeView"))) a->trigger();
    });
    th->addWidget(treeClose);
    tl->addWidget(treeHeader);
    tree_ = new TProjTree(treePanel_);
    tree_->Buttons = projButtons_;
    tree_->MoveWindowsOff = [this](int slot) { MoveWindowsOffSlot(slot); };
    tl->addWidget(tree_, 1);
    projButtons_->EditMode = [this] { return EditMode; };
    // Puts the chosen slot into the current window and keeps the job it is working on. The check
    // matters before CreateWorkWindows has run, when there is no current window.
    projButtons_->ShowSlot = [this](int slot) {
        if (CurrentWindow) CurrentWindow->ShowJob(slot, CurrentJob);
    };
    projButtons_->RefreshWindows = [this] { SetRefreshWindow(); };
    // The splitter numbers its children in the order they are created: tree 0, left column 1,
    // right column 2. The stretch factors below and the size lists in ArrangeWindow and
    // C_Mni_TreeViewClick rely on that order.
    column1_ = new QSplitter(Qt::Vertical, treeSplit_);
    column1_->setObjectName(QStringLiteral("WindowPanel1"));
    column1_->setChildrenCollapsible(false);
    column2_ = new QSplitter(Qt::Vertical, treeSplit_);
    column2_->setObjectName(QStringLiteral("WindowPanel2"));
    column2_->setChildrenCollapsible(false);
    column2_->hide();
    // A stretch of 0 keeps the tree at its width when the window is resized; the two columns take
    // up the difference.
    treeSplit_->setStretchFactor(0, 0);
    treeSplit_->setStretchFactor(1, 1);
    treeSplit_->setStretchFactor(2, 1);
    wl->addWidget(treeSplit_);
    centralLayout->addWidget(wrkMain_, 1);

    // Status bar: project name, project class, hints, selection count.
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("C_STB_STATUS"));
    bar->setSizeGripEnabled(false);
    const int widths[4] = {150, 130, 400, 90};
    for (int i = 0; i < 4; ++i) {
        status_[size_t(i)] = new QLabel(bar);
        status_[size_t(i)]->setObjectName(QStringLiteral("C_STB_STATUS%1").arg(i));
        // The hints take the room the window has beyond their 400.
        if (i == 2)
            status_[size_t(i)]->setMinimumWidth(widths[i]);
        else
            status_[size_t(i)]->setFixedWidth(widths[i]);
        status_[size_t(i)]->setFrameShape(QFrame::StyledPanel);
        bar->addWidget(status_[size_t(i)], i == 2 ? 1 : 0);
    }
    // Texts arrive in code page 949 and are converted here for the labels. The panel number is
    // used as an index without a test, so callers must stay within the four labels.
    SetStatusSink([this](int panel, const std::string& text) {
        status_[size_t(panel)]->setText(QStringFromCp949(text));
        if (panel != StatusPanelHint) return;
        // A notice the program says (a refused cell, a cut entry) belongs to
        // the control that holds the keys; a hint to the control under the
        // pointer, which the toolkit takes back itself.
        noticeShown_ = !pointerHint_ && !text.empty();
        noticeOwner_ = noticeShown_ ? QApplication::focusWidget() : nullptr;
        noticeInside_ = false;
    });
    // When the keys go to another control, or come back out of a control
    // inside it (a grid's cell editor: the edit the notice was about is
    // over), the notice goes: it no longer says anything about what the
    // user is doing.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // A null new widget means that no control of the application has the focus, for instance
        // after a switch to another program, and the notice stays for the user's return.
        if (!noticeShown_ || !now) return;
        if (noticeOwner_ && now != noticeOwner_ && noticeOwner_->isAncestorOf(now)) {
            // Example: a notice given while the grid has the keys survives the move into the
            // grid's cell editor, which is noted here. When the keys come back to the grid,
            // noticeInside_ is true, the next test does not return, and the notice is cleared.
            noticeInside_ = true;
            return;
        }
        if (now == noticeOwner_ && !noticeInside_) return;
        SetStatusText(StatusPanelHint, std::string());
    });
    // The sink receives changes from now on, so the texts already stored are copied into the
    // labels once.
    for (int i = 0; i < StatusPanelCount; ++i)
        status_[size_t(i)]->setText(QStringFromCp949(StatusText(i)));

    // One object serves the memo of the bill panel and the other that of the take-off panel. They
    // belong to the main window and not to a work window; PanelEnter points them at the memos of
    // whichever window becomes current.
    lineDraw_ = new TLineDraw(this);
    lineDraw_->setObjectName(QStringLiteral("C_LDW_LINE"));
    lineDrawSurang_ = new TLineDraw(this);
    lineDrawSurang_->setObjectName(QStringLiteral("C_LDW_SURANG"));
    for (TLineDraw* d : {lineDraw_, lineDrawSurang_}) {
        d->SetLineDrawPattern(QStringLiteral(u"☆★☆★"));
        d->SetDrawMode(false);
    }
}

// Searches the whole child tree and returns null for an unknown name. Callers that use the result
// without a test rely on the action having been created with exactly that name.
QAction* TFM_WrkMain::Action(const QString& name) const {
    return findChild<QAction*>(name);
}

QWidget* TFM_WrkMain::Control(const QString& name) const {
    return findChild<QWidget*>(name);
}

// An action wins over a widget of the same name, and a name that matches neither is ignored. The
// state is compared first, so a call with the present value causes no change event.
void TFM_WrkMain::SetNamedEnabled(const QString& name, bool on) {
    if (QAction* a = Action(name)) {
        if (a->isEnabled() != on) a->setEnabled(on);
    } else if (QWidget* w = Control(name)) {
        if (w->isEnabled() != on) w->setEnabled(on);
    }
}

bool TFM_WrkMain::NamedEnabled(const QString& name) const {
    if (QAction* a = Action(name)) return a->isEnabled();
    if (QWidget* w = Control(name)) return w->isEnabled();
    // An unknown name counts as disabled, although SetNamedEnabled accepts the same name without
    // complaint.
    return false;
}

// ---- life cycle ----

void TFM_WrkMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A show event comes again when the window is hidden and shown once more; the start-up must
    // not repeat. The flag is set before FormShow, so a show event arriving while FormShow is
    // still running does not start it a second time.
    if (shownOnce_) return;
    shownOnce_ = true;
    FormShow();
}

// Runs the start-up in dependent steps: the environment, then the work windows, then the project
// buttons and the tree. If the environment cannot be opened it returns early, with no work windows
// created and this window not registered as the main controls; FormCloseQuery lets such a window
// close without asking.
void TFM_WrkMain::FormShow() {
    // The keyboard repeat of the system is left alone.
    ShowInputMode(CurrentInputMode() == InputMode::Hangul);
    SetInputModeListener([this](InputMode mode) { ShowInputMode(mode == InputMode::Hangul); });
    CurrentSlot = 1;
    // Lets code outside the window offer a key to the menus. The first enabled action whose
    // primary shortcut equals the key with its modifiers is triggered; the result tells the caller
    // whether the key was used.
    MainMenuRef = [this](int key, int modifiers) {
        const QKeySequence seq{QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key))};
        for (QAction* a : menuBar()->findChildren<QAction*>())
            if (!a->shortcut().isEmpty() && a->shortcut() == seq && a->isEnabled()) {
                a->trigger();
                return true;
            }
        return false;
    };
    StartingUp = true;
    environmentOpen_ = OpenSystemEnvironment();
    StartingUp = false;
    if (!environmentOpen_) {
        ShowMessage(MsgKind::Error, "프로젝트관련 정보를 오픈하는데 오류가 발생했습니다.");
        // Queued and not called directly, because this still runs inside the show event; the close
        // happens once control is back in the event loop.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // The news file goes unless the stored setting keeps it.
    if (!UserConfig.VynDirect)
        if (const PathResult news = JoinPath(ProgramDir(), "CurrNews.txt"); news && news.exists) {
            // With an error code the removal does not throw, so a file that is locked or already
            // gone does not stop the start-up.
            std::error_code ec;
            std::filesystem::remove(news.path, ec);
        }
    // The controls registered before are kept so that closeEvent or the destructor can put them
    // back.
    previousControls_ = SetMainControls(this);
    SetJob(JobBill);
    CreateWorkWindows();
    LoadSlotCodesFromSlots();
    Set_ProjBbt();
    SetColorProjBtn(CurrentSlot);
    BuildProjectTree();
    if (!UserConfig.ProjTree) {
        QAction* tree = Action(QStringLiteral("C_Mni_TreeView"));
        // C_Mni_TreeViewClick reads the mark as the present state and reverses it. Setting the
        // mark first makes the call hide the tree and leave the mark clear.
        tree->setChecked(true);
        C_Mni_TreeViewClick();
    }
    PressMoveButton();
}

// Creates the full set of windows once, hidden and all under the left column; opening and closing
// later just shows, hides and moves them. Window n is stored at index n - 1. The callbacks are set
// before the first ShowJob, so reports made while a job is loading already reach the main window.
void TFM_WrkMain::CreateWorkWindows() {
    for (int n = 1; n <= ColumnModel::WindowCount; ++n) {
        auto* w = new TVynPanel(column1_);
        w->setObjectName(QStringLiteral("PWindow%1").arg(n));
        w->hide();
        w->SetYWindow_No(n);
        w->OnScreenSet = [this](TVynPanel* s, int projNo, const std::string& dir) {
            PanelScreenSet(s, projNo, dir);
        };
        w->OnSelectCol = [this](TVynPanel* s, TVynGrid* g, int col, int row, bool edit) {
            SelectCol(s, g, col, row, edit);
        };
        w->OnPanelEnter = [this](TVynPanel* s, int projNo, int job) { PanelEnter(s, projNo, job); };
        w->OnExitClick = [this](TVynPanel* s) { BbtExitClick(s); };
        w->OnModeChg = [this](TWorkPanel* s, const std::string& c, bool rs, bool e, int n2) {
            ModeChg(s, c, rs, e, n2);
        };
        w->OnPanelConfig = [this](TVynPanel* s, bool on) { PanelConfig(s, on); };
        w->OnTopEdit = [this](TVynPanel* s, TVynGrid* g, int col, int row, const std::string&,
                              bool) {
            // Only edits in the grid of the window's NaePanel are mirrored in the top line; an
            // edit in another panel's grid ends here.
            TWorkPanel* panel = s->NaePanel;
            if (panel && panel->XGrid() == g) topLine_->TopEdit(panel, g, col, row);
        };
        for (TWorkPanel* p : {w->NaePanel, w->QcodePanel}) {
            p->OnSanEnter = [this](const std::string& c, const std::string& d) { SanEnter(c, d); };
            // A panel need not have both memo editors, hence the null test.
            for (TMemoEditor* m : {p->Xpnl_San(), p->Xpnl_Surang()})
                if (m) m->OnDrawCh = [](bool) {};
        }
        w->ActiveWindow = false;
        WorkWindows[size_t(n - 1)] = w;
    }
    TVynPanel* w1 = WorkWindows[0];
    CurrentWindow = w1;
    // Starts from the model's default layout. ArrangeWindow then shows the windows it contains,
    // and window 1 is given its project after that.
    Columns = ColumnModel();
    ArrangeWindow();
    w1->ActiveWindow = true;
    w1->ShowJob(CurrentSlot, JobBill);
    w1->SetActiveColor(true);
    // The splitters get their sizes once the window has its own.
    QTimer::singleShot(0, this, [this] { ArrangeWindow(); });
}

// Returns whether the window may close. An environment that never opened needs no question.
// Otherwise memo editing and open cell editors are dealt with first, and the user is asked last,
// when nothing is left half entered.
bool TFM_WrkMain::FormCloseQuery() {
    if (!environmentOpen_) return true;
    // pnlNae_ is hidden while the memo-editor bar is up. The close request is then spent on
    // leaving the editor, and the window closes on a later one. isHidden looks at the widget's own
    // state, so hiding panel5_ from the view menu is not mistaken for memo editing.
    if (pnlNae_->isHidden()) {
        if (!sanButtons_->isHidden()) C_Sbt_SanExitClick();
        return false;
    }
    // An edit in progress ends first, as leaving its cell does; one the
    // panel refused stays open and the window with it.
    topLine_->EndEdit();
    for (TVynPanel* w : WorkWindows) {
        TWorkPanel* panel = w ? w->VisiblePanel() : nullptr;
        TVynGrid* grid = panel ? panel->XGrid() : nullptr;
        if (!grid || !grid->EditorMode()) continue;
        grid->HideEditor();
        // HideEditor can be refused by the panel, so the grid is asked again; an editor that is
        // still open means the entry was not accepted.
        if (grid->EditorMode()) return false;
    }
    return Ask(MsgKind::Question, "VYN 시스템을 종료하겠습니까?", MsgButtons::YesNo) ==
           MsgButton::Yes;
}

void TFM_WrkMain::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // The main controls are handed back before the project slots and system tables go, so calls
    // through them no longer reach this window while its data is being released. Clearing
    // previousControls_ marks that as done.
    if (&CurrentMainControls() == this) SetMainControls(previousControls_);
    previousControls_ = nullptr;
    FreeProjectSlots();
    CloseSystemTables();
    QMainWindow::closeEvent(event);
}

bool TFM_WrkMain::event(QEvent* event) {
    // Handled here because QMainWindow would pass the tip to the status bar's showMessage, and
    // such a temporary message covers the labels added with addWidget. The flag is raised just for
    // the call, so that the sink does not take the tip for a notice.
    if (event->type() == QEvent::StatusTip) {
        pointerHint_ = true;
        SetStatusText(StatusPanelHint,
                      Cp949FromQString(static_cast<QStatusTipEvent*>(event)->tip()));
        pointerHint_ = false;
        return true;
    }
    return QMainWindow::event(event);
}

// Puts the message into a fixed support text, with \r between the lines as in the other messages
// of this window.
std::string TFM_WrkMain::ExceptionText(const std::string& message) {
    return "에러메세지:[ " + message + " ]\r" + "위의 에러가 어디에서 발생했는지 연락주십시요.\r" +
           "\r" + "VYN 개발팀 지원 창구: 프로그램 폴더의 문의.txt를 참고하십시오.\r" +
           "오류가 난 작업과 화면을 함께 알려주십시오.";
}

void TFM_WrkMain::ApplicationExcept(const std::string& message) {
    ShowMessage(MsgKind::Warning, ExceptionText(message), "에러");
}

void TFM_WrkMain::ShowInputMode(bool hangul) {
    const QString text = hangul ? QStringLiteral(u"가") : QStringLiteral("A");
    // The letter itself serves as the record of the mode, so a repeated report of the same mode
    // leaves the label untouched.
    if (indicator_->text() == text) return;
    indicator_->setText(text);
    indicator_->setFrameStyle(QFrame::Panel | (hangul ? QFrame::Sunken : QFrame::Raised));
    indicator_->setToolTip(hangul ? QStringLiteral(u"한글") : QStringLiteral(u"영문"));
    indicator_->setStatusTip(indicator_->toolTip());
}

// ---- work-window layout ----

int TFM_WrkMain::WindowNumber(const TVynPanel* w) const {
    // Window numbers start at 1, so 0 is free to mean that the pointer is none of the work
    // windows.
    for (int n = 1; n <= ColumnModel::WindowCount; ++n)
        if (WorkWindows[size_t(n - 1)] == w) return n;
    return 0;
}

// Takes the numbers the column model gives out; an empty position, reported as 0, becomes a null
// pointer.
TVynPanel* TFM_WrkMain::Window(int number) const {
    return number >= 1 && number <= ColumnModel::WindowCount ? WorkWindows[size_t(number - 1)]
                                                             : nullptr;
}

bool TFM_WrkMain::WindowShown(const TVynPanel* w) const {
    return Columns.Shown(WindowNumber(w));
}

void TFM_WrkMain::PanelScreenSet(TVynPanel* PanelSender, int ProjNo, const std::string& cDir) {
    OpenScreenWindow(PanelSender, ProjNo, cDir);
}

void TFM_WrkMain::BbtExitClick(TVynPanel* Sender) {
    CloseScreenWindow(Sender);
}

// Columns decides whether and where a window can be added beside W; the widgets change only after
// it reports a placement. With no free window the user is told, and the layout stays as it was.
void TFM_WrkMain::OpenScreenWindow(TVynPanel* W, int ProjNo, const std::string& cDir) {
    int placed = 0;
    switch (Columns.Open(WindowNumber(W), cDir, placed)) {
    case ColumnModel::OpenResult::NoFreeWindow:
        ShowMessage(MsgKind::Information, "작업창은 2까지 만들 수 있습니다.");
        return;
    case ColumnModel::OpenResult::NotPlaced:
        return;
    case ColumnModel::OpenResult::Placed:
        break;
    }
    ArrangeWindow();
    // The newly placed window is recognised as the one that is shown while its ActiveWindow flag
    // is still false. It gets the project and starts with the bill job; the windows already in use
    // keep what they show.
    for (TVynPanel* w : WorkWindows)
        if (WindowShown(w) && !w->ActiveWindow) {
            w->ActiveWindow = true;
            w->ShowJob(ProjNo, JobBill);
        }
}

// The model may refuse the close, and nothing has been changed at that point. Clearing
// ActiveWindow matters because OpenScreenWindow takes a shown window without the flag as new and
// loads a project into it.
void TFM_WrkMain::CloseScreenWindow(TVynPanel* W) {
    const int n = WindowNumber(W);
    if (Columns.Close(n) == ColumnModel::CloseResult::Refused) {
        ShowMessage(MsgKind::Information, "편집창은 닫을 수 없습니다.");
        return;
    }
    W->hide();
    W->ActiveWindow = false;
    ArrangeWindow();
    // Relies on a successful close leaving a window at the top of the left column, as the pointer
    // is used without a test.
    TVynPanel* first = Window(Columns.Left(1));
    first->FocusGrid();
    // The closed window no longer takes the commands.
    if (CurrentWindow == W) {
        const TWorkPanel* p = first->VisiblePanel();
        PanelEnter(first, first->ProjectSlot(), p ? p->Job() : JobBill);
    }
}

// Brings the splitters into line with Columns and can be repeated at will. insertWidget also moves
// a window that is already in a splitter, so the same loop covers a new window, a changed order
// and a move to the other column.
void TFM_WrkMain::ArrangeWindow() {
    for (QSplitter* column : {column1_, column2_}) {
        const bool left = column == column1_;
        const int count = left ? Columns.LeftCount() : Columns.RightCount();
        for (int pos = 1; pos <= count; ++pos) {
            TVynPanel* w = Window(left ? Columns.Left(pos) : Columns.Right(pos));
            column->insertWidget(pos - 1, w);
            w->show();
        }
        if (left || count > 0) {
            // The lower windows each get the share and the first takes what is left, so rounding
            // loses no pixels. If the share is 300 for two windows in a height of 601, the first
            // gets 301.
            const int share = ColumnShare(column->height(), count);
            QList<int> sizes;
            for (int pos = 1; pos <= count; ++pos)
                sizes << (pos == 1 ? std::max(0, column->height() - share * (count - 1)) : share);
            column->setSizes(sizes);
        }
    }
    for (TVynPanel* w : WorkWindows)
        w->YScreenSort = Columns.ScreenSort(WindowNumber(w));
    const bool right = Columns.Right(1) != 0;
    column2_->setVisible(right);
    // The tree keeps its width; the columns share the rest.
    const QList<int> now = treeSplit_->sizes();
    const int total = treeSplit_->width();
    if (!treeSplit_->isVisible() || total < 400) return; // laid out once shown
    // A tree width from 1 to just under half of the total is kept; otherwise 200 is used. With a
    // total of 1200 and a tree of 250, the rest is 950: 475 for each column, or 950 and 0 without
    // a right one. A tree of 700 is set back to 200. Taking rest - rest / 2 for the right column
    // gives it the odd pixel.
    const int tree = treePanel_->isHidden() ? 0 : now[0] > 0 && now[0] < total / 2 ? now[0] : 200;
    const int rest = total - tree;
    treeSplit_->setSizes({tree, right ? rest / 2 : rest, right ? rest - rest / 2 : 0});
}

// Makes Sender the window that takes the commands and brings everything that mirrors it up to
// date: the status texts, the tab, the project button, the title colour and the line-draw memos.
// CurrentWindow is changed first because the lines below read from it.
void TFM_WrkMain::PanelEnter(TVynPanel* Sender, int ProjNo, int nJob) {
    // SetRelPanel sets CurrentWindow itself while it moves the other windows; a report from one of
    // them must not redirect it.
    if (CompareSyncing) return;
    if (Sender != CurrentWindow) {
        if (CurrentWindow) CurrentWindow->SetActiveColor(false);
        CurrentWindow = Sender;
    }
    const TProjInfo* p = CurrentWindow->XA_Vyn();
    SetStatusText(0, p ? TrimRight(p->Des) : std::string());
    SetStatusText(1, p && p->ClassNo == 1 ? "조달청 설계서 납품용" : "일반");
    SetJob(nJob);
    SetColorProjBtn(ProjNo);
    CurrentWindow->SetActiveColor(true);
    TMemoEditor* san = CurrentWindow->NaePanel->Xpnl_San();
    TMemoEditor* surang = CurrentWindow->QcodePanel->Xpnl_Surang();
    // A panel without the memo passes null, which keeps the line-draw object from holding on to
    // the memo of the window just left.
    lineDraw_->SetMemo(san ? san->XC_Red_Memo() : nullptr);
    lineDrawSurang_->SetMemo(surang ? surang->XC_Red_Memo() : nullptr);
}

void TFM_WrkMain::PanelConfig(TVynPanel* Sender, bool bMode) {
    (void)Sender;
    if (bMode) {
        if (!pnlTop_->isEnabled()) pnlTop_->setEnabled(true);
        return;
    }
    // The strip is emptied before it is disabled, so it does not go on showing the values of the
    // last cell.
    topLine_->ClearStrip();
    pnlTop_->setEnabled(false);
}

void TFM_WrkMain::SelectCol(TVynPanel* PanelSender, TVynGrid* Sender, int Col, int Row,
                            bool bEdit) {
    if (CompareSyncing) return;
    TWorkPanel* panel = nullptr;
    // The report names just the grid, so its owner is found by comparing the grids of the window's
    // panels. Without a match the top line is given a null panel.
    for (PanelKind k : AllPanelKinds)
        if (PanelSender->Panel(k)->XGrid() == Sender) panel = PanelSender->Panel(k);
    topLine_->SelectCol(panel, Sender, Col, Row, bEdit);
}

void TFM_WrkMain::SetMoveWindow() {
    // Switches between windows 1 and 2: from 1 it goes to 2, from anything else to 1. If the other
    // window is not shown, nothing happens. The focus moves in either case, but the window becomes
    // current only when CheckProject accepts it.
    const int n = WindowNumber(CurrentWindow);
    TVynPanel* next = Window(n == 1 ? 2 : 1);
    if (!next || !WindowShown(next)) return;
    next->FocusGrid();
    if (next->CheckProject()) {
        const TWorkPanel* p = next->VisiblePanel();
        PanelEnter(next, next->ProjectSlot(), p ? p->Job() : JobBill);
    }
}

// Used when the set of open projects has changed. A shown window other than 1 is closed when it
// has no project or its project is no longer open. Window 1 ends on slot 1 with the bill job on
// every path, and window1Shown just keeps ShowJob from running twice for it.
void TFM_WrkMain::SetRefreshWindow() {
    bool window1Shown = false;
    for (int n = 1; n <= ColumnModel::WindowCount; ++n) {
        TVynPanel* w = Window(n);
        if (!WindowShown(w)) continue;
        if (!w->XA_Vyn()) {
            CloseScreenWindow(w);
            continue;
        }
        const std::string code = w->XA_Vyn()->Code;
        if (!Blank(code) && FindOpenProject(code) != 0) continue;
        if (n == 1) {
            w->ShowJob(1, JobBill);
            window1Shown = true;
        } else {
            CloseScreenWindow(w);
        }
    }
    if (!window1Shown) Window(1)->ShowJob(1, JobBill);
}

void TFM_WrkMain::SetAllRefresh() {
    for (TVynPanel* w : WorkWindows)
        if (WindowShown(w)) {
            w->Refresh();
            w->ApplyDisplayOptions();
        }
    if (CurrentWindow) CurrentWindow->Refresh();
}

void TFM_WrkMain::SetSCreenSet() {
    TFM_UserConfig dialog(this);
    dialog.exec();
    // The result of the dialog is not looked at: the windows are refreshed however it was closed.
    SetAllRefresh();
}

void TFM_WrkMain::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Tab that no menu took: "프로젝트 오른쪽 이동".
    if (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ControlModifier))
        if (QAction* a = Action(QStringLiteral("C_Mni_ProjRightMove")); a && a->isEnabled()) {
            a->trigger();
            return;
        }
    QMainWindow::keyPressEvent(event);
}

// Needs a project with a code in the current slot. CompareMode and CompareKeepPosition are flipped
// together, and the two buttons are then set from the new mode: C_Sbt_Rel pressed when it is on,
// C_Sbt_NotRel when it is off.
void TFM_WrkMain::C_Sbt_RelClick() {
    const TProjInfo* current = ProjSlot(CurrentSlot);
    if (!current || Blank(current->Code)) {
        ShowMessage(MsgKind::Warning, "선택된 프로젝트가 없습니다.");
        return;
    }
    CompareMode = !CompareMode;
    CompareKeepPosition = !CompareKeepPosition;
    auto* rel = qobject_cast<QToolButton*>(Control(QStringLiteral("C_Sbt_Rel")));
    auto* notRel = qobject_cast<QToolButton*>(Control(QStringLiteral("C_Sbt_NotRel")));
    QToolButton* on = CompareMode ? rel : notRel;
    QToolButton* off = CompareMode ? notRel : rel;
    on->setEnabled(true);
    on->setChecked(true);
    off->setChecked(false);
}

// Moves the other shown windows to the record that row Row of P stands for. It builds a table key
// from the row, looks the key up in each window's own project, and moves the window only where an
// exact match exists. It does nothing unless the current window is in row selection and a second
// window is shown.
void TFM_WrkMain::SetRelPanel(TWorkPanel* P, int Col, int Row) {
    if (!CurrentWindow || !CurrentWindow->IsRowSelect()) return;
    bool other = false;
    for (TVynPanel* w : WorkWindows)
        other = other || (w != CurrentWindow && WindowShown(w));
    if (!other) return;
    PanelRow entry;
    if (!P->RowEntry(Row, entry)) return;
    int job = P->Job();
    int table = -1;
    // Table keys are of fixed width, so the code is filled up to CodeWidth; SeekExact would miss
    // an unpadded one.
    std::string key = PadRight(entry.Code, CodeWidth);
    if (P->Kind() == PanelKind::Nae) {
        int detail = 0, list = 0;
        TablesOfClass(job, detail, list);
        // In the bill panel the row's source decides the table. A row marked "FILE1" is looked up
        // in the detail table, whose key is the code followed by the sequence number set to
        // SeqWidth; other rows use the list table with the code alone.
        if (entry.SourceMark == "FILE1") {
            key += PadLeft(std::to_string(entry.Seq), SeqWidth);
            table = detail;
        } else {
            table = list;
        }
    } else {
        static const std::pair<PanelKind, int> tables[] = {{PanelKind::MCode, TblMCode},
                                                           {PanelKind::LCode, TblLCode},
                                                           {PanelKind::GCode, TblGCode},
                                                           {PanelKind::QCode, TblQCode}};
        // A panel kind that is not in the list leaves table at -1, and the loop below then moves
        // no window.
        for (const auto& [k, t] : tables)
            if (k == P->Kind()) table = t;
    }
    TVynPanel* const previous = CurrentWindow;
    // Compare mode is off during the moves so that they are not made under it, and CompareSyncing
    // makes PanelEnter and SelectCol ignore the reports the moves cause.
    CompareMode = false;
    CompareSyncing = true;
    // An exception ends the round but goes no further, so the flags and CurrentWindow below are
    // put back in that case too. Windows later in the order then stay where they were.
    try {
        for (TVynPanel* x : WorkWindows) {
            if (x == previous || !WindowShown(x)) continue;
            CurrentWindow = x;
            TProjInfo* project = x->XA_Vyn();
            if (project && table >= 0 && project->Table(table).Active() &&
                SeekExact(project->Table(table), key))
                x->GotoKey(job, key, Col, Row);
        }
    } catch (...) {
    }
    // Set to true and not to a saved value, so the method is meant to be entered with compare mode
    // on.
    CompareMode = true;
    CompareSyncing = false;
    CurrentWindow = previous;
    previous->FocusGrid();
}

// Calculates the current window's project with the quiet settings switched on and returns true if
// no error list is showing afterwards. The quiet settings are switched off only after the list has
// been shown again, so the whole sequence runs under them.
bool TFM_WrkMain::CalcBillForSummary() {
    QuietItemCalc = true;
    QuietItemChoice = 1;
    if (CurrentWindow) CurrentWindow->Calculate();
    const bool failed = ErrListShowing;
    if (failed) {
        // The caption is read before the list is closed, because the same list is opened again
        // after the message. An empty caption is replaced by the one for the amount calculation.
        const std::string caption = ErrListClassCaption;
        CloseCalcErrList();
        ShowMessage(MsgKind::Error,
                    "내역서 계산에 에러가 존재 합니다.\r\r총괄집계장 자동 작성을 실행 할 수 "
                    "없습니다.",
                    "에 러");
        ShowCalcErrList(caption.empty() ? "금액계산" : caption);
    }
    QuietItemCalc = false;
    QuietItemChoice = 0;
    return !failed;
}

void TFM_WrkMain::SetColorProjBtn(int n) {
    projButtons_->SetColorProjBtn(n);
}

void TFM_WrkMain::C_Mni_VwProjBarClick() {
    QAction* a = Action(QStringLiteral("C_Mni_VwProjBar"));
    a->setChecked(!a->isChecked());
    toolBar_->setVisible(a->isChecked());
}

// Derives the menu area from the two check marks, so callers change a mark first and then call
// this. With both marks off panel5_ is hidden altogether and the work area gets its height; with
// one on, only the matching row shows.
void TFM_WrkMain::ApplyMenuArea() {
    const bool icons = Action(QStringLiteral("C_Mni_VwToolBar"))->isChecked();
    const bool tabs = Action(QStringLiteral("C_Mni_VwTabSheet"))->isChecked();
    iconBar_->setVisible(icons);
    tabs_->setVisible(tabs);
    if (tabs && pnlMenu_->isHidden()) pnlMenu_->show();
    panel5_->setVisible(icons || tabs);
}

void TFM_WrkMain::C_Mni_VwToolBarClick() {
    QAction* a = Action(QStringLiteral("C_Mni_VwToolBar"));
    a->setChecked(!a->isChecked());
    ApplyMenuArea();
}

void TFM_WrkMain::C_Mni_VwTabSheetClick() {
    QAction* a = Action(QStringLiteral("C_Mni_VwTabSheet"));
    a->setChecked(!a->isChecked());
    ApplyMenuArea();
}

// The mark is read as the state before the click and reversed at the end, so it has to agree with
// the panel when this is called.
void TFM_WrkMain::C_Mni_TreeViewClick() {
    QAction* a = Action(QStringLiteral("C_Mni_TreeView"));
    if (a->isChecked()) {
        treePanel_->hide();
    } else {
        treePanel_->show();
        QList<int> sizes = treeSplit_->sizes();
        // The tree's 200 come out of the left column, and the right one keeps its width. Sizes of
        // 0, 900 and 300 become 200, 700 and 300. The max keeps the left size from going negative
        // in a narrow window.
        const int rest = std::max(0, sizes[0] + sizes[1] - 200);
        treeSplit_->setSizes({200, rest, sizes[2]});
    }
    a->setChecked(!a->isChecked());
}

// ---- menu and tool-strip state ----

void TFM_WrkMain::ModeChg(TWorkPanel* Sender, const std::string& cClass, bool bRowSelect,
                          bool bEdit, int SelectCnt) {
    (void)Sender;
    // Collects what the rules need, lets ApplyModeRules decide, and then carries the result out.
    // The number of windows comes from Columns and the memo flag from the current window's visible
    // panel, not from the panel that reported.
    ModeReport report;
    report.rowSelect = bRowSelect;
    report.editing = bEdit;
    report.selectCount = SelectCnt;
    report.visibleWindows = Columns.LeftCount() + Columns.RightCount();
    if (CurrentWindow) {
        const TWorkPanel* p = CurrentWindow->VisiblePanel();
        report.memoPanelVisible =
            p && (p->Kind() == PanelKind::Nae || p->Kind() == PanelKind::QCode);
    }
    const ModeResult r = ApplyModeRules(report);
    if (r.compareModeOff) CompareMode = false;
    VisibleWindowCount = report.visibleWindows;
    EditMode = bEdit;
    RowSelectMode = bRowSelect;
    SelectCount = SelectCnt;
    CurrentClass = cClass;
    // The rules work with names; SetNamedEnabled finds the menu action or button for each and
    // skips names it does not know.
    for (const auto& [name, on] : r.enabled)
        SetNamedEnabled(QString::fromLatin1(name.c_str()), on);
    if (r.pressMoveButton) PressMoveButton();
    SetStatusText(3, r.selectionStatus);
}

void TFM_WrkMain::PressMoveButton() {
    auto* b = qobject_cast<QToolButton*>(Control(
        ColumnMoveAfterEdit ? QStringLiteral("C_Sbt_MoveCol") : QStringLiteral("C_Sbt_MoveRow")));
    // setChecked does not emit clicked, so this does not lead back into C_Sbt_MoveColClick and
    // flip the setting again.
    if (b && !b->isChecked()) b->setChecked(true);
}

void TFM_WrkMain::SetJob(int job) {
    for (int i = 0; i < tabs_->count(); ++i)
        if (WorkTabs[i].job == job && tabs_->currentIndex() != i) {
            // Without the blocker currentChanged would run TabChanged, which calls ShowJob on the
            // window that is just reporting its job. TabChanged's other work, tabIndex_ and the
            // button page, is therefore done here.
            const QSignalBlocker block(tabs_);
            tabs_->setCurrentIndex(i);
            tabIndex_ = i;
            pageButtons_->setCurrentIndex(i);
        }
    // Set even when no tab belongs to the job; the tab bar then stays where it was.
    CurrentJob = job;
}

void TFM_WrkMain::TabChanged(int index) {
    if (index < 0) return;
    if (EditMode) { // no change while a cell is edited
        const QSignalBlocker block(tabs_);
        // The tab bar has already moved when this runs, so it is put back to tabIndex_, the last
        // accepted tab. The signal is blocked, as the move back is no choice of the user.
        tabs_->setCurrentIndex(tabIndex_);
        return;
    }
    tabIndex_ = index;
    pageButtons_->setCurrentIndex(index);
    // This is called from a Qt signal, and an exception must not pass out through Qt's event
    // handling.
    try {
        if (CurrentWindow) CurrentWindow->ShowJob(0, WorkTabs[index].job);
    } catch (...) {
    }
}

QList<QAction*> TFM_WrkMain::WorkMenuItems() const {
    QList<QAction*> items;
    for (QMenu* m : workMenus_)
        for (QAction* a : m->findChildren<QAction*>())
            if (!a->isSeparator() && a->menu() != m) items << a;
    return items;
}

// Works out the states from the three switches anew on each call, so the order in which they were
// changed does not matter. sanEditOn_ true means the ordinary work menu; false means the
// memo-editor bar, with the project bar and work menu items off and C_Mni_GitaMunja on.
void TFM_WrkMain::ApplyControlStates() {
    try {
        const bool top = toolbarOn_ && workMenusOn_;
        if (toolBar_->isEnabled() != top) toolBar_->setEnabled(top);
        wrkMain_->setEnabled(toolbarOn_);
        pnlMenu_->setEnabled(toolbarOn_);
        pnlNae_->setEnabled(workMenusOn_);
        pnlNae_->setVisible(sanEditOn_);
        pnlSanedit_->setVisible(!sanEditOn_);
        SetProjectBarEnabled(sanEditOn_);
        // The work items are switched as one group, over the states ModeChg gave them one by one;
        // the next mode report sets the items named by its rules again.
        for (QAction* a : WorkMenuItems())
            a->setEnabled(workMenusOn_ && sanEditOn_);
        if (QAction* m = Action(QStringLiteral("C_Mni_GitaMunja"))) m->setEnabled(!sanEditOn_);
    } catch (...) {
        // If a step above fails, the bars and work items are turned on whatever the switches say,
        // so the user is not left with a half-disabled window.
        toolBar_->setEnabled(true);
        pnlMenu_->setEnabled(true);
        pnlNae_->show();
        pnlSanedit_->hide();
        SetProjectBarEnabled(true);
        for (QAction* a : WorkMenuItems())
            a->setEnabled(true);
    }
}

void TFM_WrkMain::SetProjectBarEnabled(bool on) {
    // The input-mode indicator is not switched with them: the memo editor,
    // which turns the bar off, is where the input mode is changed most.
    for (QWidget* w : prjPanel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != indicator_ && w->isEnabled() != on) w->setEnabled(on);
}

void TFM_WrkMain::SetMainToolbarEnabled(bool on) {
    toolbarOn_ = on;
    ApplyControlStates();
    // Disabling wrkMain_ takes the keyboard focus from the grid inside it, so the grid gets it
    // back when the area is enabled again.
    if (on && CurrentWindow) CurrentWindow->FocusVisibleGrid();
}

void TFM_WrkMain::SetWorkMenusEnabled(bool on) {
    if (workMenusOn_ == on) return;
    workMenusOn_ = on;
    ApplyControlStates();
    if (on && CurrentWindow) CurrentWindow->FocusVisibleGrid();
}

// Called with false when the memo editor takes over and with true when it is left, going by the
// bars ApplyControlStates shows. A repeated call with the same value returns early, so the tree
// and the focus stay as they are.
void TFM_WrkMain::SetSanEditMode(bool on) {
    if (sanEditOn_ == on) return;
    sanEditOn_ = on;
    ApplyControlStates();
    QAction* tree = Action(QStringLiteral("C_Mni_TreeView"));
    treePanel_->setVisible(on);
    // Panel and mark are set together because C_Mni_TreeViewClick takes the mark for the panel's
    // state.
    tree->setChecked(on);
    if (on && CurrentWindow) CurrentWindow->FocusVisibleGrid();
}

void TFM_WrkMain::SanEnter(const std::string& Code, const std::string& Des) {
    // The code box grows with its text (code, name and size) up to half of
    // the line; a longer text is elided and shown whole in the tooltip.
    const QString code = QStringFromCp949(Code);
    const QFontMetrics fm(sanCode_->font());
    const int frame = 2 * sanCode_->frameWidth() + 2 * sanCode_->margin() + 8;
    const int need = fm.horizontalAdvance(code) + frame;
    const int cap = std::max(kSanCodeMinWidth, sanCode_->parentWidget()->width() / 2);
    const int width = std::clamp(need, kSanCodeMinWidth, cap);
    sanCode_->setFixedWidth(width);
    sanCode_->setText(need > width ? fm.elidedText(code, Qt::ElideRight, width - frame) : code);
    sanCode_->setToolTip(need > width ? code : QString());
    sanDes_->setText(QStringFromCp949(Des));
}

namespace {

// The memo editor the memo-editor bar works on: the take-off panel's while
// it is shown, else the bill panel's.
TMemoEditor* BarEditor(TVynPanel* w) {
    // Null when there is no current window or the panel has no such editor; the three click
    // handlers below then do nothing.
    if (!w) return nullptr;
    if (w->PanelShown(w->QcodePanel)) return w->QcodePanel->Xpnl_Surang();
    return w->NaePanel->Xpnl_San();
}

} // namespace

void TFM_WrkMain::C_Sbt_SanDrawClick() {
    if (TMemoEditor* e = BarEditor(CurrentWindow)) e->SetDrawMode();
}

void TFM_WrkMain::C_Sbt_SanTextClick() {
    if (TMemoEditor* e = BarEditor(CurrentWindow)) e->SetTextMode();
}

// Only asks the editor to end. The bars are not swapped here; that is the work of SetSanEditMode.
void TFM_WrkMain::C_Sbt_SanExitClick() {
    if (TMemoEditor* e = BarEditor(CurrentWindow)) e->ExitEdit();
}

// Serves both move buttons and flips the setting whichever was clicked. PressMoveButton then
// presses the button that matches, so even a click on the one already pressed changes the
// direction.
void TFM_WrkMain::C_Sbt_MoveColClick() {
    ColumnMoveAfterEdit = !ColumnMoveAfterEdit;
    PressMoveButton();
}

} // namespace vyn
