/*
 * Lets the user pick one target item for a resource or work-unit summary and hands its code to the
 * report build. CheckBorCalc has to come first, since it stores the project that the list and the
 * target dialog work on; FormShow then rebuilds the list table in the work folder, opens it and
 * fills the grid. Adding and modifying go through a second dialog that writes into the same open
 * table. The chosen code leaves the window through a file-wide variable, set by the report command
 * and emptied when the window is destroyed.
 */
#include "borbow/gui/rptbor.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "borbow/borpass.h"
#include "borbow/bortargets.h"
#include "controls/gridtext.h"
#include "core/gui/numedit.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/rowcommit.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "reports/framework/gui/rptmain.h"

namespace vyn {

namespace {

// Shared by the BOR and the BOW window. It holds the code taken at the last report command, so
// moving the cursor afterwards does not change it.
std::string g_target;

QString Q(const std::string& s) {
    return GridFromCp949(s);
}

std::string S(const QString& s) {
    return GridToCp949(s);
}

} // namespace

std::string CurrentBorTarget() {
    return g_target;
}

TFM_RptBor::TFM_RptBor(QWidget* parent, std::function<void(const std::string&)> openOption,
                       bool bow)
    : QDialog(parent), bow_(bow), list_(std::make_unique<TVynTable>()),
      openOption_(std::move(openOption)) {
    setWindowTitle(bow ? u"공종물량 집계(Bill Of Work-Unit)  보고서"_qs
                       : u"소요자원 집계(Bill Of Resource)  보고서"_qs);
    setFont(QFont(u"굴림체"_qs, 9));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    // The keys named in the captions are only text here; keyPressEvent answers them by calling the
    // same handlers.
    const auto add = [&](const QString& text, void (TFM_RptBor::*slot)()) {
        QAction* a = bar->addAction(text);
        a->setToolTip(text);
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    };
    QAction* close = bar->addAction(u"닫기(Alt+X)"_qs);
    connect(close, &QAction::triggered, this, &QDialog::reject);
    bar->addSeparator();
    add(u"보고서작성(Ctrl+P)"_qs, &TFM_RptBor::C_Sbt_ReportClick);
    bar->addSeparator();
    add(u"추가(F6)"_qs, &TFM_RptBor::C_Sbt_AddClick);
    add(u"수정(F7)"_qs, &TFM_RptBor::C_Sbt_ModClick);
    add(u"삭제(Ctrl+D)"_qs, &TFM_RptBor::C_Sbt_DelClick);
    layout->addWidget(bar);
    C_Dbg_Bor = new QTableWidget(0, 3, this);
    C_Dbg_Bor->setHorizontalHeaderLabels(
        {u"대상코드"_qs, u"명   칭"_qs, bow ? u"작   성"_qs : u"작  성"_qs});
    C_Dbg_Bor->setSelectionBehavior(QAbstractItemView::SelectRows);
    C_Dbg_Bor->setSelectionMode(QAbstractItemView::SingleSelection);
    C_Dbg_Bor->setEditTriggers(QAbstractItemView::NoEditTriggers);
    C_Dbg_Bor->verticalHeader()->hide();
    C_Dbg_Bor->setColumnWidth(0, 90);
    C_Dbg_Bor->setColumnWidth(1, 260);
    C_Dbg_Bor->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(C_Dbg_Bor);
    resize(560, 420);
}

// Empties the target too, so CurrentBorTarget gives a blank once the window is gone.
TFM_RptBor::~TFM_RptBor() {
    list_->Close();
    g_target.clear();
}

bool TFM_RptBor::CheckBorCalc(TProjInfo& project, std::function<bool(TProjInfo&)> calculate) {
    project_ = &project;
    if (!calculate)
        calculate = [bow = bow_](TProjInfo& p) {
            return RunBorBowCalc(p, bow ? "BOW" : "BOR", false);
        };
    if (!CheckBorResults(project, calculate, bow_)) return false;
    // The notice comes only after the results check has passed, and its result is not asked:
    // closing it with Esc goes on just like the OK button.
    TFM_BorReadMe notice(this);
    notice.exec();
    return true;
}

void TFM_RptBor::FormShow() {
    if (!project_) return;
    const std::string work = WorkDir().string();
    // The table may still be open from an earlier showing and is about to be rebuilt under the
    // same name, so it is closed first.
    list_->Close();
    // A list that could not be made was told; none is shown then.
    if (CreateBorInfo(work, *project_, BuildBorTargets(*project_, bow_), bow_)) {
        list_->OpenTable(work, bow_ ? "BOWINFO.DBF" : "BORINFO.DBF", "CDX");
        list_->SetOrder(1);
    }
    // Runs also when the table was not made: Fill then finds it inactive and leaves an empty grid.
    Fill();
}

// Reads the whole table again in its current index order. The grid is emptied before the check for
// an open table, so no stale rows remain, and the cursor ends on the first row, not on the one
// selected before.
void TFM_RptBor::Fill() {
    C_Dbg_Bor->setRowCount(0);
    if (!list_->Active()) return;
    int row = 0;
    for (list_->GoTop(); !list_->Eof(); list_->Skip(1)) {
        if (list_->Data().Deleted()) continue;
        C_Dbg_Bor->insertRow(row);
        const auto cell = [&](int col, const std::string& field) {
            auto* item = new QTableWidgetItem(Q(TrimRight(list_->Data().GetString(field))));
            if (col == 2) item->setTextAlignment(Qt::AlignCenter);
            C_Dbg_Bor->setItem(row, col, item);
        };
        cell(0, "BR_CODE");
        cell(1, "BR_TITLE");
        cell(2, "BR_ERR");
        ++row;
    }
    if (row > 0) C_Dbg_Bor->selectRow(0);
}

// Gives the code without trailing blanks, as Fill stored it, or a blank when no row is current,
// which the commands take as nothing to do.
std::string TFM_RptBor::RowCode() const {
    const int r = C_Dbg_Bor->currentRow();
    if (r < 0 || !C_Dbg_Bor->item(r, 0)) return {};
    return S(C_Dbg_Bor->item(r, 0)->text());
}

// The dialog gets the open table by reference and writes the record itself; the grid is refilled
// only when it was accepted. If the preparation fails, the dialog is not run.
void TFM_RptBor::C_Sbt_AddClick() {
    TFM_RptBorAdd dialog(this);
    if (dialog.PrepareBorAdd(*project_, *list_, "ADD", {}, bow_) &&
        dialog.exec() == QDialog::Accepted)
        Fill();
}

void TFM_RptBor::C_Sbt_ModClick() {
    const std::string code = RowCode();
    if (code.empty()) return;
    TFM_RptBorAdd dialog(this);
    if (dialog.PrepareBorAdd(*project_, *list_, "MOD", code, bow_) &&
        dialog.exec() == QDialog::Accepted)
        Fill();
}

void TFM_RptBor::C_Sbt_DelClick() {
    const std::string code = RowCode();
    if (code.empty()) return;
    if (Ask(MsgKind::Question, "삭제하시겠습니까?", MsgButtons::YesNo, MsgButton::None, "삭제") !=
        MsgButton::Yes)
        return;
    // The grid text has lost its trailing blanks, so the seek key is padded back to 12 bytes:
    // "A01" becomes "A01" and nine blanks.
    std::string key = code;
    key.resize(12, ' ');
    if (list_->Engine().Seek(key, false)) DeleteRowOrTell(*list_);
    Fill();
}

void TFM_RptBor::C_Sbt_ReportClick() {
    // Stored before the option dialog opens, because the report build reads it through
    // CurrentBorTarget; with no current row it becomes blank and no dialog opens.
    g_target = RowCode();
    if (g_target.empty() || !openOption_) return;
    openOption_(bow_ ? "RptC02" : "RptC01");
}

void TFM_RptBor::keyPressEvent(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool alt = e->modifiers() & Qt::AltModifier;
    if (e->key() == Qt::Key_F6) return C_Sbt_AddClick();
    if (e->key() == Qt::Key_F7) return C_Sbt_ModClick();
    // Has to stand before the next line, whose Delete test does not look at Ctrl and would start a
    // deletion.
    if (e->key() == Qt::Key_Delete && ctrl) return; // never the grid's own deletion
    if ((e->key() == Qt::Key_D && ctrl) || e->key() == Qt::Key_Delete) return C_Sbt_DelClick();
    if (e->key() == Qt::Key_P && ctrl) return C_Sbt_ReportClick();
    if ((e->key() == Qt::Key_X && alt) || e->key() == Qt::Key_Escape) return reject();
    QDialog::keyPressEvent(e);
}

void OpenRptBorWindow(TProjInfo& project, rpt::TFM_RptMain& main, bool bow) {
    // The window is a local object, so leaving this function closes its list and clears the
    // target.
    TFM_RptBor window(
        &main, [&main](const std::string& code) { main.RunOptionForm(code); }, bow);
    if (!window.CheckBorCalc(project)) return;
    window.FormShow();
    window.exec();
}

TFM_RptBorAdd::TFM_RptBorAdd(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"소요자원 집계 공종"_qs);
    auto* form = new QFormLayout(this);
    C_Edt_Code = new QLineEdit(this);
    C_Edt_Code->setMaxLength(12);
    C_Edt_Des = new QLineEdit(this);
    C_Edt_Des->setMaxLength(40);
    C_Edt_Des->setMinimumWidth(280);
    form->addRow(u"대상코드"_qs, C_Edt_Code);
    form->addRow(u"명    칭"_qs, C_Edt_Des);
    auto* range = new QHBoxLayout;
    C_Ned_From = new TNumberEdit(this);
    C_Ned_To = new TNumberEdit(this);
    // The range is shown but cannot be typed: the fields stay disabled, and PrepareBorAdd sets
    // them to 1 and 9999 or to the record's own range.
    for (TNumberEdit* e : {C_Ned_From, C_Ned_To}) {
        e->SetDigits(0);
        e->SetIsComa(true);
        e->SetMax(99999);
        e->setEnabled(false);
    }
    range->addWidget(new QLabel(u"From"_qs, this));
    range->addWidget(C_Ned_From);
    range->addWidget(new QLabel(u"To"_qs, this));
    range->addWidget(C_Ned_To);
    form->addRow(u"대상SEQ"_qs, range);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(u"확인"_qs, this);
    auto* cancel = new QPushButton(u"취소"_qs, this);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    connect(ok, &QPushButton::clicked, this, &TFM_RptBorAdd::C_Bbt_OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(C_Edt_Code, &QLineEdit::editingFinished, this, &TFM_RptBorAdd::C_Edt_CodeExit);
}

// Has to succeed before the dialog is run: it stores the project and the table that the handlers
// use without a check. Any mode other than "MOD" counts as an add.
bool TFM_RptBorAdd::PrepareBorAdd(TProjInfo& project, TVynTable& list, const std::string& mode,
                                  const std::string& code, bool bow) {
    project_ = &project;
    list_ = &list;
    mode_ = mode;
    bow_ = bow;
    // Each side checks its own results.
    if (FindFileNoCase(project.ProjPath, BorResultTable(bow)).empty()) {
        ShowMessage(MsgKind::Warning,
                    bow ? "BOW 계산이 되지 않았습니다." : "BOR 계산이 되지 않았습니다.");
        return false;
    }
    C_Ned_From->SetValue(1);
    C_Ned_To->SetValue(9999);
    if (mode == "MOD") {
        std::string key = code;
        key.resize(12, ' ');
        if (list.Engine().Seek(key, false)) {
            C_Edt_Code->setText(Q(Trim(code)));
            C_Edt_Des->setText(Q(TrimRight(list.Data().GetString("BR_TITLE"))));
            C_Ned_From->SetValue(list.Data().GetDouble("BR_FSEQ"));
            C_Ned_To->SetValue(list.Data().GetDouble("BR_TSEQ"));
        }
        // The code identifies the record, so modifying keeps it fixed and starts in the name
        // field.
        C_Edt_Code->setEnabled(false);
        C_Edt_Des->setFocus();
    } else {
        C_Edt_Code->setFocus();
    }
    return true;
}

// A code without a name leaves the text already typed; a known one overwrites it.
void TFM_RptBorAdd::C_Edt_CodeExit() {
    if (const auto name = BorTargetName(*project_, S(C_Edt_Code->text())))
        C_Edt_Des->setText(Q(*name));
}

// The add or modify function decides whether the input is acceptable. On an error the dialog stays
// open with the input kept; only success accepts it, which makes the caller refill the grid.
void TFM_RptBorAdd::C_Bbt_OkClick() {
    BorTarget t;
    t.code = S(C_Edt_Code->text());
    t.title = S(C_Edt_Des->text());
    t.fromSeq = int(C_Ned_From->Value());
    t.toSeq = int(C_Ned_To->Value());
    const auto error = mode_ == "MOD" ? ModifyBorTarget(*list_, *project_, t)
                                      : AddBorTarget(*list_, *project_, t, bow_);
    if (error) {
        const bool fault = error->starts_with(kBorTargetFault);
        ShowMessage(fault ? MsgKind::Error : MsgKind::Warning, *error);
        return;
    }
    accept();
}

TFM_BorReadMe::TFM_BorReadMe(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"주의사항"_qs);
    resize(430, 312);
    auto* layout = new QVBoxLayout(this);
    auto* head = new QLabel(u"[BOR/BOW 주의사항]"_qs, this);
    head->setStyleSheet(u"color: red; font-weight: bold;"_qs);
    layout->addWidget(head);
    // The two samples; their "*" marks in red.
    const auto sample = [this](bool right) {
        const QString star = u"<span style=\"color:red\">*</span>"_qs;
        QString t = right ? u"②올바른 예\n"_qs : u"①잘못된 예\n"_qs;
        t += u"A   00지구 도로공사\n   10\n"_qs;
        const char16_t* subs[] = {u"A01 I.토공", u"A02 I.배수공", u"A03 I.구조물공",
                                  u"A04 I.자재비"};
        int seq = 20;
        // The four item lines get the numbers 20, 30, 40 and 50. In the wrong sample each carries
        // a red mark; in the right one they carry none, and the red mark stands on the total line.
        for (const char16_t* sub : subs) {
            t += u"   %1 %2  1 식 %3\n"_qs.arg(seq)
                     .arg(QString::fromUtf16(sub).toHtmlEscaped())
                     .arg(right ? QString() : star);
            seq += 10;
        }
        t += u"   60\n   ..\n  100 F 계  "_qs + (right ? star : u"*"_qs);
        auto* l = new QLabel(u"<pre>"_qs + t + u"</pre>"_qs, this);
        l->setTextFormat(Qt::RichText);
        l->setFrameShape(QFrame::Box);
        return l;
    };
    auto* row = new QHBoxLayout;
    row->addWidget(sample(false));
    row->addWidget(sample(true));
    layout->addLayout(row);
    auto* text = new QLabel(
        u"하위코드(A01,A02..)가 있는 곳에 \"*\"를 하면 집계하지 않습니다.     BOR/BOW를 만들려면 "
        u"내역 작성시 위의 \"*\" 사용규칙을 따라야 합니다. 그러나 BOR/BOW를 만들필요가 없는 내역은 "
        u"위의 두 예제에 상관이 없습니다."_qs,
        this);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addWidget(new QLabel(
        u"< BOR/BOW계산후에 수량변동및 대가변동이 있을때는 계산을 다시 실행해야합니다.>"_qs, this));
    auto* ok = new QPushButton(u"확인"_qs, this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignCenter);
}

} // namespace vyn
