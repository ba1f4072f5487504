/*
 * Edits the settings that choose material and labour price databases. The material dialog works on
 * the shared TMdbSettings::Current(): each change is written there at once and the order fields
 * are redrawn from it, while the caller's stored copy is replaced only after OK. Its reference,
 * compared and applied orders are each picked in a nested TFM_Gijun window. The labour dialog
 * keeps its answer in its own Name and Point. The Edit functions at the end run either dialog and
 * return true only when it was confirmed.
 */
#include "pricedb/gui/dbconfigwin.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/codescheme.h"
#include "core/gui/uihelpers.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/utils.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "pricedb/gui/dbwidgets.h"
#include "pricedb/mpsprice.h"

namespace vyn {

namespace {

QLabel* Panel(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Raised);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumWidth(72);
    return l;
}

// Whether the current project's MCODE links any material to a database.
bool ProjectHasLinkedMaterials() {
    // Slots are numbered from 1 and all of them are looked at, not one project alone. An empty
    // slot, a project with a blank code or a table that is not active is passed over, and the
    // first linked material ends the search.
    for (int slot = 1; slot <= ProjSlotCount; ++slot) {
        TProjInfo* p = ProjSlot(slot);
        if (!p || Trim(p->Code).empty()) continue;
        TVynTable& m = p->Table(TblMCode);
        if (!m.Active()) continue;
        xbase::Table& t = m.Data();
        // Physical record numbers run from 1 up to and including the count and take in deleted
        // records, hence the test for them. A record that cannot be reached is skipped.
        for (uint32_t r = 1; r <= t.PhysicalCount(); ++r)
            if (t.Go(r) == xbase::Status::Ok && !t.Deleted() &&
                !Trim(t.GetString("F_CODE2")).empty())
                return true;
    }
    return false;
}

} // namespace

// ---- TFM_MDbConfig ----

TFM_MDbConfig::TFM_MDbConfig(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"자재 DB 설정"_qs);
    C_Cmb_Gubun = new QComboBox(this);
    C_Cmb_Gubun->addItems({u"물가지대비"_qs, u"지역대비"_qs});
    C_Cmb_JukDB = new QComboBox(this);
    C_Cmb_CRH = new QComboBox(this);
    C_Cmb_CRH->addItems({u"최저값"_qs, u"중간값"_qs, u"최고값"_qs});
    C_Pnl_Gijun = Panel(this, u"기준지역"_qs);
    C_Pnl_Daebi = Panel(this, u"대비책자"_qs);
    C_Pnl_Juk = Panel(this, u"적용책자"_qs);
    // Creates an order field with its call button. The field is read-only because its text is
    // derived from the stored order; it can still take the focus, so Enter works in it.
    auto field = [&](QLineEdit*& e, QToolButton*& b) {
        e = new QLineEdit(this);
        e->setReadOnly(true);
        e->setMinimumWidth(300);
        b = new QToolButton(this);
        b->setText(u"…"_qs);
        b->setToolTip(u"Call"_qs);
    };
    field(C_Edt_Gijun, SpeedButton1);
    field(C_Edt_Daebi, SpeedButton2);
    field(C_Edt_Juk, SpeedButton3);
    C_Bbt_OK = new QPushButton(u"확인"_qs, this);
    C_Bbt_Cancel = new QPushButton(u"취소"_qs, this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Panel(this, u"대비구분"_qs), 0, 0);
    grid->addWidget(C_Cmb_Gubun, 0, 1, 1, 2);
    grid->addWidget(Panel(this, u"적용DB"_qs), 1, 0);
    grid->addWidget(C_Cmb_JukDB, 1, 1, 1, 2);
    grid->addWidget(C_Pnl_Gijun, 2, 0);
    grid->addWidget(C_Edt_Gijun, 2, 1);
    grid->addWidget(SpeedButton1, 2, 2);
    grid->addWidget(C_Pnl_Daebi, 3, 0);
    grid->addWidget(C_Edt_Daebi, 3, 1);
    grid->addWidget(SpeedButton2, 3, 2);
    grid->addWidget(C_Pnl_Juk, 4, 0);
    grid->addWidget(C_Edt_Juk, 4, 1);
    grid->addWidget(SpeedButton3, 4, 2);
    auto* rule = new QHBoxLayout;
    rule->addWidget(new QLabel(u"적용조건순으로 적용하되,모든 단가가 0이면 나머지중 "_qs, this));
    rule->addWidget(C_Cmb_CRH);
    rule->addStretch();
    grid->addLayout(rule, 5, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(C_Bbt_OK);
    buttons->addWidget(C_Bbt_Cancel);
    grid->addLayout(buttons, 6, 0, 1, 3);
    // Ties the window to the size its layout asks for, so the user cannot resize it and it follows
    // changes in content.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(C_Cmb_Gubun, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (showing_) return;
        // List item 0 is kind 1 and item 1 is kind 2. The labels and order texts depend on the
        // kind, so ShowState redraws them straight away.
        TMdbSettings::Current().kind = i == 1 ? 2 : 1;
        ShowState();
        focusNextChild();
    });
    connect(C_Cmb_JukDB, &QComboBox::currentIndexChanged, this, [this] {
        // Skipped while showing_ is set, as filling the list also changes its index.
        if (!showing_) TMdbSettings::Current().appliedDb = S(C_Cmb_JukDB->currentText());
    });
    connect(C_Cmb_CRH, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Rules count from 1: 최저값 is item 0 and rule 1, 최고값 is item 2 and rule 3.
        if (!showing_) TMdbSettings::Current().rule = i + 1;
    });
    connect(SpeedButton1, &QToolButton::clicked, this, &TFM_MDbConfig::CallReferenceOrder);
    // The argument tells a click from Enter in the field; only a click can lead to the warning
    // about changed books.
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { CallComparedItems(true); });
    connect(SpeedButton3, &QToolButton::clicked, this, &TFM_MDbConfig::CallAppliedOrder);
    connect(C_Bbt_OK, &QPushButton::clicked, this, [this] {
        Done = true;
        accept();
    });
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in a field moves on; in an order field it first runs the order's
    // dialog (eventFilter).
    InstallMoveKeys(this,
                    {C_Cmb_Gubun, C_Cmb_JukDB, C_Edt_Gijun, C_Edt_Daebi, C_Edt_Juk, C_Cmb_CRH});
    // Qt calls the filter installed last first. Installed after InstallMoveKeys, this one sees
    // Enter before any filter that call has put on the field.
    for (QLineEdit* e : {C_Edt_Gijun, C_Edt_Daebi, C_Edt_Juk})
        e->installEventFilter(this);
}

bool TFM_MDbConfig::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == C_Edt_Gijun) CallReferenceOrder();
            if (watched == C_Edt_Daebi) CallComparedItems(false);
            if (watched == C_Edt_Juk) CallAppliedOrder();
        }
    }
    // Enter is not consumed here, even after an order dialog has run, so it travels on to the
    // handlers behind this one.
    return QDialog::eventFilter(watched, event);
}

// Loads the caller's stored values into the shared settings. It has to come before Setting(),
// which displays whatever those settings hold.
void TFM_MDbConfig::InitMdbConfig(const TMdbSettings::Stored& st) {
    TMdbSettings& s = TMdbSettings::Current();
    ReadMaterialDbList(s);
    s.Load(st.kind, st.madb1, st.names, st.seq, st.cal, st.rule);
}

bool TFM_MDbConfig::Setting() {
    TMdbSettings& s = TMdbSettings::Current();
    // A register with no database yet still shows the dialog ("[EMPTY DB]"
    // alone); only a register that cannot be opened closes it.
    ReadMaterialDbList(s);
    if (!EnsureTableOpen(MpsInfoTable)) return false;
    // Clearing and filling the list changes its current index. Without the flag the handler would
    // overwrite appliedDb with the first entry before the search below could use it.
    showing_ = true;
    C_Cmb_JukDB->clear();
    for (const std::string& db : MaterialDbChoices())
        C_Cmb_JukDB->addItem(Q(db));
    // With no database chosen yet, the first entry of the list and kind 1 become the defaults.
    if (Trim(s.appliedDb).empty()) {
        s.kind = 1;
        s.appliedDb = S(C_Cmb_JukDB->itemText(0));
    }
    int at = C_Cmb_JukDB->findText(Q(Trim(s.appliedDb)));
    // A name that is not in the list gives -1, and the first entry is shown instead.
    C_Cmb_JukDB->setCurrentIndex(at < 0 ? 0 : at);
    showing_ = false;
    ShowState();
    return true;
}

// Redraws the kind, labels, order texts and rule from the shared settings, with the handlers
// muted. The flag does not nest: it is false on return whatever it was before, so Setting() calls
// this after its own muted part.
void TFM_MDbConfig::ShowState() {
    TMdbSettings& s = TMdbSettings::Current();
    showing_ = true;
    // The two kinds swap the roles of region and book. Kind 1 compares books for a reference
    // region; otherwise regions are compared for a reference book.
    bool books = s.ShownKind() == 1;
    C_Cmb_Gubun->setCurrentIndex(books ? 0 : 1);
    C_Pnl_Gijun->setText(books ? u"기준지역"_qs : u"기준책자"_qs);
    C_Pnl_Daebi->setText(books ? u"대비책자"_qs : u"대비지역"_qs);
    C_Pnl_Juk->setText(books ? u"적용책자"_qs : u"적용지역"_qs);
    C_Edt_Gijun->setText(Q(s.ReferenceText()));
    C_Edt_Daebi->setText(Q(s.ComparedText()));
    C_Edt_Juk->setText(Q(s.AppliedText()));
    C_Cmb_CRH->setCurrentIndex(s.RuleItem());
    showing_ = false;
}

// Opens the order window for the setting that the letter selects. The window writes a confirmed
// order into the settings itself, so callers only refresh their text. The focus moves on after a
// cancel as well.
bool TFM_MDbConfig::RunOrder(char letter) {
    TMdbSettings& s = TMdbSettings::Current();
    TFM_Gijun g(this, s, s.Key(letter));
    g.exec();
    focusNextChild();
    return g.Done;
}

void TFM_MDbConfig::CallReferenceOrder() {
    if (RunOrder('G')) C_Edt_Gijun->setText(Q(TMdbSettings::Current().ReferenceText()));
}

void TFM_MDbConfig::CallComparedItems(bool fromButton) {
    // Kept from before the order window opens, to tell a real change from confirming the same
    // order again.
    QString before = C_Edt_Daebi->text();
    if (!RunOrder('D')) return;
    TMdbSettings& s = TMdbSettings::Current();
    C_Edt_Daebi->setText(Q(s.ComparedText()));
    // Confirming the compared order clears the applied order, even when the compared order stayed
    // the same. The applied field is therefore redrawn too.
    s.orders[s.Key('J')] = {kNoOrder, 0, 0, 0, 0};
    C_Edt_Juk->setText(Q(s.AppliedText()));
    // The project search comes last because it may read every material record; it runs only after
    // a click that changed the text.
    if (fromButton && before != C_Edt_Daebi->text() && ProjectHasLinkedMaterials())
        ShowMessage(MsgKind::Warning,
                    "대비 책자의 순서가 변경되었습니다. \r\n\r\n정확한 자재 조서의 작성을 위하여 "
                    "자재를 전체 선택 후\r\n\r\n일괄갱신 작업을 하십시오");
}

void TFM_MDbConfig::CallAppliedOrder() {
    if (RunOrder('J')) C_Edt_Juk->setText(Q(TMdbSettings::Current().AppliedText()));
}

// ---- TFM_Gijun ----

TFM_Gijun::TFM_Gijun(QWidget* parent, TMdbSettings& settings, const std::string& key)
    : QDialog(parent), settings_(settings), key_(key), picker_(settings, key) {
    setWindowTitle(Q(picker_.Caption()));
    C_Clt_gijun = new QListWidget(this);
    C_Clt_gijun->setFont(GulimCheFont(14));
    BitBtn1 = new QPushButton(u"확인"_qs, this);
    BitBtn2 = new QPushButton(u"취소"_qs, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(C_Clt_gijun);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
    resize(240, 300);
    Refresh();
    // itemChanged reports any change to an item, not just a tick. Comparing the tick with the
    // picker's number lets through only a difference made by the user. It is connected after the
    // first Refresh.
    connect(C_Clt_gijun, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        int row = C_Clt_gijun->row(item);
        bool ticked = picker_.Number(row) > 0;
        if ((item->checkState() == Qt::Checked) != ticked) Toggle(row);
    });
    connect(BitBtn1, &QPushButton::clicked, this, &TFM_Gijun::Finish);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// Rebuilds every line from the picker, which holds the real order; a number above 0 shows as a
// tick. Signals are blocked because a half-built item could differ from the picker and be toggled
// by the itemChanged handler.
void TFM_Gijun::Refresh() {
    QSignalBlocker block(C_Clt_gijun);
    // Read before clear(), which loses the current row. On the first call it is -1 and row 0 is
    // chosen.
    int current = C_Clt_gijun->currentRow();
    C_Clt_gijun->clear();
    for (int i = 0; i < picker_.Count(); ++i) {
        auto* item = new QListWidgetItem(Q(picker_.LineText(i)), C_Clt_gijun);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(picker_.Number(i) > 0 ? Qt::Checked : Qt::Unchecked);
    }
    C_Clt_gijun->setCurrentRow(current < 0 ? 0 : current);
}

// Lets the picker apply the change and redraws the list. If the picker reports that the choice is
// complete the window finishes by itself; otherwise the next row becomes current, so repeated
// presses of Space walk down the list. The last row stays where it is.
void TFM_Gijun::Toggle(int row) {
    bool finish = picker_.Toggle(row);
    Refresh();
    if (finish) {
        Finish();
        return;
    }
    if (row + 1 < picker_.Count()) C_Clt_gijun->setCurrentRow(row + 1);
}

void TFM_Gijun::Finish() {
    TOrderPicker::Result r = picker_.Finish();
    // An order the picker rejects is explained to the user and the window stays open with the
    // settings untouched.
    if (!r.ok) {
        ShowMessage(MsgKind::Warning, r.message);
        return;
    }
    settings_.orders[key_] = r.order;
    Done = true;
    accept();
}

// Enter finishes from the list without needing a default button. Space needs a current row; with
// none, the key goes to the base class like any other.
void TFM_Gijun::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        Finish();
    else if (e->key() == Qt::Key_Space && C_Clt_gijun->currentRow() >= 0)
        Toggle(C_Clt_gijun->currentRow());
    else
        QDialog::keyPressEvent(e);
}

// ---- TFm_LdbConfig ----

TFm_LdbConfig::TFm_LdbConfig(QWidget* parent, const std::string& name, const std::string& point)
    : QDialog(parent) {
    setWindowTitle(u"노임DB설정"_qs);
    C_Cmb_Juk = new QComboBox(this);
    C_Cmb_Gijun = new QComboBox(this);
    C_Cmb_Juk->setMinimumWidth(160);
    C_Bbt_Ok = new QPushButton(u"확인"_qs, this);
    C_Bbt_Cancel = new QPushButton(u"취소"_qs, this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(Panel(this, u"적용 DB"_qs), 0, 0);
    grid->addWidget(C_Cmb_Juk, 0, 1);
    grid->addWidget(Panel(this, u"기준시점"_qs), 1, 0);
    grid->addWidget(C_Cmb_Gijun, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(C_Bbt_Ok);
    buttons->addWidget(C_Bbt_Cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // If the list cannot be read an empty one is used, so the dialog still opens, with nothing to
    // choose.
    for (const std::string& n : ReadLabourDbList().value_or(std::vector<std::string>{}))
        C_Cmb_Juk->addItem(Q(n));
    C_Cmb_Juk->setCurrentIndex(0);
    int at = C_Cmb_Juk->findText(Q(Trim(name)));
    if (at >= 0) C_Cmb_Juk->setCurrentIndex(at);
    // Called by hand since the signal is connected further down. The survey points must be in
    // their list before the stored point can be looked up in it.
    NameChanged();
    int p = C_Cmb_Gijun->findText(Q(Trim(point)));
    if (p >= 0) C_Cmb_Gijun->setCurrentIndex(p);
    connect(C_Cmb_Juk, &QComboBox::currentIndexChanged, this, &TFm_LdbConfig::NameChanged);
    connect(C_Bbt_Ok, &QPushButton::clicked, this, [this] {
        // Copied before the dialog closes; the caller reads these members and not the widgets.
        Name = S(C_Cmb_Juk->currentText());
        Point = S(C_Cmb_Gijun->currentText());
        Done = true;
        accept();
    });
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    InstallMoveKeys(this, {C_Cmb_Juk, C_Cmb_Gijun}); // Enter in either list moves on
}

// The survey points belong to the chosen database, so they are replaced on every change and the
// first becomes current. A blank name disables the list.
void TFm_LdbConfig::NameChanged() {
    std::string name = S(C_Cmb_Juk->currentText());
    C_Cmb_Gijun->clear();
    C_Cmb_Gijun->setEnabled(!Trim(name).empty());
    for (const std::string& p : LabourSurveyPoints(name))
        C_Cmb_Gijun->addItem(Q(p));
    C_Cmb_Gijun->setCurrentIndex(0);
}

bool EditMaterialDbConfig(QWidget* parent, TMdbSettings::Stored& stored) {
    TFM_MDbConfig w(parent);
    w.InitMdbConfig(stored);
    // False means the register could not be opened; the dialog is then never shown and the stored
    // settings stay as they were.
    if (!w.Setting()) return false;
    w.exec();
    if (!w.Done) return false;
    stored = TMdbSettings::Current().Store();
    return true;
}

// Both strings serve as input and output: they preselect the lists and are overwritten only when
// the dialog was confirmed.
bool EditLabourDbConfig(QWidget* parent, std::string& name, std::string& point) {
    TFm_LdbConfig w(parent, name, point);
    w.exec();
    if (!w.Done) return false;
    name = w.Name;
    point = w.Point;
    return true;
}

} // namespace vyn
