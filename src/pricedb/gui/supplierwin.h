#pragma once
// Suppliers: one supplier's card, the list of all suppliers, the suppliers
// of a material's class.

#include <QDialog>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class QWidget;

namespace vyn {

class TTableGrid;

// "업체 입력/수정": mode "ADD" or "MOD" on CMPYINFO's current row.
class TFM_CmpyAdd : public QDialog {
    Q_OBJECT
public:
    explicit TFM_CmpyAdd(QWidget* parent = nullptr);
    // False (with a message) when MOD names a code that is not there.
    bool InitSupplierEdit(const std::string& mode, const std::string& code);
    void C_Bbt_OkClick();
    bool Saved = false;
    QLineEdit *C_Edt_Code, *C_Edt_Des, *C_Edt_Owner, *C_Edt_Addr, *C_Edt_Zip, *C_Edt_Tel,
        *C_Edt_Fax, *C_Edt_Bigo;
    QPushButton *C_Bbt_Ok, *C_Bbt_Cancel;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::string mode_;
};

// "전체 업체": mode "ADD" chooses a supplier, any other manages them.
class TFM_AllCmpy : public QDialog {
    Q_OBJECT
public:
    explicit TFM_AllCmpy(QWidget* parent = nullptr);
    ~TFM_AllCmpy() override;
    bool InitSupplierList(const std::string& mode, const std::string& code);
    void Add(bool modify);
    void Delete();
    void Find();
    void Choose();
    bool Chosen = false;
    std::string ChosenCode;
    bool FilterOn = false;
    std::unique_ptr<TTableGrid> C_Dbg_Cmpy;
    QToolButton *C_Sbt_Close, *C_Sbt_Add, *C_Sbt_Mod, *C_Sbt_Del, *C_Sbt_Find;
    QWidget* C_Pnl_Bottom;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    std::string mode_ = "MNG", code_;
};

// "관련업체": mode "VIEW" browses and manages the links; "ADD" chooses.
class TFM_Company : public QDialog {
    Q_OBJECT
public:
    explicit TFM_Company(QWidget* parent = nullptr);
    bool InitRelatedSuppliers(const std::string& standardCode, const std::string& mode);
    void SetCmpyGrid();
    void AddLink();
    void ModifySupplier();
    void DeleteLink();
    void Choose();
    bool Chosen = false;
    std::string ChosenCode;
    QLabel* C_Pnl_Class;
    QTableWidget* C_Sgd_Cmpy;
    QToolButton *C_Sbt_Close, *C_Sbt_Add, *C_Sbt_Mod, *C_Sbt_Del, *C_Sbt_All;
    QWidget* C_Pnl_Bottom;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::string RowCode() const;
    std::string code_, mode_ = "VIEW";
};

// Entry points: the suppliers of a material (the comparison sheet's
// "관련업체조회"), a supplier chosen for a material (user price books;
// nothing when none was chosen), and the list of all suppliers.
void ShowRelatedSuppliers(QWidget* parent, const std::string& standardCode);
std::optional<std::string> ChooseRelatedSupplier(QWidget* parent, const std::string& standardCode);
void ShowAllSuppliers(QWidget* parent);

} // namespace vyn
