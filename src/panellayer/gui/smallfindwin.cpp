/*
 * Runs a small fixed-size prompt for one search word. Each showing clears SmallFindDone and loads
 * SmallFindWord, fully selected so that typing replaces it. Key presses of the edit are filtered
 * here: Enter hands the text to SmallFindAccept and closes the dialog only when that returns true,
 * and Escape rejects.
 */
#include "panellayer/gui/smallfindwin.h"

#include "controls/bytelimitedit.h"
#include "core/gui/uihelpers.h"
#include "core/utils.h"
#include "platform/gui/screenplace.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace vyn {

TFM_SmallFind::TFM_SmallFind(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("찾기"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(GulimCheFont(12));
    C_Edt_Find = new TByteLimitEdit(this);
    auto* main = new QVBoxLayout(this);
    main->addWidget(C_Edt_Find);
    C_Edt_Find->installEventFilter(this);
    setFixedSize(184, 48);
    CentreOnScreenWhenShown(this);
}

void TFM_SmallFind::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    SmallFindDone = false;
    C_Edt_Find->SetCp949Text(SmallFindWord);
    C_Edt_Find->selectAll();
    C_Edt_Find->setFocus();
    SetHangulInput(1);
}

bool TFM_SmallFind::eventFilter(QObject* watched, QEvent* event) {
    if (watched == C_Edt_Find && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (SmallFindAccept(C_Edt_Find->Cp949Text())) accept();
            // Returned even when the word was refused: the key is used up, QDialog gets no Enter,
            // and the prompt stays open.
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vyn
