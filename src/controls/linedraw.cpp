/*
 * Lets the user draw lines with the keyboard in a QPlainTextEdit or QTextEdit. For a key that may
 * draw, TLineDraw copies the document into model_ as CP949 lines with byte columns, lets the model
 * act, then writes the changed lines and the caret back. A highlighter spaces double-byte
 * characters to two columns so that the text forms an even grid. While the pen is down an overlay
 * paints its caret and the editor's own is hidden. SetMemo attaches to one editor at a time, and
 * Detach gives back its cursor width and status tip.
 */
#include "controls/linedraw.h"

#include "platform/gui/qtext.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextEdit>

namespace vyn {

namespace {

// The two editor classes share no base with the calls we need.
struct Editor {
    QPlainTextEdit* plain = nullptr;
    QTextEdit* rich = nullptr;

    // qobject_cast gives null for a null widget or one of another class, which leaves both
    // pointers null. Test the object before any other call, since each of them goes to rich when
    // plain is null.
    explicit Editor(QWidget* w)
        : plain(qobject_cast<QPlainTextEdit*>(w)), rich(qobject_cast<QTextEdit*>(w)) {}
    explicit operator bool() const { return plain || rich; }
    QTextDocument* document() const { return plain ? plain->document() : rich->document(); }
    QTextCursor cursor() const { return plain ? plain->textCursor() : rich->textCursor(); }
    void setCursor(const QTextCursor& c) const {
        plain ? plain->setTextCursor(c) : rich->setTextCursor(c);
    }
    QRect cursorRect() const { return plain ? plain->cursorRect() : rich->cursorRect(); }
    QTextCursor cursorAt(QPoint p) const {
        return plain ? plain->cursorForPosition(p) : rich->cursorForPosition(p);
    }
    QWidget* viewport() const { return plain ? plain->viewport() : rich->viewport(); }
    QScrollBar* vbar() const {
        return plain ? plain->verticalScrollBar() : rich->verticalScrollBar();
    }
    QScrollBar* hbar() const {
        return plain ? plain->horizontalScrollBar() : rich->horizontalScrollBar();
    }
    void ensureVisible() const {
        plain ? plain->ensureCursorVisible() : rich->ensureCursorVisible();
    }
    int cursorWidth() const { return plain ? plain->cursorWidth() : rich->cursorWidth(); }
    void setCursorWidth(int w) const { plain ? plain->setCursorWidth(w) : rich->setCursorWidth(w); }
    bool wrap() const {
        return plain ? plain->lineWrapMode() != QPlainTextEdit::NoWrap
                     : rich->lineWrapMode() != QTextEdit::NoWrap;
    }
    void setWrap(bool on) const {
        if (plain)
            plain->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        else
            rich->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    }
};

// Width of one byte column in the memo's font.
qreal ColumnWidth(const QFont& font) {
    // The space is the unit for one byte of text; a double-byte character is meant to fill two.
    return QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
}

// Character position in a line for a byte column of its CP949 text.
int PosOfByteCol(const std::string& cp949, int col) {
    // Counts characters while walking the bytes: one with the high bit set takes its successor
    // along, unless it is the last. For 가A, 3 bytes long, column 2 gives position 1 and column 3
    // gives 2; column 1 falls inside the first character and gives 0. Columns past the end count
    // one each, so column 5 gives 4, which the caller has to clamp.
    int pos = 0, i = 0, n = static_cast<int>(cp949.size());
    while (i < col && i < n) {
        i += (static_cast<unsigned char>(cp949[i]) & 0x80) && i + 1 < n ? 2 : 1;
        if (i <= col) ++pos;
    }
    return pos + std::max(0, col - n);
}

// eventFilter also uses this mapping to choose the shortcuts it claims, so a key that maps to
// Other is not claimed.
LdKey MapKey(int k) {
    switch (k) {
    case Qt::Key_Left:
        return LdKey::Left;
    case Qt::Key_Right:
        return LdKey::Right;
    case Qt::Key_Up:
        return LdKey::Up;
    case Qt::Key_Down:
        return LdKey::Down;
    case Qt::Key_Home:
        return LdKey::Home;
    case Qt::Key_End:
        return LdKey::End;
    case Qt::Key_PageUp:
        return LdKey::PgUp;
    case Qt::Key_PageDown:
        return LdKey::PgDn;
    case Qt::Key_Escape:
        return LdKey::Esc;
    case Qt::Key_Delete:
        return LdKey::Delete;
    case Qt::Key_Backspace:
        return LdKey::Backspace;
    case Qt::Key_Space:
        return LdKey::Space;
    case Qt::Key_D:
        return LdKey::D;
    case Qt::Key_Alt:
        return LdKey::Alt;
    case Qt::Key_Control:
        return LdKey::Ctrl;
    default:
        return LdKey::Other;
    }
}

// Other Qt modifiers, such as the keypad flag, are dropped.
unsigned MapMods(Qt::KeyboardModifiers m) {
    unsigned r = 0;
    if (m & Qt::ShiftModifier) r |= LdShift;
    if (m & Qt::AltModifier) r |= LdAlt;
    if (m & Qt::ControlModifier) r |= LdCtrl;
    if (m & Qt::MetaModifier) r |= LdMeta;
    return r;
}

// Letter spacing that widens each double-byte character to two columns.
class WideCharLayout : public QSyntaxHighlighter {
public:
    // The document becomes the parent and deletes the highlighter. The name lets
    // InstallWideCharLayout find it again.
    explicit WideCharLayout(QTextDocument* doc) : QSyntaxHighlighter(doc) { setObjectName(kName); }
    static constexpr const char* kName = "vynWideCharLayout";

protected:
    // The spacing is for display only: setFormat changes neither the text nor the undo history.
    // Neighbours that need the same extra share one run. With a space of 7 pixels and a glyph of
    // 12 the extra is 14 - 12 = 2; a glyph wider than 14 gets a negative one.
    void highlightBlock(const QString& text) override {
        QFont font = document()->defaultFont();
        QFontMetricsF fm(font);
        qreal two = 2 * ColumnWidth(font);
        int runStart = -1;
        qreal runExtra = 0;
        auto flush = [&](int end) {
            if (runStart < 0) return;
            QTextCharFormat f;
            f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            f.setFontLetterSpacing(runExtra);
            setFormat(runStart, end - runStart, f);
            runStart = -1;
        };
        for (int i = 0; i < text.size(); ++i) {
            QChar ch = text[i];
            qreal extra = 0;
            if (ch.unicode() >= 0x80) extra = two - fm.horizontalAdvance(ch);
            bool widen = std::abs(extra) > 0.01;
            // The tolerance of 0.01 keeps rounding noise from splitting a run.
            if (runStart >= 0 && (!widen || std::abs(extra - runExtra) > 0.01)) flush(i);
            if (widen && runStart < 0) {
                runStart = i;
                runExtra = extra;
            }
        }
        // A run that reaches the end of the block is still open here.
        flush(text.size());
    }
};

// Follows font changes of the memo.
class FontWatcher : public QObject {
public:
    // As a child of the highlighter the watcher is deleted with it, and Qt then drops the event
    // filter.
    FontWatcher(QWidget* memo, QSyntaxHighlighter* h) : QObject(h), h_(h) {
        memo->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        // The spacing was worked out from the old font's widths, so every block has to be measured
        // again.
        if (e->type() == QEvent::FontChange) h_->rehighlight();
        return false;
    }

private:
    QSyntaxHighlighter* h_;
};

} // namespace

void InstallWideCharLayout(QWidget* memo) {
    Editor ed(memo);
    if (!ed) return;
    QTextDocument* doc = ed.document();
    // Detach leaves the highlighter on the document, so attaching the same memo again finds it
    // here. The lookup goes by name through the base class because WideCharLayout declares no
    // Q_OBJECT of its own.
    if (doc->findChild<QSyntaxHighlighter*>(WideCharLayout::kName, Qt::FindDirectChildrenOnly))
        return;
    auto* h = new WideCharLayout(doc);
    new FontWatcher(memo, h);
}

// Paints the caret of a pen that is down, over the memo's viewport.
class TLineDrawCaret : public QWidget {
public:
    // A child of the viewport is painted on top of the text. It lets mouse events through to the
    // editor and follows the viewport's size by way of the event filter.
    TLineDrawCaret(QWidget* viewport, TLineDraw* owner) : QWidget(viewport), owner_(owner) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(viewport->rect());
        viewport->installEventFilter(this);
        show();
    }
    QRect cell; // in viewport coordinates

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Resize) setGeometry(static_cast<QWidget*>(o)->rect());
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        // Mode 0 paints nothing, because the editor's own caret is visible then.
        int mode = owner_->LineMode();
        if (mode == 0 || cell.isEmpty()) return;
        QPainter p(this);
        // A one-pixel pen draws the right and bottom edges just outside the rectangle, so it is
        // shrunk to keep the outline within the cell.
        QRect r = cell.adjusted(0, 0, -1, -1);
        switch (mode) {
        case 1:
            p.fillRect(cell, QColor(0, 0, 0, 110));
            break;
        case 2:
            p.setPen(Qt::black);
            p.drawEllipse(r);
            p.drawLine(r.bottomLeft(), r.topRight());
            break;
        case 3: {
            p.setPen(Qt::black);
            p.drawRect(r);
            QFont f = font();
            f.setPixelSize(std::max(6, cell.height() - 4));
            p.setFont(f);
            p.drawText(cell, Qt::AlignCenter, QStringLiteral("◎"));
            break;
        }
        default:
            p.setPen(Qt::black);
            p.drawRect(r);
            // Leaves a gap of one pixel inside the outline: in a cell 14 wide the frame lies at 0
            // and 13 and the fill runs from 2 to 11.
            p.fillRect(r.adjusted(2, 2, -1, -1), Qt::black);
            break;
        }
    }

private:
    TLineDraw* owner_;
};

TLineDraw::TLineDraw(QObject* owner) : QObject(owner) {
    // The caret is updated before the signal goes out, so receivers find the editor in its new
    // state.
    model_.OnDrawModeChange = [this] {
        ModeChanged();
        emit DrawModeChange();
    };
}

TLineDraw::~TLineDraw() {
    Detach();
}

QString TLineDraw::KeyHelpText() {
    return QStringLiteral(
        "선그리기: Alt+방향키 가는 선, Ctrl+Alt+방향키 또는 Shift+Alt+방향키 굵은 선, "
        "Esc 펜 들기, Alt+D 펜 내리기");
}

void TLineDraw::Detach() {
    if (!memo_) {
        memo_ = nullptr;
        return;
    }
    Editor ed(memo_);
    memo_->removeEventFilter(this);
    if (ed) {
        ed.setCursorWidth(oldCursorWidth_);
        // Cuts only the connections that lead to this object; those made by others stay.
        disconnect(ed.vbar(), nullptr, this, nullptr);
        disconnect(ed.hbar(), nullptr, this, nullptr);
    }
    disconnect(memo_, nullptr, this, nullptr);
    memo_->setStatusTip(oldStatusTip_);
    // The viewport lives on after detaching, so its child has to be deleted explicitly.
    delete caret_;
    caret_ = nullptr;
    memo_ = nullptr;
}

void TLineDraw::SetMemo(QWidget* memo) {
    if (memo == memo_) return;
    // The old memo is released before the new one is examined, so null or an unsupported widget
    // simply detaches.
    Detach();
    Editor ed(memo);
    if (!ed) return;
    memo_ = memo;
    // Width and tip must be saved before they are overwritten, or Detach would have nothing to
    // restore.
    oldCursorWidth_ = ed.cursorWidth();
    oldStatusTip_ = memo->statusTip();
    memo->setStatusTip(KeyHelpText());
    memo->installEventFilter(this);
    connect(memo, &QObject::destroyed, this, [this] { memo_ = nullptr; });
    InstallWideCharLayout(memo);
    caret_ = new TLineDrawCaret(ed.viewport(), this);
    // The caret cell is in viewport coordinates, so scrolling makes it stale just as a cursor move
    // does.
    auto follow = [this] { ModeChanged(); };
    connect(ed.vbar(), &QScrollBar::valueChanged, this, follow);
    connect(ed.hbar(), &QScrollBar::valueChanged, this, follow);
    if (ed.plain)
        connect(ed.plain, &QPlainTextEdit::cursorPositionChanged, this, [this] { ModeChanged(); });
    if (ed.rich)
        connect(ed.rich, &QTextEdit::cursorPositionChanged, this, [this] { ModeChanged(); });
    ed.setCursorWidth(model_.LineMode() == 0 ? 2 : 0);
}

void TLineDraw::ModeChanged() {
    Editor ed(memo_);
    if (!ed || !caret_) return;
    ed.setCursorWidth(model_.LineMode() == 0 ? 2 : 0);
    QRect r = ed.cursorRect();
    // The pen covers a double-byte cell, 14 pixels wide for a space of 7.
    int w = qRound(2 * ColumnWidth(ed.document()->defaultFont()));
    caret_->cell = QRect(r.left(), r.top(), std::max(w, 2), r.height());
    caret_->update();
}

void TLineDraw::SetLineMode(int mode) {
    model_.SetLineMode(mode);
}

void TLineDraw::SetDrawMode(bool on) {
    if (!memo_) {
        model_.SetDrawMode(on);
        return;
    }
    model_.StoreDrawMode(on);
    // Replays the key a user would press, so text, caret and signals take the same path as for
    // typing. Alt also carries the first case past the early exit in HandleKey.
    HandleKey(on ? Qt::Key_D : Qt::Key_Escape, on ? Qt::AltModifier : Qt::NoModifier);
}

QString TLineDraw::LineDrawPattern() const {
    return QStringFromCp949(model_.LineDrawPattern);
}
void TLineDraw::SetLineDrawPattern(const QString& p) {
    model_.LineDrawPattern = Cp949FromQString(p);
}

int TLineDraw::RightMargin() {
    Editor ed(memo_);
    if (!ed) return 0;
    // With wrapping on, the margin is derived from the viewport and stored in the model. A width
    // of 705 pixels holds 50 whole cells of 14, which gives 2 * 50 - 2 = 98 columns, one cell
    // short of the edge. Without wrapping the stored value stands.
    if (ed.wrap()) {
        qreal w = 2 * ColumnWidth(ed.document()->defaultFont());
        if (w > 0) model_.RightMargin = 2 * int(ed.viewport()->width() / w) - 2;
    }
    return model_.RightMargin;
}

void TLineDraw::SetRightMargin(int margin) {
    Editor ed(memo_);
    // Ignored while wrapping, when RightMargin derives the value itself.
    if (ed && !ed.wrap()) model_.RightMargin = margin;
}

bool TLineDraw::WordWrap() const {
    Editor ed(memo_);
    return ed && ed.wrap();
}

void TLineDraw::SetWordWrap(bool on) {
    Editor ed(memo_);
    if (ed) ed.setWrap(on);
}

void TLineDraw::LoadModel() {
    Editor ed(memo_);
    QTextDocument* doc = ed.document();
    // Loaded afresh for each key that reaches the model, so edits made directly in the editor are
    // picked up. Needs an attached memo, which HandleKey has checked.
    model_.lines.clear();
    model_.lines.reserve(doc->blockCount());
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        model_.lines.push_back(Cp949FromQString(b.text()));
    QTextCursor c = ed.cursor();
    model_.hasSelection = c.hasSelection();
    QTextBlock b = c.block();
    model_.line = b.blockNumber();
    // The editor counts characters and the model counts bytes: after 가A the position is 2 and the
    // column 3.
    model_.col = static_cast<int>(Cp949FromQString(b.text().left(c.positionInBlock())).size());
    model_.firstVisibleLine = ed.cursorAt(QPoint(0, 0)).blockNumber();
    // At least 1, because it divides the viewport height in the next step.
    int lineHeight = std::max(1, QFontMetrics(doc->defaultFont()).lineSpacing());
    model_.visibleLines = std::max(1, ed.viewport()->height() / lineHeight);
    // Called for its side effect: with wrapping on it refreshes model_.RightMargin for the current
    // viewport width.
    RightMargin();
}

void TLineDraw::StoreModel(const std::vector<std::string>& before, int line, int col) {
    Editor ed(memo_);
    QTextDocument* doc = ed.document();
    bool changed = model_.lines != before;
    if (changed) {
        QTextCursor w(doc);
        // The edit block turns all changed lines into a single undo step.
        w.beginEditBlock();
        for (size_t i = 0; i < model_.lines.size(); ++i) {
            if (i < before.size() && model_.lines[i] == before[i]) continue;
            QString text = QStringFromCp949(model_.lines[i]);
            if (i < static_cast<size_t>(doc->blockCount())) {
                QTextBlock b = doc->findBlockByNumber(static_cast<int>(i));
                w.setPosition(b.position());
                // length() includes the block separator. Stopping one short replaces the text
                // without joining the next line to it.
                w.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
                w.insertText(text);
            } else {
                // Lines are visited in ascending order, so appended ones land in sequence.
                w.movePosition(QTextCursor::End);
                w.insertText(QStringLiteral("\n") + text);
            }
        }
        w.endEditBlock();
    }
    // Setting a cursor drops the selection, so it is done only if the text or the position has
    // changed.
    if (changed || model_.line != line || model_.col != col) {
        QTextBlock b = doc->findBlockByNumber(model_.line);
        if (!b.isValid()) return;
        QTextCursor c(doc);
        // The model's column may lie beyond the text of the line; length() - 1 is the last
        // position inside the block.
        c.setPosition(b.position() + std::min(PosOfByteCol(model_.lines[model_.line], model_.col),
                                              b.length() - 1));
        ed.setCursor(c);
    }
}

// Returns true when the model has used the key up, and eventFilter then keeps it from the editor.
bool TLineDraw::HandleKey(int qtKey, Qt::KeyboardModifiers qmods) {
    Editor ed(memo_);
    if (!ed) return false;
    LdKey key = MapKey(qtKey);
    unsigned mods = MapMods(qmods);
    // Plain editing with the pen up: the model would only report the key.
    if (!model_.DrawMode() && model_.LineMode() == 0 && !(mods & LdAlt)) {
        emit KeyDown(memo_, qtKey, qmods);
        return false;
    }
    LoadModel();
    // Kept so that StoreModel can tell which lines, and whether the caret, have changed.
    std::vector<std::string> before = model_.lines;
    int line = model_.line, col = model_.col;
    LdKeyResult r = model_.HandleKey(key, mods);
    // Done on the editor itself, since StoreModel leaves the cursor alone when neither text nor
    // position changed.
    if (r.collapseSelection) {
        QTextCursor c = ed.cursor();
        c.clearSelection();
        ed.setCursor(c);
    }
    StoreModel(before, line, col);
    if (r.consumed || r.fireKeyDown) {
        ed.ensureVisible();
        ModeChanged();
    }
    // A used key is reported as 0, so receivers can tell it from one the editor will still handle.
    if (r.fireKeyDown) emit KeyDown(memo_, r.consumed ? 0 : qtKey, qmods);
    return r.consumed;
}

bool TLineDraw::eventFilter(QObject* watched, QEvent* event) {
    if (watched != memo_) return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Keep the drawing keys from the application's shortcuts; other
        // chords (menu shortcuts) stay with the application.
        auto* ke = static_cast<QKeyEvent*>(event);
        LdKey k = MapKey(ke->key());
        bool alt = ke->modifiers() & Qt::AltModifier;
        bool drawing = model_.DrawMode() || model_.LineMode() != 0;
        bool move = k == LdKey::Left || k == LdKey::Right || k == LdKey::Up || k == LdKey::Down ||
                    k == LdKey::Home || k == LdKey::End || k == LdKey::PgUp || k == LdKey::PgDn;
        // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary KeyPress instead of
        // triggering a shortcut. Alt+Left is claimed even with the pen up, Alt+D and Esc only
        // while drawing, and Ctrl+S not at all.
        if ((move && (alt || drawing)) || (k == LdKey::D && alt && drawing) ||
            (k == LdKey::Esc && drawing)) {
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        return HandleKey(ke->key(), ke->modifiers());
    }
    case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(event);
        emit KeyUp(memo_, ke->key(), ke->modifiers());
        return false;
    }
    default:
        return false;
    }
}

} // namespace vyn
