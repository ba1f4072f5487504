#pragma once
// TFm_Rpt_ValueCorrect: the printed columns of a saved report table in an
// editable grid (saved rows only: no row is added); Tfm_RptTitleSetting
// ("보고서제목 한영전환설정"): the Korean/English title table.

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "core/vyntable.h"
#include "reports/framework/rptsearch.h"

class QPushButton;
class QToolButton;

namespace vyn {
class TVQ_DBGrid;
class TVynTableSource;
} // namespace vyn

namespace vyn::rpt {

class TFm_Rpt_ValueCorrect : public QDialog {
public:
    explicit TFm_Rpt_ValueCorrect(QWidget* parent = nullptr);
    ~TFm_Rpt_ValueCorrect() override;
    // Opens folder/fileName and builds the columns; false after "사용할 수
    // 있는 보고서가 아닙니다.".
    bool ClassInit(const std::string& folder, const std::string& fileName);
    void Search();

    TVQ_DBGrid* c_Dbg_correct;
    QToolButton *SpeedButton1, *c_spb_search;
    // The grid's items (title and field) for the value search.
    const std::vector<RptSearchItem>& Items() const { return items_; }
    TVynTable& Table() { return table_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    TVynTable table_;
    std::unique_ptr<TVynTableSource> source_;
    std::vector<RptSearchItem> items_;
    int searchIndex_ = 0;
    std::string searchText_;
    bool searchFromCurrent_ = true;
};

class Tfm_RptTitleSetting : public QDialog {
public:
    explicit Tfm_RptTitleSetting(QWidget* parent = nullptr);
    ~Tfm_RptTitleSetting() override;
    // Copies the title table to the work folder when missing and opens it.
    bool Open();
    // "초기화": the delivered titles over the work copy.
    void Reset();

    TVQ_DBGrid* c_dbg_TitleSet;
    QPushButton *c_bbt_Confirm, *BitBtn1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Bind();
    TVynTable table_;
    std::unique_ptr<TVynTableSource> source_;
};

} // namespace vyn::rpt
