/*
 * Shows the error list in a Qt window and prints it to a printer or a PDF file. ErrorListModel
 * holds the selected class and its lines; the window forwards user actions to it and then rebuilds
 * the visible list through FillList. Printing takes the model's lines through LayoutErrorPages and
 * hands the pages to PaintErrorPages. The host and the modal variant share one reference to the
 * open window, and showing or hiding the window keeps ErrListShowing up to date.
 */
#include "core/gui/errlistwin.h"

#include "platform/gui/qtmessages.h"

#include "core/gui/printcopies.h"
#include "core/gui/uihelpers.h"
#include "core/progress.h"
#include "platform/filereplace.h"
#include "platform/gui/qtext.h"
#include "platform/gui/screenplace.h"
#include "platform/gui/typeahead.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

namespace vyn {

namespace {

QToolButton* FlatButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(hint);
    b->setCursor(Qt::PointingHandCursor); // shown only while enabled
    return b;
}

// The QPointer turns null by itself when the window is destroyed, so callers test it instead of
// tracking the window's lifetime.
QPointer<TFm_CalErrList>& OpenWindowRef() {
    static QPointer<TFm_CalErrList> window;
    return window;
}

} // namespace

// Builds the widgets and their connections only; the class list and the lines stay empty until
// OpenFor is called.
TFm_CalErrList::TFm_CalErrList(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral(u"에러 리스트 조회"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFont(GulimCheFont(12));
    resize(374, 404);

    auto* top = new QWidget(this);
    top->setFixedHeight(32);
    auto* bar = new QHBoxLayout(top);
    bar->setContentsMargins(2, 0, 2, 0);
    c_spt_close =
        FlatButton(top, QStyle::SP_DialogCloseButton, QStringLiteral(u"빠져나가기(Alt+X)"));
    c_spt_close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    C_Spt_Print =
        FlatButton(top, QStyle::SP_FileDialogDetailedView, QStringLiteral(u"에러내용 인쇄"));
    c_spt_ErrorClear = FlatButton(top, QStyle::SP_TrashIcon, QStringLiteral(u"에러내용 삭제"));
    auto* separator = new QFrame(top);
    separator->setFrameShape(QFrame::VLine);
    C_Cmb_Class = new QComboBox(top);
    C_Cmb_Class->setFixedWidth(134);
    C_Nbe_ErrCount = new QLineEdit(QStringLiteral("0"), top);
    C_Nbe_ErrCount->setReadOnly(true);
    C_Nbe_ErrCount->setAlignment(Qt::AlignRight);
    C_Nbe_ErrCount->setFixedWidth(60);
    bar->addWidget(c_spt_close);
    bar->addWidget(separator);
    bar->addWidget(C_Spt_Print);
    bar->addWidget(c_spt_ErrorClear);
    bar->addWidget(new QLabel(QStringLiteral(u"구분:"), top));
    bar->addWidget(C_Cmb_Class);
    bar->addWidget(new QLabel(QStringLiteral(u"갯수:"), top));
    bar->addWidget(C_Nbe_ErrCount);
    bar->addStretch();

    C_Lst_Error = new QListWidget(this);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(top);
    box->addWidget(C_Lst_Error);

    connect(c_spt_close, &QToolButton::clicked, this, &QDialog::close);
    connect(C_Spt_Print, &QToolButton::clicked, this, &TFm_CalErrList::C_Spt_PrintClick);
    connect(c_spt_ErrorClear, &QToolButton::clicked, this, &TFm_CalErrList::c_spt_ErrorClearClick);
    connect(C_Lst_Error, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem*) { C_Lst_ErrorDblClick(); });
    // This signal also fires when code changes the combo, which is why OpenFor raises filling_
    // while it fills the items.
    connect(C_Cmb_Class, &QComboBox::currentIndexChanged, this, &TFm_CalErrList::C_Cmb_ClassChange);
    C_Cmb_Class->installEventFilter(this);
    C_Lst_Error->installEventFilter(this);
    for (QToolButton* b : {c_spt_close, C_Spt_Print, c_spt_ErrorClear})
        b->installEventFilter(this);
}

TFm_CalErrList::~TFm_CalErrList() = default;

void TFm_CalErrList::OpenFor(const std::string& caption) {
    model_.Open(caption);
    setWindowTitle(QStringFromCp949(model_.WindowCaption()));
    // Adding the first item to an empty combo selects index 0. Without this flag, opening for the
    // BOW class (index 2) would make C_Cmb_ClassChange select class 0 in the model, and the
    // setCurrentIndex below would then read 0 back.
    filling_ = true;
    C_Cmb_Class->clear();
    for (const std::string& item : model_.ComboItems())
        C_Cmb_Class->addItem(QStringFromCp949(item));
    C_Cmb_Class->setCurrentIndex(model_.ClassIndex());
    // Lump-sum mode stays on its own list, so the user cannot switch class there.
    C_Cmb_Class->setEnabled(!model_.LumpSumMode());
    filling_ = false;
    FillList();
}

void TFm_CalErrList::ErrorReadFile() {
    model_.ReadClass();
    FillList();
}

// Adds one item per model line in the same order. C_Lst_ErrorDblClick passes the list row straight
// to the model as a line index, so sorting or filtering the items here would make jumps go to the
// wrong row.
void TFm_CalErrList::FillList() {
    C_Lst_Error->clear();
    // One line of the font, Hangul included, and a pixel's gap each side.
    const int rowHeight = TextRowHeight(C_Lst_Error->font());
    const QFontMetrics fm(C_Lst_Error->font());
    for (const ErrorFileLine& line : model_.Lines()) {
        auto* item = new QListWidgetItem(QStringFromCp949(line.text), C_Lst_Error);
        item->setSizeHint(QSize(fm.horizontalAdvance(item->text()) + 4, rowHeight));
    }
    // The English locale groups digits whatever the system setting: 1234 shows as "1,234".
    C_Nbe_ErrCount->setText(QLocale(QLocale::English).toString(model_.Count()));
}

void TFm_CalErrList::C_Cmb_ClassChange(int index) {
    if (filling_) return;
    model_.SelectClass(index);
    FillList();
}

// With no current row the index is -1, which JumpTarget refuses. The callback may be empty, since
// a window can be opened without a jump.
void TFm_CalErrList::C_Lst_ErrorDblClick() {
    int cls = 0;
    std::string code;
    if (!model_.JumpTarget(C_Lst_Error->currentRow(), cls, code)) return;
    if (OnJumpToError) OnJumpToError(cls, code);
}

void TFm_CalErrList::c_spt_ErrorClearClick() {
    DialogOwner owner(this);
    model_.Clear();
    FillList();
}

void TFm_CalErrList::C_Spt_PrintClick() {
    DialogOwner owner(this); // the window stays on top: its dialogs go over it
    if (model_.Count() == 0) {
        CurrentMessageBackend().Show(MsgKind::Warning, "확인", "프린트할 에러내용이 없습니다.",
                                     MsgButtons::Ok, MsgButton::Ok);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!AskPrintOption(this, &printer)) return;
    if (!ChoosePrintTarget(printer, "ErrList.pdf")) return;
    // A PDF goes beside the chosen file and is renamed over it whole.
    std::optional<AsideFile> pdf;
    // Kept because the printer's output name is replaced by the temporary path below, while the
    // messages must name the file the user chose.
    const QString chosen = printer.outputFileName();
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        pdf.emplace(PathFromQString(chosen));
        if (pdf->Path().empty()) {
            ShowMessage(MsgKind::Error, FileWriteFailure("PDF", PathFromQString(chosen)));
            return;
        }
        printer.setOutputFileName(QStringFromPath(pdf->Path()));
    }
    std::vector<std::string> lines;
    for (const ErrorFileLine& line : model_.Lines())
        lines.push_back(line.text);
    // Painting finishes before Place is called, so the chosen PDF is replaced only by a completely
    // painted one. If painting fails, Place is skipped and a file already there keeps its content.
    const auto pages = LayoutErrorPages(model_.ClassText(), lines, PrintOrientation);
    if (!PaintErrorPages(printer, pages))
        ShowMessage(MsgKind::Error, "인쇄를 시작할 수 없습니다.");
    else if (pdf && !pdf->Place())
        ShowMessage(MsgKind::Error, FileWriteFailure("PDF", PathFromQString(chosen)));
}

void TFm_CalErrList::showEvent(QShowEvent* event) {
    ErrListShowing = true;
    QDialog::showEvent(event);
}

void TFm_CalErrList::hideEvent(QHideEvent* event) {
    // Closing, Esc and the close button all end here; minimising does not.
    if (!event->spontaneous()) ErrListShowing = false;
    QDialog::hideEvent(event);
}

// Deletion depends on the attribute because ShowCalcErrListModal keeps its dialog on the stack,
// where deleteLater would free memory that was never allocated with new. The host's window sets
// the attribute. Deferring the deletion lets the handlers still running on the window return
// first.
void TFm_CalErrList::reject() {
    QDialog::reject();
    // A window opened by the host goes with its closing, however it closed.
    if (testAttribute(Qt::WA_DeleteOnClose)) deleteLater();
}

// Watches the buttons for enabled changes, and the combo and the list for Esc. Returning true
// consumes the Esc key, so the child does not handle it as well once the window is closing.
bool TFm_CalErrList::eventFilter(QObject* watched, QEvent* event) {
    // The hand cursor only over an enabled button.
    if (event->type() == QEvent::EnabledChange) {
        if (auto* b = qobject_cast<QToolButton*>(watched))
            b->setCursor(b->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        (watched == C_Cmb_Class || watched == C_Lst_Error)) {
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Returns false when the printer cannot be started, a new page is refused or the painter fails to
// end. C_Spt_PrintClick relies on this result before it puts a PDF in place.
bool PaintErrorPages(QPrinter& printer, const std::vector<ErrorPrintPage>& pages) {
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // Positions are in 0.1 mm from the top left of the printable area.
    const double unit = printer.resolution() / 254.0;
    QFont font = GulimCheFont(30 * unit);
    {
        // Narrow the font to 1.2 mm per single-byte character.
        const double advance = QFontMetricsF(font, &printer).horizontalAdvance(QLatin1Char('0'));
        // If "0" measures 15 units, the stretch is 100 * 12 / 15 = 80, which brings it to 12
        // units. A full landscape row of 150 characters then needs 1800 of the 2870 units between
        // the margins. The clamp is the range setStretch accepts, and a zero advance is skipped to
        // avoid dividing by it.
        if (advance > 0) font.setStretch(std::clamp(qRound(100.0 * 12 * unit / advance), 1, 4000));
    }
    painter.setFont(font);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::black);
    bool first = true;
    for (const ErrorPrintPage& page : pages) {
        // The painter's begin already opened the first page, so a new one is requested only from
        // the second page on.
        if (!first && !printer.newPage()) {
            painter.end();
            return false;
        }
        first = false;
        for (const ErrorPrintRow& row : page) {
            // Row 4, the first error line, starts at 45 * 3 = 135 units, or 13.5 mm; at 254 dpi
            // one unit is exactly one dot. TextDontClip lets a text wider than the span run on
            // instead of being cut at its edge.
            const QRectF rect(ErrorPrintLeft * unit, ErrorPrintRowHeight * (row.row - 1) * unit,
                              (ErrorPrintRight - ErrorPrintLeft) * unit,
                              ErrorPrintRowHeight * unit);
            painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                             QStringFromCp949(row.text));
            PumpEvents();
        }
    }
    return painter.end();
}

// Asks about the printer only when the system has one; otherwise it goes straight to the PDF
// choice. False means the user backed out, and the printer's settings are then unchanged.
bool ChoosePrintTarget(QPrinter& printer, const std::string& pdfFileName) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
        const MsgButton answer =
            Ask(MsgKind::Question, "프린터로 인쇄하시겠습니까?\r\n(아니오: PDF 파일로 저장)",
                MsgButtons::YesNoCancel, MsgButton::Yes);
        if (answer == MsgButton::Yes) {
            printer.setOutputFormat(QPrinter::NativeFormat);
            return true;
        }
        // Only No leads on to the PDF choice; Cancel ends the printing.
        if (answer != MsgButton::No) return false;
    }
    auto file = ChoosePdfFile("PDF 파일로 저장", WorkDir(), pdfFileName);
    if (!file) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QStringFromPath(*file));
    // A sheet of paper as a printer gives it: A4 with a small unprintable edge.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    return true;
}

// The window has no parent and frees itself on closing, so the host never deletes it. The jump and
// the shared reference are set before it is shown, ready for the first event. An earlier window
// must be closed by then, because replacing the reference does not close it.
void QtErrorList::Open(const std::string& caption, const ErrorJump& jump) {
    auto* w = new TFm_CalErrList;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->OnJumpToError = jump;
    OpenWindowRef() = w;
    w->OpenFor(caption);
    CentreOnScreen(w);
    w->show();
    w->raise();
    GiveKeyboardTo(*w);
}

void QtErrorList::Raise() {
    if (TFm_CalErrList* w = Window()) {
        w->raise();
        GiveKeyboardTo(*w);
    }
}

// Closing runs hideEvent, which clears ErrListShowing. A window already destroyed gives null here,
// and nothing happens.
void QtErrorList::Close() {
    if (TFm_CalErrList* w = Window()) w->close();
}

TFm_CalErrList* QtErrorList::Window() const {
    return OpenWindowRef().data();
}

QtErrorList& QtErrorListHost() {
    static QtErrorList host;
    return host;
}

// Closes an open list first, since the shared reference can hold only one window. The dialog lives
// on the stack and exec blocks until it is closed; its destruction then resets the reference to
// null.
void ShowCalcErrListModal(const std::string& caption, QWidget* parent) {
    CloseCalcErrList();
    ErrListClassCaption = caption;
    TFm_CalErrList dialog(parent);
    OpenWindowRef() = &dialog;
    dialog.OnJumpToError = ErrorJumpHandler();
    dialog.OpenFor(caption);
    CentreOnScreen(&dialog);
    dialog.exec();
    ErrListShowing = false;
}

} // namespace vyn
