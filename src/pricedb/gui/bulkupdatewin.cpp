/*
 * Runs two modal price-update dialogs for the panels, one copying prices from a database or
 * project, the other recalculating applied prices. The Show functions build a dialog on the stack,
 * initialise it, call exec() and return its Done(), so the answer depends on what the run recorded
 * and not on how the window was closed. TFm_IlUpdate keeps its choices in state_: the Init methods
 * fill it, FromState copies it to the widgets, and the OK handler copies the widgets back before
 * the run. In both dialogs a run that returns false leaves the window open for another try.
 */
#include "pricedb/gui/bulkupdatewin.h"

#include "core/gui/uihelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/codescheme.h"
#include "platform/gui/qtext.h"
#include "platform/gui/screenplace.h"

namespace vyn {

namespace {
// The text must end in a zero character, since no length is passed; the u"" literals used here do.
QString U(const char16_t* s) {
    return QString::fromUtf16(s);
}
// Fills both pointers for the caller to connect. Nothing has a parent yet: the caller must add the
// row to a dialog's layout, which then takes over the row and both buttons.
QHBoxLayout* Buttons(QPushButton*& ok, QPushButton*& cancel) {
    ok = new QPushButton(U(u"확인"));
    cancel = new QPushButton(U(u"취소"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}
} // namespace

TFm_IlUpdate::TFm_IlUpdate(QWidget* parent) : QDialog(parent) {
    CentreOnScreenWhenShown(this);
    setWindowTitle(U(u"일괄갱신 조건"));
    auto* source = new QGroupBox(U(u"복사방법"));
    auto* sg = new QGridLayout(source);
    C_Rbt_Db = new QRadioButton(U(u"설정된 DB"));
    C_Rbt_Project = new QRadioButton(U(u"프로젝트:"));
    C_Cmb_Project = new QComboBox;
    sg->addWidget(C_Rbt_Db, 0, 0, 1, 2);
    sg->addWidget(C_Rbt_Project, 1, 0);
    sg->addWidget(C_Cmb_Project, 1, 1);
    // The price buttons get a group box of their own because Qt makes radio buttons exclusive per
    // parent widget. Placed directly in the source box, picking a price would clear the database
    // or project choice.
    C_Gbx_Prc = new QGroupBox(U(u"복사할 단가"));
    auto* pg = new QHBoxLayout(C_Gbx_Prc);
    C_Rbt_P1 = new QRadioButton(U(u"단가 #1"));
    C_Rbt_P2 = new QRadioButton(U(u"단가 #2"));
    C_Rbt_P3 = new QRadioButton(U(u"단가 #3"));
    for (QRadioButton* r : {C_Rbt_P1, C_Rbt_P2, C_Rbt_P3})
        pg->addWidget(r);
    C_Rbt_P1->setChecked(true);
    sg->addWidget(C_Gbx_Prc, 2, 0, 1, 2);
    auto* targets = new QGroupBox(U(u"갱신대상"));
    auto* tg = new QHBoxLayout(targets);
    C_Chk_Des = new QCheckBox(U(u"명   칭"));
    C_Chk_Size = new QCheckBox(U(u"규   격"));
    C_Chk_P1 = new QCheckBox(U(u"단가 #1"));
    C_Chk_P2 = new QCheckBox(U(u"단가 #2"));
    C_Chk_P3 = new QCheckBox(U(u"단가 #3"));
    for (QCheckBox* c : {C_Chk_Des, C_Chk_Size, C_Chk_P1, C_Chk_P2, C_Chk_P3})
        tg->addWidget(c);
    C_Chk_P1->setChecked(true);
    auto* main = new QVBoxLayout(this);
    main->addWidget(source);
    main->addWidget(targets);
    main->addLayout(Buttons(BitBtn1, BitBtn2));
    // Switching between the two sources fires both signals, so SourceChanged runs twice. That does
    // no harm, because it only derives the enabled state from the current check marks.
    connect(C_Rbt_Db, &QRadioButton::toggled, this, &TFm_IlUpdate::SourceChanged);
    connect(C_Rbt_Project, &QRadioButton::toggled, this, &TFm_IlUpdate::SourceChanged);
    connect(BitBtn1, &QPushButton::clicked, this, &TFm_IlUpdate::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFm_IlUpdate::reject);
    // Enter in a choice moves on; 확인 takes it where it has the keys.
    InstallMoveKeys(this, {C_Rbt_Db, C_Rbt_Project, C_Cmb_Project, C_Rbt_P1, C_Rbt_P2, C_Rbt_P3,
                           C_Chk_Des, C_Chk_Size, C_Chk_P1, C_Chk_P2, C_Chk_P3});
}

// Takes over the key list and lets PrepareBulkUpdate decide what can be offered. The widgets are
// filled even when preparation fails; the false result tells the caller not to open the dialog.
bool TFm_IlUpdate::InitBulkUpdate(TProjInfo& project, std::vector<std::string> keys,
                                  int tableIndex) {
    const bool ok = PrepareBulkUpdate(state_, project, std::move(keys), tableIndex);
    FromState();
    return ok;
}

// Same path as InitBulkUpdate, but the table is fixed to TblJlme and the kind goes along to the
// preparation.
bool TFm_IlUpdate::InitBulkUpdateJLme(TProjInfo& project, std::vector<std::string> keys,
                                      const std::string& kind) {
    const bool ok = PrepareBulkUpdate(state_, project, std::move(keys), TblJlme, kind);
    FromState();
    return ok;
}

void TFm_IlUpdate::FromState() {
    C_Rbt_Db->setVisible(state_.dbVisible);
    C_Rbt_Db->setEnabled(state_.dbEnabled);
    C_Rbt_Project->setEnabled(state_.projectEnabled);
    // Cleared first so that a second initialisation does not list the projects twice. The first
    // code added to the empty list becomes the current one.
    C_Cmb_Project->clear();
    for (const std::string& code : state_.projects)
        C_Cmb_Project->addItem(QStringFromCp949(code));
    // The check marks come before the enabled states below. Checking a button fires toggled and so
    // SourceChanged, which sets the same two widgets; in this order the values from state_ have
    // the last word.
    C_Rbt_Db->setChecked(state_.source == TBulkSource::Db);
    C_Rbt_Project->setChecked(state_.source == TBulkSource::Project);
    C_Cmb_Project->setEnabled(state_.projectListEnabled);
    C_Gbx_Prc->setEnabled(state_.projectListEnabled);
}

void TFm_IlUpdate::SourceChanged() {
    const bool project = C_Rbt_Project->isChecked();
    C_Cmb_Project->setEnabled(project);
    C_Gbx_Prc->setEnabled(project);
}

void TFm_IlUpdate::BitBtn1Click() {
    // None is a real outcome: neither button is checked if the state held no source and the user
    // picked none. The choice is then left to RunBulkUpdate.
    state_.source = C_Rbt_Db->isChecked()        ? TBulkSource::Db
                    : C_Rbt_Project->isChecked() ? TBulkSource::Project
                                                 : TBulkSource::None;
    // With no project in the list the current text is empty, and so is the chosen project.
    state_.chosenProject = Cp949FromQString(C_Cmb_Project->currentText());
    // Column numbers start at 1, and column 1 is also the fallback. With 단가 #2 checked the first
    // test fails, the second holds and the column is 2.
    state_.column = C_Rbt_P3->isChecked() ? 3 : C_Rbt_P2->isChecked() ? 2 : 1;
    state_.targets.name = C_Chk_Des->isChecked();
    state_.targets.size = C_Chk_Size->isChecked();
    // Position 0 stands for 단가 #1, position 2 for 단가 #3.
    state_.targets.price = {C_Chk_P1->isChecked(), C_Chk_P2->isChecked(), C_Chk_P3->isChecked()};
    TMpsPriceDb materialDb;
    // The dialog closes only after a successful run. Otherwise it stays open with the user's
    // choices intact, and the next click reads them all again.
    if (RunBulkUpdate(state_, materialDb)) accept();
}

Tfm_JukyDtUp::Tfm_JukyDtUp(QWidget* parent) : QDialog(parent) {
    CentreOnScreenWhenShown(this);
    setWindowTitle(U(u"적용단가갱신"));
    auto* targets = new QGroupBox(U(u"갱신대상"));
    auto* tg = new QHBoxLayout(targets);
    C_Chk_P1 = new QCheckBox(U(u"단가 #1"));
    C_Chk_P2 = new QCheckBox(U(u"단가 #2"));
    C_Chk_P3 = new QCheckBox(U(u"단가 #3"));
    for (QCheckBox* c : {C_Chk_P1, C_Chk_P2, C_Chk_P3})
        tg->addWidget(c);
    auto* decimals = new QGroupBox(U(u"적용 단가의 소수점 자리수"));
    auto* dg = new QVBoxLayout(decimals);
    RadioButton1 = new QRadioButton(U(u"정수"));
    RadioButton2 = new QRadioButton(U(u"소수점 이하 1 자리"));
    RadioButton3 = new QRadioButton(U(u"소수점 이하 2 자리"));
    RadioButton4 = new QRadioButton(U(u"소수점 이하 3 자리"));
    for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3, RadioButton4})
        dg->addWidget(r);
    // Three decimals is the starting choice; the four buttons share one group box, so exactly one
    // is checked from here on.
    RadioButton4->setChecked(true);
    auto* main = new QVBoxLayout(this);
    main->addWidget(targets);
    main->addWidget(decimals);
    main->addLayout(Buttons(C_Bbt_Ok, C_Bbt_Cancel));
    connect(C_Bbt_Ok, &QPushButton::clicked, this, &Tfm_JukyDtUp::C_Bbt_OkClick);
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, &Tfm_JukyDtUp::reject);
    // Enter in a check box goes to 확인; it does not run the update. Enter in
    // a number of decimals moves on.
    NoDefaultButtons(this);
    EnterFocuses(C_Bbt_Ok, {C_Chk_P1, C_Chk_P2, C_Chk_P3});
    InstallMoveKeys(this, {RadioButton1, RadioButton2, RadioButton3, RadioButton4});
}

// Must run before the OK handler, which dereferences project_. The project is kept by address and
// has to outlive the dialog; the keys are kept by value, so a repeated run finds them again. The
// result is always true.
bool Tfm_JukyDtUp::InitAppliedPriceUpdate(TProjInfo& project, std::vector<std::string> keys) {
    project_ = &project;
    keys_ = std::move(keys);
    done_ = false;
    // The project decides which price columns start ticked; the user can still change them before
    // confirming.
    const auto columns = AppliedPriceDefaultColumns(project);
    C_Chk_P1->setChecked(columns[0]);
    C_Chk_P2->setChecked(columns[1]);
    C_Chk_P3->setChecked(columns[2]);
    return true;
}

void Tfm_JukyDtUp::C_Bbt_OkClick() {
    // The button position gives the number of decimals: RadioButton1 means 0 and RadioButton4
    // means 3. With RadioButton2 checked the first two tests fail and the result is 1.
    const int decimals = RadioButton4->isChecked()   ? 3
                         : RadioButton3->isChecked() ? 2
                         : RadioButton2->isChecked() ? 1
                                                     : 0;
    TMpsPriceDb materialDb;
    // On false the handler returns before done_ is set, so cancelling afterwards reports that
    // nothing was done.
    if (!RunAppliedPriceUpdate(
            *project_, keys_, {C_Chk_P1->isChecked(), C_Chk_P2->isChecked(), C_Chk_P3->isChecked()},
            decimals, materialDb))
        return;
    done_ = true;
    accept();
}

bool ShowBulkUpdate(QWidget* parent, TProjInfo& project, std::vector<std::string> keys,
                    int tableIndex, const std::string& jlmeKind) {
    TFm_IlUpdate dialog(parent);
    // Only one branch of the conditional is evaluated, so the keys are moved once. jlmeKind counts
    // for TblJlme alone and is ignored for other tables.
    const bool ready = tableIndex == TblJlme
                           ? dialog.InitBulkUpdateJLme(project, std::move(keys), jlmeKind)
                           : dialog.InitBulkUpdate(project, std::move(keys), tableIndex);
    if (!ready) return false;
    dialog.exec();
    return dialog.Done();
}

bool ShowAppliedPriceUpdate(QWidget* parent, TProjInfo& project, std::vector<std::string> keys) {
    // Checked before the dialog is built, so a project that fails the check never sees the window
    // and the caller gets false.
    if (!CheckAppliedPriceSlots(project)) return false;
    Tfm_JukyDtUp dialog(parent);
    dialog.InitAppliedPriceUpdate(project, std::move(keys));
    dialog.exec();
    return dialog.Done();
}

} // namespace vyn
