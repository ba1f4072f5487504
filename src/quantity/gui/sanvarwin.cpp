/*
 * Three modal dialogs let a user keep the global variables of one project: a list grid, an entry
 * form and a form that copies from another project. The list window owns the open table and the
 * grid's data source. It must be given its project first and then opened on its table before it is
 * shown. Add and modify run the entry form and apply its result only when it reports completion,
 * while copy hands the list itself to the copy form. After a change the grid is refreshed from the
 * table. Teardown goes the other way round: grid, then source, then table.
 */
#include "quantity/gui/sanvarwin.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/bytelimitedit.h"
#include "controls/dbgrid.h"
#include "controls/dbgridtable.h"
#include "controls/numedit.h"
#include "core/gui/uihelpers.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "platform/gui/qtext.h"
#include "platform/gui/screenplace.h"
#include "platform/msgbox.h"

namespace vyn {

namespace {

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Qt flags the numeric pad's Enter with KeypadModifier, so that flag is masked out. Any other
// modifier, as in Ctrl+Enter, makes this false.
bool IsEnter(const QKeyEvent* k) {
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
           !(k->modifiers() & ~Qt::KeypadModifier);
}

// Escape counts with whatever modifiers are held, X only with Alt and nothing else.
bool IsCloseKey(const QKeyEvent* k) {
    return k->key() == Qt::Key_Escape ||
           (k->key() == Qt::Key_X && (k->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier);
}

// Hands the two new buttons back through the reference arguments. The dialog owns them, but the
// returned row has no owner until the caller adds it to a layout.
QHBoxLayout* ButtonRow(QDialog* d, QPushButton*& ok, QPushButton*& cancel, const char16_t* okText,
                       const char16_t* cancelText) {
    ok = new QPushButton(U(okText), d);
    cancel = new QPushButton(U(cancelText), d);
    // In a QDialog an auto-default button is pressed by Enter in another field. Here Enter walks
    // from field to field, so this must stay off.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addStretch();
    return row;
}

} // namespace

// ---- TFM_VarInput ----

TFM_VarInput::TFM_VarInput(QWidget* parent) : QDialog(parent) {
    CentreOnScreenWhenShown(this);
    setObjectName(QStringLiteral("FM_VarInput"));
    setWindowTitle(U(u"전역변수입력"));
    setFont(GulimFont(12));
    C_Rbt_FValue = new QRadioButton(U(u"숫자변수"), this);
    C_Rbt_SValue = new QRadioButton(U(u"문자변수"), this);
    C_Rbt_FValue->setChecked(true);
    C_Edt_VarName = new TByteLimitEdit(this, int(VarNameBytes));
    C_Nbe_FValue = new TNumberEdit(this);
    C_Nbe_FValue->SetDigits(6);
    C_Nbe_FValue->SetMin(-99999999999.0L);
    C_Nbe_FValue->SetMax(999999999999.0L);
    C_Nbe_FValue->SetValue(0);
    C_Edt_SValue = new TByteLimitEdit(this, int(VarTextBytes));
    // The description has the same byte limit as the text value.
    C_Edt_VarSta = new TByteLimitEdit(this, int(VarTextBytes));
    // Both value editors sit in one cell of the form: page 0 takes numbers, page 1 text.
    auto* value = new QStackedWidget(this);
    value->addWidget(C_Nbe_FValue);
    value->addWidget(C_Edt_SValue);
    value->setFixedHeight(C_Edt_VarName->sizeHint().height());

    auto* kinds = new QHBoxLayout;
    kinds->addWidget(C_Rbt_FValue);
    kinds->addWidget(C_Rbt_SValue);
    kinds->addStretch();
    auto* form = new QGridLayout;
    form->addWidget(new QLabel(U(u"변 수 명"), this), 0, 0);
    form->addWidget(C_Edt_VarName, 0, 1);
    form->addWidget(new QLabel(U(u"변 수 값"), this), 1, 0);
    form->addWidget(value, 1, 1);
    form->addWidget(new QLabel(U(u"변수설명"), this), 2, 0);
    form->addWidget(C_Edt_VarSta, 2, 1);
    auto* top = new QVBoxLayout(this);
    top->addLayout(kinds);
    top->addLayout(form);
    top->addStretch();
    // This call creates C_Bbt_Save and C_Bbt_Cancel, so the connects and event filters below have
    // to come after it.
    top->addLayout(ButtonRow(this, C_Bbt_Save, C_Bbt_Cancel, u"저 장", u"취 소"));
    resize(232, 184);

    // The radio buttons are exclusive siblings, so toggled on the first one fires for a change in
    // either direction.
    connect(C_Rbt_FValue, &QRadioButton::toggled, this,
            [this, value] { value->setCurrentIndex(C_Rbt_FValue->isChecked() ? 0 : 1); });
    connect(C_Bbt_Save, &QPushButton::clicked, this, [this] { C_Bbt_SaveClick(); });
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, [this] { C_Bbt_CancelClick(); });
    for (QWidget* w :
         std::initializer_list<QWidget*>{C_Rbt_FValue, C_Rbt_SValue, C_Edt_VarName, C_Nbe_FValue,
                                         C_Edt_SValue, C_Edt_VarSta, C_Bbt_Save, C_Bbt_Cancel})
        w->installEventFilter(this);
    // The dialog opens on the name: what is typed first is the name.
    C_Edt_VarName->setFocus();
}

// Both value editors are filled whatever the type. The radio button goes last and brings up the
// matching page through the toggled handler. Any type other than 'S' is taken as a number.
void TFM_VarInput::SetValues(const std::string& name, const std::string& text, char type,
                             double number, const std::string& description) {
    C_Edt_VarName->SetCp949Text(name);
    C_Edt_SValue->SetCp949Text(text);
    C_Nbe_FValue->SetValue(number);
    C_Edt_VarSta->SetCp949Text(description);
    (type == 'S' ? C_Rbt_SValue : C_Rbt_FValue)->setChecked(true);
}

// A refused input leaves the dialog open with result_ and done_ untouched, so the user can correct
// it and save again.
void TFM_VarInput::C_Bbt_SaveClick() {
    const bool numeric = C_Rbt_FValue->isChecked();
    // For a text variable the hidden number is ignored, and both the check and the result see 0.
    const long double number = numeric ? C_Nbe_FValue->Value() : 0;
    const std::string message = CheckVarInput(C_Edt_VarName->Cp949Text(), numeric, number);
    if (!message.empty()) {
        ShowMessage(MsgKind::Error, message);
        C_Edt_VarName->setFocus();
        return;
    }
    // Starts from a blank result, so the value of the type not chosen is never carried along. With
    // 5 left in the number field and "abc" saved as text, the result is type 'S', fvalue 0, svalue
    // "abc".
    result_ = TSanVarValues{};
    result_.name = Trim(C_Edt_VarName->Cp949Text());
    result_.type = numeric ? 'N' : 'S';
    result_.fvalue = numeric ? double(number) : 0;
    result_.svalue = numeric ? std::string() : C_Edt_SValue->Cp949Text();
    result_.description = C_Edt_VarSta->Cp949Text();
    // Callers ask Done(), not the dialog's return code, so it must be set before accept() ends the
    // modal loop.
    done_ = true;
    accept();
}

void TFM_VarInput::C_Bbt_CancelClick() {
    done_ = false;
    reject();
}

// Sees the keys of the controls before they do. Enter goes from the name to the editor of the
// chosen type, and from the text value through the description to the save button. Returning true
// keeps a handled key from the control.
bool TFM_VarInput::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (IsCloseKey(k)) {
        C_Bbt_CancelClick();
        return true;
    }
    if (!IsEnter(k)) return QDialog::eventFilter(watched, e);
    if (watched == C_Edt_VarName) {
        (C_Rbt_FValue->isChecked() ? static_cast<QWidget*>(C_Nbe_FValue) : C_Edt_SValue)
            ->setFocus();
        return true;
    }
    if (watched == C_Edt_SValue) {
        C_Edt_VarSta->setFocus();
        return true;
    }
    if (watched == C_Edt_VarSta) {
        C_Bbt_Save->setFocus();
        return true;
    }
    // Enter on 저 장 or 취 소 presses it (InstallButtonEnterKeys).
    return QDialog::eventFilter(watched, e);
}

// ---- TFM_GlobalCopy ----

TFM_GlobalCopy::TFM_GlobalCopy(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FM_GlobalCopy"));
    setWindowTitle(U(u"전역변수복사"));
    setFont(GulimFont(12));
    C_Cmb_Project = new QComboBox(this);
    C_Cmb_Project->setMinimumWidth(130);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(U(u"복사해올 프로젝트"), this));
    row->addWidget(C_Cmb_Project, 1);
    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(U(u"기존데이타는 모두 무시합니다."), this));
    top->addLayout(row);
    top->addLayout(ButtonRow(this, C_Bbt_Ok, C_Bbt_Cancel, u"확 인", u"취 소"));
    resize(263, 115);
    connect(C_Bbt_Ok, &QPushButton::clicked, this, [this] { C_Bbt_OkClick(); });
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    InstallMoveKeys(this, {C_Cmb_Project});
}

// Keeps a pointer to the caller's list, which must outlive this dialog. On false the box is not
// filled and the caller must not show the dialog.
bool TFM_GlobalCopy::SetInit(TProjInfo& project, TSanVarList& list) {
    list_ = &list;
    if (!InitGlobalCopy(state_, project)) return false;
    C_Cmb_Project->clear();
    // The project code is itself the item text. C_Bbt_OkClick turns the chosen text back into
    // CP949 and uses it as the key, so nothing may be added to it for display.
    for (const std::string& code : state_.projects)
        C_Cmb_Project->addItem(QStringFromCp949(code));
    C_Cmb_Project->setCurrentIndex(0);
    return true;
}

void TFM_GlobalCopy::C_Bbt_OkClick() {
    // Without a successful SetInit there may be no list to copy into. When the copy fails the
    // dialog stays open for another choice.
    if (!list_) return;
    if (!RunGlobalCopy(state_, Cp949FromQString(C_Cmb_Project->currentText()), *list_)) return;
    accept();
}

// ---- TFM_SanVar ----

TFM_SanVar::TFM_SanVar(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FM_SanVar"));
    setWindowTitle(U(u"프로젝트 전역변수"));
    auto* bar = new QToolBar(this);
    // Assigns the new button to the member passed by reference, so each member is set before the
    // connects at the end.
    auto tool = [&](QToolButton*& b, const char16_t* text, const char16_t* hint) {
        b = new QToolButton(bar);
        b->setText(U(text));
        b->setToolTip(U(hint));
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        bar->addWidget(b);
    };
    tool(C_Sbt_Close, u"닫기", u"닫기(Alt+X)");
    bar->addSeparator();
    tool(C_Sbt_Add, u"추가", u"추가(F6)");
    tool(C_Sbt_Mod, u"수정", u"수정(F7)");
    tool(C_Sbt_Del, u"삭제", u"삭제(Ctrl+D)");
    tool(C_Spt_Copy, u"복 사", u"복 사");
    C_Dbg_SanVar = new TVQ_DBGrid(this);
    C_Dbg_SanVar->setFont(GulimCheFont(12));
    C_Dbg_SanVar->SetOptions(ListDBGridOptions);
    C_Dbg_SanVar->installEventFilter(this);
    C_Dbg_SanVar->OnDblClick = [this](TVQ_DBGrid*) { C_Sbt_ModClick(); };
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(bar);
    top->addWidget(C_Dbg_SanVar, 1);
    resize(400, 296);
    // The grid has the keys as the list opens (F6, F7, Ctrl+D, Esc).
    C_Dbg_SanVar->setFocus();
    connect(C_Sbt_Close, &QToolButton::clicked, this, [this] { C_Sbt_CloseClick(); });
    connect(C_Sbt_Add, &QToolButton::clicked, this, [this] { C_Sbt_AddClick(); });
    connect(C_Sbt_Mod, &QToolButton::clicked, this, [this] { C_Sbt_ModClick(); });
    connect(C_Sbt_Del, &QToolButton::clicked, this, [this] { C_Sbt_DelClick(); });
    connect(C_Spt_Copy, &QToolButton::clicked, this, [this] { C_Spt_CopyClick(); });
}

TFM_SanVar::~TFM_SanVar() {
    // source_ is a member and dies before the child widgets do. Without this the grid would still
    // point at a destroyed source while it is being torn down.
    C_Dbg_SanVar->SetDataSource(nullptr);
}

// Must come before FormShow, which opens the table in folder_. The project is kept by pointer for
// the copy dialog and has to outlive this window.
bool TFM_SanVar::SetProject(TProjInfo& project) {
    project_ = &project;
    folder_ = SanVarFolder(project);
    return true;
}

bool TFM_SanVar::FormShow() {
    // The grid lets go first, then the source, and only then is the table reopened beneath them.
    // If Open fails source_ stays null, which the add, modify, delete and copy handlers take as
    // nothing to work on.
    C_Dbg_SanVar->SetDataSource(nullptr);
    source_.reset();
    if (!list_.Open(folder_)) return false;
    source_ = std::make_unique<TVynTableSource>(list_.Table());
    C_Dbg_SanVar->SetDataSource(source_.get());
    xbase::Table& t = list_.Table().Data();
    std::vector<TVqDBColumn> columns;
    const std::pair<const char*, int> fields[] = {
        {"F_VAR", 76}, {"F_FVALUE", 104}, {"F_SVALUE", 120}, {"F_VARSTA", 120}, {"F_TYPE", 56}};
    // A field the table lacks is left out instead of giving a column with a bad index. The order
    // here sets the order on screen.
    for (const auto& [name, width] : fields)
        if (const int i = t.FieldIndex(name); i >= 0)
            columns.push_back({i, QString::fromLatin1(name), width});
    C_Dbg_SanVar->SetColumns(columns);
    Refresh();
    return true;
}

// Needed after each change to list_, because the list works on the table directly and not through
// the grid.
void TFM_SanVar::Refresh() {
    if (!source_) return;
    source_->Refresh();
    C_Dbg_SanVar->Reload();
    C_Dbg_SanVar->SyncToSource();
}

// Same release order as in FormShow, with the table closed last since source_ was built on it.
void TFM_SanVar::C_Sbt_CloseClick() {
    C_Dbg_SanVar->SetDataSource(nullptr);
    source_.reset();
    list_.Close();
    accept();
}

void TFM_SanVar::C_Sbt_AddClick() {
    if (!source_) return;
    TFM_VarInput d(this);
    ShowModal(d);
    // Cancel, Escape and the window's close box all leave Done() false, and the table is then
    // untouched.
    if (!d.Done()) return;
    list_.Add(d.Result());
    Refresh();
}

void TFM_SanVar::C_Sbt_ModClick() {
    if (!source_ || list_.Empty()) return;
    // A copy of the record, so the dialog is filled from values that do not depend on the table
    // any more.
    const TSanVarValues v = list_.Current();
    TFM_VarInput d(this);
    d.SetValues(v.name, v.svalue, v.type, v.fvalue, v.description);
    ShowModal(d);
    if (!d.Done()) return;
    list_.Modify(d.Result());
    Refresh();
}

void TFM_SanVar::C_Sbt_DelClick() {
    // With no record there is no current one to delete; C_Sbt_ModClick guards itself in the same
    // way.
    if (!source_ || list_.Empty()) return;
    list_.DeleteCurrent();
    Refresh();
}

void TFM_SanVar::C_Spt_CopyClick() {
    if (!source_ || !project_) return;
    TFM_GlobalCopy d(this);
    if (!d.SetInit(*project_, list_)) return;
    ShowModal(d);
    // Runs after a cancelled copy too, which then merely reloads the same rows.
    Refresh();
}

// Catches the close keys when the focus is off the grid. Left to QDialog, Escape would reject the
// window without going through C_Sbt_CloseClick.
void TFM_SanVar::keyPressEvent(QKeyEvent* e) {
    if (IsCloseKey(e)) {
        C_Sbt_CloseClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFM_SanVar::eventFilter(QObject* watched, QEvent* e) {
    if (watched != C_Dbg_SanVar || e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // The keypad flag is dropped, so Del on the numeric pad deletes as well. F6, F7 and Delete
    // work only without modifiers, Ctrl+D only with Ctrl alone.
    const auto m = k->modifiers() & ~Qt::KeypadModifier;
    if (IsCloseKey(k))
        C_Sbt_CloseClick();
    else if (k->key() == Qt::Key_F6 && m == 0)
        C_Sbt_AddClick();
    else if (k->key() == Qt::Key_F7 && m == 0)
        C_Sbt_ModClick();
    else if ((k->key() == Qt::Key_D && m == Qt::ControlModifier) ||
             (k->key() == Qt::Key_Delete && m == 0))
        C_Sbt_DelClick();
    else
        return QDialog::eventFilter(watched, e);
    return true;
}

// Blocks until the list is closed. When the table cannot be opened no window appears. The window
// lives on the stack, so its table and source are gone on return.
void OpenGlobalVariables(TProjInfo& project, QWidget* parent) {
    TFM_SanVar w(parent ? parent : QApplication::activeWindow());
    w.SetProject(project);
    if (!w.FormShow()) return;
    w.exec();
}

} // namespace vyn
