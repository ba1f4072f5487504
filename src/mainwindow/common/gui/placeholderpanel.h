#pragma once
// The panel a kind shows until its library provides the real one: the work
// grid of the kind's layout under the notice "준비 중인 작업화면입니다.".
// Every operation does nothing and no event is raised.

#include <QWidget>

#include "mainwindow/common/workpanel.h"

class QLabel;

namespace vyn {

class TPlaceholderPanel : public QWidget, public TWorkPanel {
    Q_OBJECT
public:
    TPlaceholderPanel(PanelKind kind, QWidget* parent = nullptr);

    QWidget* Widget() override { return this; }
    TVynGrid* XGrid() override { return grid_; }

private:
    TVynGrid* grid_;
    QLabel* notice_;
};

} // namespace vyn
