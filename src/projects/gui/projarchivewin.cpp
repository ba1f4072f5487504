/*
 * Runs the manager's deletion, trash, packing, unpacking and copy commands and shows the two
 * dialogs they need. The dialogs leave their result in public fields, which the calling code reads
 * after exec() and turns into a ManagerOutcome. Unpacking a chosen archive and restoring a trash
 * entry share ExtractFileToVyn, which hands the archive to the registration dialog; the extract
 * and copy entries put into the run port supply that dialog's actual work. The commands that open
 * dialogs or make a packed copy set the working directory back to the program folder before they
 * finish.
 */
#include "projects/gui/projarchivewin.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <cerrno>
#include <system_error>

#include "core/gui/uihelpers.h"
#include "core/projservices.h"
#include "core/utils.h"
#include "panellayer/statusnotice.h"
#include "platform/cp949.h"
#include "platform/gui/qtext.h"
#include "platform/gui/qtmessages.h"
#include "platform/gui/screenplace.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "projects/gui/projcopywin.h"
#include "projects/gui/projectaddwin.h"
#include "projects/projdir.h"
#include "projects/projectadd.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {
QString Q(const std::string& s) {
    return QStringFromCp949(s);
}
} // namespace

// ---- TFM_ProjDel ----

TFM_ProjDel::TFM_ProjDel(QWidget* parent, const std::string& code, const fs::path& dir)
    : QDialog(parent), code_(Trim(code)), dir_(dir) {
    CentreOnScreenWhenShown(this);
    setWindowTitle(u"프로젝트삭제"_qs);
    setProperty("helpContext", 20300);
    auto* top = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(u"프로젝트:"_qs));
    C_Edt_ProjName = new QLabel(Q(code_));
    C_Edt_ProjName->setFrameShape(QFrame::Panel);
    C_Edt_ProjName->setFrameShadow(QFrame::Sunken);
    C_Edt_ProjName->setMinimumWidth(160);
    head->addWidget(C_Edt_ProjName, 1);
    top->addLayout(head);

    auto* scope = new QGroupBox(u"프로젝트 삭제 범위"_qs);
    auto* sl = new QHBoxLayout(scope);
    C_Rbt_ProjInfo = new QRadioButton(u"프로젝트 정보"_qs);
    C_Rbt_Cdata = new QRadioButton(u"특정데이타"_qs);
    C_Rbt_all = new QRadioButton(u"모두"_qs);
    C_Rbt_all->setChecked(true);
    for (QRadioButton* b : {C_Rbt_ProjInfo, C_Rbt_Cdata, C_Rbt_all}) {
        sl->addWidget(b);
        connect(b, &QRadioButton::toggled, this, [this] { DiplayCheck(); });
    }
    top->addWidget(scope);

    auto* target = new QGroupBox(u"프로젝트 삭제 대상"_qs);
    auto* tl = new QGridLayout(target);
    // The position in this list becomes the bit number in C_Bbt_OkClick's mask, so the order must
    // stay that of DataKind.
    const char16_t* names[] = {u"내 역 서", u"일위대가", u"중기사용료", u"자 재",
                               u"노 임",    u"경 비",    u"수량산출"};
    int i = 0;
    for (const char16_t* n : names) {
        auto* c = new QCheckBox(QString::fromUtf16(n));
        kinds.push_back(c);
        // Four boxes to a row: index 3 lands in row 0, column 3, and index 4 in row 1, column 0.
        tl->addWidget(c, i / 4, i % 4);
        ++i;
    }
    top->addWidget(target);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(u"확  인"_qs);
    auto* cancel = new QPushButton(u"취  소"_qs);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { C_Bbt_OkClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] {
        ProjDelDone = false;
        reject();
    });
    ok->setDefault(true);
    ok->setFocus();
    // Enter in a scope or a kind moves on; 확인 takes it where it has the keys.
    std::vector<QWidget*> fields{C_Rbt_ProjInfo, C_Rbt_Cdata, C_Rbt_all};
    fields.insert(fields.end(), kinds.begin(), kinds.end());
    InstallMoveKeys(this, fields);
    // "모두" was checked before its signal was connected, so no toggle has set the boxes yet. This
    // call greys them for the first showing.
    DiplayCheck();
}

// One change of scope calls this twice, for the button going off and the one going on. The result
// depends just on the present state, so the repeat does no harm.
void TFM_ProjDel::DiplayCheck() {
    for (QCheckBox* c : kinds)
        c->setEnabled(C_Rbt_Cdata->isChecked());
}

// The dialog closes whether or not the deletion worked; on failure ProjDelKind stays 'N'. Deleting
// data kinds reports through 'T' alone and leaves ProjDelDone as it was, so a caller must look at
// both fields.
void TFM_ProjDel::C_Bbt_OkClick() {
    ProjDelKind = 'N';
    if (C_Rbt_all->isChecked()) {
        ProjDelDone = DelAll(code_, dir_);
        if (ProjDelDone) ProjDelKind = 'A';
    } else if (C_Rbt_ProjInfo->isChecked()) {
        ProjDelDone = DelProjInfo(code_);
        if (ProjDelDone) ProjDelKind = 'I';
    } else {
        // Each ticked box sets the bit of its index: boxes 3 and 4 give 8 + 16 = 24. With no box
        // ticked the mask is 0 and is still passed on.
        int mask = 0;
        for (size_t k = 0; k < kinds.size(); ++k)
            if (kinds[k]->isChecked()) mask |= 1 << k;
        if (DelcProj(dir_, mask)) ProjDelKind = 'T';
    }
    accept();
}

// ---- TFM_ProjRestore ----

TFM_ProjRestore::TFM_ProjRestore(QWidget* parent) : QDialog(parent) {
    CentreOnScreenWhenShown(this);
    setWindowTitle(u"휴지통보기"_qs);
    setProperty("helpContext", 21600);
    auto* top = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    QMenu* file = menu->addMenu(u"화일"_qs);
    restoreAct = file->addAction(u"복 구"_qs);
    clearAct = file->addAction(u"삭 제"_qs);
    QAction* closeAct = file->addAction(u"종 료"_qs);
    top->setMenuBar(menu);
    auto* bar = new QToolBar(this);
    bar->addAction(closeAct);
    auto* r = bar->addAction(u"복구"_qs);
    auto* c = bar->addAction(u"휴지통 비우기"_qs);
    closeAct->setText(u"종 료"_qs);
    // The toolbar buttons are separate actions because their texts differ from the menu's. They
    // copy the enabled state of the menu action and forward their clicks to it, so code elsewhere
    // needs to switch just restoreAct and clearAct.
    connect(restoreAct, &QAction::changed, r,
            [this, r] { r->setEnabled(restoreAct->isEnabled()); });
    connect(clearAct, &QAction::changed, c, [this, c] { c->setEnabled(clearAct->isEnabled()); });
    connect(r, &QAction::triggered, restoreAct, &QAction::trigger);
    connect(c, &QAction::triggered, clearAct, &QAction::trigger);
    top->addWidget(bar);
    // The caption takes ten bytes in CP949, so padding it to 12 leaves two blank columns before
    // the bar.
    auto* header = new QLabel(Q(PadBytes("프로젝트명", 12) + "|삭제된날짜"));
    // A coding font draws a Hangul syllable two columns wide, as its two
    // bytes count in the padded lines.
    QFont mono(u"NanumGothicCoding"_qs);
    mono.setStyleHint(QFont::TypeWriter);
    header->setFont(mono);
    top->addWidget(header);
    C_Lbx_Dummy = new QListWidget;
    C_Lbx_Dummy->setFont(mono);
    C_Lbx_Dummy->setMinimumSize(360, 220);
    C_Lbx_Dummy->installEventFilter(this);
    top->addWidget(C_Lbx_Dummy);
    connect(restoreAct, &QAction::triggered, this, [this] { C_Spt_RestoreClick(); });
    // Enter or a double click on an entry restores it, as 복구 does.
    connect(C_Lbx_Dummy, &QListWidget::itemActivated, this, [this] { C_Spt_RestoreClick(); });
    connect(clearAct, &QAction::triggered, this, [this] { C_Spt_ClearClick(); });
    connect(closeAct, &QAction::triggered, this, [this] {
        TrashRestoreFlag = false;
        reject();
    });
    auto* del = new QAction(this);
    del->setShortcut(QKeySequence::Delete);
    connect(del, &QAction::triggered, this, [this] { C_Spt_ClearClick(); });
    C_Lbx_Dummy->addAction(del);
    // Limits the Delete key to the moments when the list itself has the focus. This action is not
    // switched off with clearAct, so the key can reach C_Spt_ClearClick on an empty list, where
    // the row check answers it.
    del->setShortcutContext(Qt::WidgetShortcut);
    LoadTrashList();
}

// Fills the list in the order of entries_, so a row number is also the index into entries_. The
// click handlers rely on this, and whatever changes one side must change the other.
void TFM_ProjRestore::LoadTrashList() {
    entries_ = ReadTrashEntries();
    C_Lbx_Dummy->clear();
    for (const TrashEntry& e : entries_)
        C_Lbx_Dummy->addItem(Q(e.line));
    if (!entries_.empty()) C_Lbx_Dummy->setCurrentRow(0);
    restoreAct->setEnabled(!entries_.empty());
    clearAct->setEnabled(!entries_.empty());
}

// Records the choice and closes; nothing is unpacked here. The restore itself is done by
// ExtractFileToVyn with kind 2, once ReadDelInfo has handed over the code.
void TFM_ProjRestore::C_Spt_RestoreClick() {
    const int row = C_Lbx_Dummy->currentRow();
    if (row < 0 || size_t(row) >= entries_.size()) {
        ShowMessage(MsgKind::Error, "복구할 데이타가 없습니다.", "삭제");
        return;
    }
    TrashRestoreFlag = true;
    TrashRestoreCode = Trim(entries_[size_t(row)].code);
    accept();
}

void TFM_ProjRestore::C_Spt_ClearClick() {
    const int row = C_Lbx_Dummy->currentRow();
    if (row < 0 || size_t(row) >= entries_.size()) {
        ShowMessage(MsgKind::Error, "삭제할 데이타가 없습니다.", "삭제");
        return;
    }
    // When the entry could not be deleted, the list and entries_ both keep it and stay in step.
    if (!DeleteTrashEntry(entries_[size_t(row)].code)) return;
    entries_.erase(entries_.begin() + row);
    // takeItem gives up the list's ownership of the item, so it has to be deleted here.
    delete C_Lbx_Dummy->takeItem(row);
    // The selection stays on the same row, or moves up when the last one went: removing row 2 of
    // three leaves two entries, and min(2, 1) selects row 1.
    if (!entries_.empty()) C_Lbx_Dummy->setCurrentRow(std::min<int>(row, int(entries_.size()) - 1));
    restoreAct->setEnabled(!entries_.empty());
    clearAct->setEnabled(!entries_.empty());
}

// Sets code just when it returns true. A trash folder that had to be created holds nothing to
// restore, so that case returns false without showing the window.
bool ReadDelInfo(QWidget* parent, std::string& code) {
    std::error_code ec;
    if (!fs::is_directory(TrashDir(), ec)) {
        ShowMessage(MsgKind::Information, "휴지통이 존재하지 않습니다. 휴지통을 만듭니다.");
        fs::create_directories(TrashDir(), ec);
        return false;
    }
    TFM_ProjRestore dlg(parent);
    dlg.exec();
    if (!dlg.TrashRestoreFlag) return false;
    code = dlg.TrashRestoreCode;
    return true;
}

// ---- the runs ----

namespace {

constexpr const char* kCategoryRefused = "분류항목에서는 압축/해제할 수 없습니다.";

// ExtractFileToVyn: kind 1 an archive chosen, kind 2 the trash entry of code.
ManagerOutcome ExtractFileToVyn(const ManagerTarget& t, int kind, const std::string& trashCode) {
    ManagerOutcome o;
    if (t.level <= 1) {
        ShowMessage(MsgKind::Warning, kCategoryRefused);
        return o;
    }
    // A target without a project code has its des used as the category.
    const std::string category = t.code.empty() ? t.des : t.category;
    std::string selCode = t.code;
    fs::path archive;
    if (kind == 1) {
        auto chosen = ChooseOpenFile("압축 해제할 화일 선택", ProgramDir(),
                                     "화일 확장자(*.ZIP)|*.ZIP|구버젼(*.LZH)|*.LZH");
        if (!chosen) return o;
        std::error_code ec;
        if (!fs::is_regular_file(*chosen, ec)) {
            ShowMessage(MsgKind::Warning, "압축해제할 화일이 존재하지 않습니다.");
            return o;
        }
        archive = *chosen;
    } else {
        // The code is checked before it is built into a path, and a faulty one ends the run with
        // its message.
        if (!ProjectCodeFault(trashCode).empty()) {
            ShowMessage(MsgKind::Error, ProjectCodeFault(trashCode));
            return o;
        }
        archive = TrashEntryPath(trashCode);
        selCode = trashCode;
    }
    TFM_ProjectAdd dlg(DialogParent());
    // The dialog is shown when it accepts the archive. If it refuses, ProjAddDone decides below,
    // as it does after a cancelled dialog.
    if (dlg.Logic().SetExtractMode(category, archive.string(), selCode)) {
        dlg.Prepare();
        dlg.exec();
    }
    if (dlg.Logic().ProjAddDone) {
        std::error_code ec;
        // The trash entry goes after the dialog reports success, so a cancelled restore keeps it.
        // fs::remove also returns false, with no error set, when the file was already gone; ENOENT
        // then supplies the reason for the message.
        if (kind == 2 && !fs::remove(archive, ec))
            ShowMessage(MsgKind::Error, "화일을 삭제할 수 없습니다.\r" +
                                            FileAndWriteReason(archive, ec ? ec.value() : ENOENT));
        if (dlg.Logic().ProjAddResult == "ADD") o.enterCode = dlg.Logic().ProjAddNewCode;
        o.changed = true;
        // An unusable project folder after the run is reported as a badly packed archive. The
        // outcome still says changed, so the manager shows what was registered.
        if (ProjectDirState(NativeProjectFolder(dlg.Logic().ChosenDir).string()) == DirUnusable)
            ShowMessage(MsgKind::Error,
                        "원본데이타 화일인 " + PathText(archive) +
                            " 이 정상적으로 압축되어있지 않습니다.",
                        "오류");
    } else {
        ShowMessage(MsgKind::Information, kind == 2 ? "프로젝트 복구가 취소되었습니다."
                                                    : "프로젝트 압축/해제가 취소되었습니다.");
    }
    std::error_code ec;
    fs::current_path(ProgramDir(), ec);
    return o;
}

} // namespace

void InstallProjectArchiveRuns() {
    ManagerCommandPort port = CurrentManagerCommandPort();
    port.deleteProject = [](const ManagerTarget& t) {
        ManagerOutcome o;
        // Owned by the manager, which has the keyboard back when it closes.
        TFM_ProjDel dlg(DialogParent(), t.code, t.folder);
        dlg.exec();
        // Deleting everything or the register entries makes the manager release the project and
        // refresh. Deleting data kinds ('T') sets neither flag.
        if (dlg.ProjDelDone && (dlg.ProjDelKind == 'A' || dlg.ProjDelKind == 'I')) {
            o.release = true;
            o.changed = true;
        }
        std::error_code ec;
        fs::current_path(ProgramDir(), ec);
        return o;
    };
    port.packCopy = [](const ManagerTarget& t) {
        if (t.code.empty())
            ShowMessage(MsgKind::Warning, kCategoryRefused);
        else
            CompressRun(PackMode::Copy, t.folder, t.code);
        std::error_code ec;
        fs::current_path(ProgramDir(), ec);
        return ManagerOutcome{};
    };
    // Works as a switch: a folder that already holds a packed archive is unpacked, another one is
    // packed. Packing also asks the manager to release the project, unpacking does not. A failed
    // run leaves the flags false.
    port.packInPlace = [](const ManagerTarget& t) {
        ManagerOutcome o;
        if (t.code.empty()) {
            ShowMessage(MsgKind::Warning, kCategoryRefused);
        } else if (HoldsPackedArchive(t.folder)) {
            o.changed = UnCompressRun(t.folder);
        } else if (CompressRun(PackMode::InPlace, t.folder, t.code)) {
            o.changed = o.release = true;
        }
        return o;
    };
    port.unpack = [](const ManagerTarget& t) { return ExtractFileToVyn(t, 1, {}); };
    // Without a project code this does nothing and shows no message.
    port.packReindex = [](const ManagerTarget& t) {
        if (!t.code.empty()) PackReindexProject(t.folder);
        return ManagerOutcome{};
    };
    // Chooses in the trash window first; a cancel there ends the command before the target's level
    // is even checked.
    port.trash = [](const ManagerTarget& t) {
        std::string code;
        if (!ReadDelInfo(DialogParent(), code)) return ManagerOutcome{};
        return ExtractFileToVyn(t, 2, code);
    };
    SetManagerCommandPort(std::move(port));

    TProjectRunPort run = CurrentProjectRunPort();
    run.extract = [](const std::string& archive, const fs::path& folder) {
        return ExtractIntoProject(archive, folder);
    };
    // The copy works from the two folders alone, so the other two arguments stay unnamed.
    run.copy = [](const std::string&, const fs::path& sourceDir, const std::string&,
                  const fs::path& folder) { return RunProjCopy(DialogParent(), sourceDir, folder); };
    SetProjectRunPort(std::move(run));
}

} // namespace vyn
