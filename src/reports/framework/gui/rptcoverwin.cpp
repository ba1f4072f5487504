/*
 * Prints, previews and measures a single A4 page given as a painter function, and runs the options
 * dialog of the cover sheet. The same function draws on a screen image, a printer, a PDF file or a
 * canvas that draws nothing, so the layout is written once and only the canvas changes. For the
 * cover, RunRptZ01 reads the stored memo, lets the dialog edit the settings and memo in place,
 * stores them and then opens the preview. The dialog works through pointers to its caller's
 * objects, which must outlive it.
 */
#include "reports/framework/gui/rptcoverwin.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/gui/numedit.h"
#include "core/gui/uihelpers.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "reports/framework/gui/rptfontdlg.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/gui/rptpainter.h"
#include "reports/framework/gui/rptpreview.h"
#include "reports/framework/rptmemo.h"

namespace vyn::rpt {

namespace {

// Settings, memo and paths hold CP949 bytes while the widgets hold QString; Q and S convert
// between the two, one for each direction.
QString Q(const std::string& cp949) {
    return QStringFromCp949(cp949);
}
std::string S(const QString& text) {
    return Cp949FromQString(text);
}

std::string DefaultWorkDir(const std::string& workDir) {
    return workDir.empty() ? WorkDir().string() : workDir;
}

// A non-empty pdf means a file, an empty one the default printer. With no printer installed the
// user is asked for a file name, which fills pdf and leads into the same file branch; cancelling
// that choice returns false with nothing printed.
bool PrintCanvasPage(QWidget* parent, bool landscape, const CanvasPagePainter& paint, QString pdf) {
    if (pdf.isEmpty() && QPrinterInfo::availablePrinters().isEmpty()) {
        ShowMessage(MsgKind::Information,
                    "설치된 프린터가 없습니다. 보고서를 PDF 파일로 저장합니다.");
        auto file = ChoosePdfFile("PDF로 저장", WorkDir(), "report.pdf");
        if (!file) return false;
        pdf = QStringFromPath(*file);
    }
    if (!pdf.isEmpty())
        return SaveCanvasPdf(
            pdf, 1, [&](RptCanvas& c, int) { paint(c); }, landscape);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QPrinterInfo::defaultPrinter().printerName());
    // Full page and zero margins put the origin at the corner of the sheet instead of the
    // printable area, so positions match those of the preview image.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                      landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(), QPageLayout::Millimeter));
    // Declared after the printer so that it is destroyed first: a painter must not outlive the
    // device it paints on.
    QPainter painter;
    if (!printer.isValid() || !painter.begin(&printer)) {
        ShowMessage(MsgKind::Error, "프린터로 출력할 수 없습니다. 프린터 설정을 확인하십시오.");
        return false;
    }
    (void)parent;
    // The canvas gets the printer's own resolution, which keeps the page's measures the same size
    // on paper whatever the device.
    QtRptCanvas canvas(painter, printer.resolution());
    paint(canvas);
    return painter.end();
}

} // namespace

TNumberEdit* RptMarginEdit(QWidget* parent, int value) {
    auto* e = new TNumberEdit(parent);
    e->SetMin(-50);
    e->SetMax(50);
    e->SetValue(value);
    e->setFixedWidth(56);
    return e;
}

// The order of the items is a rule: index 0 is portrait and index 1 landscape, and SetupCover()
// and save() translate by index.
QComboBox* RptOrientCombo(QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->addItems({u"종"_qs, u"횡"_qs});
    return c;
}

QToolButton* RptFontButton(QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(u"Font"_qs);
    b->setToolTip(u"글자체"_qs);
    return b;
}

// The key is the font prefix followed by the tag, so tag 3 edits FONT3. The memo is written only
// when the font dialog reports true; otherwise it stays as it was.
void EditMemoFont(QWidget* parent, std::string& memo, int tag, bool approval) {
    const std::string key = std::string(kFont) + std::to_string(tag);
    std::string value = GetRptInfoValue(memo, key);
    if (approval ? EditGabJiFont(parent, value) : EditRptFont(parent, value))
        SetRptInfoValue(memo, key, value);
}

// Sizes are in tenths of a millimetre, 254 to the inch, and 0.5 is added to round. Portrait at 80
// dpi gives 2100 * 80 / 254 = 661.4, so 661 pixels wide, and 2970 * 80 / 254 = 935.4, so 935 high.
QImage DrawCanvasPageImage(bool landscape, const CanvasPagePainter& paint, double dpi) {
    const int w = landscape ? 2970 : 2100, h = landscape ? 2100 : 2970;
    QImage image(static_cast<int>(w * dpi / 254.0 + 0.5), static_cast<int>(h * dpi / 254.0 + 0.5),
                 QImage::Format_RGB32);
    // Qt scales point-sized fonts by the resolution of the paint device, so the image has to carry
    // the dpi the page is drawn at, or texts would not fit their boxes. Qt wants dots per metre:
    // 80 dpi becomes 3149.
    image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254));
    image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(Qt::black);
    // A one-pixel outline reaches one pixel past the given width and height, so one less keeps the
    // right and bottom edges inside the image.
    painter.drawRect(0, 0, image.width() - 1, image.height() - 1);
    QtRptCanvas canvas(painter, dpi);
    paint(canvas);
    return image;
}

namespace {

// Only the drawing calls are emptied; whatever the base class answers about text sizes still
// works. A drawing call added to the canvas must be emptied here too.
class MeasuringCanvas : public QtRptCanvas {
public:
    using QtRptCanvas::QtRptCanvas;
    void Rectangle(const RptRect&, int) override {}
    void Line(int, int, int, int, int, bool) override {}
    void Text(const RptRect&, const std::string&, RptAlign, const RptFont&) override {}
    void CellText(const RptRect&, const std::string&, RptAlign, const RptFont&,
                  RptCellFit) override {}
    void Picture(const RptRect&, const std::string&) override {}
};

} // namespace

void MeasureCanvasPage(const CanvasPagePainter& paint) {
    constexpr double kPrintDpi = 1200;
    // One pixel is enough because nothing is drawn; the image only gives the painter a device with
    // print-like resolution for its font metrics. Results reach the caller through what its paint
    // function captures.
    QImage image(1, 1, QImage::Format_RGB32);
    image.setDotsPerMeterX(static_cast<int>(kPrintDpi / 0.0254));
    image.setDotsPerMeterY(static_cast<int>(kPrintDpi / 0.0254));
    QPainter painter(&image);
    MeasuringCanvas canvas(painter, kPrintDpi);
    paint(canvas);
}

// Both callbacks capture the arguments by reference, which holds because exec() does not return
// until the window is closed. Without a parent the active window is used.
void PreviewCanvasPage(QWidget* parent, bool landscape, const CanvasPagePainter& paint) {
    TFM_Preview preview(parent ? parent : QApplication::activeWindow());
    preview.Landscape = landscape;
    // The screen image is drawn at the default resolution of DrawCanvasPageImage, while printing
    // runs the painter afresh on its own device instead of enlarging this image.
    preview.OnDrawPage = [&](int) { return DrawCanvasPageImage(landscape, paint); };
    preview.OnPrintPages = [&](const PreviewRange&, const QString& pdf) {
        PrintCanvasPage(&preview, landscape, paint, pdf);
    };
    preview.SetReport(1, 1, nullptr, {}, 1);
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
}

// The reader is asked for the size without loading the picture. On failure width and height are
// left untouched, so a caller should set them beforehand, as RunRptZ01 does with zeros.
bool ReadCoverLogoSize(const std::string& pathCp949, int& width, int& height) {
    QImageReader reader(Q(pathCp949));
    const QSize size = reader.size();
    if (!size.isValid()) return false;
    width = size.width();
    height = size.height();
    return true;
}

// ---- the cover ----

Tfm_RptCover::Tfm_RptCover(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"보고서 표지옵션"_qs);
    auto* grid = new QGridLayout;
    // Builds one line of the form: label, edit, button. The edit is created here and stored
    // through the reference into the member pointer, while label and button must already exist,
    // which is why the buttons are made before the first call. The label may be a radio button.
    auto row = [&](int r, QWidget* label, QLineEdit*& edit, QToolButton* button) {
        edit = new QLineEdit(this);
        edit->setMinimumWidth(320);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
        grid->addWidget(button, r, 2);
    };
    c_spb_ProjFont = RptFontButton(this);
    c_spb_RptFont = RptFontButton(this);
    c_spb_SubFont = RptFontButton(this);
    c_spb_ComFont = RptFontButton(this);
    c_spb_LogoDir = new QToolButton(this);
    c_spb_LogoDir->setText(u"..."_qs);
    c_spb_LogoDir->setToolTip(u"회사Logo 가져오기"_qs);
    RadioButton1 = new QRadioButton(u"회사명:"_qs, this);
    RadioButton2 = new QRadioButton(u"Logo:"_qs, this);
    row(0, new QLabel(u"공  사  명:"_qs, this), s_edt_ProjName, c_spb_ProjFont);
    row(1, new QLabel(u"보고서 명:"_qs, this), s_edt_RptName, c_spb_RptFont);
    row(2, new QLabel(u"부  제  목:"_qs, this), s_edt_SubName, c_spb_SubFont);
    row(3, RadioButton1, s_edt_CompanyName, c_spb_ComFont);
    row(4, RadioButton2, c_edt_ComLogo, c_spb_LogoDir);
    // The path cannot be typed: it comes from the stored settings or from the file choice, which
    // checks the format.
    c_edt_ComLogo->setReadOnly(true);

    auto* options = new QGroupBox(u"인쇄 옵션"_qs, this);
    auto* og = new QGridLayout(options);
    c_Ned_TopSpace = RptMarginEdit(options);
    c_Ned_LeftSpace = RptMarginEdit(options);
    c_cbx_Orient = RptOrientCombo(options);
    c_ckb_OutLine = new QCheckBox(u"외곽선 그리기"_qs, options);
    og->addWidget(new QLabel(u"상단 여백:"_qs, options), 0, 0);
    og->addWidget(c_Ned_TopSpace, 0, 1);
    og->addWidget(new QLabel(u"좌측 여백:"_qs, options), 0, 2);
    og->addWidget(c_Ned_LeftSpace, 0, 3);
    og->addWidget(new QLabel(u"종횡 선택:"_qs, options), 1, 0);
    og->addWidget(c_cbx_Orient, 1, 1);
    og->addWidget(c_ckb_OutLine, 1, 2, 1, 2);
    grid->addWidget(options, 5, 0, 1, 3);

    Button1 = new QPushButton(u"작  성"_qs, this);
    Button2 = new QPushButton(u"취  소"_qs, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);

    // clicked comes from the user and not from setChecked(), so SetupCover() has to call these
    // handlers itself.
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
    // The position in this array sets the number of the font in the memo: the project name is tag
    // 1, the report name 2, the subtitle 3 and the company 4. Reordering it would make the buttons
    // edit each other's fonts.
    const std::array<QToolButton*, 4> fonts{c_spb_ProjFont, c_spb_RptFont, c_spb_SubFont,
                                            c_spb_ComFont};
    for (int tag = 1; tag <= 4; ++tag)
        connect(fonts[tag - 1], &QToolButton::clicked, this,
                [this, tag] { c_spb_ProjFontShareClick(tag); });
    connect(c_spb_LogoDir, &QToolButton::clicked, this, [this] { c_spb_LogoDirClick(); });
    // Both buttons save first and differ only in the result, which decides whether the preview
    // follows.
    connect(Button1, &QPushButton::clicked, this, [this] {
        save();
        accept();
    });
    connect(Button2, &QPushButton::clicked, this, [this] {
        save();
        reject();
    });

    // The keys go from field to field, from the project name down to
    // "작  성"; the buttons that open other windows (fonts, logo) come after
    // "취  소" for Tab, so that Enter never opens one on the way. The two
    // radio buttons are one stop, the checked one: the arrows choose between
    // them and Enter goes on to the edit that choice opens.
    const std::vector<QWidget*> chain{
        s_edt_ProjName, s_edt_RptName, s_edt_SubName,  RadioButton1,    s_edt_CompanyName,
        RadioButton2,   c_edt_ComLogo, c_Ned_TopSpace, c_Ned_LeftSpace, c_cbx_Orient,
        c_ckb_OutLine,  Button1,       Button2,        c_spb_ProjFont,  c_spb_RptFont,
        c_spb_SubFont,  c_spb_ComFont, c_spb_LogoDir};
    // setTabOrder() links one pair at a time, so the chain is built from front to back, each
    // widget placed after the one before it.
    for (size_t i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    InstallFieldKeys(this,
                     {s_edt_ProjName, s_edt_RptName, s_edt_SubName, s_edt_CompanyName,
                      c_edt_ComLogo, c_Ned_TopSpace, c_Ned_LeftSpace, c_cbx_Orient, c_ckb_OutLine});
    // The radio buttons are not in the list above; these two calls tie each of them to the edit on
    // its own row.
    EnterFocuses(s_edt_CompanyName, {RadioButton1});
    EnterFocuses(c_edt_ComLogo, {RadioButton2});
    s_edt_ProjName->setFocus();
}

// Keeps the addresses of both arguments, since save() and the font buttons write into them later;
// they must live as long as the dialog is in use.
void Tfm_RptCover::SetupCover(TCoverSettings& s, std::string& memo) {
    settings_ = &s;
    memo_ = &memo;
    s_edt_ProjName->setText(Q(s.projName));
    s_edt_RptName->setText(Q(s.reportName));
    s_edt_SubName->setText(Q(s.subName));
    s_edt_CompanyName->setText(Q(s.company));
    c_edt_ComLogo->setText(Q(s.logo));
    c_Ned_TopSpace->SetValue(s.top);
    c_Ned_LeftSpace->SetValue(s.left);
    c_cbx_Orient->setCurrentIndex(s.portrait ? 0 : 1);
    c_ckb_OutLine->setChecked(s.border);
    // setChecked() does not emit clicked, so the handler is called by hand to enable the controls
    // that belong to the choice.
    if (s.companyText) {
        RadioButton1->setChecked(true);
        RadioButton1Click();
    } else {
        RadioButton2->setChecked(true);
        RadioButton2Click();
    }
}

// Does nothing before SetupCover(). Company name and logo path are both stored whichever is
// chosen, so switching the choice later finds the other value again.
void Tfm_RptCover::save() {
    if (!settings_) return;
    TCoverSettings& s = *settings_;
    s.projName = S(s_edt_ProjName->text());
    s.reportName = S(s_edt_RptName->text());
    s.subName = S(s_edt_SubName->text());
    s.company = S(s_edt_CompanyName->text());
    s.logo = S(c_edt_ComLogo->text());
    // The edit's value is rounded to the nearest whole number, halves away from zero: 4.6 becomes
    // 5 and -2.5 becomes -3.
    s.top = static_cast<int>(std::lround(c_Ned_TopSpace->Value()));
    s.left = static_cast<int>(std::lround(c_Ned_LeftSpace->Value()));
    s.portrait = c_cbx_Orient->currentIndex() == 0;
    s.border = c_ckb_OutLine->isChecked();
    // The two radio buttons share a parent and exclude each other, so reading one is enough.
    s.companyText = RadioButton1->isChecked();
}

// Opens the company name and its font and closes the logo choice; RadioButton2Click does the
// reverse. Neither clears the value of the other choice.
void Tfm_RptCover::RadioButton1Click() {
    s_edt_CompanyName->setEnabled(true);
    c_spb_ComFont->setEnabled(true);
    c_spb_LogoDir->setEnabled(false);
}

void Tfm_RptCover::RadioButton2Click() {
    s_edt_CompanyName->setEnabled(false);
    c_spb_ComFont->setEnabled(false);
    c_spb_LogoDir->setEnabled(true);
}

// A font goes straight into the caller's memo without waiting for save(), so it is kept even when
// the dialog is cancelled. Without SetupCover() there is no memo and the click does nothing.
void Tfm_RptCover::c_spb_ProjFontShareClick(int tag) {
    if (memo_) EditMemoFont(this, *memo_, tag, false);
}

void Tfm_RptCover::c_spb_LogoDirClick() {
    auto file = ChooseOpenFile("회사Logo 가져오기", PathFromQString(QDir::homePath()),
                               "Bmp files (*.bmp)|*.BMP|Jpeg files (*.jpg)|*.jpg");
    if (!file) return;
    const QString path = QStringFromPath(*file);
    // The filter in the file window only narrows what is listed, so the chosen name is checked
    // again; a refused file leaves the previous path in place.
    if (!IsCoverLogoAccepted(S(path))) {
        ShowMessage(MsgKind::Information, "BMP,JPG 형식만 사용가능합니다.");
        return;
    }
    c_edt_ComLogo->setText(path);
}

// An empty workDirIn means the program's work folder. The steps depend on each other: the memo is
// read, missing fonts are filled in, the settings are taken from it, and only then does the dialog
// get both.
void RunRptZ01(QWidget* parent, const std::string& workDirIn,
               const std::function<void(const TCoverSettings&, const std::string&)>& preview) {
    const std::string workDir = DefaultWorkDir(workDirIn);
    std::string memo;
    ReadStoredRptMemo(workDir, kCoverCode, memo);
    FillMissingCoverFonts(memo);
    TCoverSettings s = ReadCoverSettings(memo);
    Tfm_RptCover dialog(parent);
    dialog.SetupCover(s, memo);
    // The result is kept in a variable because storing comes between closing the dialog and
    // deciding about the preview.
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Typed values are kept after "취  소" too.
    if (std::string fault; !StoreCoverLayout(workDir, s, memo, &fault))
        ShowMessage(MsgKind::Error,
                    "보고서 정보파일(RPTUSE.DBF)에 표지 설정을 저장할 수 없습니다.\r" + fault);
    if (!ok) return;
    if (preview) {
        preview(s, memo);
        return;
    }
    // The size stays 0 by 0 when the company name is printed as text or the logo cannot be read;
    // the painter receives it either way.
    int w = 0, h = 0;
    if (!s.companyText) ReadCoverLogoSize(s.logo, w, h);
    PreviewCanvasPage(parent, !s.portrait,
                      [&](RptCanvas& canvas) { DrawCoverPage(canvas, memo, s, w, h); });
}

} // namespace vyn::rpt
