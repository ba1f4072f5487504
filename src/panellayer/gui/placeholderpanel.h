#pragma once
// The panel a kind shows until its library provides the real one: the work
// grid of the kind's layout under the notice "준비 중인 작업화면입니다.".
// Every operation does nothing; its head line asks for a second window
// (OnScreenSet) and closes the window (OnExitClick, its XBbt_Exit).

#include <QWidget>

#include "panellayer/workpanel.h"

class QLabel;
class QToolButton;

namespace vyn {

class TPlaceholderPanel : public QWidget, public TWorkPanel {
    Q_OBJECT
public:
    TPlaceholderPanel(PanelKind kind, QWidget* parent = nullptr);

    QWidget* Widget() override { return this; }
    TVynGrid* XGrid() override { return grid_; }
    QToolButton* XBbt_Exit() const { return exit_; }

private:
    TVynGrid* grid_;
    QLabel* notice_;
    QToolButton* exit_ = nullptr;
};

} // namespace vyn
