/*
 * Shows the registered material and labour price databases in grids and lets the user register
 * more or, for material, delete one. Each Show function opens its table first and builds the
 * window only if that worked, because the grid is bound to that shared table object. Buttons and
 * shortcut keys lead to the same click handlers. These gather the user's choice, pass it to the
 * registration or deletion routine and then refresh the grid from the table.
 */
#include "pricedb/gui/registerwin.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/gui/uihelpers.h"
#include "core/startup.h"
#include "core/utils.h"
#include "platform/gui/screenplace.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "pricedb/gui/dbwidgets.h"
#include "pricedb/mpsprice.h"
#include "pricedb/mpsregister.h"

namespace vyn {

namespace {

// Takes Escape as well as Alt+X, so both windows end through accept() instead of QDialog's own
// reject() on Escape.
bool CloseKey(QKeyEvent* e) {
    return (e->key() == Qt::Key_X && (e->modifiers() & Qt::AltModifier)) ||
           e->key() == Qt::Key_Escape;
}

} // namespace

// ---- TFm_MpsInfo ----

bool TFm_MpsInfo::OpenMaterialDbRegister() {
    // A table that is already active is kept as it is; the labour counterpart closes its table
    // first. The && chain selects order 1 only once the table is known to be open.
    if (!MpsInfoTable.Active()) OpenMpsInfoTable();
    return EnsureTableOpen(MpsInfoTable) && MpsInfoTable.SetOrder(1);
}

TFm_MpsInfo::TFm_MpsInfo(QWidget* parent) : QDialog(parent) {
    CentreOnScreenWhenShown(this);
    setWindowTitle(u"자재DB 등록"_qs);
    auto* bar = new QToolBar(this);
    C_Sbt_Close = AddToolButton(bar, u"닫기(Alt+X)"_qs);
    C_Sbt_Add = AddToolButton(bar, u"자재DB등록(F6)"_qs);
    C_Sbt_Del = AddToolButton(bar, u"삭제(Ctrl+D)"_qs);
    C_Dbg_MpsInfo = std::make_unique<TTableGrid>(this, MpsInfoTable,
                                                 std::vector<TListColumn>{
                                                     {"F_CODE", u"DB 코드"_qs, 72},
                                                     {"F_DES", u"DB 명칭"_qs, 153},
                                                     {"F_LOC", u"DB 위치"_qs, 178},
                                                     {"F_BASED", u"기준"_qs, 56},
                                                     {"F_NOMA", u"항목수"_qs, 56},
                                                 },
                                                 false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(C_Dbg_MpsInfo->Grid());
    resize(600, 320);
    connect(C_Sbt_Close, &QToolButton::clicked, this, &QDialog::accept);
    connect(C_Sbt_Add, &QToolButton::clicked, this, &TFm_MpsInfo::C_Sbt_AddClick);
    connect(C_Sbt_Del, &QToolButton::clicked, this, &TFm_MpsInfo::C_Sbt_DelClick);
}

// Defined here, where TTableGrid is a complete type; the header only forward-declares it, and
// unique_ptr needs the full type to delete the grid.
TFm_MpsInfo::~TFm_MpsInfo() = default;

void TFm_MpsInfo::keyPressEvent(QKeyEvent* e) {
    bool ctrl = e->modifiers() & Qt::ControlModifier;
    // Must be tested before the fallback to QDialog, which would handle Escape itself.
    if (CloseKey(e))
        accept();
    else if (InsertAddsRow(*e) || e->key() == Qt::Key_F6)
        C_Sbt_AddClick();
    else if ((ctrl && e->key() == Qt::Key_D) || e->key() == Qt::Key_Delete)
        C_Sbt_DelClick();
    else
        QDialog::keyPressEvent(e);
}

void TFm_MpsInfo::C_Sbt_AddClick() {
    ShowMessage(MsgKind::Warning, std::string("    <자재DB 등록 세가지 방법>\r\r") +
                                      "1.DB디스켓의 MPS????.MEM를 선택하는 방법\r" +
                                      "2.사용했던 DB는 MPSCOST.DBF를 선택하는 방법\r" +
                                      "3.DB디스켓으로 INSTALL하는 방법");
    // Clears earlier archive files out of the work directory before the chooser opens, so they are
    // gone even if the user then cancels.
    DeleteFiles((WorkDir() / "MPS*.ARJ").string());
    DeleteFiles((WorkDir() / "MPS*.A01").string());
    auto chosen = ChooseOpenFile("", {}, "MPS*.MEM,MPSCOST.DBF|MPS*.MEM;MPSCOST.DBF");
    if (!chosen) return;
    TRegisterPort port;
    RegisterMaterialDb(*chosen, port);
    C_Dbg_MpsInfo->Reload();
}

void TFm_MpsInfo::C_Sbt_DelClick() {
    // With no rows there is nothing to delete, so the user is told and the choice dialog is not
    // shown.
    if (MpsInfoTable.Data().Count() == 0) {
        ShowMessage(MsgKind::Warning, "데이타가 없습니다.");
        return;
    }
    TFM_MpsInfoDel del(this);
    del.exec();
    // Confirmed is set only by the delete button, so cancel, Escape and closing the window all
    // leave the register untouched.
    if (!del.Confirmed) return;
    // The flag is true for "DATAINFO", which removes the files along with the entry, and false for
    // "INFO", which removes the entry alone.
    DeleteMaterialDbRegistration(del.Mode == "DATAINFO");
    C_Dbg_MpsInfo->Reload();
}

TFM_MpsInfoDel::TFM_MpsInfoDel(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"자재DB삭제"_qs);
    C_Rbt_DataInfo = new QRadioButton(u"데이타및 등록정보 삭제"_qs, this);
    C_Rbt_Info = new QRadioButton(u"등록정보 삭제"_qs, this);
    // The wider deletion is preselected, so pressing the delete button straight away yields
    // "DATAINFO".
    C_Rbt_DataInfo->setChecked(true);
    BitBtn1 = new QPushButton(u"삭제"_qs, this);
    BitBtn2 = new QPushButton(u"취소"_qs, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(C_Rbt_DataInfo);
    layout->addWidget(C_Rbt_Info);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
    // Holds the dialog at its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // The radio buttons share a parent and exclude each other, so testing one settles the
        // mode. Both results are stored before accept() because the caller reads them once exec()
        // returns.
        Mode = C_Rbt_Info->isChecked() ? "INFO" : "DATAINFO";
        Confirmed = true;
        accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in a choice moves on; 삭제 takes it where it has the keys.
    InstallMoveKeys(this, {C_Rbt_DataInfo, C_Rbt_Info});
}

// ---- TFM_LdbInfo ----

bool TFM_LdbInfo::OpenLabourDbRegister() {
    // Closing first forces a fresh open on each call. A failure at one step skips the rest and
    // returns false, and then no window is shown.
    LdbcInfoTable.Close();
    return OpenLdbcInfoTable() && EnsureTableOpen(LdbcInfoTable) && LdbcInfoTable.SetOrder(1);
}

TFM_LdbInfo::TFM_LdbInfo(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"노임DB 등록"_qs);
    auto* bar = new QToolBar(this);
    C_Sbt_Close = AddToolButton(bar, u"닫기(Alt+X)"_qs);
    C_Sbt_Add = AddToolButton(bar, u"노임DB 등록(F6)"_qs);
    C_Dbg_Ldbinfo = std::make_unique<TTableGrid>(this, LdbcInfoTable,
                                                 std::vector<TListColumn>{
                                                     {"F_DBNAME", u"노임구분"_qs, 120},
                                                     {"F_DBDES", u"조사시점"_qs, 104},
                                                 },
                                                 false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(C_Dbg_Ldbinfo->Grid());
    resize(300, 300);
    connect(C_Sbt_Close, &QToolButton::clicked, this, &QDialog::accept);
    connect(C_Sbt_Add, &QToolButton::clicked, this, &TFM_LdbInfo::C_Sbt_AddClick);
}

TFM_LdbInfo::~TFM_LdbInfo() = default;

void TFM_LdbInfo::keyPressEvent(QKeyEvent* e) {
    // The same keys as in the material window, without the delete shortcuts, since this register
    // offers no deletion.
    if (CloseKey(e))
        accept();
    else if (InsertAddsRow(*e) || e->key() == Qt::Key_F6)
        C_Sbt_AddClick();
    else
        QDialog::keyPressEvent(e);
}

void TFM_LdbInfo::C_Sbt_AddClick() {
    ShowMessage(MsgKind::Warning,
                " <노임DB 등록은 두가지 방법>\r\r1.압축해제한 ????COST.DBF를 선택하는 "
                "방법(예:9905COST.DBF)\r2.DB디스켓의 3번장에 있는 LDB????.ARJ를 선택하는 "
                "방법(예:LDB9905.ARJ)\r");
    // Removes extracted tables from the work directory, for example 9905COST.DBF, before a new
    // file is chosen; cancelling the chooser does not bring them back.
    DeleteFiles((WorkDir() / "*COST.DBF").string());
    DeleteFiles((WorkDir() / "*INFO.DBF").string());
    auto chosen = ChooseOpenFile("", {}, "Ldb*.Arj|Ldb*.Arj|*Cost.DBF|*Cost.Dbf");
    if (!chosen) return;
    TRegisterPort port;
    RegisterLabourDb(*chosen, port);
    // Puts the table back into the state OpenLabourDbRegister leaves, open and in order 1, before
    // the grid is bound to it again. Rebinding earlier would attach the grid before that state is
    // restored.
    EnsureTableOpen(LdbcInfoTable);
    LdbcInfoTable.SetOrder(1);
    C_Dbg_Ldbinfo->Rebind();
}

// Returns without showing the window when the table cannot be opened. The dialog lives on the
// stack and exec() blocks, so it is destroyed before control goes back to the menu.
void ShowMaterialDbRegister(QWidget* parent) {
    if (!TFm_MpsInfo::OpenMaterialDbRegister()) return;
    TFm_MpsInfo w(parent);
    w.exec();
}

void ShowLabourDbRegister(QWidget* parent) {
    if (!TFM_LdbInfo::OpenLabourDbRegister()) return;
    TFM_LdbInfo w(parent);
    w.exec();
}

} // namespace vyn
