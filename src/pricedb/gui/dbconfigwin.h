#pragma once
// A project's price-database settings: the material settings, the ordering
// dialog they use, and the labour database.

#include <QDialog>
#include <string>

#include "pricedb/dbsettings.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace vyn {

// "자재 DB 설정"
class TFM_MDbConfig : public QDialog {
    Q_OBJECT
public:
    explicit TFM_MDbConfig(QWidget* parent = nullptr);
    // The project's stored values into the settings state.
    void InitMdbConfig(const TMdbSettings::Stored& stored);
    // Fills the controls; false when MPSINFO cannot be opened.
    bool Setting();
    void CallReferenceOrder();
    void CallComparedItems(bool fromButton);
    void CallAppliedOrder();
    bool Done = false;

    QComboBox *C_Cmb_Gubun, *C_Cmb_JukDB, *C_Cmb_CRH;
    QLabel *C_Pnl_Gijun, *C_Pnl_Daebi, *C_Pnl_Juk;
    QLineEdit *C_Edt_Gijun, *C_Edt_Daebi, *C_Edt_Juk;
    QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3;
    QPushButton *C_Bbt_OK, *C_Bbt_Cancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowState();
    bool RunOrder(char letter);
    bool showing_ = false;
};

// The ordering dialog: names ticked in the order they are to be used.
class TFM_Gijun : public QDialog {
    Q_OBJECT
public:
    TFM_Gijun(QWidget* parent, TMdbSettings& settings, const std::string& key);
    void Finish();
    bool Done = false;
    QListWidget* C_Clt_gijun;
    QPushButton *BitBtn1, *BitBtn2;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Toggle(int row);
    void Refresh();
    TMdbSettings& settings_;
    std::string key_;
    TOrderPicker picker_;
};

// "노임DB설정"
class TFm_LdbConfig : public QDialog {
    Q_OBJECT
public:
    TFm_LdbConfig(QWidget* parent, const std::string& name, const std::string& point);
    bool Done = false;
    std::string Name, Point;
    QComboBox *C_Cmb_Juk, *C_Cmb_Gijun;
    QPushButton *C_Bbt_Ok, *C_Bbt_Cancel;

private:
    void NameChanged();
};

// Entry points for the project dialog: the settings edited from (and
// written back into) the stored values; true on "확인".
bool EditMaterialDbConfig(QWidget* parent, TMdbSettings::Stored& stored);
bool EditLabourDbConfig(QWidget* parent, std::string& name, std::string& point);

} // namespace vyn
