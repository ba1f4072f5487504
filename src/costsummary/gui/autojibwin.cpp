/*
 * Lets the user build the summary sheet of one bill item in a grid and write it to the bill. A
 * single sheet object, jib_, holds the rows; the commands change it through small dialogs, after
 * which Fill redraws the grid from it. Insert, modify, delete and rate filling end in Calculate,
 * which also opens the error list when the sheet reports messages. Bill browser, rate wizard,
 * report and builder are reached through hook tables, so a command whose hook is unset answers
 * with a "not ready" notice. The install function fills the builder hooks, and the preparation
 * must run before the window so that an earlier application can be loaded into it.
 */
#include "costsummary/gui/autojibwin.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "controls/fonts.h"
#include "core/badinput.h"
#include "core/gui/uihelpers.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "costsummary/gui/dodratiowin.h"
#include "costsummary/jibports.h"
#include "panellayer/statusnotice.h"
#include "platform/gui/qtext.h"
#include "platform/gui/typeahead.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "reports/framework/gui/rptoutput.h"

namespace vyn {

namespace {

namespace fs = std::filesystem;

QString U(const char16_t* s) {
    return QString::fromUtf16(s);
}
// Strings of the sheet and project are CP949, widgets hold UTF-16: Q converts on the way into a
// widget and S on the way out. U serves the literals of this file, which are UTF-16 already.
QString Q(const std::string& s) {
    return QStringFromCp949(s);
}
std::string S(const QString& s) {
    return Cp949FromQString(s);
}

// The eleven columns follow the order of cells[] in Fill. The last two carry the row's tag and
// short name and are hidden, hence the empty captions and zero widths.
const char16_t* kHeaders[11] = {u"",         u"비 목",       u"변 수", u"*",        u"산 출 근 거",
                                u"비 율(%)", u"추 가 금 액", u"금 액", u"구 성 비", u"",
                                u""};
const int kWidths[11] = {12, 179, 39, 12, 142, 53, 94, 116, 54, 0, 0};

// Reads what the user sees, commas included, so the text passes through JibNumber rather than a
// plain conversion.
double NumberOf(const QLineEdit* e) {
    return JibNumber(S(e->text()));
}

} // namespace

// ---------------------------------------------------------------- row editor

Tfm_AutoJibInput::Tfm_AutoJibInput(QWidget* parent) : QDialog(parent) {
    setWindowTitle(U(u"총괄 집계장 자동 작성 - [ 입력 ]"));
    setMinimumWidth(420);
    auto* form = new QFormLayout(this);
    name_ = new QLineEdit(this);
    sos_ = new QComboBox(this);
    // The order matters: index 1 means "excluded" both in Load and in Result.
    sos_->addItems({U(u"    금액 계산 포함"), U(u"(*) 금액 계산 제외")});
    formula_ = new QLineEdit(this);
    rate_ = new QLineEdit(this);
    add_ = new QLineEdit(this);
    amount_ = new QLineEdit(this);
    for (QLineEdit* e : {rate_, add_, amount_})
        e->setAlignment(Qt::AlignRight);
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(rate_);
    // Stays hidden until SetRateKind gives it a menu; rows without a statutory rate keep a plain
    // rate field.
    rateButton_ = new QToolButton(this);
    rateButton_->setText(U(u"..."));
    rateButton_->hide();
    rateRow->addWidget(rateButton_);
    form->addRow(U(u"비      목"), name_);
    form->addRow(U(u"계산 포함"), sos_);
    form->addRow(U(u"산출 근거"), formula_);
    form->addRow(U(u"비  율(%)"), rateRow);
    form->addRow(U(u"추가 금액"), add_);
    form->addRow(U(u"금      액"), amount_);
    auto* row = new QHBoxLayout;
    auto* copy = copy_ = new QPushButton(U(u"금액복사"), this);
    auto* ok = new QPushButton(U(u"확  인"), this);
    auto* cancel = new QPushButton(U(u"취  소"), this);
    row->addWidget(copy);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    form->addRow(row);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(copy, &QPushButton::clicked, this, [this] { CopyAmount(); });
    // Copying an amount is offered only while the formula is blank, and blanks alone count as
    // blank. The button starts enabled, which matches the empty field, because setting an empty
    // text on an empty field sends no textChanged.
    connect(formula_, &QLineEdit::textChanged, copy,
            [copy](const QString& t) { copy->setEnabled(t.trimmed().isEmpty()); });
    // The "..." button stands beside the rate in the Tab order; the fields
    // go on from the rate to the additional amount and the amount.
    setTabOrder(rate_, rateButton_);
    setTabOrder(rateButton_, add_);
}

// Fills the amount field from the bill in two steps: the browser picks a row, then an option
// dialog decides which of its amounts is taken. SetProject must have been called first, or the
// command only reports that it is not ready. Leaving the browser without a pick, or an option that
// yields no amount, keeps the field as it was.
void Tfm_AutoJibInput::CopyAmount() {
    if (!JibBillBrowser().pick || !project_) {
        ShowNotReady("금액복사");
        return;
    }
    const BillAmountPick pick = JibBillBrowser().pick(*project_, JibBrowserMode);
    if (!pick.done) return;
    TFM_PriceCopyOption option(this);
    if (const auto amount = CopiedAmount(option.exec(), pick))
        amount_->setText(Q(JibComma(*amount)));
}

// Attaches the pop-up of statutory rates to the "..." button. Kinds 1 to 3 index both tables
// below; any other value, such as the 0 ModifyRow passes for an ordinary tag, leaves the button
// hidden. Call it once per dialog, since each call connects a further menu to the button.
void Tfm_AutoJibInput::SetRateKind(int kind) {
    struct Item {
        const char16_t* caption;
        const char* key;
    };
    static const char* kSections[4] = {"", "Imployment", "Retirement", "Environment"};
    // Parallel to kSections, with an empty entry for kind 0. A key may repeat inside a kind: the
    // last three retirement entries differ in caption but read the same rate, "3".
    static const std::vector<Item> kItems[4] = {
        {},
        {{u"1등급 : 토목 700억 이상 (건축 400억 이상)", "1"},
         {u"2등급 : 토목 700억 미만 ~ 370억 이상 (건축 400억 ~ 250억)", "2"},
         {u"3등급 : 토목 370억 미만 ~ 150억 이상 (건축 250억 ~ 130억)", "3"},
         {u"4등급 이하 : 토목 150억 미만 (건축 130억 미만)", "4"}},
        {{u"토목공사", "1"},
         {u"준설공사", "2"},
         {u"건축공사", "3"},
         {u"설비공사", "3"},
         {u"전기공사", "3"}},
        {{u"재개발, 재건축", "1"},
         {u"항만, 댐, 택지 개발", "2"},
         {u"플랜트, 상수도, 도시철도, 철도, 도로, 교량, 터널, 비주거용 건축", "3"},
         {u"기타, 공동주택", "4"}}};
    if (kind < 1 || kind > 3) return;
    auto* menu = new QMenu(this);
    for (const Item& it : kItems[kind]) {
        // Copied into the action because it runs when the user picks an entry, long after this
        // loop has ended.
        const std::string section = kSections[kind], key = it.key;
        menu->addAction(U(it.caption), this, [this, section, key] {
            double rate = 0;
            // A rate that cannot be read leaves the typed one in place.
            if (ReadStatutoryRate(section, key, rate)) rate_->setText(Q(JibRateText(rate)));
        });
    }
    rateButton_->show();
    connect(rateButton_, &QToolButton::clicked, this, [this, menu] {
        menu->popup(rateButton_->mapToGlobal(QPoint(rateButton_->width(), 20)));
    });
}

// Zero numbers are shown as empty fields, not as "0", so a new row opens blank; accept lets an
// empty field pass. The caption replaces the one the constructor set.
void Tfm_AutoJibInput::Load(const JibRowInput& in, const QString& caption) {
    setWindowTitle(caption);
    name_->setText(Q(in.name));
    sos_->setCurrentIndex(in.excluded ? 1 : 0);
    formula_->setText(Q(in.formula));
    rate_->setText(in.rate != 0 ? Q(JibRateText(in.rate)) : QString());
    add_->setText(in.add != 0 ? Q(JibComma(in.add)) : QString());
    amount_->setText(in.amount != 0 ? Q(JibComma(in.amount)) : QString());
}

void Tfm_AutoJibInput::keyPressEvent(QKeyEvent* e) {
    // Enter moves to the next field, past the "..." button, whose pop-up is
    // chosen by a click or by Tab and Enter (Enter on a focused button
    // presses it: InstallButtonEnterKeys).
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // With the "..." button hidden, the focus chain skips it by itself; the test below matters
        // only for rows with a rate menu.
        focusNextChild();
        if (focusWidget() == rateButton_) focusNextChild();
        // from the amount on to 확인: 금액복사 opens the bill browser and
        // is pressed by a click or by Tab and Enter
        if (focusWidget() == copy_) focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Runs for the confirm button and closes the dialog only when all three number fields hold a value
// that can be stored. The first bad field stops the check, gets the focus with the cursor at its
// end, and the dialog stays open with everything typed.
void Tfm_AutoJibInput::accept() {
    // The rate is kept in the sheet file's rate field, the amounts in the
    // ledger's amount fields.
    struct Number {
        QLineEdit* field;
        int width, decimals;
    };
    for (const Number& n : {Number{rate_, 19, 9}, Number{add_, 19, 6}, Number{amount_, 19, 6}}) {
        const std::string text = Trim(S(n.field->text()));
        // Nothing, or nothing but commas, is taken as no entry and is not reported.
        if (text.find_first_not_of(',') == std::string::npos) continue;
        double v = 0;
        // Two failures are told apart here: text that is no number leaves the flag false, while a
        // number too large for its field leaves it true, and the message is chosen by it.
        const bool number = ParseJibNumber(text, v);
        if (number && NumberFitsField(v, n.width, n.decimals)) continue;
        ShowBadInput(text, number);
        n.field->setFocus();
        n.field->setCursorPosition(int(n.field->text().size()));
        return;
    }
    QDialog::accept();
}

// Collects the fields after the dialog was accepted. The numbers are read without a further check,
// so accept must have passed them first.
JibRowInput Tfm_AutoJibInput::Result() const {
    JibRowInput in;
    in.name = Trim(S(name_->text()));
    in.excluded = sos_->currentIndex() == 1;
    in.formula = Trim(S(formula_->text()));
    in.rate = NumberOf(rate_);
    in.add = NumberOf(add_);
    in.amount = NumberOf(amount_);
    return in;
}

// ---------------------------------------------------------------- matching

TFm_JosaRatioMatch::TFm_JosaRatioMatch(QWidget* parent, const RateFill& fill, int onlyKind)
    : QDialog(parent) {
    // The position is the rate kind used throughout: the same index serves fill.found,
    // fill.foundName, boxes_ and the match array. Index 5 is the profit, which AdjustProfit asks
    // for alone.
    static const char16_t* kLabels[9] = {
        u"간  접  노  무  비", u"신  재  보  험  료", u"안  전  관  리  비",
        u"기   타    경   비", u"일  반  관  리  비", u"이              윤",
        u"고  용  보  험  료", u"퇴 직  공 제 부 금", u"환  경  보  전  비"};
    setWindowTitle(U(u"비목 매칭"));
    auto* form = new QFormLayout(this);
    form->addRow(new QLabel(U(u"사용자가 비목의 각 항목을 연결 시켜 주어야 합니다"), this));
    for (int k = 0; k < 9; ++k) {
        auto* box = new QComboBox(this);
        // Without onlyKind the boxes left open are the kinds whose row was not found; with it,
        // that one box is open whatever fill.found says.
        const bool enabled = onlyKind >= 0 ? k == onlyKind : !fill.found[k];
        if (enabled) {
            for (const RateCandidate& c : fill.candidates)
                box->addItem(Q(c.name));
            // A combo box selects its first entry as soon as one is added. Clearing the selection
            // keeps an untouched box from counting as a choice of the first candidate.
            box->setCurrentIndex(-1);
        } else {
            box->addItem(Q(fill.foundName[k]));
        }
        box->setEnabled(enabled);
        boxes_[k] = box;
        form->addRow(U(kLabels[k]), box);
    }
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(U(u"확  인"), this);
    auto* cancel = new QPushButton(U(u"취  소"), this);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    form->addRow(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    EnterMovesOn({boxes_, boxes_ + 9});
}

// Gives, for each kind, an index into fill.candidates, which is not a sheet row. A closed box and
// an open one left unpicked both yield -1. If only kinds 6 and 7 are open and the third candidate
// is picked for 6, match[6] is 2 and the other eight are -1.
void TFm_JosaRatioMatch::Match(int match[9]) const {
    for (int k = 0; k < 9; ++k)
        match[k] = boxes_[k]->isEnabled() ? boxes_[k]->currentIndex() : -1;
}

// ---------------------------------------------------------------- error list

TFm_JibGaeErrList::TFm_JibGaeErrList(QWidget* parent, std::function<void(int)> jump)
    : QDialog(parent), jump_(std::move(jump)) {
    setWindowTitle(U(u"총괄집계장 자동작성 계산 에러"));
    // Kept above the builder window so that the list stays visible while the user corrects rows in
    // the grid.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(560, 300);
    auto* v = new QVBoxLayout(this);
    count_ = new QLabel(this);
    list_ = new QListWidget(this);
    v->addWidget(count_);
    v->addWidget(list_);
    auto* row = new QHBoxLayout;
    auto* print = new QPushButton(U(u"에러내용 인쇄"), this);
    auto* close = new QPushButton(U(u"빠져나가기(Alt+X)"), this);
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    row->addStretch();
    row->addWidget(print);
    row->addWidget(close);
    v->addLayout(row);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(print, &QPushButton::clicked, this, &TFm_JibGaeErrList::PrintList);
    // A message may carry its sheet row behind a tab: "text\t12" calls jump_ with 12, counted from
    // 1. A message without a tab belongs to no row, and a double click on it does nothing. The
    // list row indexes messages_ directly because SetMessages fills both in the same order.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const std::string& m = messages_.at(size_t(list_->row(item)));
        const size_t tab = m.find('\t');
        if (tab != std::string::npos && jump_) jump_(std::atoi(m.c_str() + tab + 1));
    });
}

// Keeps the messages whole, since the row number behind the tab is needed for the jump, and lists
// the part before the tab. Without a tab, find returns npos and substr gives the entire message.
void TFm_JibGaeErrList::SetMessages(const std::vector<std::string>& messages) {
    messages_ = messages;
    count_->setText(U(u"에러 개수 : ") + QString::number(messages.size()));
    list_->clear();
    for (const std::string& m : messages)
        list_->addItem(Q(m.substr(0, m.find('\t'))));
}

// Writes the list to a PDF the user names; cancelling the chooser prints nothing.
void TFm_JibGaeErrList::PrintList() {
    const auto path = ChoosePdfFile("에러내용 인쇄", {}, "JIBERR.pdf");
    if (!path) return;
    // A4 in 0.1 mm: the heading and count on every page, one message a line,
    // the page number at the foot.
    constexpr int kLeft = 150, kRight = 1950, kTop = 200, kLine = 50, kBottom = 2750;
    // Three line heights are reserved for the heading and the gap below it: (2750 - 200 - 150) /
    // 50 gives 48 messages a page.
    constexpr int kPerPage = (kBottom - kTop - 3 * kLine) / kLine;
    const int count = int(messages_.size());
    // Rounds up, with at least one page so that an empty list still prints its heading: 48
    // messages take one page, 49 take two.
    const int pages = std::max(1, (count + kPerPage - 1) / kPerPage);
    const std::string heading = S(windowTitle()), total = S(count_->text());
    const rpt::RptFont big{"굴림체", 50, 25, 0, 129, true}, text{"굴림체", 40, 20};
    rpt::SaveCanvasPdf(QStringFromPath(*path), pages, [&](rpt::RptCanvas& c, int page) {
        c.Text({kLeft, kTop, kRight, kTop + kLine}, heading, rpt::RptAlign::Left, big);
        c.Text({kLeft, kTop, kRight, kTop + kLine}, total, rpt::RptAlign::Right, text);
        c.Line(kLeft, kTop + kLine + 10, kRight, kTop + kLine + 10, 3, false);
        int y = kTop + 2 * kLine;
        // Pages are counted from 1. With 60 messages, page 2 runs from index 48 to 59.
        for (int i = (page - 1) * kPerPage; i < std::min(count, page * kPerPage); ++i) {
            const std::string& m = messages_[size_t(i)];
            c.Text({kLeft, y, kRight, y + kLine}, m.substr(0, m.find('\t')), rpt::RptAlign::Left,
                   text);
            y += kLine;
        }
        c.Text({kLeft, 2820, kRight, 2820 + kLine},
               "- " + std::to_string(page) + " / " + std::to_string(pages) + " -",
               rpt::RptAlign::Centre, text);
    });
}

// ---------------------------------------------------------------- profit

TFM_JosaChange::TFM_JosaChange(QWidget* parent, double existing)
    : QDialog(parent), existing_(existing) {
    setWindowTitle(U(u"공사금액 조정"));
    auto* form = new QFormLayout(this);
    auto* before = new QLabel(Q(JibComma(existing)), this);
    before->setAlignment(Qt::AlignRight);
    // Starts from the present total, so running the dialog unchanged asks for no reduction.
    target_ = new QLineEdit(Q(JibComma(existing)), this);
    target_->setAlignment(Qt::AlignRight);
    form->addRow(U(u"기존 금액:"), before);
    form->addRow(U(u"조정 금액:"), target_);
    form->addRow(U(u"조정대상"), new QLabel(U(u"이  윤"), this));
    form->addRow(new QLabel(U(u"♣관련 금액을 역산출 합니다."), this));
    auto* row = new QHBoxLayout;
    auto* run = new QPushButton(U(u"실  행"), this);
    auto* cancel = new QPushButton(U(u"취  소"), this);
    row->addStretch();
    row->addWidget(run);
    row->addWidget(cancel);
    form->addRow(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The total can be lowered or kept, not raised, because the difference is to come out of the
    // profit. A larger target is refused with the dialog left open for correction.
    connect(run, &QPushButton::clicked, this, [this] {
        if (Target() > existing_) {
            ShowMessage(MsgKind::Warning, "조정금액이 조정전 금액보다 클 수가 없습니다.", "경고");
            target_->setFocus();
            return;
        }
        accept();
    });
    EnterMovesOn({target_});
}

double TFM_JosaChange::Target() const {
    return NumberOf(target_);
}

// ---------------------------------------------------------------- builder window

TFm_AutoJib::TFm_AutoJib(TProjInfo& project, const std::string& headCode, QWidget* parent)
    : QDialog(parent), project_(project) {
    // Set before anything is loaded: LoadTemplate and OpenSheet read the head amounts for this
    // code.
    jib_.headCode = headCode;
    // The sheet is built for one bill item: the caption names it.
    if (const auto head = ReadHeadAmounts(project_, headCode)) jib_.headName = head->name;
    setWindowTitle(U(u"총괄 집계장 자동 작성 - ") + Q(JibHeadTitle(headCode, jib_.headName)));
    setFont(VynFixedFont(9));
    resize(800, 560);
    auto* v = new QVBoxLayout(this);
    // The menu bar holds every command of the window with its key; the tool
    // buttons trigger the same actions.
    auto* menus = new QMenuBar(this);
    v->setMenuBar(menus);
    // Makes a menu command with its key; an empty key sequence gives a command without one. The
    // action is returned so that a tool button can trigger it.
    auto command = [&](QMenu* menu, const char16_t* text, const QKeySequence& key, auto fn) {
        QAction* a = menu->addAction(U(text), this, fn);
        a->setShortcut(key);
        return a;
    };
    QMenu* file = menus->addMenu(U(u"화일"));
    QAction* newSheet = command(file, u"새 집계장", QKeySequence(Qt::ALT | Qt::Key_N), [this] {
        LoadTemplate();
        Calculate();
    });
    QAction* open =
        command(file, u"불러오기", QKeySequence(Qt::ALT | Qt::Key_O), [this] { OpenSheet(); });
    QAction* save =
        command(file, u"저장하기", QKeySequence(Qt::ALT | Qt::Key_S), [this] { SaveSheet(); });
    QAction* saveAs = command(file, u"다른이름으로 저장하기", QKeySequence(Qt::ALT | Qt::Key_V),
                              [this] { SaveSheetAs(); });
    file->addSeparator();
    QAction* quit = command(file, u"종료", QKeySequence(Qt::ALT | Qt::Key_X), [this] { close(); });
    QMenu* work = menus->addMenu(U(u"기능"));
    QAction* calc = command(work, u"금액계산", QKeySequence(Qt::Key_F3), [this] { Calculate(); });
    QAction* rates = command(work, u"제경비율(%)", {}, [this] { FillRates(); });
    QAction* adjust = command(work, u"금액조정", {}, [this] { AdjustProfit(); });
    QAction* apply = command(work, u"집계반영", {}, [this] { Apply(); });
    QMenu* reports = menus->addMenu(U(u"보고서"));
    QAction* statement = command(reports, u"공사원가계산서", {}, [this] { OpenCostStatement(); });

    auto* bar = new QHBoxLayout;
    // The buttons take no focus, so a click leaves the keyboard in the grid and its row keys go on
    // working.
    auto button = [&](const char16_t* text, const char16_t* hint, auto fn) {
        auto* b = new QToolButton(this);
        b->setText(U(text));
        b->setToolTip(U(hint));
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        connect(b, &QToolButton::clicked, this, fn);
        return b;
    };
    // Captures the action pointer by value, as the local variables are gone when the button is
    // clicked; the actions themselves belong to their menus.
    auto trigger = [](QAction* a) { return [a] { a->trigger(); }; };
    button(u"새 집계장", u"새 집계장 (Alt+N)", trigger(newSheet));
    button(u"불러오기", u"불러오기 (Alt+O)", trigger(open));
    button(u"저장하기", u"저장하기 (Alt+S)", trigger(save));
    button(u"다른이름으로 저장", u"다른이름으로 저장하기 (Alt+V)", trigger(saveAs));
    button(u" 금액 계산(F3)", u"금액계산", trigger(calc));
    button(u"제경비율(%)", u"년도별 제경비율을 반영한다", trigger(rates));
    button(u"금액조정", u"이윤에서 총공사비를 조정한다", trigger(adjust));
    button(u"집계반영", u"내역서에 집계를 반영한다", trigger(apply));
    button(u"공사원가 보고서", u"공사원가계산서", trigger(statement));
    bar->addStretch();
    // These three act on the current row and are kept as members so that UpdateButtons can switch
    // them. Their keys are not shortcuts of an action but come through RowKey.
    add_ = button(u"추가", u"현재 행에 비목 삽입 (Insert)", [this] { InsertRow(); });
    modify_ = button(u"수정", u"수정 (F7)", [this] { ModifyRow(); });
    delete_ = button(u"삭제", u"삭제 (Delete)", [this] { DeleteRow(); });
    button(u" 종료(Alt+X)", u"종료", trigger(quit));
    v->addLayout(bar);

    grid_ = new QTableWidget(this);
    grid_->setColumnCount(11);
    for (int c = 0; c < 11; ++c) {
        grid_->setHorizontalHeaderItem(c, new QTableWidgetItem(U(kHeaders[c])));
        grid_->setColumnWidth(c, kWidths[c]);
    }
    grid_->setColumnHidden(9, true);
    grid_->setColumnHidden(10, true);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(18);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are not edited in place; a change goes through the row editor, which checks the
    // numbers.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(grid_);
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { UpdateButtons(); });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { ModifyRow(); });
    // The grid's own keys (Ctrl+Insert copies in a table view) give way to
    // the builder's.
    grid_->installEventFilter(this);
    popup_ = new QMenu(this);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const int row = grid_->rowAt(at.y());
        // Makes the clicked row current before the pop-up opens, because the change of row makes
        // UpdateButtons rebuild the menu for it. Below the last row, rowAt gives -1 and the
        // current row stays. Column 0 is only a narrow margin, so the cursor is kept at 1 or
        // beyond.
        if (row >= 0) grid_->setCurrentCell(row, std::max(1, grid_->currentColumn()));
        popup_->popup(grid_->viewport()->mapToGlobal(at));
    });

    // One list serves the window's whole life. Messages count rows from 1 and the grid from 0, so
    // row 12 selects grid row 11.
    errList_ = new TFm_JibGaeErrList(this, [this](int row) {
        grid_->setCurrentCell(row - 1, 1);
        grid_->setFocus();
    });
    // Comes after the buttons, grid and pop-up exist: loading ends in Fill, which calls
    // UpdateButtons, and that uses them all.
    LoadTemplate();
    SetCurrentAutoJib(&jib_);
}

TFm_AutoJib::~TFm_AutoJib() {
    // Unregisters only this window's sheet. If another sheet has been registered meanwhile, that
    // registration stays.
    if (CurrentAutoJib() == &jib_) SetCurrentAutoJib(nullptr);
}

// The first calculation waits until the window is shown. By then TakeEarlier may have replaced the
// template by the applied sheet, and the error list can open over a visible window.
void TFm_AutoJib::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    grid_->setFocus();
    Calculate();
}

// With no current cell the grid reports -1; insertion then works from the first row. Modify and
// delete use the grid's own value, so they do nothing in that case.
int TFm_AutoJib::CurrentRow() const {
    return std::max(0, grid_->currentRow());
}

// Redraws the whole grid from jib_ and keeps the cursor on its row. The grid has one row more than
// the sheet, a blank one at the end for appending, so a grid row may equal jib_.rows.size() and
// must be checked before it is used as an index.
void TFm_AutoJib::Fill() {
    // Remembered before the row count changes, since removing rows can move the current cell.
    const int keep = grid_->currentRow();
    grid_->setRowCount(int(jib_.rows.size()) + 1);
    const QColor group(225, 236, 247), lower(214, 228, 243);
    QFont bold = font();
    bold.setBold(true);
    for (int r = 0; r <= int(jib_.rows.size()); ++r) {
        const JibRow blank;
        const JibRow& row = r < int(jib_.rows.size()) ? jib_.rows[r] : blank;
        const std::string cells[11] = {"",          row.name, row.var,      row.sos,
                                       row.formula, row.rate, row.add,      row.amount,
                                       row.share,   row.tag,  row.shortName};
        const std::string var = Trim(row.var);
        for (int c = 0; c < 11; ++c) {
            // Names, marks, formulas and figures are drawn upper-cased.
            const bool upper = c == 1 || (c >= 3 && c <= 8);
            auto* item = new QTableWidgetItem(upper ? Q(cells[c]).toUpper() : Q(cells[c]));
            if (c >= 5 && c <= 8) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == 2 || c == 3) item->setTextAlignment(Qt::AlignCenter);
            if (c == 2) item->setForeground(Qt::red);
            if (c >= 1 && c <= 8) {
                // The length is tested first: a lone "D" is coloured as a group, while a longer
                // variable beginning with D shares the second colour with ABC.
                if (var.size() == 1)
                    item->setBackground(group);
                else if (var == "ABC" || (!var.empty() && var[0] == 'D'))
                    item->setBackground(lower);
            }
            // The name and amount of the sheet's last real row stand out; the blank row after it
            // is not meant.
            if (r == int(jib_.rows.size()) - 1 && (c == 1 || c == 7)) item->setFont(bold);
            // The grid takes ownership of the item and deletes the one it replaces.
            grid_->setItem(r, c, item);
        }
    }
    // Clamped because the sheet may have become shorter: with keep at 12 and 10 grid rows, the
    // cursor goes to 9.
    if (keep >= 0) grid_->setCurrentCell(std::min(keep, grid_->rowCount() - 1), 1);
    // Needed even when the cursor did not move, as the row under it may now be of another sort.
    UpdateButtons();
}

// Sorts the current row by the length of its variable and sets buttons and pop-up to match. One
// character is a group, three are an ordinary line, except ABC, which can be neither changed nor
// deleted, and an empty one is the blank row or no row. InsertRow, ModifyRow and DeleteRow repeat
// these tests, because keys reach them without passing the buttons.
void TFm_AutoJib::UpdateButtons() {
    const int r = grid_->currentRow();
    const std::string var = r >= 0 && r < int(jib_.rows.size()) ? Trim(jib_.rows[r].var) : "";
    const bool line = var.size() == 3 && var != "ABC";
    add_->setEnabled(var != "ABC");
    modify_->setEnabled(line);
    delete_->setEnabled(line);
    // The pop-up of the row: a group row inserts under itself, the blank row
    // appends, any other row inserts above or below, deletes and modifies.
    popup_->clear();
    auto item = [this](const char16_t* text, const QKeySequence& key, auto fn) {
        QAction* a = popup_->addAction(U(text), this, fn);
        a->setShortcut(key);
        // Limits the keys to the pop-up itself. In the grid RowKey handles Insert, Delete and F7,
        // and F3 belongs to the menu bar's action.
        a->setShortcutContext(Qt::WidgetShortcut);
        return a;
    };
    if (var.size() == 1) {
        item(u"하위 비목 삽입", QKeySequence(Qt::Key_Insert),
             [this] { InsertRow(JibInsert::Sub); });
    } else if (!var.empty()) {
        // Kept together so that they can be disabled as one: on ABC the four entries are shown but
        // cannot be chosen.
        QAction* const acts[] = {
            item(u"현재 행 위에 비목 삽입", QKeySequence(Qt::CTRL | Qt::Key_Insert),
                 [this] { InsertRow(JibInsert::Above); }),
            item(u"현재 행 아래에 비목 삽입", QKeySequence(Qt::Key_Insert),
                 [this] { InsertRow(JibInsert::Below); }),
            item(u"삭제", QKeySequence(Qt::Key_Delete), [this] { DeleteRow(); }),
            item(u"수정", QKeySequence(Qt::Key_F7), [this] { ModifyRow(); })};
        for (QAction* a : acts)
            a->setEnabled(line);
    } else {
        item(u"현재 행에 비목 삽입", QKeySequence(Qt::Key_Insert),
             [this] { InsertRow(JibInsert::AtBlank); });
    }
    popup_->addSeparator();
    item(u"계산", QKeySequence(Qt::Key_F3), [this] { Calculate(); });
}

// Puts the template's rows in place of the present sheet. Folder and file name are cleared so that
// the next save asks for a name instead of overwriting the sheet opened before. Without a template
// path the rows stay as they are.
void TFm_AutoJib::LoadTemplate() {
    jib_.folder.clear();
    jib_.fileName.clear();
    const std::string path = JibTemplatePath();
    if (!path.empty()) jib_.LoadJibFile(path, ReadHeadAmounts(project_, jib_.headCode));
    Fill();
}

// Opens a sheet the user picks and calculates it with the amounts of this window's bill item.
// Stale or missing amounts beside an applied sheet bring only a warning; the sheet stays loaded.
void TFm_AutoJib::OpenSheet() {
    const auto path = ChooseOpenFile("불러오기", SheetFolder(), "집계장 (*.Jib)|*.Jib");
    if (!path || !fs::exists(*path)) return;
    jib_.folder = path->parent_path().string();
    jib_.fileName = path->filename().string();
    if (!jib_.LoadJibFile(path->string(), ReadHeadAmounts(project_, jib_.headCode))) {
        ShowMessage(MsgKind::Exception, "에러메세지:[ " + PathText(*path) + " ]");
    } else if (IsAppliedJibPath(path->string())) {
        // Only the applied sheet keeps its amounts beside it; a sheet the
        // user saved holds rates and formulas alone.
        switch (jib_.LoadJibAmounts(path->string())) {
        case TAutoJib::Amounts::Stale:
            ShowMessage(MsgKind::Warning, PathText(*path) + JibAmountsStaleText, "불러오기");
            break;
        case TAutoJib::Amounts::None:
            ShowMessage(MsgKind::Warning, PathText(*path) + JibAmountsMissingText, "불러오기");
            break;
        case TAutoJib::Amounts::Loaded:
            break;
        }
    }
    Fill();
    Calculate();
}

// Writes the sheet and adopts the new folder and name only once the write has succeeded. After a
// failure the sheet still belongs to its former file, and the caller can ask again.
bool TFm_AutoJib::SaveTo(const std::string& folder, const std::string& name) {
    const fs::path path = fs::path(folder) / name;
    std::string reason;
    if (!jib_.SaveJibFile(path.string(), &reason)) {
        ShowMessage(MsgKind::Warning,
                    "화일을 생성하는 중 에러가 발생하였습니다.\r" + PathText(path) + "\r" + reason +
                        "\r다른 곳을 선택해 주십시요.",
                    "다른 이름으로 저장");
        return false;
    }
    jib_.folder = folder;
    jib_.fileName = name;
    return true;
}

std::string TFm_AutoJib::SheetFolder() const {
    // Sheets belong with the project (its archive carries them).
    return jib_.folder.empty() ? project_.ProjPath : jib_.folder;
}

// Saves over the known file without asking. A sheet that has no name yet, or whose file has since
// disappeared, goes through the chooser instead.
void TFm_AutoJib::SaveSheet() {
    const fs::path known = fs::path(jib_.folder) / jib_.fileName;
    if (jib_.folder.empty() || jib_.fileName.empty() || !fs::exists(known)) {
        SaveSheetAs();
        return;
    }
    std::string reason;
    if (!jib_.SaveJibFile(known.string(), &reason))
        ShowMessage(MsgKind::Warning,
                    "화일을 저장하는 중 에러가 발생하였습니다.\r" + PathText(known) + "\r" + reason,
                    "저장하기");
}

void TFm_AutoJib::SaveSheetAs() {
    // The chooser takes the name as CP949 text; the sheet's is native.
    std::string at = SheetFolder(), name = PathText(fs::path(jib_.fileName));
    // A sheet that could not be written: said with the path and the reason,
    // and the chooser comes back on the folder and name chosen.
    for (;;) {
        // The loop comes round again for a name without a stem and for a failed write. Cancelling,
        // a folder that does not exist, or refusing to replace a file ends the command with
        // nothing written.
        const auto path = ChooseSaveFile("다른 이름으로 저장", at, "집계장 (*.Jib)|*.Jib", name);
        if (!path) return;
        const std::string folder = path->parent_path().string();
        if (!fs::is_directory(folder)) {
            ShowMessage(MsgKind::Warning,
                        PathText(folder) +
                            "\n경로가 없습니다.\n경로를 올바르게 입력했는지 확인하십시오.",
                        "다른 이름으로 저장");
            return;
        }
        // The extension is settled before the tests below, so that the question about replacing
        // concerns the very file that will be written.
        const std::string file = JibFileNameWithExtension(path->filename().string());
        if (!HasFileStem(file, ".Jib")) {
            // ".jib" alone would be a hidden file without a name
            ShowMessage(MsgKind::Warning, NoFileStemText(".Jib"), "다른 이름으로 저장");
            at = folder;
            name = PathText(fs::path(jib_.fileName));
            continue;
        }
        const fs::path full = fs::path(folder) / file;
        if (fs::exists(full)) {
            if (Ask(MsgKind::Warning, PathText(full) + "은(는) 이미 있습니다.\n바꾸시겠습니까?",
                    MsgButtons::YesNo, MsgButton::None, "다른 이름으로 저장") != MsgButton::Yes)
                return;
        }
        if (SaveTo(folder, file)) return;
        at = folder;
        name = PathText(full.filename());
    }
}

// Recalculates the sheet, redraws it and, if there are messages, shows them. The list is shown
// without being modal, so the rows can be corrected while it is open.
void TFm_AutoJib::Calculate() {
    jib_.Calculate();
    Fill();
    if (!jib_.messages.empty()) {
        errList_->SetMessages(jib_.messages);
        errList_->show();
        errList_->raise();
        GiveKeyboardTo(*errList_);
    }
}

// Chooses the place from the current row: append on the blank row, under a group, otherwise below.
// ABC also comes out as "below" and is then refused by the overload.
void TFm_AutoJib::InsertRow() {
    const int at = CurrentRow();
    const int n = int(jib_.rows.size());
    const std::string var = at < n ? Trim(jib_.rows[at].var) : "";
    InsertRow(var.empty()       ? JibInsert::AtBlank
              : var.size() == 1 ? JibInsert::Sub
                                : JibInsert::Below);
}

void TFm_AutoJib::InsertRow(JibInsert where) {
    const int at = CurrentRow();
    const int n = int(jib_.rows.size());
    const std::string var = at < n ? Trim(jib_.rows[at].var) : "";
    // Each insertion only where the row's pop-up offers it.
    const bool allowed = where == JibInsert::AtBlank ? var.empty()
                         : where == JibInsert::Sub   ? var.size() == 1
                                                     : var.size() == 3 && var != "ABC";
    if (!allowed) return;
    Tfm_AutoJibInput dlg(this);
    dlg.SetProject(&project_);
    dlg.Load({}, U(u"총괄 집계장 자동 작성 - [ 입력 ]"));
    if (dlg.exec() == QDialog::Accepted) {
        std::string error;
        // The cursor is set before Calculate, since Fill keeps the current grid row and so ends on
        // the new line. When appending to 10 rows, n is 10: the blank row now, the new line after
        // the redraw. A refused insertion shows the sheet's own reason and leaves the cursor
        // alone.
        if (!jib_.InsertRow(at, where, dlg.Result(), &error))
            ShowMessage(MsgKind::Warning, error, "비목 삽입");
        else
            grid_->setCurrentCell(where == JibInsert::AtBlank ? n
                                  : where == JibInsert::Above ? at
                                                              : at + 1,
                                  1);
    }
    Calculate();
}

// Edits an ordinary line only; groups, ABC and the blank row are passed over silently, as Enter
// and a double click arrive here from any row.
void TFm_AutoJib::ModifyRow() {
    const int at = grid_->currentRow();
    if (at < 0 || at >= int(jib_.rows.size())) return;
    const std::string var = Trim(jib_.rows[at].var);
    if (var.size() != 3 || var == "ABC") return;
    Tfm_AutoJibInput dlg(this);
    dlg.SetProject(&project_);
    dlg.Load(jib_.RowInput(at), U(u"총괄 집계장 자동 작성 - [ ") + Q(var) + U(u" 수정 ]"));
    const std::string tag = Trim(jib_.rows[at].tag);
    // Three tags have statutory rates and get the "..." menu; the numbers index the tables in
    // SetRateKind. It must follow Load only in that the dialog is not yet shown.
    dlg.SetRateKind(tag == "고보" ? 1 : tag == "퇴부" ? 2 : tag == "환보" ? 3 : 0);
    if (dlg.exec() == QDialog::Accepted) jib_.ModifyRow(at, dlg.Result());
    Calculate();
}

// Follows the same row rules as ModifyRow and asks before deleting, naming the row.
void TFm_AutoJib::DeleteRow() {
    const int at = grid_->currentRow();
    if (at < 0 || at >= int(jib_.rows.size())) return;
    const std::string var = Trim(jib_.rows[at].var);
    if (var.size() != 3 || var == "ABC") return;
    if (Ask(MsgKind::Question,
            "현재 행 [ " + Trim(jib_.rows[at].name) + "] 을(를) 삭제 하시겠습니까?",
            MsgButtons::OkCancel, MsgButton::None, "비목 삭제") != MsgButton::Ok)
        return;
    jib_.DeleteRow(at);
    Calculate();
}

void TFm_AutoJib::FillRates() {
    if (!JibRates().runWizard) {
        ShowNotReady("제경비율(%)");
        return;
    }
    // The wizard returns rates in any case; without the applied flag they are ignored and the
    // sheet is merely recalculated.
    const OverheadRates rates = JibRates().runWizard(project_, jib_.headCode);
    if (rates.applied) {
        const RateFill fill = FillRatesByTag(jib_, rates);
        // The matching dialog appears only if at least one of the kinds found no row by its tag.
        // Cancelling it leaves what the tag pass has done in place.
        if (!std::all_of(std::begin(fill.found), std::end(fill.found), [](bool f) { return f; })) {
            // Shows the state after the tag pass in the grid behind the dialog, so the user sees
            // what is still open.
            Fill();
            TFm_JosaRatioMatch dlg(this, fill);
            if (dlg.exec() == QDialog::Accepted) {
                int match[9];
                dlg.Match(match);
                MatchRateKinds(jib_, rates, fill, match);
            }
        }
    }
    Calculate();
}

// Lowers the total to a figure the user gives, in two stages. StartAdjust prepares the sheet and
// calls back if it needs the profit row; only if it reports ok is the target asked for. Its total
// and coefficient are then handed on to the adjustment. Cancelling the target dialog changes
// nothing further.
void TFm_AutoJib::AdjustProfit() {
    const TAutoJib::AdjustStart start = jib_.StartAdjust([this]() -> std::optional<int> {
        // Only the profit box: the candidates are every row but ABC and the
        // groups, and the blank last row.
        RateFill fill;
        // Each candidate keeps its sheet row, because skipped rows shift the numbering: if row 0
        // is a group and row 1 a line, the first candidate stands for row 1.
        for (size_t i = 0; i < jib_.rows.size(); ++i) {
            const std::string var = Trim(jib_.rows[i].var);
            if (var != "ABC" && var.size() != 1)
                fill.candidates.push_back({Trim(jib_.rows[i].name), int(i)});
        }
        fill.candidates.push_back({"", int(jib_.rows.size())});
        TFm_JosaRatioMatch dlg(this, fill, 5);
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        const int index = dlg.Box(5)->currentIndex();
        // Three answers are distinct: no value when the dialog is cancelled, -1 when it is
        // confirmed without a choice, otherwise the sheet row. The blank candidate gives the row
        // after the last one.
        return index >= 0 ? fill.candidates[size_t(index)].row : -1;
    });
    Fill();
    if (!start.ok) return;
    TFM_JosaChange dlg(this, start.total);
    if (dlg.exec() != QDialog::Accepted) return;
    jib_.AdjustProfit(start.total, dlg.Target(), start.coefficient);
    // Redraws without calculating, unlike the row commands, so the grid shows the figures as the
    // adjustment left them.
    Fill();
}

void TFm_AutoJib::OpenCostStatement() {
    if (JibReports().openReportOption)
        JibReports().openReportOption(project_, CostStatementReport);
    else
        ShowNotReady("공사원가계산서");
}

// Call between construction and exec. The preparation is kept because closeEvent words its
// question by it; when it found no earlier application, the template loaded by the constructor
// stays.
void TFm_AutoJib::TakeEarlier(const JibPreparation& prep) {
    prep_ = prep;
    if (prep.earlier.Empty()) return;
    LoadAppliedSheet(jib_, project_, prep.earlier);
    Fill();
}

// Writes the sheet to the bill, but only if a fresh calculation brings no messages. With messages,
// the window's own Calculate is run to show the list and the bill is not touched. A failed write
// leaves the window open with the sheet intact.
void TFm_AutoJib::Apply() {
    jib_.Calculate();
    Fill();
    if (!jib_.messages.empty()) {
        Calculate();
        return;
    }
    if (!WriteJibToBill(project_, jib_)) return;
    // Set before close, or closeEvent would ask whether to leave without applying.
    handled_ = true;
    close();
}

void TFm_AutoJib::closeEvent(QCloseEvent* e) {
    // When the preparation took an earlier application out, the question
    // says that closing leaves the bill without it.
    std::string question = "집계를 반영하지 않겠습니까?";
    // Added only if the preparation really removed lines from the bill; otherwise closing costs
    // the bill nothing and the short question is enough.
    if (prep_.takenOut && prep_.earlier.billLines > 0)
        question += "\n(" + JibHeadTitle(prep_.earlier.head, prep_.earlier.headName) +
                    "에 반영되어 있던 집계는 내역서에서 빠진 채로 남습니다.)";
    if (!handled_ && !jib_.applied &&
        Ask(MsgKind::Information, question, MsgButtons::OkCancel, MsgButton::None, "알림") !=
            MsgButton::Ok) {
        // Ignoring the event keeps the window open, with the sheet as it was.
        e->ignore();
        return;
    }
    errList_->close();
    QDialog::closeEvent(e);
}

// Sees the grid's key presses before the grid does. Returning true ends the handling there, so the
// table's own meaning of a key does not also take effect.
bool TFm_AutoJib::eventFilter(QObject* o, QEvent* e) {
    if (o == grid_ && e->type() == QEvent::KeyPress && RowKey(*static_cast<QKeyEvent*>(e)))
        return true;
    return QDialog::eventFilter(o, e);
}

// The row keys in one place, used by the grid's filter and by the dialog's key handler when the
// focus is elsewhere. True means the key is used up, even if the row did not allow the command:
// Delete on a group does nothing, but does not travel on either.
bool TFm_AutoJib::RowKey(const QKeyEvent& e) {
    const bool ctrl = e.modifiers() & Qt::ControlModifier;
    switch (e.key()) {
    case Qt::Key_Insert:
        if (!InsertAddsRow(e)) return false; // the paste key
        if (ctrl)
            InsertRow(JibInsert::Above);
        else
            InsertRow();
        return true;
    case Qt::Key_F6:
        InsertRow();
        return true;
    case Qt::Key_F7:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ModifyRow();
        return true;
    case Qt::Key_Delete:
        DeleteRow();
        return true;
    default:
        return false;
    }
}

void TFm_AutoJib::keyPressEvent(QKeyEvent* e) {
    if (RowKey(*e)) return;
    // Esc closes as 종료 does (the menu's keys are the actions' own).
    if (e->key() == Qt::Key_Escape) {
        // The base dialog answers Esc with reject, which does not pass through closeEvent; closing
        // explicitly makes sure the question about the unapplied sheet is asked.
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Registers the builder with the hooks that start it, along with the rate wizard it uses.
void InstallAutoJib() {
    InstallDodRatio();
    // What the preparation found goes to the window it precedes.
    auto prep = std::make_shared<JibPreparation>();
    // Both hooks hold the same preparation object, which lives as long as they do: prepareAuto
    // writes it and runAuto reads it, so the preparation has to run first for its findings to
    // reach the window.
    JibBuilders().prepareAuto = [prep](TProjInfo& p) { return PrepareAutoJib(p, *prep); };
    JibBuilders().runAuto = [prep](TProjInfo& p, const std::string& head) {
        TFm_AutoJib w(p, head);
        w.TakeEarlier(*prep);
        w.exec();
        // Tells the caller whether the sheet reached the bill, read while the window still exists.
        return w.Applied();
    };
}

} // namespace vyn
