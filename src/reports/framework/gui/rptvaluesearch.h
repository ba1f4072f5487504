#pragma once
// Tfm_RptValueSearch ("찾 기"): the value search over a saved report table
// from the preview: an item (printed column), the text, "현재위치부터"; a
// hit turns the preview to its page. Closes after every search.

#include <QDialog>
#include <string>
#include <vector>

#include "reports/framework/rptsearch.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace vyn {
class TVynTable;
}

namespace vyn::rpt {

class Tfm_RptValueSearch : public QDialog {
public:
    explicit Tfm_RptValueSearch(QWidget* parent = nullptr);

    // Mode "P": the table of the preview showing currentPage, its layout
    // memo and the remembered item, text and from-current state.
    void SetSearch(TVynTable& table, const std::string& memo, int currentPage, int itemIndex,
                   const std::string& text, bool fromCurrent);
    // Mode "V": the correction grid's items; the search starts after the
    // current record when from-current is checked.
    void SetSearchItems(TVynTable& table, std::vector<RptSearchItem> items, int itemIndex,
                        const std::string& text, bool fromCurrent);
    // Runs the search (the button and Enter).
    void RunSearch();

    // Results read by the opener.
    int FoundPage = 0; // 0: nothing found
    int ItemIndex = 0;
    std::string Text;
    bool FromCurrent = true;

    QComboBox* ComboBox1;
    QLineEdit* Edit1;
    QPushButton* c_btn_Search;
    QCheckBox* c_chk_Next;

private:
    TVynTable* table_ = nullptr;
    std::vector<RptSearchItem> items_;
    bool afterCurrent_ = false; // mode "V"
    uint32_t foundRec_ = 0;

public:
    uint32_t FoundRecord() const { return foundRec_; }
};

} // namespace vyn::rpt
