/*
 * Runs the older automatic builder from a small modal dialog: the user picks a level, OK passes it
 * with the bound project to MakeOlderJib, and the result is kept for whoever opened the dialog.
 * InstallOlderJib puts this sequence into the builders' port. SetProject has to come before the OK
 * click, which does nothing without a project.
 */
#include "costsummary/gui/jibolderwin.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/fonts.h"
#include "core/gui/uihelpers.h"
#include "core/progress.h"
#include "costsummary/jibolder.h"
#include "costsummary/jibports.h"

namespace vyn {

TFM_JibAuto::TFM_JibAuto(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf16(u"총괄집계장 자동 작성"));
    setFont(VynFont(9));
    auto* v = new QVBoxLayout(this);
    panel_ = new QWidget(this);
    auto* row = new QHBoxLayout(panel_);
    row->addWidget(new QLabel(QString::fromUtf16(u"집계할 레벨"), panel_));
    C_Cmb_Dot = new QComboBox(panel_);
    for (int i = 1; i <= 9; ++i)
        C_Cmb_Dot->addItem(QString::number(i));
    C_Cmb_Dot->setCurrentIndex(0);
    row->addWidget(C_Cmb_Dot);
    v->addWidget(panel_);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QString::fromUtf16(u"확인"), this);
    auto* cancel = new QPushButton(QString::fromUtf16(u"취소"), this);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { C_Bbt_OkClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    EnterMovesOn({C_Cmb_Dot});
}

bool TFM_JibAuto::SetProject(TProjInfo& project) {
    project_ = &project;
    return true;
}

void TFM_JibAuto::C_Bbt_OkClick() {
    if (!project_) return;
    // The list holds 1 to 9 in order, so the first entry, index 0, gives level 1.
    const int level = C_Cmb_Dot->currentIndex() + 1;
    panel_->setEnabled(false);
    success_ = MakeOlderJib(*project_, level);
    panel_->setEnabled(true);
    accept();
}

// Esc and the window's close button arrive here too, so this one test covers them along with the
// cancel button.
void TFM_JibAuto::reject() {
    // Not while the shared progress window shows.
    if (ProgressShowing) return;
    QDialog::reject();
}

void InstallOlderJib() {
    JibBuilders().runOlder = [](TProjInfo& project) {
        TFM_JibAuto dialog(QApplication::activeWindow());
        dialog.SetProject(project);
        dialog.exec();
        // A cancelled dialog never ran the builder, so this is still false then.
        return dialog.Succeeded();
    };
}

} // namespace vyn
