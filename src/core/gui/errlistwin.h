#pragma once
// The error-list window ("에러 리스트 조회"): the lines of one class's error
// file, chosen in a class list; a double-click jumps to the row at fault;
// the file can be cleared and the listing printed (to a printer, or to a PDF
// file the user chooses).
//
// The program installs the host once after the QApplication exists:
//   SetErrorListHost(&QtErrorListHost());
// Logic code then opens the window through ShowCalcErrList (core/errlist.h).

#include "core/errlist.h"
#include "core/errlistmodel.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPrinter;
class QToolButton;

namespace vyn {

class TFm_CalErrList : public QDialog {
    Q_OBJECT
public:
    explicit TFm_CalErrList(QWidget* parent = nullptr);
    ~TFm_CalErrList() override;

    QToolButton* c_spt_close;
    QToolButton* C_Spt_Print;
    QToolButton* c_spt_ErrorClear;
    QComboBox* C_Cmb_Class;
    QLineEdit* C_Nbe_ErrCount;
    QListWidget* C_Lst_Error;

    // Called with (class, code) on a double-click; may be empty.
    ErrorJump OnJumpToError;

    // What the window does as it shows: selects the class of the caption
    // (ErrListClassCaption), sets the lump-sum mode and reads the file.
    void OpenFor(const std::string& caption);
    // Reads the selected class's file into the list.
    void ErrorReadFile();

    void C_Lst_ErrorDblClick();
    void c_spt_ErrorClearClick();
    void C_Spt_PrintClick();

    const ErrorListModel& Model() const { return model_; }

    // Esc and the close button: hides; a window of the host is destroyed.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillList();
    void C_Cmb_ClassChange(int index);
    ErrorListModel model_;
    bool filling_ = false;
};

// Paints the pages of a listing on a printer that is set up.
bool PaintErrorPages(QPrinter& printer, const std::vector<ErrorPrintPage>& pages);

// Where a direct print goes. With a printer installed the user is asked
// whether to print on it (Yes) or save a PDF file (No); without one, or on
// No, a PDF file is chosen through the message layer. False when the user
// cancels.
bool ChoosePrintTarget(QPrinter& printer, const std::string& pdfFileName);

class QtErrorList : public ErrorListHost {
public:
    void Open(const std::string& caption, const ErrorJump& jump) override;
    void Raise() override;
    void Close() override;
    // The open window, else nullptr.
    TFm_CalErrList* Window() const;
};

QtErrorList& QtErrorListHost();

// Shows the window modally for a caption (the main window does so after the
// quiet calculation it runs before building the cost summary).
void ShowCalcErrListModal(const std::string& caption, QWidget* parent = nullptr);

} // namespace vyn
