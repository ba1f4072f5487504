#include "projects/gui/projdirwin.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cerrno>
#include <system_error>

#include "core/userconfig.h"
#include "core/utils.h"
#include "platform/cp949.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"

namespace vyn {

namespace fs = std::filesystem;

TFM_ProjDir::TFM_ProjDir(QWidget* parent, const std::string& start) : QDialog(parent) {
    setWindowTitle(u"프로젝트경로설정"_qs);
    C_DCB_Drive = new QComboBox(this);
    C_Lbl_Current = new QLabel(this);
    C_Dlb_ProjDir = new QListWidget(this);
    C_Dlb_ProjDir->setContextMenuPolicy(Qt::CustomContextMenu);
    c_bbt_ok = new QPushButton(u"선   택"_qs, this);
    C_Bbt_Cancel = new QPushButton(u"취   소"_qs, this);
    C_Pnl_NewDir = new QWidget(this);
    C_Edt_Dir = new QLineEdit(C_Pnl_NewDir);
    auto* nl = new QHBoxLayout(C_Pnl_NewDir);
    nl->setContentsMargins(0, 0, 0, 0);
    nl->addWidget(new QLabel(u"디렉토리명"_qs, C_Pnl_NewDir));
    nl->addWidget(C_Edt_Dir, 1);
    C_Pnl_NewDir->hide();

    C_DCB_Drive->addItem(u"프로그램 폴더 (.\\)"_qs, QStringFromPath(ProgramDir()));
    std::error_code ec;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const fs::path root = DriveRoot(letter);
        if (letter == 'C' || (!root.empty() && fs::is_directory(root, ec)))
            C_DCB_Drive->addItem(QString(QChar(letter)) + u":\\"_qs, QStringFromPath(root));
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(c_bbt_ok);
    buttons->addWidget(C_Bbt_Cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(C_DCB_Drive);
    main->addWidget(C_Lbl_Current);
    main->addWidget(C_Dlb_ProjDir, 1);
    main->addWidget(C_Pnl_NewDir);
    main->addLayout(buttons);
    resize(360, 380);

    connect(c_bbt_ok, &QPushButton::clicked, this, [this] {
        auto stored = ToStoredPath(current_);
        ChosenDir = stored ? UpperAscii(*stored) : std::string();
        if (ChosenDir.empty()) {
            ShowMessage(MsgKind::Error, "디렉토리명이 잘못되었습니다.");
            return;
        }
        // The program folder itself (".") never holds a project: said here,
        // and the field keeps what it had.
        if (SysTemCheck(ChosenDir)) {
            ShowMessage(MsgKind::Error, "[" + ChosenDir + "] 디렉토리에는 등록할 수 없습니다.");
            ChosenDir.clear();
            return;
        }
        accept();
    });
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, [this] {
        ChosenDir.clear();
        reject();
    });
    connect(C_Dlb_ProjDir, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        OpenFolder(PathFromQString(item->data(Qt::UserRole).toString()));
    });
    connect(C_Dlb_ProjDir, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(u"디렉토리생성"_qs, this, &TFM_ProjDir::ShowNewDir);
        menu.exec(C_Dlb_ProjDir->viewport()->mapToGlobal(at));
    });
    connect(C_DCB_Drive, &QComboBox::activated, this, &TFM_ProjDir::DriveChosen);
    for (QWidget* w : std::initializer_list<QWidget*>{C_DCB_Drive, C_Dlb_ProjDir, c_bbt_ok,
                                                      C_Bbt_Cancel, C_Edt_Dir})
        w->installEventFilter(this);

    // Where to start: the given folder, else DATADIR, else the program folder.
    fs::path first;
    for (const std::string& s : {start, UserConfig.DataDir}) {
        if (IsBlank(s)) continue;
        PathResult r = ResolveStoredPath(Trim(s));
        if (r && fs::is_directory(r.path, ec)) {
            first = r.path;
            break;
        }
    }
    if (first.empty()) first = ProgramDir();
    // The drive whose folder holds the start (the longest match).
    int best = 0;
    size_t bestLen = 0;
    const std::string f = first.string();
    for (int i = 0; i < C_DCB_Drive->count(); ++i) {
        const std::string root = PathFromQString(C_DCB_Drive->itemData(i).toString()).string();
        if (!root.empty() && f.rfind(root, 0) == 0 && root.size() > bestLen) {
            best = i;
            bestLen = root.size();
        }
    }
    C_DCB_Drive->setCurrentIndex(best);
    lastDrive_ = best;
    root_ = PathFromQString(C_DCB_Drive->itemData(best).toString());
    OpenFolder(first);
}

void TFM_ProjDir::OpenFolder(const fs::path& folder) {
    current_ = folder;
    const auto stored = ToStoredPath(folder);
    C_Lbl_Current->setText(stored ? QStringFromCp949(*stored) : QStringFromPath(folder));
    C_Dlb_ProjDir->clear();
    std::error_code ec;
    if (current_ != root_ && current_.has_parent_path()) {
        auto* up = new QListWidgetItem(u"[..]"_qs, C_Dlb_ProjDir);
        up->setData(Qt::UserRole, QStringFromPath(current_.parent_path()));
    }
    std::vector<fs::path> subs;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec)) subs.push_back(it->path());
    std::sort(subs.begin(), subs.end());
    for (const fs::path& p : subs) {
        auto* item =
            new QListWidgetItem(u"["_qs + QStringFromPath(p.filename()) + u"]"_qs, C_Dlb_ProjDir);
        item->setData(Qt::UserRole, QStringFromPath(p));
    }
    if (C_Dlb_ProjDir->count() > 0) C_Dlb_ProjDir->setCurrentRow(0);
}

void TFM_ProjDir::DriveChosen(int index) {
    const fs::path root = PathFromQString(C_DCB_Drive->itemData(index).toString());
    std::error_code ec;
    if (root.empty() || !fs::is_directory(root, ec)) {
        ShowMessage(MsgKind::Error, Cp949FromQString(C_DCB_Drive->itemText(index).left(2)) +
                                        "\\ 드라이브가 준비되어있지 않습니다.");
        C_DCB_Drive->setCurrentIndex(lastDrive_);
        return;
    }
    lastDrive_ = index;
    root_ = root;
    OpenFolder(root);
}

void TFM_ProjDir::ShowNewDir() {
    C_Pnl_NewDir->show();
    C_Edt_Dir->clear();
    C_Edt_Dir->setFocus();
}

bool TFM_ProjDir::CreateNewDir(const QString& name) {
    std::error_code ec;
    const fs::path made = current_ / PathFromQString(name.trimmed());
    const bool named = !name.trimmed().isEmpty() &&
                       made.lexically_normal().parent_path() == current_.lexically_normal();
    const bool ok = named && fs::create_directory(made, ec);
    if (!ok && !named) ShowMessage(MsgKind::Error, "경로를 생성할 수 없습니다.");
    // A folder the disk did not make, or one that stands already, with why.
    if (!ok && named)
        ShowMessage(MsgKind::Error, "경로를 생성할 수 없습니다.\r" +
                                        FileAndWriteReason(made, ec ? ec.value() : EEXIST));
    C_Pnl_NewDir->hide();
    if (ok) OpenFolder(current_);
    C_Dlb_ProjDir->setFocus();
    return ok;
}

bool TFM_ProjDir::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (watched == C_DCB_Drive) {
        // Enter moves on to the drive's folders; it chooses nothing yet.
        if (!enter) return QDialog::eventFilter(watched, event);
        C_Dlb_ProjDir->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (watched == C_Edt_Dir) {
        if (enter) {
            CreateNewDir(C_Edt_Dir->text());
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            C_Pnl_NewDir->hide();
            C_Dlb_ProjDir->setFocus();
            return true;
        }
        return false;
    }
    if (k->key() == Qt::Key_Escape) {
        ChosenDir.clear();
        reject();
        return true;
    }
    if (k->key() == Qt::Key_K && (k->modifiers() & Qt::AltModifier) && watched != C_Dlb_ProjDir) {
        ShowNewDir();
        return true;
    }
    if (watched == C_Dlb_ProjDir && enter && C_Dlb_ProjDir->currentItem()) {
        OpenFolder(PathFromQString(C_Dlb_ProjDir->currentItem()->data(Qt::UserRole).toString()));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<std::string> ChooseProjectFolder(QWidget* parent, const std::string& start) {
    TFM_ProjDir dlg(parent, start);
    dlg.exec();
    if (dlg.ChosenDir.empty()) return std::nullopt;
    return dlg.ChosenDir;
}

// ---- BOQ files ----

TFM_BOQSELECT::TFM_BOQSELECT(QWidget* parent, const fs::path& folder)
    : QDialog(parent), ids_(ListBoqIdentifiers(folder)), numbering_(ids_.size()) {
    setWindowTitle(u"BOQ 파일 선택"_qs);
    C_Stg_BOQFile = new QTableWidget(int(ids_.size()), 2, this);
    C_Stg_BOQFile->setHorizontalHeaderLabels({u"선택"_qs, u"BOQ 화일 이름"_qs});
    C_Stg_BOQFile->verticalHeader()->hide();
    C_Stg_BOQFile->setSelectionBehavior(QAbstractItemView::SelectRows);
    C_Stg_BOQFile->setSelectionMode(QAbstractItemView::SingleSelection);
    C_Stg_BOQFile->setEditTriggers(QAbstractItemView::NoEditTriggers);
    C_Stg_BOQFile->horizontalHeader()->setStretchLastSection(true);
    C_Stg_BOQFile->installEventFilter(this);
    C_Bbt_Ok = new QPushButton(u"선   택"_qs, this);
    C_Bbt_Cancel = new QPushButton(u"취   소"_qs, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(C_Bbt_Ok);
    buttons->addWidget(C_Bbt_Cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(C_Stg_BOQFile, 1);
    main->addLayout(buttons);
    resize(320, 300);
    Paint();
    if (!ids_.empty()) C_Stg_BOQFile->selectRow(0);
    connect(C_Stg_BOQFile, &QTableWidget::cellClicked, this, [this](int row, int) { Toggle(row); });
    connect(C_Bbt_Ok, &QPushButton::clicked, this, [this] {
        Chosen = numbering_.SetBOQFileList(ids_);
        if (Chosen.empty()) {
            ShowMessage(MsgKind::Plain, "BOQ File의 선택이 되어있지 않습니다.", "선택");
            return;
        }
        Done = true;
        accept();
    });
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, [this] {
        Done = false;
        reject();
    });
}

void TFM_BOQSELECT::Paint() {
    for (int r = 0; r < int(ids_.size()); ++r) {
        const int n = numbering_.Number(size_t(r));
        C_Stg_BOQFile->setItem(r, 0, new QTableWidgetItem(n ? QString::number(n) : QString()));
        C_Stg_BOQFile->setItem(
            r, 1, new QTableWidgetItem(QStringFromCp949("BOQ" + ids_[size_t(r)] + ".DBF")));
    }
}

void TFM_BOQSELECT::Toggle(int row) {
    if (row < 0 || row >= int(ids_.size())) return;
    numbering_.NumDisplay(size_t(row));
    Paint();
}

bool TFM_BOQSELECT::eventFilter(QObject* watched, QEvent* event) {
    if (watched == C_Stg_BOQFile && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space && !ids_.empty()) {
        const int row = C_Stg_BOQFile->currentRow();
        Toggle(row);
        C_Stg_BOQFile->selectRow((row + 1) % int(ids_.size()));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vyn
