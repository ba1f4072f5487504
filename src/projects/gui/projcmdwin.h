#pragma once
// The manager's whole-project commands that do not go through archives:
// the purge with its kind dialog TFm_NotRelation, the check, the merge of an
// old equipment-cost project, the list prints, and the pack
// and reindex of the system files.

#include <QDialog>
#include <filesystem>
#include <string>

#include "projects/managerport.h"
#include "projects/purge.h"

class QCheckBox;

namespace vyn {

// "무관자료 삭제": the four kinds, all ticked at first.
class TFm_NotRelation : public QDialog {
    Q_OBJECT
public:
    explicit TFm_NotRelation(QWidget* parent);

    bool NotRelationDone = false;
    PurgeKinds Kinds;

    QCheckBox *C_Cbx_Il, *C_Cbx_Jung, *C_Cbx_Lme, *C_Cbx_JLme;
    void C_Bbt_OkClick();
};

// Shows TFm_NotRelation; false when cancelled.
bool AskPurgeKindsDialog(PurgeKinds& kinds);

// PrintList0 (a category's project list, landscape) and PrintList3 (one
// project's register sheet, portrait): asked, then printed on the printer
// chosen in the print dialog (a PDF file with no printer installed). True
// when printed.
bool PrintList0(const ManagerTarget& target);
bool PrintList3(const ManagerTarget& target);

// Fills the manager's purge, check, merge, list print and system pack and
// reindex commands.
void InstallProjectCommands();

} // namespace vyn
