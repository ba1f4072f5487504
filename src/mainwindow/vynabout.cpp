/*
 * Builds a modal box with the program name, the build number and the Qt version in use.
 * ShowAboutBox creates the dialog on the stack and blocks in exec until either button accepts it.
 * The version text is completed in showEvent, after the constructor has laid everything out.
 */
#include "mainwindow/vynabout.h"

#include "core/gui/uihelpers.h"
#include "platform/gui/screenplace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef VYN_BUILD_NUMBER
// Fallback for a build that passes no number. The macro must be a string literal, because
// VynBuildNumber returns it as a pointer that has to outlive the call.
#define VYN_BUILD_NUMBER "0"
#endif

namespace vyn {

const char* VynBuildNumber() {
    return VYN_BUILD_NUMBER;
}

TFM_VynAbout::TFM_VynAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Vyn에 관하여.."));
    setWindowFlags(Qt::Dialog | Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    VersionLabel = new QLabel(QStringLiteral("VYN/"), this);
    VersionLabel->setFont(GulimFont(20, true));
    BuildLabel =
        new QLabel(QStringLiteral("Build No: ") + QString::fromLatin1(VynBuildNumber()), this);
    auto* what = new QLabel(QStringLiteral("건설공사 내역·원가계산 프로그램"), this);
    auto* platform = new QLabel(QStringLiteral("Linux판 (Qt ") + QString::fromLatin1(qVersion()) +
                                    QStringLiteral(")"),
                                this);
    OKButton = new QPushButton(QStringLiteral("확인"), this);
    BitBtn1 = new QPushButton(QStringLiteral("확  인"), this);
    OKButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(VersionLabel);
    layout->addWidget(what);
    layout->addWidget(platform);
    layout->addWidget(BuildLabel);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Ties the window to the layout's size hint: the user can't resize it, and it grows when
    // showEvent sets a longer version text.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    CentreOnScreenWhenShown(this);
}

void TFM_VynAbout::showEvent(QShowEvent* event) {
    VersionLabel->setText(QStringLiteral("VYN/4.3"));
    QDialog::showEvent(event);
}

void ShowAboutBox(QWidget* parent) {
    TFM_VynAbout dlg(parent);
    dlg.exec();
}

} // namespace vyn
