/*
 * Shows a project's code table in a chosen order and subset, in a tool window of which one is open
 * at a time. OpenSortView replaces an earlier window, then runs InitSort and FormShow, in that
 * order, before showing the new one. A choice in either combo box goes to view_, and Refill then
 * reloads the grid and sets both boxes from view_; syncing_ keeps those programmatic changes from
 * coming back as user choices. Double-click or Enter on a row runs Jump, which hands the row's
 * code to the error jump handler.
 */
#include "resources/gui/sortwin.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/dbgrid.h"
#include "controls/dbgridtable.h"
#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/utils.h"
#include "platform/cp949.h"
#include "platform/gui/qtext.h"
#include "platform/gui/typeahead.h"

namespace vyn {

namespace {

// The QPointer turns null by itself when the window is destroyed, so a window deleted through its
// close never leaves a stale pointer here.
QPointer<TFm_Sort>& OpenView() {
    static QPointer<TFm_Sort> w;
    return w;
}

// The work table's rows with the sheet number in place of F_TF, which the
// numbered grid shows as its 번호 column.
class NumberedSource : public TVynTableSource {
public:
    // The field positions are looked up once, so the source fits only the table structure it was
    // built on.
    NumberedSource(TVynTable& table, int codeClass) : TVynTableSource(table), class_(codeClass) {
        xbase::Table& t = table.Data();
        tf_ = t.FieldIndex("F_TF");
        no_ = t.FieldIndex("F_TFNO");
        nos_ = t.FieldIndex("F_TFNOS");
    }
    bool ReadOnly() const override { return true; }
    bool ReadRow(int64_t row, std::vector<std::string>& fields) override {
        if (!TVynTableSource::ReadRow(row, fields)) return false;
        // FieldIndex results below zero, or a row with too few fields, leave the row as it was
        // read. The text is built from F_TF's own value together with F_TFNO and F_TFNOS, and
        // replaces F_TF only in the returned fields, not in the table.
        if (tf_ >= 0 && no_ >= 0 && nos_ >= 0 && size_t(std::max({tf_, no_, nos_})) < fields.size())
            fields[size_t(tf_)] = SortNoText(class_, Trim(fields[size_t(tf_)]), fields[size_t(no_)],
                                             fields[size_t(nos_)]);
        return true;
    }
    int NoField() const { return tf_; }

private:
    int class_;
    int tf_ = -1, no_ = -1, nos_ = -1;
};

} // namespace

TFm_Sort::TFm_Sort(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    OpenView() = this;
    C_Cmb_Gubun = new QComboBox;
    C_Cmb_Daesang = new QComboBox;
    SpeedButton5 = new QToolButton;
    SpeedButton5->setText(QString::fromUtf16(u"닫기"));
    SpeedButton5->setCursor(Qt::PointingHandCursor);
    C_Dbg_Sort = new TVQ_DBGrid;
    C_Dbg_IlSort = new TVQ_DBGrid;
    // Both grids are set up alike because the choice between them waits for FormShow, when view_
    // knows whether the list is numbered.
    for (TVQ_DBGrid* g : {C_Dbg_Sort, C_Dbg_IlSort}) {
        g->SetOptions(dgTitles | dgColLines | dgRowLines | dgRowSelect | dgAlwaysShowSelection |
                      dgColumnResize);
        g->installEventFilter(this);
        g->OnDblClick = [this](TVQ_DBGrid*) { Jump(); };
    }
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QString::fromUtf16(u"방법")));
    top->addWidget(C_Cmb_Gubun);
    top->addWidget(new QLabel(QString::fromUtf16(u"대상")));
    top->addWidget(C_Cmb_Daesang);
    top->addStretch();
    top->addWidget(SpeedButton5);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(C_Dbg_Sort);
    main->addWidget(C_Dbg_IlSort);
    resize(440, 420);
    // Enter moves on: from 방법 to 대상, from 대상 to the list.
    C_Cmb_Gubun->installEventFilter(this);
    C_Cmb_Daesang->installEventFilter(this);
    connect(SpeedButton5, &QToolButton::clicked, this, &QDialog::close);
    connect(C_Cmb_Gubun, &QComboBox::currentIndexChanged, this, &TFm_Sort::C_Cmb_GubunChange);
    connect(C_Cmb_Daesang, &QComboBox::currentIndexChanged, this, &TFm_Sort::C_Cmb_DaesangChange);
}

TFm_Sort::~TFm_Sort() {
    // The grids are child widgets and outlive this destructor body, so they let go of the source
    // before it is freed.
    for (TVQ_DBGrid* g : {C_Dbg_Sort, C_Dbg_IlSort})
        g->SetDataSource(nullptr);
    source_.reset();
    // Clears the entry only if it is still this window, so a newer window's registration survives.
    if (OpenView() == this) OpenView() = nullptr;
}

bool TFm_Sort::InitSort(TProjInfo& project, int codeClass) {
    return view_.InitSort(project, codeClass);
}

// Needs a successful InitSort, since captions, orders and subsets come from view_. A false result
// leaves the window without a data source, and OpenSortView then deletes it.
bool TFm_Sort::FormShow() {
    // Clearing a combo box, adding its first item and setting its index can all emit
    // currentIndexChanged; the flag stops the handlers from reordering a table that is not set up
    // yet.
    syncing_ = true;
    C_Cmb_Gubun->clear();
    C_Cmb_Daesang->clear();
    setWindowTitle(QStringFromCp949(view_.Info().caption));
    for (const std::string& s : view_.Info().orders)
        C_Cmb_Gubun->addItem(QStringFromCp949(s));
    for (const std::string& s : view_.Info().subsets)
        C_Cmb_Daesang->addItem(QStringFromCp949(s));
    C_Cmb_Gubun->setCurrentIndex(0);
    C_Cmb_Daesang->setCurrentIndex(0);
    syncing_ = false;
    if (!view_.SetTable()) return false;
    TVynTable& t = view_.Table();
    const bool numbered = view_.Info().numbered;
    TVQ_DBGrid* grid = numbered ? C_Dbg_IlSort : C_Dbg_Sort;
    (numbered ? C_Dbg_Sort : C_Dbg_IlSort)->hide();
    grid->show();
    std::vector<TVqDBColumn> cols;
    const xbase::Table& d = t.Data();
    cols.push_back({d.FieldIndex("F_CODE"), QString::fromUtf16(u"코드"), 90});
    if (numbered) {
        auto src = std::make_unique<NumberedSource>(t, view_.CodeClass());
        // NoField is read before the move below, after which src is empty. The column shows the
        // F_TF field, whose content NumberedSource has replaced.
        cols.push_back({src->NoField(), QString::fromUtf16(u"번호"), 60});
        source_ = std::move(src);
    } else {
        source_ = std::make_unique<TVynTableSource>(t);
    }
    cols.push_back({d.FieldIndex("F_DES"), QString::fromUtf16(u"명칭"), 140});
    cols.push_back({d.FieldIndex("F_SIZE"), QString::fromUtf16(u"규격"), 113});
    grid->SetDataSource(source_.get());
    grid->SetColumns(cols);
    Refill();
    grid->setFocus();
    return true;
}

// Decides by the view's kind and not by widget visibility, so it also holds before the window is
// shown.
TVQ_DBGrid* TFm_Sort::VisibleGrid() const {
    return view_.Info().numbered ? C_Dbg_IlSort : C_Dbg_Sort;
}

void TFm_Sort::Refill() {
    // The source is refreshed before the grid reloads, so that the grid reads rows in the new
    // order or subset.
    if (source_) source_->Refresh();
    VisibleGrid()->Reload();
    syncing_ = true;
    // The boxes take their indexes from view_ rather than from the user's click, so they show what
    // the view really holds.
    C_Cmb_Gubun->setCurrentIndex(view_.Order());
    C_Cmb_Daesang->setCurrentIndex(view_.Subset());
    syncing_ = false;
    VisibleGrid()->setFocus();
}

void TFm_Sort::C_Cmb_GubunChange(int item) {
    // An index of -1 means the box has no current item, and without an active table there is
    // nothing to sort.
    if (syncing_ || item < 0 || !view_.Table().Active()) return;
    view_.SelectOrder(item);
    Refill();
}

void TFm_Sort::C_Cmb_DaesangChange(int item) {
    if (syncing_ || item < 0 || !view_.Table().Active()) return;
    view_.SelectSubset(item);
    Refill();
}

void TFm_Sort::Jump() {
    TVQ_DBGrid* grid = VisibleGrid();
    if (!source_ || grid->CurrentRow() < 0) return;
    // CurrentCode reads the table's current record, so the table must first be moved to the grid's
    // row.
    source_->GoToRow(grid->CurrentRow());
    const std::string code = view_.CurrentCode();
    if (code.empty()) return;
    // The handler may be unset, in which case the jump does nothing. The code is brought to
    // CodeWidth before it is passed on.
    if (const ErrorJump& jump = ErrorJumpHandler())
        jump(view_.CodeClass(), FitBytes(code, CodeWidth));
}

bool TFm_Sort::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == C_Cmb_Gubun || watched == C_Cmb_Daesang) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == C_Cmb_Gubun)
                C_Cmb_Daesang->setFocus(Qt::TabFocusReason);
            else
                VisibleGrid()->setFocus(Qt::TabFocusReason);
            // Returning true keeps Enter from travelling on to the dialog's own key handling.
            return true;
        }
    }
    if ((watched == C_Dbg_Sort || watched == C_Dbg_IlSort) && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            Jump();
            return true;
        }
        if (k->key() == Qt::Key_Escape ||
            (k->key() == Qt::Key_X && (k->modifiers() & Qt::AltModifier))) {
            // With WA_DeleteOnClose Qt defers the deletion to the event loop, so the filter can
            // still return normally after closing.
            close();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TFm_Sort* OpenSortView(TProjInfo& project, int codeClass, QWidget* parent) {
    if (TFm_Sort* old = OpenView()) {
        old->close();
        // close() alone would leave the old window alive until the event loop runs; deleting it
        // here frees its table source and clears OpenView before the new window is built.
        delete old;
    }
    PumpWithInputHeld();
    auto* w = new TFm_Sort(parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // FormShow runs only if InitSort succeeds. When either fails, deleting the window also clears
    // OpenView through the destructor, so SortViewWindow returns null.
    if (!w->InitSort(project, codeClass) || !w->FormShow()) {
        delete w;
        return nullptr;
    }
    w->show();
    GiveKeyboardTo(*w);
    return w;
}

TFm_Sort* SortViewWindow() {
    return OpenView();
}

} // namespace vyn
