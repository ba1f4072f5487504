/*
 * Asks where an amount counts and returns one letter for the choice. AskPriceToWhere drives the
 * order: it builds the dialog, stores the starting letter, calls FormShow itself to check the
 * matching button, runs the modal loop and reads the answer only when OK has set done_. A show
 * without FormShow would open on the split choice that the constructor checks.
 */
#include "boq/gui/pricetowhere.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/gui/uihelpers.h"
#include "platform/gui/screenplace.h"

namespace vyn {

TFM_PriceToWhere::TFM_PriceToWhere(QWidget* parent) : QDialog(parent) {
    CentreOnScreenWhenShown(this);
    setWindowTitle(QString::fromUtf16(u"금액계상(Where)"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* outer = new QVBoxLayout(this);
    auto* box = new QGroupBox(this);
    auto* choices = new QVBoxLayout(box);
    C_Rbt_Ma = new QRadioButton(QString::fromUtf16(u"재료비로 계상"), box);
    C_Rbt_La = new QRadioButton(QString::fromUtf16(u"노무비로 계상"), box);
    C_Rbt_Eq = new QRadioButton(QString::fromUtf16(u"경  비로 계상"), box);
    C_Rbt_Lme = new QRadioButton(QString::fromUtf16(u"재/노/경 분리"), box);
    C_Rbt_Lme->setChecked(true);
    for (QRadioButton* b : {C_Rbt_Ma, C_Rbt_La, C_Rbt_Eq, C_Rbt_Lme})
        choices->addWidget(b);
    outer->addWidget(box);
    C_Bbt_Ok = new QPushButton(QString::fromUtf16(u"확인"), this);
    C_Bbt_Cancel = new QPushButton(QString::fromUtf16(u"취소"), this);
    C_Bbt_Ok->setDefault(true);
    connect(C_Bbt_Ok, &QPushButton::clicked, this, [this] { C_Bbt_OkClick(); });
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, [this] {
        done_ = false;
        reject();
    });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(C_Bbt_Ok);
    row->addWidget(C_Bbt_Cancel);
    outer->addLayout(row);
    // Enter on a choice moves on to the next control, Up and Down as well.
    InstallMoveKeys(this, {C_Rbt_Ma, C_Rbt_La, C_Rbt_Eq, C_Rbt_Lme});
}

bool TFM_PriceToWhere::InitPriceToWhere(const std::string& letter) {
    initial_ = letter;
    // Cleared here so that closing the window by its title bar, which runs neither button handler,
    // also counts as cancelled.
    done_ = false;
    return true;
}

void TFM_PriceToWhere::FormShow() {
    // Only the exact letters match: "M" checks material, while "T", a blank or a padded "M " ends
    // on the split choice.
    if (initial_ == "M")
        C_Rbt_Ma->setChecked(true);
    else if (initial_ == "L")
        C_Rbt_La->setChecked(true);
    else if (initial_ == "E")
        C_Rbt_Eq->setChecked(true);
    else
        C_Rbt_Lme->setChecked(true);
}

void TFM_PriceToWhere::C_Bbt_OkClick() {
    // The four buttons share one parent and so exclude each other; when the first three are off,
    // the split "T" is what remains.
    answer_ = C_Rbt_Ma->isChecked()   ? "M"
              : C_Rbt_La->isChecked() ? "L"
              : C_Rbt_Eq->isChecked() ? "E"
                                      : "T";
    done_ = true;
    accept();
}

std::optional<std::string> AskPriceToWhere(const std::string& letter, QWidget* parent) {
    TFM_PriceToWhere d(parent);
    d.InitPriceToWhere(letter);
    d.FormShow();
    d.exec();
    if (!d.Done()) return std::nullopt;
    return d.Answer();
}

} // namespace vyn
