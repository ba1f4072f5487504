#include "panellayer/gui/placeholderpanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/workgrid.h"
#include "core/projinfo.h"
#include "core/projservices.h"

namespace vyn {

TPlaceholderPanel::TPlaceholderPanel(PanelKind kind, QWidget* parent)
    : QWidget(parent), TWorkPanel(kind), grid_(new TVynGrid(this)),
      notice_(new QLabel(QStringLiteral(u"준비 중인 작업화면입니다."), this)) {
    setObjectName(QString::fromLatin1(PanelKindTag(kind)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The head line: the notice, the second-window requests and the close
    // button, which raise the panel events every panel has.
    auto* head = new QWidget(this);
    auto* line = new QHBoxLayout(head);
    line->setContentsMargins(4, 0, 0, 0);
    line->setSpacing(1);
    line->addWidget(notice_, 1);
    const std::pair<const char*, const char16_t*> windows[] = {
        {"TR", u"오른쪽 창"}, {"BR", u"오른쪽 아래 창"}, {"TL", u"위 창"}, {"BL", u"아래 창"}};
    for (const auto& [dir, caption] : windows) {
        auto* b = new QToolButton(head);
        b->setText(QString::fromUtf16(caption));
        b->setAutoRaise(true);
        // The click comes long after this loop, so the lambda keeps its own copy of the direction.
        // With no current project the event carries 0 in place of the project number.
        connect(b, &QToolButton::clicked, this, [this, d = std::string(dir)] {
            const TProjInfo* p = XA_Vyn();
            Fire(OnScreenSet, p ? FindOpenProject(p->Code) : 0, d);
        });
        line->addWidget(b);
    }
    exit_ = new QToolButton(head);
    exit_->setObjectName(QStringLiteral("XBbt_Exit"));
    exit_->setText(QStringLiteral(u"닫기"));
    exit_->setAutoRaise(true);
    connect(exit_, &QToolButton::clicked, this, [this] { Fire(OnExitClick, this); });
    line->addWidget(exit_);
    layout->addWidget(head);
    layout->addWidget(grid_, 1);
    grid_->SetKind(PanelGridKind(kind));
}

} // namespace vyn
