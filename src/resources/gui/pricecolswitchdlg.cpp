/*
 * Builds and runs a modal dialog that copies one unit price onto another for a list of codes. The
 * constructor lays out the controls once, InitPriceSwitch loads the PriceSwitch model and puts the
 * controls in their starting state, and the OK handler hands the chosen ids and boxes to the
 * model. RunPriceSwitch takes these steps in that order and returns the model's Done(), not the
 * exit code of the dialog.
 */
#include "resources/gui/pricecolswitchdlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/gui/qtext.h"
#include "platform/msgbox.h"

namespace vyn {

TFM_DanCh::TFM_DanCh(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf16(u"단가전환"));
    C_Pnl_DanChHead = new QLabel;
    C_Pnl_DanChHead->setAlignment(Qt::AlignCenter);
    C_Pnl_DanChHead->setFrameShape(QFrame::Panel);
    C_Pnl_DanChHead->setFrameShadow(QFrame::Raised);
    C_Pnl_DanChHead->setMinimumHeight(28);
    // Buttons get the ids 0, 1, 2 and so on in item order. The OK handler passes these ids to the
    // model, so the order of the item lists carries meaning.
    const auto group = [this](QGroupBox*& box, QButtonGroup*& buttons, const char16_t* title,
                              const auto& items) {
        box = new QGroupBox(QString::fromUtf16(title));
        buttons = new QButtonGroup(this);
        auto* v = new QVBoxLayout(box);
        int id = 0;
        for (const char* item : items) {
            auto* r = new QRadioButton(QStringFromCp949(item));
            buttons->addButton(r, id++);
            v->addWidget(r);
        }
        v->addStretch();
    };
    group(C_Rgp_SDan, source, u"복사할 단가", PriceSwitchSourceItems);
    group(C_Rgp_DDan, target, u"복사되어질 단가", PriceSwitchTargetItems);
    C_Chk_MA = new QCheckBox(QString::fromUtf16(u"재료비"));
    C_Chk_LA = new QCheckBox(QString::fromUtf16(u"노무비"));
    C_Chk_EQ = new QCheckBox(QString::fromUtf16(u"경  비"));
    C_Bbt_Ok = new QPushButton(QString::fromUtf16(u"확  인"));
    C_Bbt_Cancel = new QPushButton(QString::fromUtf16(u"취  소"));

    auto* radios = new QHBoxLayout;
    radios->addWidget(C_Rgp_SDan);
    radios->addWidget(C_Rgp_DDan);
    auto* checks = new QHBoxLayout;
    for (QCheckBox* c : {C_Chk_MA, C_Chk_LA, C_Chk_EQ})
        checks->addWidget(c);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(C_Bbt_Ok);
    buttons->addWidget(C_Bbt_Cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(C_Pnl_DanChHead);
    main->addLayout(radios);
    main->addLayout(checks);
    main->addLayout(buttons);
    connect(C_Bbt_Ok, &QPushButton::clicked, this, &TFM_DanCh::C_Bbt_OkClick);
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFM_DanCh::InitPriceSwitch(TProjInfo& project, const KeyList& keys, const std::string& kind,
                                bool jlme, const std::string& heading) {
    model_.InitPriceSwitch(project, keys, kind, jlme, heading);
    C_Pnl_DanChHead->setText(QStringFromCp949(heading));
    FormShow();
    return true;
}

void TFM_DanCh::FormShow() {
    // Starts on source item 0 and target item 1. Both lists must hold these ids, because button()
    // returns null for an unknown id.
    source->button(0)->setChecked(true);
    target->button(1)->setChecked(true);
    const PriceSwitch::Boxes b = model_.InitialBoxes();
    C_Chk_MA->setChecked(b.ma);
    C_Chk_LA->setChecked(b.la);
    C_Chk_EQ->setChecked(b.eq);
    // The model decides which boxes can be changed. A disabled box still hands its checked state
    // to Run.
    C_Chk_MA->setEnabled(b.maEnabled);
    C_Chk_LA->setEnabled(b.laEnabled);
    C_Chk_EQ->setEnabled(b.eqEnabled);
}

void TFM_DanCh::C_Bbt_OkClick() {
    const auto r = model_.Run(source->checkedId(), target->checkedId(), C_Chk_MA->isChecked(),
                              C_Chk_LA->isChecked(), C_Chk_EQ->isChecked());
    // Any other result leaves the dialog open, so the choice can be changed and OK pressed again.
    if (r != PriceSwitch::Result::Done) return;
    // Failed codes do not keep the dialog open: their number is shown and the dialog is then
    // accepted like any finished run.
    if (model_.Failed() > 0)
        ShowMessage(MsgKind::Warning,
                    std::to_string(model_.Failed()) +
                        "개의 코드는 다른 사용자가 사용하고 있어 바꾸지 못했습니다.");
    accept();
}

bool RunPriceSwitch(QWidget* parent, TProjInfo& project, const KeyList& keys,
                    const std::string& kind, bool jlme, const std::string& heading) {
    TFM_DanCh dialog(parent);
    if (!dialog.InitPriceSwitch(project, keys, kind, jlme, heading)) return false;
    dialog.exec();
    return dialog.Done();
}

} // namespace vyn
