#pragma once
#include <QMainWindow>

namespace vyn {

// The program's one main window. Menus, tool strip, work windows and project
// buttons arrive with the main-window work; for now it is the empty frame.
class TFM_WrkMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFM_WrkMain(QWidget* parent = nullptr);
};

} // namespace vyn
