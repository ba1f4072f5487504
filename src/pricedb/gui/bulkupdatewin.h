/*
 * Declares the dialogs and the two functions that panels call to run them. Each dialog has to be
 * initialised with a project and a list of keys before it is shown, and Done() is read after it
 * closes. The widget pointers are set by the constructors and belong to Qt's parent tree, so
 * nobody deletes them by hand.
 */
#pragma once
// The bulk-update dialog ("일괄갱신 조건") and the applied-price update
// ("적용단가갱신") over the headless runs of pricedb/bulkupdate.h.

#include <QDialog>
#include <string>
#include <vector>

#include "pricedb/bulkupdate.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace vyn {

class TFm_IlUpdate : public QDialog {
    Q_OBJECT
public:
    explicit TFm_IlUpdate(QWidget* parent = nullptr);

    QRadioButton *C_Rbt_Db, *C_Rbt_Project;
    QComboBox* C_Cmb_Project;
    QGroupBox* C_Gbx_Prc;
    QRadioButton *C_Rbt_P1, *C_Rbt_P2, *C_Rbt_P3;
    QCheckBox *C_Chk_Des, *C_Chk_Size, *C_Chk_P1, *C_Chk_P2, *C_Chk_P3;
    QPushButton *BitBtn1, *BitBtn2;

    bool InitBulkUpdate(TProjInfo& project, std::vector<std::string> keys, int tableIndex);
    bool InitBulkUpdateJLme(TProjInfo& project, std::vector<std::string> keys,
                            const std::string& kind);
    void BitBtn1Click();
    // Reads the flag inside the run's state; the dialog's own code never writes it.
    bool Done() const { return state_.done; }

private:
    void FromState();
    void SourceChanged();
    // Carries the choices both ways, from preparation to the widgets and from the widgets to the
    // run.
    TIlUpdateState state_;
};

class Tfm_JukyDtUp : public QDialog {
    Q_OBJECT
public:
    explicit Tfm_JukyDtUp(QWidget* parent = nullptr);

    QCheckBox *C_Chk_P1, *C_Chk_P2, *C_Chk_P3;
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4;
    QPushButton *C_Bbt_Ok, *C_Bbt_Cancel;

    bool InitAppliedPriceUpdate(TProjInfo& project, std::vector<std::string> keys);
    void C_Bbt_OkClick();
    bool Done() const { return done_; }

private:
    // Not owned. Null until InitAppliedPriceUpdate.
    TProjInfo* project_ = nullptr;
    std::vector<std::string> keys_;
    // Set after a successful run only, and reset by each initialisation.
    bool done_ = false;
};

// Entry functions for the panels: true when the caller reloads its rows.
bool ShowBulkUpdate(QWidget* parent, TProjInfo& project, std::vector<std::string> keys,
                    int tableIndex, const std::string& jlmeKind = {});
bool ShowAppliedPriceUpdate(QWidget* parent, TProjInfo& project, std::vector<std::string> keys);

} // namespace vyn
