/*
 * Lets the user edit the calculation basis for equipment costs: exchange rates, hour and shift
 * factors, surcharges and truncation digits. The table from JungFields() drives it: the
 * constructor makes one control per entry at the same index, then places the controls on the pages
 * by field name. Values() and SetValues() carry the whole set between the controls and a
 * JungValues, and the basis object loads, checks and saves that set. Reset and copying from
 * another project only refill the controls; storing happens in the OK handler's Commit().
 * InitJungHeader() has to succeed before the dialog is executed.
 */
#include "resources/gui/jungheaderdlg.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/bytelimitedit.h"
#include "core/gui/numedit.h"
#include "core/gui/uihelpers.h"
#include "core/projinfo.h"
#include "core/startupcalc.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"

namespace vyn {

namespace {

QString U(const char16_t* s) {
    return QString::fromUtf16(s);
}

// Created without a parent; the layout it is added to hands it to the page, which then owns it.
QLabel* Note(const char16_t* s) {
    auto* l = new QLabel(U(s));
    l->setWordWrap(true);
    return l;
}

} // namespace

// The controls are created first, without parents, and get one when a row() call puts them into a
// layout. A field added to the table therefore also needs a row below, or its control is neither
// shown nor deleted with the dialog.
TFM_JungHeader::TFM_JungHeader(QWidget* parent) : QDialog(parent) {
    setWindowTitle(U(u"중기사용료 산출 기초"));
    for (size_t i = 0; i < JungFields().size(); ++i) {
        const JungField& f = JungFields()[i];
        QWidget* w = nullptr;
        if (f.kind == JungKind::Formula) {
            w = new TByteLimitEdit(nullptr, 60);
        } else if (f.kind == JungKind::Decimal) {
            auto* c = new QComboBox;
            // The index of an entry equals the digit count it shows, and Values() and SetValues()
            // use the index as the number. Reordering the entries would change what is stored.
            c->addItems({"0", "1", "2", "3"});
            w = c;
        } else {
            auto* n = new TNumberEdit;
            n->SetDigits(3);
            n->SetMax(999999999999.0L);
            n->setMinimumWidth(90);
            w = n;
        }
        // The + 2 skips the "F_" of the field name, so "F_H1" contributes "H1" after the prefix
        // for its kind.
        w->setObjectName(QString::fromLatin1(f.kind == JungKind::Formula   ? "C_Edt_"
                                             : f.kind == JungKind::Decimal ? "C_Cmb_"
                                                                           : "C_Ned_") +
                         QString::fromLatin1(f.name + 2));
        controls_[i] = w;
    }
    // Column 0 is the label, 1 the control, 2 the optional variable name or unit. Control()
    // returns null for a name the table does not have, and Qt then refuses the widget and leaves
    // the cell empty, so the spelling must match.
    auto row = [this](QGridLayout* g, int r, const QString& label, const char* field,
                      const QString& after = {}) {
        g->addWidget(new QLabel(label), r, 0);
        g->addWidget(Control(field), r, 1);
        if (!after.isEmpty()) g->addWidget(new QLabel(after), r, 2);
    };
    // One group for unit price, amount and total, in that order. The tag completes the variable
    // names: "EQ" gives QDECPEQ, QDECCEQ and QDECEQ.
    auto decimals = [&](QVBoxLayout* v, const char16_t* title, const char* p, const char* c,
                        const char* t, const char* tag) {
        auto* box = new QGroupBox(U(title));
        auto* g = new QGridLayout(box);
        row(g, 0, U(u"단가 소숫점   : 소수       자리 이후 절사 :"), p,
            QStringLiteral("QDECP") + QLatin1String(tag));
        row(g, 1, U(u"금액 소숫점   : 소수       자리 이후 절사 :"), c,
            QStringLiteral("QDECC") + QLatin1String(tag));
        row(g, 2, U(u"계금액 소숫점 : 소수       자리 이후 절사 :"), t,
            QStringLiteral("QDEC") + QLatin1String(tag));
        v->addWidget(box);
    };

    // The order of the addTab() calls matters: the OK handler uses a field's page value directly
    // as the tab index. The notes take index 0, followed by expense 1, labour 2 and material 3.
    C_Pct_Jung = new QTabWidget;
    // Notes.
    auto* info = new QWidget;
    info->setObjectName("C_Tst_Info");
    auto* iv = new QVBoxLayout(info);
    iv->addWidget(Note(u" 참고 1) 주의사항"));
    iv->addWidget(Note(u"중기일위대가에서의 환율적용은 QUS2WON,QYEN2WON,QDM2WON,QSDR2WON "
                       u"변수로써 적용이 됩니다."));
    iv->addWidget(Note(u" 참고 2) 코드의 구분"));
    iv->addWidget(Note(u"●주간/야간/주야간에 대한 중기 코드의 구분은 아래와 같습니다. "));
    auto* table = new QGridLayout;
    const char16_t* heads[] = {u"일반구간", u"터널구간", u"장대터널", u"해상장비"};
    const char16_t* shifts[] = {u"주  간", u"야  간", u"주야간"};
    // Rows are the shifts and columns the sections, as in the two arrays above. marks[1][1] is
    // "B", night work in a normal tunnel, which is the case the E0320045/B example below
    // describes.
    const char16_t* marks[3][4] = {
        {u"1", u"A", u"D", u"X"}, {u"2", u"B", u"E", u"Y"}, {u"3", u"C", u"F", u"Z"}};
    for (int c = 0; c < 4; ++c)
        table->addWidget(new QLabel(U(heads[c])), 0, c + 1, Qt::AlignCenter);
    // Grid row 0 and column 0 hold the captions, so mark (r, c) goes to cell (r + 1, c + 1).
    for (int r = 0; r < 3; ++r) {
        table->addWidget(new QLabel(U(shifts[r])), r + 1, 0);
        for (int c = 0; c < 4; ++c)
            table->addWidget(new QLabel(U(marks[r][c])), r + 1, c + 1, Qt::AlignCenter);
    }
    iv->addLayout(table);
    iv->addWidget(Note(u"만약 코드의 길이가 12자리인경우는 '/'를 없애고 맨 마지막자리에 "
                       u"구분코드(1,2,3   또는 A,B,C   D,E,F   X,Y,Z)를 붙입니다."));
    iv->addWidget(Note(u"● 해상장비에서 펌프/그래브/버켓 준설선의 구분은 해당 중기일위대가의 "
                       u"단위로써       아래와 같이 구분합니다."));
    iv->addWidget(Note(u"펌프준설선  그래브준설선  버켓준설선"));
    iv->addWidget(Note(u"PUMP       GRAB       BUCK"));
    iv->addWidget(Note(u"예)터널구간(야간):E0320045/B"));
    iv->addStretch();
    C_Pct_Jung->addTab(info, U(u"중기일위대가 주의사항"));

    // Expense.
    auto* eq = new QWidget;
    eq->setObjectName("C_Tst_Eq");
    auto* ev = new QVBoxLayout(eq);
    {
        auto* box = new QGroupBox(U(u"가) 환 율"));
        auto* g = new QGridLayout(box);
        row(g, 0, U(u"1 US$ (10만불 이하) ="), "F_US2WON", U(u"원 (QUS2WON)"));
        row(g, 1, U(u"1 US$ (10만불 초과) ="), "F_US2WON1", U(u"원 (QUS2WON1)"));
        row(g, 2, QStringLiteral("1 YEN ="), "F_YEN2WON", U(u"원 (QYEN2WON)"));
        row(g, 3, QStringLiteral("1 DM ="), "F_DM2WON", U(u"원 (QDM2WON)"));
        row(g, 4, QStringLiteral("1 SDR ="), "F_SDR2WON", U(u"원 (QSDR2WON)"));
        ev->addWidget(box);
    }
    {
        auto* box = new QGroupBox(U(u"나)주야간 적용"));
        auto* g = new QGridLayout(box);
        // Headings span all three columns. The row numbers are given by hand, with this heading in
        // 0 and the next in 4, so an inserted row means renumbering those after it.
        g->addWidget(new QLabel(U(u"1.수량 산정 (SANG:상각비율,JUNG:정비비율,KWAN:관리비율)")), 0,
                     0, 1, 3);
        row(g, 1, U(u"주  간"), "F_Eqty1", QStringLiteral("QEQTY1"));
        row(g, 2, U(u"야  간"), "F_Eqty2", QStringLiteral("QEQTY2"));
        row(g, 3, U(u"주야간"), "F_Eqty3", QStringLiteral("QEQTY3"));
        g->addWidget(new QLabel(U(u"2.금액산정")), 4, 0, 1, 3);
        row(g, 5, U(u"야  간"), "F_EInc2", QStringLiteral("QEINC2"));
        row(g, 6, U(u"주야간"), "F_EInc3", QStringLiteral("QEINC3"));
        ev->addWidget(box);
    }
    decimals(ev, u"다) 소숫점 처리 :참고) 도로:2/2/2,조달:2/1/0, 지하철:2/0/0, 고속철도:0/1/0",
             "F_DecPEQ", "F_DecCEQ", "F_DecEQ", "EQ");
    C_Pct_Jung->addTab(eq, U(u"경  비"));

    // Labour.
    auto* la = new QWidget;
    la->setObjectName("C_Tst_La");
    auto* lv = new QVBoxLayout(la);
    lv->addWidget(Note(u"참고) 지 하 철:25/22*16/12*1/8        도로공사:25/20*15/12*1/8        "
                       u"고속철도:25/20*16/12*1/8        조 달 청:25/20*16/12*1/8  "));
    {
        auto* box = new QGroupBox(U(u"가) 시간당노임산출계수"));
        auto* g = new QGridLayout(box);
        row(g, 0, U(u"일반구간"), "F_H1", QStringLiteral("QH1"));
        row(g, 1, U(u"터널구간"), "F_H2", QStringLiteral("QH2"));
        row(g, 2, U(u"장대터널"), "F_H21", QStringLiteral("QH21"));
        row(g, 3, U(u"펌프준설선"), "F_H31", QStringLiteral("QH31"));
        row(g, 4, U(u"그래브준설선"), "F_H32", QStringLiteral("QH32"));
        row(g, 5, U(u"버켓준설선"), "F_H33", QStringLiteral("QH33"));
        lv->addWidget(box);
    }
    {
        auto* box = new QGroupBox(U(u"나)주야간 할증"));
        auto* h = new QHBoxLayout(box);
        const char16_t* groups[] = {u"1)일반구간", u"2)터널구간", u"3)장대터널구간", u"4)해상장비"};
        // Group and shift order follow the code marks on the notes page: the last character of
        // each name is the mark itself, so fields[1][1], "F_LincB", is the night surcharge for
        // mark B.
        const char* fields[4][3] = {{"F_Linc1", "F_Linc2", "F_Linc3"},
                                    {"F_LincA", "F_LincB", "F_LincC"},
                                    {"F_LincD", "F_LincE", "F_LincF"},
                                    {"F_LincX", "F_LincY", "F_LincZ"}};
        for (int gi = 0; gi < 4; ++gi) {
            auto* sub = new QGroupBox(U(groups[gi]));
            // The variable name shown beside each box is derived from the field: "F_LincA" without
            // its first two characters is "LincA", which in upper case after a Q reads QLINCA.
            auto* g = new QGridLayout(sub);
            for (int r = 0; r < 3; ++r)
                row(g, r, U(shifts[r]), fields[gi][r],
                    QStringLiteral("Q") + QString::fromLatin1(fields[gi][r] + 2).toUpper());
            h->addWidget(sub);
        }
        lv->addWidget(box);
    }
    decimals(lv, u"다) 소숫점 처리", "F_DecPLA", "F_DecCLA", "F_DecLA", "LA");
    C_Pct_Jung->addTab(la, U(u"노 무 비"));

    // Material.
    auto* ma = new QWidget;
    ma->setObjectName("C_Tst_Ma");
    auto* mv = new QVBoxLayout(ma);
    {
        auto* box = new QGroupBox(U(u"가)주야간 할증"));
        auto* g = new QGridLayout(box);
        row(g, 0, U(u"야  간"), "F_Minc2", QStringLiteral("QMINC2"));
        row(g, 1, U(u"주야간"), "F_Minc3", QStringLiteral("QMINC3"));
        mv->addWidget(box);
    }
    decimals(mv, u"나) 소숫점 처리", "F_DecPMA", "F_DecCMA", "F_DecMA", "MA");
    mv->addStretch();
    C_Pct_Jung->addTab(ma, U(u"자 재 비"));

    C_Bbt_Ok = new QPushButton(U(u"확인"));
    C_Bbt_Cancel = new QPushButton(U(u"취소"));
    BitBtn1 = new QPushButton(U(u"초기화"));
    BitBtn1->setToolTip(U(u"VYN에서 기본적으로 제공하는 값으로 모두 초기화 한다."));
    BitBtn2 = new QPushButton(U(u"복사"));
    BitBtn2->setToolTip(U(u"다른 프로젝트로부터 중기산출기초를 복사합니다."));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();
    buttons->addWidget(C_Bbt_Ok);
    buttons->addWidget(C_Bbt_Cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(C_Pct_Jung);
    main->addLayout(buttons);
    connect(C_Bbt_Ok, &QPushButton::clicked, this, &TFM_JungHeader::C_Bbt_OkClick);
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, &TFM_JungHeader::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFM_JungHeader::BitBtn2Click);
    // Enter in a field moves on, in a numeric box too; it never presses
    // 초기화 or 확인, which would drop or save what is being typed.
    InstallFieldKeys(this, std::vector<QWidget*>(controls_.begin(), controls_.end()));
}

// Null for an unknown name, so callers other than the fixed rows above have to check.
QWidget* TFM_JungHeader::Control(const std::string& field) const {
    const int i = JungFieldIndex(field);
    return i < 0 ? nullptr : controls_[size_t(i)];
}

// False means the basis could not be prepared: the controls then keep their initial state and the
// dialog should not be shown.
bool TFM_JungHeader::InitJungHeader(TProjInfo& project) {
    project_ = &project;
    if (!basis_.Init(project)) return false;
    DisplayData(basis_.Folder());
    return true;
}

void TFM_JungHeader::DisplayData(const std::string& folder) {
    // Starts from what the controls show and writes back only on success, so a failed load leaves
    // the entries as they are.
    JungValues v = Values();
    if (basis_.Display(folder, v)) SetValues(v);
}

// Each field fills one slot at its own index, text for formulas and number for the other two
// kinds. The static casts rely on the constructor having chosen the widget class by the same kind,
// so a new kind has to be added there, here and in SetValues().
JungValues TFM_JungHeader::Values() const {
    JungValues v;
    for (size_t i = 0; i < controls_.size(); ++i) {
        switch (JungFields()[i].kind) {
        case JungKind::Formula:
            v.text[i] = static_cast<TByteLimitEdit*>(controls_[i])->Cp949Text();
            break;
        case JungKind::Decimal:
            v.number[i] = static_cast<QComboBox*>(controls_[i])->currentIndex();
            break;
        case JungKind::Number:
            // Narrowing to double keeps whole amounts exact up to the box's maximum of
            // 999999999999, which is far below 2^53.
            v.number[i] = double(static_cast<TNumberEdit*>(controls_[i])->Value());
            break;
        }
    }
    return v;
}

void TFM_JungHeader::SetValues(const JungValues& v) {
    for (size_t i = 0; i < controls_.size(); ++i) {
        switch (JungFields()[i].kind) {
        case JungKind::Formula:
            static_cast<TByteLimitEdit*>(controls_[i])->SetCp949Text(v.text[i]);
            break;
        case JungKind::Decimal: {
            // The fraction is cut off and anything outside the four entries falls back to 0: 2.0
            // selects index 2, while 5 or -1 selects 0. Passing -1 on would leave the box with no
            // selection, and Values() would then return -1.
            const int d = int(v.number[i]);
            static_cast<QComboBox*>(controls_[i])->setCurrentIndex(d >= 0 && d <= 3 ? d : 0);
            break;
        }
        case JungKind::Number:
            static_cast<TNumberEdit*>(controls_[i])->SetValue(v.number[i]);
            break;
        }
    }
}

void TFM_JungHeader::C_Bbt_OkClick() {
    // Used as an index only in the BadFormula case, where Commit() names the failing field through
    // it.
    int bad = -1;
    switch (basis_.Commit(Values(), bad)) {
    case TJungBasis::Save::BadFormula:
        ShowMessage(MsgKind::Error, "수식이 잘못되었습니다.");
        // The page is turned before the focus is set, because a control on a hidden page cannot
        // take the keyboard. The dialog stays open with everything typed so far.
        C_Pct_Jung->setCurrentIndex(int(JungFields()[size_t(bad)].page));
        controls_[size_t(bad)]->setFocus();
        return;
    case TJungBasis::Save::Refused:
        return; // the refusal was shown; values kept
    case TJungBasis::Save::Saved:
        accept();
        return;
    }
}

// The template values only replace what is on screen. Cancel afterwards still drops them, and OK
// sends them through the same formula check as typed ones.
void TFM_JungHeader::BitBtn1Click() {
    JungValues v = Values();
    if (basis_.DisplayTemplate(v)) SetValues(v);
}

void TFM_JungHeader::BitBtn2Click() {
    // project_ is null until InitJungHeader() has run, and there is nothing to copy into before
    // that.
    if (!project_) return;
    TFM_JungCopy copy(*this, this);
    if (copy.Prepare(*project_)) copy.exec();
}

// Keeps a reference to the header dialog, which must outlive it. BitBtn2Click() ensures this by
// running the copy dialog modally from its own stack.
TFM_JungCopy::TFM_JungCopy(TFM_JungHeader& header, QWidget* parent)
    : QDialog(parent), header_(header) {
    setWindowTitle(U(u"중기사용료 산출기초"));
    C_Cmb_Project = new QComboBox;
    C_Bbt_Ok = new QPushButton(U(u"확 인"));
    C_Bbt_Cancel = new QPushButton(U(u"취 소"));
    auto* g = new QGridLayout;
    g->addWidget(new QLabel(U(u"기존데이타는 모두 무시합니다.")), 0, 0, 1, 2);
    g->addWidget(new QLabel(U(u"복사해올 프로젝트")), 1, 0);
    g->addWidget(C_Cmb_Project, 1, 1);
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(C_Bbt_Ok);
    b->addWidget(C_Bbt_Cancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(g);
    main->addLayout(b);
    connect(C_Bbt_Ok, &QPushButton::clicked, this, &TFM_JungCopy::OkClick);
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    InstallFieldKeys(this, {C_Cmb_Project});
}

// The list is cleared first, so a repeated call adds no duplicates. It is filled whatever the
// result; the caller goes by the return value and shows the dialog only on true.
bool TFM_JungCopy::Prepare(TProjInfo& project) {
    C_Cmb_Project->clear();
    std::vector<std::string> codes;
    const bool ok = PrepareJungCopy(project, codes);
    for (const std::string& c : codes)
        C_Cmb_Project->addItem(QStringFromCp949(c));
    if (C_Cmb_Project->count() > 0) C_Cmb_Project->setCurrentIndex(0);
    return ok;
}

void TFM_JungCopy::OkClick() {
    // The copy works on a snapshot of the header's values, and the header is written only after
    // success. On failure this dialog stays open, so another project can be chosen.
    JungValues v = header_.Values();
    // The code was converted from CP949 for display and goes back to CP949 here, the form in which
    // Prepare() received it.
    if (!JungCopyFrom(Cp949FromQString(C_Cmb_Project->currentText()), v)) return;
    header_.SetValues(v);
    accept();
}

// The dialog lives on the stack and exec() blocks, so the project reference it keeps stays valid
// for its whole life. If the preparation fails, no window appears.
void ShowJungHeader(QWidget* parent, TProjInfo& project) {
    TFM_JungHeader w(parent);
    if (w.InitJungHeader(project)) w.exec();
}

// With no active window the parent is null and the dialog opens as an independent top-level
// window.
void OpenJungHeader(TProjInfo& project) {
    ShowJungHeader(QApplication::activeWindow(), project);
}

} // namespace vyn
