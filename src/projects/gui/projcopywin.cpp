/*
 * Asks which kinds of data to copy from one project folder to another, and how, then runs the
 * copy. The dialog turns its boxes into a ProjCopyOptions through Read, which serves both the
 * enabling of the bill-only choice while the user clicks and the final result. RunProjCopy shows
 * the dialog, and copies with the stored Options once ProjCopyDone is set.
 */
#include "projects/gui/projcopywin.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/gui/uihelpers.h"
#include "platform/msgbox.h"

namespace vyn {

TFM_ProjCopy::TFM_ProjCopy(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"프로젝트복사"_qs);
    auto* top = new QVBoxLayout(this);

    auto* target = new QGroupBox(u"복사대상의 선택"_qs);
    auto* tl = new QVBoxLayout(target);
    auto* kinds = new QGroupBox(u"복사할 자료"_qs);
    auto* kl = new QGridLayout(kinds);
    auto box = [&](const char16_t* text, int row, int col) {
        auto* c = new QCheckBox(QString::fromUtf16(text));
        c->setChecked(true);
        kl->addWidget(c, row, col);
        // clicked fires for the user's own clicks and not for setChecked, so code that changes a
        // box must call UpdateBillOnly itself.
        connect(c, &QCheckBox::clicked, this, [this] { UpdateBillOnly(); });
        return c;
    };
    C_Ckb_Nae = box(u"내역서", 0, 0);
    C_Ckb_Il = box(u"일위대가", 0, 1);
    C_Ckb_Jajae = box(u"자재", 1, 0);
    C_Ckb_Noim = box(u"노임", 1, 1);
    C_Ckb_Kyung = box(u"경비", 2, 0);
    C_Ckb_Surang = box(u"수량산출", 2, 1);
    C_Ckb_Jung = box(u"중기사용료", 3, 0);
    c_chk_jisu = box(u"지수조정데이타", 3, 1);
    tl->addWidget(kinds);
    // A group of two radio buttons, the first chosen.
    auto pair = [](const QString& caption, const QString& a, const QString& b, QRadioButton*& ra,
                   QRadioButton*& rb) {
        // Radio buttons exclude each other within one parent, so a group box for each pair keeps
        // the two choices independent.
        auto* g = new QGroupBox(caption);
        auto* l = new QHBoxLayout(g);
        ra = new QRadioButton(a);
        rb = new QRadioButton(b);
        ra->setChecked(true);
        l->addWidget(ra);
        l->addWidget(rb);
        return g;
    };
    tl->addWidget(pair(u"내역서만 복사할 경우"_qs, u"그대로 복사"_qs, u"Lump-Sum 변환복사"_qs,
                       C_Rbt_Old, C_Rbt_Lum));
    top->addWidget(target);
    top->addWidget(pair(u"복사방법"_qs, u"빠 른 복 사"_qs, u"검 증 복 사"_qs, c_rbt_fastcopy,
                        c_rbt_checkcopy));

    auto* buttons = new QHBoxLayout;
    C_Bbt_Copy = new QPushButton(u"확  인"_qs);
    C_Bbt_Cancel = new QPushButton(u"취  소"_qs);
    buttons->addStretch();
    buttons->addWidget(C_Bbt_Copy);
    buttons->addWidget(C_Bbt_Cancel);
    top->addLayout(buttons);
    connect(C_Bbt_Copy, &QPushButton::clicked, this, [this] { C_Bbt_CopyClick(); });
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, [this] {
        ProjCopyDone = false;
        reject();
    });
    C_Bbt_Copy->setDefault(true);
    C_Bbt_Copy->setFocus();
    // Enter in a kind or a method moves on; 확인 takes it where it has the keys.
    InstallMoveKeys(this, {C_Ckb_Nae, C_Ckb_Il, C_Ckb_Jajae, C_Ckb_Noim, C_Ckb_Kyung, C_Ckb_Surang,
                           C_Ckb_Jung, c_chk_jisu, C_Rbt_Old, C_Rbt_Lum, c_rbt_fastcopy,
                           c_rbt_checkcopy});
    // Has to come last: it reads all the boxes and radio buttons through Read, and their pointers
    // are not set before this point.
    UpdateBillOnly();
}

ProjCopyOptions TFM_ProjCopy::Read() const {
    ProjCopyOptions o;
    o.CopyNae = C_Ckb_Nae->isChecked();
    o.CopyIl = C_Ckb_Il->isChecked();
    o.CopyJajae = C_Ckb_Jajae->isChecked();
    o.CopyNoim = C_Ckb_Noim->isChecked();
    o.CopyKyung = C_Ckb_Kyung->isChecked();
    o.CopySurang = C_Ckb_Surang->isChecked();
    o.CopyJung = C_Ckb_Jung->isChecked();
    o.CopyJisu = c_chk_jisu->isChecked();
    o.CopyFast = c_rbt_fastcopy->isChecked();
    // Runs after the boxes are read, since it works on the filled options together with the choice
    // between plain and Lump-Sum copying.
    SettleProjCopyChoice(o, C_Rbt_Old->isChecked());
    return o;
}

// A disabled pair keeps its checked button, so Read goes on passing that choice to
// SettleProjCopyChoice.
void TFM_ProjCopy::UpdateBillOnly() {
    const bool on = IsBillOnlyChoice(Read());
    C_Rbt_Old->setEnabled(on);
    C_Rbt_Lum->setEnabled(on);
}

// With no kind ticked the dialog stays open. Options is filled here alone, so it means something
// just when ProjCopyDone is true.
void TFM_ProjCopy::C_Bbt_CopyClick() {
    const ProjCopyOptions o = Read();
    if (!AnyCopyKind(o)) {
        ShowMessage(MsgKind::Warning, "적어도 하나는 선택되어져야 합니다.", "선택");
        return;
    }
    Options = o;
    ProjCopyDone = true;
    accept();
}

bool RunProjCopy(QWidget* parent, const std::filesystem::path& source,
                 const std::filesystem::path& target) {
    TFM_ProjCopy dlg(parent);
    dlg.exec();
    if (!dlg.ProjCopyDone) return false;
    // Override cursors stack, so this one must be restored once before returning, whether the copy
    // succeeded or failed.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = ProjCopy(source, target, dlg.Options);
    QApplication::restoreOverrideCursor();
    return ok;
}

} // namespace vyn
