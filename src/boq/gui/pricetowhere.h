#pragma once
// TFM_PriceToWhere ("금액계상(Where)"): where the amount of the chosen detail
// lines counts: material "M", labour "L", expense "E" or split "T".

#include <QDialog>
#include <optional>
#include <string>

class QPushButton;
class QRadioButton;

namespace vyn {

class TFM_PriceToWhere : public QDialog {
    Q_OBJECT
public:
    explicit TFM_PriceToWhere(QWidget* parent = nullptr);
    // Stores the initial letter; always true.
    bool InitPriceToWhere(const std::string& letter);
    void FormShow();
    void C_Bbt_OkClick();
    bool Done() const { return done_; }
    const std::string& Answer() const { return answer_; }

    QRadioButton* C_Rbt_Ma;
    QRadioButton* C_Rbt_La;
    QRadioButton* C_Rbt_Eq;
    QRadioButton* C_Rbt_Lme;
    QPushButton* C_Bbt_Ok;
    QPushButton* C_Bbt_Cancel;

private:
    std::string initial_;
    std::string answer_;
    bool done_ = false;
};

// Shows the dialog modally on `letter`: the letter chosen, nothing when
// cancelled.
std::optional<std::string> AskPriceToWhere(const std::string& letter, QWidget* parent = nullptr);

} // namespace vyn
