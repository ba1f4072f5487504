#include "quantity/gui/sanpanel.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "boq/gui/naepanel.h"
#include "controls/linedraw.h"
#include "core/codescheme.h"
#include "core/gui/errlistwin.h"
#include "core/gui/munjawindow.h"
#include "core/gui/printcopies.h"
#include "core/gui/uihelpers.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "panellayer/chamjo.h"
#include "panellayer/codeentry.h"
#include "panellayer/gui/codeentrydlg.h"
#include "panellayer/statusnotice.h"
#include "platform/cp949.h"
#include "platform/gui/pasteguard.h"
#include "platform/gui/qtext.h"
#include "platform/gui/qtmessages.h"
#include "platform/gui/typeahead.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "quantity/gui/sanwindows.h"

namespace vyn {

namespace {

TSanPanel*& ActiveSan() {
    static TSanPanel* p = nullptr;
    return p;
}

const QColor kInfoBk(255, 255, 225);

QFont FontOf(const SanFontSpec& f) {
    QFont font;
    if (f.name == "굴림체") {
        font = GulimCheFont(f.size * 96.0 / 72.0);
    } else {
        font = QFont(QStringFromCp949(f.name));
        font.setPointSize(f.size);
    }
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    return font;
}

SanFontSpec SpecOf(const QFont& font, const QColor& color) {
    SanFontSpec f;
    f.name = font.family() == GulimCheFont(13).family() ? std::string("굴림체")
                                                        : Cp949FromQString(font.family());
    f.size = font.pointSize() > 0 ? font.pointSize()
                                  : std::max(1, qRound(font.pixelSize() * 72.0 / 96.0));
    f.bold = font.bold();
    f.italic = font.italic();
    f.underline = font.underline();
    f.strikeOut = font.strikeOut();
    f.color = uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
    return f;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find("\r\n", from);
        lines.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 2;
    }
    return lines;
}

bool AskChoice(const std::string& question) {
    return Ask(MsgKind::Question, question, MsgButtons::YesNo, MsgButton::Yes, "선택") ==
           MsgButton::Yes;
}

bool ValidUtf8WithHighBytes(const std::string& s) {
    bool high = false;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        high = true;
        const int n = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (n < 0 || i + size_t(n) >= s.size() + 0) return false;
        for (int k = 1; k <= n; ++k)
            if (i + size_t(k) >= s.size() ||
                (static_cast<unsigned char>(s[i + size_t(k)]) & 0xC0) != 0x80)
                return false;
        i += size_t(n) + 1;
    }
    return high;
}

} // namespace

TSanPanel* TSanPanel::Active() {
    return ActiveSan();
}

TSanPanel::TSanPanel(QWidget* parent, const SanVariant& variant)
    : QWidget(parent), variant_(variant) {
    setObjectName(QStringLiteral("TSanPanel"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    split_ = new QSplitter(Qt::Vertical, this);
    split_->setChildrenCollapsible(false);
    memo_ = new QPlainTextEdit(split_);
    memo_->setObjectName(QStringLiteral("XC_Red_Memo"));
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setFrameShape(QFrame::NoFrame);
    memo_->setTabChangesFocus(false);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setFont(FontOf(variant_.userFont ? LoadSanFont() : SanFontSpec{}));
    memo_->setContextMenuPolicy(Qt::CustomContextMenu);
    memo_->setEnabled(false);
    InstallWideCharLayout(memo_);
    split_->addWidget(memo_);
    lay->addWidget(split_, 1);
    sts_ = new TStsPanel(this);
    sts_->hide();
    lay->addWidget(sts_);
    BuildMenu();
    connect(memo_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->exec(memo_->viewport()->mapToGlobal(at)); });
    connect(memo_, &QPlainTextEdit::cursorPositionChanged, this, &TSanPanel::ShowCaret);
    connect(qApp, &QApplication::focusChanged, this, &TSanPanel::FocusChanged);
    memo_->installEventFilter(this);
    ShowCaret();
}

TSanPanel::~TSanPanel() {
    if (ActiveSan() == this) ActiveSan() = nullptr;
    disconnect(qApp, nullptr, this, nullptr);
}

QWidget* TSanPanel::MemoEdit() {
    return memo_;
}
QWidget* TSanPanel::XC_Red_Memo() {
    return memo_;
}

void TSanPanel::BuildMenu() {
    menu_ = new QMenu(this);
    struct Item {
        const char16_t* caption;
        const char* name;
        QKeySequence key;
        std::function<void()> run;
    };
    const Item items[] = {
        {u"실행취소", "MI_UNDO", QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { memo_->undo(); }},
        {u"잘라내기", "MI_CUT", QKeySequence(Qt::CTRL | Qt::Key_X), [this] { memo_->cut(); }},
        {u"복사하기", "MI_COPY", QKeySequence(Qt::CTRL | Qt::Key_C), [this] { memo_->copy(); }},
        {u"붙여넣기", "MI_Paste", QKeySequence(Qt::CTRL | Qt::Key_V), [this] { PasteInto(memo_); }},
        {u"전체선택", "MI_SelectAll", QKeySequence(Qt::CTRL | Qt::Key_A),
         [this] { memo_->selectAll(); }},
        {u"특수문자", "MI_CODEINSERT", QKeySequence(Qt::ALT | Qt::Key_Q),
         [this] { InsertSpecialChar(); }},
        {variant_.codeCallCaption, "MI_CODECALL", QKeySequence(Qt::CTRL | Qt::Key_Tab),
         [this] { CodeCall(); }},
        {u"-", "MI_GUBUN1", {}, {}},
        {u"저    장", "MI_SAVE", QKeySequence(Qt::CTRL | Qt::Key_F4), [this] { SaveMemo(); }},
        {u"간이인쇄", "MI_PRINT", QKeySequence(Qt::CTRL | Qt::Key_P), [this] { PrintMemo(); }},
        {u"파일로저장", "MI_TXTCHANGE", QKeySequence(Qt::CTRL | Qt::Key_F9),
         [this] { SaveToTextFile(); }},
        {u"파일불러오기", "MI_TXTLOAD",
         QKeySequence(Qt::CTRL | (variant_.loadFileKey ? variant_.loadFileKey : Qt::Key_F5)),
         [this] { LoadFromTextFile(); }},
        {u"-", "MI_GUBUN2", {}, {}},
        {u"계산하기", "MI_CAL", QKeySequence(Qt::Key_F3), [this] { CalcMemo(); }},
        {u"찾    기", "MI_FIND", QKeySequence(Qt::Key_F4), [this] { FindText(); }},
        {u"-", "MI_GUBUN3", {}, {}},
        {u"단가조회 및 수정", "MI_DANSEARCH", QKeySequence(Qt::Key_F2),
         [this] { QueryCodeAtCursor(); }},
        {u"전체화면 표시", "MI_ALLSCREEN", QKeySequence(Qt::CTRL | Qt::Key_L),
         [this] { ChangeScreen(); }},
        {u"-", "MI_GUBUN4", {}, {}},
        {u"빠져나가기", "MI_EXIT", QKeySequence(Qt::Key_Escape), [this] { ExitEdit(); }},
    };
    for (const Item& it : items) {
        if (!variant_.codeQuery && std::string_view(it.name) == "MI_DANSEARCH") continue;
        QAction* a = std::u16string_view(it.caption) == u"-"
                         ? menu_->addSeparator()
                         : menu_->addAction(QString::fromUtf16(it.caption));
        a->setObjectName(QString::fromLatin1(it.name));
        if (!it.run) continue;
        // The shortcut is shown; the memo's key handler runs it.
        a->setShortcut(it.key);
        a->setShortcutContext(Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this, it.run);
        if (std::string_view(it.name) == "MI_ALLSCREEN") {
            a->setCheckable(true);
            allScreenItem_ = a;
        }
    }
}

// ---- loading and text ----

std::string TSanPanel::MemoText() const {
    QString t = memo_->toPlainText();
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return Cp949FromQString(t);
}

void TSanPanel::SetMemoText(const std::string& cp949) {
    QString t = QStringFromCp949(cp949);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    memo_->setPlainText(t);
}

void TSanPanel::LoadMemo(int tableIndex, TProjInfo* project, int codeClass, uint32_t recNo) {
    std::string text;
    if (!LoadSanMemo(row_, tableIndex, project, codeClass, recNo, text)) return;
    SetMemoText(text);
    memo_->setEnabled(row_.enabled);
    memo_->document()->setModified(false);
    before_ = {};
}

void TSanPanel::ReloadStored() {
    LoadMemo(row_.tableIndex, row_.project, row_.codeClass, row_.recNo);
}

bool TSanPanel::Encodable(std::string& out) const {
    int line = 1;
    for (QTextBlock b = memo_->document()->begin(); b.isValid(); b = b.next(), ++line) {
        const QString t = b.text();
        if (!Utf16ToCp949(
                std::u16string_view(reinterpret_cast<const char16_t*>(t.utf16()), size_t(t.size())),
                Unmappable::Reject)) {
            ShowMessage(MsgKind::Error,
                        std::to_string(line) + "번째 줄에 저장할 수 없는 문자가 있습니다.");
            return false;
        }
    }
    out = MemoText();
    return true;
}

bool TSanPanel::WriteMemo() {
    std::string text;
    if (!Encodable(text)) return false;
    if (WriteSanMemo(row_, text, variant_.keepTrailingBlanks) != MemoWrite::Ok) return false;
    memo_->document()->setModified(false);
    before_ = {};
    return true;
}

void TSanPanel::InsertText(const std::string& cp949) {
    QString t = QStringFromCp949(cp949);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    memo_->insertPlainText(t);
}

void TSanPanel::SetXIs_Modify(bool on) {
    isModify_ = on;
    sts_->setVisible(on);
    memo_->setReadOnly(!on);
    if (OnChangeModify) OnChangeModify(on);
}

// ---- caret, modes ----

TLineDraw* TSanPanel::LineDraw() {
    for (QWidget* w : QApplication::topLevelWidgets())
        for (TLineDraw* d : w->findChildren<TLineDraw*>())
            if (d != ownDraw_ && d->Memo() == memo_) {
                if (ownDraw_) ownDraw_->SetMemo(nullptr);
                return d;
            }
    if (!ownDraw_) {
        ownDraw_ = new TLineDraw(this);
        ownDraw_->SetLineDrawPattern(QStringLiteral(u"☆★☆★"));
        connect(ownDraw_, &TLineDraw::DrawModeChange, this, &TSanPanel::ShowCaret);
    }
    if (ownDraw_->Memo() != memo_) ownDraw_->SetMemo(memo_);
    return ownDraw_;
}

bool TSanPanel::DrawModeOn() const {
    for (QWidget* w : QApplication::topLevelWidgets())
        for (TLineDraw* d : w->findChildren<TLineDraw*>())
            if (d->Memo() == memo_) return d->DrawMode();
    return false;
}

void TSanPanel::ShowCaret() {
    const QTextCursor c = memo_->textCursor();
    const int line = c.blockNumber();
    const int column = c.position() - c.block().position();
    sts_->SetFirstTxt(QString::asprintf("Line :%3d", line + 1));
    sts_->SetSecondTxt(QString::asprintf("Column :%3d", column + 1));
    const bool draw = DrawModeOn();
    sts_->SetThirdTxt(draw ? QStringLiteral("D") : QStringLiteral("A"));
    sts_->SetHintTxt(draw ? QStringLiteral(u"선그리기모드") : QStringLiteral(u"텍스트모드"));
    sts_->SetFourthTxt(draw ? QStringLiteral(u"키:→(Right),←(Left),↑(Up),↓(Down)") : QString());
    sts_->SetLTypeShow(draw);
    if (OnDrawCh) OnDrawCh(draw);
}

void TSanPanel::SetDrawMode() {
    TLineDraw* d = LineDraw();
    d->SetDrawMode(true);
    ShowCaret();
}

void TSanPanel::SetTextMode() {
    TLineDraw* d = LineDraw();
    d->SetDrawMode(false);
    ShowCaret();
}

void TSanPanel::ToggleAllScreen() {
    fullScreen_ = !fullScreen_;
    if (allScreenItem_) allScreenItem_->setChecked(fullScreen_);
    if (OnAllScreen) OnAllScreen(fullScreen_);
}

bool TSanPanel::MemoHasFocus() const {
    return memo_->hasFocus();
}

void TSanPanel::FocusMemo() {
    memo_->setFocus(Qt::OtherFocusReason);
}

void TSanPanel::InsertSpecialChar() {
    ShowCharPicker(memo_);
}

// ---- entering and leaving ----

void TSanPanel::FocusChanged(QWidget* old, QWidget* now) {
    if (now == memo_ && old != memo_) {
        if (!entered_) {
            entered_ = true;
            sts_->PanelType = variant_.stripType;
            sts_->PanelMode = variant_.stripMode;
            LineDraw()->SetLineType(1);
            TFM_SResult::Mode() = variant_.resultTag;
            ActiveSan() = this;
            sts_->show();
            QPalette pal = memo_->palette();
            pal.setColor(QPalette::Base, kInfoBk);
            memo_->setPalette(pal);
            ShowCaret();
            if (OnSanEnter) OnSanEnter();
        }
        return;
    }
    if (!entered_ || leaving_ || old == nullptr || now == nullptr) return;
    if (old != memo_ && !(errList_ && old == errList_)) return;
    // A dialog, a popup, the result window or the separate error window is
    // not leaving the memo; neither is the docked error list.
    if (now->window() != window() || isAncestorOf(now)) return;
    LeaveMemo();
}

void TSanPanel::LeaveMemo() {
    leaving_ = true;
    if (memo_->document()->isModified()) {
        const MsgButton a = Ask(MsgKind::Question, "저장하시겠습니까?", MsgButtons::YesNoCancel,
                                MsgButton::Yes, "저장확인");
        if (a == MsgButton::Cancel || a == MsgButton::None ||
            (a == MsgButton::Yes && !WriteMemo())) {
            leaving_ = false;
            QTimer::singleShot(0, memo_, [m = memo_] { m->setFocus(); });
            return;
        }
        if (a == MsgButton::No) {
            if (!before_.Empty()) {
                PutBackValues();
                if (OnChangeValue) OnChangeValue();
            }
            ReloadStored();
        }
    }
    CloseErrorPane();
    AfterLeave(false);
    leaving_ = false;
}

void TSanPanel::CloseFind() {
    if (find_) find_->close();
}

void TSanPanel::AfterLeave(bool fullScreenOff) {
    entered_ = false;
    if (TFM_SResult* r = TFM_SResult::Open()) r->close();
    CloseFind();
    memo_->setPalette(QPalette());
    sts_->hide();
    if (fullScreenOff && fullScreen_) {
        fullScreen_ = false;
        if (allScreenItem_) allScreenItem_->setChecked(false);
        if (OnAllScreen) OnAllScreen(false);
    }
    if (OnSanModify) OnSanModify(false, true);
}

void TSanPanel::ExitEdit() {
    if (DrawModeOn()) {
        TLineDraw* d = LineDraw();
        d->SetLineMode(0);
        d->SetDrawMode(false);
        ShowCaret();
        return;
    }
    leaving_ = true;
    if (memo_->document()->isModified()) {
        const MsgButton a = Ask(MsgKind::Question, "저장하시겠습니까?", MsgButtons::YesNoCancel,
                                MsgButton::Yes, "저장확인");
        if (a == MsgButton::Yes) {
            if (!WriteMemo()) {
                leaving_ = false;
                return;
            }
            AfterLeave(true);
        } else if (a == MsgButton::No) {
            memo_->document()->setModified(false);
            if (!before_.Empty()) {
                PutBackValues();
                before_ = {};
                if (OnChangeValue) OnChangeValue();
            }
            AfterLeave(true);
            ReloadStored();
        }
    } else {
        AfterLeave(true);
    }
    leaving_ = false;
}

void TSanPanel::SaveMemo() {
    if (!WriteMemo()) return;
    if (DrawModeOn()) {
        TLineDraw* d = LineDraw();
        d->SetLineMode(0);
        d->SetDrawMode(false);
        ShowCaret();
    }
    ExitEdit();
}

// ---- keys ----

namespace {

// The memo's own keys; the ones the main window also has run here once.
struct MemoKey {
    Qt::KeyboardModifiers mods;
    int key;
    void (TSanPanel::*run)();
};
const MemoKey kMemoKeys[] = {
    {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O, &TSanPanel::IndentLines},
    {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_P, &TSanPanel::UnindentLines},
    {Qt::ControlModifier, Qt::Key_Tab, &TSanPanel::CodeCall},
    {Qt::ControlModifier, Qt::Key_F4, &TSanPanel::SaveMemo},
    {Qt::ControlModifier, Qt::Key_W, &TSanPanel::SaveMemo},
    {Qt::ControlModifier, Qt::Key_P, &TSanPanel::PrintMemo},
    {Qt::ControlModifier, Qt::Key_F9, &TSanPanel::SaveToTextFile},
    {Qt::ControlModifier, Qt::Key_F5, &TSanPanel::LoadFromTextFile},
    {Qt::ControlModifier, Qt::Key_L, &TSanPanel::ChangeScreen},
    {Qt::ControlModifier, Qt::Key_Q, &TSanPanel::ChangeScreen},
    {Qt::ControlModifier, Qt::Key_Y, &TSanPanel::DeleteCurrentLine},
    {Qt::NoModifier, Qt::Key_F2, &TSanPanel::QueryCodeAtCursor},
    {Qt::NoModifier, Qt::Key_F3, &TSanPanel::CalcMemo},
    {Qt::NoModifier, Qt::Key_F4, &TSanPanel::FindText},
    {Qt::NoModifier, Qt::Key_Escape, &TSanPanel::ExitEdit},
};

// loadKey: the key that loads a text file with Ctrl (0: F5).
const MemoKey* FindMemoKey(const QKeyEvent* k, int loadKey) {
    const auto mods = k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    int key = k->key();
    if (loadKey != 0 && mods == Qt::ControlModifier) {
        if (key == Qt::Key_F5) return nullptr;
        if (key == loadKey) key = Qt::Key_F5;
    }
    for (const MemoKey& m : kMemoKeys)
        if (m.key == key && m.mods == mods) return &m;
    return nullptr;
}

} // namespace

bool TSanPanel::eventFilter(QObject* o, QEvent* e) {
    if (o == memo_) {
        if (e->type() == QEvent::ShortcutOverride) {
            // Keys the main window also has run the memo's command, once.
            if (FindMemoKey(static_cast<QKeyEvent*>(e), variant_.loadFileKey)) {
                e->accept();
                return true;
            }
        } else if (e->type() == QEvent::KeyPress) {
            if (HandleKey(static_cast<QKeyEvent*>(e))) return true;
        } else if (e->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_D && (k->modifiers() & Qt::AltModifier)) ShowCaret();
            if (memo_->document()->isModified() && OnSanModify) OnSanModify(true, false);
        }
    }
    if (errWindow_ && o == errWindow_ && e->type() == QEvent::Close) {
        // Closed by its close box (not by docking): the whole pane goes.
        QTimer::singleShot(0, this, [this] {
            if (errWindow_ && !errWindow_->isVisible()) CloseErrorPane();
        });
    }
    return QWidget::eventFilter(o, e);
}

bool TSanPanel::HandleKey(QKeyEvent* k) {
    const MemoKey* m = FindMemoKey(k, variant_.loadFileKey);
    if (m == nullptr) return false;
    (this->*m->run)();
    return true;
}

void TSanPanel::IndentLines() {
    Indent(true);
}

void TSanPanel::UnindentLines() {
    Indent(false);
}

void TSanPanel::DeleteCurrentLine() {
    QTextCursor c = memo_->textCursor();
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    if (!c.atEnd())
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    else if (c.block().blockNumber() > 0) {
        // The last line takes the line end before it.
        const int end = c.position();
        c.setPosition(c.block().position() - 1);
        c.setPosition(end, QTextCursor::KeepAnchor);
    }
    c.removeSelectedText();
    memo_->setTextCursor(c);
}

void TSanPanel::Indent(bool in) {
    QTextCursor c = memo_->textCursor();
    const int start = c.selectionStart(), end = c.selectionEnd();
    QTextDocument* doc = memo_->document();
    const QTextBlock first = doc->findBlock(start), last = doc->findBlock(std::max(start, end - 1));
    if (!in && doc->characterAt(start) != QLatin1Char(' ')) return;
    QTextCursor e(doc);
    e.beginEditBlock();
    int shift = 0;
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        const int at = b == first ? start : b.position();
        if (in) {
            e.setPosition(at);
            e.insertText(QStringLiteral(" "));
            ++shift;
        } else if (doc->characterAt(at) == QLatin1Char(' ')) {
            e.setPosition(at);
            e.deleteChar();
            --shift;
        }
        if (b == last) break;
    }
    e.endEditBlock();
    QTextCursor sel(doc);
    sel.setPosition(start);
    sel.setPosition(std::max(start, end + shift), QTextCursor::KeepAnchor);
    memo_->setTextCursor(sel);
}

// ---- find ----

void TSanPanel::FindText() {
    if (!find_) {
        auto* d = new QDialog(this);
        d->setWindowTitle(QStringLiteral(u"찾기"));
        d->setAttribute(Qt::WA_DeleteOnClose);
        auto* lay = new QHBoxLayout(d);
        lay->addWidget(new QLabel(QStringLiteral(u"찾을 내용:"), d));
        findEdit_ = new QLineEdit(d);
        lay->addWidget(findEdit_, 1);
        auto* next = new QPushButton(QStringLiteral(u"다음 찾기"), d);
        auto* cancel = new QPushButton(QStringLiteral(u"취  소"), d);
        next->setDefault(true);
        lay->addWidget(next);
        lay->addWidget(cancel);
        connect(next, &QPushButton::clicked, this, [this] { FindNext(findEdit_->text()); });
        connect(cancel, &QPushButton::clicked, d, &QDialog::close);
        find_ = d;
    }
    find_->show();
    find_->raise();
    // The text to find is typed over what was looked for last.
    findEdit_->setFocus();
    findEdit_->selectAll();
    GiveKeyboardTo(*find_);
}

void TSanPanel::FindNext(const QString& text) {
    if (text.isEmpty()) return;
    const QTextCursor c = memo_->textCursor();
    const int from = c.hasSelection() ? c.selectionEnd() : 0;
    const int at = memo_->toPlainText().indexOf(text, from, Qt::CaseSensitive);
    if (at < 0) {
        ShowMessage(MsgKind::Information, "찾고자하는 문장이 더이상 존재하지 않습니다.");
        return;
    }
    QTextCursor s(memo_->document());
    s.setPosition(at);
    s.setPosition(at + int(text.size()), QTextCursor::KeepAnchor);
    memo_->setTextCursor(s);
    memo_->setFocus();
}

// ---- calculation and errors ----

void TSanPanel::CalcMemo() {
    if (row_.project == nullptr || row_.recNo == 0) return;
    if (before_.Empty()) before_ = SnapshotRow(row_);
    SanCalcOutcome out = CalcSanMemo(row_, MemoText());
    if (out.errors) {
        ShowErrors(out.listing);
    } else {
        CloseErrorPane();
        TProjInfo& p = *row_.project;
        std::map<std::string, std::string> described;
        const std::vector<ResultRow> rows =
            SplitResultColumns(out.listing, [&p, &described](const std::string& marks) {
                return DescribeReferences(p, marks, &described);
            });
        TFM_SResult* r = TFM_SResult::ForEditor(memo_);
        r->SetAmountRows(QStringFromCp949(out.caption),
                         QStringFromCp949(MoneyText(out.ma, out.la, out.eq)), rows);
        r->ShowAtRow(ResultRowForCaret(rows, memo_->textCursor().blockNumber()));
    }
    if (OnChangeValue) OnChangeValue();
}

void TSanPanel::ShowErrors(const std::vector<std::string>& texts) {
    if (!errList_) ShowErrorPane();
    errList_->clear();
    for (const std::string& l : texts)
        errList_->addItem(QStringFromCp949(l));
}

void TSanPanel::ShowErrorPane() {
    if (errList_) return;
    errList_ = new QListWidget(split_);
    errList_->setObjectName(QStringLiteral("XC_Lst_Err"));
    errList_->setFont(GulimCheFont(12));
    split_->addWidget(errList_);
    const int total = split_->height();
    if (total - 50 - split_->handleWidth() < 60) {
        // Too low for a docked list: its own window.
        ToggleErrorWindow();
    } else {
        split_->setSizes({total - 50 - split_->handleWidth(), 50});
    }
    errList_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(errList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu m(this);
        QAction* clear = m.addAction(QStringLiteral(u"에러메세지 지우기"));
        QAction* sep =
            m.addAction(errWindow_ ? QStringLiteral(u"결   합") : QStringLiteral(u"분   리"));
        QAction* close = m.addAction(QStringLiteral(u"없애기"));
        QAction* chosen = m.exec(errList_->viewport()->mapToGlobal(at));
        if (chosen == clear) errList_->clear();
        if (chosen == sep) ToggleErrorWindow();
        if (chosen == close) {
            if (errWindow_)
                errWindow_->close();
            else
                CloseErrorPane();
        }
    });
    connect(errList_, &QListWidget::itemClicked, this, [this] { memo_->setFocus(); });
    connect(errList_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* it) { ErrorListDblClick(errList_->row(it)); });
}

void TSanPanel::CloseErrorPane() {
    if (errList_) {
        errList_->deleteLater();
        errList_->hide();
        errList_->setParent(nullptr);
        errList_ = nullptr;
    }
    if (errWindow_) {
        QWidget* w = errWindow_;
        errWindow_ = nullptr;
        w->removeEventFilter(this);
        w->close();
        w->deleteLater();
    }
}

void TSanPanel::ToggleErrorWindow() {
    if (!errList_) return;
    TIniFile ini(RetSizePath());
    std::error_code ec;
    std::filesystem::create_directories(WorkDir(), ec);
    if (!errWindow_) {
        auto* w = new QWidget(this, Qt::Tool | Qt::WindowStaysOnTopHint);
        w->setWindowTitle(QStringLiteral(u"에러메세지"));
        auto* lay = new QVBoxLayout(w);
        lay->setContentsMargins(0, 0, 0, 0);
        QRect g(mapToGlobal(QPoint(0, height())), QSize(std::max(width(), 300), 120));
        g.setLeft(ini.ReadInteger("ERRPOS", "LEFT", g.left()));
        g.setTop(ini.ReadInteger("ERRPOS", "TOP", g.top()));
        g.setHeight(ini.ReadInteger("ERRPOS", "HEIGHT", g.height()));
        g.setWidth(ini.ReadInteger("ERRPOS", "WIDTH", g.width()));
        w->setGeometry(g);
        TellWindowPlaceSave(
            ini.WriteInteger("ERRBOXHEIGHT", "HEIGHT", std::max(errList_->height(), 1)),
            RetSizePath());
        lay->addWidget(errList_);
        errList_->setFont(GulimCheFont(12));
        errWindow_ = w;
        w->installEventFilter(this);
        w->show();
        memo_->setFocus();
    } else {
        QWidget* w = errWindow_;
        const QRect g = w->geometry();
        TIniSave save(ini);
        bool ok = ini.WriteInteger("ERRPOS", "LEFT", g.left());
        ok = ini.WriteInteger("ERRPOS", "TOP", g.top()) && ok;
        ok = ini.WriteInteger("ERRPOS", "HEIGHT", g.height()) && ok;
        ok = ini.WriteInteger("ERRPOS", "WIDTH", g.width()) && ok;
        // A place the file did not take is told once; the pane closes.
        TellWindowPlaceSave(ok && save.Commit(), RetSizePath());
        errWindow_ = nullptr;
        w->removeEventFilter(this);
        split_->addWidget(errList_);
        const int h = ini.ReadInteger("ERRBOXHEIGHT", "HEIGHT", 50);
        split_->setSizes({std::max(1, split_->height() - h - split_->handleWidth()), h});
        w->close();
        w->deleteLater();
        memo_->update();
    }
}

void TSanPanel::ErrorListDblClick(int index) {
    memo_->setFocus();
    if (!errList_ || index < 0 || index >= errList_->count()) return;
    const std::string text = Cp949FromQString(errList_->item(index)->text());
    const size_t open = text.find('('), close = text.find(')');
    const std::string tag =
        open == 0 && close != std::string::npos ? text.substr(1, close - 1) : std::string();
    if (row_.DetailLine() && Trim(tag.size() > 12 ? tag.substr(12) : std::string()).empty()) {
        ShowMessage(MsgKind::Information, "상위목록의 오류입니다.");
        return;
    }
    const size_t at = text.find(" Line ");
    if (at == std::string::npos) return;
    int line = std::atoi(text.c_str() + at + 6);
    line = std::clamp(line, 1, memo_->document()->blockCount());
    const QTextBlock b = memo_->document()->findBlockByNumber(line - 1);
    QTextCursor c(b);
    c.setPosition(b.position() + b.length() - (b.next().isValid() ? 0 : 1),
                  QTextCursor::KeepAnchor);
    memo_->setTextCursor(c);
    memo_->ensureCursorVisible();
}

// ---- references ----

bool TSanPanel::RunSubWin(const std::string& tag, int mode, SubWinPick& pick) {
    MemoSubWinPort* port = CurrentMemoSubWinPort();
    if (port == nullptr) {
        ShowNotReady(Cp949FromQString(QString::fromUtf16(variant_.codeCallCaption)));
        return false;
    }
    if (port->IsOpen() || row_.project == nullptr) return false;
    return port->Run(*row_.project, row_.startKey, tag, mode, row_.codeClass, pick);
}

void TSanPanel::CodeCall() {
    SubWinPick pick;
    if (RunSubWin("S", SanCallerMode(row_.codeClass), pick)) InsertPickedReference(pick);
}

void TSanPanel::InsertPickedReference(const SubWinPick& pick) {
    const std::string text = PickedReference(row_, pick, AskChoice);
    memo_->setFocus();
    if (text.empty()) return;
    InsertText(text);
    if (OnSanModify) OnSanModify(true, false);
}

void TSanPanel::InsertReference(const MemoReferenceSource& source) {
    memo_->setFocus();
    bool refused = false;
    const std::string text =
        DroppedReference(row_, source.project, source.keys, source.tableName, AskChoice, refused);
    if (refused) return;
    if (!text.empty()) InsertText(text);
    if (OnSanModify) OnSanModify(true, false);
}

void TSanPanel::QueryCodeAtCursor() {
    const QTextCursor c = memo_->textCursor();
    const QTextBlock b = c.block();
    const int column = int(Cp949FromQString(b.text().left(c.position() - b.position())).size());
    const std::vector<std::string> lines = SplitLines(MemoText());
    const std::string code = CodeAtCaret(lines, c.blockNumber(), column);
    if (code.empty()) {
        ShowMessage(MsgKind::Warning, "현재 커서 위치에 사용된 코드가 없습니다", "확인");
        return;
    }
    if (row_.project == nullptr) return;
    const std::string group = CodeGroupKey(code);
    if (group == "M" || group == "L" || group == "G") {
        InitPriceInput(*row_.project, row_.codeClass, group, code);
        TFm_LMEInput dlg(this);
        dlg.exec();
    } else if (!group.empty() && group != "F/" && group != "$" && group != "F") {
        // The entry of the code's own class (the table that lists it), not
        // of the table the memo belongs to.
        InitCodeInput(*row_.project, ClassOfCodeEx(*row_.project, code), FitText(code, 12));
        TFM_HCodeInput dlg(this);
        dlg.exec();
    }
}

// ---- files and prints ----

void TSanPanel::SaveToTextFile() {
    std::string text;
    if (!Encodable(text)) return;
    std::filesystem::path folder = WorkDir();
    std::string name;
    for (;;) {
        // The name checked is the one written, ".TXT" added.
        auto file = ChooseWritableFile("파일로저장", folder, "Text files (*.txt)|*.TXT", name,
                                       "텍스트", ".TXT");
        if (!file) return;
        std::error_code ec;
        if (std::filesystem::exists(*file, ec) &&
            Ask(MsgKind::Question, "화일이 존재합니다. 덮어씌우시겠습니까?", MsgButtons::YesNo) !=
                MsgButton::Yes)
            return;
        if (SaveMemoTextFile(*file, text)) return;
        // The path and the reason, and the chooser again where it was.
        ShowMessage(MsgKind::Error, FileWriteFailure("텍스트", *file));
        folder = file->parent_path();
        name = PathText(file->filename());
    }
}

void TSanPanel::LoadFromTextFile() {
    auto file = ChooseOpenFile("파일불러오기", WorkDir(), "Text files (*.txt)|*.TXT");
    if (!file) return;
    std::string text;
    switch (ReadMemoTextFile(*file, text)) {
    case MemoFileRead::Ok:
        break;
    case MemoFileRead::TooLong:
        ShowMessage(MsgKind::Error, "내용이 너무 길어서 불러올 수 없습니다.");
        return;
    case MemoFileRead::Unreadable:
        ShowMessage(MsgKind::Error, "파일을 읽을 수 없습니다.");
        return;
    }
    if (ValidUtf8WithHighBytes(text) || !Cp949ToUtf16(text, Unmappable::Reject)) {
        ShowMessage(MsgKind::Error, "CP949 텍스트 파일이 아닙니다.");
        return;
    }
    TFM_LoadTxt dlg(this);
    dlg.SetFileName(QStringFromPath(*file), text);
    dlg.exec();
    if (!dlg.Done) return;
    memo_->setFocus();
    InsertText(dlg.Result);
}

void TSanPanel::PrintMemo() {
    DialogOwner owner(window()); // the chooser gives the keyboard back to the memo's window
    QPrinter printer(QPrinter::HighResolution);
    if (!AskPrintOption(this, &printer)) return;
    if (!ChoosePrintTarget(printer, "MemoDump.pdf")) return;
    const auto pages =
        LayoutMemoDump(DumpHeader(), SplitLines(MemoText()), PrintOrientation == 'P' ? 'P' : 'L');
    if (!PaintLinePages(printer, pages)) ShowMessage(MsgKind::Error, "인쇄를 시작할 수 없습니다.");
}

std::string TSanPanel::RestoreValues() {
    return RestoreRow(row_, before_);
}

void TSanPanel::PutBackValues() {
    if (const std::string fault = RestoreValues(); !fault.empty())
        ShowMessage(MsgKind::Error, "계산 전의 값으로 되돌리지 못했습니다.\r" + fault, "오류");
}

std::string TSanPanel::DumpHeader() const {
    return SanDumpHeader(row_);
}

void TSanPanel::ChooseSanFontNow() {
    ChooseSanFont(this);
}

void ChooseSanFont(TSanPanel* editor) {
    if (editor == nullptr) return;
    auto* memo = static_cast<QPlainTextEdit*>(editor->XC_Red_Memo());
    QFontDialog dlg(memo->font(), editor);
    if (dlg.exec() != QDialog::Accepted) return; // cancelled: the font stays
    const QFont font = dlg.currentFont();
    const SanFontSpec spec = SpecOf(font, memo->palette().color(QPalette::Text));
    SaveSanFontText(SanFontToText(spec));
    memo->setFont(FontOf(spec));
}

void RegisterSanPanel() {
    SetSanEditorMaker([](QWidget* parent) -> TSanEditor* { return new TSanPanel(parent); });
}

} // namespace vyn
