/*
 * Lets the user edit how a report is printed: titles, label positions, fonts, paper direction, and
 * the order, width and style of its items. SetInfo reads the option dialog's memo into the
 * controls and into Layout, and each item gets a panel that can be selected, dragged between
 * strips or resized. Page settings are mostly written to the memo at once, while item edits stay
 * in Layout until c_spb_SaveClick merges them and writes the memo out. Item numbers index both
 * Layout.items and Panels, so the two must stay parallel. The filling_ flag keeps programmatic
 * updates from counting as edits, and changed_ decides whether there is something to save.
 */
#include "reports/framework/gui/rptsubjwin.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/gui/numedit.h"
#include "core/projinfo.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "reports/framework/gui/rptfontdlg.h"
#include "reports/framework/gui/rptmain.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptmemo.h"

namespace vyn::rpt {

namespace {

QString Q(const std::string& s) {
    return QStringFromCp949(s);
}
std::string S(const QString& s) {
    return Cp949FromQString(s);
}

constexpr int kItemHeight = 36, kRowHeight = 20, kExcludedHeight = 24, kExcludedLineWidth = 60;

bool IsOneOf(const std::string& code, std::initializer_list<const char*> codes) {
    return std::any_of(codes.begin(), codes.end(), [&](const char* c) { return code == c; });
}

// Replaces one field of a '|' separated list, lengthening the list first if it has fewer than the
// given number of parts. An unterminated list such as "1|0" first becomes "1|0|", so that the
// padding adds new fields rather than running into the last one.
void SetListPart(std::string& list, int part, int parts, std::string_view value) {
    if (!list.empty() && list.back() != '|') list += '|';
    while (CountRptFields(list) < parts)
        list += '|';
    SetRptField(part, list, value);
}

// Reads the leading decimal digits and stops at the first other character, so "255|" gives 2, 25,
// then 255. Text that is empty or starts with a non-digit gives 0. There is no range check: a
// number too large for 32 bits wraps round.
uint32_t ColourNumber(const std::string& text) {
    uint32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    return v;
}

} // namespace

// ---------------------------------------------------------------- items

TSubjPanel::TSubjPanel(TFm_RptSubjAdd* editor, int item, QWidget* parent)
    : QLabel(parent), Item(item), editor_(editor) {
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Box);
    // Paint marks the current item through the palette's Window colour, which a child label shows
    // only when it fills its own background.
    setAutoFillBackground(true);
    // Without tracking, move events arrive only while a button is held, and the split cursor could
    // not appear on hovering.
    setMouseTracking(true);
    setToolTip(QString());
}

// The grip for resizing is the last five pixel columns: on a panel 100 wide it starts at x = 95.
// Only columns in the printed strip have it, since record lines take the full strip width and
// excluded items are not drawn to their exact share.
bool TSubjPanel::NearRightEdge(int x) const {
    const TSubjItem& it = editor_->Layout.items[static_cast<size_t>(Item)];
    return !it.recordLine && editor_->Layout.StripOf(Item) == SubjStrip::Printed &&
           x >= width() - 5;
}

// The press alone decides between resizing and a possible drag, and the later move and release
// events follow that choice. The start point is kept in screen coordinates, the same ones the move
// handler compares it with.
void TSubjPanel::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    pressed_ = true;
    dragging_ = false;
    resizing_ = NearRightEdge(e->position().toPoint().x());
    press_ = e->globalPosition().toPoint();
    editor_->SelectItem(Item);
}

void TSubjPanel::mouseMoveEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    if (!pressed_) {
        setCursor(NearRightEdge(at.x()) ? Qt::SplitHCursor : Qt::ArrowCursor);
        return;
    }
    if (resizing_) {
        // Only the panel changes while the mouse moves. The stored width is set on release by
        // ResizeItem, which also shifts the neighbouring panels.
        resize(std::max(1, at.x()), height());
        return;
    }
    // A drag begins once the pointer has moved more than 15 pixels, counted as horizontal plus
    // vertical distance: 10 across and 6 down is 16 and starts it, 10 and 5 does not. This keeps a
    // slightly shaky click a plain selection.
    if (!dragging_ && editor_->Layout.movable &&
        (e->globalPosition().toPoint() - press_).manhattanLength() > 15) {
        dragging_ = true;
        setCursor(Qt::DragMoveCursor);
    }
}

void TSubjPanel::mouseReleaseEvent(QMouseEvent* e) {
    if (!pressed_) return;
    pressed_ = false;
    setCursor(Qt::ArrowCursor);
    if (resizing_) {
        resizing_ = false;
        editor_->ResizeItem(Item, std::max(0, e->position().toPoint().x()));
        return;
    }
    if (!dragging_) return;
    dragging_ = false;
    SubjStrip strip;
    int target = -1;
    // StripAt expects editor coordinates, while the event is relative to this panel, hence the way
    // through the screen position. A release outside the visible strips leaves the item where it
    // was.
    if (editor_->StripAt(editor_->mapFromGlobal(e->globalPosition().toPoint()), strip, target))
        editor_->DropItem(Item, strip, target);
}

// ---------------------------------------------------------------- the editor

TFm_RptSubjAdd::TFm_RptSubjAdd(Tfm_RptOption& option, QWidget* parent)
    : QDialog(parent), option_(option) {
    setWindowTitle(u"인쇄형식"_qs);
    // The controls must exist before SetInfo fills them. Build runs once, while SetInfo runs again
    // after a reset.
    Build();
    SetInfo();
}

// The memo belongs to the option dialog and is edited in place, so whatever a handler writes here
// is visible to that dialog before it is saved.
std::string& TFm_RptSubjAdd::Memo() {
    return option_.State.memo;
}

// Creates the controls and connects them, leaving their values to SetInfo. Most handlers use
// activated, clicked or textEdited, which Qt emits for user actions but not for setCurrentIndex,
// setChecked or setText, so loading a memo does not trigger them. The colour boxes call OnChange
// instead, and their handlers test filling_ for the same purpose.
void TFm_RptSubjAdd::Build() {
    auto* top = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    c_spb_close = new QPushButton(u"종료(Esc)"_qs, this);
    c_spb_Save = new QPushButton(u"저장"_qs, this);
    c_spb_expend = new QPushButton(u"항목확장"_qs, this);
    c_spb_New = new QPushButton(u"보고서정보 초기화"_qs, this);
    for (QPushButton* b : {c_spb_close, c_spb_Save, c_spb_expend, c_spb_New}) {
        // Push buttons in a dialog are auto-default, so Enter could press one. Here keyPressEvent
        // uses Enter to move the focus.
        b->setAutoDefault(false);
        tools->addWidget(b);
    }
    tools->addStretch(1);
    top->addLayout(tools);

    auto* page = new QGridLayout;
    auto label = [this](const QString& text) { return new QLabel(text, this); };
    c_cbx_RptType = new QComboBox(this);
    c_cbx_RptType->addItems({u"한글"_qs, u"영문"_qs});
    c_cbx_Direction = new QComboBox(this);
    c_cbx_Direction->addItems({u"종방향"_qs, u"횡방향"_qs});
    c_ckb_FixFloat = new QCheckBox(u"고정소숫점 적용:"_qs, this);
    c_ckb_FixFloat->setLayoutDirection(Qt::RightToLeft);
    c_nbt_LineNum = new TNumberEdit(this);
    c_nbt_LineNum->SetIsComa(false);
    c_nbt_LineNum->SetMin(1);
    c_nbt_LineNum->SetMax(99);
    c_nbt_LineNum->setFixedWidth(50);
    c_spb_Font = new QToolButton(this);
    c_spb_Font->setText(u"Font"_qs);
    c_spb_Font->setToolTip(u"표의 글자체"_qs);
    page->addWidget(label(u"보고서종류:"_qs), 0, 0);
    page->addWidget(c_cbx_RptType, 0, 1);
    page->addWidget(label(u"인쇄방향:"_qs), 0, 2);
    page->addWidget(c_cbx_Direction, 0, 3);
    page->addWidget(c_ckb_FixFloat, 0, 4);
    page->addWidget(label(u"인쇄Line수:"_qs), 0, 5);
    page->addWidget(c_nbt_LineNum, 0, 6);
    page->addWidget(label(u"전체Font:"_qs), 0, 7);
    page->addWidget(c_spb_Font, 0, 8);

    // The index is the position number stored in the memo, 0 to 6, so the order of these texts
    // must not change.
    const QStringList positions = {u"사용않함"_qs, u"상좌"_qs, u"상중"_qs, u"상우"_qs,
                                   u"하좌"_qs,     u"하중"_qs, u"하우"_qs};
    const QString hints[] = {u"제목위치설정"_qs, u"주석문위치설정"_qs, u"Page번호위치설정"_qs,
                             u"회사명위치설정"_qs};
    for (int i = 0; i < 4; ++i) {
        auto* box = new QComboBox(this);
        box->addItems(positions);
        box->setToolTip(hints[i]);
        c_cbx_Label[static_cast<size_t>(i)] = box;
        connect(box, &QComboBox::activated, this, [this, i](int index) { LabelChosen(i, index); });
    }
    c_edt_label1 = new QLineEdit(this);
    c_edt_Label2 = new QLineEdit(this);
    c_spb_TitleFont1 = new QToolButton(this);
    c_spb_TitleFont1->setText(u"Font"_qs);
    c_spb_TitleFont1->setToolTip(u"제목 글자체"_qs);
    combobox5 = new QComboBox(this);
    // The page engine's own texts of the five styles.
    combobox5->addItems({u"Page : 1"_qs, u"- 1 -"_qs, u"(1)"_qs, u"<1>"_qs, u"1"_qs});
    page->addWidget(label(u"제목:"_qs), 1, 0);
    page->addWidget(c_edt_label1, 1, 1, 1, 5);
    page->addWidget(c_cbx_Label[0], 1, 6, 1, 2);
    page->addWidget(c_spb_TitleFont1, 1, 8);
    page->addWidget(label(u"주석:"_qs), 2, 0);
    page->addWidget(c_edt_Label2, 2, 1, 1, 5);
    page->addWidget(c_cbx_Label[1], 2, 6, 1, 2);
    page->addWidget(label(u"Page번호:"_qs), 3, 0);
    page->addWidget(c_cbx_Label[2], 3, 1);
    page->addWidget(combobox5, 3, 2, 1, 2);
    page->addWidget(label(u"회사명:"_qs), 3, 4);
    page->addWidget(c_cbx_Label[3], 3, 5);
    top->addLayout(page);

    auto strip = [this](int height) {
        auto* f = new QFrame(this);
        f->setFrameShape(QFrame::StyledPanel);
        // The two extra pixels match the offset of 1 that Arrange gives the panels, leaving a
        // pixel free on both sides.
        f->setFixedSize(kStripWidth + 2, height);
        return f;
    };
    auto* mainHead = new QHBoxLayout;
    c_lbl_Main = new QLabel(u"출력항목"_qs, this);
    c_lbl_OverPrintScope = new QLabel(u"인쇄범위 초과"_qs, this);
    c_lbl_OverPrintScope->setStyleSheet(u"color: red"_qs);
    mainHead->addWidget(c_lbl_Main);
    mainHead->addStretch(1);
    mainHead->addWidget(c_lbl_OverPrintScope);
    top->addLayout(mainHead);
    c_pnl_Main = strip(kItemHeight + 4);
    top->addWidget(c_pnl_Main);
    c_pnl_Row = strip(kRowHeight + 3);
    top->addWidget(c_pnl_Row);
    c_lbl_Exp = new QLabel(u"제외항목"_qs, this);
    top->addWidget(c_lbl_Exp);
    c_pnl_Exp = strip(2 * kExcludedHeight + 4);
    c_pnl_Exp->setToolTip(u"인쇄되지 않는 항목"_qs);
    top->addWidget(c_pnl_Exp);

    c_pnl_SubjInfo = new QFrame(this);
    c_pnl_SubjInfo->setFrameShape(QFrame::StyledPanel);
    auto* info = new QGridLayout(c_pnl_SubjInfo);
    c_lbl_PanelInfo = new QLabel(u"항목정보"_qs, c_pnl_SubjInfo);
    c_Edt_subjTitle = new QLineEdit(c_pnl_SubjInfo);
    c_Ned_SubjWidth = new TNumberEdit(c_pnl_SubjInfo);
    c_Ned_SubjWidth->SetIsComa(false);
    c_Ned_SubjWidth->SetMin(0);
    c_Ned_SubjWidth->SetMax(100);
    c_Ned_SubjWidth->setFixedWidth(50);
    c_cbx_OutPut = new QComboBox(c_pnl_SubjInfo);
    c_cbx_OutPut->setMinimumWidth(140);
    c_cbx_Blank = new QCheckBox(u"공란"_qs, c_pnl_SubjInfo);
    c_cbx_Color = new TvqColorComboBox(c_pnl_SubjInfo);
    c_Cbx_BoldFont = new QCheckBox(u"Bold"_qs, c_pnl_SubjInfo);
    info->addWidget(c_lbl_PanelInfo, 0, 0, 1, 6);
    info->addWidget(new QLabel(u"제목:"_qs, c_pnl_SubjInfo), 1, 0);
    info->addWidget(c_Edt_subjTitle, 1, 1, 1, 3);
    info->addWidget(new QLabel(u"크기:"_qs, c_pnl_SubjInfo), 1, 4);
    info->addWidget(c_Ned_SubjWidth, 1, 5);
    info->addWidget(new QLabel(u"인쇄:"_qs, c_pnl_SubjInfo), 2, 0);
    info->addWidget(c_cbx_OutPut, 2, 1);
    info->addWidget(c_cbx_Blank, 2, 2);
    info->addWidget(c_cbx_Color, 2, 3);
    info->addWidget(c_Cbx_BoldFont, 2, 4, 1, 2);
    top->addWidget(c_pnl_SubjInfo);

    auto* d11 = new QHBoxLayout;
    Lbl_RptD11Option = new QLabel(u"당초 프로젝트의 Font Color"_qs, this);
    Ccb_RptD11Option = new TvqColorComboBox(this);
    d11->addWidget(Lbl_RptD11Option);
    d11->addWidget(Ccb_RptD11Option);
    d11->addStretch(1);
    top->addLayout(d11);
    top->addStretch(1);

    connect(c_spb_close, &QPushButton::clicked, this, [this] { c_spb_closeClick(); });
    connect(c_spb_Save, &QPushButton::clicked, this, [this] { c_spb_SaveClick(); });
    connect(c_spb_expend, &QPushButton::clicked, this, [this] { c_spb_expendClick(); });
    connect(c_spb_New, &QPushButton::clicked, this, [this] { c_spb_NewClick(); });

    connect(c_cbx_RptType, &QComboBox::activated, this, [this](int index) {
        const auto table = ReadRptTitlePairs(SyscomDir().string(), WorkDir().string());
        SwitchRptSubjLanguage(Layout, Memo(), table, index == 0);
        // The panels are relabelled rather than rebuilt, which relies on the language switch
        // keeping the number of items.
        for (size_t i = 0; i < Layout.items.size(); ++i)
            Panels[i]->setText(Caption(Layout.items[i]));
        ShowItemInfo();
        MarkChanged();
    });
    connect(c_cbx_Direction, &QComboBox::activated, this, [this](int index) {
        // The line count is kept per direction, so the field is refilled with the count that
        // applies to the new one.
        c_nbt_LineNum->SetValue(SetRptSubjOrientation(Memo(), index == 1));
        option_.c_Lbl_RptName->setText(Q(option_.State.Prefix()));
        MarkChanged();
    });
    connect(c_ckb_FixFloat, &QCheckBox::clicked, this, [this](bool on) {
        std::string set = GetRptInfoValue(Memo(), kOptionSet);
        SetListPart(set, 1, 7, on ? "1" : "0");
        SetRptInfoValue(Memo(), kOptionSet, set);
        MarkChanged();
    });
    connect(c_nbt_LineNum, &QLineEdit::textEdited, this, [this] {
        const int lines = static_cast<int>(c_nbt_LineNum->Value());
        // A value below 1 is ignored while typing, and the memo keeps its last count.
        if (lines < 1) return;
        SetRptSubjLines(Memo(), c_cbx_Direction->currentIndex() == 1, lines);
        MarkChanged();
    });
    connect(combobox5, &QComboBox::activated, this, [this](int index) {
        std::string set = GetRptInfoValue(Memo(), kOptionSet);
        SetListPart(set, 7, 7, std::to_string(index));
        SetRptInfoValue(Memo(), kOptionSet, set);
        MarkChanged();
    });
    for (auto [edit, key] : {std::pair{c_edt_label1, kTitle}, std::pair{c_edt_Label2, kDes}})
        connect(edit, &QLineEdit::textEdited, this, [this, key](const QString& text) {
            SetRptInfoValue(Memo(), key, S(text));
            MarkChanged();
        });
    for (auto [button, key] :
         {std::pair{c_spb_Font, kFont}, std::pair{c_spb_TitleFont1, kTitleFont}})
        connect(button, &QToolButton::clicked, this, [this, key] {
            std::string font = GetRptInfoValue(Memo(), key);
            // If the font dialog reports no change, the memo and the changed mark stay as they
            // are.
            if (!EditRptFont(this, font)) return;
            SetRptInfoValue(Memo(), key, font);
            MarkChanged();
        });

    // The item box.
    connect(c_Edt_subjTitle, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (current_ < 0) return;
        // An item whose marker is "P" is edited through its name, another one through its title.
        // ShowItemInfo fills the field by the same rule, and the two must agree.
        TSubjItem& it = Layout.items[static_cast<size_t>(current_)];
        (Marker(it) == "P" ? it.name : it.title) = S(text);
        Panels[static_cast<size_t>(current_)]->setText(text);
        MarkChanged();
    });
    connect(c_Ned_SubjWidth, &QLineEdit::textEdited, this, [this] {
        if (current_ < 0 || filling_) return;
        TSubjItem& it = Layout.items[static_cast<size_t>(current_)];
        // A record line has no width of its own: Arrange stretches it over the whole strip.
        if (it.recordLine) return;
        it.width = ClampRptSubjWidth(static_cast<int>(c_Ned_SubjWidth->Value()));
        Arrange();
        MarkChanged();
    });
    connect(c_cbx_OutPut, &QComboBox::activated, this, [this](int index) {
        if (current_ < 0) return;
        TSubjItem& it = Layout.items[static_cast<size_t>(current_)];
        // The stored number is the chosen index counted from 1 for a printed item and from 11 for
        // an excluded one. The third choice, index 2, is thus stored as 3 or as 13, and
        // ShowItemInfo subtracts the same base to find it again.
        it.line = index + (Layout.StripOf(current_) == SubjStrip::Excluded ? 11 : 1);
        // Choosing an output ends the blank state, so the flag and its check box are reset
        // together.
        it.print = 1;
        c_cbx_Blank->setChecked(false);
        MarkChanged();
    });
    connect(c_cbx_Blank, &QCheckBox::clicked, this, [this](bool on) {
        if (current_ < 0) return;
        Layout.items[static_cast<size_t>(current_)].print = on ? 0 : 1;
        MarkChanged();
    });
    connect(c_Cbx_BoldFont, &QCheckBox::clicked, this, [this](bool on) {
        if (current_ < 0) return;
        TSubjItem& it = Layout.items[static_cast<size_t>(current_)];
        // Bold has two notations: record lines hold "1" or "0", columns hold "B" or an empty
        // string. ShowItemInfo compares with the same values.
        it.bold = it.recordLine ? (on ? "1" : "0") : (on ? "B" : "");
        MarkChanged();
    });
    c_cbx_Color->OnChange = [this] {
        if (current_ < 0 || filling_) return;
        Layout.items[static_cast<size_t>(current_)].colour =
            std::to_string(c_cbx_Color->ColorValue());
        MarkChanged();
    };
    Ccb_RptD11Option->OnChange = [this] {
        // Only the changed mark is set here. The colour itself is read from the box when saving.
        if (!filling_) MarkChanged();
    };
}

// Loads the whole editor from the memo. The layout is read first because the panels are built from
// it, and the first item is selected only after the panels exist. The changed mark is cleared near
// the end, so loading alone leaves nothing to save, except for the case handled last.
void TFm_RptSubjAdd::SetInfo() {
    filling_ = true;
    std::string& memo = Memo();
    const std::string& code = option_.State.code;
    Layout = ReadRptSubjLayout(memo, code);
    c_edt_label1->setEnabled(GetRptInfoValue(memo, kNotEdit) != "T");
    c_cbx_RptType->setCurrentIndex(GetRptInfoValue(memo, kRptType) == "K" ? 0 : 1);
    c_lbl_Main->setText(Layout.movable ? u"출력항목"_qs : u"출력항목 (항목 고정)"_qs);
    c_lbl_Exp->setVisible(Layout.movable);
    c_pnl_Exp->setVisible(Layout.movable);

    // Fields of the option set used here: 1 fixed decimals, 2 landscape, 3 to 6 the positions of
    // title, note, page number and company name, 7 the page number style.
    const std::string set = GetRptInfoValue(memo, kOptionSet);
    c_ckb_FixFloat->setChecked(GetRptField(1, set, "0") == "1");
    const bool landscape = GetRptField(2, set, "0") == "1";
    c_cbx_Direction->setCurrentIndex(landscape ? 1 : 0);
    c_cbx_Direction->setEnabled(!IsOneOf(code, {"RPTE03", "RPTE06"}));
    c_nbt_LineNum->setVisible(code != "RPTE03");
    if (code != "RPTE03") {
        // Without a line setting the user is told to reset the report, and a default is put into
        // the memo so that the field still has something to show.
        if (GetRptInfoValue(memo, kLine).empty()) {
            ShowMessage(MsgKind::Error,
                        "보고서정보에 오류가 발생했습니다.\r[보고서정보 초기화]버튼을 "
                        "눌러주십시요.");
            SetRptInfoValue(memo, kLine, "35|23|1|");
        }
        c_nbt_LineNum->SetValue(RptSubjLinesShown(GetRptInfoValue(memo, kLine), landscape));
    }
    c_edt_label1->setText(Q(GetRptInfoValue(memo, kTitle)));
    c_edt_Label2->setText(Q(GetRptInfoValue(memo, kDes)));
    for (int i = 0; i < 4; ++i) {
        int pos = GetRptFieldInt(3 + i, set, 0);
        // A stored position above 10 means the same place, but locked: 13 is position 3 with its
        // box disabled. The clamp to 0 to 6 keeps a bad number within the seven choices.
        const bool fixed = pos > 10;
        if (fixed) pos -= 10;
        labelPos_[static_cast<size_t>(i)] = std::clamp(pos, 0, 6);
        QComboBox* box = c_cbx_Label[static_cast<size_t>(i)];
        box->setCurrentIndex(labelPos_[static_cast<size_t>(i)]);
        box->setEnabled(!fixed);
        if (i == 0) {
            // The title stays editable only if both conditions allow it: the memo does not forbid
            // editing and the position is not locked. The enabled state set earlier in this method
            // carries the first.
            c_edt_label1->setEnabled(c_edt_label1->isEnabled() && !fixed);
            c_spb_TitleFont1->setEnabled(!fixed);
        }
        if (i == 1) c_edt_Label2->setEnabled(!fixed);
    }
    combobox5->setCurrentIndex(std::clamp(GetRptFieldInt(7, set, 0), 0, 4));

    MakePanels();
    Arrange();
    // The old number refers to panels that MakePanels has just deleted, so SelectItem must not
    // repaint it.
    current_ = -1;
    if (!Layout.items.empty()) SelectItem(0);

    const bool d11 = code == "RPTD11";
    Lbl_RptD11Option->setVisible(d11);
    Ccb_RptD11Option->setVisible(d11);
    if (d11)
        Ccb_RptD11Option->SetColorValue(
            ColourNumber(GetRptField(1, GetRptInfoValue(memo, kOrgProjectColor), "255")));
    filling_ = false;
    changed_ = false;
    adjustSize();
    // Saving returns at once while changed_ is clear, so the mark has to be set by hand first. If
    // the write fails the mark stays set, and closing will ask about it.
    if (!GetRptInfoValue(memo, "PROJ").empty()) {
        changed_ = true; // a refitted comparison layout reaches the catalogue at once
        c_spb_SaveClick();
    }
}

// Builds one panel per item, in item order, so that Panels[i] shows Layout.items[i]. The old
// panels are deleted directly, so this must not be called from a panel's own mouse handler.
// Arrange later moves each panel to its strip.
void TFm_RptSubjAdd::MakePanels() {
    for (TSubjPanel* p : Panels)
        delete p;
    Panels.clear();
    for (size_t i = 0; i < Layout.items.size(); ++i) {
        auto* p = new TSubjPanel(this, static_cast<int>(i), c_pnl_Main);
        Panels.push_back(p);
        p->setText(Caption(Layout.items[i]));
        Paint(static_cast<int>(i));
    }
}

// A record line shows its title, or its name when the title is empty. A column shows its name,
// except in RPTD07, where it shows the title.
QString TFm_RptSubjAdd::Caption(const TSubjItem& it) const {
    if (it.recordLine) return Q(it.title.empty() ? it.name : it.title);
    return Q(option_.State.code == "RPTD07" ? it.title : it.name);
}

void TFm_RptSubjAdd::Paint(int item) {
    TSubjPanel* p = Panels[static_cast<size_t>(item)];
    QPalette pal = p->palette();
    const bool current = item == current_;
    pal.setColor(QPalette::Window, current ? QColor(0xFF, 0xFF, 0xE1) : QColor(0, 0x80, 0x80));
    pal.setColor(QPalette::WindowText, current ? QColor(0, 0x80, 0) : QColor(0xFF, 0xFF, 0));
    p->setPalette(pal);
}

// Places every panel according to the strip its item is in. Printed columns stand side by side at
// their share of the strip width, record lines are stacked, and excluded items flow into rows. It
// must run after each change to an item's width, order or strip, as the panels do not follow
// Layout by themselves.
void TFm_RptSubjAdd::Arrange() {
    int x = 0;
    for (int i : Layout.Strip(SubjStrip::Printed)) {
        TSubjPanel* p = Panels[static_cast<size_t>(i)];
        const int w =
            std::max(1, RptSubjPixels(Layout.items[static_cast<size_t>(i)].width, kStripWidth));
        // Qt hides a widget when its parent is set, so the show call below is needed each time,
        // even if the strip stays the same.
        p->setParent(c_pnl_Main);
        p->setGeometry(1 + x, 2, w, kItemHeight);
        p->show();
        x += w;
    }
    // The warning allows one pixel of excess, so rounding the single widths up does not trigger it
    // at once.
    c_lbl_OverPrintScope->setVisible(x > kStripWidth + 1);
    int row = 0;
    for (int i : Layout.Strip(SubjStrip::Rows)) {
        TSubjPanel* p = Panels[static_cast<size_t>(i)];
        p->setParent(c_pnl_Row);
        p->setGeometry(1, 1 + row * kRowHeight, kStripWidth, kRowHeight);
        p->show();
        ++row;
    }
    // This looks at items in all strips. The row strip therefore stays visible when every record
    // line has been excluded, and a line can still be dropped back: StripAt skips hidden strips.
    const bool hasLines = std::any_of(Layout.items.begin(), Layout.items.end(),
                                      [](const TSubjItem& it) { return it.recordLine; });
    c_pnl_Row->setVisible(hasLines);
    // Three lines give 3 * 20 + 3 = 63 pixels. An empty strip keeps the height of one line.
    c_pnl_Row->setFixedHeight(kRowHeight * std::max(1, row) + 3);
    x = 0;
    int y = 0;
    for (int i : Layout.Strip(SubjStrip::Excluded)) {
        const TSubjItem& it = Layout.items[static_cast<size_t>(i)];
        const int w = it.recordLine
                          ? kExcludedLineWidth
                          : std::clamp(RptSubjPixels(it.width, kStripWidth), 30, kStripWidth);
        if (x > 0 && x + w > kStripWidth) {
            x = 0;
            y += kExcludedHeight;
        }
        TSubjPanel* p = Panels[static_cast<size_t>(i)];
        p->setParent(c_pnl_Exp);
        p->setGeometry(1 + x, 2 + y, w, kExcludedHeight - 2);
        p->show();
        x += w;
    }
    // At y = 48 the last item is on the third row, giving 3 * 24 + 4 = 76 pixels. Two rows are the
    // minimum.
    c_pnl_Exp->setFixedHeight(std::max(2, y / kExcludedHeight + 1) * kExcludedHeight + 4);
}

// Returns the first character of the item's stage or per-project field, or an empty string. It
// reads the item's first spec, so an item must have at least one.
std::string TFm_RptSubjAdd::Marker(const TSubjItem& it) const {
    const std::string& memo = option_.State.memo;
    const std::string spec = it.recordLine ? GetRptInfoValue(memo, VSpecKey(it.specs[0]))
                                           : GetRptInfoValue(memo, FSpecKey(it.specs[0]));
    return GetRptField(it.recordLine ? int(kVStage) : int(kFPerProject), spec, "").substr(0, 1);
}

// The digit after the marker selects a field of the project list: "P2" gives field 2. Only one
// digit is read, and without one the stage is 0.
std::string TFm_RptSubjAdd::StageProject(const TSubjItem& it) const {
    const std::string& memo = option_.State.memo;
    const std::string spec = it.recordLine ? GetRptInfoValue(memo, VSpecKey(it.specs[0]))
                                           : GetRptInfoValue(memo, FSpecKey(it.specs[0]));
    const std::string mark = GetRptField(it.recordLine ? int(kVStage) : int(kFPerProject), spec, "");
    const int stage = mark.size() > 1 && mark[1] >= '0' && mark[1] <= '9' ? mark[1] - '0' : 0;
    return GetRptField(stage, GetRptInfoValue(memo, kProjList), "");
}

void TFm_RptSubjAdd::SelectItem(int item) {
    if (item < 0 || item >= static_cast<int>(Layout.items.size())) return;
    const int old = current_;
    // Set before painting, because Paint picks the colours by comparing with current_; the old
    // panel then gets its normal colours back.
    current_ = item;
    if (old >= 0) Paint(old);
    Paint(item);
    ShowItemInfo();
}

void TFm_RptSubjAdd::ShowItemInfo() {
    if (current_ < 0) return;
    // The previous state is restored at the end instead of being cleared, since SetInfo gets here
    // through SelectItem while it is still filling.
    const bool wasFilling = filling_;
    filling_ = true;
    const std::string& memo = option_.State.memo;
    const std::string& code = option_.State.code;
    const TSubjItem& it = Layout.items[static_cast<size_t>(current_)];
    const bool marked = Marker(it) == "P";
    const bool excluded = Layout.StripOf(current_) == SubjStrip::Excluded;
    // The output list is rebuilt for each item. Its order matters, because the index of an entry
    // is what gets stored: a new choice put between existing ones would shift the meaning of saved
    // numbers.
    c_cbx_OutPut->clear();
    if (it.recordLine) {
        c_lbl_PanelInfo->setText(u"항목정보 (종방향)"_qs);
        c_Edt_subjTitle->setText(Q(marked ? it.name : it.title));
        if (marked) c_cbx_OutPut->addItem(Q(StageProject(it)));
        c_Ned_SubjWidth->clear();
        c_Cbx_BoldFont->setChecked(it.bold == "1");
    } else {
        c_lbl_PanelInfo->setText(u"항목정보"_qs);
        c_Edt_subjTitle->setText(Q(marked ? it.name : it.title));
        c_Ned_SubjWidth->SetValue(it.width);
        c_cbx_OutPut->addItem(Q(marked ? StageProject(it) : it.name));
        // An item made of several specs also offers the title of each spec, after the entry for
        // the item itself.
        if (it.specs.size() > 1)
            for (int m : it.specs)
                c_cbx_OutPut->addItem(
                    Q(GetRptField(kFItemTitle, GetRptInfoValue(memo, FSpecKey(m)), "")));
        if (IsOneOf(code, {"RPTB01", "RPTB02", "RPTB03", "RPTB08", "RPTD04"}))
            c_cbx_OutPut->addItem(u"단가/금액"_qs);
        const std::string field =
            GetRptField(kFField, GetRptInfoValue(memo, FSpecKey(it.specs[0])), "");
        if (field == "F_DES" &&
            !IsOneOf(code, {"RPTE02", "RPTE03", "RPTE05", "RPTD07", "RPTS01", "RPTS02"}))
            c_cbx_OutPut->addItem(Q(it.title) + u"+규격"_qs);
        c_cbx_OutPut->setCurrentIndex(
            std::clamp(it.line - (excluded ? 11 : 1), 0, c_cbx_OutPut->count() - 1));
        c_Cbx_BoldFont->setChecked(it.bold == "B");
    }
    c_cbx_OutPut->setEnabled(!it.recordLine);
    c_Ned_SubjWidth->setEnabled(!it.recordLine);
    c_Edt_subjTitle->setEnabled(GetRptInfoValue(memo, kNotEdit) != "T");
    c_cbx_Blank->setVisible(GetRptInfoValue(memo, kNoBlank) != "T");
    c_cbx_Blank->setChecked(it.print == 0);
    const bool comparison = code.rfind("RPTD", 0) == 0;
    // In these three reports colour and bold can be set for record lines but not for columns.
    const bool linesOnly = IsOneOf(code, {"RPTD04", "RPTD07", "RPTD13"});
    for (QWidget* w : {static_cast<QWidget*>(c_cbx_Color), static_cast<QWidget*>(c_Cbx_BoldFont)}) {
        w->setVisible(comparison);
        w->setEnabled(!linesOnly || it.recordLine);
    }
    if (comparison) c_cbx_Color->SetColorValue(ColourNumber(it.colour));
    filling_ = wasFilling;
}

bool TFm_RptSubjAdd::DropItem(int item, SubjStrip to, int target) {
    // Releasing an item over itself is no move. A target of -1, the free space of a strip, goes on
    // to the move routine.
    if (target == item) return false;
    switch (MoveRptSubjItem(Layout, item, to, target)) {
    case SubjMoveResult::Moved:
        break;
    case SubjMoveResult::LastItem:
        ShowMessage(MsgKind::Warning, "인쇄할 항목이 하나이상있어야 합니다.");
        return false;
    default:
        return false;
    }
    // The panels are kept, so the move must leave the item numbers as they are; only then does the
    // selection below still mean the dragged item.
    Arrange();
    SelectItem(item);
    MarkChanged();
    return true;
}

// Turns the dragged width into a percentage of the strip and stores it. The item box is refreshed
// a second time at the end because SelectItem filled it with the old width.
void TFm_RptSubjAdd::ResizeItem(int item, int pixels) {
    SelectItem(item);
    int percent = 0;
    if (!RptSubjResizePercent(pixels, kStripWidth, percent)) {
        // When the helper refuses the width, the panel is drawn 13 pixels wide before the message.
        // Arrange then sets its final size from the percentage the helper left.
        Panels[static_cast<size_t>(item)]->resize(13, kItemHeight);
        ShowMessage(MsgKind::Warning, "더이상 항목의 너비를 줄일 수 없습니다.");
    }
    Layout.items[static_cast<size_t>(item)].width = percent;
    Arrange();
    ShowItemInfo();
    MarkChanged();
}

// Finds the visible strip under a point in editor coordinates, and the item there, or -1 for free
// space. With no strip hit it returns false and leaves both results untouched.
bool TFm_RptSubjAdd::StripAt(const QPoint& pos, SubjStrip& strip, int& target) const {
    const std::pair<QFrame*, SubjStrip> strips[] = {{c_pnl_Main, SubjStrip::Printed},
                                                    {c_pnl_Exp, SubjStrip::Excluded},
                                                    {c_pnl_Row, SubjStrip::Rows}};
    for (const auto& [frame, s] : strips) {
        if (!frame->isVisible()) continue;
        const QPoint local = frame->mapFrom(this, pos);
        if (!frame->rect().contains(local)) continue;
        strip = s;
        target = -1;
        if (auto* p = dynamic_cast<TSubjPanel*>(frame->childAt(local))) target = p->Item;
        return true;
    }
    return false;
}

void TFm_RptSubjAdd::LabelChosen(int label, int index) {
    std::string set = GetRptInfoValue(Memo(), kOptionSet);
    std::string message;
    // The check works on a copy of the option set, so a refusal leaves the memo alone. The box
    // already shows the refused choice and goes back to labelPos_, the last accepted one.
    if (!SetRptLabelPosition(set, label + 1, index, &message)) {
        ShowMessage(MsgKind::Information, message);
        c_cbx_Label[static_cast<size_t>(label)]->setCurrentIndex(
            labelPos_[static_cast<size_t>(label)]);
        return;
    }
    labelPos_[static_cast<size_t>(label)] = index;
    SetRptInfoValue(Memo(), kOptionSet, set);
    MarkChanged();
}

void TFm_RptSubjAdd::c_spb_expendClick() {
    ExpandRptSubjItems(Layout);
    // The existing panels are reused, so the expansion may change the items but not their number.
    Arrange();
    ShowItemInfo();
    MarkChanged();
}

// Gathers what is still held in controls and Layout into the memo, then writes the memo to the
// working catalogue. The changed mark is cleared only after a successful write, so a failed one
// can be tried again.
void TFm_RptSubjAdd::c_spb_SaveClick() {
    if (!changed_) return;
    std::string& memo = Memo();
    // Disabled texts are locked by the report, so their stored values are left alone.
    if (c_edt_label1->isEnabled()) SetRptInfoValue(memo, kTitle, S(c_edt_label1->text()));
    if (c_edt_Label2->isEnabled()) SetRptInfoValue(memo, kDes, S(c_edt_Label2->text()));
    SetRptInfoValue(memo, kRptType, c_cbx_RptType->currentIndex() == 1 ? "E" : "K");
    WriteRptSubjLayout(Layout, memo);
    if (option_.State.code == "RPTD11") {
        std::string colour = GetRptInfoValue(memo, kOrgProjectColor);
        SetListPart(colour, 1, 1, std::to_string(Ccb_RptD11Option->ColorValue()));
        SetRptInfoValue(memo, kOrgProjectColor, colour);
    }
    // The option dialog shows the field list derived from the memo, so it is refreshed as soon as
    // the memo is complete.
    option_.c_edt_FieldList->setText(Q(option_.State.FieldList()));
    if (std::string why; !WriteWorkingRptMemo(WorkDir().string(), option_.State.code, memo, &why)) {
        ShowMessage(MsgKind::Error,
                    "보고서 사용자정보화일(RptUse.Dbf)에 저장할 수 없습니다.\r" + why);
        return;
    }
    changed_ = false;
}

void TFm_RptSubjAdd::c_spb_NewClick() {
    if (Ask(MsgKind::Question, "이 보고서에 관한 모든 정보가 초기화됩니다\r", MsgButtons::YesNo) !=
        MsgButton::Yes)
        return;
    const std::string code = option_.State.code;
    std::string delivered;
    TProjInfo* project = option_.Project();
    // Without an open project or a delivered memo nothing has been changed yet, and the editor
    // stays as it is.
    if (!project || !GetDeliveredRptMemo(SyscomDir().string(), code, delivered)) return;
    // The delivered memo replaces the working one; the option dialog's
    // preparation then refits it to the open projects as for a first use.
    if (std::string why; !WriteWorkingRptMemo(WorkDir().string(), code, delivered, &why)) {
        ShowMessage(MsgKind::Error,
                    "보고서 사용자정보화일(RptUse.Dbf)에 저장할 수 없습니다.\r" + why);
        return;
    }
    // Cleared before SetInfo, because MakePanels paints the new panels by comparing with current_.
    // An old number would leave a second panel in the colours of the current one.
    current_ = -1;
    // This has to succeed before SetInfo, which reads the memo that the option dialog holds.
    if (!option_.Classinit(*project, code)) return;
    SetInfo();
    ShowMessage(MsgKind::Information, "모든 정보가 초기화 되었습니다.");
}

void TFm_RptSubjAdd::c_spb_closeClick() {
    if (changed_) {
        switch (Ask(MsgKind::Question, "저장하시겠습니까?", MsgButtons::YesNoCancel)) {
        case MsgButton::Yes:
            c_spb_SaveClick();
            break;
        case MsgButton::No:
            break;
        default:
            // Cancelling the question keeps the editor open with its edits.
            return;
        }
    }
    // Tells closeEvent that the question about saving has been dealt with.
    closing_ = true;
    // The base class is named explicitly: the override of reject calls this method, and a plain
    // call would recurse.
    QDialog::reject();
}

void TFm_RptSubjAdd::reject() {
    // QDialog turns Esc into reject, so the key takes the same path as the close button.
    c_spb_closeClick();
}

void TFm_RptSubjAdd::closeEvent(QCloseEvent* e) {
    if (!closing_ && changed_ &&
        Ask(MsgKind::Question, "저장하시겠습니까?", MsgButtons::YesNo) == MsgButton::Yes)
        c_spb_SaveClick();
    QDialog::closeEvent(e);
}

void TFm_RptSubjAdd::keyPressEvent(QKeyEvent* e) {
    // Enter moves to the next field like Tab. The event ends here, so QDialog does not treat it as
    // pressing a default button.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Field 2 of the user options set to "0" bars the editor for this report; a missing field allows
// it. The result says whether the editor was opened, not whether something was saved.
bool OpenRptSubjEditor(Tfm_RptOption& option) {
    if (GetRptField(2, GetRptInfoValue(option.State.memo, kUserOpt), "1") == "0") return false;
    TFm_RptSubjAdd editor(option, &option);
    editor.exec();
    return true;
}

} // namespace vyn::rpt
