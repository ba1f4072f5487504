/*
 * Builds two windows: a report window that lists the report files of the chosen project, and an
 * option dialog that sets up and builds a single report. A menu command goes from MenuCommand
 * either to a registered window opener or to RunOptionForm, which prepares Tfm_RptOption through
 * Classinit and runs it. The dialog works on State.memo, the report's settings text, and writes it
 * to the work folder before a build and again when it closes. Choices that concern just the build
 * travel separately, in the shared object behind RptBuildOptions(). SetProject sets slot_ and
 * project_ together; the file commands derive their folder from project_ and refill the list when
 * they are done.
 */
#include "reports/framework/gui/rptmain.h"

#include <map>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "controls/colors.h"
#include "core/gui/numedit.h"
#include "core/gui/uihelpers.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/vyntable.h"
#include "panellayer/mainglobals.h"
#include "panellayer/statusnotice.h"
#include "platform/gui/qtext.h"
#include "platform/gui/screenplace.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "reports/framework/gui/rptcorrect.h"
#include "reports/framework/gui/rptcoverwin.h"
#include "reports/framework/gui/rptfontdlg.h"
#include "reports/framework/gui/rptsubjwin.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptfiles.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptregistry.h"

namespace fs = std::filesystem;

namespace vyn::rpt {

namespace {

// The narrow strings in this code are CP949 bytes, the menu captions below included, and become
// QString only at the widget. The way back is Cp949FromQString; mixing in another encoding would
// garble the Korean text.
QString Q(const std::string& s) {
    return QStringFromCp949(s);
}

std::string Syscom() {
    return SyscomDir().string();
}
std::string Work() {
    return WorkDir().string();
}

// Collects the codes of the open projects in slot order. Slots count from 1, and an empty slot is
// skipped rather than stored as a blank, so a position in the result need not match a slot number.
OpenProjectCodes OpenCodes() {
    OpenProjectCodes codes;
    for (int s = 1; s <= OpenProjectCount; ++s)
        if (TProjInfo* p = ProjSlot(s)) {
            std::string c = p->Code;
            // Only trailing blanks go: "A01  " becomes "A01", while a leading blank stays. A code
            // made of blanks alone ends as an empty string, which is still added.
            while (!c.empty() && c.back() == ' ')
                c.pop_back();
            codes.push_back(c);
        }
    return codes;
}

// The report menus: a group, an optional submenu and the item's code and caption.
struct MenuItem {
    const char* menu;
    const char* submenu; // "" for none
    // MenuCommand looks this code up with exactly this spelling, whereas the dialog compares
    // State.code with upper-case forms such as RPTA03.
    const char* code;
    const char* caption;
};

// Row order is menu order: the constructor of the report window creates a menu or submenu at the
// first row that names it and appends later rows to it. A code may stand in more than one place,
// as RptE02 does.
const MenuItem kMenus[] = {
    {"기본보고서", "", "RptA01", "노  임  단  가"},
    {"기본보고서", "", "RptA02", "자  재  단  가"},
    {"기본보고서", "", "RptA03", "자  재  조  서"},
    {"기본보고서", "", "RptA04", "경  비  단  가"},
    {"기본보고서", "", "RptA05", "일  위  목  록"},
    {"기본보고서", "", "RptA06", "일  위  내  역"},
    {"기본보고서", "", "RptA07", "수량산출목록"},
    {"제출용", "", "RptB01", "공사비예산서 (일반)"},
    {"제출용", "", "RptB02", "내     역    서"},
    {"제출용", "", "RptB08", "할 증  내역서"},
    {"제출용", "공사비예산서", "RptB09", "KOPEC"},
    {"제출용", "공사비예산서", "RptB11", "한     전"},
    {"제출용", "호            표", "RptB03", "일   반"},
    {"제출용", "호            표", "RptB10", "부   표"},
    {"제출용", "공종별   호표", "RptB14", "일   반"},
    {"제출용", "공종별   호표", "RptB15", "부   표"},
    {"제출용", "", "RptB04", "산  출  근  거"},
    {"제출용", "", "RptB16", "공종별 산출근거"},
    {"제출용", "", "RptB05", "수  량  산  출"},
    {"제출용", "", "RptB06", "별  표  총  괄"},
    {"제출용", "", "RptB07", "별            표"},
    {"물량집계", "", "RptC01", "소요자원(BOR)"},
    {"물량집계", "", "RptC02", "소요공종(BOW)"},
    {"대비분석", "설계변경 보고서", "RptD04", "설계변경 (상하)"},
    {"대비분석", "설계변경 보고서", "RptD15", "설계변경 (좌우)"},
    {"대비분석", "설계변경 보고서", "RptD13", "설계변경 (종합)"},
    {"대비분석", "설계변경 보고서", "RptD12", "수량/단가/금액 변경"},
    {"대비분석", "설계변경 보고서", "RptD05", "금액 변경"},
    {"대비분석", "설계변경 보고서", "RptD06", "수량 변경"},
    {"대비분석", "설계변경 보고서", "RptD07", "연차 설계변경"},
    {"대비분석", "설계변경 보고서", "RptD11", "산출근거 설계변경"},
    {"대비분석", "대비 보고서", "RptD09", "목록 금액 대비"},
    {"대비분석", "대비 보고서", "RptD03", "수량/단가/금액 대비"},
    {"대비분석", "대비 보고서", "RptD01", "금액 대비"},
    {"대비분석", "기성 보고서", "RptD02", "기성(일반)"},
    {"대비분석", "기성 보고서", "RptD10", "전체/금회 기성"},
    {"대비분석", "", "RptD08", "물가연동제"},
    {"중기", "", "RptE01", "산  출  기  초"},
    {"중기", "", "RptE05", "재노경  단 가"},
    {"중기", "", "RptE02", "중  기  목  록"},
    {"중기", "중기산출내역", "RptE03", "일  반"},
    {"중기", "중기산출내역", "RptE04", "부  표"},
    {"중기", "도로공사", "RptE02", "중  기  목  록"},
    {"중기", "도로공사", "RptE06", "중기산출내역"},
    {"시스템", "", "RptS01", "장비/공식매크로 목록"},
    {"시스템", "", "RptS02", "장비/공식매크로 내역"},
    {"기타", "", "RptZ01", "보고서표지"},
    {"기타", "", "RptZ02", "갑         지"},
    {"기타", "", "RptB12", "일위대가 단위관련"},
    {"기타", "", "RptQ99", "수량산출(조경)"},
};

// Number field limited to 0..99. The field for decimals uses it as well and then narrows the
// maximum itself.
TNumberEdit* Margin(QWidget* parent, int value) {
    auto* e = new TNumberEdit(parent);
    e->SetIsComa(false);
    e->SetMin(0);
    e->SetMax(99);
    e->SetValue(value);
    e->setFixedWidth(40);
    return e;
}

} // namespace

// ---------------------------------------------------------------- option dialog

Tfm_RptOption::Tfm_RptOption(QWidget* parent) : QDialog(parent) {
    // Builds the controls once, without any report data; SetInfo fills them and hides the rows the
    // report has no use for. Rows are placed by a running counter, so the order of the calls below
    // is the order on screen.
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Wraps a caption and its field in one widget and returns that wrapper, so that SetInfo can
    // hide both with a single setVisible. The counter is captured by reference and moves on with
    // each call.
    auto addRow = [&](const QString& label, QWidget* field) {
        auto* w = new QWidget(this);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        auto* l = new QLabel(label, w);
        l->setFixedWidth(90);
        h->addWidget(l);
        h->addWidget(field, 1);
        grid->addWidget(w, row++, 0, 1, 4);
        return w;
    };
    auto* name = new QWidget(this);
    auto* nh = new QHBoxLayout(name);
    nh->setContentsMargins(0, 0, 0, 0);
    c_Lbl_RptName = new QLabel(name);
    c_Edt_FileName = new QLineEdit(name);
    c_Edt_FileName->setMaxLength(40);
    nh->addWidget(c_Lbl_RptName);
    nh->addWidget(c_Edt_FileName, 1);
    c_bbt_PrintStyle = new QPushButton(u"인쇄형식"_qs, name);
    c_spb_Font = new QPushButton(u"Font"_qs, name);
    c_spb_Font->setToolTip(u"표의 제목부분의 글자체"_qs);
    nh->addWidget(c_bbt_PrintStyle);
    nh->addWidget(c_spb_Font);
    addRow(u"출력  화일명:"_qs, name);
    c_edt_FieldList = new QLineEdit(this);
    c_edt_FieldList->setReadOnly(true);
    addRow(u"출력  항목:"_qs, c_edt_FieldList);
    c_cbx_Sort = new QComboBox(this);
    sortRow_ = addRow(u"Sort 기준:"_qs, c_cbx_Sort);
    auto* scope = new QWidget(this);
    auto* sh = new QHBoxLayout(scope);
    sh->setContentsMargins(0, 0, 0, 0);
    c_edt_PrintStart = new QLineEdit(scope);
    c_edt_PrintEnd = new QLineEdit(scope);
    c_edt_PrintStart->setMaxLength(12);
    c_edt_PrintEnd->setMaxLength(12);
    sh->addWidget(c_edt_PrintStart);
    sh->addWidget(new QLabel(u"부터"_qs, scope));
    sh->addWidget(c_edt_PrintEnd);
    sh->addWidget(new QLabel(u"까지"_qs, scope));
    scopeRow_ = addRow(u"인쇄범위:"_qs, scope);
    for (int i = 0; i < 4; ++i) {
        c_cbx_Option[static_cast<size_t>(i)] = new QComboBox(this);
        optionRows_[static_cast<size_t>(i)] =
            addRow(i == 0 ? u"옵      션:"_qs : QString(), c_cbx_Option[static_cast<size_t>(i)]);
    }
    c_cbx_Bigo = new QComboBox(this);
    bigoRow_ = addRow(u"비고내용:"_qs, c_cbx_Bigo);
    // Kept because SetInfo changes this caption for one report. The row's caption is the label
    // that addRow created in it.
    c_lbl_Bigo = bigoRow_->findChild<QLabel*>();
    Chk_TotAutoInsert = new QCheckBox(u"호표 계 자동출력"_qs, this);
    // SetInfo does not touch the checked state of these boxes, so the values set here are the
    // defaults each time a dialog is created.
    Chk_TotAutoInsert->setChecked(true);
    CheckBox1 = new QCheckBox(u"VYN 코드 대신 시설코드로 출력"_qs, this);
    CheckBox2 = new QCheckBox(u"수량이 0인 호표 출력 제외"_qs, this);
    CheckBox2->setChecked(true);
    Button1 = new QPushButton(u"공종 선택"_qs, this);
    // The bill browser's work-type choice belongs to the cost summary unit.
    connect(Button1, &QPushButton::clicked, this, [this] { ChooseWorkType(); });
    // Until PrepareRptOption has succeeded State holds no usable settings, so the editor stays
    // shut.
    connect(c_bbt_PrintStyle, &QPushButton::clicked, this, [this] {
        if (prepared_) OpenRptSubjEditor(*this);
    });
    // The chosen font goes straight into the memo in memory and reaches the disk with the next
    // Save. Cancelling the font dialog leaves the memo alone.
    connect(c_spb_Font, &QPushButton::clicked, this, [this] {
        std::string font = GetRptInfoValue(State.memo, kFont);
        if (EditRptFont(this, font)) SetRptInfoValue(State.memo, kFont, font);
    });
    for (QWidget* w : {static_cast<QWidget*>(Chk_TotAutoInsert), static_cast<QWidget*>(CheckBox1),
                       static_cast<QWidget*>(CheckBox2), static_cast<QWidget*>(Button1)})
        grid->addWidget(w, row++, 1, 1, 3);
    c_nbt_Float = Margin(this, 3);
    // Margin allows up to 99, so the maximum is lowered here, giving a range of 0 to 3 decimals.
    c_nbt_Float->SetMax(3);
    floatRow_ = addRow(u"소숫점 자리수 : "_qs, c_nbt_Float);
    c_Ned_TopSpace = Margin(this, 8);
    c_Ned_BottomSpace = Margin(this, 0);
    c_Ned_LeftSpace = Margin(this, 4);
    c_Ned_RightSpace = Margin(this, 4);
    auto* margins = new QHBoxLayout;
    const std::pair<QString, TNumberEdit*> ms[] = {{u"상단여백:"_qs, c_Ned_TopSpace},
                                                   {u"하단여백:"_qs, c_Ned_BottomSpace},
                                                   {u"좌측여백:"_qs, c_Ned_LeftSpace},
                                                   {u"우측여백:"_qs, c_Ned_RightSpace}};
    for (const auto& [label, edit] : ms) {
        margins->addWidget(new QLabel(label, this));
        margins->addWidget(edit);
    }
    grid->addLayout(margins, row++, 0, 1, 4);
    c_bbt_MakeReport = new QPushButton(u"보고서 작성"_qs, this);
    c_bbt_Cancle = new QPushButton(u"종  료"_qs, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(c_bbt_MakeReport);
    buttons->addWidget(c_bbt_Cancle);
    grid->addLayout(buttons, row++, 0, 1, 4);
    connect(c_bbt_MakeReport, &QPushButton::clicked, this, [this] { MakeReport(); });
    // Enter where no field takes it makes the report; without this the first
    // button, 인쇄형식, would be the dialog's default.
    c_bbt_MakeReport->setDefault(true);
    connect(c_bbt_Cancle, &QPushButton::clicked, this, &QDialog::reject);
    // activated comes from the user's choice alone, not from the setCurrentIndex call in SetInfo,
    // so filling the box does not write the memo.
    connect(c_cbx_Sort, &QComboBox::activated, this, [this](int index) {
        std::string sort = GetRptInfoValue(State.memo, kSort);
        // The memo counts sort orders from 1: picking the third entry, index 2, stores "3" in part
        // 2. SetRptField changes only the local copy, so the value has to be put back into the
        // memo before PrintScopeEdits is asked for the range.
        SetRptField(2, sort, std::to_string(index + 1));
        SetRptInfoValue(State.memo, kSort, sort);
        if (GetRptField(1, GetRptInfoValue(State.memo, kPrintScope), "") == "Y") {
            auto edits = State.PrintScopeEdits();
            c_edt_PrintStart->setText(Q(edits[0]));
            c_edt_PrintEnd->setText(Q(edits[1]));
        }
    });
    // textEdited fires for typing but not for setText or clear, so emptying the field inside this
    // handler does not call it again.
    for (QLineEdit* edit : {c_edt_PrintStart, c_edt_PrintEnd})
        connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& text) {
            const RptChoice sort = ReadRptChoice(State.memo, kSort, State.code);
            // The codes are tested for emptiness before selected is used as an index, since a
            // report without sort orders has none.
            const bool byNumber = !sort.codes.empty() && sort.codes[sort.selected] == "N";
            // A single non-digit empties the whole field: typing "12a" loses the "12" too. The
            // range is stored after that, so the memo receives an empty bound rather than the
            // rejected text.
            if (byNumber && !text.isEmpty() &&
                std::any_of(text.begin(), text.end(), [](QChar c) { return !c.isDigit(); })) {
                edit->clear();
                ShowMessage(MsgKind::Warning, "번호순 Sort일때는 숫자만 입력할 수 있습니다.");
            }
            ApplyRptPrintScope(State.memo, Cp949FromQString(c_edt_PrintStart->text()),
                               Cp949FromQString(c_edt_PrintEnd->text()));
        });
    // The first option of a comparison report changes what the range
    // means: the range edits start over.
    connect(c_cbx_Option[0], &QComboBox::activated, this, [this] {
        // The fourth character is the report group, as in RPTD09; the length is checked first so
        // that a shorter code is not read past its end.
        if (State.code.size() < 4 || State.code[3] != 'D') return;
        if (GetRptField(1, GetRptInfoValue(State.memo, kPrintScope), "") != "Y") return;
        // clear() does not emit textEdited, so the range handler above stays silent here. The
        // empty texts are handed over with Input() at the next Save.
        c_edt_PrintStart->clear();
        c_edt_PrintEnd->clear();
    });
    // finished follows reject as well as accept, so closing with 종료 or Esc still keeps the
    // settings. A dialog that was not prepared writes nothing.
    connect(this, &QDialog::finished, this, [this] {
        if (prepared_) Save();
    });
    // Enter and the arrows move between the controls; Esc closes.
    auto* keys = new ComboKeyFilter(
        [this](QWidget*, int answer) {
            // The filter answers 2 for a step forward, 1 for a step back and 27 for closing.
            if (answer == 1 || answer == 2) MoveOn(answer == 2);
            if (answer == 27) reject();
        },
        this);
    // Check boxes and the read-only field list take the same keys: Enter
    // there moves on instead of reaching "보고서 작성".
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w) || w == c_edt_FieldList ||
            w->property(kNumberEditProperty).toBool())
            w->installEventFilter(keys);
    // Plain line edits go through the dialog's own eventFilter instead of the combo filter.
    for (QLineEdit* edit : {c_Edt_FileName, c_edt_PrintStart, c_edt_PrintEnd})
        edit->installEventFilter(this);
    setProperty("helpContext", 60002);
    setMinimumWidth(520);
    CentreOnScreenWhenShown(this);
}

// Returning true swallows the key. Otherwise Enter in a text field would travel on to the dialog
// and press its default button, starting a build while the user just wants the next field.
bool Tfm_RptOption::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            MoveOn(true);
            return true;
        }
        if (key == Qt::Key_Up) {
            MoveOn(false);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Enter and the arrows go from field to field past the buttons that open
// other windows (print format, font, work type), so that Enter walks on to
// "보고서 작성" and never opens one of them on the way.
void Tfm_RptOption::MoveOn(bool forward) {
    // Steps until the focus rests on something other than the three skipped buttons. From the file
    // name, Enter passes 인쇄형식 and the font button and goes on. Coming back to the start ends the
    // loop, and the limit of 64 steps ends it if neither condition is ever met.
    QWidget* start = QApplication::focusWidget();
    for (int guard = 0; guard < 64; ++guard) {
        FocusNextControl(QApplication::focusWidget(), forward);
        QWidget* at = QApplication::focusWidget();
        if (at == start || (at != c_bbt_PrintStyle && at != c_spb_Font && at != Button1)) return;
    }
}

// Runs the installed work-type browser on the project. Its answer goes into the shared build
// options, not into the memo, so it is not saved with the report's settings.
void Tfm_RptOption::ChooseWorkType() {
    if (!RptWorkTypeBrowser() || !project_) {
        ShowNotReady("공종 선택");
        return;
    }
    const RptWorkTypeChoice c = RptWorkTypeBrowser()(*project_);
    // Leaving the browser without a choice keeps the one made before.
    if (!c.done) return;
    RptBuildOptions().workTypeCode = c.code;
    RptBuildOptions().workTypeFirstSeq = c.firstSeq;
    RptBuildOptions().workTypeLastSeq = c.lastSeq;
}

// Has to succeed before the dialog is run: it sets project_ and prepared_, which Save and
// MakeReport both require. On false the caller drops the dialog without showing it.
bool Tfm_RptOption::Classinit(TProjInfo& project, const std::string& code) {
    project_ = &project;
    prepared_ = PrepareRptOption(State, code, OpenCodes(), Syscom(), Work());
    if (!prepared_) return false;
    setWindowTitle(u"인쇄옵션 - "_qs + Q(GetRptTitle(State.code)));
    SetInfo();
    return true;
}

void Tfm_RptOption::SetInfo() {
    // A reference, not a copy: the column fitting below works on State.memo, and the later reads
    // through this name see the result.
    const std::string& memo = State.memo;
    if (memo.empty()) {
        ShowMessage(MsgKind::Error, "보고서 사용자정보화일(RptUse.Dbf)이 손상되었습니다.");
        return;
    }
    // Done before the field list is shown, so that the list displays the columns as fitted to the
    // project's price book names.
    if (State.code == "RPTA03" && project_)
        FitPriceBookColumns(State.memo, {project_->MaName1, project_->MaName2, project_->MaName3,
                                         project_->MaName4, project_->MaName5});
    // USEROPT part 2 "0": no print-format editor (for two bill codes the
    // headings' font button stands in its place).
    const bool editable = GetRptField(2, GetRptInfoValue(memo, kUserOpt), "1") != "0";
    c_bbt_PrintStyle->setEnabled(editable);
    // With part 2 at "0", RPTB09 and RPTB11 hide the button and show the font button, while a
    // report such as RPTA01 keeps it visible but greyed and has no font button.
    c_bbt_PrintStyle->setVisible(editable || (State.code != "RPTB09" && State.code != "RPTB11"));
    // isVisibleTo asks whether the button would show once the dialog does. isVisible would answer
    // false here, because the dialog is not on screen yet, and the font button would then appear
    // for reports that should not have it.
    c_spb_Font->setVisible(!c_bbt_PrintStyle->isVisibleTo(this));
    // The prefix is a fixed label and just the rest of the name can be edited; MakeReport joins
    // the two again to find the index file.
    c_Lbl_RptName->setText(Q(State.Prefix()));
    c_Edt_FileName->setText(Q(State.Name()));
    c_edt_FieldList->setText(Q(State.FieldList()));
    // Loads one memo key into a combo box. A key without codes hides its whole row, while a choice
    // that is present but not enabled stays visible and greyed.
    auto fill = [&](QComboBox* box, QWidget* row, const char* key) {
        RptChoice c = ReadRptChoice(memo, key, State.code);
        box->clear();
        for (const std::string& caption : c.captions)
            box->addItem(Q(caption));
        box->setCurrentIndex(c.selected);
        box->setEnabled(c.enabled());
        row->setVisible(!c.codes.empty());
    };
    fill(c_cbx_Sort, sortRow_, kSort);
    const char* opts[] = {kOpt1, kOpt2, kOpt3, kOpt4};
    for (int i = 0; i < 4; ++i)
        fill(c_cbx_Option[static_cast<size_t>(i)], optionRows_[static_cast<size_t>(i)], opts[i]);
    fill(c_cbx_Bigo, bigoRow_, kBigo);
    c_lbl_Bigo->setText(State.code == "RPTE05" ? QString() : u"비고내용:"_qs);
    // A report whose memo has no print range hides the row, and its edits keep whatever they held,
    // which is nothing in a new dialog.
    const bool scope = !GetRptInfoValue(memo, kPrintScope).empty();
    scopeRow_->setVisible(scope);
    if (scope) {
        auto edits = State.PrintScopeEdits();
        c_edt_PrintStart->setText(Q(edits[0]));
        c_edt_PrintEnd->setText(Q(edits[1]));
    }
    const std::string& code = State.code;
    Chk_TotAutoInsert->setVisible(RptShowsAutoTotal(code));
    CheckBox1->setVisible(RptShowsFacilityCode(code));
    CheckBox2->setVisible(RptNeedsWorkType(code));
    if (code == "RPTB16") CheckBox2->setText(u"수량이 0인 산출근거 출력 제외"_qs);
    Button1->setVisible(RptNeedsWorkType(code));
    // The build options outlive the dialog, so a work type picked for an earlier report is dropped
    // here. MakeReport then refuses to build until the user has chosen again.
    if (RptNeedsWorkType(code)) RptBuildOptions().workTypeCode.clear();
    floatRow_->setVisible(code == "RPTA03");
    // The parts are numbered top, bottom, left, right, the order in which Input() hands them back;
    // a missing part falls back to its default.
    const std::string space = GetRptInfoValue(memo, kPageSpace);
    c_Ned_TopSpace->SetValue(GetRptFieldInt(1, space, kDefaultMarginTop));
    c_Ned_BottomSpace->SetValue(GetRptFieldInt(2, space, kDefaultMarginBottom));
    c_Ned_LeftSpace->SetValue(GetRptFieldInt(3, space, kDefaultMarginLeft));
    c_Ned_RightSpace->SetValue(GetRptFieldInt(4, space, kDefaultMarginRight));
}

// Takes a snapshot of the controls. Combo choices are indexes from 0, and a box without entries
// gives -1, so the receiver has to accept that value.
RptOptionInput Tfm_RptOption::Input() const {
    RptOptionInput in;
    in.name = Cp949FromQString(c_Edt_FileName->text().trimmed());
    in.sort = c_cbx_Sort->currentIndex();
    in.bigo = c_cbx_Bigo->currentIndex();
    for (size_t i = 0; i < 4; ++i)
        in.options[i] = c_cbx_Option[i]->currentIndex();
    in.printStart = Cp949FromQString(c_edt_PrintStart->text());
    in.printEnd = Cp949FromQString(c_edt_PrintEnd->text());
    in.margins = {
        static_cast<int>(c_Ned_TopSpace->Value()), static_cast<int>(c_Ned_BottomSpace->Value()),
        static_cast<int>(c_Ned_LeftSpace->Value()), static_cast<int>(c_Ned_RightSpace->Value())};
    return in;
}

// Moves the controls into the memo and writes it to the work folder. It runs before each build and
// once more when the dialog closes, and it returns false without writing if the dialog was not
// prepared.
bool Tfm_RptOption::Save() {
    if (!prepared_ || !project_) return false;
    ApplyRptOption(State, Input(), *project_);
    return WriteWorkingRptMemo(Work(), State.code, State.memo);
}

// Builds the report with the present settings and leaves the dialog open for another one. The
// checks come first, so a bad name or a missing work type returns before anything is saved,
// deleted or built.
void Tfm_RptOption::MakeReport() {
    if (!prepared_ || !project_) return;
    const RptOptionInput in = Input();
    if (!CheckRptName(in.name)) { // a name, and no path or wildcard in it
        c_Edt_FileName->setFocus(Qt::OtherFocusReason);
        c_Edt_FileName->selectAll();
        return;
    }
    const std::string code = State.code;
    RptBuildChoices& choices = RptBuildOptions();
    // Boxes hidden for this report still pass on their state, so autoTotal and zeroExcluded are
    // true by default even where the user cannot see them. Only facilityCode is tied to the
    // reports that show its box.
    choices.autoTotal = Chk_TotAutoInsert->isChecked();
    choices.facilityCode = RptShowsFacilityCode(code) && CheckBox1->isChecked();
    choices.zeroExcluded = CheckBox2->isChecked();
    choices.priceBookDecimals = static_cast<int>(c_nbt_Float->Value());
    // The format is derived from the decimals set just above, so the two have to be changed
    // together.
    choices.priceBookFormat = RptDecimalsFormat(choices.priceBookDecimals);
    if (RptNeedsWorkType(code) && choices.workTypeCode.empty()) {
        ShowMessage(MsgKind::Information,
                    "공종을 선택하지 않으셨습니다.\r\n\r\n공종 선택후 보고서 작성이 가능합니다.",
                    "알 림");
        return;
    }
    // Disabled for the build, the dialog drops its focus: the control that
    // had the keys takes them again afterwards, where the user sees them.
    const QPointer<QWidget> keys = focusWidget();
    setEnabled(false);
    // RunRptEntry receives the work folder and not State, so the settings must be written there
    // before it starts.
    Save();
    // An index file left over from an earlier report of the same name is removed, so that it does
    // not stand beside the newly built table. The search ignores case, as the file may be spelled
    // .CDX.
    const std::string folder = RptFolder(RptProjectFolder(*project_));
    if (const std::string cdx =
            FindFileNoCase(folder, Cp949FromQString(c_Lbl_RptName->text()) + in.name + ".cdx");
        !cdx.empty()) {
        // With an error code, remove does not throw: if the file cannot be deleted, the build goes
        // ahead anyway.
        std::error_code ec;
        fs::remove(cdx, ec);
    }
    RunRptEntry(code, *project_, Work(), in.name, kRptBuild);
    setEnabled(true);
    // The focus is given back only if nothing else in the dialog has taken it, and the QPointer is
    // null if the control was destroyed during the build.
    if (keys && !focusWidget()) keys->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- report window

TFM_RptMain::TFM_RptMain(QWidget* parent) : QDialog(parent) {
    // The controls come first and SetProject near the end, because it writes to the project
    // buttons, the folder label and the file list, and switches the comparison menu.
    setWindowTitle(u"보고서"_qs);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu(u"보고서"_qs);
    file->addAction(u"보고서 복      사"_qs, QKeySequence(Qt::Key_F2), this,
                    [this] { ExportSelected(); });
    file->addAction(u"보고서 가져오기"_qs, QKeySequence(Qt::Key_F3), this,
                    [this] { ImportFile(); });
    file->addAction(u"보고서 삭      제"_qs, QKeySequence(u"Ctrl+D"_qs), this,
                    [this] { DeleteSelected(); });
    file->addAction(u"파일목록    새로고침"_qs, QKeySequence(u"Ctrl+R"_qs), this,
                    [this] { DisplayFileList(); });
    file->addAction(u"보고서제목 한영설정"_qs, QKeySequence(u"Ctrl+K"_qs), this,
                    [this] { TitleSetting(); });
    // Tab and Shift+Tab move between the projects from any control of the
    // window: shortcuts come before the file list's and the focus chain's Tab.
    file->addAction(u"프로젝트 오른쪽이동"_qs, QKeySequence(Qt::Key_Tab), this,
                    [this] { MoveProject(true); });
    file->addAction(u"프로젝트    왼쪽이동"_qs, QKeySequence(u"Shift+Tab"_qs), this,
                    [this] { MoveProject(false); });
    file->addAction(u"보고서파일 인쇄"_qs, QKeySequence(u"Ctrl+P"_qs), this,
                    [this] { ReopenSelected(); });
    file->addAction(u"E&xit"_qs, QKeySequence(u"Alt+X"_qs), this, &QDialog::reject);
    std::map<std::string, QMenu*> menus, submenus;
    for (const MenuItem& m : kMenus) {
        // For a new name operator[] inserts a null pointer, and since this is a reference, the
        // menu created next is stored in the map. The first 제출용 row therefore creates the menu and
        // the following ones find it.
        QMenu*& menu = menus[m.menu];
        if (!menu) menu = bar->addMenu(Q(m.menu));
        QMenu* target = menu;
        if (*m.submenu) {
            // The group is part of the key, for example "제출용/공사비예산서", so equal submenu captions in
            // two groups would still give two submenus.
            QMenu*& sub = submenus[std::string(m.menu) + "/" + m.submenu];
            if (!sub) {
                if (std::string(m.submenu) == "도로공사") menu->addSeparator();
                sub = menu->addMenu(Q(m.submenu));
            }
            target = sub;
        }
        const std::string code = m.code;
        target->addAction(Q(m.caption), this, [this, code] { MenuCommand(code); });
    }
    // Remembered so that SetProject can disable the whole group while fewer than two projects are
    // open.
    ComparisonMenu = menus["대비분석"];
    top->setMenuBar(bar);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    for (int i = 0; i < 7; ++i) {
        auto* b = new QPushButton(this);
        b->setMinimumHeight(24);
        buttons->addWidget(b, 1);
        C_Pnl_Sel[static_cast<size_t>(i)] = b;
        connect(b, &QPushButton::clicked, this, [this, i] {
            // A button without text stands for a slot with no open project and does nothing.
            // Buttons count from 0 and slots from 1, hence the added one.
            if (!C_Pnl_Sel[static_cast<size_t>(i)]->text().isEmpty()) SetProject(i + 1);
        });
    }
    top->addLayout(buttons);
    auto* info = new QHBoxLayout;
    info->setContentsMargins(6, 2, 6, 2);
    info->addWidget(new QLabel(u"Directory :"_qs, this));
    C_Lbl_Dir = new QLabel(this);
    info->addWidget(C_Lbl_Dir, 1);
    const std::pair<QString, std::function<void()>> tools[] = {
        {u"보고서제목 한영전환설정(Ctrl+K)"_qs, [this] { TitleSetting(); }},
        {u"보고서삭제(Ctrl+D)"_qs, [this] { DeleteSelected(); }},
        {u"보고서화일출력(Ctrl+P)"_qs, [this] { ReopenSelected(); }},
        {u"화일목록 새로고침(Ctrl+R)"_qs, [this] { DisplayFileList(); }},
        {u"보고서 가져오기(F3)"_qs, [this] { ImportFile(); }},
        {u"보고서복사(F2)"_qs, [this] { ExportSelected(); }},
        {u"닫기(Alt+X)"_qs, [this] { reject(); }},
    };
    for (const auto& [hint, run] : tools) {
        auto* b = new QToolButton(this);
        // The button shows the text before the bracket and the tooltip all of it: "닫기(Alt+X)"
        // becomes 닫기. An entry here needs an ASCII bracket to be shortened.
        b->setText(hint.left(hint.indexOf(u'(')));
        b->setToolTip(hint);
        connect(b, &QToolButton::clicked, this, run);
        info->addWidget(b);
    }
    top->addLayout(info);
    C_Sgr_RptFile = new QTableWidget(this);
    C_Sgr_RptFile->setColumnCount(5);
    C_Sgr_RptFile->setHorizontalHeaderLabels(
        {u"  화 일 명"_qs, u"구분"_qs, u"       설      명"_qs, u" 화일크기"_qs, u" 생성일자"_qs});
    const int widths[] = {240, 50, 300, 90, 160};
    for (int i = 0; i < 5; ++i)
        C_Sgr_RptFile->setColumnWidth(i, widths[i]);
    C_Sgr_RptFile->setSelectionBehavior(QAbstractItemView::SelectRows);
    C_Sgr_RptFile->setEditTriggers(QAbstractItemView::NoEditTriggers);
    C_Sgr_RptFile->verticalHeader()->hide();
    auto* correct = new QShortcut(QKeySequence(u"Ctrl+F7"_qs), C_Sgr_RptFile);
    connect(correct, &QShortcut::activated, this, [this] { CorrectSelected(); });
    connect(C_Sgr_RptFile, &QTableWidget::cellDoubleClicked, this, [this] { ReopenSelected(); });
    top->addWidget(C_Sgr_RptFile, 1);
    C_Status = new QStatusBar(this);
    C_Status->setSizeGripEnabled(false);
    top->addWidget(C_Status);
    // Hints and notices show here while the window covers the main window;
    // the main window keeps them too.
    mainStatus_ = SetStatusSink([this](int panel, const std::string& text) {
        if (panel == StatusPanelHint) C_Status->showMessage(Q(text));
        if (mainStatus_) mainStatus_(panel, text);
    });
    resize(1000, 640);
    // Starts on the program's current slot, or on slot 1 when that number lies outside the open
    // projects.
    SetProject(CurrentSlot >= 1 && CurrentSlot <= OpenProjectCount ? CurrentSlot : 1);
    // The file list takes the keys when the window shows (Esc, Del, Ctrl+F7).
    C_Sgr_RptFile->setFocus();
}

TFM_RptMain::~TFM_RptMain() {
    // The installed sink holds a pointer to this window, so the former one must be back in place
    // before the window is gone.
    SetStatusSink(std::move(mainStatus_));
}

std::string TFM_RptMain::ReportFolder() const {
    return project_ ? RptFolder(RptProjectFolder(*project_)) : std::string();
}

// Switches the window to another slot: marks its button, creates the report folder if needed and
// lists its files. slot_ and project_ are set only here, and MoveProject relies on their matching.
void TFM_RptMain::SetProject(int slot) {
    slot_ = slot;
    project_ = ProjSlot(slot);
    for (int n = 1; n <= 7; ++n) {
        TProjInfo* p = ProjSlot(n);
        QPushButton* b = C_Pnl_Sel[static_cast<size_t>(n - 1)];
        b->setText(p && n <= OpenProjectCount ? Q(p->Code).trimmed() : QString());
        // Each button starts from the window's own palette, so the one selected before loses its
        // highlight without being tracked.
        QPalette pal = palette();
        if (n == slot) {
            pal.setColor(QPalette::Button, VynColor(SelectColor));
            pal.setColor(QPalette::ButtonText, VynColor(SelectFontColor));
        }
        b->setAutoFillBackground(true);
        b->setPalette(pal);
    }
    const std::string folder = ReportFolder();
    std::error_code ec;
    // The folder has to exist before it is listed, and a new project may not have one yet. A
    // failure goes into the error code instead of an exception.
    if (!folder.empty()) fs::create_directories(folder, ec);
    C_Lbl_Dir->setText(Q(folder));
    if (ComparisonMenu) ComparisonMenu->setEnabled(OpenProjectCount > 1);
    DisplayFileList();
}

void TFM_RptMain::DisplayFileList() {
    const std::vector<RptFileEntry> files = ListRptFiles(ReportFolder());
    // At least one row is kept, so an empty folder shows a blank line. That row has no items, and
    // SelectedName returns an empty string for it.
    C_Sgr_RptFile->setRowCount(std::max<int>(1, static_cast<int>(files.size())));
    // Changing the row count leaves the surviving rows as they were; without this, an emptied
    // folder would still show its last file in row 0.
    C_Sgr_RptFile->clearContents();
    for (int r = 0; r < static_cast<int>(files.size()); ++r) {
        const RptFileEntry& f = files[static_cast<size_t>(r)];
        const QString cells[] = {Q(f.name), Q(f.type), Q(f.description),
                                 QString::number(static_cast<qulonglong>(f.size)), Q(f.dateTime)};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            C_Sgr_RptFile->setItem(r, c, item);
        }
    }
}

// An empty result means either no current row or the blank row of an empty list. Callers that act
// on a file stop there.
std::string TFM_RptMain::SelectedName() const {
    const int row = C_Sgr_RptFile->currentRow();
    QTableWidgetItem* item = row >= 0 ? C_Sgr_RptFile->item(row, 0) : nullptr;
    return item ? Cp949FromQString(item->text()) : std::string();
}

// The result tells whether the dialog could be opened, not whether a report was made: closing it
// without building still returns true.
bool TFM_RptMain::RunOptionForm(const std::string& code) {
    // Also reached from the summary and statement windows, not only the menu.
    if (!project_ || !CheckRptCatalogVersion(Syscom(), Work())) return false;
    Tfm_RptOption dialog(this);
    if (!dialog.Classinit(*project_, code)) return false;
    dialog.exec();
    return true;
}

namespace {
// Being local to the function, the map is created at first use, so an opener may register during
// program start, whatever the order in which source files are initialised.
std::map<std::string, RptWindowOpener>& RptWindowOpeners() {
    static std::map<std::string, RptWindowOpener> openers;
    return openers;
}
} // namespace

// A second registration for the same code replaces the first, and an empty opener counts as none,
// since MenuCommand tests it before the call.
void SetRptWindowOpener(const std::string& code, RptWindowOpener opener) {
    RptWindowOpeners()[code] = std::move(opener);
}

// Tries the targets in a fixed order: a registered opener, the two cover reports, the codes that
// need a window of their own, then the option dialog. For RptC01 an opener therefore wins, and
// without one the user gets the notice.
void TFM_RptMain::MenuCommand(const std::string& code) {
    if (!CheckRptCatalogVersion(Syscom(), Work()) || !project_) return;
    if (auto it = RptWindowOpeners().find(code); it != RptWindowOpeners().end() && it->second) {
        it->second(*project_, *this);
        // The window may have written or removed reports, so the list is read again.
        DisplayFileList();
        return;
    }
    if (code == "RptZ01") return RunRptZ01(this, Work());
    if (code == "RptZ02") return RunRptZ02(this, Work());
    if (code == "RptC01" || code == "RptC02" || code == "RptB08" || code == "RptB09" ||
        code == "RptB11") {
        // Windows of their own (summaries, statements).
        std::string title = GetRptTitle(code);
        ShowNotReady(title.empty() ? code : title);
        return;
    }
    if (!HasRptEntry(code)) {
        // No report unit builds this code yet: no dialog over a missing layout.
        ShowNotReady(GetRptTitle(code));
        return;
    }
    RunOptionForm(code);
    DisplayFileList();
}

void TFM_RptMain::ReopenSelected() {
    if (!project_) return;
    const std::string name = SelectedName();
    // No current row means there is nothing to do. The blank row of an empty list is different:
    // its empty name skips the test for the file and is passed on to ReopenRptFile.
    if (C_Sgr_RptFile->currentRow() < 0) return;
    // The list is a snapshot from the last refresh, so the file can have vanished since. The
    // refresh in this branch removes the outdated row.
    if (!name.empty() && FindFileNoCase(ReportFolder(), name).empty()) {
        ShowMessage(MsgKind::Warning, "이미 삭제되었거나 없는 보고서입니다.");
        DisplayFileList();
        return;
    }
    ReopenRptFile(*project_, Work(), name);
}

void TFM_RptMain::CorrectSelected() {
    const std::string name = SelectedName();
    if (name.empty()) return;
    if (FindFileNoCase(ReportFolder(), name).empty()) {
        ShowMessage(MsgKind::Warning, "이미 삭제되었거나 없는 보고서입니다.");
        DisplayFileList();
        return;
    }
    const int row = C_Sgr_RptFile->currentRow();
    const QString description =
        C_Sgr_RptFile->item(row, 2) ? C_Sgr_RptFile->item(row, 2)->text() : QString();
    TFm_Rpt_ValueCorrect dialog(this);
    // A file that cannot be loaded for correction ends the command before a window appears.
    if (!dialog.ClassInit(ReportFolder(), name)) return;
    dialog.setWindowTitle(description + u" 보고서("_qs + Q(name) + u")"_qs);
    dialog.exec();
}

void TFM_RptMain::TitleSetting() {
    Tfm_RptTitleSetting dialog(this);
    if (dialog.Open()) dialog.exec();
}

void TFM_RptMain::DeleteSelected() {
    if (SelectedName().empty()) return;
    if (Ask(MsgKind::Question, "화일을 삭제하시겠습니까?", MsgButtons::YesNo) != MsgButton::Yes)
        return;
    // Several rows may be selected, and the question above is asked once for all of them. If there
    // is a current row but no selection, that row alone is taken.
    QList<int> rows;
    for (const QModelIndex& i : C_Sgr_RptFile->selectionModel()->selectedRows())
        rows << i.row();
    if (rows.isEmpty()) rows << C_Sgr_RptFile->currentRow();
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // The table is not changed during the loop, so the row numbers stay valid; DisplayFileList
    // rebuilds it at the end. Rows without an item are passed over.
    for (int r : rows)
        if (QTableWidgetItem* item = C_Sgr_RptFile->item(r, 0))
            DeleteListedRptFile(ReportFolder(), Cp949FromQString(item->text()));
    DisplayFileList();
}

void TFM_RptMain::ImportFile() {
    // A failed write (its message names the path and the reason) offers the
    // chooser again.
    for (bool failed = true; failed;) {
        auto file = ChooseOpenFile("보고서 가져오기", ReportFolder(), "DBF files (*.dbf)|*.DBF");
        if (!file) break;
        failed = false;
        ImportRptFile(file->string(), ReportFolder(), &failed);
    }
    DisplayFileList();
}

void TFM_RptMain::ExportSelected() {
    const std::string name = SelectedName();
    if (name.empty()) return;
    if (FindFileNoCase(ReportFolder(), name).empty()) {
        ShowMessage(MsgKind::Warning, "이미 삭제되었거나 없는 보고서입니다.");
        DisplayFileList();
        return;
    }
    // A failed write (its message names the path and the reason) offers the
    // chooser again, where it was.
    fs::path at = ProgramDir();
    for (bool failed = true; failed;) {
        auto folder = ChooseFolder("보고서복사", at);
        if (!folder) break;
        failed = false;
        ExportRptFile(ReportFolder(), name, folder->string(), &failed);
        // Remembers the folder just tried, so that the chooser opens there again after a failure.
        at = *folder;
    }
    DisplayFileList();
}

void TFM_RptMain::MoveProject(bool right) {
    // The last test catches a slot that has been closed or given to another project since
    // SetProject stored the pointer; moving on from it would start from a stale position.
    if (!project_ || slot_ < 1 || slot_ > OpenProjectCount || ProjSlot(slot_) != project_) {
        ShowMessage(MsgKind::Error, "프로젝트 변경 중 오류가 발생했습니다.", "오류");
        return;
    }
    int next = slot_;
    if (right) {
        // Wraps round at the last open project, or at 7, the number of buttons. With three
        // projects open, right goes from 2 to 3 and from 3 to 1, and left goes from 1 to 3.
        next = slot_ >= 7 || slot_ + 1 > OpenProjectCount ? 1 : slot_ + 1;
    } else {
        next = slot_ <= 1 ? std::max(1, OpenProjectCount) : slot_ - 1;
    }
    SetProject(next);
}

// Sees the keys that the focused control did not use itself. QDialog would close on Esc without
// asking, so that key is caught here; the menu and the close button call reject directly and ask
// nothing.
void TFM_RptMain::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (Ask(MsgKind::Question, "보고서 작업을 종료하시겠습니까?", MsgButtons::OkCancel,
                MsgButton::None, "보고서") == MsgButton::Ok)
            reject();
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        DeleteSelected();
        return;
    }
    QDialog::keyPressEvent(event);
}

void OpenReportWindow(TProjInfo& project) {
    TFM_RptMain window(QApplication::activeWindow());
    // The constructor has already picked a slot. This replaces it with the slot of the given
    // project, and if the project is in none of them, the first pick stands.
    for (int s = 1; s <= OpenProjectCount; ++s)
        if (ProjSlot(s) == &project) window.SetProject(s);
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    window.exec();
}

} // namespace vyn::rpt
