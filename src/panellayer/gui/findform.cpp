/*
 * Runs a three-page search dialog and hands the caller the record the user picked. InitFind sets
 * the kind of search, the first show fills the widgets from the saved options, and OK turns the
 * page in front into either a filter expression or a text scan. A result window made for that one
 * OK then runs, and the chosen record number goes to FindRecNo with FindDone set. Closing passes
 * through done, which saves the options again. busy_ links the key handling to OK, so a key cannot
 * start a second search while one is running.
 */
#include "panellayer/gui/findform.h"

#include "core/gui/munjawindow.h"
#include "core/gui/uihelpers.h"
#include "core/utils.h"
#include "panellayer/gui/chamjowin.h"
#include "panellayer/gui/filterformwin.h"
#include "platform/cp949.h"
#include "platform/gui/qtext.h"
#include "platform/gui/screenplace.h"
#include "platform/msgbox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vyn {

// kind_ points at an entry from the start, so it can be dereferenced before InitFind has run.
// Which widgets show depends on the kind and is left to FormShow.
TFm_Find::TFm_Find(QWidget* parent) : QDialog(parent), kind_(&FindKindOf("")) {
    setWindowTitle(QStringLiteral("찾기"));
    setFont(GulimCheFont(12));
    C_PCl_Find = new QTabWidget(this);
    C_TSh_Pg1 = new QWidget;
    C_TSh_Pg2 = new QWidget;
    C_TSh_Pg3 = new QWidget;
    C_PCl_Find->addTab(C_TSh_Pg1, QStringLiteral("코드/번호"));
    C_PCl_Find->addTab(C_TSh_Pg2, QStringLiteral("명칭/규격/단위/비고"));
    C_PCl_Find->addTab(C_TSh_Pg3, QStringLiteral("매크로식으로"));

    C_Rbt_Code = new QRadioButton(QStringLiteral("코드"), C_TSh_Pg1);
    C_Rbt_Ho = new QRadioButton(QStringLiteral("호표번호"), C_TSh_Pg1);
    C_Rbt_San = new QRadioButton(QStringLiteral("산근번호"), C_TSh_Pg1);
    C_Chk_CSan = new QCheckBox(QStringLiteral("산출근거"), C_TSh_Pg1);
    C_Edt_Pg1 = new QLineEdit(C_TSh_Pg1);
    C_Edt_Pg1->setProperty("vynNoMunja", true); // Alt+Q belongs to pages 2 and 3
    auto* p1 = new QVBoxLayout(C_TSh_Pg1);
    auto* r1 = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{C_Rbt_Code, C_Rbt_Ho, C_Rbt_San, C_Chk_CSan})
        r1->addWidget(w);
    r1->addStretch();
    p1->addLayout(r1);
    p1->addWidget(C_Edt_Pg1);

    C_Chk_Des = new QCheckBox(QStringLiteral("명칭"), C_TSh_Pg2);
    C_Chk_Size = new QCheckBox(QStringLiteral("규격"), C_TSh_Pg2);
    C_Chk_Unit = new QCheckBox(QStringLiteral("단위"), C_TSh_Pg2);
    C_Chk_Bigo = new QCheckBox(QStringLiteral("비고"), C_TSh_Pg2);
    C_Chk_MSan = new QCheckBox(QStringLiteral("산출근거"), C_TSh_Pg2);
    C_Edt_Pg2 = new QLineEdit(C_TSh_Pg2);
    auto* p2 = new QVBoxLayout(C_TSh_Pg2);
    auto* r2 = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{C_Chk_Des, C_Chk_Size, C_Chk_Unit, C_Chk_Bigo, C_Chk_MSan})
        r2->addWidget(w);
    r2->addStretch();
    p2->addLayout(r2);
    p2->addWidget(C_Edt_Pg2);

    const TExprPageWidgets pg3 = BuildExprPage(C_TSh_Pg3);
    C_Lbl_Pg3 = pg3.label;
    C_Spt_Chmjo = pg3.button;
    C_Edt_Pg3 = pg3.edit;
    C_Bbt_Ok = new QPushButton(QStringLiteral("확인"), this);
    C_Bbt_Cancel = new QPushButton(QStringLiteral("취소"), this);
    LayOutPagedDialog(this, C_PCl_Find, C_Bbt_Ok, C_Bbt_Cancel);

    connect(C_Bbt_Ok, &QPushButton::clicked, this, &TFm_Find::C_Bbt_OkClick);
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, &TFm_Find::C_Bbt_CancelClick);
    connect(C_Spt_Chmjo, &QToolButton::clicked, this, &TFm_Find::C_Spt_ChmjoClick);
    // Connected after the tabs are added: the first addTab emits currentChanged, and PageChanged
    // would then use edit pointers that are not set yet.
    connect(C_PCl_Find, &QTabWidget::currentChanged, this, &TFm_Find::PageChanged);
    // clicked fires for the user but not for setChecked, so filling the form does not move the
    // focus. For the same reason FormShow has to call ArrangeCodeSan itself.
    connect(C_Rbt_Code, &QRadioButton::clicked, this, [this] {
        C_Edt_Pg1->setFocus();
        ArrangeCodeSan();
    });
    for (QRadioButton* r : {C_Rbt_Ho, C_Rbt_San})
        connect(r, &QRadioButton::clicked, this, [this] {
            C_Edt_Pg1->setFocus();
            ArrangeCodeSan();
        });
    for (QCheckBox* c : {C_Chk_Des, C_Chk_Size, C_Chk_Unit, C_Chk_Bigo, C_Chk_MSan})
        connect(c, &QCheckBox::clicked, this, [this] { C_Edt_Pg2->setFocus(); });

    keys_ = new ComboKeyFilter([this](QWidget* w, int a) { KeyAnswer(w, a); }, this);
    for (QWidget* w : std::initializer_list<QWidget*>{
             C_Edt_Pg1, C_Edt_Pg2, C_Edt_Pg3, C_Rbt_Code, C_Rbt_Ho, C_Rbt_San, C_Chk_Des,
             C_Chk_Size, C_Chk_Unit, C_Chk_Bigo, C_Chk_MSan, C_Bbt_Ok, C_Bbt_Cancel})
        w->installEventFilter(keys_);
    // Qt runs the filter installed last first, so where a widget has both, the dialog sees Alt+Q
    // before keys_ does.
    for (QWidget* w :
         std::initializer_list<QWidget*>{C_Chk_Des, C_Chk_Size, C_Chk_Unit, C_Chk_Bigo, C_Chk_MSan,
                                         C_Spt_Chmjo, C_Bbt_Ok, C_Bbt_Cancel})
        w->installEventFilter(this);
    RunResultWindow = [](TFm_FilterForm& f) { return f.exec(); };
    CentreOnScreenWhenShown(this);
}

// Call it before the first show: FormShow derives the layout from kind_ and runs once per dialog
// object. Clearing FindDone keeps an earlier answer from being read as a new one.
bool TFm_Find::InitFind(const std::string& kind, TProjInfo* project) {
    kind_ = &FindKindOf(kind);
    project_ = project;
    FindDone = false;
    setWindowTitle(QStringFromCp949(kind_->findCaption));
    return true;
}

// The shown_ guard keeps a later show from overwriting what the user has typed or ticked with the
// saved options.
void TFm_Find::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TFm_Find::FormShow() {
    busy_ = false;
    opt_ = ReadFindOptions();
    // iPage counts from 1 and the tabs from 0, so 3 opens tab 2 and 2 opens tab 1. Other values, 0
    // included, open the first tab.
    const int page = opt_.iPage == 3 ? 2 : opt_.iPage == 2 ? 1 : 0;
    C_PCl_Find->setCurrentIndex(page);
    layout_ = FindLayoutOf(*kind_);
    C_Rbt_Ho->setVisible(layout_.numbers);
    C_Rbt_San->setVisible(layout_.numbers);
    C_Rbt_Ho->setEnabled(layout_.numbers);
    C_Chk_CSan->setChecked(layout_.codeSanFromOption && opt_.bCSan);
    C_Chk_MSan->setVisible(layout_.memoSan);
    C_Chk_MSan->setChecked(layout_.memoSan && opt_.bMSan);
    C_Chk_Bigo->setVisible(layout_.bigo);

    C_Edt_Pg1->setText(QStringFromCp949(opt_.sPG1));
    C_Edt_Pg2->setText(QStringFromCp949(opt_.sPG2));
    C_Edt_Pg3->setText(QStringFromCp949(opt_.sPG3));
    C_Chk_Des->setChecked(true);
    C_Chk_Size->setChecked(opt_.bSIZE);
    C_Chk_Unit->setChecked(opt_.bUNIT);
    C_Chk_Bigo->setChecked(opt_.bBIGO);
    // The radio buttons exclude each other: the last switched on wins. Hidden
    // number buttons never count, so a kind without them searches codes.
    C_Rbt_Code->setChecked(true);
    if (layout_.numbers && opt_.bHNO) C_Rbt_Ho->setChecked(true);
    if (layout_.numbers && opt_.bSNO) C_Rbt_San->setChecked(true);
    ArrangeCodeSan();
    // Called by hand because setCurrentIndex emits nothing when the page is already current, as
    // with page 0 on a new dialog. Focus and input mode would otherwise stay unset.
    PageChanged(page);
}

// The box applies to code searches only, so this must follow each change of the radio buttons. OK
// ignores the tick of a hidden box.
void TFm_Find::ArrangeCodeSan() {
    C_Chk_CSan->setVisible(layout_.codeSan && Page1Mode() == FindPage1Mode::Code);
}

FindPage1Mode TFm_Find::Page1Mode() const {
    if (C_Rbt_Ho->isChecked() && layout_.numbers) return FindPage1Mode::HoNo;
    if (C_Rbt_San->isChecked() && layout_.numbers) return FindPage1Mode::SanNo;
    return FindPage1Mode::Code;
}

QLineEdit* TFm_Find::PageEdit(int index) const {
    return index == 0 ? C_Edt_Pg1 : index == 1 ? C_Edt_Pg2 : C_Edt_Pg3;
}

// Only the second page asks for Hangul input; the other two switch it off. The focus goes to the
// page's edit, ready for typing.
void TFm_Find::PageChanged(int index) {
    SetHangulInput(index == 1 ? 1 : 0);
    PageEdit(index)->setFocus();
}

// Answer 1 steps the focus back, 2 runs OK and 27 cancels. busy_ is raised before OK because the
// result window runs its own event loop, in which another answer 2 could arrive; the exits of
// C_Bbt_OkClick lower it again.
void TFm_Find::KeyAnswer(QWidget* control, int answer) {
    switch (answer) {
    case 1:
        focusPreviousChild();
        break;
    case 2:
        if (busy_) return;
        busy_ = true;
        C_Bbt_OkClick();
        break;
    case 27:
        C_Bbt_CancelClick();
        break;
    default:
        break;
    }
}

bool TFm_Find::eventFilter(QObject* watched, QEvent* event) {
    // Alt+Q on pages 2 and 3 wherever the focus is on the page.
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const int page = C_PCl_Find->currentIndex();
        // The modifiers must equal Alt exactly, so Ctrl+Alt+Q passes through. Page 0 has no
        // character picker.
        if (k->key() == Qt::Key_Q && k->modifiers() == Qt::AltModifier && page > 0) {
            ShowCharPicker(PageEdit(page));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFm_Find::C_Bbt_OkClick() {
    ++okRuns_;
    const int page = C_PCl_Find->currentIndex();
    bool memo = false;
    std::string text;
    if (page == 0) {
        // isHidden looks at the box's own state, while isVisible would also be false whenever a
        // parent is not on screen.
        memo = !C_Chk_CSan->isHidden() && C_Chk_CSan->isChecked();
        text = UpperAscii(Trim(Cp949FromQString(C_Edt_Pg1->text())));
        // A false answer leaves the dialog open with the text in place, so the user can correct
        // it.
        if (!BuildPage1Filter(*kind_, Page1Mode(), text, FindExpr)) {
            busy_ = false;
            return;
        }
    } else if (page == 1) {
        text = Trim(Cp949FromQString(C_Edt_Pg2->text()));
        memo = !C_Chk_MSan->isHidden() && C_Chk_MSan->isChecked();
    } else {
        text = Trim(Cp949FromQString(C_Edt_Pg3->text()));
        // text keeps what was typed while FindExpr goes through FindChangeFilter; the result
        // window is given both.
        FindExpr = text;
        if (!FindChangeFilter(FindExpr, *kind_, project_)) {
            Ask(MsgKind::Question, "조건에 맞는 데이타가 없습니다.", MsgButtons::Ok);
            busy_ = false;
            return;
        }
    }
    // Made for this OK and gone with it, shown or not.
    TFm_FilterForm form(this);
    bool ready;
    // The second page passes its text and the ticked fields for a scan and leaves FindExpr alone.
    // The other pages pass the expression they have just set.
    if (page == 1) {
        TextScanFields f;
        f.des = C_Chk_Des->isChecked();
        f.size = C_Chk_Size->isChecked();
        f.unit = C_Chk_Unit->isChecked();
        f.bigo = C_Chk_Bigo->isChecked();
        f.memo = memo;
        ready = form.SetFindText(project_, kind_->key, text, f, true);
    } else {
        ready = form.SetFindFilter(project_, kind_->key, FindExpr, text, memo);
    }
    if (!ready) {
        form.done(0);
        busy_ = false;
        return;
    }
    const int result = RunResultWindow(form);
    busy_ = false;
    // The record number is copied out while the form still exists, and before done, which lets
    // FindDone stand only on Accepted.
    if (form.Chosen()) {
        FindRecNo = form.ChosenRecNo();
        FindDone = true;
    }
    if (form.isVisible()) form.done(result);
    // Any result other than 1 leaves this dialog open for another search.
    if (result == 1) done(QDialog::Accepted);
}

void TFm_Find::C_Bbt_CancelClick() {
    FindDone = false;
    done(QDialog::Rejected);
}

void TFm_Find::C_Spt_ChmjoClick() {
    ChooseSavedExpr(this, C_Edt_Pg3);
}

void TFm_Find::WriteOption() {
    // Starting from the options as read keeps the stored number flags when the kind has no number
    // buttons. The tab index is saved plus one, so tab 2 becomes 3 and FormShow maps it back.
    TFindOptions o = opt_;
    o.iPage = C_PCl_Find->currentIndex() + 1;
    o.sPG1 = Cp949FromQString(C_Edt_Pg1->text());
    o.sPG2 = Cp949FromQString(C_Edt_Pg2->text());
    o.sPG3 = Cp949FromQString(C_Edt_Pg3->text());
    o.bCode = C_Rbt_Code->isChecked();
    if (layout_.numbers) {
        o.bHNO = C_Rbt_Ho->isChecked();
        o.bSNO = C_Rbt_San->isChecked();
    }
    o.bDES = C_Chk_Des->isChecked();
    o.bSIZE = C_Chk_Size->isChecked();
    o.bUNIT = C_Chk_Unit->isChecked();
    o.bBIGO = C_Chk_Bigo->isChecked();
    o.bCSan = C_Chk_CSan->isChecked();
    o.bMSan = C_Chk_MSan->isChecked();
    WriteFindOptions(o);
}

// A cancelled dialog still saves its options, but it clears FindDone, even if an earlier OK had
// already chosen a record.
void TFm_Find::done(int result) {
    if (result != QDialog::Accepted) FindDone = false;
    WriteOption();
    QDialog::done(result);
}

} // namespace vyn
