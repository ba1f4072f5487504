#include "costsummary/gui/jibgae.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "boq/engineports.h"
#include "boq/saneditor.h"
#include "controls/colors.h"
#include "controls/fonts.h"
#include "controls/linedraw.h"
#include "controls/workgrid.h"
#include "core/progressguard.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "costsummary/autojib.h"
#include "costsummary/gui/autojibwin.h"
#include "costsummary/gui/budgetwin.h"
#include "costsummary/gui/callvynnae.h"
#include "costsummary/gui/jibolderwin.h"
#include "costsummary/gui/jibpanel.h"
#include "costsummary/gui/rptrate.h"
#include "costsummary/jibports.h"
#include "costsummary/jibsheet.h"
#include "panellayer/mainglobals.h"
#include "panellayer/workpanel.h"
#include "platform/gui/qtext.h"
#include "platform/gui/screenplace.h"

namespace vyn {

namespace {

constexpr TColor kInfoBk = 0xE1FFFF; // the tooltip background

QString U(const char16_t* s) {
    return QString::fromUtf16(s);
}

QToolButton* Button(QWidget* parent, QLayout* layout, const QString& text, const QString& hint,
                    bool checkable = false) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setCheckable(checkable);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(b);
    return b;
}

void Splitter(QWidget* parent, QLayout* layout) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
}

QLabel* InfoLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, VynColor(kInfoBk));
    l->setPalette(pal);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return l;
}

const char16_t* kSosItems[3] = {u"   금액계산 포함", u"(*)금액계산 제외", u"(S)인쇄시 Page Skip"};

} // namespace

TFM_JibGae::TFM_JibGae(QWidget* parent) : QDialog(parent) {
    CentreOnScreenWhenShown(this);
    setWindowTitle(U(u"총괄집계장"));
    setFont(VynFixedFont(9));
    resize(673, 439);
    setAttribute(Qt::WA_DeleteOnClose, false);
    Build();
}

TFM_JibGae::~TFM_JibGae() = default;

void TFM_JibGae::Build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    C_Pnl_Menu = new QWidget(this);
    auto* ml = new QVBoxLayout(C_Pnl_Menu);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->setSpacing(0);
    auto* tools = new QWidget(C_Pnl_Menu);
    auto* tl = new QHBoxLayout(tools);
    tl->setContentsMargins(2, 1, 2, 1);
    tl->setSpacing(1);
    C_Sbt_Close = Button(tools, tl, U(u"닫기"), U(u"닫기(Alt+X)"));
    C_Sbt_Add = Button(tools, tl, U(u"추가"), U(u"추가(F6)"));
    C_Sbt_Del = Button(tools, tl, U(u"삭제"), U(u"삭제(Ctrl+D)"));
    C_Sbt_Mod = Button(tools, tl, U(u"수정"), U(u"수정(F7)"));
    C_Sbt_MoveRow = Button(tools, tl, U(u"↓"), U(u"수정시 컬럼이동 방향(F7)"), true);
    C_Sbt_MoveCol = Button(tools, tl, U(u"→"), U(u"수정시 컬럼이동 방향(Ctrl+F7)"), true);
    C_SpB_ReFresh = Button(tools, tl, U(u"Refresh"), U(u"Refresh(Ctrl+R)"));
    Splitter(tools, tl);
    C_Sbt_Calc = Button(tools, tl, U(u"계산"), U(u"계산(F3)"));
    C_Sbt_Seq = Button(tools, tl, U(u"Seq재배열"), U(u"Seq 재배열(Ctrl+N)"));
    SpeedButton2 = Button(tools, tl, U(u"총괄집계장 자동작성"), U(u"Seq 재배열(Ctrl+N)"));
    SpeedButton1 = Button(tools, tl, U(u"총괄집계장자동작성(예전)"), U(u"총괄집계표 자동작성"));
    tl->addStretch(1);
    ml->addWidget(tools);

    C_Pnl_Top = new QWidget(C_Pnl_Menu);
    C_Pnl_Top->setAutoFillBackground(true);
    QPalette info = C_Pnl_Top->palette();
    info.setColor(QPalette::Window, VynColor(kInfoBk));
    C_Pnl_Top->setPalette(info);
    auto* il = new QHBoxLayout(C_Pnl_Top);
    il->setContentsMargins(1, 1, 1, 1);
    il->setSpacing(1);
    C_Pnl_DspCode = InfoLabel(C_Pnl_Top);
    C_Pnl_DspCode->setFixedWidth(72);
    il->addWidget(C_Pnl_DspCode);
    C_Pnl_Dsp = InfoLabel(C_Pnl_Top);
    il->addWidget(C_Pnl_Dsp, 1);
    C_Edt_Input = new QLineEdit(C_Pnl_Top);
    C_Edt_Input->setEnabled(false);
    C_Edt_Input->hide();
    il->addWidget(C_Edt_Input, 1);
    C_Pnl_Gita = new QWidget(C_Pnl_Top);
    auto* gl = new QHBoxLayout(C_Pnl_Gita);
    gl->setContentsMargins(0, 0, 0, 0);
    C_Cmb_Sos = new QComboBox(C_Pnl_Gita);
    for (const char16_t* item : kSosItems)
        C_Cmb_Sos->addItem(U(item));
    gl->addWidget(C_Cmb_Sos, 1);
    C_Pnl_Gita->hide();
    il->addWidget(C_Pnl_Gita, 1);
    C_Pnl_Top->setFixedHeight(24);
    ml->addWidget(C_Pnl_Top);
    outer->addWidget(C_Pnl_Menu);

    C_Pnl_Sanedit = new QWidget(this);
    auto* sl = new QVBoxLayout(C_Pnl_Sanedit);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(0);
    auto* sanTools = new QWidget(C_Pnl_Sanedit);
    auto* stl = new QHBoxLayout(sanTools);
    stl->setContentsMargins(2, 1, 2, 1);
    stl->setSpacing(1);
    stl->addWidget(new QLabel(U(u"산출근거 메뉴▶"), sanTools));
    C_Sbt_SanExit = Button(sanTools, stl, U(u"닫기"), U(u"산출근거 닫기"));
    C_Sbt_SanPrint = Button(sanTools, stl, U(u"인쇄"), U(u"산출근거 간이 인쇄보고서작성(Ctrl+P)"));
    C_Sbt_SanSave = Button(sanTools, stl, U(u"저장"), U(u"산출근거 저장하기(Ctrl+F4)"));
    C_Sbt_SanFind = Button(sanTools, stl, U(u"찾기"), U(u"찾기(F4)"));
    C_Sbt_SanDraw = Button(sanTools, stl, U(u"선"), U(u"선그리기 모드(Alt+D)"), true);
    C_Sbt_SanText = Button(sanTools, stl, U(u"글"), U(u"선그리기모드해제(Alt+D)"), true);
    C_Sbt_SanText->setChecked(true);
    Splitter(sanTools, stl);
    C_Sbt_SanCalc = Button(sanTools, stl, U(u"계산"), U(u"산출근거 계산(F3)"));
    C_Sbt_SanCodeCall = Button(sanTools, stl, U(u"보조화면호출"), U(u"코드불러오기(Ctrl+Tab)"));
    C_Sbt_SanChgScreen = Button(sanTools, stl, U(u"화면변경"), U(u"작업화면 변경(Ctrl+L)"));
    stl->addStretch(1);
    sl->addWidget(sanTools);
    auto* sanInfo = new QWidget(C_Pnl_Sanedit);
    auto* sil = new QHBoxLayout(sanInfo);
    sil->setContentsMargins(1, 1, 1, 1);
    C_Pnl_SanCode = InfoLabel(sanInfo);
    C_Pnl_SanDes = InfoLabel(sanInfo);
    QFont bold = C_Pnl_SanCode->font();
    bold.setBold(true);
    C_Pnl_SanCode->setFont(bold);
    C_Pnl_SanDes->setFont(bold);
    QPalette navy = C_Pnl_SanCode->palette();
    navy.setColor(QPalette::WindowText, VynColor(clNavy));
    C_Pnl_SanCode->setPalette(navy);
    QPalette maroon = C_Pnl_SanDes->palette();
    maroon.setColor(QPalette::WindowText, VynColor(clMaroon));
    C_Pnl_SanDes->setPalette(maroon);
    sil->addWidget(C_Pnl_SanCode, 1);
    sil->addWidget(C_Pnl_SanDes, 1);
    sl->addWidget(sanInfo);
    C_Pnl_Sanedit->hide();
    outer->addWidget(C_Pnl_Sanedit);

    C_Pnl_Panel = new QWidget(this);
    auto* pl = new QVBoxLayout(C_Pnl_Panel);
    pl->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(C_Pnl_Panel, 1);

    C_Pmn_Main = new QMenu(this);
    auto item = [this](const char16_t* text, const QKeySequence& key) {
        QAction* a = C_Pmn_Main->addAction(U(text));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    C_Pmi_Add = item(u"추 가", QKeySequence(Qt::Key_F6));
    C_Pmi_Mod = item(u"수 정", QKeySequence(Qt::Key_F7));
    C_Pmi_Del = item(u"삭 제", QKeySequence(Qt::CTRL | Qt::Key_D));
    C_Pmn_Main->addSeparator();
    C_Pmi_SanEdit = item(u"산출근거편집", QKeySequence(Qt::CTRL | Qt::Key_Q));
    C_Pmn_Main->addSeparator();
    C_Pmi_Movecol = item(u"컬럼이동 바꾸기", QKeySequence(Qt::CTRL | Qt::Key_F7));
    C_Pmi_Refresh = item(u"Refresh", QKeySequence(Qt::CTRL | Qt::Key_R));
    C_Pmn_Main->addSeparator();
    C_Pmi_Close = item(u"닫기", QKeySequence(Qt::ALT | Qt::Key_X));

    connect(C_Sbt_Add, &QToolButton::clicked, this, [this] {
        if (panel_) panel_->AddRecord();
    });
    connect(C_Pmi_Add, &QAction::triggered, this, [this] {
        if (panel_) panel_->AddRecord();
    });
    connect(C_Sbt_Del, &QToolButton::clicked, this, [this] {
        if (panel_) panel_->DeleteRecord();
    });
    connect(C_Pmi_Del, &QAction::triggered, this, [this] {
        if (panel_) panel_->DeleteRecord();
    });
    connect(C_Sbt_Mod, &QToolButton::clicked, this, [this] {
        if (panel_) panel_->EditRecord();
    });
    connect(C_Pmi_Mod, &QAction::triggered, this, [this] {
        if (panel_) panel_->EditRecord();
    });
    connect(C_Sbt_Calc, &QToolButton::clicked, this, [this] {
        if (panel_) panel_->CalcJibAmounts();
    });
    connect(C_Sbt_Seq, &QToolButton::clicked, this, [this] {
        if (panel_) panel_->RenumberSeq();
    });
    connect(C_SpB_ReFresh, &QToolButton::clicked, this, [this] {
        if (panel_) panel_->RefreshRows();
    });
    connect(C_Pmi_Refresh, &QAction::triggered, this, [this] {
        if (panel_) panel_->RefreshRows();
    });
    connect(C_Pmi_SanEdit, &QAction::triggered, this, [this] {
        if (panel_) panel_->OpenMemoEditor("");
    });
    connect(C_Sbt_Close, &QToolButton::clicked, this, &QDialog::reject);
    connect(C_Pmi_Close, &QAction::triggered, this, &QDialog::reject);
    connect(C_Sbt_MoveRow, &QToolButton::clicked, this, [this] { ToggleMoveDirection(); });
    connect(C_Sbt_MoveCol, &QToolButton::clicked, this, [this] { ToggleMoveDirection(); });
    connect(C_Pmi_Movecol, &QAction::triggered, this, [this] { ToggleMoveDirection(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { Button1Click(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(C_Cmb_Sos, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { CommitSos(); });
    // The memo strip acts on the panel's memo editor.
    const std::pair<QToolButton*, void (TMemoEditor::*)()> memoButtons[] = {
        {C_Sbt_SanExit, &TMemoEditor::ExitEdit},
        {C_Sbt_SanPrint, &TMemoEditor::PrintMemo},
        {C_Sbt_SanSave, &TMemoEditor::SaveMemo},
        {C_Sbt_SanFind, &TMemoEditor::FindText},
        {C_Sbt_SanDraw, &TMemoEditor::SetDrawMode},
        {C_Sbt_SanText, &TMemoEditor::SetTextMode},
        {C_Sbt_SanCalc, &TMemoEditor::CalcMemo},
        {C_Sbt_SanCodeCall, &TMemoEditor::CodeCall},
        {C_Sbt_SanChgScreen, &TMemoEditor::ChangeScreen}};
    for (auto [button, action] : memoButtons)
        connect(button, &QToolButton::clicked, this, [this, action = action] {
            if (TMemoEditor* e = MemoEditor()) (e->*action)();
        });
}

TMemoEditor* TFM_JibGae::MemoEditor() const {
    if (!panel_ || !panel_->isVisible()) return nullptr;
    return dynamic_cast<TMemoEditor*>(panel_->Xpnl_San());
}

void TFM_JibGae::AttachLineDraw() {
    TMemoEditor* e = dynamic_cast<TMemoEditor*>(panel_->Xpnl_San());
    QWidget* memo = e ? e->XC_Red_Memo() : nullptr;
    if (!memo) return;
    e->OnDrawCh = [this](bool draw) { DrawCh(draw); };
    // The window's own component, drawing with the program's line type.
    lineDraw_ = new TLineDraw(this);
    lineDraw_->setObjectName(QStringLiteral("C_LDW_LINE"));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this)
            if (auto* program = w->findChild<TLineDraw*>(QStringLiteral("C_LDW_LINE"))) {
                lineDraw_->SetLineType(program->LineType());
                break;
            }
    lineDraw_->SetMemo(memo);
    connect(lineDraw_, &TLineDraw::DrawModeChange, this, [this] { DrawCh(lineDraw_->DrawMode()); });
}

void TFM_JibGae::DrawCh(bool draw) {
    C_Sbt_SanDraw->setChecked(draw);
    C_Sbt_SanText->setChecked(!draw);
}

void TFM_JibGae::SetJibCallInfo(const std::string& code, bool listRow) {
    callCode_ = code;
    callList_ = listRow;
}

bool TFM_JibGae::InitJibTables(TProjInfo& project) {
    project_ = &project;
    return vyn::InitJibTables(project);
}

void TFM_JibGae::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!panel_) FormShow();
}

void TFM_JibGae::FormShow() {
    if (panel_ || !project_) return;
    setWindowTitle(U(u"총괄집계장[") + QStringFromCp949(Trim(project_->Code)) + "]");
    panel_ = new TJibPanel(C_Pnl_Panel);
    C_Pnl_Panel->layout()->addWidget(panel_);
    panel_->OnSelectCol = [this](QWidget*, int col, int row, bool edit) {
        SelectCol(col, row, edit);
    };
    panel_->OnTopEdit = [this](QWidget*, int col, int row, const std::string& text, bool edit) {
        TopEdit(col, row, text, edit);
    };
    panel_->OnModeChg = [this](QWidget*, bool rowSelect, bool edit, int count) {
        ModeChg(rowSelect, edit, count);
    };
    panel_->OnSanEnter = [this](bool enter, const std::string& code, const std::string& des) {
        SanEnter(enter, code, des);
    };
    panel_->OnExitClick = [this](QWidget*) { reject(); };
    panel_->XGrid()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel_->XGrid(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { C_Pmn_Main->popup(panel_->XGrid()->mapToGlobal(at)); });
    panel_->SetXA_Vyn(project_);
    panel_->OpenJob(JibClass);
    AttachLineDraw();
    // The automatic builder works on the bill item current in the main
    // window, whatever the sheet's cursor: its hint says which.
    if (!Trim(callCode_).empty()) {
        const auto head = ReadHeadAmounts(*project_, callCode_);
        SpeedButton2->setToolTip(U(u"총괄집계장 자동작성 - ") +
                                 QStringFromCp949(JibHeadTitle(callCode_, head ? head->name : "")));
    }
    panel_->show();
    panel_->XGrid()->setFocus();
}

void TFM_JibGae::ModeChg(bool rowSelect, bool editing, int selectCount) {
    (void)selectCount;
    C_Sbt_MoveCol->setChecked(ColumnMoveAfterEdit);
    C_Sbt_MoveRow->setChecked(!ColumnMoveAfterEdit);
    for (QToolButton* b :
         {C_Sbt_Del, C_Sbt_Close, C_Sbt_Add, C_Sbt_Mod, C_SpB_ReFresh, C_Sbt_Calc, C_Sbt_Seq})
        b->setEnabled(!editing);
    for (QAction* a : {C_Pmi_Add, C_Pmi_Mod, C_Pmi_Del, C_Pmi_SanEdit, C_Pmi_Refresh, C_Pmi_Close})
        a->setEnabled(!editing);
    if (!editing) {
        C_Sbt_Del->setEnabled(rowSelect);
        C_Pmi_Del->setEnabled(rowSelect);
    }
    for (QToolButton* b : {C_Sbt_Del, C_Sbt_Close, C_Sbt_Add, C_Sbt_Mod, C_SpB_ReFresh, C_Sbt_Calc,
                           C_Sbt_Seq, SpeedButton1, SpeedButton2})
        b->setCursor(b->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TFM_JibGae::SelectCol(int col, int row, bool editing) {
    C_Pnl_Gita->hide();
    if (editing) {
        C_Edt_Input->setText(QStringFromCp949(panel_->XGrid()->CellText(col, row)));
        C_Edt_Input->setEnabled(false);
        C_Edt_Input->show();
    } else {
        C_Edt_Input->hide();
    }
    if (panel_->Model().KindOf(row) == JibRowKind::Line) {
        std::string code = panel_->XGrid()->CellText(panel_->GridColOf(jcCode), row);
        code.resize(std::max<size_t>(code.size(), 12), ' ');
        C_Pnl_DspCode->setText(QStringFromCp949(code));
        C_Pnl_Dsp->setText(QStringFromCp949(
            Trim(panel_->XGrid()->CellText(panel_->GridColOf(jcName), row)) + " / " +
            Trim(panel_->XGrid()->CellText(panel_->GridColOf(jcSize), row))));
    } else {
        C_Pnl_DspCode->clear();
        C_Pnl_Dsp->clear();
    }
}

void TFM_JibGae::TopEdit(int col, int row, const std::string& text, bool) {
    sosCol_ = col;
    sosRow_ = row;
    C_Edt_Input->hide();
    C_Pnl_Gita->show();
    const std::string sos = Trim(text);
    C_Cmb_Sos->setCurrentIndex(sos == "*" ? 1 : sos == "S" ? 2 : 0);
    inputActive_ = true;
    panel_->BeginInput(true, false, text);
    C_Cmb_Sos->setFocus();
}

void TFM_JibGae::CommitSos() {
    if (!inputActive_ || !panel_) return;
    inputActive_ = false;
    const int i = C_Cmb_Sos->currentIndex();
    panel_->CommitInput(sosCol_, sosRow_, i == 1 ? "*" : i == 2 ? "S" : "");
    C_Pnl_Gita->hide();
}

void TFM_JibGae::SanEnter(bool entered, const std::string& code, const std::string& line) {
    C_Pnl_SanCode->setText(QStringFromCp949(code));
    C_Pnl_SanDes->setText(QStringFromCp949(line));
    C_Pnl_Sanedit->setVisible(entered);
    C_Pnl_Menu->setVisible(!entered);
}

void TFM_JibGae::ToggleMoveDirection() {
    ColumnMoveAfterEdit = !ColumnMoveAfterEdit;
    C_Sbt_MoveCol->setChecked(ColumnMoveAfterEdit);
    C_Sbt_MoveRow->setChecked(!ColumnMoveAfterEdit);
}

void TFM_JibGae::Button1Click() {
    if (!project_ || !panel_) return;
    RunAutoBuilder(
        *project_, callCode_, [this] { panel_->RefreshRows(); },
        [this](bool announce) {
            panel_->NormaliseJibRows();
            panel_->CalcJibAmounts(announce);
        });
}

void TFM_JibGae::SpeedButton1Click() {
    if (!project_ || !panel_) return;
    RunOlderBuilder(
        *project_, [this] { panel_->RefreshRows(); },
        [this](bool announce) {
            panel_->NormaliseJibRows();
            panel_->CalcJibAmounts(announce);
        });
}

void TFM_JibGae::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && C_Pnl_Gita->isVisible() && inputActive_) {
        inputActive_ = false;
        C_Pnl_Gita->hide();
        panel_->NaeCancel();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && C_Pnl_Gita->isVisible()) {
        CommitSos();
        return;
    }
    if (e->key() == Qt::Key_Escape) return; // the panel's Esc decides
    QDialog::keyPressEvent(e);
}

void OpenCostSummary(TProjInfo& project, const std::string& code) {
    TFM_JibGae w;
    w.SetJibCallInfo(code);
    if (!w.InitJibTables(project)) return;
    ControlsDisabled toolbar;
    w.exec();
}

void InstallCostSummary(std::function<bool()> calcBillForSummary,
                        std::function<void()> refreshMain) {
    EnginePorts().renumberJibSeq = [](TProjInfo& p, const std::string& code, int rangeStart,
                                      int rangeEnd, int newStart, int step) {
        return RenumberJibSeq(p, code, rangeStart, rangeEnd, newStart, step);
    };
    JibBuilders().calcBillForSummary = std::move(calcBillForSummary);
    JibBuilders().refreshMain = std::move(refreshMain);
    InstallAutoJib();
    InstallBillBrowser();
    InstallBudget();
    InstallPremiumStatement();
    InstallOlderJib();
}

} // namespace vyn
