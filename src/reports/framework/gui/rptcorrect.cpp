/*
 * Two dialogs that edit a table file through a grid. One opens a saved report table, builds its
 * columns from the memo in the first record and lets cells be corrected and searched; the other
 * edits the Korean/English title table in the work folder. In both, the dialog owns the table, a
 * source object wraps it, and the grid points at that source, so a new source is made each time
 * the table is opened. Corrections are committed when the first dialog closes, deletions in the
 * second at once.
 */
#include "reports/framework/gui/rptcorrect.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/dbgrid.h"
#include "controls/dbgridtable.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "reports/framework/gui/rptvaluesearch.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptmemo.h"

namespace vyn::rpt {

// ---------------------------------------------------------------- correction

TFm_Rpt_ValueCorrect::TFm_Rpt_ValueCorrect(QWidget* parent) : QDialog(parent) {
    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText(u"닫기"_qs);
    SpeedButton1->setToolTip(u"닫기(Esc)"_qs);
    c_spb_search = new QToolButton(this);
    c_spb_search->setText(u"찾기"_qs);
    c_spb_search->setToolTip(u"찾기(F4)"_qs);
    bar->addWidget(SpeedButton1);
    bar->addWidget(c_spb_search);
    bar->addStretch(1);
    top->addLayout(bar);
    c_Dbg_correct = new TVQ_DBGrid(this);
    c_Dbg_correct->SetOptions(DefaultDBGridOptions);
    c_Dbg_correct->installEventFilter(this);
    top->addWidget(c_Dbg_correct, 1);
    connect(SpeedButton1, &QToolButton::clicked, this, &QDialog::reject);
    connect(c_spb_search, &QToolButton::clicked, this, [this] { Search(); });
    resize(900, 560);
}

// The grid is a child widget and is destroyed by the base class, after source_ and table_ are
// already gone; it is detached here so that it never holds a dead source.
TFm_Rpt_ValueCorrect::~TFm_Rpt_ValueCorrect() {
    c_Dbg_correct->SetDataSource(nullptr);
}

bool TFm_Rpt_ValueCorrect::ClassInit(const std::string& folder, const std::string& fileName) {
    searchIndex_ = 0;
    searchFromCurrent_ = true;
    std::string memo;
    // F_INIT marks a table as a report table. The && keeps the field lookup from running on a
    // table that did not open.
    bool usable =
        table_.OpenTable(folder, fileName, "CDX") && table_.Data().FieldIndex("F_INIT") >= 0;
    if (usable) {
        // Order 0 is the plain record order, so GoTop() lands on the first record of the file, the
        // one whose F_INIT memo describes the columns.
        table_.SetOrder(0);
        table_.GoTop();
        usable = !table_.Eof() && table_.Data().ReadMemo("F_INIT", memo) == xbase::Status::Ok &&
                 !memo.empty();
    }
    std::vector<TVqDBColumn> columns;
    items_.clear();
    if (usable) {
        for (RptSearchItem& item : RptSearchItems(memo)) {
            // A field named in the memo but absent from the table is skipped in both lists, so
            // items_[i] and columns[i] keep describing the same field.
            const int field = table_.Data().FieldIndex(item.field);
            if (field < 0) continue;
            TVqDBColumn c;
            c.Field = field;
            c.Title = QStringFromCp949(item.text);
            // Seven units per character, held within 50 and 200: a field 5 wide gives 35 and
            // becomes 50, 20 wide gives 140, 40 wide gives 280 and becomes 200.
            c.Width = std::clamp(table_.Data().Field(field).width * 7, 50, 200);
            columns.push_back(c);
            items_.push_back(std::move(item));
        }
        // The page column goes into the grid but not into items_, so the value search does not
        // offer it, and a table with nothing else to show is refused below.
        if (const int page = table_.Data().FieldIndex("F_PAGE"); page >= 0) {
            TVqDBColumn c;
            c.Field = page;
            c.Title = u"Page번호"_qs;
            c.Width = 70;
            c.ReadOnly = true; // page numbers are not corrected
            columns.push_back(c);
        }
        usable = !items_.empty();
    }
    // The refusals above all end here. Closing the table lets Search() and done() see it as
    // inactive and leave it alone.
    if (!usable) {
        table_.Close();
        ShowMessage(MsgKind::Warning, "사용할 수 있는 보고서가 아닙니다.");
        return false;
    }
    source_ = std::make_unique<TVynTableSource>(table_);
    c_Dbg_correct->SetDataSource(source_.get());
    c_Dbg_correct->SetColumns(std::move(columns));
    return true;
}

// The search state is handed in, and read back however the search window was closed, so the next
// search starts from the last item, text and starting point. The search works on this dialog's own
// table, hence the refresh and the resync of the grid afterwards.
void TFm_Rpt_ValueCorrect::Search() {
    if (!table_.Active()) return;
    Tfm_RptValueSearch search(this);
    search.SetSearchItems(table_, items_, searchIndex_, searchText_, searchFromCurrent_);
    search.exec();
    searchIndex_ = search.ItemIndex;
    searchText_ = search.Text;
    searchFromCurrent_ = search.FromCurrent;
    source_->Refresh();
    c_Dbg_correct->SyncToSource();
    c_Dbg_correct->setFocus();
}

// Returning true swallows a key before the grid sees it; other keys fall through to the base
// class.
bool TFm_Rpt_ValueCorrect::eventFilter(QObject* watched, QEvent* event) {
    if (watched == c_Dbg_correct && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Insert:
            return true; // no row is added
        // Rows count from zero: with ten records Down is swallowed at row 9 and still passed on at
        // row 8.
        case Qt::Key_Down:
            // Down on the last row would append one.
            if (c_Dbg_correct->CurrentRow() + 1 >= source_->RecordCount()) return true;
            break;
        case Qt::Key_F4:
            Search();
            return true;
        // Leaving with Esc does not drop corrections: reject() ends in done(), which commits them.
        case Qt::Key_Escape:
            reject();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Both accept() and reject() come through here, so this is the one place where pending corrections
// are written before the table closes. The check for an active table covers a dialog whose
// ClassInit() failed.
void TFm_Rpt_ValueCorrect::done(int result) {
    if (table_.Active()) {
        // A correction the file cannot take is told (the window closes: the
        // report is made again from its layout).
        if (const xbase::Status s = table_.Data().Commit(); !xbase::Done(s))
            ShowMessage(MsgKind::Error, TableFaultText(table_, s));
        table_.Close();
    }
    c_Dbg_correct->SetDataSource(nullptr);
    QDialog::done(result);
}

// ---------------------------------------------------------------- titles

Tfm_RptTitleSetting::Tfm_RptTitleSetting(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"보고서제목 한영전환설정"_qs);
    auto* top = new QVBoxLayout(this);
    c_dbg_TitleSet = new TVQ_DBGrid(this);
    c_dbg_TitleSet->installEventFilter(this);
    top->addWidget(c_dbg_TitleSet, 1);
    auto* buttons = new QHBoxLayout;
    c_bbt_Confirm = new QPushButton(u"확  인"_qs, this);
    BitBtn1 = new QPushButton(u"초기화"_qs, this);
    BitBtn1->setToolTip(u"VYN에서 기본적으로 제공하는 값으로 모두 초기화 한다."_qs);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(c_bbt_Confirm);
    top->addLayout(buttons);
    connect(c_bbt_Confirm, &QPushButton::clicked, this, [this] {
        if (table_.Active()) table_.GoTop();
        accept();
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Reset(); });
    resize(300, 420);
}

Tfm_RptTitleSetting::~Tfm_RptTitleSetting() {
    c_dbg_TitleSet->SetDataSource(nullptr);
}

// Needs an open table. The assignment destroys the previous source, so a grid still bound to it
// must be detached first, as Reset() does.
void Tfm_RptTitleSetting::Bind() {
    source_ = std::make_unique<TVynTableSource>(table_);
    c_dbg_TitleSet->SetDataSource(source_.get());
    std::vector<TVqDBColumn> columns(2);
    columns[0].Field = table_.Data().FieldIndex("F_KOR");
    columns[0].Title = u"한글"_qs;
    columns[0].Width = 100;
    columns[1].Field = table_.Data().FieldIndex("F_ENG");
    columns[1].Title = u"영문"_qs;
    columns[1].Width = 100;
    c_dbg_TitleSet->SetColumns(columns);
}

// The result of the copy is not tested: a work copy that already exists is good enough, and
// whether the table opens decides the outcome.
bool Tfm_RptTitleSetting::Open() {
    const std::string work = WorkDir().string();
    CopyTitleSet(SyscomDir().string(), work, false);
    if (!table_.OpenTable(work, kTitleSetName, "CDX")) return false;
    Bind();
    return true;
}

// The order matters: the grid lets go of the source, the table is closed so that this dialog does
// not hold the file itself, and only then is the file overwritten. After a failed copy the table
// is still reopened, so the user goes on with the titles as they were.
void Tfm_RptTitleSetting::Reset() {
    const std::string work = WorkDir().string();
    c_dbg_TitleSet->SetDataSource(nullptr);
    table_.Close();
    if (!CopyTitleSet(SyscomDir().string(), work, true))
        ShowMessage(MsgKind::Warning,
                    "다른 사용자 또는 프로그램에 의해 사용중입니다.\r사용을 중지해 주십시요.");
    if (table_.OpenTable(work, kTitleSetName, "CDX")) Bind();
}

// Delete is swallowed whatever the answer, so the grid's own handling of the key never runs while
// the table is open.
bool Tfm_RptTitleSetting::eventFilter(QObject* watched, QEvent* event) {
    if (watched == c_dbg_TitleSet && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && table_.Active()) {
        if (Ask(MsgKind::Question, " 삭제하시겠습니까?", MsgButtons::OkCancel, MsgButton::None,
                "삭제") == MsgButton::Ok) {
            // The commit is tried only after a successful delete, so s holds the first failure,
            // and either failure discards the pending change. The grid is reloaded in both cases
            // to show what the table really holds.
            xbase::Status s = table_.Data().Delete();
            if (xbase::Done(s)) s = table_.Data().Commit();
            if (!xbase::Done(s)) {
                table_.Data().Discard();
                ShowMessage(MsgKind::Error, TableFaultText(table_, s));
            }
            source_->Refresh();
            c_dbg_TitleSet->Reload();
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vyn::rpt
