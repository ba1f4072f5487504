/*
 * Builds a four-page settings dialog and moves values between its controls and UserConfig. The
 * constructor creates the pages, buttons and shortcuts but loads no settings; that happens in
 * FormShow, which showEvent runs when the dialog is opened. From then on edits live only in the
 * widgets: OK gathers them into a copy, stores that in UserConfig, writes it to the settings file
 * and reports the project tree choice, while Cancel just closes. The page stack, the page buttons
 * and the first-focus controls are all indexed by the same Page value, so their orders have to
 * agree.
 */
#include "mainwindow/usersettings.h"

#include "controls/numedit.h"
#include "core/gui/uihelpers.h"
#include "platform/gui/qtext.h"
#include "platform/gui/screenplace.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace vyn {

namespace {

// The position of an entry is what gets stored in the Input... settings, so reordering these three
// would change the meaning of values already saved.
QComboBox* InputModeList(QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->addItems({QStringLiteral("영문"), QStringLiteral("한글"), QStringLiteral("None")});
    return c;
}

// An index the list does not have leaves the box blank. Together with IndexOr this lets an odd
// stored value survive: with three entries a stored 7 shows as no selection (-1), and OK then
// keeps 7 unless the user picked something.
void SetIndex(QComboBox* c, int index) {
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

// An index the list has, else the value it replaces.
int IndexOr(const QComboBox* c, int previous) {
    return c->currentIndex() >= 0 ? c->currentIndex() : previous;
}

} // namespace

// An empty iniFile means the path from UserIniPath(). The controls get the dialog, a page or a
// group as parent, so Qt deletes them along with it.
TFM_UserConfig::TFM_UserConfig(QWidget* parent, std::filesystem::path iniFile)
    : QDialog(parent), iniFile_(iniFile.empty() ? UserIniPath() : std::move(iniFile)) {
    setWindowTitle(QStringLiteral("환경 설정"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    // Page buttons.
    auto* buttons = new QButtonGroup(this);
    // The button's id in the group is its Page value, which is what idClicked hands back below.
    // The group is exclusive by default, so checking one button releases the previous one.
    auto pageButton = [&](const QString& text, Page page) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(text);
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumSize(84, 40);
        buttons->addButton(b, page);
        return b;
    };
    C_Sbt_Gibon = pageButton(QStringLiteral("기본설정"), PageGibon);
    C_Sbt_Screen = pageButton(QStringLiteral("화면설정"), PageScreen);
    C_Sbt_Input = pageButton(QStringLiteral("입력환경"), PageInput);
    C_Sbt_Output = pageButton(QStringLiteral("출력환경"), PageOutput);
    // idClicked comes from a user's click and not from setChecked, so the setChecked in ShowPage
    // does not call back into here.
    connect(buttons, &QButtonGroup::idClicked, this,
            [this](int id) { ShowPage(static_cast<Page>(id)); });

    C_Pgs_Pages = new QStackedWidget(this);

    // 기본설정
    C_Pnl_Gibon = new QWidget(C_Pgs_Pages);
    C_Edt_Company = new QLineEdit(C_Pnl_Gibon);
    C_Edt_Name = new QLineEdit(C_Pnl_Gibon);
    C_Edt_Dir = new QLineEdit(C_Pnl_Gibon);
    C_Grp_VynDirect = new QGroupBox(QStringLiteral(" VYN Direct "), C_Pnl_Gibon);
    C_Chk_ShowVynDirect =
        new QCheckBox(QStringLiteral("프로그램 시작시 VYN Direct 실행하지 않음"), C_Grp_VynDirect);
    (new QVBoxLayout(C_Grp_VynDirect))->addWidget(C_Chk_ShowVynDirect);
    // The group stays hidden, but its check box is still filled by FormShow and read by OK, so the
    // stored value passes through a save unchanged.
    C_Grp_VynDirect->hide();
    {
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("회사명"), C_Edt_Company);
        form->addRow(QStringLiteral("사용자명"), C_Edt_Name);
        form->addRow(QStringLiteral("데이타디렉토리"), C_Edt_Dir);
        auto* v = new QVBoxLayout(C_Pnl_Gibon);
        v->addLayout(form);
        v->addWidget(C_Grp_VynDirect);
        v->addStretch();
    }

    // 화면설정
    c_pnl_screen = new QWidget(C_Pgs_Pages);
    const QString hideHint = QStringLiteral("그리드에서 할증,단위관련 항목 숨김");
    auto* billGroup = new QGroupBox(QStringLiteral("내역서/일위대가/중기사용료"), c_pnl_screen);
    C_Chk_DspNSub = new QCheckBox(QStringLiteral("하단 Display"), billGroup);
    C_Chk_DspUnitK = new QCheckBox(QStringLiteral("단위관련(적용TIME,단위환산)"), billGroup);
    C_Chk_DspUnitK->setToolTip(hideHint);
    C_Chk_DspPrice = new QCheckBox(QStringLiteral("단가/금액동시표기"), billGroup);
    C_Chk_DspInc = new QCheckBox(QStringLiteral("할증"), billGroup);
    C_Chk_DspGita = new QCheckBox(QStringLiteral("기타(재/노/경 할증,사급/관급)"), billGroup);
    C_Chk_DspGita->setToolTip(hideHint);
    C_Chk_DspQCode = new QCheckBox(QStringLiteral("수량산출(내역서에만 적용)"), billGroup);
    C_Chk_DspBigo = new QCheckBox(QStringLiteral("비고"), billGroup);
    C_Chk_DspScode = new QCheckBox(QStringLiteral("시설자재코드"), billGroup);
    {
        auto* v = new QVBoxLayout(billGroup);
        v->addWidget(C_Chk_DspNSub);
        v->addWidget(new QLabel(QStringLiteral("컬럼 환경"), billGroup));
        auto* cols = new QGridLayout;
        cols->setContentsMargins(16, 0, 0, 0);
        cols->addWidget(C_Chk_DspUnitK, 0, 0);
        cols->addWidget(C_Chk_DspPrice, 0, 1);
        cols->addWidget(C_Chk_DspInc, 1, 0);
        cols->addWidget(C_Chk_DspGita, 1, 1);
        cols->addWidget(C_Chk_DspQCode, 2, 0);
        cols->addWidget(C_Chk_DspBigo, 2, 1);
        cols->addWidget(C_Chk_DspScode, 3, 0);
        v->addLayout(cols);
    }
    // Makes a group holding a single check box. The box is handed back through the reference,
    // which sets the member, while the group is returned for the layout.
    auto singleGroup = [this](const QString& title, const QString& check, QCheckBox*& box) {
        auto* g = new QGroupBox(title, c_pnl_screen);
        box = new QCheckBox(check, g);
        (new QVBoxLayout(g))->addWidget(box);
        return g;
    };
    auto* resGroup = singleGroup(QStringLiteral("자재/노임/경비"), QStringLiteral("하단 Display"),
                                 C_Chk_DspGSub);
    auto* qtyGroup =
        singleGroup(QStringLiteral("수량산출"), QStringLiteral("하단 Display"), C_Chk_DspSSub);
    auto* treeGroup = singleGroup(QStringLiteral("프로젝트 트리"), QStringLiteral("좌측 Display"),
                                  C_Chk_ProjTree);
    {
        auto* v = new QVBoxLayout(c_pnl_screen);
        v->addWidget(billGroup);
        auto* row = new QHBoxLayout;
        row->addWidget(resGroup);
        row->addWidget(qtyGroup);
        row->addWidget(treeGroup);
        v->addLayout(row);
        v->addStretch();
    }

    // 입력환경
    C_Pnl_Input = new QWidget(C_Pgs_Pages);
    C_Cmb_CodeIn = InputModeList(C_Pnl_Input);
    C_Cmb_DesIn = InputModeList(C_Pnl_Input);
    C_Cmb_SizeIn = InputModeList(C_Pnl_Input);
    C_Cmb_UnitIn = InputModeList(C_Pnl_Input);
    C_Cmb_BigoIn = InputModeList(C_Pnl_Input);
    {
        auto* v = new QVBoxLayout(C_Pnl_Input);
        v->addWidget(new QLabel(QStringLiteral("한영 입력모드"), C_Pnl_Input));
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("코드"), C_Cmb_CodeIn);
        form->addRow(QStringLiteral("명칭"), C_Cmb_DesIn);
        form->addRow(QStringLiteral("규격"), C_Cmb_SizeIn);
        form->addRow(QStringLiteral("단위"), C_Cmb_UnitIn);
        form->addRow(QStringLiteral("비고"), C_Cmb_BigoIn);
        v->addLayout(form);
        v->addStretch();
    }

    // 출력환경
    C_Pnl_OutPut = new QWidget(C_Pgs_Pages);
    NumberEdit1 = new TNumberEdit(C_Pnl_OutPut);
    // Whole numbers from 0 to OPDecimalMax; OK checks the same range again before it takes the
    // value.
    NumberEdit1->SetDigits(0);
    NumberEdit1->SetMin(0);
    NumberEdit1->SetMax(OPDecimalMax);
    NumberEdit1->setFixedWidth(60);
    ComboBox1 = new QComboBox(C_Pnl_OutPut);
    // OPDecimalOption stores the position in this list: 0 cuts off, 1 rounds to nearest, 2 rounds
    // up.
    ComboBox1->addItems({QStringLiteral("절사"), QStringLiteral("반올림"), QStringLiteral("올림")});
    {
        auto* v = new QVBoxLayout(C_Pnl_OutPut);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("실가동시간 소숫점 자릿수"), C_Pnl_OutPut));
        row->addWidget(NumberEdit1);
        row->addWidget(ComboBox1);
        row->addStretch();
        v->addLayout(row);
        v->addStretch();
    }

    // The stack numbers its pages in the order they are added, and ShowPage uses a Page value as
    // that number, so this order must follow Page.
    C_Pgs_Pages->addWidget(C_Pnl_Gibon);
    C_Pgs_Pages->addWidget(c_pnl_screen);
    C_Pgs_Pages->addWidget(C_Pnl_Input);
    C_Pgs_Pages->addWidget(C_Pnl_OutPut);

    C_Bbt_Ok = new QPushButton(QStringLiteral("확인"), this);
    C_Bbt_Cancel = new QPushButton(QStringLiteral("취소"), this);
    // Push buttons in a dialog are auto-default, so Enter in a field would press one of them.
    // Turning that off leaves Enter free to move between the controls.
    for (QPushButton* b : {C_Bbt_Ok, C_Bbt_Cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(C_Bbt_Ok, &QPushButton::clicked, this, &TFM_UserConfig::C_Bbt_OkClick);
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, &TFM_UserConfig::C_Bbt_CancelClick);

    auto* side = new QVBoxLayout;
    for (QToolButton* b : {C_Sbt_Gibon, C_Sbt_Screen, C_Sbt_Input, C_Sbt_Output})
        side->addWidget(b);
    side->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(C_Bbt_Ok);
    bottom->addWidget(C_Bbt_Cancel);
    auto* body = new QHBoxLayout;
    body->addLayout(side);
    body->addWidget(C_Pgs_Pages, 1);
    auto* top = new QVBoxLayout(this);
    top->addLayout(body);
    top->addLayout(bottom);
    // Ties the window to the layout's size hint, so the user cannot resize it.
    top->setSizeConstraint(QLayout::SetFixedSize);

    // Enter in a text field moves on to the next control, as everywhere.
    InstallMoveKeys(this, {C_Edt_Company, C_Edt_Name, C_Edt_Dir});

    // Esc cancels from everywhere but these.
    for (QWidget* w : std::initializer_list<QWidget*>{
             NumberEdit1, ComboBox1, C_Bbt_Ok, C_Bbt_Cancel, C_Chk_DspScode, C_Chk_ShowVynDirect})
        w->installEventFilter(this);

    // Pages by keyboard: Ctrl+Tab / Ctrl+PgDn and Ctrl+Shift+Tab / Ctrl+PgUp
    // step through them, Alt+1 .. Alt+4 press the page buttons.
    auto step = [this](int by) {
        // Adding 4 keeps the sum from going negative before the remainder is taken. From page 0 a
        // step of -1 gives (0 - 1 + 4) % 4 = 3, and from page 3 a step of +1 gives 8 % 4 = 0, so
        // paging wraps both ways.
        ShowPage(static_cast<Page>((C_Pgs_Pages->currentIndex() + by + 4) % 4));
    };
    for (QKeySequence keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [step] { step(1); });
    // Qt usually reports Shift+Tab as Key_Backtab, so both spellings are registered.
    for (QKeySequence keys : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                              QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [step] { step(-1); });
    int number = 0;
    for (QToolButton* b : {C_Sbt_Gibon, C_Sbt_Screen, C_Sbt_Input, C_Sbt_Output}) {
        // The counter runs along with the list, so the buttons must be listed in Page order.
        const Page page = static_cast<Page>(number++);
        // The digit key codes are consecutive: page 0 gets Key_1 and page 2 gets Key_3.
        const QKeySequence keys(Qt::ALT | (int(Qt::Key_1) + int(page)));
        connect(new QShortcut(keys, this), &QShortcut::activated, this,
                [this, page] { ShowPage(page); });
        // Replaces the plain tooltip set by pageButton, adding the shortcut, as in " (Alt+1)".
        b->setToolTip(b->text() + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) +
                      u')');
    }

    ShowPage(PageGibon);
    CentreOnScreenWhenShown(this);
}

// Clicks, shortcuts and FormShow all change pages through here, which keeps the visible page, the
// pressed button and the focus together. The page indexes both arrays without a check, so it must
// be 0 to 3. A new page needs an entry in each array, and the 4 in the constructor's step has to
// grow with it.
void TFM_UserConfig::ShowPage(Page page) {
    C_Pgs_Pages->setCurrentIndex(page);
    QToolButton* b[] = {C_Sbt_Gibon, C_Sbt_Screen, C_Sbt_Input, C_Sbt_Output};
    // A click has already checked the button, but a shortcut or a call from code has not.
    b[page]->setChecked(true);
    QWidget* first[] = {C_Edt_Company, C_Chk_DspNSub, C_Cmb_CodeIn, NumberEdit1};
    first[page]->setFocus();
}

// Refills every control from UserConfig, so whatever an earlier showing left in them is
// overwritten. Texts are held as CP949 bytes and converted to QString here, and back again on OK.
void TFM_UserConfig::FormShow() {
    ShowPage(PageGibon);
    const TUserConfig& c = UserConfig;
    C_Edt_Company->setText(QStringFromCp949(c.Company));
    C_Edt_Name->setText(QStringFromCp949(c.Name));
    C_Edt_Dir->setText(QStringFromCp949(c.DataDir));
    C_Chk_ShowVynDirect->setChecked(c.VynDirect);
    C_Chk_DspNSub->setChecked(c.NSub);
    C_Chk_DspUnitK->setChecked(c.DspUnitK);
    C_Chk_DspPrice->setChecked(c.DspPrice);
    C_Chk_DspInc->setChecked(c.DspInc);
    C_Chk_DspGita->setChecked(c.DspGita);
    C_Chk_DspQCode->setChecked(c.DspQCode);
    C_Chk_DspBigo->setChecked(c.DspBigo);
    C_Chk_DspScode->setChecked(c.SCode);
    C_Chk_DspGSub->setChecked(c.GSub);
    C_Chk_DspSSub->setChecked(c.SSub);
    C_Chk_ProjTree->setChecked(c.ProjTree);
    SetIndex(C_Cmb_CodeIn, c.InputCode);
    SetIndex(C_Cmb_DesIn, c.InputDes);
    SetIndex(C_Cmb_SizeIn, c.InputSize);
    SetIndex(C_Cmb_UnitIn, c.InputUnit);
    SetIndex(C_Cmb_BigoIn, c.InputBigo);
    NumberEdit1->SetValue(c.OPDecimal);
    SetIndex(ComboBox1, c.OPDecimalOption);
}

// Works on a copy of UserConfig, so settings that have no control in this dialog keep their
// values.
void TFM_UserConfig::C_Bbt_OkClick() {
    TUserConfig c = UserConfig;
    c.Company = Cp949FromQString(C_Edt_Company->text());
    c.Name = Cp949FromQString(C_Edt_Name->text());
    c.DataDir = Cp949FromQString(C_Edt_Dir->text());
    c.VynDirect = C_Chk_ShowVynDirect->isChecked();
    c.NSub = C_Chk_DspNSub->isChecked();
    c.DspUnitK = C_Chk_DspUnitK->isChecked();
    c.DspPrice = C_Chk_DspPrice->isChecked();
    c.DspInc = C_Chk_DspInc->isChecked();
    c.DspGita = C_Chk_DspGita->isChecked();
    c.DspQCode = C_Chk_DspQCode->isChecked();
    c.DspBigo = C_Chk_DspBigo->isChecked();
    c.SCode = C_Chk_DspScode->isChecked();
    c.GSub = C_Chk_DspGSub->isChecked();
    c.SSub = C_Chk_DspSSub->isChecked();
    c.ProjTree = C_Chk_ProjTree->isChecked();
    // The second argument is still the old value at this point, since c began as a copy; it is
    // kept when the box shows no selection.
    c.InputCode = IndexOr(C_Cmb_CodeIn, c.InputCode);
    c.InputDes = IndexOr(C_Cmb_DesIn, c.InputDes);
    c.InputSize = IndexOr(C_Cmb_SizeIn, c.InputSize);
    c.InputUnit = IndexOr(C_Cmb_UnitIn, c.InputUnit);
    c.InputBigo = IndexOr(C_Cmb_BigoIn, c.InputBigo);
    c.OPDecimalOption = IndexOr(ComboBox1, c.OPDecimalOption);
    c.SaveOp = 1;
    // Only a whole number of places is taken; anything else keeps the old count.
    long double places = NumberEdit1->Value();
    // The range test comes before the cast, so the conversion to int cannot overflow. An entry of
    // 2.5 fails because its floor is 2, and the old count stays.
    if (places >= 0 && places <= OPDecimalMax && std::floor(places) == places)
        c.OPDecimal = static_cast<int>(places);
    // Assigned before the file is written, so the new settings apply in this run even when the
    // write fails.
    UserConfig = c;

    // A failed write is only reported. The callback still runs and the dialog still closes as
    // accepted, so an accepted result does not prove that the file was saved.
    if (!WriteUserConfig(UserConfig, iniFile_))
        ShowMessage(MsgKind::Error,
                    PathText(iniFile_) +
                        "\r환경 설정을 저장할 수 없습니다. 바뀐 설정은 프로그램을 마칠 때까지만 "
                        "적용됩니다.");
    // Called on every OK, whether or not the tree setting changed. The test is needed because
    // calling an empty std::function throws.
    if (OnProjTree) OnProjTree(UserConfig.ProjTree);
    accept();
}

void TFM_UserConfig::C_Bbt_CancelClick() {
    reject();
}

// A spontaneous show comes from the window system, for instance when a minimised window is
// restored. Reloading then would throw away what the user has typed so far.
void TFM_UserConfig::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

// Swallows Esc for the controls this filter was installed on. Returning true stops the key before
// the control sees it, so it never travels up to QDialog, which would reject.
bool TFM_UserConfig::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        return true;
    return QDialog::eventFilter(watched, event);
}

// Runs the dialog modally and returns true only when it was closed with OK. The callback has to be
// set before exec, because OK calls it while exec is still running; it may be empty.
bool ShowUserConfigDialog(QWidget* parent, std::function<void(bool)> onProjTree) {
    TFM_UserConfig dlg(parent);
    dlg.OnProjTree = std::move(onProjTree);
    return dlg.exec() == QDialog::Accepted;
}

} // namespace vyn
