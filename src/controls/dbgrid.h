#pragma once
// TVQ_DBGrid: a grid over the rows of a table. Only the rows on screen are
// read, so a table of any size scrolls at once; the table's current record
// follows the grid's current row. OnMouseDown fires after the grid has
// handled every press (data cells, titles, column borders), so a handler
// that reads the current record sees the clicked row.

#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vyn {

// The rows a data-aware grid shows. Rows are numbered from 0 in the order
// the table is currently seen (index order, filter); texts are CP949.
class TVqRecordSource {
public:
    virtual ~TVqRecordSource() = default;
    virtual int FieldCount() const = 0;
    virtual std::string FieldName(int field) const = 0;
    // Number of rows as currently seen.
    virtual int64_t RecordCount() const = 0;
    // The display texts of every field of one row; false when the row is gone.
    virtual bool ReadRow(int64_t row, std::vector<std::string>& fields) = 0;
    // The current row (-1 when there is none) and moving it.
    virtual int64_t CurrentRow() const = 0;
    virtual void GoToRow(int64_t row) = 0;
    // Writes one field of a row; false when the table refuses it.
    virtual bool WriteField(int64_t row, int field, const std::string& value) = 0;
    virtual bool ReadOnly() const { return false; }
};

struct TVqDBColumn {
    int Field = 0;
    QString Title;
    int Width = 64;
    bool ReadOnly = false; // never edited, whatever the grid's options
    QColor TitleColor{};   // background of the title; invalid: the button face
    // A number shown with thousands separators and at most this many
    // decimals ("###,###.###" for 3); -1 shows the text as read. Editing
    // always takes the plain number.
    int Decimals = -1;
};

enum DBGridOption : unsigned {
    dgEditing = 1u << 0,
    dgAlwaysShowEditor = 1u << 1,
    dgTitles = 1u << 2,
    dgIndicator = 1u << 3,
    dgColumnResize = 1u << 4,
    dgColLines = 1u << 5,
    dgRowLines = 1u << 6,
    dgTabs = 1u << 7,
    dgRowSelect = 1u << 8,
    dgAlwaysShowSelection = 1u << 9,
    dgConfirmDelete = 1u << 10,
    dgCancelOnExit = 1u << 11,
    dgMultiSelect = 1u << 12,
};
using DBGridOptions = unsigned;
constexpr DBGridOptions DefaultDBGridOptions = dgEditing | dgTitles | dgIndicator | dgColumnResize |
                                               dgColLines | dgRowLines | dgTabs | dgConfirmDelete |
                                               dgCancelOnExit;
// What the list windows set.
constexpr DBGridOptions ListDBGridOptions =
    dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgRowSelect |
    dgAlwaysShowSelection | dgConfirmDelete | dgCancelOnExit;

// The Qt model over a record source; keeps the texts of recently shown rows.
class TVqRecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TVqRecordModel(QObject* parent = nullptr);
    void SetSource(TVqRecordSource* source);
    TVqRecordSource* Source() const { return source_; }
    void SetColumns(std::vector<TVqDBColumn> columns);
    const std::vector<TVqDBColumn>& Columns() const { return columns_; }
    // Keeps a width the user gave a column.
    void SetColumnWidth(int column, int width);
    // Repaints a column's title on another background (invalid: the button face).
    void SetTitleColor(int column, const QColor& color);
    void SetIndicator(bool on) { indicator_ = on; }
    // Re-reads the row count and forgets the kept rows.
    void Reload();
    // Forgets one kept row and repaints it.
    void RefreshRow(int row);
    void SetCurrentMark(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool Editable = true;

private:
    const std::vector<QString>* Row(int row) const;

    TVqRecordSource* source_ = nullptr;
    std::vector<TVqDBColumn> columns_;
    int rows_ = 0;
    int currentMark_ = -1;
    bool indicator_ = true;
    mutable std::unordered_map<int, std::vector<QString>> cache_;
    mutable std::vector<std::string> scratch_;
};

class TVQ_DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TVQ_DBGrid(QWidget* parent = nullptr);

    std::function<void(TVQ_DBGrid*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)>
        OnMouseDown;
    std::function<void(TVQ_DBGrid*)> OnDblClick;

    void SetDataSource(TVqRecordSource* source);
    TVqRecordSource* DataSource() const { return model_.Source(); }
    // Columns shown; empty: every field under its name.
    void SetColumns(std::vector<TVqDBColumn> columns);
    const std::vector<TVqDBColumn>& Columns() const { return model_.Columns(); }
    DBGridOptions Options() const { return options_; }
    void SetOptions(DBGridOptions o);
    TVqRecordModel& Model() { return model_; }

    // After the table changed under the grid: row count and texts again.
    void Reload();
    // After the table's current record moved: the grid follows it.
    void SyncToSource();
    int CurrentRow() const { return currentIndex().row(); }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void ApplyOptions();
    void FireMouseDown(QWidget* from, QMouseEvent* e);

    TVqRecordModel model_;
    DBGridOptions options_ = DefaultDBGridOptions;
    bool forwarding_ = false;
    bool syncing_ = false;
};

} // namespace vyn
