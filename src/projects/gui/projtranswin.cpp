#include "projects/gui/projtranswin.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <stdexcept>

#include "core/gui/uihelpers.h"
#include "core/openproject.h"
#include "core/progress.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/gui/qtext.h"
#include "platform/gui/screenplace.h"
#include "platform/gui/typeahead.h"
#include "platform/inifile.h"
#include "projects/checkrepair.h"
#include "projects/equipmerge.h"
#include "projects/gui/importwin.h"
#include "projects/oldconv.h"
#include "projects/projectadd.h"

namespace vyn {

namespace fs = std::filesystem;

TFm_ProjTransProgress* Fm_ProjTransProgress = nullptr;

namespace {

QProgressBar* Gauge(QWidget* parent) {
    auto* g = new QProgressBar(parent);
    g->setRange(0, 100);
    g->setValue(0);
    g->setFixedWidth(425);
    g->setTextVisible(true);
    return g;
}

} // namespace

TFm_ProjTransProgress::TFm_ProjTransProgress(QWidget* parent) : QDialog(parent) {
    CentreOnScreenWhenShown(this);
    setWindowTitle(u"프로젝트 변환 진행과정"_qs);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    setFont(QFont(u"굴림체"_qs, 9));
    setFixedSize(532, 190);
    ShockwaveFlash1 = new QProgressBar(this);
    ShockwaveFlash1->setRange(0, 0); // a busy strip in place of the animation
    ShockwaveFlash1->setTextVisible(false);
    ShockwaveFlash1->setFixedHeight(20);
    auto* strip = new QWidget(this);
    strip->setFixedHeight(68);
    auto* sl = new QVBoxLayout(strip);
    sl->addStretch();
    sl->addWidget(ShockwaveFlash1);
    sl->addStretch();
    Label3 = new QLabel(this);
    Label3->setFixedWidth(499);
    Label2 = new QLabel(u"현재 진행"_qs, this);
    FlatGauge2 = Gauge(this);
    Label1 = new QLabel(u"전체 진행"_qs, this);
    FlatGauge1 = Gauge(this);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 0, 12, 8);
    lay->addWidget(strip);
    lay->addWidget(Label3);
    auto row = [&](QLabel* l, QProgressBar* g) {
        auto* h = new QHBoxLayout;
        l->setFixedWidth(70);
        h->addWidget(l);
        h->addWidget(g);
        h->addStretch();
        lay->addLayout(h);
    };
    row(Label2, FlatGauge2);
    row(Label1, FlatGauge1);
    Fm_ProjTransProgress = this;
}

TFm_ProjTransProgress::~TFm_ProjTransProgress() {
    if (Fm_ProjTransProgress == this) Fm_ProjTransProgress = nullptr;
    if (isVisible()) ProgressShowing = false;
}

void TFm_ProjTransProgress::Paint() {
    FlatGauge1->setValue(gauges_.TotalPercent());
    FlatGauge2->setValue(gauges_.StepPercent());
    PumpWithInputHeld();
}

void TFm_ProjTransProgress::ResetTotal() {
    gauges_.ResetTotal();
    Paint();
}
void TFm_ProjTransProgress::ResetStep() {
    gauges_.ResetStep();
    Paint();
}
void TFm_ProjTransProgress::SetTotal(int size) {
    gauges_.SetTotal(size);
    Paint();
}
void TFm_ProjTransProgress::SetStep(int size) {
    gauges_.SetStep(size);
    Paint();
}
void TFm_ProjTransProgress::Advance(int n, const std::string& textCp949) {
    gauges_.Advance(n);
    Label3->setText(QStringFromCp949(ProgressLabelText(textCp949)));
    Paint();
}
void TFm_ProjTransProgress::CompleteStep() {
    gauges_.CompleteStep();
    Paint();
}
void TFm_ProjTransProgress::Finish() {
    gauges_.Finish();
    Paint();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 200) {
        PumpWithInputHeld();
        QThread::msleep(10);
    }
    close();
}

void TFm_ProjTransProgress::showEvent(QShowEvent* e) {
    ProgressShowing = true;
    QDialog::showEvent(e);
}
void TFm_ProjTransProgress::hideEvent(QHideEvent* e) {
    ProgressShowing = false;
    QDialog::hideEvent(e);
}
void TFm_ProjTransProgress::closeEvent(QCloseEvent* e) {
    ProgressShowing = false;
    QDialog::closeEvent(e);
}

// ---- the confirmation ----

TFM_ProjectTran::TFM_ProjectTran(QWidget* parent) : QDialog(parent) {
    CentreOnScreenWhenShown(this);
    setWindowTitle(u"프로젝트 변환"_qs);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setFont(QFont(u"굴림체"_qs, 9));
    setFixedSize(472, 178);
    auto* lay = new QVBoxLayout(this);
    for (const QString& line : {u"선택하신 프로젝트는 4.1 버전에서 작성된 프로젝트 입니다."_qs,
                                u"새로운 버전으로 변환하지 않으면 사용이 불가능하며"_qs,
                                u"새 버전으로 작성된 프로젝트는 기존 버전 프로그램에서 사용이 "
                                u"불가능 합니다."_qs,
                                u"선택하신 프로젝트를 변환하시겠습니까?"_qs})
        lay->addWidget(new QLabel(line, this));
    CheckBox1 = new QCheckBox(u"VYN 코드에 시설자재코드 추가"_qs, this);
    CheckBox1->setStyleSheet(u"color: blue;"_qs);
    CheckBox1->setChecked(false);
    lay->addWidget(CheckBox1);
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    lay->addWidget(bevel);
    BitBtn1 = new QPushButton(u" OK"_qs, this);
    BitBtn1->setDefault(true);
    auto* h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(BitBtn1);
    h->addStretch();
    lay->addLayout(h);
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(okResult_); });
    // Enter in the check box moves on to OK.
    InstallMoveKeys(this, {CheckBox1});
}

void TFM_ProjectTran::CheckBox1Click() {
    okResult_ = CheckBox1->isChecked() ? 8 : 1;
}

void TFM_ProjectTran::reject() {
    done(2);
}

int AskProjectTran(QWidget* parent) {
    TFM_ProjectTran dlg(parent);
    const int r = dlg.exec();
    return r == 1 || r == 8 ? r : 2;
}

bool ConvertWithProgress(fs::path& folder, bool addFacilityCodes) {
    TFm_ProjTransProgress win;
    const std::string ini = FindFileNoCase(folder.string(), "PROJINFO.INI");
    if (!ini.empty()) {
        TIniFile file(ini);
        const std::string code = file.ReadString("PROJINFO", "X_CODE", "");
        if (!Trim(code).empty())
            win.setWindowTitle(u"프로젝트 변환 진행과정 - ["_qs + QStringFromCp949(Trim(code)) +
                               u"]"_qs);
    }
    win.show();
    ConvertProjectOptions o;
    o.addFacilityCodes = addFacilityCodes;
    o.progress = &win;
    o.showErrorFile = [](const fs::path& file) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    };
    const bool ok = ConvertProject(folder, o);
    win.close();
    return ok;
}

void InstallProjectConversion() {
    SetOlderProjectHandler([](const std::string&, std::string& folder) {
        const int choice = AskProjectTran();
        if (choice != 1 && choice != 8) return false;
        fs::path f = folder;
        if (!ConvertWithProgress(f, choice == 8)) return false;
        folder = f.string();
        return true;
    });
    TProjectRunPort run = CurrentProjectRunPort();
    run.confirm41 = [] { return AskProjectTran(); };
    run.convert41 = [](int choice, const std::string&, fs::path& folder) {
        return ConvertWithProgress(folder, choice == 8);
    };
    run.convertOld = [](const std::string& version, const std::string& code,
                        const fs::path& folder) {
        OldConvertOptions o;
        o.showProgress = true;
        return ConvertOldProject(version, code, folder, o);
    };
    SetProjectRunPort(std::move(run));
    // The manager's check hands older data to the same conversions, and the
    // old equipment merge moves variables as the conversion does.
    ProjectConversionPort check;
    check.convertProject = [](const std::string&, const std::string& folder) {
        const int choice = AskProjectTran();
        if (choice != 1 && choice != 8) return;
        fs::path f = folder;
        ConvertWithProgress(f, choice == 8);
    };
    check.convertOldProject = [](const std::string& version, const std::string& code,
                                 const std::string& folder) {
        OldConvertOptions o;
        o.showProgress = true;
        return ConvertOldProject(version, code, folder, o);
    };
    SetProjectConversionPort(std::move(check));
    SetMoveJungVarsToSanVar([](TProjInfo& project, bool equipment) {
        // A refusal fails the merge, which tells it with the file.
        if (std::string fault = MoveJungVarsToSanVar(project, equipment, false); !fault.empty())
            throw std::runtime_error(fault);
    });
    // The start-up upgrades of system tables show the same window.
    SetTransferProgressMaker([]() -> std::unique_ptr<TransferProgress> {
        auto win = std::make_unique<TFm_ProjTransProgress>();
        win->show();
        return win;
    });
    InstallProjectImports();
}

} // namespace vyn
