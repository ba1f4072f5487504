/*
 * Runs the copy-condition dialog for a JLME pull and turns its shared answer into JLmeConditions.
 */
#include "resources/gui/jlmecdtdlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>

#include "platform/gui/qtext.h"
#include "resources/gui/copycdtdlg.h"
#include "resources/rescopy.h"

namespace vyn {

void InstallJLmeConditionDialog() {
    SetJLmeConditionDialog([](const std::string& kind, JLmeConditions& out) {
        // Must come before the dialog is constructed, because its constructor reads DbCdt for the
        // captions and the visible buttons.
        InitCopyCondition(kind == "LA" ? "LADB" : kind == "MA" ? "MADB" : "EQDB", false, false);
        TFM_DbCdt d(QApplication::activeWindow());
        const auto [add, upd] = JLmeConditionCaptions(kind);
        // Replaces the captions that FormShow has just set.
        d.C_Pnl_Add->setTitle(QStringFromCp949(add));
        d.C_Pnl_Upd->setTitle(QStringFromCp949(upd));
        for (QCheckBox* c : {d.C_Chk_SDes, d.C_Chk_SSize, d.C_Chk_SP1, d.C_Chk_SP2, d.C_Chk_SP3,
                             d.C_Chk_UDes, d.C_Chk_USize, d.C_Chk_Up1, d.C_Chk_UP2, d.C_Chk_UP3})
            c->setChecked(true);
        d.exec();
        if (!DbCdt.Done) return false;
        const CopyConditions& c = DbCdt.Options;
        // Positional, so the order must match JLmeConditions; a cancel returns earlier and leaves
        // out untouched.
        out = {c.SDes, c.SSize, c.SP1, c.SP2, c.SP3, c.UDes, c.USize, c.UP1, c.UP2, c.UP3};
        return true;
    });
}

} // namespace vyn
