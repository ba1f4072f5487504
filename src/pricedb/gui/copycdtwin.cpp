/*
 * Asks which fields a material copy may write, and asks for conversion factors when two units
 * cannot be converted. InstallMaterialCopyDialogs registers both dialogs with the copying code,
 * which then reaches them through callbacks and an interface object. Each question builds a new
 * dialog, waits in exec() and reads public result fields afterwards, so no ticks or factors carry
 * over from one question to the next. CdtDone and TranDone separate a confirmed answer from a
 * cancelled one, and the other results are read only when they are set.
 */
#include "pricedb/gui/copycdtwin.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/numedit.h"
#include "core/gui/uihelpers.h"
#include "platform/gui/qtext.h"
#include "pricedb/copycdt.h"
#include "pricedb/mpsprice.h"

namespace vyn {

namespace {
// The order matters: caption n labels check box n in both columns, and the constructor assigns the
// named members by the same index.
const char16_t* const RowCaptions[] = {u"명  칭",     u"규  격",     u"페이지/단가",
                                       u"적용단가#1", u"적용단가#2", u"적용단가#3"};
QString U(const char16_t* s) {
    return QString::fromUtf16(s);
}
} // namespace

TFM_MaDbCdt::TFM_MaDbCdt(QWidget* parent) : QDialog(parent) {
    setWindowTitle(U(u"복사/갱신 조건"));
    auto* columns = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    // The captions have no group box around them, so a gap stands in for the title of the boxes
    // beside them. Captions and check boxes share a minimum height of 22 to keep the rows level.
    names->addSpacing(22);
    for (const char16_t* c : RowCaptions) {
        auto* l = new QLabel(U(c));
        l->setMinimumHeight(22);
        names->addWidget(l);
    }
    columns->addLayout(names);
    // Builds one column of six check boxes. The box and the array are passed by reference and
    // filled here; the fixed array size makes the compiler refuse a column of another length.
    const auto column = [&](QGroupBox*& box, const char16_t* title, QCheckBox*(&checks)[6]) {
        box = new QGroupBox(U(title));
        auto* v = new QVBoxLayout(box);
        for (QCheckBox*& c : checks) {
            c = new QCheckBox;
            c->setMinimumHeight(22);
            v->addWidget(c, 0, Qt::AlignHCenter);
        }
        columns->addWidget(box);
    };
    QCheckBox* add[6];
    QCheckBox* upd[6];
    column(C_Pnl_Add, u"신규자재", add);
    column(C_Pnl_Upd, u"갱신자재", upd);
    // Gives the array entries their member names in the order of RowCaptions, for example add[2]
    // is the 페이지/단가 row. A new row has to be added to the captions, both arrays and both lists.
    C_Chk_SDes = add[0], C_Chk_SSize = add[1], C_Chk_SPage = add[2], C_Chk_SP1 = add[3],
    C_Chk_SP2 = add[4], C_Chk_SP3 = add[5];
    C_Chk_UDes = upd[0], C_Chk_USize = upd[1], C_Chk_UPage = upd[2], C_Chk_Up1 = upd[3],
    C_Chk_UP2 = upd[4], C_Chk_UP3 = upd[5];
    // A new material starts with name, size, page/price and the first applied price. An existing
    // one starts with page/price and the first applied price only, so its name and size stay
    // unticked.
    for (QCheckBox* c : {C_Chk_SDes, C_Chk_SSize, C_Chk_SPage, C_Chk_SP1, C_Chk_UPage, C_Chk_Up1})
        c->setChecked(true);

    C_Bbt_Continue = new QPushButton(U(u"계속적용"));
    C_Bbt_Ok = new QPushButton(U(u"확인"));
    C_Bbt_Cancel = new QPushButton(U(u"취소"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(C_Bbt_Continue);
    buttons->addStretch();
    buttons->addWidget(C_Bbt_Ok);
    buttons->addWidget(C_Bbt_Cancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(columns);
    main->addLayout(buttons);
    connect(C_Bbt_Ok, &QPushButton::clicked, this, &TFM_MaDbCdt::C_Bbt_OkClick);
    connect(C_Bbt_Continue, &QPushButton::clicked, this, &TFM_MaDbCdt::C_Bbt_ContinueClick);
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, &TFM_MaDbCdt::reject);
    // Starts in the copy mode, with the new-material column enabled and 계속적용 hidden, until a
    // caller asks for update only.
    InitCopyCondition(false);
}

// Disabling the group box disables all its check boxes at once but leaves their ticks as they are.
// The result is always true.
bool TFM_MaDbCdt::InitCopyCondition(bool updateOnly) {
    C_Pnl_Add->setEnabled(!updateOnly);
    C_Bbt_Continue->setVisible(updateOnly);
    return true;
}

void TFM_MaDbCdt::LimitToFirstPrice() {
    for (QCheckBox* c : {C_Chk_SPage, C_Chk_SP2, C_Chk_SP3, C_Chk_UPage, C_Chk_UP2, C_Chk_UP3})
        c->setEnabled(false);
}

// Reads the ticks alone and does not look at whether a box is enabled.
CopyConditions TFM_MaDbCdt::Conditions() const {
    CopyConditions c;
    c.SDes = C_Chk_SDes->isChecked(), c.SSize = C_Chk_SSize->isChecked();
    c.SPage = C_Chk_SPage->isChecked(), c.SP1 = C_Chk_SP1->isChecked();
    c.SP2 = C_Chk_SP2->isChecked(), c.SP3 = C_Chk_SP3->isChecked();
    c.UDes = C_Chk_UDes->isChecked(), c.USize = C_Chk_USize->isChecked();
    c.UPage = C_Chk_UPage->isChecked(), c.UP1 = C_Chk_Up1->isChecked();
    c.UP2 = C_Chk_UP2->isChecked(), c.UP3 = C_Chk_UP3->isChecked();
    return c;
}

void TFM_MaDbCdt::C_Bbt_OkClick() {
    CdtDone = true;
    accept();
}

// Sets the flag first and then takes the normal OK path, so ContinueAll always comes together with
// CdtDone.
void TFM_MaDbCdt::C_Bbt_ContinueClick() {
    ContinueAll = true;
    C_Bbt_OkClick();
}

// Overridden so that every way of cancelling ends here: the button, Esc and closing the window all
// go through reject() in a QDialog.
void TFM_MaDbCdt::reject() {
    CdtDone = false;
    QDialog::reject();
}

// Receives the keys that the focused child leaves unhandled. Enter moves on here instead of
// reaching QDialog, which would press the default button; Ctrl+PgDn is the shortcut for OK. Other
// keys go to the base class, which keeps Esc working.
void TFM_MaDbCdt::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageDown:
        if (ctrl) {
            C_Bbt_OkClick();
            return;
        }
        focusNextChild();
        return;
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        return;
    case Qt::Key_Up:
        focusPreviousChild();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

TFm_TranUnit::TFm_TranUnit(const std::string& unitA, const std::string& unitB,
                           const std::string& caption, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(U(u"단위환산변화"));
    Label3 = new QLabel(QStringFromCp949(caption));
    Label3->setStyleSheet(QStringLiteral("color: blue"));
    auto* prompt = new QLabel(U(u"단위환산이 불가능합니다. 환산계수를 입력하세요"));
    // Both quantities start at 1, so the untouched dialog reads as one unit equal to one of the
    // other. The user overwrites one or both sides, for example 1 and 1000.
    const auto number = [] {
        auto* e = new TNumberEdit;
        e->SetDigits(6);
        e->SetIsComa(true);
        e->SetMax(999999999999.0L);
        e->SetValue(1);
        return e;
    };
    // The unit is shown for information. Without a focus policy it is skipped when the focus moves
    // from one quantity to the other.
    const auto unit = [](const std::string& u) {
        auto* e = new QLineEdit(QStringFromCp949(u));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setMaximumWidth(60);
        e->setStyleSheet(QStringLiteral("background: palette(button); color: maroon"));
        return e;
    };
    C_Ned_A = number();
    C_Ned_B = number();
    C_Edt_UnitA = unit(unitA);
    C_Edt_UnitB = unit(unitB);
    auto* row = new QHBoxLayout;
    row->addWidget(C_Ned_A);
    row->addWidget(C_Edt_UnitA);
    row->addWidget(new QLabel(QStringLiteral("=")));
    row->addWidget(C_Ned_B);
    row->addWidget(C_Edt_UnitB);
    C_Bbt_Ok = new QPushButton(U(u"확인"));
    C_Bbt_Cancel = new QPushButton(U(u"취소"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(C_Bbt_Ok);
    buttons->addWidget(C_Bbt_Cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Label3);
    main->addWidget(prompt);
    main->addLayout(row);
    main->addLayout(buttons);
    connect(C_Bbt_Ok, &QPushButton::clicked, this, &TFm_TranUnit::C_Bbt_OkClick);
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, &TFm_TranUnit::reject);
    // The filter sits on the controls themselves because a focused child sees a key before the
    // dialog does. The list type is spelled out since the pointers are of different classes and a
    // plain braced list would not compile.
    for (QWidget* w : std::initializer_list<QWidget*>{C_Ned_A, C_Ned_B, C_Bbt_Ok, C_Bbt_Cancel})
        w->installEventFilter(this);
}

bool TFm_TranUnit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Arrows on the numeric keypad carry KeypadModifier, so that bit is masked out. Shift,
        // Ctrl or Alt make the key not plain, and it goes on to the control.
        const bool plain = (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const int key = k->key();
        if (plain && (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageDown)) {
            // Up gives false and moves back; Down and PgDn give true and move forward. Returning
            // true keeps the key from the control.
            FocusNextControl(static_cast<QWidget*>(watched), key != Qt::Key_Up);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFm_TranUnit::C_Bbt_OkClick() {
    auto ab = TranUnitAnswer(double(C_Ned_A->Value()), double(C_Ned_B->Value()));
    // TranUnitAnswer may refuse the two quantities. The dialog then stays open and TranDone stays
    // false.
    if (!ab) return;
    TranValueA = ab->first, TranValueB = ab->second;
    TranDone = true;
    accept();
}

namespace {
// Adapts the dialog to the interface the copying code asks through. The first factor belongs to
// the project unit and the second to the database unit; a cancelled dialog gives nullopt.
struct DialogUnitQuestion : TUnitQuestion {
    std::optional<std::pair<double, double>> AskUnitFactors(const std::string& projectUnit,
                                                            const std::string& dbUnit,
                                                            const std::string& material) override {
        TFm_TranUnit dialog(projectUnit, dbUnit, material);
        dialog.exec();
        if (!dialog.TranDone) return std::nullopt;
        return std::pair{dialog.TranValueA, dialog.TranValueB};
    }
};

// Writes the two outputs only when the dialog was confirmed. After a cancel the caller's values
// are unchanged and the result is false.
bool ShowConditions(bool updateOnly, CopyConditions& out, bool& continueAll) {
    TFM_MaDbCdt dialog;
    dialog.InitCopyCondition(updateOnly);
    dialog.exec();
    if (!dialog.CdtDone) return false;
    out = dialog.Conditions();
    continueAll = dialog.ContinueAll;
    return true;
}
} // namespace

void InstallMaterialCopyDialogs() {
    // Static because its address is handed over on the next line and is used after this function
    // has returned.
    static DialogUnitQuestion question;
    SetUnitQuestion(&question);
    SetMaDbCdtDialog(ShowConditions);
    // This port has no parameter for the continue flag, so it is received in a local and dropped.
    // 계속적용 acts like 확인 on this path.
    SetMaterialConditionPort([](bool updateOnly, CopyConditions& out) {
        bool continueAll = false;
        return ShowConditions(updateOnly, out, continueAll);
    });
}

} // namespace vyn
