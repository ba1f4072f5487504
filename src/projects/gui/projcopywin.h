#pragma once
// TFM_ProjCopy ("프로젝트복사"): the kinds of data and the method of a
// project copy, chosen before the copy runs.

#include <QDialog>
#include <vector>

#include "projects/projcopy.h"

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace vyn {

class TFM_ProjCopy : public QDialog {
    Q_OBJECT
public:
    explicit TFM_ProjCopy(QWidget* parent);

    bool ProjCopyDone = false;
    ProjCopyOptions Options;

    QCheckBox *C_Ckb_Nae, *C_Ckb_Il, *C_Ckb_Jajae, *C_Ckb_Noim, *C_Ckb_Kyung, *C_Ckb_Surang,
        *C_Ckb_Jung, *c_chk_jisu;
    QRadioButton *C_Rbt_Old, *C_Rbt_Lum, *c_rbt_fastcopy, *c_rbt_checkcopy;
    QPushButton *C_Bbt_Copy, *C_Bbt_Cancel;

    // 확인: the boxes into Options; none chosen keeps the dialog open.
    void C_Bbt_CopyClick();

private:
    ProjCopyOptions Read() const;
    void UpdateBillOnly();
};

// The COPY run of the registration dialog: the options asked, then the
// copy. False when the options were cancelled or the copy failed.
bool RunProjCopy(QWidget* parent, const std::filesystem::path& source,
                 const std::filesystem::path& target);

} // namespace vyn
