/*
 * Drives the modal equipment base-data window around a single panel that is switched between kinds
 * instead of one grid per tab. An Init call checks the project's table and hands the project to
 * the panel, exec() shows the window, and the first show event picks the tab and loads the panel.
 * From then on commands go down to the panel, while its callbacks report the selection count, the
 * current row and the editor state back up to the buttons, labels and menus. done() is the one
 * teardown path, and the destructor runs it when the window was never closed. The open window is
 * also reachable through a file-wide pointer, which the error-list jump uses.
 */
#include "resources/gui/jlmewin.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/colors.h"
#include "controls/fonts.h"
#include "controls/workgrid.h"
#include "core/errlist.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/mainglobals.h"
#include "platform/cp949.h"
#include "platform/gui/pasteguard.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "resources/gui/jlmepanel.h"
#include "xbase/table.h"

namespace vyn {

namespace {

// Not an owner: the windows live on the stack of the two open functions below. It is set in the
// constructor, so it is valid before any Init call, and cleared on the way out.
TFM_JUNGLME* gOpen = nullptr;

QString U(const char16_t* s) {
    return QString::fromUtf16(s);
}

// The position in this array is the tab index. Build() adds the pages in this order and
// TabChanged() reads the kind back by index, so TabOf() has to be changed together with it.
constexpr JLmeKind kTabKinds[3] = {JLmeKind::Material, JLmeKind::Labour, JLmeKind::Expense};

// The inverse of kTabKinds: Material gives 0, Labour 1, and whatever remains falls to 2, the
// Expense tab.
int TabOf(JLmeKind k) {
    return k == JLmeKind::Material ? 0 : k == JLmeKind::Labour ? 1 : 2;
}

} // namespace

TFM_JUNGLME* JungLmeWindow() {
    return gOpen;
}

TFM_JUNGLME::TFM_JUNGLME(QWidget* parent) : QDialog(parent) {
    setWindowTitle(U(u"중기사용료 기초자료"));
    Build();
    resize(860, minimumSizeHint().height());
    // Build() has already connected currentChanged, so this reaches TabChanged(2), which returns
    // at once because project_ is still null. The panel is not touched before an Init call.
    tabs_->setCurrentIndex(2);
    gOpen = this;
    JungLmeWindowOpen = true;
}

// Covers a window that was prepared but not executed, for example after a failed Init: done()
// still has to reset JungLmeWindowOpen. The panel is a child widget and is deleted only after this
// body, so done() may use it.
TFM_JUNGLME::~TFM_JUNGLME() {
    if (!closed_) done(QDialog::Rejected);
    if (gOpen == this) gOpen = nullptr;
}

void TFM_JUNGLME::Build() {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);

    // Tool buttons.
    auto* bar = new QHBoxLayout;
    bar->setSpacing(1);
    auto tool = [&](const char* name, const char16_t* text, const char16_t* hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(U(text));
        b->setToolTip(U(hint));
        // Without focus the buttons leave the keyboard in the grid, so the key handling keeps
        // working after a click.
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        return b;
    };
    auto* closeBtn = tool("C_Sbt_Close", u"종료", u" 종료(Alt+X)");
    auto* find = tool("C_SpB_Filter", u"찾기", u"찾기(F4)");
    auto* refresh = tool("C_SpB_ReFresh", u"새로고침", u"Refresh(Ctrl+S)");
    macro_ = tool("C_Sbt_Macro", u"매크로", u"매크로(Ctrl+O)");
    bar->addSpacing(8);
    moveRow_ = tool("C_Sbt_MoveRow", u"↓", u"수정시 컬럼이동 방향(Ctrl+F7)");
    moveCol_ = tool("C_Sbt_MoveCol", u"→", u"수정시 컬럼이동 방향(Ctrl+F7)");
    // The two buttons act as a pair without a button group. A click on the one already checked
    // would uncheck it, so both click handlers end in ShowMoveDirection(), which sets both states
    // again from the flag.
    moveRow_->setCheckable(true);
    moveCol_->setCheckable(true);
    bar->addSpacing(8);
    auto* add = tool("C_Sbt_Add", u"추가", u"추가(F6)");
    auto* del = tool("C_Sbt_Del", u"삭제", u"삭제(Ctrl+D)");
    auto* mod = tool("C_Sbt_Mod", u"수정", u"수정(F7)");
    bar->addStretch(1);
    v->addLayout(bar);

    // The tabs with their buttons, the panel under them.
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("C_PCl_JLME"));
    // The pages hold buttons only; the data is shown by the one panel below the tabs. panel_ is
    // still null while this loop runs, which is fine because the lambdas capture this and read the
    // pointer at click time.
    for (JLmeKind k : kTabKinds) {
        auto* page = new QWidget(tabs_);
        auto* h = new QHBoxLayout(page);
        h->setContentsMargins(2, 2, 2, 2);
        h->setSpacing(1);
        auto button = [&](const char16_t* text, const char16_t* hint) {
            auto* b = new QToolButton(page);
            b->setText(U(text));
            if (hint) b->setToolTip(U(hint));
            b->setFocusPolicy(Qt::NoFocus);
            h->addWidget(b);
            return b;
        };
        auto* change = button(u"코드변경", u"일괄 코드변경 (Ctrl+Y)");
        auto* bulk = button(u"일괄갱신", u"일괄갱신(Ctrl+U)");
        auto* db = k == JLmeKind::Expense ? button(u"시설자재코드호출", u"시설자재코드")
                                          : button(u"DB호출", u"DB 호출(Ctrl+B)");
        auto* self = button(u"자신의복제", u"자신의 복제(F2)");
        auto* pull = button(u"불러오기", nullptr);
        auto* price = button(u"단가복사", nullptr);
        h->addStretch(1);
        // These three need selected rows, while the self-copy button needs none selected. The DB
        // and pull buttons go into neither list, so SelectionChanged() leaves them enabled.
        selButtons_.insert(selButtons_.end(), {change, bulk, price});
        selfCopyButtons_.push_back(self);
        connect(change, &QToolButton::clicked, this, [this] { panel_->ChangeCode(); });
        connect(bulk, &QToolButton::clicked, this, [this] { panel_->BulkUpdate(); });
        connect(db, &QToolButton::clicked, this, [this] { panel_->CallPriceDb(); });
        connect(self, &QToolButton::clicked, this, [this] { panel_->SelfCopy(); });
        connect(pull, &QToolButton::clicked, this, [this] { panel_->PullFromProject(); });
        connect(price, &QToolButton::clicked, this, [this] { panel_->CopyUnitPrice(); });
        tabs_->addTab(page, QStringFromCp949(JLmeKindOf(k).tabCaption));
    }
    // The fixed vertical policy keeps the tabs at the height of their button row; the panel, added
    // with stretch 1, takes the rest when the window grows.
    tabs_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    v->addWidget(tabs_);
    pnlJlme_ = new QWidget(this);
    pnlJlme_->setObjectName(QStringLiteral("C_Pnl_JLME"));
    auto* pl = new QVBoxLayout(pnlJlme_);
    pl->setContentsMargins(0, 0, 0, 0);
    panel_ = new TJLmePanel(pnlJlme_);
    pl->addWidget(panel_);
    v->addWidget(pnlJlme_, 1);

    // Price strip and code-system line.
    auto* strip = new QWidget(this);
    strip->setFixedHeight(44);
    auto* sh = new QHBoxLayout(strip);
    sh->setContentsMargins(4, 2, 4, 2);
    auto* title = new QLabel(U(u"단  가"), strip);
    title->setFont(VynFont(9));
    sh->addWidget(title);
    const char* names[3] = {"C_Lbl_P1", "C_Lbl_p2", "C_Lbl_P3"};
    for (int i = 0; i < 3; ++i) {
        auto* t = new QLabel(QStringLiteral("#%1").arg(i + 1), strip);
        auto* val = new QLabel(strip);
        val->setObjectName(QString::fromLatin1(names[i]));
        val->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        val->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        val->setFixedWidth(110);
        sh->addSpacing(8);
        sh->addWidget(t);
        sh->addWidget(val);
        // Index i holds price i + 1: SelectCol() counts from 0, while PriceLabel() and
        // PriceTitle() take 1 to 3.
        priceTitles_.push_back(t);
        prices_.push_back(val);
    }
    sh->addSpacing(12);
    codeSystem_ = new QLabel(strip);
    codeSystem_->setObjectName(QStringLiteral("C_Lbl_CodeSystem"));
    codeSystem_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    sh->addWidget(codeSystem_, 1);
    v->addWidget(strip);

    // The panel's menu and the editor's menu.
    C_Pmn_Main = new QMenu(this);
    // Text after the tab character is only drawn in the menu's shortcut column and registers no
    // shortcut. The main menu's keys work through WindowKey(), so a key changed here must be
    // changed there too.
    auto item = [&](QMenu* m, const char16_t* text, const char* key, auto fn) {
        return m->addAction(U(text) + QLatin1Char('\t') + QString::fromLatin1(key), this, fn);
    };
    item(C_Pmn_Main, u"추  가", "F6", [this] { panel_->AddRecord(); });
    item(C_Pmn_Main, u"수  정", "F7", [this] { panel_->EditRecord(); });
    item(C_Pmn_Main, u"삭  제", "Ctrl+D", [this] { panel_->DeleteRecord(); });
    C_Pmn_Main->addSeparator();
    item(C_Pmn_Main, u"찾  기", "F4", [this] { panel_->FindCode(); });
    item(C_Pmn_Main, u"조건선택", "Ctrl+A", [this] { panel_->SelectByCondition(); });
    macroItem_ = item(C_Pmn_Main, u"매크로", "Ctrl+O", [this] { panel_->RunMacro(); });
    item(C_Pmn_Main, u"Refresh", "Ctrl+S", [this] { panel_->RefreshRows(); });
    C_Pmn_Main->addSeparator();
    item(C_Pmn_Main, u"닫기", "Alt+X", [this] { close(); });
    C_Pmn_Sub = new QMenu(this);
    item(C_Pmn_Sub, u"잘라내기", "Ctrl+X", [this] { EditJob("X"); });
    item(C_Pmn_Sub, u"복사", "Ctrl+C", [this] { EditJob("C"); });
    item(C_Pmn_Sub, u"붙여넣기", "Ctrl+V", [this] { EditJob("V"); });
    item(C_Pmn_Sub, u"삭제하기", "Ctrl+D", [this] { EditJob("D"); });
    item(C_Pmn_Sub, u"선택하기", "Ctrl+A", [this] { EditJob("A"); });
    panel_->XGrid()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is chosen at the moment of the click, because SetMenu() switches editorMenu_ as the
    // cell editor opens and closes. A scroll area reports the point in viewport coordinates, hence
    // the mapping through the viewport.
    connect(panel_->XGrid(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        ActiveMenu()->popup(panel_->XGrid()->viewport()->mapToGlobal(at));
    });

    connect(closeBtn, &QToolButton::clicked, this, [this] { close(); });
    connect(find, &QToolButton::clicked, this, [this] { panel_->FindCode(); });
    connect(refresh, &QToolButton::clicked, this, [this] { panel_->RefreshRows(); });
    connect(macro_, &QToolButton::clicked, this, [this] { panel_->RunMacro(); });
    connect(add, &QToolButton::clicked, this, [this] { panel_->AddRecord(); });
    connect(del, &QToolButton::clicked, this, [this] { panel_->DeleteRecord(); });
    connect(mod, &QToolButton::clicked, this, [this] { panel_->EditRecord(); });
    connect(moveRow_, &QToolButton::clicked, this, [this] {
        ColumnMoveAfterEdit = false;
        ShowMoveDirection();
    });
    connect(moveCol_, &QToolButton::clicked, this, [this] {
        ColumnMoveAfterEdit = true;
        ShowMoveDirection();
    });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) { TabChanged(i); });

    panel_->OnSetMenu = [this](bool open) { SetMenu(open); };
    panel_->OnSelectCol = [this](TVynGrid* g, int c, int r, bool e) { SelectCol(g, c, r, e); };
    panel_->OnSelectionChanged = [this](int n) { SelectionChanged(n); };
    panel_->OnEditJob = [this](const std::string& job) { EditJob(job); };
    // The arguments are dropped: the buttons are redrawn from ColumnMoveAfterEdit, the same global
    // flag the two direction buttons write.
    panel_->OnModeChg = [this](bool, bool, int) { ShowMoveDirection(); };
    panel_->OnExitClick = [this] { close(); };
    // The filter sees key presses before the grid does, so window keys win over the grid's own
    // handling.
    panel_->XGrid()->installEventFilter(this);
}

// project_ is stored before the checks, and a false return means the window must not be shown. A
// null project or a blank code fails silently; a missing file and a table that does not open each
// show their own message.
bool TFM_JUNGLME::InitJungLme(TProjInfo* project) {
    project_ = project;
    hasStart_ = false;
    if (!project || Trim(project->Code).empty()) return false;
    if (FindFileNoCase(project->ProjPath, "JLME.DBF").empty()) {
        ShowMessage(
            MsgKind::Warning,
            "프로젝트 폴더에 JLME.DBF 파일이 없습니다.\r중기사용료 기초자료를 열 수 없습니다.",
            "경고");
        return false;
    }
    TVynTable& t = project->Table(TblJlme);
    if (!t.Active()) {
        ShowMessage(MsgKind::Warning, "JLME.DBF 파일을 열 수 없습니다." + OpenFaultLine(t), "경고");
        return false;
    }
    // The result is ignored on purpose: if the order cannot be set, the window still opens.
    xbase::Ignore(t.Engine().SetOrder("CODE")); // a view order: nothing written
    panel_->XA_Vyn = project;
    return true;
}

bool TFM_JUNGLME::InitJungLmeAt(TProjInfo* project, const std::string& code) {
    if (!InitJungLme(project)) return false;
    // Set after InitJungLme(), which resets hasStart_; the other way round the start code would be
    // lost.
    startCode_ = Trim(code);
    hasStart_ = true;
    return true;
}

void TFM_JUNGLME::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Show events come again, for instance when a minimized window is restored, and a second
    // FormShow() would throw the user back to the start tab. The flag also tells done() whether
    // the panel was ever shown.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TFM_JUNGLME::FormShow() {
    if (!project_) return;
    setWindowTitle(U(u"중기사용료 기초자료[") + QStringFromCp949(Trim(project_->Code)) +
                   QLatin1Char(']'));
    JLmeKind kind = JLmeKind::Expense;
    if (hasStart_) {
        panel_->StartKey = startCode_;
        JLmeKind k;
        // Expense is the default, so only a letter that maps to Material or Labour moves the tab.
        // An unknown letter stays on Expense, with StartKey still set.
        if (JLmeKindOfLetter(startCode_, k) && k != JLmeKind::Expense) kind = k;
    }
    // Setting the index signals only when it changes: going from 2 to 0 would call TabChanged()
    // and load the panel twice, staying on 2 would not load it at all. With the signal blocked,
    // the explicit SetKind() runs exactly once in both cases.
    const QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(TabOf(kind));
    panel_->SetKind(kind);
    SelectionChanged(0);
    ShowMoveDirection();
}

// Qt reports index -1 when no tab is current. The selection belongs to the kind being left, so it
// is emptied before the switch and the buttons are then set for a count of 0.
void TFM_JUNGLME::TabChanged(int index) {
    if (index < 0 || index > 2 || !project_) return;
    panel_->TSelectList.items.clear();
    panel_->SetKind(kTabKinds[index]);
    SelectionChanged(0);
}

void TFM_JUNGLME::GotoCode(const std::string& code) {
    JLmeKind k;
    if (!JLmeKindOfLetter(code, k)) return;
    // Must come before the tab change: setCurrentIndex() calls TabChanged() synchronously, and the
    // SetKind() in there should already find the key. A selection is dropped only when the tab
    // really changes.
    panel_->StartKey = Trim(code);
    if (tabs_->currentIndex() == TabOf(k)) {
        // Its tab already shows: the panel moves all the same.
        panel_->SetKind(k);
        return;
    }
    tabs_->setCurrentIndex(TabOf(k));
}

// Bulk commands and the macro need a count above 0, self-copy needs exactly none. The macro
// button's state matters beyond its looks, since WindowKey() tests it before running Ctrl+O.
void TFM_JUNGLME::SelectionChanged(int count) {
    const bool any = count > 0;
    for (QToolButton* b : selButtons_)
        b->setEnabled(any);
    for (QToolButton* b : selfCopyButtons_)
        b->setEnabled(!any);
    macro_->setEnabled(any);
    macroItem_->setEnabled(any);
}

// True means the cursor moves right after an edit, false down. Exactly one of the two buttons ends
// up checked.
void TFM_JUNGLME::ShowMoveDirection() {
    moveCol_->setChecked(ColumnMoveAfterEdit);
    moveRow_->setChecked(!ColumnMoveAfterEdit);
}

void TFM_JUNGLME::SetMenu(bool editorOpen) {
    editorMenu_ = editorOpen;
    if (!editorOpen) return;
    if (QLineEdit* ed = panel_->XGrid()->InplaceEditor()) {
        // The policy doubles as a mark that this editor is already connected. Without the test, an
        // editor that is reported open repeatedly would collect connections and pop its menu up
        // once for each.
        if (ed->contextMenuPolicy() != Qt::CustomContextMenu) {
            ed->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(ed, &QWidget::customContextMenuRequested, this,
                    [this, ed](const QPoint& at) { C_Pmn_Sub->popup(ed->mapToGlobal(at)); });
        }
    }
}

void TFM_JUNGLME::EditJob(const std::string& job) {
    QLineEdit* ed = panel_->XGrid()->InplaceEditor();
    // An editor object alone is not enough; the grid must be in edit mode, or a job could change
    // text nobody is editing.
    if (!ed || !panel_->XGrid()->EditorMode()) return;
    if (job == "X")
        ed->cut();
    else if (job == "C")
        ed->copy();
    else if (job == "V")
        PasteInto(ed);
    else if (job == "D")
        ed->del();
    else if (job == "A")
        ed->selectAll();
}

// The arguments are ignored; everything is read from the panel's current record. With no record
// the texts stay empty, which clears the strip instead of leaving the previous row's prices.
void TFM_JUNGLME::SelectCol(TVynGrid*, int, int, bool) {
    const JLmeKind kind = panel_->Kind();
    const bool has = project_ && panel_->CurrentRecord();
    const int red = project_ ? JLmeRedPrice(*project_, kind) : 1;
    std::array<std::string, 3> texts;
    std::string line;
    if (has) {
        TVynTable& t = project_->Table(TblJlme);
        texts = JLmePriceTexts(kind, t);
        const xbase::Table& d = t.Data();
        auto str = [&](const char* f) { return d.GetString(d.FieldIndex(f)); };
        line = JLmeCodeSystemText(
            kind, {str("F_CODE"), str("F_CODE1"), str("F_CODE2"), str("F_SCODE"), str("F_SCODE1")});
    }
    for (int i = 0; i < 3; ++i) {
        prices_[size_t(i)]->setText(QStringFromCp949(texts[size_t(i)]));
        QPalette pal = priceTitles_[size_t(i)]->palette();
        // Both colours are assigned on each call, so the title that was red before turns back.
        // With red = 2, only i = 1, the "#2" title, gets clRed.
        pal.setColor(QPalette::WindowText, VynColor(i + 1 == red ? clRed : clWindowText));
        priceTitles_[size_t(i)]->setPalette(pal);
    }
    codeSystem_->setText(QStringFromCp949(line));
}

// Returns true when the key is used up. Alt+X comes before the editor test and so closes the
// window even during an edit; the other keys are left to the open editor, where Ctrl+A and Ctrl+D
// have text meanings.
bool TFM_JUNGLME::WindowKey(int key, Qt::KeyboardModifiers mods) {
    const bool ctrl = mods & Qt::ControlModifier;
    if ((mods & Qt::AltModifier) && key == Qt::Key_X) {
        close();
        return true;
    }
    if (panel_->XGrid()->EditorMode()) return false;
    if (ctrl) {
        switch (key) {
        case Qt::Key_S:
            panel_->RefreshRows();
            return true;
        case Qt::Key_O:
            // Ctrl+O is swallowed even while the macro is disabled, so it does not travel on to
            // the grid.
            if (macro_->isEnabled()) panel_->RunMacro();
            return true;
        case Qt::Key_D:
            panel_->DeleteRecord();
            return true;
        case Qt::Key_A:
            panel_->SelectByCondition();
            return true;
        default:
            return false;
        }
    }
    // Function keys count only unmodified: Shift+F4 or Alt+F7 is passed on. Ctrl combinations have
    // already returned above.
    if (mods & (Qt::ShiftModifier | Qt::AltModifier)) return false;
    switch (key) {
    case Qt::Key_F4:
        panel_->FindCode();
        return true;
    case Qt::Key_F6:
        panel_->AddRecord();
        return true;
    case Qt::Key_F7:
        panel_->EditRecord();
        return true;
    default:
        return false;
    }
}

bool TFM_JUNGLME::eventFilter(QObject* o, QEvent* e) {
    if (o == panel_->XGrid() && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (WindowKey(k->key(), k->modifiers())) return true;
    }
    return QDialog::eventFilter(o, e);
}

void TFM_JUNGLME::keyPressEvent(QKeyEvent* e) {
    // Esc belongs to the panel (selection first); Alt+X closes.
    if (e->key() == Qt::Key_Escape) return;
    if (WindowKey(e->key(), e->modifiers())) return;
    QDialog::keyPressEvent(e);
}

// close() arrives here through reject(), and the destructor may call it as well; closed_ lets the
// cleanup run only once. The panel is told first, while the table still has its filter. Then the
// filter is removed, because the table belongs to the project and outlives this window.
void TFM_JUNGLME::done(int result) {
    if (!closed_) {
        closed_ = true;
        if (shown_) panel_->PanelHiding();
        if (project_ && project_->Table(TblJlme).Active())
            project_->Table(TblJlme).Engine().ClearFilter();
        JungLmeWindowOpen = false;
        if (gOpen == this) gOpen = nullptr;
        // The list's jumps need an open window to move, so it is closed along with this one.
        if (ErrListShowing) CloseCalcErrList();
    }
    QDialog::done(result);
}

// When Init fails exec() is skipped, and the destructor resets the open flag the constructor had
// set.
void OpenJungLme(TProjInfo& project) {
    TFM_JUNGLME w(QApplication::activeWindow());
    if (w.InitJungLme(&project)) w.exec();
}

bool OpenJungLmeAt(TProjInfo& project, const std::string& code) {
    TFM_JUNGLME w(QApplication::activeWindow());
    if (!w.InitJungLmeAt(&project, code)) return false;
    w.exec();
    return true;
}

// The job number is unused, since the key's own letter selects the tab. True means only that a
// window was there to ask: a key with an unknown letter moves nothing and still returns true.
bool JungLmeGotoCode(int, const std::string& key) {
    if (!JungLmeWindowOpen || !gOpen) return false;
    gOpen->GotoCode(Trim(key));
    return true;
}

} // namespace vyn
