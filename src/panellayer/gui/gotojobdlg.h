#pragma once
// The two jump dialogs the work panels share: the recent positions
// (TFm_History, "이전작업 전환") and the go-to dialog (TFm_SelectJob,
// "화면전환"). Both are modal, write nothing and leave their answer in the
// results of panellayer/gotojob.h.

#include "panellayer/gotojob.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace vyn {

class TByteLimitEdit;

class TFm_History : public QDialog {
    Q_OBJECT
public:
    explicit TFm_History(QWidget* parent = nullptr);

    QTableWidget* C_Sgd_History;

    // Fills the grid from the recent list (also called when shown).
    void FormShow();
    void C_Sgd_HistoryDblClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TFm_SelectJob : public QDialog {
    Q_OBJECT
public:
    explicit TFm_SelectJob(QWidget* parent = nullptr);

    // Full list (false) or the equipment list (true); call before showing.
    void InitJobList(bool equipmentOnly);

    QListWidget* C_LsB_SelectJob;
    TByteLimitEdit* C_Edt_SelectJob;
    QLineEdit* C_Nbe_Seq; // digits only, empty until a Seq is typed
    QPushButton* C_Bbt_Ok;
    QPushButton* C_Bbt_Cancel;

    const SelectJobModel& Model() const { return model_; }

    void FormShow();
    void C_Bbt_OkClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowModel();
    void SetSeqEnabled(bool on);
    void ConfirmFromList();

    SelectJobModel model_;
};

// Shows the recent positions modally; true when an entry was chosen
// (HistoryEntry).
bool ShowHistoryDialog(QWidget* parent);
// Shows the go-to dialog modally with the full or the equipment list; true
// when it was confirmed (SelectJobJob, SelectJobKey).
bool ShowSelectJobDialog(QWidget* parent, bool equipmentOnly = false);

} // namespace vyn
