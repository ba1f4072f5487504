#include "costsummary/gui/dodratiowin.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controls/fonts.h"
#include "core/gui/uihelpers.h"
#include "platform/gui/qtext.h"
#include "platform/gui/screenplace.h"
#include "platform/paths.h"

namespace vyn {

namespace {

QString U(const char16_t* s) {
    return QString::fromUtf16(s);
}
QString Q(const std::string& s) {
    return QStringFromCp949(s);
}

} // namespace

TFM_DodRatio::TFM_DodRatio(QWidget* parent) : QDialog(parent), wizard_(SyscomDir().string()) {
    setWindowTitle(U(u"제경비율 선택"));
    setFont(VynFixedFont(9));
    auto* v = new QVBoxLayout(this);
    C_PNL_Title = new QLabel(this);
    C_PNL_Title->setAlignment(Qt::AlignCenter);
    C_PNL_Title->setFrameShape(QFrame::Panel);
    C_PNL_Title->setFrameShadow(QFrame::Raised);
    C_PNL_Title->setMinimumHeight(32);
    QFont bold = VynFixedFont(11);
    bold.setBold(true);
    C_PNL_Title->setFont(bold);
    v->addWidget(C_PNL_Title);

    C_STG_Type = new QTableWidget(this);
    C_STG_Type->setColumnCount(4);
    C_STG_Type->horizontalHeader()->hide();
    C_STG_Type->verticalHeader()->hide();
    C_STG_Type->setSelectionBehavior(QAbstractItemView::SelectRows);
    C_STG_Type->setSelectionMode(QAbstractItemView::SingleSelection);
    C_STG_Type->setEditTriggers(QAbstractItemView::NoEditTriggers);
    C_STG_Type->verticalHeader()->setDefaultSectionSize(22);
    C_STG_Type->setMinimumSize(486, 260);
    v->addWidget(C_STG_Type);

    auto* row = new QHBoxLayout;
    C_BBT_Previous = new QPushButton(U(u" 이전"), this);
    C_BBT_Forward = new QPushButton(U(u"다음 "), this);
    C_BBT_Previous->setAutoDefault(false);
    C_BBT_Forward->setAutoDefault(false);
    // Enter on either button is "다음" (eventFilter).
    LeaveEnterToWindow(C_BBT_Previous);
    row->addStretch();
    row->addWidget(C_BBT_Previous);
    row->addWidget(C_BBT_Forward);
    v->addLayout(row);
    connect(C_BBT_Previous, &QPushButton::clicked, this, [this] { C_BBT_PreviousClick(); });
    connect(C_BBT_Forward, &QPushButton::clicked, this, [this] { C_BBT_ForwardClick(); });
    for (QWidget* w : {static_cast<QWidget*>(C_STG_Type), static_cast<QWidget*>(C_BBT_Previous),
                       static_cast<QWidget*>(C_BBT_Forward)})
        w->installEventFilter(this);

    wizard_.Start();
    ShowPage();
    CentreOnScreenWhenShown(this);
}

void TFM_DodRatio::ShowPage() {
    const DodRatioPage& page = wizard_.Page();
    C_PNL_Title->setText(Q(page.title));
    C_BBT_Forward->setText(Q(page.forwardText));
    C_BBT_Forward->setEnabled(true);
    C_BBT_Previous->setEnabled(page.previousEnabled);
    C_STG_Type->clearContents();
    C_STG_Type->setRowCount(int(page.rows.size()));
    for (int r = 0; r < int(page.rows.size()); ++r)
        for (int c = 0; c < 4; ++c) {
            const auto& cells = page.rows[size_t(r)];
            auto* item =
                new QTableWidgetItem(c < int(cells.size()) ? Q(cells[size_t(c)]) : QString());
            if (page.columns == 4 && c == 1)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            C_STG_Type->setItem(r, c, item);
        }
    if (page.columns == 4) {
        const int widths[4] = {340, 90, 30, 0};
        for (int c = 0; c < 4; ++c) {
            C_STG_Type->setColumnHidden(c, widths[c] == 0);
            C_STG_Type->setColumnWidth(c, widths[c]);
        }
    } else {
        C_STG_Type->setColumnHidden(0, false);
        C_STG_Type->setColumnWidth(0, 460);
        for (int c = 1; c < 4; ++c)
            C_STG_Type->setColumnHidden(c, true);
    }
    if (!page.rows.empty()) C_STG_Type->setCurrentCell(page.selected, 0);
}

void TFM_DodRatio::C_BBT_ForwardClick() {
    const int row = C_STG_Type->currentRow();
    if (!wizard_.Forward(row < 0 ? 0 : row)) {
        if (wizard_.Rates().applied)
            accept();
        else
            reject();
        return;
    }
    ShowPage();
    C_STG_Type->setFocus();
}

void TFM_DodRatio::C_BBT_PreviousClick() {
    wizard_.Previous();
    ShowPage();
    C_STG_Type->setFocus();
}

bool TFM_DodRatio::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool ctrl = k->modifiers() & Qt::ControlModifier;
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ||
            (ctrl && k->key() == Qt::Key_Right)) {
            C_BBT_ForwardClick();
            return true;
        }
        if (ctrl && k->key() == Qt::Key_Left) {
            if (C_BBT_Previous->isEnabled()) C_BBT_PreviousClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFM_DodRatio::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    C_STG_Type->setFocus();
}

// ---------------------------------------------------------------- copy choice

TFM_PriceCopyOption::TFM_PriceCopyOption(QWidget* parent) : QDialog(parent) {
    setWindowTitle(U(u"금액 복사 조건"));
    setFont(VynFixedFont(9));
    auto* v = new QVBoxLayout(this);
    const char16_t* texts[4] = {u"재료비 금액", u"노무비 금액", u"경비 금액", u"합계 금액"};
    for (int i = 0; i < 4; ++i) {
        choices_[i] = new QRadioButton(U(texts[i]), this);
        v->addWidget(choices_[i]);
    }
    choices_[0]->setChecked(true);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(U(u"확  인"), this);
    ok->setDefault(true);
    row->addStretch();
    row->addWidget(ok);
    v->addLayout(row);
    connect(ok, &QPushButton::clicked, this, [this] {
        const int results[4] = {1, 6, 8, 10};
        for (int i = 0; i < 4; ++i)
            if (choices_[i]->isChecked()) done(results[i]);
    });
    EnterMovesOn({choices_, choices_ + 4});
}

void InstallDodRatio() {
    JibRates().runWizard = [](TProjInfo&, const std::string& headCode) {
        TFM_DodRatio w;
        w.SetItemCode(headCode);
        w.exec();
        return w.Rates();
    };
}

} // namespace vyn
