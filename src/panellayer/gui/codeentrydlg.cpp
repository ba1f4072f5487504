/*
 * Runs the entry form for one code in three variants, list item, price and formula, with the kind
 * deciding which widgets exist. On the first show Load copies the form from ShowForm into the
 * widgets; Form reads them back, and the OK button hands that to Ok(), which either lets the
 * dialog close or names the field to return to. Closing passes through done(), which calls
 * Closing() once. Widgets that belong to another kind are null, so the methods test for them or
 * for the kind before use.
 */
#include "panellayer/gui/codeentrydlg.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/bytelimitedit.h"
#include "controls/numedit.h"
#include "core/gui/uihelpers.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "platform/gui/qtext.h"

namespace vyn {

namespace {

QLabel* FieldLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(GulimCheFont(13));
    return l;
}

TByteLimitEdit* Edit(QWidget* parent, int width, bool upper, int pixels) {
    auto* e = new TByteLimitEdit(parent, width, upper);
    e->setMinimumWidth(pixels);
    return e;
}

// Both colours come from the style's standard palette, not the widget's own, so a field disabled
// earlier gets its normal background back when it is enabled.
void SetFieldColour(QWidget* w, bool enabled) {
    w->setEnabled(enabled);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, enabled ? w->style()->standardPalette().color(QPalette::Base)
                                       : w->style()->standardPalette().color(QPalette::Button));
    w->setPalette(p);
}

double NumberOf(const TNumberEditBase* e) {
    return e ? double(e->Value()) : 0;
}

} // namespace

TCodeEntryDialog::TCodeEntryDialog(Kind kind, QWidget* parent) : QDialog(parent), kind_(kind) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    int row = 0;
    // Puts the label in column 0 and the field in column 1, then moves down one row, so the order
    // of the calls is the order on screen. An extra widget takes the spare width beside the field.
    auto addRow = [&](const QString& label, QWidget* w, QWidget* extra = nullptr) {
        grid->addWidget(FieldLabel(label, this), row, 0);
        if (extra) {
            auto* h = new QHBoxLayout;
            h->setSpacing(8); // a hint beside an edit never touches its frame
            h->addWidget(w);
            h->addWidget(extra, 1);
            grid->addLayout(h, row, 1);
        } else {
            grid->addWidget(w, row, 1);
        }
        ++row;
    };
    bool list = kind == Kind::ListItem;
    C_Edt_Code =
        Edit(this, kind == Kind::Formula ? FormulaCodeEntryWidth : EntryCodeWidth, true, 110);
    C_Edt_Code->setMaximumWidth(130);
    if (list) {
        C_lbl_CodeHelper = new QLabel(this);
        C_lbl_CodeHelper->setStyleSheet(QStringLiteral("color: blue"));
        addRow(QStringLiteral("코드"), C_Edt_Code, C_lbl_CodeHelper);
    } else {
        addRow(QStringLiteral("코  드"), C_Edt_Code);
    }
    // A formula has no second code, so C_Edt_SCode stays null for it.
    if (kind != Kind::Formula) {
        C_Edt_SCode = Edit(this, EntrySCodeWidth, true, 110);
        C_Edt_SCode->setMaximumWidth(130);
        addRow(QStringLiteral("시설자재코드"), C_Edt_SCode);
    }
    C_Edt_Des = Edit(this, EntryTextWidth, false, 330);
    addRow(list ? QStringLiteral("명칭") : QStringLiteral("명  칭"), C_Edt_Des);
    C_Edt_Size = Edit(this, EntryTextWidth, false, 330);
    addRow(list ? QStringLiteral("규격") : QStringLiteral("규  격"), C_Edt_Size);
    if (list) {
        C_Edt_qqty = Edit(this, 19, false, 110);
        C_Edt_qqty->setMaximumWidth(130);
        addRow(QStringLiteral("수량"), C_Edt_qqty);
    }
    C_Edt_Unit = Edit(this, EntryUnitWidth, false, 70);
    C_Edt_Unit->setMaximumWidth(80);
    addRow(list ? QStringLiteral("단위") : QStringLiteral("단  위"), C_Edt_Unit);
    if (list) {
        C_Cmb_Sts = new QComboBox(this);
        C_Cmb_Sts->setMinimumWidth(110);
        // The empty widget takes the stretch, so the box does not have to fill the column.
        addRow(QStringLiteral("형태"), C_Cmb_Sts, new QWidget(this));
        C_Cmb_Cal = new QComboBox(this);
        C_Cmb_Cal->addItems({QStringLiteral("자동계산"), QStringLiteral("강제입력")});
        C_Cmb_Cal->setMinimumWidth(110);
        addRow(QStringLiteral("금액자동계산"), C_Cmb_Cal, new QWidget(this));
        auto amount = [&](const QString& label) {
            auto* e = new TVq_NumberEdit(this);
            e->SetDigits(3);
            e->SetMin(-999999999999999.0L);
            e->SetMax(999999999999.0L);
            e->setMinimumWidth(180);
            addRow(label, e, new QWidget(this));
            return e;
        };
        C_Ned_Ma = amount(QStringLiteral("재료비"));
        C_Ned_La = amount(QStringLiteral("노무비"));
        C_Ned_Eq = amount(QStringLiteral("경  비"));
        // Connected after the three amounts exist, as ApplyAmountsRule uses them; filling the box
        // above has already changed its index once.
        connect(C_Cmb_Cal, &QComboBox::currentIndexChanged, this, [this] { ApplyAmountsRule(); });
    }
    auto* body = new QVBoxLayout(this);
    body->addLayout(grid);
    if (kind == Kind::Price) {
        auto* prices = new QGridLayout;
        prices->setHorizontalSpacing(6);
        const QString columns[3] = {QStringLiteral("재료비"), QStringLiteral("노무비"),
                                    QStringLiteral("경  비")};
        for (int k = 0; k < 3; ++k)
            prices->addWidget(FieldLabel(columns[k], this), 0, k + 1, Qt::AlignCenter);
        // c is the price line and k the cost kind. Row 0 and column 0 of the layout hold the
        // headings, so C_Ned_Price[1][1], the second price of 노무비, sits in layout cell (2, 2).
        for (int c = 0; c < 3; ++c) {
            prices->addWidget(FieldLabel(QStringLiteral("단가%1").arg(c + 1), this), c + 1, 0);
            for (int k = 0; k < 3; ++k) {
                auto* e = new TNumberEdit(this);
                e->SetDigits(6);
                e->SetIsComa(true);
                e->SetMin(-999999999999.0001L);
                e->SetMax(999999999999.0001L);
                e->setMinimumWidth(150);
                C_Ned_Price[size_t(c)][size_t(k)] = e;
                prices->addWidget(e, c + 1, k + 1);
            }
        }
        body->addLayout(prices);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    C_Bbt_Ok = new QPushButton(QStringLiteral("확인"), this);
    C_Bbt_Cancel = new QPushButton(QStringLiteral("취소"), this);
    // An auto-default button could be pressed by Enter in a field, where Enter moves to the next
    // field instead.
    C_Bbt_Ok->setAutoDefault(false);
    C_Bbt_Cancel->setAutoDefault(false);
    buttons->addWidget(C_Bbt_Ok);
    buttons->addWidget(C_Bbt_Cancel);
    body->addLayout(buttons);
    connect(C_Bbt_Ok, &QPushButton::clicked, this, [this] { C_Bbt_OkClick(); });
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, [this] { C_Bbt_CancelClick(); });

    // Keys: line edits here, lists and number edits through the shared
    // handling; entering a list drops it down.
    auto* keys = new ComboKeyFilter(
        [this](QWidget*, int answer) {
            // The shared filter answers 1 to go back, 2 to go on and 27 to cancel.
            if (answer == 1) focusPreviousChild();
            if (answer == 2) focusNextChild();
            if (answer == 27) C_Bbt_CancelClick();
        },
        this);
    // Runs once the fields are made, since findChildren returns just the widgets that exist by
    // now. Number edits are known by a property, text edits by their class.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (qobject_cast<QComboBox*>(w) || w->property(kNumberEditProperty).toBool()) {
            w->installEventFilter(keys);
            if (auto* c = qobject_cast<QComboBox*>(w)) {
                // Qt calls the filter installed last first, so the dialog sees the box's events
                // before the shared key handling does.
                w->installEventFilter(this);
                // Keys in the dropped list reach its view, not the box.
                c->view()->installEventFilter(this);
            }
        } else if (dynamic_cast<TByteLimitEdit*>(w)) {
            w->installEventFilter(this);
        }
    }
}

// Keys in a dropped list come first, because they arrive at the list's view and not at the box.
// Then come the focus changes and the keys of the text edits. A focus event is acted on but still
// passed on, so the widget gets its focus as usual.
bool TCodeEntryDialog::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::KeyPress) {
        // The dropped list of a combo: Enter takes the choice and moves on,
        // Esc closes the dialog.
        for (QComboBox* c : {C_Cmb_Sts, C_Cmb_Cal}) {
            if (!c || watched != c->view()) continue;
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape) {
                c->hidePopup();
                C_Bbt_CancelClick();
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // The key is used up here and does not reach the view, so the choice has to be set
                // by hand.
                const QModelIndex at = c->view()->currentIndex();
                if (at.isValid()) c->setCurrentIndex(at.row());
                c->hidePopup();
                if (c->hasFocus()) focusNextChild();
                return true;
            }
        }
    }
    if (event->type() == QEvent::FocusIn) {
        // Entering a list drops it down; focus coming back from the closed
        // list (or the window) does not open it again.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
                isVisible() && c->isEnabled())
                QTimer::singleShot(0, c, [c] {
                    // The timer lets the focus change finish first; if the focus has moved on by
                    // then, no list opens.
                    if (c->hasFocus()) c->showPopup();
                });
        } else if (w == C_Edt_Code) {
            // The text fields set the input mode from the user's setting for that field; widgets
            // not named here leave it alone.
            SetHangulInput(UserConfig.InputCode);
        } else if (w == C_Edt_Des) {
            SetHangulInput(UserConfig.InputDes);
        } else if (w == C_Edt_Size) {
            SetHangulInput(UserConfig.InputSize);
        } else if (w == C_Edt_Unit) {
            SetHangulInput(UserConfig.InputUnit);
        }
    } else if (event->type() == QEvent::KeyPress && dynamic_cast<TByteLimitEdit*>(w)) {
        auto* k = static_cast<QKeyEvent*>(event);
        // With Alt or Ctrl the key goes on to the edit itself, so shortcuts such as copy and paste
        // keep working.
        if (k->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) return false;
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            focusNextChild();
            return true;
        case Qt::Key_Up:
            focusPreviousChild();
            return true;
        case Qt::Key_Escape:
            C_Bbt_CancelClick();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The result is null for a field this kind does not have, so callers test it before setting the
// focus.
QWidget* TCodeEntryDialog::FieldWidget(EntryField f) const {
    switch (f) {
    case EntryField::Code:
        return C_Edt_Code;
    case EntryField::SCode:
        return C_Edt_SCode;
    case EntryField::Des:
        return C_Edt_Des;
    case EntryField::Size:
        return C_Edt_Size;
    case EntryField::Qty:
        return C_Edt_qqty;
    case EntryField::Unit:
        return C_Edt_Unit;
    case EntryField::Kind:
        return C_Cmb_Sts;
    case EntryField::Calc:
        return C_Cmb_Cal;
    default:
        return nullptr;
    }
}

// The three amounts open or close together, by the calculation choice; the other kinds have no
// such box and return at once.
void TCodeEntryDialog::ApplyAmountsRule() {
    if (!C_Cmb_Cal) return;
    bool on = AmountsEditable(C_Cmb_Cal->currentIndex());
    for (TNumberEditBase* e : {C_Ned_Ma, C_Ned_La, C_Ned_Eq})
        SetFieldColour(e, on);
}

void TCodeEntryDialog::Load(const CodeEntryForm& f) {
    // Kept whole, because Form starts from it and so passes on values that are not read from a
    // widget, such as the enabled flags.
    form_ = f;
    setWindowTitle(QStringFromCp949(f.caption));
    C_Edt_Code->SetCp949Text(f.code);
    C_Edt_Code->setEnabled(f.codeEnabled);
    if (C_lbl_CodeHelper) C_lbl_CodeHelper->setText(QStringFromCp949(f.hint));
    if (C_Edt_SCode) C_Edt_SCode->SetCp949Text(f.scode);
    C_Edt_Des->SetCp949Text(f.des);
    C_Edt_Size->SetCp949Text(f.size);
    if (C_Edt_qqty) C_Edt_qqty->SetCp949Text(f.qty);
    C_Edt_Unit->SetCp949Text(f.unit);
    if (C_Cmb_Sts) {
        // A repeated Load would otherwise append the kinds a second time.
        C_Cmb_Sts->clear();
        for (const std::string& s : f.kindItems)
            C_Cmb_Sts->addItem(QStringFromCp949(s));
        C_Cmb_Sts->setCurrentIndex(f.kindIndex);
        SetFieldColour(C_Cmb_Sts, f.kindEnabled);
        C_Cmb_Cal->setCurrentIndex(f.calcIndex);
        C_Ned_Ma->SetValue(f.ma);
        C_Ned_La->SetValue(f.la);
        C_Ned_Eq->SetValue(f.eq);
        // Needed even after setCurrentIndex, which signals no change when the index was already
        // the same.
        ApplyAmountsRule();
    }
    if (kind_ == Kind::Price) {
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) {
                TNumberEditBase* e = C_Ned_Price[size_t(c)][size_t(k)];
                e->SetValue(f.price[size_t(c)][size_t(k)]);
                // Enabling goes by cost kind, not by price line: priceEnabled[0] covers the 재료비
                // edits of all three lines.
                SetFieldColour(e, f.priceEnabled[size_t(k)]);
            }
    }
    // Comes last, because a widget that is still disabled cannot take the focus.
    if (QWidget* w = FieldWidget(f.focus)) w->setFocus();
}

CodeEntryForm TCodeEntryDialog::Form() const {
    CodeEntryForm f = form_;
    f.code = C_Edt_Code->Cp949Text();
    if (C_Edt_SCode) f.scode = C_Edt_SCode->Cp949Text();
    f.des = C_Edt_Des->Cp949Text();
    f.size = C_Edt_Size->Cp949Text();
    if (C_Edt_qqty) f.qty = C_Edt_qqty->Cp949Text();
    f.unit = C_Edt_Unit->Cp949Text();
    // One test stands for the two boxes and the three amounts, which the constructor makes
    // together.
    if (C_Cmb_Sts) {
        f.kindIndex = C_Cmb_Sts->currentIndex();
        f.calcIndex = C_Cmb_Cal->currentIndex();
        f.ma = NumberOf(C_Ned_Ma);
        f.la = NumberOf(C_Ned_La);
        f.eq = NumberOf(C_Ned_Eq);
    }
    if (kind_ == Kind::Price)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                f.price[size_t(c)][size_t(k)] = NumberOf(C_Ned_Price[size_t(c)][size_t(k)]);
    return f;
}

void TCodeEntryDialog::showEvent(QShowEvent* e) {
    // Loaded on the first show alone, so showing the dialog again keeps what was typed.
    if (!shown_) {
        shown_ = true;
        Load(ShowForm());
    }
    QDialog::showEvent(e);
}

// When Ok() does not finish, the dialog stays open and the focus goes to the field it names; if
// that field has no widget, the focus stays where it is.
void TCodeEntryDialog::C_Bbt_OkClick() {
    EntryOk r = Ok(Form());
    if (r.done) {
        accept();
        return;
    }
    if (QWidget* w = FieldWidget(r.focus)) w->setFocus();
}

void TCodeEntryDialog::C_Bbt_CancelClick() {
    // Runs before reject(), and so before Closing(), which done() calls.
    Cancelled();
    reject();
}

void TCodeEntryDialog::done(int r) {
    // accept() and reject() both end here; the flag keeps Closing() from running twice if done()
    // is called again.
    if (!closed_) {
        closed_ = true;
        Closing();
    }
    QDialog::done(r);
}

TFM_HCodeInput::TFM_HCodeInput(QWidget* parent) : TCodeEntryDialog(Kind::ListItem, parent) {
    // Load replaces this title with the form's caption on the first show.
    setWindowTitle(QStringLiteral("일위대가 코드조회"));
}

TFm_LMEInput::TFm_LMEInput(QWidget* parent) : TCodeEntryDialog(Kind::Price, parent) {
    setWindowTitle(QStringLiteral("단가조회 및 수정"));
}

TFm_FCodeinput::TFm_FCodeinput(QWidget* parent) : TCodeEntryDialog(Kind::Formula, parent) {
    setWindowTitle(QStringLiteral("단가조회 및 수정"));
    // Replaces the flags set by the base constructor, so this kind is a tool window without the
    // fixed-size hint.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

} // namespace vyn
