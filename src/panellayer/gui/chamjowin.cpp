/*
 * Lets the user pick, edit, add and delete saved macro expressions in a grid bound to a table
 * file, and hands the chosen one back through SavedExprResult. FormShow opens the table on the
 * first show and ties it to the grid; Memo1 mirrors the current record's expression, and Copy
 * takes its text from there. Buttons and keys lead to the same methods, and closing goes through
 * done(), which finishes an open edit before it lets go of the table. The functions at the end
 * build pieces for dialogs that take an expression.
 */
#include "panellayer/gui/chamjowin.h"

#include "controls/bytelimitedit.h"
#include "controls/dbgrid.h"
#include "controls/dbgridtable.h"
#include "core/gui/uihelpers.h"
#include "core/utils.h"
#include "panellayer/rowcommit.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vyn {

namespace {

// Cell editors held to the field's width in CP949 bytes.
class ByteLimitDelegate : public QStyledItemDelegate {
public:
    ByteLimitDelegate(int maxBytes, QObject* parent)
        : QStyledItemDelegate(parent), maxBytes_(maxBytes) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        return new TByteLimitEdit(parent, maxBytes_);
    }

private:
    int maxBytes_;
};

// With no focus of its own, the button leaves the focus in the grid, the memo or an open cell
// editor when it is clicked.
QToolButton* FlatButton(QWidget* parent, const QString& text) {
    auto* b = new QToolButton(parent);
    b->setText(text.trimmed());
    b->setToolTip(text);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TFM_Chamjo::TFM_Chamjo(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("참조"));
    setFont(GulimCheFont(12));
    setSizeGripEnabled(true);
    SpeedButton5 = FlatButton(this, QStringLiteral(" 종료(Alt+X)"));
    C_Sbt_Add = FlatButton(this, QStringLiteral("추가(F6)"));
    C_Sbt_Del = FlatButton(this, QStringLiteral("삭제(Ctrl+D)"));
    C_Sbt_Mod = FlatButton(this, QStringLiteral("수정(F7)"));
    C_Sbt_Copy = FlatButton(this, QStringLiteral("복사(F2)"));
    auto* bar = new QHBoxLayout;
    bar->setSpacing(2);
    bar->addWidget(SpeedButton5);
    bar->addSpacing(8);
    bar->addWidget(C_Sbt_Add);
    bar->addWidget(C_Sbt_Del);
    bar->addWidget(C_Sbt_Mod);
    bar->addSpacing(8);
    bar->addWidget(C_Sbt_Copy);
    bar->addStretch();
    DBGrid1 = new TVQ_DBGrid(this);
    Memo1 = new QLineEdit(this);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);
    main->addLayout(bar);
    main->addWidget(DBGrid1, 1);
    main->addWidget(Memo1);
    connect(SpeedButton5, &QToolButton::clicked, this, &TFM_Chamjo::Exit);
    connect(C_Sbt_Add, &QToolButton::clicked, this, &TFM_Chamjo::Add);
    connect(C_Sbt_Del, &QToolButton::clicked, this, &TFM_Chamjo::Delete);
    connect(C_Sbt_Mod, &QToolButton::clicked, this, &TFM_Chamjo::Modify);
    connect(C_Sbt_Copy, &QToolButton::clicked, this, &TFM_Chamjo::Copy);
    // The filter sits on the grid and the memo because keys go to the focused widget first, which
    // could use them up before the dialog sees them.
    DBGrid1->installEventFilter(this);
    Memo1->installEventFilter(this);
    EnterMovesOn({Memo1}); // the expression is taken by 복사, Enter moves on
    resize(444, 290);
}

// The grid is a child widget and is destroyed after the members source_ and table_, so it must
// drop its pointer to the source first.
TFM_Chamjo::~TFM_Chamjo() {
    DBGrid1->SetDataSource(nullptr);
}

void TFM_Chamjo::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TFM_Chamjo::FormShow() {
    // Cleared up front so that a dialog closed without Copy cannot hand back an expression from an
    // earlier use.
    SavedExprResult.clear();
    const QRect r = geometry();
    // The geometry goes as left, top, height, width, both here and in done().
    const TWindowGeometry g =
        ReadWindowGeometry("CHAMJO", {r.left(), r.top(), r.height(), r.width()});
    setGeometry(g.left, g.top, g.width, g.height);
    table_.Close();
    // Without the table the dialog still shows, but empty; Add and Delete then stop at their
    // Active() test.
    if (!table_.OpenTable(SyscomDir().string(), kMacroRefFile, "CDX")) return;
    xbase::Table& t = table_.Data();
    desField_ = t.FieldIndex("F_DES");
    macroField_ = t.FieldIndex("F_MACRO");
    source_ = std::make_unique<TVynTableSource>(table_);
    DBGrid1->SetDataSource(source_.get());
    DBGrid1->SetColumns(
        {{desField_, QStringLiteral("설명"), 199}, {macroField_, QStringLiteral("매크로식"), 201}});
    // setItemDelegateForColumn does not take ownership; the grid, as parent, deletes the
    // delegates.
    DBGrid1->setItemDelegateForColumn(0, new ByteLimitDelegate(t.Field(desField_).width, DBGrid1));
    DBGrid1->setItemDelegateForColumn(1,
                                      new ByteLimitDelegate(t.Field(macroField_).width, DBGrid1));
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFM_Chamjo::RecordChanged);
    table_.GoTop();
    source_->Refresh();
    DBGrid1->SyncToSource();
    // Called directly because the current cell may not change here, and then no signal fills the
    // memo.
    RecordChanged();
    DBGrid1->setFocus();
}

void TFM_Chamjo::RecordChanged() {
    if (!table_.Active() || table_.Eof() || macroField_ < 0) {
        Memo1->clear();
        return;
    }
    Memo1->setText(QStringFromCp949(table_.Data().GetTrimmed(macroField_)));
}

void TFM_Chamjo::Exit() {
    SavedExprResult.clear();
    done(QDialog::Rejected);
}

// added_ is 0 when no record waits to be checked. The record goes only if both fields are still
// blank, and the earlier position is restored so that the check does not move the caller to
// another record.
void TFM_Chamjo::DropBlankAdded() {
    if (!added_ || !table_.Active()) return;
    const uint32_t back = table_.RecNo();
    xbase::Table& t = table_.Data();
    if (table_.Go(added_) && t.GetTrimmed(desField_).empty() && t.GetTrimmed(macroField_).empty())
        DeleteRowOrTell(table_);
    added_ = 0;
    table_.Go(back);
}

void TFM_Chamjo::Add() {
    if (!table_.Active()) return;
    // A blank record from the previous Add goes first, since added_ can remember just one.
    DropBlankAdded();
    xbase::Table& t = table_.Data();
    if (!xbase::Done(t.Append()) || !xbase::Done(t.Commit())) return;
    added_ = table_.RecNo();
    source_->Refresh();
    DBGrid1->Reload();
    DBGrid1->SyncToSource();
    DBGrid1->setFocus();
    const QModelIndex at = DBGrid1->model()->index(DBGrid1->CurrentRow(), 0);
    DBGrid1->setCurrentIndex(at);
    DBGrid1->edit(at);
    RecordChanged();
}

void TFM_Chamjo::Modify() {
    const QModelIndex at = DBGrid1->currentIndex();
    if (at.isValid()) DBGrid1->edit(at);
}

void TFM_Chamjo::Delete() {
    if (!table_.Active() || table_.Engine().Count() == 0 || table_.Eof()) return;
    if (Ask(MsgKind::Question, "선택된 매크로식을 삭제하시겠습니까?", MsgButtons::YesNo) !=
        MsgButton::Yes)
        return;
    DeleteRowOrTell(table_);
    table_.Skip(0);
    source_->Refresh();
    DBGrid1->Reload();
    DBGrid1->SyncToSource();
    RecordChanged();
}

void TFM_Chamjo::Copy() {
    // Taken from the memo, not the record, so changes typed in the memo count while the table
    // stays as it is.
    SavedExprResult = Trim(Cp949FromQString(Memo1->text()));
    done(QDialog::Accepted);
}

bool TFM_Chamjo::Command(int key, Qt::KeyboardModifiers mods) {
    // Shift does not stop the plain keys, while Alt+X and Ctrl+D need exactly that one modifier.
    const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier));
    if (key == Qt::Key_X && mods == Qt::AltModifier)
        Exit();
    else if ((key == Qt::Key_F6 || key == Qt::Key_Insert) && plain)
        Add();
    else if (key == Qt::Key_F7 && plain)
        Modify();
    else if (key == Qt::Key_D && mods == Qt::ControlModifier)
        Delete();
    else if (key == Qt::Key_F2 && plain)
        Copy();
    else
        return false;
    return true;
}

bool TFM_Chamjo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Shift+Insert is the paste key of the memo and the grid, not 추가.
        const bool paste = k->key() == Qt::Key_Insert && !InsertAddsRow(*k);
        if (!paste && Command(k->key(), k->modifiers())) return true;
        // A cell editor takes its own Esc; the grid sees it only when no cell is edited.
        if (k->key() == Qt::Key_Escape && watched == DBGrid1) {
            Exit();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Esc in a QDialog ends in reject(), so sending it through Exit clears the result there too.
void TFM_Chamjo::reject() {
    Exit();
}

void TFM_Chamjo::done(int result) {
    const QRect r = geometry();
    WriteWindowGeometry("CHAMJO", {r.left(), r.top(), r.height(), r.width()});
    // An open cell editor writes its text as the focus leaves it.
    if (QWidget* f = QApplication::focusWidget(); f && f != DBGrid1 && DBGrid1->isAncestorOf(f))
        DBGrid1->setFocus();
    // Runs after the editor has written its text; a row just typed would otherwise still look
    // blank and be deleted.
    DropBlankAdded();
    // Taken apart from the user down: the grid lets go of the source, the source is destroyed, and
    // then the table it refers to closes.
    DBGrid1->SetDataSource(nullptr);
    source_.reset();
    table_.Close();
    QDialog::done(result);
}

TExprPageWidgets BuildExprPage(QWidget* page) {
    TExprPageWidgets w;
    w.label = new QLabel(QStringLiteral("매크로식 사용예를 참조하세요. ▶"), page);
    w.button = new QToolButton(page);
    w.button->setText(QStringLiteral("참조"));
    w.button->setAutoRaise(true);
    w.edit = new QLineEdit(page);
    auto* column = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    row->addWidget(w.label);
    row->addWidget(w.button);
    row->addStretch();
    column->addLayout(row);
    column->addWidget(w.edit);
    return w;
}

// After 종료 or Esc the result is empty and the edit keeps the text it had.
void ChooseSavedExpr(QWidget* parent, QLineEdit* edit) {
    if (!InitChamjo()) return;
    TFM_Chamjo chamjo(parent);
    chamjo.exec();
    if (!Trim(SavedExprResult).empty()) edit->setText(QStringFromCp949(SavedExprResult));
}

void LayOutPagedDialog(QDialog* dialog, QTabWidget* pages, QPushButton* ok, QPushButton* cancel) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {ok, cancel}) {
        // Push buttons in a dialog are auto-default from the start, and Enter in an edit would
        // press one of them.
        b->setAutoDefault(false);
        b->setDefault(false);
        buttons->addWidget(b);
    }
    auto* main = new QVBoxLayout(dialog);
    main->addWidget(pages);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace vyn
