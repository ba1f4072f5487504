#pragma once
// TFM_ProjDir ("프로젝트경로설정"): a project folder chosen or made among the
// program folder and the mapped drive folders. TFM_BOQSELECT ("BOQ 파일
// 선택"): the BOQ files of an STMATE folder chosen in order.

#include <QDialog>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "projects/projdir.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace vyn {

class TFM_ProjDir : public QDialog {
    Q_OBJECT
public:
    // start: a stored folder to open at (blank: DATADIR, else the program
    // folder).
    TFM_ProjDir(QWidget* parent, const std::string& start);

    std::string ChosenDir; // stored form; empty after 취소

    QComboBox* C_DCB_Drive;
    QListWidget* C_Dlb_ProjDir;
    QLabel* C_Lbl_Current;
    QPushButton* c_bbt_ok;
    QPushButton* C_Bbt_Cancel;
    QWidget* C_Pnl_NewDir;
    QLineEdit* C_Edt_Dir;

    void OpenFolder(const std::filesystem::path& folder);
    void ShowNewDir();
    bool CreateNewDir(const QString& name);
    const std::filesystem::path& Current() const { return current_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DriveChosen(int index);
    std::filesystem::path current_, root_;
    int lastDrive_ = 0;
};

// Runs the dialog: the chosen folder's stored form, nothing after 취소.
std::optional<std::string> ChooseProjectFolder(QWidget* parent, const std::string& start);

class TFM_BOQSELECT : public QDialog {
    Q_OBJECT
public:
    TFM_BOQSELECT(QWidget* parent, const std::filesystem::path& folder);

    bool Done = false;
    std::vector<std::string> Chosen; // identifiers in the numbered order

    QTableWidget* C_Stg_BOQFile;
    QPushButton* C_Bbt_Ok;
    QPushButton* C_Bbt_Cancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Toggle(int row);
    void Paint();
    std::vector<std::string> ids_;
    TBoqNumbering numbering_;
};

} // namespace vyn
