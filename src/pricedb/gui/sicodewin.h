#pragma once
// "시설자재코드 호출" (TFm_SICodecall) and "노임 DB호출" (TFm_LaDB with its
// search result TFM_ScodeLSearchResult) over pricedb/sicode.h and
// pricedb/labourdb.h.

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "pricedb/labourdb.h"
#include "pricedb/sicode.h"

class QLabel;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vyn {

class TTableGrid;

class TFm_SICodecall : public QDialog {
    Q_OBJECT
public:
    explicit TFm_SICodecall(QWidget* parent = nullptr);
    ~TFm_SICodecall() override;

    // False when the window cannot run (the caller closes it).
    bool SetInit(TProjInfo& project, const std::vector<std::string>& selected, int tableIndex);
    bool Changed() const { return s.changed; }
    // Closing in update mode reports a change (the caller reloads its rows).
    void done(int result) override;

    void ListGroups(QTreeWidgetItem* node);
    void OpenGroupRow(int row);
    void FindInCatalogue();
    void C_Sbt_CopyClick();
    void C_Sbt_LeftClick();
    void SetUpdate(int n, const char* direction);
    // 1: tree and groups, 2: groups alone, 3: codes alone.
    void SetLayout(int layout);

    TSICodeSession s;
    QToolButton *C_Sbt_Exit, *C_Sbt_Find, *C_Sbt_Copy, *C_Sbt_Prev, *C_Sbt_Next, *C_Sbt_Left,
        *C_Sbt_Right;
    QLabel *C_Pnl_Path, *C_Pnl_UpdateDes, *C_Pnl_TF;
    QWidget* C_Pnl_UpDate;
    QTreeWidget* TreeView1;
    QTableWidget* StringGrid1;
    std::unique_ptr<TTableGrid> DBGrid1;
    QStackedWidget* Right;
    QWidget* LeftPane;
    int Layout = 1;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ShowRows(const std::vector<TClassRow>& rows);
    TClassNode tree_;
    std::vector<TClassRow> rows_;
};

class TFM_ScodeLSearchResult : public QDialog {
    Q_OBJECT
public:
    TFM_ScodeLSearchResult(QWidget* parent, const std::vector<TLaDbSession::Found>& rows);
    QTableWidget* Grid;
    TCodeMarks Marks;
    std::string Chosen;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    std::vector<TLaDbSession::Found> rows_;
    void Paint();
};

class TFm_LaDB : public QDialog {
    Q_OBJECT
public:
    explicit TFm_LaDB(QWidget* parent = nullptr);
    ~TFm_LaDB() override;

    bool InitLabourDb(TProjInfo& project, const std::vector<std::string>& selected, bool jlme);
    bool Changed() const { return s.changed; }
    // Closing in update mode reports a change (the caller reloads its rows).
    void done(int result) override;
    void FormShow();
    void SetUpdate(int n, const char* direction);
    void C_Sbt_CopyClick();
    void Find();
    void ShowMappedCode();
    void SelectAll(); // 전체선택

    TLaDbSession s;
    QToolButton *C_Sbt_Close, *C_Sbt_Find, *C_Sbt_Copy, *C_Sbt_Prev, *C_Sbt_Next;
    QLabel *Panel2, *C_Pnl_Des, *C_Pnl_UpdateDes, *C_Pnl_TF;
    QWidget* C_Pnl_UpDate;
    QTabWidget* PageControl1;
    std::unique_ptr<TTableGrid> DBGrid1, C_Dbg_Ladb;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool LabourPage() const;
    void Reload();
};

// Entry functions for the panels: true when the caller reloads its rows.
bool ShowSICodeCall(QWidget* parent, TProjInfo& project, const std::vector<std::string>& selected,
                    int tableIndex);
bool InitLabourDb(QWidget* parent, TProjInfo& project, const std::vector<std::string>& selected,
                  bool jlme);

} // namespace vyn
