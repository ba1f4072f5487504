/*
 * Shows a record source in a Qt table view, with a model between them that keeps row texts as they
 * are asked for. Painting asks the model for data; on a cache miss it reads the row from the
 * source, converts it from CP949 and picks the column's field. Row changes go the other way:
 * currentChanged moves the source's record, while SyncToSource brings the grid to that record with
 * syncing_ set, so the move is not sent back. After the table changes elsewhere Reload is needed,
 * because the row count and kept texts are reused until then.
 */
#include "controls/dbgrid.h"

#include "controls/colors.h"
#include "controls/fonts.h"
#include "controls/gridtext.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <climits>

namespace vyn {

namespace {
// Limit on the rows kept by the model. On reaching it, Row drops them all instead of tracking
// which is oldest.
constexpr size_t kKeptRows = 512;

// Draws a cell's text straight onto the grid: one line, clipped, no
// eliding and no style round trip, so a page paints quickly.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& opt,
               const QModelIndex& index) const override {
        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette::ColorGroup cg =
            (opt.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
        // Unselected cells are not filled, so the background already painted by the view shows
        // through.
        if (selected) p->fillRect(opt.rect, opt.palette.brush(cg, QPalette::Highlight));
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            p->setPen(opt.palette.color(cg, selected ? QPalette::HighlightedText : QPalette::Text));
            p->save();
            // IntersectClip narrows the clip the view has set instead of replacing it, and the
            // surrounding save and restore keep it from reaching the next cell.
            p->setClipRect(opt.rect.adjusted(0, 0, -1, 0), Qt::IntersectClip);
            GridDrawText(*p, opt.rect, text);
            p->restore();
        }
        if ((opt.state & QStyle::State_HasFocus) && !selected) {
            p->setPen(QPen(opt.palette.color(cg, QPalette::Text), 1, Qt::DotLine));
            // The outline of drawRect reaches one pixel past the given width and height, so the
            // rectangle is shrunk by one to stay inside the cell.
            p->drawRect(opt.rect.adjusted(0, 0, -1, -1));
        }
    }
};
// Titles and indicator drawn like the fixed cells of the other grids: button
// face, raised edge, one line of text.
class FlatHeader : public QHeaderView {
public:
    FlatHeader(Qt::Orientation o, QWidget* parent) : QHeaderView(o, parent) {}

protected:
    // Paints the whole section without calling the base class, so base decorations such as a sort
    // arrow do not appear. The shadow lines come after the highlight lines and therefore own the
    // two corners they share.
    void paintSection(QPainter* p, const QRect& rect, int logical) const override {
        if (!rect.isValid()) return;
        const QVariant back =
            model() ? model()->headerData(logical, orientation(), Qt::BackgroundRole) : QVariant();
        p->fillRect(rect, back.isValid() ? back.value<QColor>() : VynColor(clBtnFace));
        p->setPen(VynColor(clBtnHighlight));
        p->drawLine(rect.topLeft(), rect.topRight());
        p->drawLine(rect.topLeft(), rect.bottomLeft());
        p->setPen(VynColor(clBtnShadow));
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
        p->drawLine(rect.topRight(), rect.bottomRight());
        const QString text =
            model() ? model()->headerData(logical, orientation()).toString() : QString();
        if (text.isEmpty()) return;
        p->setPen(VynColor(clWindowText));
        p->drawText(rect.adjusted(1, 0, -1, 0), Qt::AlignCenter, text);
    }
};

} // namespace

// ---------------------------------------------------------------- model

TVqRecordModel::TVqRecordModel(QObject* parent) : QAbstractTableModel(parent) {}

// The source is borrowed: the model never deletes it, so it must outlive its use here. Columns set
// earlier are kept, and a list is built from the fields only when there is none. Qt numbers rows
// with int, so the count is clamped: a negative one becomes 0 and one above INT_MAX stops there.
void TVqRecordModel::SetSource(TVqRecordSource* source) {
    beginResetModel();
    source_ = source;
    cache_.clear();
    rows_ = source ? int(std::clamp<int64_t>(source->RecordCount(), 0, INT_MAX)) : 0;
    if (columns_.empty() && source) {
        for (int f = 0; f < source->FieldCount(); ++f)
            columns_.push_back({f, GridFromCp949(source->FieldName(f)), 64});
    }
    endResetModel();
}

// The cache survives a change of columns because each kept row holds the texts of all fields the
// source returned, not just those shown.
void TVqRecordModel::SetColumns(std::vector<TVqDBColumn> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    if (columns_.empty() && source_) {
        for (int f = 0; f < source_->FieldCount(); ++f)
            columns_.push_back({f, GridFromCp949(source_->FieldName(f)), 64});
    }
    endResetModel();
}

// Emits no signal: the header already has this width when sectionResized brings it here, and the
// stored copy is what the grid reapplies after a reset.
void TVqRecordModel::SetColumnWidth(int column, int width) {
    if (column >= 0 && column < int(columns_.size())) columns_[column].Width = width;
}

void TVqRecordModel::SetTitleColor(int column, const QColor& color) {
    if (column < 0 || column >= int(columns_.size())) return;
    columns_[size_t(column)].TitleColor = color;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void TVqRecordModel::Reload() {
    beginResetModel();
    cache_.clear();
    rows_ = source_ ? int(std::clamp<int64_t>(source_->RecordCount(), 0, INT_MAX)) : 0;
    endResetModel();
}

// The kept row must go before dataChanged is emitted, since views answer the signal by asking for
// the texts again.
void TVqRecordModel::RefreshRow(int row) {
    cache_.erase(row);
    if (row >= 0 && row < rows_ && !columns_.empty())
        emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
}

// Two header cells change, the one losing the arrow and the one gaining it. The mark is stored
// even while the indicator is hidden, so it is right when the indicator is shown again.
void TVqRecordModel::SetCurrentMark(int row) {
    const int old = currentMark_;
    currentMark_ = row;
    if (!indicator_) return;
    if (old >= 0 && old < rows_) emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < rows_) emit headerDataChanged(Qt::Vertical, row, row);
}

int TVqRecordModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TVqRecordModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

// Returns the kept texts of a row, reading them on first use, or null without a source. A failed
// read is kept as an empty row, which data shows as blank cells and which is not read again until
// the row is refreshed or the cache cleared. The pointer is valid only until that entry is
// dropped, and a later call for another row may do that, so use it at once.
const std::vector<QString>* TVqRecordModel::Row(int row) const {
    auto it = cache_.find(row);
    if (it != cache_.end()) return &it->second;
    if (!source_) return nullptr;
    if (cache_.size() >= kKeptRows) cache_.clear();
    scratch_.clear();
    std::vector<QString> texts;
    if (source_->ReadRow(row, scratch_)) {
        texts.reserve(scratch_.size());
        for (const std::string& s : scratch_)
            texts.push_back(GridFromCp949(s));
    }
    return &cache_.emplace(row, std::move(texts)).first->second;
}

QVariant TVqRecordModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const int col = index.column();
    if (col < 0 || col >= int(columns_.size())) return {};
    const std::vector<QString>* r = Row(index.row());
    const int f = columns_[col].Field;
    if (!r || f < 0 || f >= int(r->size())) return QString();
    // Only the display text is formatted; the edit role gets the text as read. With Decimals 3,
    // "1234567.5" becomes "1,234,567.500" and is then cut to "1,234,567.5". Text that is no
    // number, including an empty cell, is returned unchanged.
    if (role == Qt::DisplayRole && columns_[col].Decimals >= 0) {
        bool ok = false;
        const double v = (*r)[f].toDouble(&ok);
        if (!ok) return (*r)[f];
        QString text = QLocale(QLocale::English).toString(v, 'f', columns_[col].Decimals);
        // Zeros are cut only after a decimal point, otherwise "1,200" would shrink to "1,2". For 5
        // with two decimals, "5.00" loses its zeros and then the bare point.
        if (text.contains(u'.')) {
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(u'.')) text.chop(1);
        }
        return text;
    }
    return (*r)[f];
}

// The cache is not patched with the typed value. After a successful write the row is dropped and
// read again, so the cells show what the source now holds; a refused write leaves the kept texts
// alone.
bool TVqRecordModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!source_ || !index.isValid() || role != Qt::EditRole) return false;
    const int col = index.column();
    if (col < 0 || col >= int(columns_.size())) return false;
    if (!source_->WriteField(index.row(), columns_[col].Field, GridToCp949(value.toString())))
        return false;
    RefreshRow(index.row());
    return true;
}

// A section is a column for the titles and a row for the indicator, whose only text is the arrow
// on the marked row.
QVariant TVqRecordModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role == Qt::BackgroundRole && o == Qt::Horizontal && section >= 0 &&
        section < int(columns_.size()) && columns_[section].TitleColor.isValid())
        return columns_[section].TitleColor;
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal) {
        if (section < 0 || section >= int(columns_.size())) return {};
        return columns_[section].Title;
    }
    return section == currentMark_ ? QStringLiteral(u"\u25B6") : QString();
}

// A cell is editable only if the grid's options, the source and the column all allow it.
Qt::ItemFlags TVqRecordModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const bool column = index.column() >= 0 && index.column() < int(columns_.size()) &&
                        !columns_[size_t(index.column())].ReadOnly;
    if (Editable && source_ && !source_->ReadOnly() && column) f |= Qt::ItemIsEditable;
    return f;
}

// ---------------------------------------------------------------- grid

TVQ_DBGrid::TVQ_DBGrid(QWidget* parent) : QTableView(parent) {
    setFont(VynFixedFont(9));
    setHorizontalHeader(new FlatHeader(Qt::Horizontal, this));
    setVerticalHeader(new FlatHeader(Qt::Vertical, this));
    setModel(&model_);
    // Each width change goes back into the model's column list, from which Reload restores the
    // widths.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) { model_.SetColumnWidth(section, size); });
    setItemDelegate(new CellDelegate(this));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setFixedWidth(12);
    horizontalHeader()->setHighlightSections(false);
    // Header presses go to the header's viewport and not to the grid, so they are caught by
    // eventFilter.
    horizontalHeader()->viewport()->installEventFilter(this);
    verticalHeader()->viewport()->installEventFilter(this);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    ApplyOptions();
}

// Passing the model's own columns back through SetColumns applies their widths to the view,
// including those of a list just built from the fields. The parameter is taken by value, so the
// list is copied before it is replaced.
void TVQ_DBGrid::SetDataSource(TVqRecordSource* source) {
    model_.SetSource(source);
    SetColumns(model_.Columns());
    SyncToSource();
}

void TVQ_DBGrid::SetColumns(std::vector<TVqDBColumn> columns) {
    model_.SetColumns(std::move(columns));
    for (int i = 0; i < int(model_.Columns().size()); ++i)
        setColumnWidth(i, model_.Columns()[i].Width);
    SyncToSource();
}

void TVQ_DBGrid::SetOptions(DBGridOptions o) {
    options_ = o;
    ApplyOptions();
}

void TVQ_DBGrid::ApplyOptions() {
    const DBGridOptions o = options_;
    horizontalHeader()->setVisible(o & dgTitles);
    verticalHeader()->setVisible(o & dgIndicator);
    model_.SetIndicator(o & dgIndicator);
    horizontalHeader()->setSectionResizeMode((o & dgColumnResize) ? QHeaderView::Interactive
                                                                  : QHeaderView::Fixed);
    // Qt has one switch for both directions, so either line option shows all grid lines.
    setShowGrid(o & (dgColLines | dgRowLines));
    setTabKeyNavigation(o & dgTabs);
    setSelectionBehavior((o & dgRowSelect) ? SelectRows : SelectItems);
    setSelectionMode((o & dgMultiSelect) ? ExtendedSelection : SingleSelection);
    // Row selection overrides dgEditing. The model flag and the edit triggers are set together so
    // that both agree.
    const bool editing = (o & dgEditing) && !(o & dgRowSelect);
    model_.Editable = editing;
    setEditTriggers(editing ? (DoubleClicked | EditKeyPressed | AnyKeyPressed | SelectedClicked)
                            : NoEditTriggers);
    // Without dgAlwaysShowSelection, the selection takes the ordinary cell colours while the
    // window is inactive and so seems to vanish. Both branches copy from colours this method does
    // not change, so the option can be switched back and forth.
    QPalette pal = palette();
    if (o & dgAlwaysShowSelection) {
        pal.setColor(QPalette::Inactive, QPalette::Highlight,
                     pal.color(QPalette::Active, QPalette::Highlight));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     pal.color(QPalette::Active, QPalette::HighlightedText));
    } else {
        pal.setColor(QPalette::Inactive, QPalette::Highlight,
                     pal.color(QPalette::Inactive, QPalette::Base));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     pal.color(QPalette::Inactive, QPalette::Text));
    }
    setPalette(pal);
}

// The reset clears the current index, so the column is saved first. SyncToSource then lands on
// column 0 and the last step returns to the saved column; the row is the same there, so the source
// is not moved again.
void TVQ_DBGrid::Reload() {
    const int col = std::max(0, currentIndex().column());
    model_.Reload();
    for (int i = 0; i < int(model_.Columns().size()); ++i)
        setColumnWidth(i, model_.Columns()[i].Width);
    SyncToSource();
    if (currentIndex().isValid() && currentIndex().column() != col && col < model_.columnCount())
        setCurrentIndex(model_.index(currentIndex().row(), col));
}

void TVQ_DBGrid::SyncToSource() {
    TVqRecordSource* s = model_.Source();
    if (!s || model_.rowCount() == 0 || model_.columnCount() == 0) return;
    int64_t row = s->CurrentRow();
    if (row < 0 || row >= model_.rowCount()) return;
    // setCurrentIndex calls currentChanged before it returns; the flag keeps that call from
    // sending the source to the row it is already on.
    syncing_ = true;
    const int col = std::max(0, currentIndex().column());
    setCurrentIndex(model_.index(int(row), col));
    syncing_ = false;
    // Needed when the index did not change, because currentChanged is not called then.
    model_.SetCurrentMark(int(row));
}

void TVQ_DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (!current.isValid()) return;
    // Moving between columns of one row leaves the source alone. An invalid previous index has row
    // -1, so the first cell chosen after a reset counts as a new row.
    if (!syncing_ && model_.Source() && current.row() != previous.row())
        model_.Source()->GoToRow(current.row());
    model_.SetCurrentMark(current.row());
}

// Coordinates are given relative to the whole grid, whichever child was pressed: with a viewport
// starting at 13, 20, a press at 5, 5 is reported as 18, 25.
void TVQ_DBGrid::FireMouseDown(QWidget* from, QMouseEvent* e) {
    if (!OnMouseDown) return;
    const QPoint p = from->mapTo(this, e->position().toPoint());
    OnMouseDown(this, e->button(), e->modifiers(), p.x(), p.y());
}

// The base class goes first because it changes the current cell, which moves the source through
// currentChanged before the handler runs.
void TVQ_DBGrid::mousePressEvent(QMouseEvent* e) {
    QTableView::mousePressEvent(e);
    FireMouseDown(viewport(), e);
}

// Qt sends a normal press before the double-click event, so a double click fires OnMouseDown
// twice, the second time after OnDblClick.
void TVQ_DBGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    QTableView::mouseDoubleClickEvent(e);
    if (OnDblClick) OnDblClick(this);
    FireMouseDown(viewport(), e);
}

bool TVQ_DBGrid::eventFilter(QObject* watched, QEvent* e) {
    // Presses on the titles and the indicator: the header handles them
    // first (sorting, sizing), then OnMouseDown fires.
    if (!forwarding_ &&
        (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) &&
        (watched == horizontalHeader()->viewport() || watched == verticalHeader()->viewport())) {
        auto* w = static_cast<QWidget*>(watched);
        forwarding_ = true;
        // Sending the event again runs this filter a second time; forwarding_ lets that pass
        // through to the header. Returning true afterwards stops the original delivery, so the
        // header handles the press once.
        QCoreApplication::sendEvent(watched, e);
        forwarding_ = false;
        FireMouseDown(w, static_cast<QMouseEvent*>(e));
        return true;
    }
    return QTableView::eventFilter(watched, e);
}

} // namespace vyn
