#pragma once
// TFM_SmallFind: the one-word find prompt ("찾기"). The caller shows it
// modally and, when SmallFindDone is set, searches for SmallFindWord
// (panellayer/smallfind.h).

#include "panellayer/smallfind.h"

#include <QDialog>

namespace vyn {

class TByteLimitEdit;

class TFM_SmallFind : public QDialog {
    Q_OBJECT
public:
    explicit TFM_SmallFind(QWidget* parent = nullptr);

    TByteLimitEdit* C_Edt_Find;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vyn
