#include "quantity/gui/qcodewin.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "boq/gui/itemdialogs.h"
#include "core/codescheme.h"
#include "core/gui/uihelpers.h"
#include "core/utils.h"
#include "panellayer/rowwindow.h"
#include "platform/gui/qtext.h"
#include "platform/gui/screenplace.h"
#include "quantity/qcodes.h"

namespace vyn {

namespace {

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

QWidget* Owner(QWidget* parent) {
    return parent ? parent : QApplication::activeWindow();
}

} // namespace

// ---- TFM_SurangIlUpdate ----

TFM_SurangIlUpdate::TFM_SurangIlUpdate(QWidget* parent) : QDialog(parent) {
    CentreOnScreenWhenShown(this);
    setObjectName(QStringLiteral("FM_SurangIlUpdate"));
    setWindowTitle(U(u"수량산출 일괄갱신"));
    setFont(GulimFont(12));
    C_Cmb_Project = new QComboBox(this);
    C_Cmb_Project->setMinimumWidth(130);
    C_Bbt_Ok = new QPushButton(U(u"확 인"), this);
    C_Bbt_Cancel = new QPushButton(U(u"취 소"), this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(U(u"갱신해올 프로젝트"), this));
    row->addWidget(C_Cmb_Project, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(C_Bbt_Ok);
    buttons->addWidget(C_Bbt_Cancel);
    buttons->addStretch();
    auto* top = new QVBoxLayout(this);
    top->addStretch();
    top->addLayout(row);
    top->addStretch();
    top->addLayout(buttons);
    resize(269, 113);
    connect(C_Bbt_Ok, &QPushButton::clicked, this, [this] { C_Bbt_OkClick(); });
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    InstallMoveKeys(this, {C_Cmb_Project});
}

bool TFM_SurangIlUpdate::SetInit(TProjInfo& project, const KeyList& codes) {
    return InitSurangIlUpdate(state_, project, codes.items);
}

void TFM_SurangIlUpdate::FormShow() {
    state_.done = false;
    C_Cmb_Project->clear();
    for (const std::string& code : state_.projects)
        C_Cmb_Project->addItem(QStringFromCp949(code));
    if (C_Cmb_Project->count() > 0) C_Cmb_Project->setCurrentIndex(0);
}

void TFM_SurangIlUpdate::C_Bbt_OkClick() {
    RunSurangIlUpdate(state_, Cp949FromQString(C_Cmb_Project->currentText()));
    if (state_.close) accept();
}

// ---- TFM_QCodeCall ----

TFM_QCodeCall::TFM_QCodeCall(QWidget* parent) : QDialog(parent) {
    CentreOnScreenWhenShown(this);
    setObjectName(QStringLiteral("FM_QCodeCall"));
    setWindowTitle(U(u"수량산출 변수 불러오기"));
    const QFont font = GulimCheFont(12);
    setFont(font);
    C_Sgd_QCode = new QTableWidget(0, 2, this);
    C_Sgd_QCode->setHorizontalHeaderLabels({U(u"수량산출 변수"), U(u"수량")});
    C_Sgd_QCode->verticalHeader()->hide();
    C_Sgd_QCode->verticalHeader()->setDefaultSectionSize(std::max(18, TextRowHeight(font)));
    C_Sgd_QCode->horizontalHeader()->resizeSection(0, 102);
    C_Sgd_QCode->horizontalHeader()->resizeSection(1, 100);
    C_Sgd_QCode->horizontalHeader()->setStretchLastSection(true);
    C_Sgd_QCode->setSelectionBehavior(QAbstractItemView::SelectRows);
    C_Sgd_QCode->setSelectionMode(QAbstractItemView::SingleSelection);
    C_Sgd_QCode->setEditTriggers(QAbstractItemView::NoEditTriggers);
    C_Sgd_QCode->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    C_Sgd_QCode->setShowGrid(true);
    C_Sgd_QCode->installEventFilter(this);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(C_Sgd_QCode);
    resize(207, 221);
    connect(C_Sgd_QCode, &QTableWidget::cellDoubleClicked, this, [this] { C_Sgd_QCodeDblClick(); });
}

bool TFM_QCodeCall::LoadVariables(TProjInfo& project, const std::string& code) {
    C_Sgd_QCode->setRowCount(0);
    if (!vyn::LoadVariables(state_, project, code)) return false;
    C_Sgd_QCode->setRowCount(int(state_.rows.size()));
    for (size_t i = 0; i < state_.rows.size(); ++i) {
        C_Sgd_QCode->setItem(int(i), 0,
                             new QTableWidgetItem(QStringFromCp949(state_.rows[i].name)));
        auto* value = new QTableWidgetItem(QStringFromCp949(Trim(state_.rows[i].value)));
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        C_Sgd_QCode->setItem(int(i), 1, value);
    }
    C_Sgd_QCode->setCurrentCell(0, 0);
    return true;
}

void TFM_QCodeCall::C_Sgd_QCodeDblClick() {
    PickVariable(state_, C_Sgd_QCode->currentRow());
    if (state_.done)
        accept();
    else
        reject();
}

bool TFM_QCodeCall::eventFilter(QObject* watched, QEvent* e) {
    if (watched == C_Sgd_QCode && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            C_Sgd_QCodeDblClick();
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// ---- entry functions ----

bool ShowSurangIlUpdate(TProjInfo& project, const KeyList& keys, QWidget* parent) {
    TFM_SurangIlUpdate d(Owner(parent));
    if (!d.SetInit(project, keys)) return false;
    d.FormShow();
    d.exec();
    return d.Done();
}

bool PickTakeOffQuantity(TProjInfo& project, const std::string& code, std::string& chosen,
                         QWidget* parent) {
    TFM_QCodeCall d(Owner(parent));
    if (!d.LoadVariables(project, code)) return false;
    d.exec();
    if (!d.Done()) return false;
    chosen = d.Result();
    return true;
}

bool ShowTakeOffSubCopy(TProjInfo& project, const KeyList& codes, QWidget* parent) {
    std::vector<std::string> entries;
    for (const std::string& c : codes.items)
        entries.push_back("Q" + PadCode(Trim(c)));
    return ShowSubCopy(project, ClassQ, entries, Owner(parent));
}

void InstallTakeOffOps() {
    QCodeOps& ops = TakeOffOps();
    ops.deleteSelected = DeleteSelectedQCodes;
    ops.copySelected = [](TProjInfo& source, const KeyList& keys, TProjInfo& target) {
        return CopyQCodesBetween(&source, keys, &target);
    };
    ops.bulkUpdate = [](TProjInfo& project, const KeyList& keys) {
        return ShowSurangIlUpdate(project, keys);
    };
    ops.pickQuantity = [](TProjInfo& project, const std::string& code, std::string& chosen) {
        return PickTakeOffQuantity(project, code, chosen);
    };
    ops.childCopy = [](TProjInfo& project, const KeyList& codes) {
        return ShowTakeOffSubCopy(project, codes);
    };
}

} // namespace vyn
