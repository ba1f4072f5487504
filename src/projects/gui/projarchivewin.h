#pragma once
// The manager's whole-project commands over archives: TFM_ProjDel
// ("프로젝트삭제"), TFM_ProjRestore ("휴지통보기"), and the installation of
// the packing, unpacking, deletion, trash and copy runs into the manager's
// and the registration dialog's ports.

#include <QDialog>
#include <filesystem>
#include <string>
#include <vector>

#include "projects/managerport.h"
#include "projects/projarchive.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QAction;

namespace vyn {

class TFM_ProjDel : public QDialog {
    Q_OBJECT
public:
    TFM_ProjDel(QWidget* parent, const std::string& code, const std::filesystem::path& dir);

    bool ProjDelDone = false;
    char ProjDelKind = 'N'; // N nothing, A everything, I register entries, T data kinds

    QLabel* C_Edt_ProjName;
    QRadioButton *C_Rbt_ProjInfo, *C_Rbt_Cdata, *C_Rbt_all;
    std::vector<QCheckBox*> kinds; // in the order of DataKind
    void C_Bbt_OkClick();

private:
    void DiplayCheck();
    std::string code_;
    std::filesystem::path dir_;
};

class TFM_ProjRestore : public QDialog {
    Q_OBJECT
public:
    explicit TFM_ProjRestore(QWidget* parent);

    bool TrashRestoreFlag = false;
    std::string TrashRestoreCode;

    QListWidget* C_Lbx_Dummy;
    QAction *restoreAct, *clearAct;
    void LoadTrashList();
    void C_Spt_RestoreClick();
    void C_Spt_ClearClick();

private:
    std::vector<TrashEntry> entries_;
};

// ReadDelInfo: the trash window; true with the code when 복구 was chosen.
bool ReadDelInfo(QWidget* parent, std::string& code);

// Fills the manager's pack, unpack, delete and trash commands and the
// registration dialog's COPY and EXTRACT runs.
void InstallProjectArchiveRuns();

} // namespace vyn
