#include "mainwindow/common/gui/placeholderpanel.h"

#include <QLabel>
#include <QVBoxLayout>

#include "controls/workgrid.h"

namespace vyn {

TPlaceholderPanel::TPlaceholderPanel(PanelKind kind, QWidget* parent)
    : QWidget(parent), TWorkPanel(kind), grid_(new TVynGrid(this)),
      notice_(new QLabel(QStringLiteral(u"준비 중인 작업화면입니다."), this)) {
    setObjectName(QString::fromLatin1(PanelKindTag(kind)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setMargin(4);
    layout->addWidget(notice_);
    // The stretch factor of 1 gives the grid the height that the notice does not need.
    layout->addWidget(grid_, 1);
    grid_->SetKind(PanelGridKind(kind));
}

} // namespace vyn
