#include "reports/framework/gui/rptvaluesearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/gui/uihelpers.h"
#include "core/vyntable.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"

namespace vyn::rpt {

Tfm_RptValueSearch::Tfm_RptValueSearch(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"찾 기"_qs);
    auto* grid = new QGridLayout(this);
    ComboBox1 = new QComboBox(this);
    Edit1 = new QLineEdit(this);
    c_btn_Search = new QPushButton(u"찾  기"_qs, this);
    c_chk_Next = new QCheckBox(u"현재위치부터"_qs, this);
    grid->addWidget(new QLabel(u"항목 선택:"_qs, this), 0, 0);
    grid->addWidget(ComboBox1, 0, 1, 1, 2);
    grid->addWidget(new QLabel(u"찾을 문자:"_qs, this), 1, 0);
    grid->addWidget(Edit1, 1, 1, 1, 2);
    grid->addWidget(c_chk_Next, 2, 1);
    grid->addWidget(c_btn_Search, 2, 2);
    ComboBox1->setMinimumWidth(220);
    connect(c_btn_Search, &QPushButton::clicked, this, [this] { RunSearch(); });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { RunSearch(); });
    connect(ComboBox1, &QComboBox::activated, this, [this](int i) { ItemIndex = i; });
    EnterMovesOn({c_chk_Next});
}

void Tfm_RptValueSearch::SetSearch(TVynTable& table, const std::string& memo, int currentPage,
                                   int itemIndex, const std::string& text, bool fromCurrent) {
    table_ = &table;
    items_ = RptSearchItems(memo);
    ComboBox1->clear();
    for (const RptSearchItem& item : items_)
        ComboBox1->addItem(QStringFromCp949(item.text));
    ItemIndex = itemIndex;
    if (itemIndex >= 0 && itemIndex < ComboBox1->count()) ComboBox1->setCurrentIndex(itemIndex);
    Text = text;
    Edit1->setText(QStringFromCp949(text));
    FromCurrent = fromCurrent;
    c_chk_Next->setChecked(fromCurrent);
    PositionRptSearch(table, currentPage);
    Edit1->setFocus();
}

void Tfm_RptValueSearch::SetSearchItems(TVynTable& table, std::vector<RptSearchItem> items,
                                        int itemIndex, const std::string& text, bool fromCurrent) {
    table_ = &table;
    items_ = std::move(items);
    afterCurrent_ = true;
    ComboBox1->clear();
    for (const RptSearchItem& item : items_)
        ComboBox1->addItem(QStringFromCp949(item.text));
    ItemIndex = itemIndex;
    if (itemIndex >= 0 && itemIndex < ComboBox1->count()) ComboBox1->setCurrentIndex(itemIndex);
    Text = text;
    Edit1->setText(QStringFromCp949(text));
    FromCurrent = fromCurrent;
    c_chk_Next->setChecked(fromCurrent);
    Edit1->setFocus();
}

void Tfm_RptValueSearch::RunSearch() {
    FoundPage = 0;
    foundRec_ = 0;
    FromCurrent = c_chk_Next->isChecked();
    const int index = ComboBox1->currentIndex();
    if (!table_ || index < 0 || index >= static_cast<int>(items_.size())) {
        ShowMessage(MsgKind::Warning, "찾을 항목을 선택해 주십시요.");
        return;
    }
    ItemIndex = index;
    const RptSearchItem& item = items_[static_cast<size_t>(index)];
    const char kind = RptSearchKind(*table_, item.field);
    const std::string text = Cp949FromQString(Edit1->text());
    if (!CheckRptSearchText(kind, text)) return;
    Text = text;
    if (afterCurrent_ && FromCurrent) table_->Skip();
    if (FindRptValue(*table_, item.field, kind, text, FromCurrent)) {
        FoundPage = static_cast<int>(table_->Data().GetInteger("F_PAGE"));
        foundRec_ = table_->RecNo();
    }
    accept();
}

} // namespace vyn::rpt
