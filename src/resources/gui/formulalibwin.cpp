/*
 * Shows the formula table in a grid with the current formula's text below it, and edits single
 * rows in a second dialog. Both windows work through the one cursor of FormulaTable: the browser's
 * commands act on the row it stands on, the entry dialog loads that row through TFormulaEntry, and
 * Refresh brings the grid and text back in line afterwards. The start code has to be set before
 * the browser is constructed, and the entry dialog needs InitFormulaEdit before FormShow.
 */
#include "resources/gui/formulalibwin.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/bytelimitedit.h"
#include "controls/dbgrid.h"
#include "controls/dbgridtable.h"
#include "controls/linedraw.h"
#include "core/gui/uihelpers.h"
#include "core/startup.h"
#include "panellayer/gui/findform.h"
#include "platform/gui/pasteguard.h"
#include "platform/gui/qtext.h"

namespace vyn {

namespace {
QString U(const char16_t* s) {
    return QString::fromUtf16(s);
}
} // namespace

TFM_GongSikAdd::TFM_GongSikAdd(QWidget* parent) : QDialog(parent) {
    setWindowTitle(U(u"공식 입력"));
    C_Edt_Code = new TByteLimitEdit(nullptr, 12, true);
    C_Edt_Des = new TByteLimitEdit(nullptr, 40);
    C_Edt_Size = new TByteLimitEdit(nullptr, 40);
    C_Edt_Unit = new TByteLimitEdit(nullptr, 6);
    C_Red_Memo = new QPlainTextEdit;
    C_Red_Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    C_Red_Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    C_Red_Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LineDraw1 = new TLineDraw(this);
    LineDraw1->SetMemo(C_Red_Memo);
    LineDraw1->SetLineDrawPattern(U(u"☆★☆★"));
    C_Sbt_SanDraw = new QToolButton;
    C_Sbt_SanDraw->setText(U(u"선그리기 모드(Alt+D)"));
    C_Sbt_SanText = new QToolButton;
    C_Sbt_SanText->setText(U(u"선그리기모드해제(ESC)"));
    C_Sbt_SanText->hide();
    C_Lbl_LineMode = new QLabel(U(u"텍스트 입력모드"));
    C_Bbt_Ok = new QPushButton(U(u"확인"));
    C_Bbt_Cancel = new QPushButton(U(u"취소"));

    auto* fields = new QHBoxLayout;
    const std::pair<const char16_t*, TByteLimitEdit*> edits[] = {{u"코 드", C_Edt_Code},
                                                                 {u"명 칭", C_Edt_Des},
                                                                 {u"규 격", C_Edt_Size},
                                                                 {u"단 위", C_Edt_Unit}};
    for (const auto& [label, edit] : edits) {
        fields->addWidget(new QLabel(U(label)));
        // The name and size edits get stretch 2 against 1 for the others, so they take twice the
        // share of extra width.
        fields->addWidget(edit, edit == C_Edt_Des || edit == C_Edt_Size ? 2 : 1);
    }
    auto* modes = new QHBoxLayout;
    modes->addWidget(C_Sbt_SanDraw);
    modes->addWidget(C_Sbt_SanText);
    modes->addWidget(C_Lbl_LineMode);
    modes->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(C_Bbt_Ok);
    buttons->addWidget(C_Bbt_Cancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(fields);
    main->addLayout(modes);
    main->addWidget(C_Red_Memo, 1);
    main->addLayout(buttons);
    resize(720, 480);

    // Alt+X saves wherever the keys are, the formula text included.
    okAction_ = new QAction(U(u"확      인"), this);
    okAction_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    okAction_->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only for an action that belongs to a widget, so the dialog gets it here;
    // the formula text's menu reuses the same action.
    addAction(okAction_);
    connect(okAction_, &QAction::triggered, this, &TFM_GongSikAdd::C_Bbt_OkClick);
    C_Red_Memo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(C_Red_Memo, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu m(this);
        m.addAction(U(u"잘라내기"), QKeySequence(Qt::CTRL | Qt::Key_X), C_Red_Memo,
                    &QPlainTextEdit::cut);
        m.addAction(U(u"복사하기"), QKeySequence(Qt::CTRL | Qt::Key_C), C_Red_Memo,
                    &QPlainTextEdit::copy);
        // Pasting goes through PasteInto and not through the editor's own paste slot, unlike the
        // cut and copy entries.
        m.addAction(U(u"붙여넣기"), QKeySequence(Qt::CTRL | Qt::Key_V), C_Red_Memo,
                    [this] { PasteInto(C_Red_Memo); });
        m.addAction(U(u"모두선택"), QKeySequence(Qt::CTRL | Qt::Key_A), C_Red_Memo,
                    &QPlainTextEdit::selectAll);
        m.addAction(okAction_);
        // Goes to CancelClick like the button, so during line drawing the first choice only leaves
        // that mode.
        m.addAction(U(u"취      소"), QKeySequence(Qt::Key_Escape), this,
                    &TFM_GongSikAdd::CancelClick);
        m.exec(C_Red_Memo->mapToGlobal(at));
    });
    connect(C_Bbt_Ok, &QPushButton::clicked, this, &TFM_GongSikAdd::C_Bbt_OkClick);
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, &TFM_GongSikAdd::CancelClick);
    // Enter in an edit moves on (Up back, Esc cancels) through the shared
    // key handling; it never presses "확인", whose Enter is its own only.
    C_Bbt_Ok->setAutoDefault(false);
    C_Bbt_Cancel->setAutoDefault(false);
    // The mode buttons have their keys (Alt+D, Esc): the walk from the unit
    // goes on to the formula text.
    C_Sbt_SanDraw->setFocusPolicy(Qt::NoFocus);
    C_Sbt_SanText->setFocusPolicy(Qt::NoFocus);
    InstallMoveKeys(this, {C_Edt_Code, C_Edt_Des, C_Edt_Size, C_Edt_Unit},
                    [this] { CancelClick(); });
    connect(C_Sbt_SanDraw, &QToolButton::clicked, this, [this] { SetDrawing(true); });
    connect(C_Sbt_SanText, &QToolButton::clicked, this, [this] { SetDrawing(false); });
}

bool TFM_GongSikAdd::InitFormulaEdit(const std::string& mode) {
    return model_.InitFormulaEdit(mode);
}

// InitFormulaEdit must have run, because both the caption and Start depend on the mode. In "ADD"
// the fields are filled from the current row as well.
void TFM_GongSikAdd::FormShow() {
    C_Lbl_LineMode->setText(U(u"텍스트 입력모드"));
    setWindowTitle(QStringFromCp949(model_.Caption()));
    // In "MOD" this also fixes the code that Confirm compares with, so a second call after the
    // table has moved would change what counts as an unchanged code.
    const FormulaRow r = model_.Start();
    C_Edt_Code->SetCp949Text(r.code);
    C_Edt_Des->SetCp949Text(r.des);
    C_Edt_Size->SetCp949Text(r.size);
    C_Edt_Unit->SetCp949Text(r.unit);
    C_Red_Memo->setPlainText(QStringFromCp949(r.memo));
}

void TFM_GongSikAdd::C_Bbt_OkClick() {
    // The initialisers are positional: their order has to match the members of FormulaRow.
    FormulaRow r{C_Edt_Code->Cp949Text(), C_Edt_Des->Cp949Text(), C_Edt_Size->Cp949Text(),
                 C_Edt_Unit->Cp949Text(), Cp949FromQString(C_Red_Memo->toPlainText())};
    switch (model_.Confirm(r)) {
    case TFormulaEntry::Ok::Done:
        accept();
        return;
    case TFormulaEntry::Ok::Duplicate:
        // Confirm has changed r.code: in "MOD" it is the remembered code again, in "ADD" the typed
        // one trimmed and upper-cased.
        C_Edt_Code->SetCp949Text(r.code);
        C_Edt_Code->setFocus();
        return;
    case TFormulaEntry::Ok::Refused:
        // The dialog keeps what was typed; the keys go to the code the
        // refusal is about.
        C_Edt_Code->setFocus();
        return;
    }
}

// Keeps the drawing helper, the two mode buttons and the label in step; exactly one of the buttons
// is left unhidden. When drawing ends, the line mode is reset to 0 first.
void TFM_GongSikAdd::SetDrawing(bool on) {
    if (!on) LineDraw1->SetLineMode(0);
    LineDraw1->SetDrawMode(on);
    C_Sbt_SanDraw->setVisible(!on);
    C_Sbt_SanText->setVisible(on);
    C_Lbl_LineMode->setText(on ? U(u"선그리기모드") : U(u"텍스트 입력모드"));
}

void TFM_GongSikAdd::CancelClick() {
    if (LineDraw1->DrawMode()) {
        SetDrawing(false);
        return;
    }
    // The base version is named on purpose: a plain reject() would reach the override below, which
    // calls CancelClick again without end.
    QDialog::reject();
}

// Esc and the close box come through this override, so they too end line drawing first and close
// the dialog only on the next press.
void TFM_GongSikAdd::reject() {
    CancelClick();
}

TFM_GongSik::TFM_GongSik(QWidget* parent) : QDialog(parent) {
    setWindowTitle(U(u"공식편집"));
    auto* bar = new QToolBar;
    bar->addAction(U(u"닫기(Alt+X)"), this, &QDialog::accept);
    bar->addAction(U(u"찾기(F4)"), this, &TFM_GongSik::Find);
    bar->addAction(U(u"추가(F6)"), this, &TFM_GongSik::Add);
    bar->addAction(U(u"수정(F7)"), this, &TFM_GongSik::Modify);
    bar->addAction(U(u"삭제(Ctrl+D)"), this, &TFM_GongSik::Delete);
    C_Dbg_GongSik = new TVQ_DBGrid;
    C_Dbg_GongSik->SetOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines |
                              dgRowSelect | dgAlwaysShowSelection);
    DBMemo1 = new QPlainTextEdit;
    DBMemo1->setReadOnly(true);
    DBMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(C_Dbg_GongSik);
    split->addWidget(DBMemo1);
    auto* main = new QVBoxLayout(this);
    main->addWidget(bar);
    main->addWidget(split, 1);
    resize(640, 520);

    PrepareFormulaBrowser(); // an unusable library still opens the window
    // With the library closed source_ stays null, and Refresh, Entry and Find return at once on
    // that.
    if (FormulaTable.Active()) {
        source_ = std::make_unique<TVynTableSource>(FormulaTable);
        xbase::Table& t = FormulaTable.Data();
        auto col = [&](const char* f, const char16_t* title, int w) {
            return TVqDBColumn{t.FieldIndex(f), U(title), w};
        };
        C_Dbg_GongSik->SetDataSource(source_.get());
        C_Dbg_GongSik->SetColumns({col("F_CODE", u"코드", 90), col("F_DES", u"명칭", 200),
                                   col("F_SIZE", u"규격", 200), col("F_QUNIT", u"단위", 40)});
        // The connection belongs to the selection model in place now, so it is made after the data
        // source is set. The text is read at the table's cursor, not from the grid's row, and so
        // depends on the table having followed the grid.
        connect(C_Dbg_GongSik->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this] { DBMemo1->setPlainText(QStringFromCp949(CurrentFormulaRow().memo)); });
    }
    C_Dbg_GongSik->OnDblClick = [this](TVQ_DBGrid*) { Modify(); };
    C_Dbg_GongSik->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(C_Dbg_GongSik, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu m(this);
        m.addAction(U(u"추 가"), QKeySequence(Qt::Key_F6), this, &TFM_GongSik::Add);
        m.addAction(U(u"수 정"), QKeySequence(Qt::Key_F7), this, &TFM_GongSik::Modify);
        m.addAction(U(u"삭 제"), QKeySequence(Qt::CTRL | Qt::Key_D), this, &TFM_GongSik::Delete);
        m.addAction(U(u"찾 기"), QKeySequence(Qt::Key_F4), this, &TFM_GongSik::Find);
        m.exec(C_Dbg_GongSik->viewport()->mapToGlobal(at));
    });
    // The signal above reports only later moves, so the text of the starting row is loaded here.
    Refresh();
}

// Defined here because the header only forward-declares TVynTableSource, and unique_ptr needs the
// complete type to delete it.
TFM_GongSik::~TFM_GongSik() = default;

// The source is refreshed before the grid reloads from it, and the grid then takes over the
// source's position. The text comes last, from the table's current row.
void TFM_GongSik::Refresh() {
    if (!source_) return;
    source_->Refresh();
    C_Dbg_GongSik->Reload();
    C_Dbg_GongSik->SyncToSource();
    DBMemo1->setPlainText(QStringFromCp949(CurrentFormulaRow().memo));
}

void TFM_GongSik::Entry(const char* mode) {
    if (!source_) return;
    TFM_GongSikAdd d(this);
    d.InitFormulaEdit(mode);
    d.FormShow();
    d.exec();
    // Runs after a cancel as well, so the view is matched to the table however the dialog ended.
    Refresh();
}

void TFM_GongSik::Add() {
    Entry("ADD");
}

void TFM_GongSik::Modify() {
    Entry("MOD");
}

void TFM_GongSik::Delete() {
    if (DeleteCurrentFormula()) Refresh();
}

void TFM_GongSik::Find() {
    if (!source_) return;
    // The search can leave the table on another row, so the starting record is kept for the way
    // back.
    const uint32_t remembered = FormulaTable.RecNo();
    TFm_Find f(this);
    // FindDone is shared between searches and must not keep an earlier result.
    FindDone = false;
    if (f.InitFind("FCODE", nullptr)) f.exec();
    // Moves to the hit only if the search finished with a record number other than 0. From record
    // 12, a cancelled search or a result of 0 returns to 12.
    FormulaTable.Go(FindDone && FindRecNo ? FindRecNo : remembered);
    Refresh();
}

void TFM_GongSik::keyPressEvent(QKeyEvent* e) {
    // The keypad flag is masked out, so Enter on the numeric keypad passes the m == 0 test like
    // the main Return key.
    const auto m = e->modifiers() & ~Qt::KeypadModifier;
    const int k = e->key();
    if (InsertAddsRow(*e) || k == Qt::Key_F6)
        Add();
    else if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_F7) && m == 0)
        Modify();
    else if ((k == Qt::Key_D && m == Qt::ControlModifier) || k == Qt::Key_Delete)
        Delete();
    else if (k == Qt::Key_F4 || (k == Qt::Key_F && m == Qt::ControlModifier))
        Find();
    else if ((k == Qt::Key_X && m == Qt::AltModifier) || k == Qt::Key_Escape)
        accept();
    else
        QDialog::keyPressEvent(e);
}

void ShowFormulaLibrary(QWidget* parent, const std::string& startCode) {
    // Must come before the window is constructed, since its constructor positions the table by
    // this code.
    TFM_GongSik::SetStartCode(startCode);
    TFM_GongSik w(parent);
    w.exec();
}

void OpenFormulaLibrary(const std::string& startCode) {
    // With no active window Qt returns null here, and the browser opens without a parent.
    ShowFormulaLibrary(QApplication::activeWindow(), startCode);
}

} // namespace vyn
