#include "auxwindows/gui/subwin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "auxwindows/gui/subnaepanel.h"
#include "auxwindows/gui/subpicklist.h"
#include "auxwindows/gui/subvynpanel.h"
#include "auxwindows/subwinrules.h"
#include "controls/colors.h"
#include "controls/fonts.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "core/memorefs.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/mainglobals.h"
#include "platform/gui/qtext.h"
#include "platform/gui/screenplace.h"

namespace vyn {

namespace {

QPointer<TFM_SubWin>& Current() {
    static QPointer<TFM_SubWin> win;
    return win;
}

QString U(const char16_t* s) {
    return QString::fromUtf16(s);
}

QColor Colour(uint32_t c) {
    return VynColor(TColor(c));
}

// Amounts: thousands separators, no trailing decimal zeros, zero blank.
QString Amount(double v) {
    return QString::fromLatin1(StripAmount(v));
}

constexpr int kStripHeight = 22;

} // namespace

TFM_SubWin* CurrentSubWin() {
    return Current();
}

TFM_SubWin::TFM_SubWin(QWidget* parent) : QDialog(parent) {
    // FormCreate
    SubState().SubStartCode.clear();
    SubState().SubStartKind.clear();
    SubState().SubStartSeq = 0;
    SubWinExists = true;
    Current() = this;
    setWindowTitle(U(u"보조화면 호출"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(VynFixedFont(9));
    Build();
    setFixedSize(572, 411);
    CentreOnScreenWhenShown(this);
}

TFM_SubWin::~TFM_SubWin() {
    FormClose();
}

void TFM_SubWin::FormClose() {
    if (formClosed_) return;
    formClosed_ = true;
    // The panels remember where they were left.
    if (container_) {
        container_->SubNaePanel->PanelHiding();
        if (container_->SubLmePanel) container_->SubLmePanel->PanelHiding();
    }
    SubWinExists = false;
    if (Current() == this) Current() = nullptr;
}

void TFM_SubWin::Build() {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    // The seven project panels.
    Panel5 = new QWidget(this);
    Panel5->setFixedHeight(kStripHeight);
    auto* pl = new QHBoxLayout(Panel5);
    pl->setContentsMargins(1, 1, 1, 1);
    pl->setSpacing(1);
    for (int i = 0; i < 7; ++i) {
        auto* p = new QLabel(Panel5);
        p->setObjectName(QStringLiteral("C_Pnl_Sel%1").arg(i + 1));
        p->setFixedWidth(80);
        p->setFrameStyle(QFrame::Panel | QFrame::Raised);
        p->setAlignment(Qt::AlignCenter);
        p->setAutoFillBackground(true);
        p->setMouseTracking(true);
        p->installEventFilter(this);
        pl->addWidget(p);
        C_Pnl_Sel[size_t(i)] = p;
    }
    pl->addStretch(1);
    l->addWidget(Panel5);

    // Tool strip and job strip side by side.
    auto* tools = new QWidget(this);
    tools->setFixedHeight(26);
    auto* tl = new QHBoxLayout(tools);
    tl->setContentsMargins(2, 1, 2, 1);
    tl->setSpacing(1);
    auto tool = [&](QWidget* parent, QHBoxLayout* lay, const char16_t* text, const char16_t* hint) {
        auto* b = new QToolButton(parent);
        b->setText(U(text));
        if (hint) b->setToolTip(U(hint));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMouseTracking(true);
        b->installEventFilter(this);
        lay->addWidget(b);
        return b;
    };
    SpeedButton1 = tool(tools, tl, u"닫기", u"닫기(ESC)");
    C_Sbt_Filter = tool(tools, tl, u"찾기", u"찾기(F4)");
    C_Sbt_Add = tool(tools, tl, u"추가", u"추가(F6)");
    C_Sbt_AddIns = tool(tools, tl, u"후삽입", u"후삽입(Ctrl+Ins)");
    C_Sbt_Copy = tool(tools, tl, u"복사", u"복사하기(F2)");
    C_Sbt_DbCall = tool(tools, tl, u"DB호출", u"Db 호출하기(Ctrl+B)");
    C_Sbt_Jib = tool(tools, tl, u"합계", u"합계공식(Ctrl+Ins)");
    tl->addStretch(1);
    l->addWidget(tools);

    // The job strip: the common jobs, or the equipment-cost ones.
    auto* jobs = new QWidget(this);
    jobs->setFixedHeight(24);
    auto* jsl = new QHBoxLayout(jobs);
    jsl->setContentsMargins(2, 0, 2, 0);
    jsl->setSpacing(0);
    C_Pnl_Com = new QWidget(jobs);
    auto* cl = new QHBoxLayout(C_Pnl_Com);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(1);
    const char16_t* com[] = {u"내역서", u"일위대가", u"중기사용료", u"자재",
                             u"노임",   u"경비",     u"수량",       u"공식"};
    for (int i = 0; i < 8; ++i)
        JobButtons[size_t(i)] = tool(C_Pnl_Com, cl, com[i], i == 6 ? u"수량산출" : nullptr);
    C_Pnl_Jung = new QWidget(jobs);
    auto* jl = new QHBoxLayout(C_Pnl_Jung);
    jl->setContentsMargins(0, 0, 0, 0);
    jl->setSpacing(1);
    const char16_t* jung[] = {u"중기사용료", u"자재", u"노임", u"경비", u"공식"};
    for (int i = 0; i < 5; ++i)
        JobButtons[size_t(8 + i)] = tool(C_Pnl_Jung, jl, jung[i], nullptr);
    for (QToolButton* b : JobButtons)
        b->setMinimumWidth(64);
    C_Pnl_Jung->hide();
    jsl->addWidget(C_Pnl_Com);
    jsl->addWidget(C_Pnl_Jung);
    jsl->addStretch(1);
    l->addWidget(jobs);

    panel1 = new QWidget(this);
    auto* bl = new QVBoxLayout(panel1);
    bl->setContentsMargins(0, 0, 0, 0);
    l->addWidget(panel1, 1);

    C_Pnl_Des = new QLabel(this);
    C_Pnl_Des->setFixedHeight(18);
    C_Pnl_Des->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->addWidget(C_Pnl_Des);

    // Row strip: amounts and memo of a tree row, or the three price rows.
    C_Pnl_Nae = new QWidget(this);
    C_Pnl_Nae->setFixedHeight(62);
    auto* nl = new QVBoxLayout(C_Pnl_Nae);
    nl->setContentsMargins(2, 1, 2, 1);
    nl->setSpacing(1);
    Memo1 = new QPlainTextEdit(C_Pnl_Nae);
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);
    nl->addWidget(Memo1, 1);
    auto* amounts = new QWidget(C_Pnl_Nae);
    auto* al = new QHBoxLayout(amounts);
    al->setContentsMargins(0, 0, 0, 0);
    QPalette red;
    red.setColor(QPalette::WindowText, VynColor(clRed));
    auto amount = [&](const char16_t* cap) {
        al->addWidget(new QLabel(U(cap), amounts));
        auto* v = new QLabel(amounts);
        v->setMinimumWidth(100);
        v->setPalette(red);
        al->addWidget(v);
        return v;
    };
    C_Lbl_Ma = amount(u"재:");
    C_Lbl_La = amount(u"노:");
    C_Lbl_Eq = amount(u"경:");
    C_Lbl_Tot = amount(u"합:");
    al->addStretch(1);
    nl->addWidget(amounts);
    l->addWidget(C_Pnl_Nae);

    C_Pnl_Lme = new QWidget(this);
    C_Pnl_Lme->setFixedHeight(62);
    auto* ll = new QGridLayout(C_Pnl_Lme);
    ll->setContentsMargins(2, 1, 8, 1);
    ll->setVerticalSpacing(0);
    const char16_t* heads[] = {u"재 료 비", u"노 무 비", u"경    비", u"합    계"};
    for (int c = 0; c < 4; ++c)
        ll->addWidget(new QLabel(U(heads[c]), C_Pnl_Lme), 0, c + 1, Qt::AlignCenter);
    for (int r = 0; r < 3; ++r) {
        ll->addWidget(new QLabel(QStringLiteral("#%1").arg(r + 1), C_Pnl_Lme), r + 1, 0);
        for (int c = 0; c < 4; ++c) {
            auto* v = new QLabel(C_Pnl_Lme);
            v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            ll->addWidget(v, r + 1, c + 1);
            LmeValues[size_t(c * 3 + r)] = v;
        }
    }
    C_Pnl_Lme->hide();
    l->addWidget(C_Pnl_Lme);

    auto* status = new QWidget(this);
    status->setFixedHeight(20);
    auto* sl = new QHBoxLayout(status);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(1);
    const int widths[4] = {150, 50, 300, 50};
    for (int i = 0; i < 4; ++i) {
        auto* s = new QLabel(status);
        s->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        s->setFixedWidth(widths[i]);
        sl->addWidget(s);
        C_STB_STATUS[size_t(i)] = s;
    }
    sl->addStretch(1);
    l->addWidget(status);

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { CloseWindow(); });
    connect(C_Sbt_Filter, &QToolButton::clicked, this, [this] {
        if (container_) container_->FindRecord();
    });
    connect(C_Sbt_Add, &QToolButton::clicked, this, [this] {
        if (container_) container_->AddRecord();
    });
    connect(C_Sbt_AddIns, &QToolButton::clicked, this, [this] {
        if (container_) container_->InsertAfter();
    });
    connect(C_Sbt_Copy, &QToolButton::clicked, this, [this] {
        if (container_) container_->CopyToProject();
    });
    connect(C_Sbt_DbCall, &QToolButton::clicked, this, [this] { DbCall(); });
    connect(C_Sbt_Jib, &QToolButton::clicked, this, [this] { SubWinCopy(); });
    const int jobOf[13] = {ClassN, ClassH, ClassE, ClassM, ClassL, ClassG, ClassQ,
                           ClassF, ClassE, ClassM, ClassL, ClassG, ClassF};
    for (int i = 0; i < 13; ++i) {
        const int job = jobOf[i];
        connect(JobButtons[size_t(i)], &QToolButton::clicked, this, [this, job] {
            if (container_) container_->ShowJob(SubState().SubCurSlot, job);
        });
    }
}

int TFM_SubWin::TreeRows() const {
    // The rows that the body shows whole under the title row.
    const int h = panel1->height() - 2 * 2 - 19 - 17;
    return std::clamp(h / 19, 4, std::max(4, TreeRowLast));
}

bool TFM_SubWin::InitSubWin(const std::string& project, const std::string& startKey,
                            const std::string& tag, int mode, int job) {
    SubWinState& s = SubState();
    startKey_ = BindSubWin(s, startKey, tag, mode, job);
    C_Pnl_Com->setVisible(!s.Jung());
    C_Pnl_Jung->setVisible(s.Jung());
    if (TraitsOfMode(mode).stayOnTop) {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        setAttribute(Qt::WA_ShowWithoutActivating, true);
    }
    bool found = false;
    for (int slot = 1; slot <= 7; ++slot) {
        TProjInfo* p = ProjSlot(slot);
        const std::string code = p ? Trim(p->Code) : std::string();
        if (!code.empty() && code == Trim(project)) {
            found = true;
            SetColorProjBtn(slot);
        }
        C_Pnl_Sel[size_t(slot - 1)]->setText(QStringFromCp949(code));
    }
    return found;
}

void TFM_SubWin::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TFM_SubWin::FormShow() {
    ClearSelection();
    layout()->activate();
    container_ = new TSubVynPanel(this, panel1, TreeRows());
    panel1->layout()->addWidget(container_);
    container_->show();
    container_->OnPanelEnter = [this](int slot, int job) { PanelEnter(slot, job); };
    container_->OnSelectCol = [this](int cls, int col, int row) { SelectCol(cls, col, row); };
    container_->SubNaePanel->StartKey = startKey_;
    if (container_->SubLmePanel) container_->SubLmePanel->StartKey = startKey_;
    SubWinState& s = SubState();
    container_->ShowJob(s.SubCurSlot, s.SubInitJob);
    SetColorProjBtn(s.SubCurSlot);
    if (TraitsOfMode(s.SubCallMode).jobByCodeAtShow) SetJobByCode(startKey_);
    FollowedTyping();
    s.SubPicked = false;
    UpdateStatus();
}

void TFM_SubWin::SetJobByCode(const std::string& key) {
    if (!container_) return;
    std::string upper = key;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    startKey_ = upper;
    const JobRoute r = RouteOfKey(SubState(), upper);
    if (r.change) {
        if (r.pickList && container_->SubLmePanel)
            container_->SubLmePanel->StartKey = upper;
        else
            container_->SubNaePanel->StartKey = upper;
        container_->ShowJob(SubState().SubCurSlot, r.job);
    }
    // What is typed now is what the user means, wherever the cursor was.
    FollowedTyping();
}

TFM_SubWin::ShownRow TFM_SubWin::CurrentShownRow() const {
    ShownRow r;
    const SubWinState& s = SubState();
    r.slot = s.SubCurSlot;
    r.job = s.SubCurJob;
    if (!container_) return r;
    if (container_->TreeVisible())
        r.row = container_->SubNaePanel->CurrentPickRow();
    else if (container_->ListVisible())
        r.row = container_->SubLmePanel->CurrentPickRow();
    return r;
}

void TFM_SubWin::FollowedTyping() {
    followed_ = CurrentShownRow();
    movedByUser_ = false;
}

bool TFM_SubWin::EnterFromCaller(const std::string& typed) {
    const ShownRow now = CurrentShownRow();
    if (container_ && EnterTakesRow(now.row, typed, movedByUser_ || !(now == followed_))) {
        SubWinCopy();
        return true;
    }
    CloseWindow();
    return false;
}

void TFM_SubWin::SayNoPick() {
    C_STB_STATUS[2]->setText(U(u"Space로 선택한 뒤 후삽입/복사로 가져옵니다"));
}

void TFM_SubWin::ForwardKey(int key, Qt::KeyboardModifiers) {
    SubKey k = SubKey::Other;
    switch (key) {
    case Qt::Key_Up:
        k = SubKey::Up;
        break;
    case Qt::Key_Down:
        k = SubKey::Down;
        break;
    case Qt::Key_PageUp:
        k = SubKey::PageUp;
        break;
    case Qt::Key_PageDown:
        k = SubKey::PageDown;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        k = SubKey::Enter;
        break;
    case Qt::Key_Escape:
        k = SubKey::Escape;
        break;
    case Qt::Key_F4:
        k = SubKey::F4;
        break;
    case Qt::Key_F6:
        k = SubKey::F6;
        break;
    case Qt::Key_Insert:
        k = SubKey::Insert;
        break;
    default:
        break;
    }
    const KeyRoute r = ForwardKeyRoute(SubState(), k);
    const char* word = nullptr;
    switch (r.action) {
    case SubAction::ScrollUp:
        word = "UP";
        break;
    case SubAction::ScrollDown:
        word = "DOWN";
        break;
    case SubAction::PageUp:
        word = "PGUP";
        break;
    case SubAction::PageDown:
        word = "PGDOWN";
        break;
    case SubAction::Pick:
        SubWinCopy();
        return;
    case SubAction::Close:
        CloseWindow();
        return;
    case SubAction::Find:
        if (container_) container_->FindRecord();
        return;
    case SubAction::Add:
        if (container_) container_->AddRecord();
        return;
    case SubAction::None:
        return;
    }
    if (!container_ || !word) return;
    const ShownRow before = CurrentShownRow();
    if (r.pickList && container_->SubLmePanel)
        container_->SubLmePanel->ScrollByKey(word);
    else if (!r.pickList)
        container_->SubNaePanel->ScrollByKey(word);
    if (!(CurrentShownRow() == before)) movedByUser_ = true;
    RefreshCaller();
}

void TFM_SubWin::DbCall() {
    if (container_) container_->DbCall();
}

void TFM_SubWin::RefreshCaller() {
    const SubWinState& s = SubState();
    if (((s.SubCallMode == SubModeChildPick && s.SubTag != "S") ||
         s.SubCallMode == SubModeTakeOffPick) &&
        Refocus)
        Refocus();
}

void TFM_SubWin::UpdateStatus() {
    const SubWinState& s = SubState();
    const SubButtons b = ButtonsOf(s, !SubSelectList.items.empty());
    auto apply = [](QWidget* w, const SubButtonState& st) {
        w->setVisible(st.visible);
        w->setEnabled(st.enabled);
    };
    apply(C_Sbt_Jib, b.jib);
    apply(C_Sbt_AddIns, b.addIns);
    apply(C_Sbt_Copy, b.copy);
    apply(C_Sbt_Filter, b.filter);
    apply(C_Sbt_Add, b.add);
    C_Sbt_AddIns->setToolTip(QStringFromCp949(b.addInsHint));
    for (int i = 0; i < SubJobButtonCount; ++i)
        apply(JobButtons[size_t(i)], b.jobs[size_t(i)]);
    JobButtons[BtnN]->setText(QStringFromCp949(b.firstCaption));
    Panel5->setEnabled(b.projectStrip);
    if (container_) container_->RebuildMenu();
}

void TFM_SubWin::SelectCol(int nClass, int, int row) {
    for (QLabel* v : {C_Lbl_Ma, C_Lbl_La, C_Lbl_Eq, C_Lbl_Tot})
        v->clear();
    Memo1->clear();
    for (QLabel* v : LmeValues)
        v->clear();
    if (!container_) return;
    if (container_->ListVisible()) {
        ListRowStrip(row);
        return;
    }
    C_Pnl_Des->clear();
    if (!container_->TreeVisible() || !TreeJob(nClass)) return;
    TSubNaePanel* tree = container_->SubNaePanel;
    const PickRow r = tree->Tree().PickRowOf(row);
    TProjInfo* p = container_->XA_Vyn();
    if (r.mark.empty() || !p || !tree->Tree().PositionOn(row)) return;
    xbase::Table& t =
        p->Table(r.mark == "FILE1" ? tree->Tree().nFile1 : tree->Tree().nFile2).Data();
    const double ma = t.GetDouble("F_MA"), la = t.GetDouble("F_LA"), eq = t.GetDouble("F_EQ");
    C_Lbl_Ma->setText(Amount(ma));
    C_Lbl_La->setText(Amount(la));
    C_Lbl_Eq->setText(Amount(eq));
    C_Lbl_Tot->setText(Amount(ma + la + eq));
    std::string memo;
    if (ReadMemoQuiet(t, "F_MEMO", memo)) Memo1->setPlainText(QStringFromCp949(memo));
    RefreshCaller();
}

void TFM_SubWin::ListRowStrip(int row) {
    TSubLmeList& list = container_->SubLmePanel->List();
    TProjInfo* p = container_->XA_Vyn();
    const PickListView& v = list.View();
    C_Pnl_Des->clear();
    if (!list.PositionOn(row)) return;
    xbase::Table& t = list.Table()->Data();
    if (v.kind == 0) {
        std::string memo;
        if (ReadMemoQuiet(t, "F_MEMO", memo)) Memo1->setPlainText(QStringFromCp949(memo));
    } else {
        const int applied = !p              ? 1
                            : v.kind == 'M' ? p->AcostMa
                            : v.kind == 'L' ? p->AcostLa
                                            : p->AcostEq;
        const LmeStrip strip = LmeStripOf(v.kind, t, applied);
        for (size_t i = 0; i < LmeValues.size(); ++i) {
            QLabel* l = LmeValues[i];
            l->setText(QStringFromCp949(strip.values[i]));
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, VynColor(strip.red[i] ? clRed : clWindowText));
            l->setPalette(pal);
        }
        C_Pnl_Des->setText(QStringFromCp949(CodeSystemTextOf(v.kind, t)));
    }
    const SubWinState& s = SubState();
    if (s.SubCallMode == SubModeChildPick && s.SubTag != "S") RefreshCaller();
}

void TFM_SubWin::SubWinCopy() {
    if (!container_) return;
    PickRow row;
    if (container_->TreeVisible()) {
        row = container_->SubNaePanel->CurrentPickRow();
        container_->SubNaePanel->Tree().PositionOn(container_->SubNaePanel->CurrentRow());
    } else if (container_->ListVisible()) {
        row = container_->SubLmePanel->CurrentPickRow();
    }
    SubWinState& s = SubState();
    if (!PickedKeyOf(s, row)) return;
    const std::string key = s.SubPickedKey;
    // The receiver may close or reuse the window: keep what it needs.
    auto receiver = KeyReceiver;
    CloseWindow();
    if (s.SubTag != "S" && receiver) receiver(key);
}

void TFM_SubWin::PanelEnter(int slot, int job) {
    TProjInfo* p = ProjSlot(slot);
    C_STB_STATUS[0]->setText(p ? QStringFromCp949(Trim(p->Des)) : QString());
    C_STB_STATUS[1]->setText(p && p->ClassNo == 1 ? U(u"조달청 설계서 납품용") : U(u"일반"));
    SetJob(job);
    SetColorProjBtn(slot);
}

void TFM_SubWin::SetJob(int job) {
    SubWinState& s = SubState();
    const int from = s.Jung() ? BtnJE : BtnN;
    const int to = s.Jung() ? SubJobButtonCount : BtnJE;
    for (int i = from; i < to; ++i) {
        QToolButton* b = JobButtons[size_t(i)];
        QFont f = b->font();
        f.setBold(false);
        b->setFont(f);
        b->setStyleSheet(QString());
    }
    const int hi = HighlightOf(s, job);
    if (hi >= 0) {
        QToolButton* b = JobButtons[size_t(hi)];
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        b->setStyleSheet(QStringLiteral("color: blue;"));
    }
    const bool prices = job == ClassM || job == ClassL || job == ClassG;
    C_Pnl_Lme->setVisible(prices);
    C_Pnl_Nae->setVisible(!prices);
    layout()->invalidate();
    layout()->activate();
    s.SubCurJob = job;
    C_Sbt_DbCall->setEnabled(DbCallEnabled(job));
}

void TFM_SubWin::SetColorProjBtn(int slot) {
    for (QLabel* p : C_Pnl_Sel) {
        QPalette pal = p->palette();
        pal.setColor(QPalette::Window, VynColor(clBtnFace));
        pal.setColor(QPalette::WindowText, VynColor(clWindowText));
        p->setPalette(pal);
    }
    if (slot < 1 || slot > 7) return;
    QLabel* p = C_Pnl_Sel[size_t(slot - 1)];
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, Colour(SelectColor));
    pal.setColor(QPalette::WindowText, Colour(SelectFontColor));
    p->setPalette(pal);
    SubState().SubCurSlot = slot;
}

void TFM_SubWin::CloseWindow() {
    if (closing_) return;
    closing_ = true;
    FormClose();
    if (isModal())
        done(QDialog::Rejected);
    else
        close();
}

void TFM_SubWin::reject() {
    if (!closing_) {
        CloseWindow();
        return;
    }
    QDialog::reject();
}

void TFM_SubWin::closeEvent(QCloseEvent* e) {
    closing_ = true;
    FormClose();
    QDialog::closeEvent(e);
}

bool TFM_SubWin::eventFilter(QObject* o, QEvent* e) {
    for (int i = 0; i < 7; ++i) {
        QLabel* p = C_Pnl_Sel[size_t(i)];
        if (o != p) continue;
        const bool filled = !p->text().trimmed().isEmpty();
        if (e->type() == QEvent::MouseButtonPress) {
            p->setFrameShadow(QFrame::Sunken);
            pressAt_ = static_cast<QMouseEvent*>(e)->position().toPoint();
        } else if (e->type() == QEvent::MouseButtonRelease) {
            p->setFrameShadow(QFrame::Raised);
            const QPoint d = static_cast<QMouseEvent*>(e)->position().toPoint() - pressAt_;
            if (std::abs(d.x()) <= 10 && std::abs(d.y()) <= 10 && filled && container_) {
                SetColorProjBtn(i + 1);
                container_->ShowJob(i + 1, SubState().SubCurJob);
            }
        } else if (e->type() == QEvent::Enter) {
            p->setCursor(filled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
        return false;
    }
    if (e->type() == QEvent::Enter) {
        if (auto* w = qobject_cast<QWidget*>(o))
            w->setCursor(w->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    return QDialog::eventFilter(o, e);
}

} // namespace vyn
