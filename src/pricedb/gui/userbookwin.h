#pragma once
// The user's own price books: the material book editor over a registered
// price database (browsed by class), the labour price editor, and the two
// book registers.

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "core/vyntable.h"
#include "pricedb/userbooks.h"

class QLabel;
class QListWidget;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vyn {

class TTableGrid;

// "사용자 자재DB 항목" (material) and "사용자 노임DB 항목" (labour).
class TFM_BookRegister : public QDialog {
    Q_OBJECT
public:
    TFM_BookRegister(QWidget* parent, TVynTable& books, TVynTable& prices, bool material);
    ~TFM_BookRegister() override;
    void C_Sbt_AddClick();
    void C_Sbt_ModClick();
    void C_Sbt_DelClick();
    QToolButton *C_Sbt_Close, *C_Sbt_Add, *C_Sbt_Mod, *C_Sbt_Del;
    std::unique_ptr<TTableGrid> Grid;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TVynTable &books_, &prices_;
    bool material_;
};
using TFM_MDBUserAdd = TFM_BookRegister;
using TFM_LdbuserAdd = TFM_BookRegister;

// "사용자 자재DB 편집"
class TFM_MDbUser : public QDialog {
    Q_OBJECT
public:
    explicit TFM_MDbUser(QWidget* parent = nullptr);
    ~TFM_MDbUser() override;
    bool InitUserMaterialDb();
    void ShowClass(QTreeWidgetItem* node);
    void OpenListRow(int row);
    void ShowMaterials(const std::string& cdmkCode);
    void BackToClasses();
    void MaterialChanged();
    void RegisterUserPrice();
    void EditBooks();
    void Search();

    QToolButton *C_Sbt_Exit, *C_Sbt_Add, *C_Sbt_Find, *SpeedButton1, *C_Sbt_Left, *C_Sbt_Right;
    QLabel *C_Pnl_Path, *C_Pnl_User;
    QStackedWidget* Pages;
    QTreeWidget* C_Trv_Class;
    QListWidget* C_Sgd_Class;
    std::unique_ptr<TTableGrid> C_Dbg_Cost;
    QTableWidget* C_Sgd_User;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void LoadBooks();
    void FillUserGrid();
    void CellEdited(int row, int column);
    struct Row {
        std::string kind; // CLASS1, CLASS2, CDMK
        int index = -1;
        std::string code;
    };
    std::vector<Row> rows_;
    std::vector<TMpsClass> tree_;
    std::vector<TUserBook> books_;
    TVynTable cost_;
    std::string currentCode_;
    bool filling_ = false;
};

// "사용자 노임DB 편집"
class TFM_LdbUser : public QDialog {
    Q_OBJECT
public:
    explicit TFM_LdbUser(QWidget* parent = nullptr);
    ~TFM_LdbUser() override;
    void BuildColumns(bool dropBlank);
    void SpeedButton2Click();
    QToolButton *SpeedButton1, *C_Sbt_Mod, *SpeedButton2;
    std::unique_ptr<TTableGrid> C_Dbg_Ldbuser;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// Entry points of the main window's menu (자재 DB → 사용자 자재DB 편집, 노임
// DB → 사용자 노임DB 편집).
void ShowUserMaterialDb(QWidget* parent);
void ShowUserLabourDb(QWidget* parent);

} // namespace vyn
