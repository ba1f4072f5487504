#pragma once
// The about box of the help menu.

#include <QDialog>

class QLabel;
class QPushButton;

namespace vyn {

// The build number the about box shows (set by the build).
const char* VynBuildNumber();

class TFM_VynAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFM_VynAbout(QWidget* parent = nullptr);

    QLabel* VersionLabel;
    QLabel* BuildLabel;
    QPushButton* OKButton; // "확인"
    QPushButton* BitBtn1;  // "확  인"

protected:
    void showEvent(QShowEvent* event) override;
};

void ShowAboutBox(QWidget* parent);

} // namespace vyn
