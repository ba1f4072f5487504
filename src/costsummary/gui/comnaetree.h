#pragma once
// The grid panel over a Kind 11 bill tree (TComNaeModel) that the bill
// browser and the rate window share: the model, its grid and the tree
// commands, each followed by the panel's own AfterMove.

#include <QWidget>

#include "costsummary/jibmodel.h"

class QMouseEvent;

namespace vyn {

class TVynGrid;

class TComNaeTreePanel : public QWidget {
public:
    // rows: data rows of the grid.
    explicit TComNaeTreePanel(QWidget* parent, int rows = 18) : QWidget(parent), model_(rows) {}

    TVynGrid* XGrid() const { return grid_; }
    TComNaeModel& Model() { return model_; }

    void CollapseItem();
    void ExpandItem();
    void CollapseAll();
    void ExpandAll();
    void RefreshRows();
    // The grid's row, within the rows the window holds.
    int CurrentRow() const;

protected:
    // Shows the model's rows (pushed again when moved) and its cursor.
    virtual void AfterMove(bool moved) = 0;
    // The window row whose cell in the mark column (the tree's + and -) the
    // mouse is over; 0 when it is over none.
    int MarkRowAt(const QMouseEvent* m, int markCol) const;
    // The pointing hand over the mark of a list row, the arrow elsewhere.
    void ShowMarkCursor(const QMouseEvent* m, int markCol);

    TComNaeModel model_;
    TVynGrid* grid_ = nullptr;
};

} // namespace vyn
