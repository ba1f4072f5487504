/*
 * Edits, runs and saves macro text, with a catalogue of macros that can be opened beside the
 * editor. OpenMacroWindow loads the text, calls InitMacro and runs the window modally; MacroRun
 * then passes the text on with the project, table index and keys held in MacroWindow. Text is
 * CP949 with CR LF outside the window and Unicode with LF inside, converted on the way in and out.
 * Closing goes through done(), which saves the text and the window's geometry. TFM_UsrMSave is a
 * small dialog that stores the current text as a user macro.
 */
#include "panellayer/gui/macrowindow.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/bytelimitedit.h"
#include "controls/linedraw.h"
#include "core/gui/errlistwin.h"
#include "core/gui/uihelpers.h"
#include "core/startup.h"
#include "core/utils.h"
#include "panellayer/macrocatalog.h"
#include "panellayer/workmacro.h"
#include "platform/gui/pasteguard.h"
#include "platform/gui/qtext.h"
#include "platform/gui/screenplace.h"
#include "platform/gui/typeahead.h"
#include "platform/msgbox.h"

namespace vyn {

namespace {

QToolButton* ToolButton(QWidget* parent, const QString& text, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    // A click must not take the keyboard away from the editor or the list.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TFM_Macro::TFM_Macro(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("매크로"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(2, 2, 2, 2);
    body->setSpacing(2);

    auto* strip = new QHBoxLayout;
    C_Sbt_Close = ToolButton(this, QStringLiteral("종료"), QStringLiteral("종료(ESC)"));
    C_Sbt_MacroRun = ToolButton(this, QStringLiteral("실 행"), QStringLiteral("매크로 실행(F3)"));
    C_Sbt_MacroSave = ToolButton(this, QStringLiteral("저 장"), QStringLiteral("매크로 저장(F4)"));
    C_Spb_Mac = ToolButton(this, QStringLiteral("분류보기"), QStringLiteral("분류보기(F6)"));
    for (QToolButton* b : {C_Sbt_Close, C_Sbt_MacroRun, C_Sbt_MacroSave, C_Spb_Mac})
        strip->addWidget(b);
    strip->addStretch(1);
    body->addLayout(strip);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    C_Red_Macro = new QPlainTextEdit(splitter_);
    C_Red_Macro->setLineWrapMode(QPlainTextEdit::NoWrap);
    C_Red_Macro->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    C_Red_Macro->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    C_Red_Macro->setFont(GulimCheFont(13));
    C_Red_Macro->setContextMenuPolicy(Qt::CustomContextMenu);
    C_LDW_MACRO = new TLineDraw(this);
    C_LDW_MACRO->SetLineDrawPattern(QStringLiteral("☆★☆★"));
    C_LDW_MACRO->SetMemo(C_Red_Macro);

    C_Pnl_Catalogue = new QWidget(splitter_);
    auto* right = new QVBoxLayout(C_Pnl_Catalogue);
    right->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    gubunLabel_ = new QLabel(QStringLiteral("분류목록"), C_Pnl_Catalogue);
    top->addWidget(gubunLabel_);
    C_Cmb_Gubun = new QComboBox(C_Pnl_Catalogue);
    // Entry i of the box is category i, so handlers turn the index into a code with
    // MacroCategoryCode.
    for (int i = 0; i < MacroCategoryCount; ++i)
        C_Cmb_Gubun->addItem(QStringFromCp949(MacroCategoryCaption(i)));
    top->addWidget(C_Cmb_Gubun, 1);
    C_Spb_Return = new QPushButton(QStringLiteral("내용보기"), C_Pnl_Catalogue);
    // The button must not take the focus: C_Spb_ReturnClick opens an entry only while the list has
    // it.
    C_Spb_Return->setFocusPolicy(Qt::NoFocus);
    top->addWidget(C_Spb_Return);
    right->addLayout(top);
    views_ = new QStackedWidget(C_Pnl_Catalogue);
    C_Lvw_MacList = new QTreeWidget(views_);
    C_Lvw_MacList->setRootIsDecorated(false);
    C_Lvw_MacList->setHeaderLabels(
        {QStringLiteral("코드"), QStringLiteral("분류"), QStringLiteral("항목")});
    C_Lvw_MacList->setColumnWidth(0, 70);
    C_Lvw_MacList->setColumnWidth(1, 80);
    C_Lvw_MacList->setColumnWidth(2, 200);
    // The list is page 0 and the detail, added further down, is page 1. C_Spb_ReturnClick switches
    // by these numbers.
    views_->addWidget(C_Lvw_MacList);
    auto* detail = new QWidget(views_);
    auto* dl = new QVBoxLayout(detail);
    dl->setContentsMargins(0, 0, 0, 0);
    C_Edt_HangMok = new QLineEdit(detail);
    C_Edt_HangMok->setReadOnly(true);
    C_Red_MacDetail = new QPlainTextEdit(detail);
    C_Red_MacDetail->setReadOnly(true);
    C_Red_MacDetail->setLineWrapMode(QPlainTextEdit::NoWrap);
    C_Red_MacDetail->setFont(GulimCheFont(13));
    C_Red_MacDetail->setContextMenuPolicy(Qt::CustomContextMenu);
    dl->addWidget(C_Edt_HangMok);
    dl->addWidget(C_Red_MacDetail, 1);
    views_->addWidget(detail);
    right->addWidget(views_, 1);
    // Adding a widget the splitter already holds moves it to the end, so these two calls fix the
    // order: editor on the left, catalogue on the right. The stretch factor gives extra width to
    // the editor.
    splitter_->addWidget(C_Red_Macro);
    splitter_->addWidget(C_Pnl_Catalogue);
    splitter_->setStretchFactor(0, 1);
    C_Pnl_Catalogue->hide();
    body->addWidget(splitter_, 1);

    // Commands with their keys.
    C_Pmn_Menu = new QMenu(this);
    // Adds a command to the editor's context menu. One with a key is also added to the window
    // itself, so that the key works while the menu is closed; one without a key is reached through
    // the menu.
    auto command = [&](const QString& text, const QKeySequence& key, auto fn) {
        QAction* a = C_Pmn_Menu->addAction(text);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a);
        }
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    command(QStringLiteral("매크로 실행"), QKeySequence(Qt::Key_F3), [this] { MacroRun(); });
    command(QStringLiteral("매크로저장"), QKeySequence(Qt::Key_F4), [this] { OpenUserSave(); });
    // This action is kept because ShowCatalogue changes its caption.
    catalogueAction_ = command(QStringLiteral("분류보기"), QKeySequence(Qt::Key_F6),
                               [this] { ShowCatalogue(!catalogueShown_); });
    C_Pmn_Menu->addSeparator();
    command(QStringLiteral("되돌리기"), QKeySequence(), [this] { C_Red_Macro->undo(); });
    command(QStringLiteral("붙여넣기"), QKeySequence(), [this] { PasteInto(C_Red_Macro); });
    command(QStringLiteral("잘라내기"), QKeySequence(), [this] { C_Red_Macro->cut(); });
    command(QStringLiteral("복사하기"), QKeySequence(), [this] { C_Red_Macro->copy(); });
    command(QStringLiteral("모두선택"), QKeySequence(), [this] { C_Red_Macro->selectAll(); });
    C_Pmn_Menu->addSeparator();
    command(QStringLiteral("선그리기모드"), QKeySequence(),
            [this] { C_LDW_MACRO->SetDrawMode(!C_LDW_MACRO->DrawMode()); });
    connect(C_Red_Macro, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { C_Pmn_Menu->exec(C_Red_Macro->mapToGlobal(p)); });
    auto* detailMenu = new QMenu(this);
    connect(detailMenu->addAction(QStringLiteral("복사하기")), &QAction::triggered, this,
            [this] { C_Red_MacDetail->copy(); });
    connect(detailMenu->addAction(QStringLiteral("모두선택")), &QAction::triggered, this,
            [this] { C_Red_MacDetail->selectAll(); });
    connect(
        C_Red_MacDetail, &QWidget::customContextMenuRequested, this,
        [this, detailMenu](const QPoint& p) { detailMenu->exec(C_Red_MacDetail->mapToGlobal(p)); });

    connect(C_Sbt_Close, &QToolButton::clicked, this, [this] { close(); });
    connect(C_Sbt_MacroRun, &QToolButton::clicked, this, [this] { MacroRun(); });
    connect(C_Sbt_MacroSave, &QToolButton::clicked, this, [this] { OpenUserSave(); });
    connect(C_Spb_Mac, &QToolButton::clicked, this, [this] { ShowCatalogue(!catalogueShown_); });
    connect(C_Spb_Return, &QPushButton::clicked, this, [this] { C_Spb_ReturnClick(); });
    // activated comes from the user's choice and not from setCurrentIndex, so showEvent has to
    // fill the list itself.
    connect(C_Cmb_Gubun, &QComboBox::activated, this,
            [this](int i) { DisplayMac(MacroCategoryCode(i)); });
    connect(C_Lvw_MacList, &QTreeWidget::itemDoubleClicked, this, [this] { C_Spb_ReturnClick(); });
    C_Red_Macro->installEventFilter(this);
    C_Lvw_MacList->installEventFilter(this);
    C_Red_MacDetail->installEventFilter(this);
}

// Loads CP949 text with CR LF line ends; the editor works with LF alone. MacroText is the way
// back.
void TFM_Macro::SetMacroText(const std::string& text) {
    C_Red_Macro->setPlainText(
        QStringFromCp949(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Puts a CR before each LF, so "a\nb" comes out as "a\r\nb". Going byte by byte is sound because
// the second byte of a CP949 character is never in the control range.
std::string TFM_Macro::MacroText() const {
    std::string s = Cp949FromQString(C_Red_Macro->toPlainText());
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

void TFM_Macro::DisplayMac(const std::string& category) {
    C_Lvw_MacList->clear();
    // The vyn:: is needed: inside the class the plain name means this method, which returns
    // nothing to loop over.
    for (const MacroCatalogueEntry& e : vyn::DisplayMac(category)) {
        auto* item = new QTreeWidgetItem(C_Lvw_MacList);
        // Column 0 must hold the code, since Change looks the entry up by it; column 2 becomes the
        // heading of the detail page.
        item->setText(0, QStringFromCp949(e.code));
        item->setText(1, QStringFromCp949(e.kind));
        item->setText(2, QStringFromCp949(e.item));
    }
}

void TFM_Macro::showEvent(QShowEvent* e) {
    if (FormulaTable.Active()) FormulaTable.Data().ClearFilter();
    C_Cmb_Gubun->setCurrentIndex(MacroCategoryCount - 1);
    DisplayMac("");
    // The stored size for the editor alone is used here, as the constructor leaves the catalogue
    // hidden.
    MacroGeometry g = ReadMacroGeometry();
    resize(g.oneWidth, g.oneHeight);
    move(g.left, g.top);
    C_Red_Macro->setFocus();
    QDialog::showEvent(e);
}

// Keeps two stored widths, one for the editor alone and one with the catalogue, and a common
// height. The current size is stored for the state being left before the window takes the other
// width. Opened at 600 by 500 with a stored wide width of 900, the window becomes 900 by 500;
// hidden again at 950 by 550, it stores 950 and becomes 600 by 550.
void TFM_Macro::ShowCatalogue(bool show) {
    MacroGeometry g = ReadMacroGeometry();
    g.left = x();
    g.top = y();
    if (show) {
        g.oneWidth = width();
        g.oneHeight = height();
        g.twoHeight = height();
    } else {
        g.twoWidth = width();
        g.twoHeight = height();
        g.oneHeight = height();
    }
    WriteMacroGeometry(g);
    catalogueShown_ = show;
    C_Pnl_Catalogue->setVisible(show);
    // The caption names what the next press does, so the button, its hint and the menu entry
    // change together.
    QString caption = show ? QStringLiteral("분류숨기기") : QStringLiteral("분류보기");
    C_Spb_Mac->setText(caption);
    C_Spb_Mac->setToolTip(caption + QStringLiteral("(F6)"));
    catalogueAction_->setText(caption);
    if (show)
        resize(g.twoWidth, g.twoHeight);
    else
        resize(g.oneWidth, g.oneHeight);
    C_Red_Macro->viewport()->update();
}

// Switches between the list and the detail page. It serves the button, a double click, Enter in
// the list and Escape in the detail.
void TFM_Macro::C_Spb_ReturnClick() {
    if (views_->currentIndex() == 1) {
        views_->setCurrentIndex(0);
        C_Spb_Return->setText(QStringLiteral("내용보기"));
        C_Cmb_Gubun->setVisible(true);
        gubunLabel_->setVisible(true);
        // With the focus back in the list, Enter or the button can open the next entry at once.
        C_Lvw_MacList->setFocus();
        return;
    }
    QTreeWidgetItem* item = C_Lvw_MacList->currentItem();
    // A current row alone is not enough: the list must also have the focus, otherwise the user is
    // asked to choose.
    if (!C_Lvw_MacList->hasFocus() || !item) {
        CurrentMessageBackend().Show(MsgKind::Warning, "선택확인",
                                     "보고자하는 내용을 선택해 주세요.", MsgButtons::Ok,
                                     MsgButton::Ok);
        return;
    }
    C_Spb_Return->setText(QStringLiteral("화면전환"));
    // The category box is hidden with the list, so the category cannot be changed while an entry
    // is being read.
    C_Cmb_Gubun->setVisible(false);
    gubunLabel_->setVisible(false);
    views_->setCurrentIndex(1);
    C_Edt_HangMok->setText(item->text(2));
    Change();
}

// Reads the current entry by the code in column 0 and shows it with LF line ends.
void TFM_Macro::Change() {
    QTreeWidgetItem* item = C_Lvw_MacList->currentItem();
    std::string text;
    if (item && ReadMacroEntry(Cp949FromQString(item->text(0)), text))
        C_Red_MacDetail->setPlainText(
            QStringFromCp949(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Nothing runs without a project or when the text cannot be stored as CP949, the form
// RunMacroCommand receives.
void TFM_Macro::MacroRun() {
    if (!MacroWindow.project || !Cp949Storable(C_Red_Macro->toPlainText())) return;
    RunMacroCommand(*MacroWindow.project, MacroWindow.tableIndex, MacroWindow.keys, MacroText());
    // A failed run's error list opens over this window, which holds the
    // program until it closes: the list becomes this window's own, so that
    // it takes the keys now and goes with the window.
    TFm_CalErrList* list = QtErrorListHost().Window();
    // Nothing to move when no list is showing, or when an earlier run already made it this
    // window's child.
    if (!list || !list->isVisible() || list->parentWidget() == this) return;
    // The flags are passed along because setParent without them would turn the list into an
    // embedded child. Changing the parent also hides it, hence the show() below.
    list->setParent(this, list->windowFlags());
    CentreOnScreen(list); // as it opened: whole on the screen, title bar included
    list->show();
    list->raise();
    GiveKeyboardTo(*list);
    if (QWidget* first = list->focusWidget()) first->setFocus(Qt::ActiveWindowFocusReason);
}

void TFM_Macro::OpenUserSave() {
    if (!Cp949Storable(C_Red_Macro->toPlainText())) return;
    auto* d = new TFM_UsrMSave(MacroText(), this);
    d->exec();
    // The answer is read before the dialog is deleted.
    bool saved = d->Saved();
    delete d;
    // The chosen category is listed again, since the saved macro may belong in it.
    if (saved) DisplayMac(MacroCategoryCode(C_Cmb_Gubun->currentIndex()));
}

// The geometry is written even when the text is not, and the result tells only whether the text
// could be stored as CP949. The size goes to the pair for the present state, with or without the
// catalogue; the other pair keeps its stored values.
bool TFM_Macro::MacroSave() {
    const bool storable = Cp949Storable(C_Red_Macro->toPlainText());
    if (storable) SaveMacroText(MacroText()); // a failure to write is ignored
    MacroGeometry g = ReadMacroGeometry();
    if (catalogueShown_) {
        g.twoWidth = width();
        g.twoHeight = height();
    } else {
        g.oneWidth = width();
        g.oneHeight = height();
    }
    g.left = x();
    g.top = y();
    WriteMacroGeometry(g);
    return storable;
}

// close() on a visible dialog also ends here, through reject(). Returning without QDialog::done
// keeps the window open. refused_ allows that once: the first refusal holds the window, and a
// second close goes through even if the text is refused again. saved_ keeps a later call from
// saving twice.
void TFM_Macro::done(int r) {
    if (!saved_) {
        // Refused for the text: the window stays for the line to be mended;
        // closed again as it is, Macro.Txt keeps what it held.
        if (!MacroSave() && !refused_) {
            refused_ = true;
            return;
        }
        saved_ = true;
    }
    QDialog::done(r);
}

bool TFM_Macro::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    if (watched == C_Red_Macro) {
        // Escape ends line drawing first, and closes the window only when pressed outside that
        // mode. Alt+X closes it too, but not while drawing.
        bool esc = k->key() == Qt::Key_Escape && !(k->modifiers() & Qt::AltModifier);
        bool altX = k->key() == Qt::Key_X && k->modifiers() == Qt::AltModifier;
        if (esc && C_LDW_MACRO->DrawMode()) {
            C_LDW_MACRO->SetLineMode(0);
            C_LDW_MACRO->SetDrawMode(false);
            return true;
        }
        if ((esc || altX) && !C_LDW_MACRO->DrawMode()) {
            close();
            return true;
        }
        if (k->key() == Qt::Key_Y && k->modifiers() == Qt::ControlModifier) {
            // Ctrl+Y deletes the caret's line.
            QTextCursor c = C_Red_Macro->textCursor();
            c.movePosition(QTextCursor::StartOfBlock);
            // Moving to the next block selects the line with its break. On the last line that move
            // fails, so the selection runs to the end of the line and then takes in the break
            // before it.
            if (!c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor)) {
                c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                // In "ab\ncd" with the caret in the second line, the selection becomes 2 to 5 and
                // "ab" remains, with no empty line after it. A single line has no break before it
                // and is just emptied.
                if (c.block().blockNumber() > 0) {
                    int end = c.position();
                    c.setPosition(c.block().position() - 1);
                    c.setPosition(end, QTextCursor::KeepAnchor);
                }
            }
            // The cursor is a copy, but the removal acts on the document, and the editor's own
            // caret follows. Returning true keeps the editor from treating Ctrl+Y as redo.
            c.removeSelectedText();
            return true;
        }
    } else if (watched == C_Lvw_MacList) {
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            C_Spb_ReturnClick();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    } else if (watched == C_Red_MacDetail && k->key() == Qt::Key_Escape) {
        // Escape goes back to the list here; left to the dialog it would close the whole window.
        C_Spb_ReturnClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Takes the macro text when it is built, so what is saved is the text as it stood when the dialog
// opened. There is no save button: Enter in the last field saves.
TFM_UsrMSave::TFM_UsrMSave(std::string macroText, QWidget* parent)
    : QDialog(parent), text_(std::move(macroText)) {
    setWindowTitle(QStringLiteral("사용자 매크로 저장"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("사용자정의코드"), this), 0, 0);
    auto* codeRow = new QHBoxLayout;
    // The prefix is only a label; Save passes on just what is typed after it.
    codeRow->addWidget(new QLabel(QStringLiteral("Z-MU"), this));
    C_Edt_UsrCode = new TByteLimitEdit(this, UserMacroCodeWidth, true);
    C_Edt_UsrCode->setMaximumWidth(100);
    codeRow->addWidget(C_Edt_UsrCode);
    codeRow->addStretch(1);
    grid->addLayout(codeRow, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("주석문 1"), this), 1, 0);
    C_Edt_Jusuk1 = new TByteLimitEdit(this, 40, false);
    C_Edt_Jusuk1->setMinimumWidth(320);
    grid->addWidget(C_Edt_Jusuk1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("주석문 2"), this), 2, 0);
    C_Edt_Jusuk2 = new TByteLimitEdit(this, 40, false);
    grid->addWidget(C_Edt_Jusuk2, 2, 1);
    for (QWidget* w : {static_cast<QWidget*>(C_Edt_UsrCode), static_cast<QWidget*>(C_Edt_Jusuk1),
                       static_cast<QWidget*>(C_Edt_Jusuk2)})
        w->installEventFilter(this);
}

// True means the dialog has closed, whether saved or declined; saved_ tells the two apart for
// OpenUserSave. Any other result leaves it open with the focus on the code.
bool TFM_UsrMSave::Save() {
    switch (SaveUserMacro(C_Edt_UsrCode->Cp949Text(), C_Edt_Jusuk1->Cp949Text(),
                          C_Edt_Jusuk2->Cp949Text(), text_)) {
    case UserMacroSave::Saved:
        saved_ = true;
        accept();
        return true;
    case UserMacroSave::Declined:
        reject();
        return true;
    default:
        C_Edt_UsrCode->setFocus();
        return false;
    }
}

bool TFM_UsrMSave::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter walks through the fields in the order they were created, and saves from the
            // second comment.
            if (watched == C_Edt_Jusuk2)
                Save();
            else
                focusNextChild();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Without a project or selected rows the window does not open, since a run needs both.
void OpenMacroWindow(const std::vector<std::string>& lines, TProjInfo* project,
                     const KeyList& selection, int job) {
    if (!project || selection.items.empty()) return;
    TFM_Macro w;
    std::string text;
    // The separator goes before each line but the first, so "a" and "b" give "a\r\nb" with no
    // break at the end.
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\r\n" : "") + lines[i];
    w.SetMacroText(text);
    // This comes before exec(), which returns only when the window closes, so that MacroWindow is
    // set up before the user can start a run.
    InitMacro(*project, selection.items, job);
    w.exec();
}

} // namespace vyn
