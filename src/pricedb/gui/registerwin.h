#pragma once
// The registers of the material and labour price databases: the lists of
// MPSINFO and LdbcInfo with registration and (material) deletion.

#include <QDialog>
#include <memory>
#include <string>

class QRadioButton;
class QPushButton;
class QToolButton;

namespace vyn {

class TTableGrid;

// "자재DB 등록"
class TFm_MpsInfo : public QDialog {
    Q_OBJECT
public:
    explicit TFm_MpsInfo(QWidget* parent = nullptr);
    ~TFm_MpsInfo() override;
    // Opens MPSINFO; false when it cannot be opened.
    static bool OpenMaterialDbRegister();
    void C_Sbt_AddClick();
    void C_Sbt_DelClick();

    QToolButton *C_Sbt_Close, *C_Sbt_Add, *C_Sbt_Del;
    std::unique_ptr<TTableGrid> C_Dbg_MpsInfo;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// "자재DB삭제": the registration only, or its files too.
class TFM_MpsInfoDel : public QDialog {
    Q_OBJECT
public:
    explicit TFM_MpsInfoDel(QWidget* parent = nullptr);
    QRadioButton *C_Rbt_DataInfo, *C_Rbt_Info;
    QPushButton *BitBtn1, *BitBtn2;
    bool Confirmed = false;
    std::string Mode; // "INFO" or "DATAINFO"
};

// "노임DB 등록"
class TFM_LdbInfo : public QDialog {
    Q_OBJECT
public:
    explicit TFM_LdbInfo(QWidget* parent = nullptr);
    ~TFM_LdbInfo() override;
    static bool OpenLabourDbRegister();
    void C_Sbt_AddClick();

    QToolButton *C_Sbt_Close, *C_Sbt_Add;
    std::unique_ptr<TTableGrid> C_Dbg_Ldbinfo;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// Entry points of the main window's menu (자재 DB → 자재DB 등록, 노임 DB →
// 노임DB 등록): show the window modally when its register opens.
void ShowMaterialDbRegister(QWidget* parent);
void ShowLabourDbRegister(QWidget* parent);

} // namespace vyn
