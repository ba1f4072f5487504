#pragma once
// The parent-code list window ("부모코드찾기"): not modal, on top, one at a
// time. It searches once as it opens; a double-click or Enter on a row jumps
// there through the error-jump handler; the list prints directly.

#include <QDialog>
#include <string>
#include <vector>

#include "resources/uselist.h"

class QLabel;
class QPrinter;
class QTableWidget;
class QToolButton;

namespace vyn {

class TFM_UseList : public QDialog {
    Q_OBJECT
public:
    explicit TFM_UseList(QWidget* parent = nullptr);
    ~TFM_UseList() override;

    bool InitUseList(TProjInfo& project, int codeClass, const std::string& code,
                     const std::string& description);

    QLabel* C_Lbl_Des;
    QTableWidget* C_Sgd_List;
    QToolButton* C_Spt_Print;
    QToolButton* SpeedButton5;

    // Search and fill (as the window shows).
    void FormShow();
    void C_Sgd_ListDblClick();
    void C_Spt_PrintClick();
    // The listing painted on a printer that is set up.
    bool PrintTo(QPrinter& printer, char orientation);

    const std::vector<UseRow>& Rows() const { return rows_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UseListQuery query_;
    std::vector<UseRow> rows_;
};

// Closes an open list, then opens a new one for the code and shows it;
// nullptr when the new one was closed while its search ran.
TFM_UseList* OpenUseList(TProjInfo& project, int codeClass, const std::string& code,
                         const std::string& description, QWidget* parent = nullptr);
// The open list, else nullptr.
TFM_UseList* UseListWindow();

} // namespace vyn
