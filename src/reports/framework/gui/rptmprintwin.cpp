#include "reports/framework/gui/rptmprintwin.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/projinfo.h"
#include "core/utils.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "reports/framework/gui/rptoutput.h"

namespace vyn::rpt {

namespace {

// The pages onto the printer the user picks (its dialog also offers a PDF
// file); without a printer, into a PDF file chosen here.
bool PrintList(QWidget* parent, TProjInfo& project, const TMPrintRequest& request,
               TMPrintResult& result) {
    return PrintPagesWithDialog(parent, 'P', WorkDir(), "list.pdf", [&](RptPageSink& sink) {
        result = PrintMPrintList(project, request, sink);
    });
}

} // namespace

TFM_MPrint::TFM_MPrint(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"목록간이인쇄"_qs);
    auto* top = new QVBoxLayout(this);
    Header = new QLabel(u"목록 내용인쇄(A4, 종방향)"_qs, this);
    QFont bold = Header->font();
    bold.setBold(true);
    Header->setFont(bold);
    top->addWidget(Header);
    auto* grid = new QGridLayout;
    C_Edt_CodeStart = new QLineEdit(this);
    C_Edt_CodeEnd = new QLineEdit(this);
    for (QLineEdit* e : {C_Edt_CodeStart, C_Edt_CodeEnd}) {
        e->setMaxLength(10);
        e->setMinimumWidth(110);
        e->installEventFilter(this);
    }
    C_Cmb_PrnS = new QComboBox(this);
    C_Cmb_PrnS->addItems({u"전 체"_qs, u"산 근"_qs, u"호 표"_qs});
    C_Cmb_PrnS->installEventFilter(this);
    grid->addWidget(new QLabel(u"인쇄범위"_qs, this), 0, 0);
    grid->addWidget(C_Edt_CodeStart, 0, 1);
    grid->addWidget(new QLabel(u"부터"_qs, this), 0, 2);
    grid->addWidget(C_Edt_CodeEnd, 0, 3);
    grid->addWidget(new QLabel(u"까지"_qs, this), 0, 4);
    grid->addWidget(new QLabel(u"(공란=끝까지)"_qs, this), 1, 3, 1, 2);
    grid->addWidget(new QLabel(u"인쇄내용"_qs, this), 2, 0);
    grid->addWidget(C_Cmb_PrnS, 2, 1);
    top->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    C_Btn_Ok = new QPushButton(u"확  인"_qs, this);
    C_Btn_Cancel = new QPushButton(u"취  소"_qs, this);
    C_Btn_Ok->installEventFilter(this);
    buttons->addStretch(1);
    buttons->addWidget(C_Btn_Ok);
    buttons->addWidget(C_Btn_Cancel);
    top->addLayout(buttons);
    connect(C_Btn_Ok, &QPushButton::clicked, this, [this] { C_Btn_OkClick(); });
    connect(C_Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFM_MPrint::SetInit(TProjInfo& project, const std::string& code, int kind) {
    project_ = &project;
    kind_ = kind;
    const QString text = QStringFromCp949(Trim(code));
    C_Edt_CodeStart->setText(text);
    C_Edt_CodeEnd->setText(text);
    C_Cmb_PrnS->setEnabled(kind == kMPrintAnalysis);
}

TMPrintRequest TFM_MPrint::Request() const {
    TMPrintRequest r;
    r.kind = kind_;
    r.content = C_Cmb_PrnS->currentIndex() + 1;
    r.start = Cp949FromQString(C_Edt_CodeStart->text());
    r.end = Trim(Cp949FromQString(C_Edt_CodeEnd->text()));
    return r;
}

void TFM_MPrint::C_Btn_OkClick() {
    if (!project_) return;
    const TMPrintRequest request = Request();
    if (!PdfPath.isEmpty())
        SavePagesPdf(PdfPath, [&](RptPageSink& sink) {
            Printed = PrintMPrintList(*project_, request, sink);
        });
    else
        PrintList(this, *project_, request, Printed);
    accept();
}

void TFM_MPrint::showEvent(QShowEvent* event) {
    C_Cmb_PrnS->setCurrentIndex(0);
    QDialog::showEvent(event);
}

bool TFM_MPrint::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (enter && watched == C_Edt_CodeStart) {
        C_Edt_CodeEnd->setFocus();
        return true;
    }
    if (enter && watched == C_Edt_CodeEnd) {
        (C_Cmb_PrnS->isEnabled() ? static_cast<QWidget*>(C_Cmb_PrnS) : C_Btn_Ok)->setFocus();
        return true;
    }
    if (enter && watched == C_Cmb_PrnS) {
        C_Btn_Ok->setFocus();
        return true;
    }
    if (key == Qt::Key_PageDown && watched == C_Cmb_PrnS) {
        C_Cmb_PrnS->showPopup();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void RunMPrint(TProjInfo& project, const std::string& startCode, int kind) {
    TFM_MPrint dialog(QApplication::activeWindow());
    dialog.SetInit(project, startCode, kind);
    dialog.exec();
}

} // namespace vyn::rpt
