#pragma once
#include <QMainWindow>

namespace vyn {

// The program's one main window. Showing it the first time opens the system
// environment (system tables, user settings, the remembered projects);
// closing it frees the project slots and the system tables. Menus, tool
// strip, work windows and project buttons arrive with the main-window work.
class TFM_WrkMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFM_WrkMain(QWidget* parent = nullptr);

    // False after the start-up failed (the window then closes itself).
    bool EnvironmentOpen() const { return environmentOpen_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool shownOnce_ = false;
    bool environmentOpen_ = false;
};

} // namespace vyn
