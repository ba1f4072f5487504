// The main window's commands: menus, tool strip, tab-page buttons, popups
// and the memo-editor bar built from the command table, and their handlers.

#include "mainwindow/wrkmain.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <map>

#include "controls/workgrid.h"
#include "core/catalog.h"
#include "core/errlist.h"
#include "core/openproject.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/sysupgrade.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "mainwindow/projbuttons.h"
#include "mainwindow/siblings.h"
#include "mainwindow/topeditline.h"
#include "mainwindow/vynabout.h"
#include "panellayer/commandmap.h"
#include "panellayer/gui/vynpanel.h"
#include "panellayer/mainglobals.h"
#include "panellayer/statusnotice.h"
#include "panellayer/workhooks.h"
#include "platform/cp949.h"
#include "platform/extprog.h"
#include "platform/gui/qtext.h"
#include "platform/ime.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "quantity/gui/sanpanel.h"

namespace vyn {

namespace {

// The narrow texts of the command table are CP949, so captions, hints and submenu names go through
// here before Qt shows them. Names and shortcuts are plain Latin-1 and are converted directly.
QString Q(std::string_view cp949) {
    return QStringFromCp949(std::string(cp949));
}

// Tab, Shift+Tab and Ctrl+Tab are taken by the main window's key filter, not
// by action shortcuts that Qt's focus traversal would take first.
bool TabFamily(std::string_view shortcut) {
    // Compares the exact spelling used in the command table; a row that wrote the keys in another
    // way would get a real shortcut and compete with the key filter.
    return shortcut == "Tab" || shortcut == "Shift+Tab" || shortcut == "Ctrl+Tab";
}

// The path is the key that the menu column of the command table is matched against, byte for byte.
// The caption is UTF-16, so it needs no conversion from CP949.
struct TopMenu {
    const char* path;
    const char* name;
    const char16_t* caption;
};
// Each key has one owner: Alt+P is "프로젝트 관리", so the 프로젝트 menu
// opens with Alt+J (a test lists every key of the window and fails on a
// second owner).
constexpr TopMenu TopMenus[] = {
    {"화일", "C_Mnu_File", u"화일(&F)"},         {"편집", "C_Mnu_Edit", u"편집(&E)"},
    {"기능", "C_Mnu_Tool", u"기능(&T)"},         {"보기", "C_Mnu_View", u"보기(&V)"},
    {"프로젝트", "C_Mnu_Proj", u"프로젝트(&J)"}, {"데이타베이스", "C_Mnu_Db", u"데이타베이스(&D)"},
    {"기타", "C_Mnu_Gita", u"기타(&G)"},         {"도움말", "C_Mnu_Help", u"도움말(&H)"},
};

// Makes one button from a table row but connects nothing; each caller connects the click to RunRow
// and puts the button in its own layout. The object name is what Control later finds the button
// by. Caption and hint stand in for each other, so a row with only a hint shows that hint both as
// text and as tool tip.
QToolButton* CommandButton(QWidget* parent, const CommandRow& r) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(r.name.data(), int(r.name.size())));
    b->setText(Q(r.caption.empty() ? r.hint : r.caption));
    b->setToolTip(Q(r.hint.empty() ? r.caption : r.hint));
    b->setStatusTip(b->toolTip());
    b->setAutoRaise(true);
    b->setVisible(!r.hidden);
    return b;
}

using WindowOp = void (TVynPanel::*)();

// Maps the target text of a command row to the panel method it runs. The spelling must agree with
// the table: a target without an entry makes ForwardTarget return false, and RunRow ignores that
// result, so the command silently does nothing. Only methods without arguments fit the type, which
// is why ShowHistory is handled in ForwardTarget instead. The map is built once, at the first
// call.
const std::map<std::string, WindowOp>& WindowOps() {
    static const std::map<std::string, WindowOp> ops = {
        {"AddRecord", &TVynPanel::AddRecord},
        {"EditRecord", &TVynPanel::EditRecord},
        {"DeleteRecord", &TVynPanel::DeleteRecord},
        {"SelectByCondition", &TVynPanel::SelectByCondition},
        {"CopySelection", &TVynPanel::CopySelection},
        {"PasteSelection", &TVynPanel::PasteSelection},
        {"FindCode", &TVynPanel::FindCode},
        {"CollapseItem", &TVynPanel::CollapseItem},
        {"ExpandItem", &TVynPanel::ExpandItem},
        {"CollapseAll", &TVynPanel::CollapseAll},
        {"ExpandAll", &TVynPanel::ExpandAll},
        {"CallSubWin", &TVynPanel::CallSubWin},
        {"RunMacro", &TVynPanel::RunMacro},
        {"Refresh", &TVynPanel::Refresh},
        {"SelectJob", &TVynPanel::SelectJob},
        {"CalculateBor", &TVynPanel::CalculateBor},
        {"CalculateBow", &TVynPanel::CalculateBow},
        {"PostLumpSum", &TVynPanel::PostLumpSum},
        {"PrintItems", &TVynPanel::PrintItems},
        {"ShowSort", &TVynPanel::ShowSort},
        {"ShowUseList", &TVynPanel::ShowUseList},
        {"ChangeCode", &TVynPanel::ChangeCode},
        {"RenumberSeq", &TVynPanel::RenumberSeq},
        {"CopyChildLines", &TVynPanel::CopyChildLines},
        {"ReplaceSubCode", &TVynPanel::ReplaceSubCode},
        {"SelfCopy", &TVynPanel::SelfCopy},
        {"BulkUpdate", &TVynPanel::BulkUpdate},
        {"ShowMaterialBook", &TVynPanel::ShowMaterialBook},
        {"CallPriceDb", &TVynPanel::CallPriceDb},
        {"CopyUnitPrice", &TVynPanel::CopyUnitPrice},
        {"Calculate", &TVynPanel::Calculate},
        {"CalculateProject", &TVynPanel::CalculateProject},
    };
    return ops;
}

// The memo editor the memo-editor bar acts on: the calculation-basis editor
// while the bill panel is shown, else the take-off editor while the take-off
// panel is shown.
TMemoEditor* BarEditor(TVynPanel* w, bool* billEditor = nullptr) {
    // Cleared before any return, so the caller's flag is true only when the bill panel's editor is
    // returned.
    if (billEditor) *billEditor = false;
    if (!w) return nullptr;
    if (w->PanelShown(w->NaePanel)) {
        if (billEditor) *billEditor = true;
        return w->NaePanel->Xpnl_San();
    }
    if (w->PanelShown(w->QcodePanel)) return w->QcodePanel->Xpnl_Surang();
    return nullptr;
}

// GetProjInfo gives 0 when no project is selected; that becomes a null pointer here, which the
// callers test before they use the project.
TProjInfo* CurrentProject() {
    const int slot = GetProjInfo();
    return slot ? ProjSlot(slot) : nullptr;
}

} // namespace

// ---- building ----

void TFM_WrkMain::BuildMenus() {
    // Creates the top menus first, then hangs every Menu row of the command table below them,
    // making submenus as they are first met. The map holds both kinds: top menus under their own
    // path and submenus under the full path with the slash.
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("C_Mnu_Main"));
    std::map<std::string, QMenu*> menus;
    for (const TopMenu& m : TopMenus) {
        QMenu* menu = bar->addMenu(QString::fromUtf16(m.caption));
        menu->setObjectName(QString::fromLatin1(m.name));
        menus[m.path] = menu;
    }
    // Filled by position from the start of TopMenus, so a change in the order of that table also
    // changes which menus land in workMenus_. It must not have more entries than TopMenus.
    for (size_t i = 0; i < workMenus_.size(); ++i)
        workMenus_[i] = menus[TopMenus[i].path];
    QMenu* tool = menus["기능"];
    // The caption of the whole-calculation item depends on the panel shown, so it is set anew each
    // time the menu opens.
    connect(tool, &QMenu::aboutToShow, this, [this] { C_Mni_ToolClick(); });

    for (const CommandRow& r : CommandTable()) {
        if (r.place != CommandPlace::Menu) continue;
        const std::string path(r.menu);
        const size_t slash = path.find('/');
        // Without a slash, substr takes the whole path. The first part must be one of the paths in
        // TopMenus: any other text would insert a null menu, and the calls below would go through
        // it.
        QMenu* menu = menus[path.substr(0, slash)];
        if (slash != std::string::npos) {
            const std::string sub = path.substr(slash + 1);
            // A reference into the map, so the new submenu is stored by the assignment below. The
            // first row with the path "A/B" creates submenu B under A; the next row with "A/B"
            // finds it and only adds its action.
            QMenu*& submenu = menus[path];
            if (!submenu) {
                submenu = menu->addMenu(Q(sub));
                submenu->setObjectName(QStringLiteral("C_Mnu_") + Q(sub).remove(QLatin1Char(' ')));
            }
            menu = submenu;
        }
        QString caption = Q(r.caption);
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(r.name.data(), int(r.name.size())));
        if (!r.shortcut.empty()) {
            const QString keys = QString::fromLatin1(r.shortcut.data(), int(r.shortcut.size()));
            // A tab character in an action's text puts what follows in the shortcut column. The
            // keys are thus shown to the user without being registered as a shortcut, and
            // eventFilter alone acts on them.
            if (TabFamily(r.shortcut))
                a->setText(caption + QLatin1Char('\t') + keys);
            else
                a->setShortcut(QKeySequence(keys, QKeySequence::PortableText));
        }
        if (!r.hint.empty()) a->setStatusTip(Q(r.hint));
        a->setVisible(!r.hidden);
        // The lambdas keep a pointer to the row, not a copy, so the rows of the command table must
        // stay where they are for as long as the window lives.
        const CommandRow* row = &r;
        if (r.checkable) {
            a->setCheckable(true);
            // Every checkable item starts checked, so what it switches is taken to be shown at the
            // start.
            a->setChecked(true);
            // The handlers flip the check themselves, from the state before the click.
            connect(a, &QAction::triggered, this, [this, a, row](bool checked) {
                // Qt has already flipped the check when triggered arrives. Putting it back lets
                // the handler see the old state: a checked item arrives with checked = false, is
                // set to true again, and the handler then turns it off. setChecked doesn't emit
                // triggered, so this can't call itself again.
                a->setChecked(!checked);
                RunRow(*row);
            });
        } else {
            connect(a, &QAction::triggered, this, [this, row] { RunRow(*row); });
        }
    }
}

// Makes the buttons and popups that BuildMenus leaves out and installs the event filters. The icon
// bar, the tabs, the page stack, the memo bar and the indicator must exist before this runs, since
// it adds to them or looks them up.
void TFM_WrkMain::BuildCommandControls() {
    // Tool strip: the buttons not made with the icon bar itself.
    auto* icons = qobject_cast<QBoxLayout*>(iconBar_->layout());
    for (const CommandRow& r : CommandTable()) {
        if (r.place != CommandPlace::ToolStrip) continue;
        const QString name = QString::fromLatin1(r.name.data(), int(r.name.size()));
        // A control that already has this name was made with the bar; a second one would make the
        // lookup by name ambiguous.
        if (Control(name)) continue;
        QToolButton* b = CommandButton(iconBar_, r);
        const CommandRow* row = &r;
        connect(b, &QToolButton::clicked, this, [this, row] { RunRow(*row); });
        // Goes in before the layout's last item, which therefore stays last, while the new buttons
        // keep the order of the table.
        icons->insertWidget(icons->count() - 1, b);
    }

    // The buttons of each work-kind tab page.
    for (int i = 0; i < tabs_->count(); ++i) {
        auto* page = new QWidget(pageButtons_);
        auto* h = new QHBoxLayout(page);
        h->setContentsMargins(2, 1, 2, 1);
        h->setSpacing(2);
        for (const CommandRow& r : CommandTable()) {
            // Only the first work kind listed in the row decides the page. A row listing two kinds
            // gets one button, on the page of the first, and a row listing none gets no button
            // here.
            if (r.place != CommandPlace::TabPage || r.pages.empty() || r.pages[0] != TabJob(i))
                continue;
            QToolButton* b = CommandButton(page, r);
            const CommandRow* row = &r;
            connect(b, &QToolButton::clicked, this, [this, row] { RunRow(*row); });
            h->addWidget(b);
        }
        h->addStretch(1);
        pageButtons_->addWidget(page);
    }
    pageButtons_->setCurrentIndex(tabs_->currentIndex());
    // The size hint of a stacked widget covers its largest page, so the strip keeps one height
    // when the user changes tabs.
    pageButtons_->setFixedHeight(pageButtons_->sizeHint().height());

    // Popups.
    calcPopup_ = new QMenu(this);
    calcPopup_->setObjectName(QStringLiteral("C_Pmn_Calc"));
    qcodePopup_ = new QMenu(this);
    qcodePopup_->setObjectName(QStringLiteral("C_Pmn_QCode"));
    prjMovePopup_ = new QMenu(this);
    prjMovePopup_->setObjectName(QStringLiteral("C_Pmn_PrjMove"));
    for (const CommandRow& r : CommandTable()) {
        // One pass over the table fills all three popups; rows with another place give a null menu
        // and are skipped.
        QMenu* menu = r.place == CommandPlace::CalcPopup      ? calcPopup_
                      : r.place == CommandPlace::QCodePopup   ? qcodePopup_
                      : r.place == CommandPlace::PrjMovePopup ? prjMovePopup_
                                                              : nullptr;
        if (!menu) continue;
        QString caption = Q(r.caption);
        // The keys are only text here, as a shortcut on this action too could make the same keys
        // ambiguous in the window.
        if (!r.shortcut.empty())
            caption +=
                QLatin1Char('\t') + QString::fromLatin1(r.shortcut.data(), int(r.shortcut.size()));
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(r.name.data(), int(r.name.size())));
        const CommandRow* row = &r;
        connect(a, &QAction::triggered, this, [this, row] { RunRow(*row); });
    }
    // "계산" only while the bill panel is shown.
    connect(calcPopup_, &QMenu::aboutToShow, this, [this] {
        // Disabling the item affects only this popup. C_Mni_ToolCalcClick runs the same command by
        // name through RunCommand, which doesn't look at the action.
        if (QAction* a = calcPopup_->findChild<QAction*>(QStringLiteral("C_Pmi_Calc")))
            a->setEnabled(CurrentWindow && CurrentWindow->PanelShown(CurrentWindow->NaePanel));
    });
    // A right click anywhere on the project-button bar (its grip and its
    // buttons) offers its placement, on the tool bar or at a side.
    prjPanel_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(prjPanel_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // The position comes in the coordinates of prjPanel_ and the popup needs screen
        // coordinates. While the project buttons are disabled, no menu is offered.
        if (projButtons_->isEnabled()) prjMovePopup_->popup(prjPanel_->mapToGlobal(p));
    });

    // The memo-editor bar: the buttons not made with the bar itself.
    auto* san = qobject_cast<QBoxLayout*>(sanButtons_->layout());
    for (const CommandRow& r : CommandTable()) {
        if (r.place != CommandPlace::MemoBar) continue;
        const QString name = QString::fromLatin1(r.name.data(), int(r.name.size()));
        // The same rule as for the tool strip: controls made with the bar are left alone, and new
        // ones go in before the last item.
        if (Control(name)) continue;
        QToolButton* b = CommandButton(sanButtons_, r);
        const CommandRow* row = &r;
        connect(b, &QToolButton::clicked, this, [this, row] { RunRow(*row); });
        san->insertWidget(san->count() - 1, b);
    }

    indicator_->installEventFilter(this);
    // The filter on the application sees a key press before the focused widget does, which is what
    // lets Tab be taken before focus traversal. It also sees the events of every other window, so
    // eventFilter has to narrow them down itself.
    qApp->installEventFilter(this);
    // Lets the error list, which doesn't know the main window, jump to the code at fault through
    // GoErrPoint.
    SetErrorJumpHandler(
        [this](int codeClass, const std::string& code) { GoErrPoint(codeClass, code); });
}

// Runs for every event in the application, as it is installed on qApp. Returning true ends the
// delivery: the widget gets nothing. Everything not taken here must reach the base class.
bool TFM_WrkMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == indicator_ && event->type() == QEvent::MouseButtonPress) {
        // A click is the left button's: a right one leaves the input mode.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) C_Pnl_KEClick();
        // Swallows presses of the other buttons too. The application filter runs before the one on
        // the indicator and stops the event there, so one press switches the input mode once and
        // not twice.
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key press is also delivered to the QWindow behind the widget. That object is not a
        // QWidget, so the cast gives null and the press passes on to be handled at the widget.
        auto* w = qobject_cast<QWidget*>(watched);
        // Qt reports Shift+Tab as Key_Backtab, so both key codes have to be tested.
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // Tab keeps its normal meaning in dialogs and other top-level windows, while a modal
        // dialog is open, and while this window is disabled.
        if (tab && w && w->window() == this && !QApplication::activeModalWidget() && isEnabled()) {
            const bool ctrl = key->modifiers() & Qt::ControlModifier;
            const bool back =
                key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            // Tested before the direction, so Ctrl+Shift+Tab does the same as Ctrl+Tab.
            if (ctrl) {
                // The menu's "보조화면 호출" first; otherwise the next project or window.
                QAction* sub = Action(QStringLiteral("C_Mni_ToolSubWin"));
                if (sub && sub->isEnabled())
                    sub->trigger();
                else
                    C_Mni_ProjRightMoveClick();
            } else if (back) {
                // The handlers are called directly and not through RunRow, so the guard column of
                // the table isn't applied; both call ProjCntCheck themselves.
                C_Mni_ProjLefttMoveClick();
            } else {
                C_Mni_ProjRightMoveClick();
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- running ----

void TFM_WrkMain::RunCommand(const QString& name) {
    // Runs a command by its name in the table, under the same guard as a click on its menu item or
    // button. An unknown name does nothing.
    if (const CommandRow* r = FindCommand(Cp949FromQString(name))) RunRow(*r);
}

// The single way in for menu items, buttons and popups. The guard comes first, so a row with guard
// P runs nothing when ProjCntCheck fails. A row with a target goes to the current window and its
// handler is not looked at; only rows without one reach RunHandler.
void TFM_WrkMain::RunRow(const CommandRow& row) {
    if (row.guard == CommandGuard::P && !ProjCntCheck()) return;
    if (!row.target.empty()) {
        ForwardTarget(std::string(row.target));
        return;
    }
    RunHandler(row);
}

// Returns true when a panel method was called. It returns false without a current window or for a
// name that WindowOps doesn't hold.
bool TFM_WrkMain::ForwardTarget(const std::string& target) {
    if (!CurrentWindow) return false;
    if (target == "ShowHistory") {
        CurrentWindow->ShowHistory(nullptr);
        return true;
    }
    const auto& ops = WindowOps();
    auto it = ops.find(target);
    if (it == ops.end()) return false;
    (CurrentWindow->*(it->second))();
    return true;
}

void TFM_WrkMain::ShowFeatureNotReady(const char* caption) {
    ShowNotReady(caption);
}

// Finds the code for a row by its handler name. A name that matches no branch does nothing. The
// order of the branches matters where a prefix is tested, as for the memo bar near the end.
void TFM_WrkMain::RunHandler(const CommandRow& row) {
    const std::string h(row.handler);
    const WorkHooks& hooks = CurrentWorkHooks();
    // A window of another subsystem on the current project, or its notice.
    auto onProject = [&](const std::function<void(TProjInfo&)>& hook, const char* caption,
                         TProjInfo* p) {
        // The hook is tested before the project: a subsystem that isn't installed gives its notice
        // even with no project open, while an installed one without a project does nothing.
        if (!hook) {
            ShowFeatureNotReady(caption);
            return;
        }
        if (p) hook(*p);
    };
    auto plain = [&](const std::function<void()>& hook, const char* caption) {
        if (hook)
            hook();
        else
            ShowFeatureNotReady(caption);
    };

    if (h == "C_Mni_MngProjClick") {
        if (!hooks.projectManager) {
            ShowFeatureNotReady(CaptionProjectManager);
            return;
        }
        // isHidden tells whether the panel itself was hidden, where isVisible would also be false
        // if only a parent was.
        const bool treeShown = !treePanel_->isHidden();
        treePanel_->hide();
        hooks.projectManager();
        // The project manager may have changed which projects there are, so the buttons, the
        // windows and the tree are brought up to date before the tree is shown again.
        Set_ProjBbt();
        SetRefreshWindow();
        BuildProjectTree();
        // The panel also returns when it was hidden before but its menu item is checked by now.
        if (treeShown || Action(QStringLiteral("C_Mni_TreeView"))->isChecked()) treePanel_->show();
    } else if (h == "C_Mni_MngReportClick") {
        onProject(hooks.reportWindow, CaptionReportWindow, CurrentProject());
    } else if (h == "C_Mni_WongaClick") {
        StartCostProgram(CurrentProject(), InstalledDir());
    } else if (h == "C_Mni_BidClick") {
        StartBidProgram(InstalledDir());
    } else if (h == "VYNDirect1Click") {
        StartNewsProgram(InstalledDir());
    } else if (h == "C_Mni_MngExitClick") {
        C_Mni_MngExitClick();
    } else if (h == "SpeedButton5Click") {
        close();
    } else if (h == "C_Sbt_MoveColClick") {
        C_Sbt_MoveColClick();
    } else if (h == "C_Sbt_RelClick") {
        C_Sbt_RelClick();
    } else if (h == "C_Mni_ToolCalcClick") {
        C_Mni_ToolCalcClick();
    } else if (h == "C_Mni_ToolProjCalcClick") {
        C_Mni_ToolProjCalcClick();
    } else if (h == "C_Sbt_CalculateClick") {
        C_Sbt_CalculateClick();
    } else if (h == "C_SpB_ReFreshClick") {
        C_SpB_ReFreshClick();
    } else if (h == "C_Mni_ViewBorClick") {
        C_Mni_ViewBorClick();
    } else if (h == "C_Mni_ViewBowClick") {
        C_Mni_ViewBowClick();
    } else if (h == "C_Mni_ViewErrorClick") {
        ShowCalcErrList("금액계산");
    } else if (h == "GLumpSum1Click") {
        ShowLumpSumList();
    } else if (h == "C_Mni_VwProjBarClick") {
        C_Mni_VwProjBarClick();
    } else if (h == "C_Mni_VwToolBarClick") {
        C_Mni_VwToolBarClick();
    } else if (h == "C_Mni_VwTabSheetClick") {
        C_Mni_VwTabSheetClick();
    } else if (h == "C_Mni_TreeViewClick") {
        C_Mni_TreeViewClick();
    } else if (h == "C_Mni_ViewStatusClick") {
        QAction* a = Action(QStringLiteral("C_Mni_ViewStatus"));
        // The handler flips the check itself, as BuildMenus has put it back to the state before
        // the click. The status bar then follows the check.
        a->setChecked(!a->isChecked());
        statusBar()->setVisible(a->isChecked());
    } else if (h == "C_Mni_ProjinfoClick") {
        TProjInfo* p = CurrentProject();
        if (!hooks.projectInfo) {
            ShowFeatureNotReady(CaptionProjectInfo);
            return;
        }
        if (!p) return;
        // The slot number is kept because the project is looked up by it again at the end, after a
        // possible reopening, instead of through p.
        const int slot = GetProjInfo();
        std::string newCode;
        const int changed = hooks.projectInfo(*p, newCode);
        // The result has three cases: below 0 nothing more happens, 0 only reloads the current
        // window, and above 0 the project is first reopened under the new code.
        if (changed < 0) return;
        if (changed > 0) {
            ReopenProject(*p, PadBytes(Trim(newCode), 10));
            Set_ProjBbt();
            BuildProjectTree(); // a changed code renames its tree node
            WriteSysProjIni();  // and the next start opens it by its new code
        }
        if (CurrentWindow) CurrentWindow->ReloadProject(ProjSlot(slot));
    } else if (h == "C_Mni_ProjJungClick") {
        onProject(hooks.equipmentBasis, CaptionEquipmentBasis, CurrentProject());
    } else if (h == "C_Mni_ProjSanVarClick") {
        onProject(hooks.globalVariables, CaptionGlobalVariables, ProjSlot(CurrentSlot));
    } else if (h == "SpeedButton8Click") {
        if (!hooks.equipmentBaseData) {
            ShowFeatureNotReady(CaptionEquipmentBaseData);
            return;
        }
        TProjInfo* p = ProjSlot(CurrentSlot);
        // A slot can hold a project object with a blank code; such a slot counts as empty, and the
        // equipment window isn't opened for it.
        if (!p || Trim(p->Code).empty()) return;
        hooks.equipmentBaseData(*p);
        // The current window is refreshed as the data it shows may have been edited in the
        // equipment window.
        if (CurrentWindow) CurrentWindow->Refresh();
    } else if (h == "C_Mni_ProjRightMoveClick") {
        C_Mni_ProjRightMoveClick();
    } else if (h == "C_Mni_ProjLefttMoveClick") {
        C_Mni_ProjLefttMoveClick();
    } else if (h == "C_Mni_ProjPackClick") {
        C_Mni_ProjPackClick();
    } else if (h == "C_Mni_ProjSysPackClick") {
        PackReindexSystemTables(ProgramDir(), SystemTableByPath);
    } else if (h == "C_Mni_DbLaInfoClick") {
        plain(hooks.labourDbRegister, CaptionLabourDbRegister);
    } else if (h == "C_Mni_DbLaUserClick") {
        plain(hooks.labourUserDb, CaptionLabourUserDb);
    } else if (h == "C_Mni_DbMaInfoClick") {
        plain(hooks.materialDbRegister, CaptionMaterialDbRegister);
    } else if (h == "C_Mni_DbMaUserClick") {
        plain(hooks.materialUserDb, CaptionMaterialUserDb);
    } else if (h == "C_Mni_gitaGongsikClick") {
        if (hooks.formulaEditor)
            hooks.formulaEditor("");
        else
            ShowFeatureNotReady(CaptionFormulaEditor);
    } else if (h == "C_Mni_GitaMunjaClick") {
        if (CurrentWindow) CurrentWindow->CallSpecialChar();
    } else if (h == "C_Mni_GitaConfigClick" || h == "SetSCreenSet") {
        // Two handler names in the table lead to the same settings dialog.
        SetSCreenSet();
    } else if (h == "C_Mni_HelpWordClick") {
        const std::filesystem::path page = HelpPage(HelpContextMain, InstalledDir());
        if (page.empty())
            ShowFeatureNotReady("도움말");
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(QStringFromPath(page)));
    } else if (h == "C_Mni_HelpAboutClick") {
        ShowAboutBox(this);
    } else if (h == "C_Mni_wwwClick") {
        // The support page's address is a setting: User.INI [SHOW] SUPPORTURL.
        const std::string url =
            Trim(TIniFile(ProgramDir() / "User.INI").ReadString("SHOW", "SUPPORTURL", ""));
        // An address that is missing or only blanks gives a hint in the status bar and not a
        // message box, so the user has nothing to close.
        if (url.empty())
            SetStatusText(StatusPanelHint, "WWW 기술지원: 주소가 설정되지 않았습니다.");
        else
            QDesktopServices::openUrl(QUrl(Q(url)));
    } else if (h == "SpeedButton20Click") {
        SpeedButton20Click();
    } else if (h == "N10Click") {
        PlaceProjectBar('R');
    } else if (h == "N12Click") {
        PlaceProjectBar('L');
    } else if (h == "N13Click") {
        PlaceProjectBar('U');
    } else if (h == "C_Sbt_SanDrawClick") {
        // This branch and the next must stay above the prefix test below: both names also begin
        // with C_Sbt_San and would otherwise be taken as editor commands that match nothing.
        C_Sbt_SanDrawClick();
    } else if (h == "C_Sbt_SanTextClick") {
        C_Sbt_SanTextClick();
    } else if (h.rfind("C_Sbt_San", 0) == 0 || h == "c_sbt_SanFontClick") {
        bool bill = false;
        TMemoEditor* e = BarEditor(CurrentWindow, &bill);
        if (!e) return;
        if (h == "C_Sbt_SanExitClick")
            e->ExitEdit();
        else if (h == "C_Sbt_SanPrintClick")
            e->PrintMemo();
        else if (h == "C_Sbt_SanSaveClick")
            e->SaveMemo();
        else if (h == "C_Sbt_SanFindClick")
            e->FindText();
        else if (h == "C_Sbt_SanCalcClick")
            e->CalcMemo();
        else if (h == "C_Sbt_SanCodeCallClick")
            e->CodeCall();
        else if (h == "C_Sbt_SanQueryClick") {
            // The code query and the font choice work only in the bill panel's editor; with the
            // take-off editor shown, both buttons do nothing.
            if (bill) e->QueryCodeAtCursor();
        } else if (h == "C_Sbt_SanFileSaveClick")
            e->SaveToTextFile();
        else if (h == "C_Sbt_SanFileLoadClick")
            e->LoadFromTextFile();
        else if (h == "C_Sbt_SanChgScreenClick")
            e->ChangeScreen();
        else if (h == "c_sbt_SanFontClick" && bill)
            ChooseSanFont(dynamic_cast<TSanPanel*>(e));
    }
    // C_Sbt_calcQtyClick (the hidden landscaping button) does nothing.
}

// ---- handlers that decide something themselves ----

void TFM_WrkMain::C_Mni_ToolCalcClick() {
    // Chooses between the take-off and the bill calculation by the panel shown. Without a window
    // it falls to the bill command, and RunRow then applies that row's guard.
    const bool qcode = CurrentWindow && CurrentWindow->PanelShown(CurrentWindow->QcodePanel);
    RunCommand(qcode ? QStringLiteral("C_Pmi_QCalc") : QStringLiteral("C_Pmi_Calc"));
}

void TFM_WrkMain::C_Mni_ToolProjCalcClick() {
    const bool qcode = CurrentWindow && CurrentWindow->PanelShown(CurrentWindow->QcodePanel);
    RunCommand(qcode ? QStringLiteral("C_Pmi_QProjCalc") : QStringLiteral("C_PMi_ProjCalc"));
}

void TFM_WrkMain::C_Mni_ToolClick() {
    const bool qcode = CurrentWindow && CurrentWindow->PanelShown(CurrentWindow->QcodePanel);
    // Connected to aboutToShow of the tool menu. The key text is part of the caption, so it has to
    // be added again whenever the caption is replaced.
    if (QAction* a = Action(QStringLiteral("C_Mni_ToolProjCalc")))
        a->setText(QString(qcode ? QStringLiteral(u"수량산출 전체계산")
                                 : QStringLiteral(u"전체금액계산...")) +
                   QStringLiteral("\tCtrl+F3"));
}

// Offers the popup that suits the panel shown, with the same test as C_Mni_ToolCalcClick. If the
// button isn't found, the mouse position is used. QMenu::popup returns at once; the chosen item
// arrives later through its triggered signal.
void TFM_WrkMain::C_Sbt_CalculateClick() {
    const bool qcode = CurrentWindow && CurrentWindow->PanelShown(CurrentWindow->QcodePanel);
    QMenu* popup = qcode ? qcodePopup_ : calcPopup_;
    QWidget* button = Control(QStringLiteral("C_Sbt_Calculate"));
    // At the button, moved 450 pixels to the left.
    QPoint at =
        button ? button->mapToGlobal(QPoint(button->x(), button->height())) : QCursor::pos();
    at.rx() -= 450;
    popup->popup(at);
}

// Works in two stages: first the open tables of the current slot are reopened, then the windows
// are refreshed, so that they read the new data. The order must stay.
void TFM_WrkMain::C_SpB_ReFreshClick() {
    TProjInfo* p = ProjSlot(CurrentSlot);
    ProgressStart(ProjTableCount, "모든 데이타를 Refresh합니다.");
    for (int i = 0; i < ProjTableCount; ++i) {
        ProgressStep(1);
        // Tables that aren't active stay closed; reopening them here would open tables that nobody
        // uses at the moment.
        if (p && p->Table(i).Active()) p->Table(i).Reopen();
    }
    ProgressEnd();
    if (!GetProjInfo()) {
        ShowMessage(MsgKind::Warning, "선택된 프로젝트가 없습니다.");
        return;
    }
    // Only the other windows on screen are refreshed here. The current one is left out of the loop
    // and comes last, so it isn't refreshed twice.
    for (TVynPanel* w : WorkWindows)
        if (w != CurrentWindow && WindowShown(w)) w->Refresh();
    if (CurrentWindow) CurrentWindow->Refresh();
}

void TFM_WrkMain::C_Mni_ProjPackClick() {
    TProjInfo* p = CurrentProject();
    if (!p) return;
    // Every table is tried; one message at the end names each table that
    // failed: the file that failed and the reason.
    std::string failed;
    ProgressStart(ProjTableCount, "Pack/Reindex");
    for (int i = 0; i < ProjTableCount; ++i) {
        // An empty text means success. Each fault is put on a line of its own with a leading
        // carriage return, so two failures give two lines below the message's first line.
        if (const std::string fault = p->ReindexTable(i); !fault.empty()) failed += "\r" + fault;
        ProgressStep(1, ProjectTableFileName(i) + "를 Pack/Reindex합니다.");
    }
    ProgressEnd();
    if (!failed.empty())
        ShowMessage(MsgKind::Error, "Pack/Reindex중에 오류가  발생했습니다." + failed, "오류");
}

// Closes one thing per call, in a fixed order: the use list, the sort view, the error list, and
// only when none of them was open the main window. A hook that returns true has dealt with the
// call. The handler of SpeedButton5 skips these steps and closes the window directly.
void TFM_WrkMain::C_Mni_MngExitClick() {
    const WorkHooks& hooks = CurrentWorkHooks();
    if (hooks.closeUseList && hooks.closeUseList()) return;
    if (hooks.closeSortView && hooks.closeSortView()) return;
    if (ErrListShowing) {
        CloseCalcErrList();
        return;
    }
    close();
}

bool TFM_WrkMain::IsEditFocus() const {
    // Set to false first, because the answer comes back through the pointer and must be defined
    // even if nothing is written.
    bool focused = false;
    topLine_->IsEditFocus(&focused);
    return focused;
}

namespace {

// The next (or previous) control of the top edit line that takes the Tab key.
void MoveFocusInStrip(QWidget* strip, bool forward) {
    QWidget* w = QApplication::focusWidget();
    if (!w) return;
    QWidget* next = w;
    // The focus chain is a ring through all widgets of the window, so coming back to the start
    // means that the strip has no other control to go to. The limit of 500 steps ends the search
    // even if the start is never met again; the focus then stays where it is.
    for (int guard = 0; guard < 500; ++guard) {
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
        if (!next || next == w) return;
        if (strip->isAncestorOf(next) && next->isVisible() && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus)) {
            // The reason tells the control that it was reached by the keyboard; a line edit, for
            // example, selects its text then.
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

} // namespace

// Tab has three meanings here. Inside the top edit line it goes to the next field. Otherwise, with
// more than one window in the columns, it goes to another window: one left and one right make 2,
// which is more than 1. With a single window it asks that window for the next project.
void TFM_WrkMain::C_Mni_ProjRightMoveClick() {
    if (IsEditFocus()) {
        MoveFocusInStrip(topLine_, true);
        return;
    }
    if (!ProjCntCheck()) return;
    if (Columns.LeftCount() + Columns.RightCount() > 1)
        SetMoveWindow();
    else if (CurrentWindow)
        CurrentWindow->MoveProject("+");
}

// The counterpart for Shift+Tab. The direction counts in the edit line and for the project change;
// between windows both directions make the same SetMoveWindow call.
void TFM_WrkMain::C_Mni_ProjLefttMoveClick() {
    if (IsEditFocus()) {
        MoveFocusInStrip(topLine_, false);
        return;
    }
    if (!ProjCntCheck()) return;
    if (Columns.LeftCount() + Columns.RightCount() > 1)
        SetMoveWindow();
    else if (CurrentWindow)
        CurrentWindow->MoveProject("-");
}

namespace {

// Shows a calculated result, calculating it first where needed. If the file isn't in the project
// folder, the calculation runs without asking. If it is, the user decides; "no" skips only the
// calculation, and the existing result is still shown. The file name is matched without regard to
// case, as the file system may tell "projbor.dbf" from "PROJBOR.DBF".
void ViewResult(TVynPanel* window, const char* file, const char* question,
                void (TVynPanel::*calc)(), void (TVynPanel::*show)()) {
    TProjInfo* p = CurrentProject();
    if (!p || !window) return;
    if (FindFileNoCase(p->ProjPath, file).empty())
        (window->*calc)();
    else if (Ask(MsgKind::Question, question, MsgButtons::YesNo) == MsgButton::Yes)
        (window->*calc)();
    (window->*show)();
}

} // namespace

void TFM_WrkMain::C_Mni_ViewBorClick() {
    ViewResult(CurrentWindow, "PROJBOR.DBF",
               "이미 계산된 Bor 데이터가 존재합니다. 갱신하시겠습니까?", &TVynPanel::CalculateBor,
               &TVynPanel::ShowBor);
}

void TFM_WrkMain::C_Mni_ViewBowClick() {
    ViewResult(CurrentWindow, "PROJBOW.DBF",
               "이미 계산된 Bow 데이터가 존재합니다. 갱신하시겠습니까?", &TVynPanel::CalculateBow,
               &TVynPanel::ShowBow);
}

void TFM_WrkMain::SpeedButton20Click() {
    TWorkPanel* panel = topLine_->TopEditPanel;
    PanelRow row;
    // Each part can be missing: no panel in the edit line, a panel without a grid, or a cursor on
    // a row without an entry. In these cases the command ends without a message.
    if (!panel || !panel->XGrid() || !panel->RowEntry(panel->XGrid()->Row(), row)) return;
    // Only a row that comes from FILE2 has a code the summary can start from; on other rows the
    // user is told where to put the cursor.
    if (row.SourceMark != "FILE2") {
        ShowMessage(MsgKind::Information,
                    "총괄집계장 자동 작성은 커서가 내역서의 목록에 있을때만 작성 가능합니다.");
        return;
    }
    TProjInfo* p = CurrentProject();
    if (!p) {
        ShowMessage(MsgKind::Warning, "선택된 프로젝트가 없습니다.");
        return;
    }
    const WorkHooks& hooks = CurrentWorkHooks();
    if (!hooks.costSummary) {
        ShowFeatureNotReady(CaptionCostSummary);
        return;
    }
    hooks.costSummary(*p, row.Code);
}

// Called from the error list with the kind of code and the code. Nothing moves while a record is
// being edited, since a jump would take the cursor away from it. The equipment window is asked
// first; if it returns true, the current window stays where it is.
void TFM_WrkMain::GoErrPoint(int nJob, const std::string& Key) {
    if (EditMode) return;
    const std::string key = Trim(Key);
    const WorkHooks& hooks = CurrentWorkHooks();
    if (hooks.equipmentBaseGoto && hooks.equipmentBaseGoto(nJob, key)) return;
    if (CurrentWindow) CurrentWindow->GotoCode(CurrentSlot, nJob, key);
}

void TFM_WrkMain::C_Pnl_KEClick() {
    // The text of the indicator serves as the current state: "가" switches Hangul off, any other
    // text switches it on.
    SetHangulInput(indicator_->text() != QStringLiteral(u"가") ? 1 : 0);
    // The mode is read back and not assumed, so the indicator shows what is really in force even
    // if the switch didn't succeed.
    ShowInputMode(CurrentInputMode() == InputMode::Hangul);
}

// ---- project buttons and tree ----

void TFM_WrkMain::Set_ProjBbt() {
    projButtons_->Set_ProjBbt();
}

void TFM_WrkMain::BuildProjectTree() {
    tree_->BuildProjectTree();
}

// Must run before the slot is freed, while the project object still exists and the windows can be
// compared with it. An empty slot needs no work.
void TFM_WrkMain::MoveWindowsOffSlot(int slot) {
    TProjInfo* leaving = ProjSlot(slot);
    if (!leaving) return;
    TVynPanel* w1 = Window(1);
    int to = 0;
    // Chooses the slot window 1 goes to. If slot 3 is leaving, it is slot 1; if slot 1 is leaving
    // and slot 2 is in use, it is slot 2. With neither, to stays 0 and window 1 isn't moved.
    if (slot != 1)
        to = 1;
    else if (!Trim(SlotCodes[2]).empty())
        to = 2;
    if (to) w1->ShowJob(to, JobBill);
    // Any other window on the leaving project is closed; no window keeps a
    // pointer to it (its object is freed with the slot).
    TProjInfo* stay = w1->XA_Vyn() == leaving ? nullptr : w1->XA_Vyn();
    for (TVynPanel* w : WorkWindows) {
        if (w == w1 || w->XA_Vyn() != leaving) continue;
        // A window is closed while it still has its old project; only then is it given the one
        // that stays, or null.
        if (WindowShown(w)) CloseScreenWindow(w);
        w->SetXA_Vyn(stay);
    }
}

// 'R' and 'L' put the bar beside the work area; any other letter returns it to the tool bar. It
// can be called repeatedly in any order, so each branch also undoes the size limits the other one
// set.
void TFM_WrkMain::PlaceProjectBar(char where) {
    const bool side = where == 'R' || where == 'L';
    // These view commands are disabled while the bar is at a side, since the tool bar is hidden
    // then and they must not bring it back.
    for (const char* name : {"C_Mni_VwProjBar", "C_Mni_VwToolBar", "C_Mni_VwTabSheet"})
        if (QAction* a = Action(QString::fromLatin1(name))) a->setEnabled(!side);
    auto* panelLayout = qobject_cast<QBoxLayout*>(prjPanel_->layout());
    auto* work = qobject_cast<QBoxLayout*>(wrkMain_->layout());
    auto* grip = prjPanel_->findChild<QFrame*>(QStringLiteral("C_Pnl_PrjMove"));
    // One stack either way: the grip, the seven buttons and the indicator
    // (at a side the buttons keep their heights and the rest stays empty).
    if (QLayoutItem* last = panelLayout->itemAt(panelLayout->count() - 1);
        last && last->spacerItem())
        delete panelLayout->takeAt(panelLayout->count() - 1);
    panelLayout->setStretchFactor(projButtons_, side ? 0 : 1);
    panelLayout->setAlignment(indicator_, side ? Qt::AlignHCenter : Qt::Alignment());
    if (side) {
        panelLayout->addStretch(1);
        // Frees the width that the tool bar placement had fixed at 9, so the grip becomes a flat
        // line across the column. The other branch does the same with the height.
        grip->setMinimumWidth(0);
        grip->setMaximumWidth(QWIDGETSIZE_MAX);
        grip->setFixedHeight(9);
        grip->setFrameShape(QFrame::HLine);
        indicator_->setFixedHeight(25);
    } else {
        grip->setMinimumHeight(0);
        grip->setMaximumHeight(QWIDGETSIZE_MAX);
        grip->setFixedWidth(9);
        grip->setFrameShape(QFrame::VLine);
        indicator_->setMinimumHeight(0);
        indicator_->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    if (side) {
        work->removeWidget(prjPanel_);
        prjPanel_->setParent(wrkMain_);
        // count is read after the panel has been taken out, so 'R' always means behind the last
        // remaining item, even when the bar comes from the left side.
        work->insertWidget(where == 'L' ? 0 : work->count(), prjPanel_);
        // Hidden with the bar moved out: "프로젝트 표시" keeps its check.
        toolBar_->hide();
        panelLayout->setDirection(QBoxLayout::TopToBottom);
        projButtons_->SetVertical(true);
        prjPanel_->setFixedWidth(95);
        prjPanel_->setMinimumHeight(0);
        prjPanel_->setMaximumHeight(QWIDGETSIZE_MAX);
        // The grey set below is painted only with this switch on, as a child widget otherwise
        // shows its parent's background.
        prjPanel_->setAutoFillBackground(true);
        QPalette p = prjPanel_->palette();
        p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        prjPanel_->setPalette(p);
        // Needed after the move: setParent hides a widget, even one that was visible before.
        prjPanel_->show();
    } else {
        // Has no effect if the bar isn't in the work layout, so choosing the tool bar twice does
        // no harm.
        work->removeWidget(prjPanel_);
        prjHolder_->layout()->addWidget(prjPanel_);
        panelLayout->setDirection(QBoxLayout::LeftToRight);
        projButtons_->SetVertical(false);
        prjPanel_->setMinimumWidth(0);
        prjPanel_->setMaximumWidth(QWIDGETSIZE_MAX);
        prjPanel_->setAutoFillBackground(false);
        // An empty palette drops the grey, and the bar takes the colours of its new parent again.
        prjPanel_->setPalette(QPalette());
        prjPanel_->show();
        toolBar_->show();
    }
}

} // namespace vyn
