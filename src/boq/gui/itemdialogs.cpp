/*
 * Implements four modal forms that collect input and leave the work to headless functions. In
 * each, Init fills a state struct, FormShow moves that state into the controls, and the OK handler
 * passes the control values to a Run function that decides whether the dialog may close. The Show
 * functions at the end run these steps in order and return the done flag. Shared helpers build the
 * buttons, keys and lists and convert text, since the cores use CP949 strings and Qt uses QString.
 */
#include "boq/gui/itemdialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/numedit.h"
#include "core/codescheme.h"
#include "core/gui/munjawindow.h"
#include "core/gui/uihelpers.h"
#include "core/projinfo.h"
#include "platform/gui/qtext.h"

namespace vyn {
namespace {

// Core text to Qt text, for everything shown in a control.
QString Q(const std::string& cp949) {
    return QStringFromCp949(cp949);
}
// The way back, for what the user typed or picked.
std::string S(const QString& text) {
    return Cp949FromQString(text);
}

// setWindowFlags hides a window that is already visible, so this belongs in the constructors,
// before the dialog is shown.
void Setup(QDialog* d, const char16_t* caption) {
    d->setWindowTitle(QString::fromUtf16(caption));
    d->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

// OK and Cancel on the right under the form.
QHBoxLayout* Buttons(QDialog* d, QPushButton*& ok, QPushButton*& cancel, const char16_t* okText,
                     const char16_t* cancelText) {
    ok = new QPushButton(QString::fromUtf16(okText), d);
    cancel = new QPushButton(QString::fromUtf16(cancelText), d);
    ok->setDefault(true);
    // Only Cancel is connected here. Each dialog connects OK itself, because its run may refuse
    // and must then leave the window open.
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

// Ctrl+Q: the special-character picker for the control.
class CharPickerKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(event);
        // Requires Ctrl alone, ignoring the keypad flag: Ctrl+Shift+Q passes through to the
        // control. Returning true keeps the handled key from the control.
        if (k->key() != Qt::Key_Q || (k->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
            return false;
        ShowCharPicker(qobject_cast<QWidget*>(watched));
        return true;
    }
};

// Up: previous control, Down and Enter: next, Esc: cancel; Ctrl+Q the
// special characters.
void ShareKeys(QDialog* d, std::initializer_list<QWidget*> controls) {
    // The dialog owns the filter, so one object serves all controls and goes away with the window.
    auto* picker = new CharPickerKey(d);
    for (QWidget* w : controls)
        w->installEventFilter(picker);
    InstallMoveKeys(d, controls);
}

// A display field: without focus it is skipped by Tab and mouse clicks, so the keyboard stays on
// the fields that take input.
QLineEdit* ReadOnly(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setMinimumWidth(260);
    return e;
}

// An index outside the list is ignored, and the combo box then stays on its first item: with 3
// projects, -1 or 3 selects the first one.
void FillProjects(QComboBox* box, const std::vector<std::string>& codes, int selected) {
    box->clear();
    for (const std::string& c : codes)
        box->addItem(Q(c));
    if (selected >= 0 && selected < box->count()) box->setCurrentIndex(selected);
}

} // namespace

// ---- TFm_SubReplace ----

TFm_SubReplace::TFm_SubReplace(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Fm_SubReplace"));
    Setup(this, u"하위코드대치   ☆코드변경과는 다른 기능임☆");
    C_Edt_Code1 = new QLineEdit(this);
    C_Edt_Code = new QLineEdit(this);
    for (QLineEdit* e : {C_Edt_Code1, C_Edt_Code}) {
        e->setMaxLength(12);
        e->setMinimumWidth(120);
    }
    C_Edt_Des1 = ReadOnly(this);
    C_Edt_Des = ReadOnly(this);
    C_Cmb_Dasang = new QComboBox(this);
    // The order of these names matters, as the OK handler passes the position and not the text.
    for (const std::string& name : SubReplaceScopeNames())
        C_Cmb_Dasang->addItem(Q(name));

    auto* note = new QLabel(QString::fromUtf16(u"내역서나 일위대가에 물려있는 하위코드가 잘못 "
                                               u"연결되었을 때 \n이를 일괄치환 한다."),
                            this);
    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QString::fromUtf16(u"코    드"), this), 0, 0);
    form->addWidget(C_Edt_Code1, 0, 1);
    form->addWidget(C_Edt_Des1, 0, 2);
    form->addWidget(new QLabel(QString::fromUtf16(u"변경코드"), this), 1, 0);
    form->addWidget(C_Edt_Code, 1, 1);
    form->addWidget(C_Edt_Des, 1, 2);
    form->addWidget(new QLabel(QString::fromUtf16(u"변경범위"), this), 2, 0);
    form->addWidget(C_Cmb_Dasang, 2, 1);
    auto* top = new QVBoxLayout(this);
    top->addWidget(note);
    top->addLayout(form);
    top->addLayout(Buttons(this, C_Bbt_Ok, C_Bbt_Cancel, u"확인", u"취소"));

    ShareKeys(this, {C_Edt_Code1, C_Edt_Code, C_Cmb_Dasang});
    // editingFinished comes on Enter or when the field loses focus, so the description is looked
    // up once per finished code and not at every keystroke.
    connect(C_Edt_Code1, &QLineEdit::editingFinished, this,
            [this] { RefreshDes(C_Edt_Code1, C_Edt_Des1); });
    connect(C_Edt_Code, &QLineEdit::editingFinished, this,
            [this] { RefreshDes(C_Edt_Code, C_Edt_Des); });
    connect(C_Bbt_Ok, &QPushButton::clicked, this, [this] { C_Bbt_OkClick(); });
}

// Qualified with vyn:: so that the free function is called and not this member again.
bool TFm_SubReplace::InitSubReplace(TProjInfo& project, int codeClass) {
    return vyn::InitSubReplace(state_, project, codeClass);
}

// Does nothing until InitSubReplace has set the project, since the lookup dereferences it.
void TFm_SubReplace::RefreshDes(QLineEdit* code, QLineEdit* des) {
    if (state_.project) des->setText(Q(SubReplaceDescription(*state_.project, S(code->text()))));
}

// setText does not emit editingFinished, so the description of the proposed code is refreshed by
// hand. Focus goes to the second code, the one still to be typed.
void TFm_SubReplace::FormShow() {
    C_Cmb_Dasang->setCurrentIndex(0);
    C_Edt_Code1->setText(Q(SubReplaceProposedCode(state_)));
    RefreshDes(C_Edt_Code1, C_Edt_Des1);
    C_Edt_Code->setFocus();
}

// The scope is passed counting from 1: the first combo entry, index 0, becomes 1. A refused run
// leaves the dialog open with its input intact.
void TFm_SubReplace::C_Bbt_OkClick() {
    if (RunSubReplace(state_, C_Cmb_Dasang->currentIndex() + 1, S(C_Edt_Code1->text()),
                      S(C_Edt_Code->text())))
        accept();
}

// ---- TFm_SelfCopy ----

TFm_SelfCopy::TFm_SelfCopy(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Fm_SelfCopy"));
    Setup(this, u"자신의복제(Duplication)");
    C_Cmb_Project = new QComboBox(this);
    C_Edt_Code = new QLineEdit(this);
    C_Edt_Code->setMaxLength(12);
    C_Ned_Seq = new TNumberEdit(this);
    C_Ned_Seq->SetIsComa(false);
    C_Ned_Seq->SetDigits(0);
    C_Ned_Seq->SetMax(99999);
    C_Lbl_Seq = new QLabel(QStringLiteral("Seq"), this);
    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QString::fromUtf16(u"대  상"), this), 0, 0, 1, 4);
    form->addWidget(new QLabel(QString::fromUtf16(u"프로젝트"), this), 1, 0);
    form->addWidget(C_Cmb_Project, 1, 1, 1, 3);
    form->addWidget(new QLabel(QString::fromUtf16(u"코드"), this), 2, 0);
    form->addWidget(C_Edt_Code, 2, 1);
    form->addWidget(C_Lbl_Seq, 2, 2);
    form->addWidget(C_Ned_Seq, 2, 3);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(Buttons(this, C_Bbt_Ok, C_Bbt_Cancel, u"확인", u"취소"));
    ShareKeys(this, {C_Cmb_Project, C_Edt_Code, C_Ned_Seq});
    // Upper-cases the code once editing ends. The setText here does not raise editingFinished
    // again, so there is no loop.
    connect(C_Edt_Code, &QLineEdit::editingFinished, this,
            [this] { C_Edt_Code->setText(C_Edt_Code->text().toUpper()); });
    connect(C_Bbt_Ok, &QPushButton::clicked, this, [this] { C_Bbt_OkClick(); });
}

bool TFm_SelfCopy::InitSelfCopy(TProjInfo& project, int codeClass, const std::string& tableName) {
    return vyn::InitSelfCopy(state_, project, codeClass, tableName);
}

void TFm_SelfCopy::FormShow() {
    // Runs before the controls are filled, so that they show whatever it leaves in state_.
    SelfCopyFormShow(state_);
    FillProjects(C_Cmb_Project, state_.projects, state_.projectIndex);
    C_Edt_Code->setText(Q(state_.code));
    C_Ned_Seq->SetValue(state_.seq);
    // The number field and its label appear only when the state says a detail line is being
    // copied.
    C_Ned_Seq->setVisible(state_.detail);
    C_Lbl_Seq->setVisible(state_.detail);
    C_Edt_Code->setFocus();
}

// The project goes by its text, not its index. After a refusal the cursor moves to the code field
// only if the run blamed the code by setting focusCode; otherwise focus stays put.
void TFm_SelfCopy::C_Bbt_OkClick() {
    if (RunSelfCopy(state_, S(C_Cmb_Project->currentText()), S(C_Edt_Code->text()),
                    double(C_Ned_Seq->Value())))
        accept();
    else if (state_.focusCode)
        C_Edt_Code->setFocus();
}

// ---- TFM_NaeIlUpdate ----

TFM_NaeIlUpdate::TFM_NaeIlUpdate(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FM_NaeIlUpdate"));
    Setup(this, u"일괄갱신");
    C_Cmb_Project = new QComboBox(this);
    C_Cmb_Project->setMinimumWidth(160);
    auto* note = new QLabel(QString::fromUtf16(u"하위 내역까지 갱신이 됩니다. "), this);
    QFont bold = note->font();
    bold.setBold(true);
    note->setFont(bold);
    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf16(u"갱신해올 프로젝트"), C_Cmb_Project);
    auto* top = new QVBoxLayout(this);
    top->addWidget(note);
    top->addLayout(form);
    top->addLayout(Buttons(this, C_Bbt_Ok, C_Bbt_Cancel, u"확 인", u"취 소"));
    ShareKeys(this, {C_Cmb_Project});
    connect(C_Bbt_Ok, &QPushButton::clicked, this, [this] { C_Bbt_OkClick(); });
}

bool TFM_NaeIlUpdate::InitNaeIlUpdate(TProjInfo& project, KeyList& keys, int codeClass) {
    return vyn::InitNaeIlUpdate(state_, project, keys, codeClass);
}

// The caption for the code class replaces the general one from the constructor. done is cleared so
// that Done reports on this showing only.
void TFM_NaeIlUpdate::FormShow() {
    setWindowTitle(Q(NaeIlUpdateCaption(state_.codeClass)));
    state_.done = 0;
    FillProjects(C_Cmb_Project, state_.projects, 0);
}

// Two separate flags come back in the state: close decides whether the window goes away, done
// whether the caller is told that work was done.
void TFM_NaeIlUpdate::C_Bbt_OkClick() {
    RunNaeIlUpdate(state_, S(C_Cmb_Project->currentText()));
    if (state_.close) accept();
}

// ---- TFM_SubCopy ----

TFM_SubCopy::TFM_SubCopy(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FM_SubCopy"));
    Setup(this, u"하위코드복사");
    Panel1 = new QWidget(this);
    C_Chk_Project = new QRadioButton(QString::fromUtf16(u"프로젝트전체"), Panel1);
    C_Chk_SubCode = new QRadioButton(QString::fromUtf16(u"현재코드의 하위"), Panel1);
    C_Chk_SubCode->setChecked(true);
    C_Cmb_Project = new QComboBox(Panel1);
    C_Cmb_Project->setMinimumWidth(160);
    auto* scope = new QGroupBox(QString::fromUtf16(u"복사대상"), Panel1);
    auto* scopeRows = new QVBoxLayout(scope);
    scopeRows->addWidget(C_Chk_Project);
    scopeRows->addWidget(C_Chk_SubCode);
    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf16(u"From 프로젝트"), C_Cmb_Project);
    auto* panel = new QVBoxLayout(Panel1);
    panel->addWidget(scope);
    panel->addLayout(form);
    // The buttons are created on the dialog, but adding their row to the panel's layout makes them
    // children of Panel1, so disabling the panel disables them too.
    panel->addLayout(Buttons(this, C_Bbt_Ok, C_Bbt_Cancel, u"확인", u"취소"));
    auto* top = new QVBoxLayout(this);
    top->addWidget(Panel1);
    ShareKeys(this, {C_Chk_Project, C_Chk_SubCode, C_Cmb_Project});
    connect(C_Bbt_Ok, &QPushButton::clicked, this, [this] { C_Bbt_OkClick(); });
}

bool TFM_SubCopy::InitSubCopy(TProjInfo& project, int codeClass,
                              const std::vector<std::string>& entries) {
    return vyn::InitSubCopy(state_, project, codeClass, entries);
}

void TFM_SubCopy::FormShow() {
    FillProjects(C_Cmb_Project, state_.projects, 0);
    const SubCopyCaptions c = SubCopyFormShow(state_);
    C_Chk_Project->setText(Q(c.whole));
    C_Chk_SubCode->setText(Q(c.sub));
    // When only the whole project can be copied, that choice is checked first, which unchecks its
    // exclusive partner, and the partner is then disabled.
    if (c.wholeOnly) {
        C_Chk_Project->setChecked(true);
        C_Chk_SubCode->setEnabled(false);
    }
}

void TFM_SubCopy::C_Bbt_OkClick() {
    // Locks all input while the copy runs, so that a second OK or a Cancel cannot get in if events
    // are processed meanwhile. The panel is enabled again before the result is looked at, which
    // leaves a refused form usable.
    Panel1->setEnabled(false);
    // Unlike the other dialogs, the project is passed as its index in state_.projects, so the
    // combo box must keep that list's order.
    const bool ran = RunSubCopy(state_, C_Cmb_Project->currentIndex(), C_Chk_Project->isChecked());
    Panel1->setEnabled(true);
    if (ran) accept();
}

// ---- entry functions ----

bool ShowSubReplace(TProjInfo& project, int codeClass, QWidget* parent) {
    // The dialog lives on the stack, so its state is still there for Done after exec returns. When
    // preparation fails nothing is shown and the answer is false.
    TFm_SubReplace d(parent);
    if (!d.InitSubReplace(project, codeClass)) return false;
    d.FormShow();
    d.exec();
    return d.Done();
}

bool ShowSelfCopy(TProjInfo& project, int codeClass, const std::string& tableName,
                  QWidget* parent) {
    // tableName reaches only the preparation, which stores what the form needs in the state.
    TFm_SelfCopy d(parent);
    if (!d.InitSelfCopy(project, codeClass, tableName)) return false;
    d.FormShow();
    d.exec();
    return d.Done();
}

bool ShowNaeIlUpdate(TProjInfo& project, KeyList& keys, int codeClass, QWidget* parent) {
    // FormShow has to follow the preparation, since its caption and project list come from the
    // state.
    TFM_NaeIlUpdate d(parent);
    if (!d.InitNaeIlUpdate(project, keys, codeClass)) return false;
    d.FormShow();
    d.exec();
    return d.Done();
}

bool ShowSubCopy(TProjInfo& project, int codeClass, const std::vector<std::string>& entries,
                 QWidget* parent) {
    // entries are handed over before the form is shown; the dialog itself offers no way to change
    // them.
    TFM_SubCopy d(parent);
    if (!d.InitSubCopy(project, codeClass, entries)) return false;
    d.FormShow();
    d.exec();
    return d.Done();
}

} // namespace vyn
