#pragma once
// TLineDraw: line drawing in a memo (QPlainTextEdit or QTextEdit). While a
// memo is attached, Alt with an arrow (or Home, End, PgUp, PgDn) puts the pen
// down and draws box characters into its text; Ctrl+Alt or Shift+Alt with
// them draws thick lines (Shift+Alt because many desktops keep Ctrl+Alt with
// the arrows for switching workspaces). Plain arrows then draw until Esc
// lifts the pen; Alt+D puts it down again. The text model is
// TLineDrawModel; this class moves text and caret between it and the memo
// and paints the caret shapes.

#include "controls/linedrawmodel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace vyn {

class TLineDrawCaret;

class TLineDraw : public QObject {
    Q_OBJECT
public:
    explicit TLineDraw(QObject* owner = nullptr);
    ~TLineDraw() override;

    // The attached memo: a QPlainTextEdit or a QTextEdit; anything else (or
    // nullptr) detaches.
    QWidget* Memo() const { return memo_; }
    void SetMemo(QWidget* memo);

    bool DrawMode() const { return model_.DrawMode(); }
    void SetDrawMode(bool on);
    int LineMode() const { return model_.LineMode(); }
    void SetLineMode(int mode);
    int LineWeight() const { return model_.LineWeight(); }
    int LineType() const { return model_.LineType; }
    void SetLineType(int t) { model_.LineType = t; }
    QString LineDrawPattern() const;
    void SetLineDrawPattern(const QString& pattern);
    // 0 without a memo; with word wrap on, follows the memo's width.
    int RightMargin();
    void SetRightMargin(int margin);
    bool WordWrap() const;
    void SetWordWrap(bool on);
    int About = 0;

    // The keys of line drawing, for the status text of the editors.
    static QString KeyHelpText();

signals:
    void DrawModeChange();
    void KeyDown(QWidget* memo, int key, Qt::KeyboardModifiers mods);
    void KeyUp(QWidget* memo, int key, Qt::KeyboardModifiers mods);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Detach();
    bool HandleKey(int qtKey, Qt::KeyboardModifiers mods); // true: consumed
    void LoadModel();
    void StoreModel(const std::vector<std::string>& before, int line, int col);
    void ModeChanged();

    TLineDrawModel model_;
    QPointer<QWidget> memo_;
    QPointer<TLineDrawCaret> caret_;
    int oldCursorWidth_ = 1;
    QString oldStatusTip_;
};

// Makes every double-byte character of the memo's text (box characters,
// Hangul, symbols) two columns wide in its layout, whatever the font reports,
// so that drawn tables line up. TLineDraw installs it on the memos it
// attaches; other memos may install it themselves. Installing twice does
// nothing.
void InstallWideCharLayout(QWidget* memo);

} // namespace vyn
