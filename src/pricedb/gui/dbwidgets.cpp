#include "pricedb/gui/dbwidgets.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>

#include "core/vyntable.h"
#include "platform/gui/qtext.h"

namespace vyn {

QToolButton* AddToolButton(QToolBar* bar, const QString& text) {
    auto* b = new QToolButton(bar);
    b->setText(text);
    b->setToolTip(text);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    bar->addWidget(b);
    return b;
}

void SetToolVisible(QToolButton* button, bool visible) {
    auto* bar = qobject_cast<QToolBar*>(button->parentWidget());
    if (!bar) return button->setVisible(visible);
    for (QAction* a : bar->actions())
        if (bar->widgetForAction(a) == button) a->setVisible(visible);
}

QString Q(const std::string& cp949) {
    return QStringFromCp949(cp949);
}
std::string S(const QString& text) {
    return Cp949FromQString(text);
}

QLabel* SunkenPanel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

QWidget* ChooseStrip(QDialog* dialog, QPushButton*& ok) {
    auto* strip = new QWidget(dialog);
    ok = new QPushButton(u"선택"_qs, strip);
    auto* cancel = new QPushButton(u"취소"_qs, strip);
    auto* row = new QHBoxLayout(strip);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return strip;
}

bool CellEditing(const QWidget* view) {
    QWidget* f = QApplication::focusWidget();
    return f && f != view && view->isAncestorOf(f);
}

TTableGrid::TTableGrid(QWidget* parent, TVynTable& table, const std::vector<TListColumn>& columns,
                       bool editable)
    : grid_(new TVQ_DBGrid(parent)), table_(table), columns_(columns) {
    grid_->SetOptions(editable ? DefaultDBGridOptions : ListDBGridOptions);
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    Rebind();
}

void TTableGrid::Rebind() {
    std::unique_ptr<TVynTableSource> old = std::move(source_);
    if (!table_.Active()) {
        grid_->SetDataSource(nullptr);
        return;
    }
    source_ = std::make_unique<TVynTableSource>(table_);
    grid_->SetDataSource(source_.get());
    std::vector<TVqDBColumn> cols;
    for (const TListColumn& c : columns_) {
        int field = table_.Data().FieldIndex(c.field);
        if (field < 0) continue;
        cols.push_back({field, c.title, c.width > 0 ? c.width : 80});
    }
    grid_->SetColumns(cols);
}

void TTableGrid::Reload() {
    if (source_) source_->Refresh();
    grid_->Reload();
}

} // namespace vyn
