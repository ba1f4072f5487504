#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/gui/numedit.h"
#include "core/gui/uihelpers.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "reports/framework/gui/rptcoverwin.h"
#include "reports/framework/rptmemo.h"

namespace vyn::rpt {

namespace {

constexpr int kStripHeight = 72;
constexpr int kMinCellWidth = 20;
constexpr int kEdgeGrip = 5;

QString Q(const std::string& cp949) {
    return QStringFromCp949(cp949);
}
std::string S(const QString& text) {
    return Cp949FromQString(text);
}

bool IsTitleCell(int i) {
    return i % 2 == 1;
}

// The delivered titles of cells 2, 4, 6, 8.
constexpr std::array<std::array<const char*, 3>, 4> kDefaultTitles{{
    {"설", "계", "자"},
    {"심", "사", "자"},
    {"담", " ", "당"},
    {"과", "", "장"},
}};

} // namespace

TFM_Gabji::TFM_Gabji(const std::string& workDir, QWidget* parent)
    : QDialog(parent), workDir_(workDir) {
    setWindowTitle(u"갑 지 보 고 서"_qs);
    auto* main = new QVBoxLayout(this);

    auto* tools = new QHBoxLayout;
    SpeedButton3 = new QToolButton(this);
    SpeedButton3->setText(u"종료(Alt+X)"_qs);
    SpeedButton4 = new QToolButton(this);
    SpeedButton4->setText(u"보고서작성(Ctrl+P)"_qs);
    SpeedButton5 = new QToolButton(this);
    SpeedButton5->setText(u"항목확장"_qs);
    for (QToolButton* b : {SpeedButton3, SpeedButton4, SpeedButton5})
        tools->addWidget(b);
    tools->addStretch();
    main->addLayout(tools);

    // The approval box strip.
    auto* boxRow = new QHBoxLayout;
    HeaderPnl = new QFrame(this);
    HeaderPnl->setFrameShape(QFrame::Box);
    HeaderPnl->setFixedHeight(kStripHeight);
    HeaderPnl->setMinimumWidth(504);
    for (int i = 0; i < 9; ++i) {
        auto* p = new QFrame(HeaderPnl);
        p->setFrameShape(QFrame::Box);
        p->setAutoFillBackground(true);
        p->setMouseTracking(true);
        p->installEventFilter(this);
        Panels[i] = p;
        Widths[i] = IsTitleCell(i) ? 25 : 80; // 5 x 80 + 4 x 25 = 500: the whole table
        auto* v = new QVBoxLayout(p);
        v->setContentsMargins(1, 1, 1, 1);
        v->setSpacing(0);
        if (IsTitleCell(i)) {
            for (int k = 0; k < 3; ++k) {
                auto* l = new QLabel(Q(kDefaultTitles[i / 2][k]), p);
                l->setAlignment(Qt::AlignCenter);
                l->installEventFilter(this);
                TitleLabels[i / 2][k] = l;
                v->addWidget(l);
            }
        } else {
            auto* l = new QLabel(p);
            l->setAlignment(Qt::AlignCenter);
            l->setWordWrap(true);
            l->installEventFilter(this);
            NameLabels[i] = l;
            v->addWidget(l);
        }
    }
    boxRow->addWidget(HeaderPnl, 1);
    auto* boxFont = RptFontButton(this);
    boxRow->addWidget(boxFont);
    main->addLayout(boxRow);
    ErrLabel = new QLabel(u"인쇄 범위를 초과 하였습니다"_qs, this);
    ErrLabel->setStyleSheet(u"color: red"_qs);
    ErrLabel->hide();
    Edit1 = new QLineEdit(this);
    Edit1->setEnabled(false);
    auto* editRow = new QHBoxLayout;
    editRow->addWidget(Edit1, 1);
    editRow->addWidget(ErrLabel);
    main->addLayout(editRow);

    // The four lines.
    auto* lines = new QGridLayout;
    const char16_t* captions[] = {u"공  사  년  월", u"공    사    명", u"기타 입력 내용",
                                  u"공  사  개  요"};
    for (int k = 0; k < 4; ++k) {
        CheckBoxes[k] = new QCheckBox(QString::fromUtf16(captions[k]), this);
        Edits[k] = new QLineEdit(this);
        Edits[k]->setMinimumWidth(300);
        Lines[k] = RptMarginEdit(this);
        Lines[k]->SetMin(0);
        FontButtons[k + 1] = RptFontButton(this);
        lines->addWidget(CheckBoxes[k], k, 0);
        lines->addWidget(Edits[k], k, 1);
        lines->addWidget(new QLabel(u"줄 간격"_qs, this), k, 2);
        lines->addWidget(Lines[k], k, 3);
        lines->addWidget(FontButtons[k + 1], k, 4);
    }
    CheckBox5 = new QCheckBox(u"헤더 인쇄"_qs, this);
    lines->addWidget(CheckBox5, 4, 0);
    main->addLayout(lines);

    auto* textRow = new QHBoxLayout;
    textRow->addWidget(new QLabel(u"내 용 :"_qs, this), 0, Qt::AlignTop);
    Editor = new QPlainTextEdit(this);
    Editor->setMinimumHeight(120);
    textRow->addWidget(Editor, 1);
    FontButtons[5] = RptFontButton(this);
    textRow->addWidget(FontButtons[5], 0, Qt::AlignTop);
    main->addLayout(textRow);

    auto* options = new QGroupBox(u"인 쇄 옵 션 "_qs, this);
    auto* og = new QHBoxLayout(options);
    c_Ned_TopSpace = RptMarginEdit(options);
    c_Ned_LeftSpace = RptMarginEdit(options);
    c_cbx_Orient = RptOrientCombo(options);
    og->addWidget(new QLabel(u"상단 여백:"_qs, options));
    og->addWidget(c_Ned_TopSpace);
    og->addWidget(new QLabel(u"좌측 여백:"_qs, options));
    og->addWidget(c_Ned_LeftSpace);
    og->addWidget(new QLabel(u"종횡 선택:"_qs, options));
    og->addWidget(c_cbx_Orient);
    og->addStretch();
    main->addWidget(options);

    FontButtons[0] = boxFont;
    for (int tag = 0; tag < 6; ++tag) {
        connect(FontButtons[tag], &QToolButton::clicked, this,
                [this, tag] { c_spb_ProjFontClick(tag); });
    }
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { c_spb_closeClick(); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { ToolButton5Click(); });
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { c_spb_expendClick(); });
    connect(new QShortcut(QKeySequence(u"Alt+X"_qs), this), &QShortcut::activated, this,
            [this] { c_spb_closeClick(); });
    connect(new QShortcut(QKeySequence(u"Ctrl+P"_qs), this), &QShortcut::activated, this,
            [this] { ToolButton5Click(); });
    connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Name cells follow every change; a title (at most 6 bytes, three
        // Hangul characters) is spread over its labels on Enter.
        if (selected_ < 0) return;
        if (!IsTitleCell(selected_)) {
            NameLabels[selected_]->setText(text);
            return;
        }
        QString t = text;
        while (S(t).size() > 6)
            t.chop(1);
        if (t != text) Edit1->setText(t);
    });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { Edit1KeyPress(); });
    // Enter in the other fields moves on (the number edits move on by themselves).
    EnterMovesOn({CheckBoxes[0], Edits[0], CheckBoxes[1], Edits[1], CheckBoxes[2], Edits[2],
                  CheckBoxes[3], Edits[3], CheckBox5, c_cbx_Orient});
    resize(760, 560);
    LayoutCells();
}

void TFM_Gabji::SetupGabji(TApprovalSettings& s, std::string& memo) {
    settings_ = &s;
    memo_ = &memo;
    c_Ned_TopSpace->SetValue(s.top);
    c_Ned_LeftSpace->SetValue(s.left);
    c_cbx_Orient->setCurrentIndex(s.portrait ? 0 : 1);
    const std::string spacing = GetRptInfoValue(memo, kLineSpace);
    for (int k = 0; k < 4; ++k)
        Lines[k]->SetValue(GetRptFieldInt(k + 1, spacing, 5));
    std::string header = GetRptField(1, GetRptInfoValue(memo, kHeader), "");
    CheckBox5->setChecked(header == "Y" || header == "y");
    for (int t = 0; t < 4; ++t) {
        const std::string value = GetRptInfoValue(memo, "COL" + std::to_string(2 * t + 2));
        if (value.empty()) continue;
        for (int k = 0; k < 3; ++k)
            TitleLabels[t][k]->setText(Q(GetRptField(k + 2, value, "")));
    }
    LoadGabJiInfo();
    SelectCell(0);
}

void TFM_Gabji::LoadGabJiInfo() {
    const TGabJiInfo info = rpt::LoadGabJiInfo(workDir_);
    for (int i = 0; i < 9; ++i) {
        if (!IsTitleCell(i)) {
            NameLabels[i]->setText(Q(info.cols[i]));
            continue;
        }
        std::array<std::string, 3> labels;
        if (SpreadGabJiTitle(StripGabJiBlanks(info.cols[i]), labels)) SetTitle(i, labels);
    }
    for (int k = 0; k < 4; ++k) {
        CheckBoxes[k]->setChecked(info.check[k]);
        Edits[k]->setText(Q(info.contents[k]));
    }
    Editor->setPlainText(Q(info.text));
}

void TFM_Gabji::SaveGabJiInfo() {
    TGabJiInfo info;
    for (int i = 0; i < 9; ++i)
        info.cols[i] = IsTitleCell(i) ? TitleText(i) : S(NameLabels[i]->text());
    for (int k = 0; k < 4; ++k) {
        info.check[k] = CheckBoxes[k]->isChecked();
        info.contents[k] = S(Edits[k]->text());
    }
    info.text = S(Editor->toPlainText());
    if (!rpt::SaveGabJiInfo(workDir_, info)) {
        const std::filesystem::path file =
            std::filesystem::path(workDir_) / rpt::kGabJiInfoName;
        ShowMessage(MsgKind::Error,
                    "갑지 내용(GabJiInfo.INI)을 저장할 수 없습니다.\r" + FileAndWriteReason(file));
    }
}

std::string TFM_Gabji::TitleText(int cell) const {
    std::string text;
    for (QLabel* l : TitleLabels[cell / 2])
        text += S(l->text());
    return StripGabJiBlanks(text);
}

void TFM_Gabji::SetTitle(int cell, const std::array<std::string, 3>& labels) {
    for (int k = 0; k < 3; ++k)
        TitleLabels[cell / 2][k]->setText(Q(labels[k]));
}

void TFM_Gabji::SelectCell(int index) {
    selected_ = index;
    for (int i = 0; i < 9; ++i) {
        QPalette pal = Panels[i]->palette();
        const bool on = i == index;
        pal.setColor(QPalette::Window, on ? pal.color(QPalette::ToolTipBase)
                                          : QApplication::palette().color(QPalette::Button));
        pal.setColor(QPalette::WindowText, on ? QColor(Qt::darkGreen) : QColor(Qt::black));
        Panels[i]->setPalette(pal);
    }
    Edit1->setEnabled(true);
    if (IsTitleCell(index)) {
        Edit1->setText(Q(TitleText(index)));
    } else {
        Edit1->setText(NameLabels[index]->text());
    }
}

void TFM_Gabji::Edit1KeyPress() {
    if (selected_ < 0) return;
    if (!IsTitleCell(selected_)) {
        NameLabels[selected_]->setText(Edit1->text());
        return;
    }
    std::array<std::string, 3> labels;
    if (SpreadGabJiTitle(StripGabJiBlanks(S(Edit1->text())), labels)) SetTitle(selected_, labels);
}

int TFM_Gabji::StripWidth() const {
    return HeaderPnl->width();
}

bool TFM_Gabji::SetCellWidth(int index, int width) {
    if (width < kMinCellWidth) {
        Widths[index] = kMinCellWidth;
        LayoutCells();
        ShowMessage(MsgKind::Warning, "더이상 항목의 너비를 줄일 수 없습니다.");
        return false;
    }
    Widths[index] = width;
    LayoutCells();
    return true;
}

void TFM_Gabji::c_spb_expendClick() {
    int used = 0;
    for (int w : Widths)
        used += w;
    const int free = StripWidth() - 2 - used;
    const int each = free / 9;
    for (int& w : Widths)
        w += each;
    Widths[8] += free - each * 9 - 2;
    LayoutCells();
}

void TFM_Gabji::LayoutCells() {
    int x = 1, sum = 0;
    for (int i = 0; i < 9; ++i) {
        Panels[i]->setGeometry(x, 1, Widths[i], kStripHeight - 2);
        x += Widths[i];
        sum += Widths[i];
    }
    ErrLabel->setVisible(sum + 2 > StripWidth());
}

void TFM_Gabji::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayoutCells();
}

bool TFM_Gabji::eventFilter(QObject* watched, QEvent* event) {
    int cell = -1;
    for (int i = 0; i < 9 && cell < 0; ++i)
        if (watched == Panels[i] || Panels[i]->isAncestorOf(qobject_cast<QWidget*>(watched)))
            cell = i;
    if (cell < 0) return QDialog::eventFilter(watched, event);
    auto* w = static_cast<QWidget*>(watched);
    // The pointer in a panel's own coordinates, whichever of its labels (or
    // another cell, while dragging) took the event.
    auto at = [](QWidget* panel, const QMouseEvent* m) {
        return panel->mapFromGlobal(m->globalPosition().toPoint());
    };
    if (event->type() == QEvent::MouseButtonPress) {
        const QPoint p = at(Panels[cell], static_cast<QMouseEvent*>(event));
        if (p.x() >= Widths[cell] - kEdgeGrip) {
            dragging_ = cell;
        } else {
            SelectCell(cell);
            Edit1->setFocus();
        }
        return true;
    }
    if (event->type() == QEvent::MouseMove) {
        auto* m = static_cast<QMouseEvent*>(event);
        if (dragging_ >= 0 && (m->buttons() & Qt::LeftButton)) {
            const QPoint q = at(Panels[dragging_], m);
            SetCellWidth(dragging_, q.x());
            if (Widths[dragging_] == kMinCellWidth && q.x() < kMinCellWidth) dragging_ = -1;
            return true;
        }
        const QPoint p = at(Panels[cell], m);
        w->setCursor(p.x() >= Widths[cell] - kEdgeGrip ? Qt::SplitHCursor : Qt::ArrowCursor);
    }
    if (event->type() == QEvent::MouseButtonRelease) dragging_ = -1;
    return QDialog::eventFilter(watched, event);
}

void TFM_Gabji::c_spb_ProjFontClick(int tag) {
    if (memo_) EditMemoFont(this, *memo_, tag, true);
}

void TFM_Gabji::ToolButton5Click() {
    if (settings_) {
        settings_->top = static_cast<int>(std::lround(c_Ned_TopSpace->Value()));
        settings_->left = static_cast<int>(std::lround(c_Ned_LeftSpace->Value()));
        settings_->portrait = c_cbx_Orient->currentIndex() == 0;
    }
    if (memo_) {
        std::string spacing;
        for (int k = 0; k < 4; ++k)
            spacing += std::to_string(static_cast<int>(Lines[k]->Value())) + "|";
        SetRptInfoValue(*memo_, kLineSpace, spacing);
        for (int t = 0; t < 4; ++t) {
            std::string value = "|";
            for (QLabel* l : TitleLabels[t])
                value += S(l->text()) + "|";
            SetRptInfoValue(*memo_, "COL" + std::to_string(2 * t + 2), value);
        }
        SetRptInfoValue(*memo_, kHeader, CheckBox5->isChecked() ? "Y|" : "N|");
    }
    Page = {};
    Page.header = CheckBox5->isChecked();
    for (int i = 0; i < 9; ++i) {
        TGabJiHeaderInfo& c = Page.cells[i];
        c.Width = Widths[i];
        if (IsTitleCell(i)) {
            c.LineCount = 3;
            c.Text1 = S(TitleLabels[i / 2][0]->text());
            c.Text2 = S(TitleLabels[i / 2][1]->text());
            c.Text3 = S(TitleLabels[i / 2][2]->text());
        } else {
            c.LineCount = 1;
            c.Text1 = S(NameLabels[i]->text());
        }
    }
    if (!Page.header) ClearGabJiHeader(Page.cells);
    for (int k = 0; k < 4; ++k) {
        const bool on = CheckBoxes[k]->isChecked();
        Page.lines[k] = on ? S(Edits[k]->text()) : std::string();
        Page.spacing[k] = on ? static_cast<int>(std::trunc(Lines[k]->Value())) : 0;
    }
    const QString text = Editor->toPlainText();
    if (!text.isEmpty())
        for (const QString& line : text.split(u'\n'))
            Page.text.push_back(S(line));
    // Said before the preview: text that the frame cannot hold is not
    // printed, and the user may shorten it first.
    if (memo_ && settings_) {
        ApprovalTextFit fit;
        MeasureCanvasPage(
            [&](RptCanvas& c) { fit = DrawApprovalSheetPage(c, *memo_, Page, *settings_); });
        const std::string warning = ApprovalTextFitWarning(fit);
        if (!warning.empty() &&
            Ask(MsgKind::Warning, warning, MsgButtons::YesNo, MsgButton::No) != MsgButton::Yes) {
            Editor->setFocus();
            return;
        }
    }
    SaveGabJiInfo();
    accept();
}

void TFM_Gabji::c_spb_closeClick() {
    SaveGabJiInfo();
    reject();
}

void RunRptZ02(QWidget* parent, const std::string& workDirIn,
               const std::function<void(const TApprovalPage&, const TApprovalSettings&,
                                        const std::string&)>& preview) {
    const std::string workDir = workDirIn.empty() ? WorkDir().string() : workDirIn;
    std::string memo;
    ReadStoredRptMemo(workDir, kApprovalCode, memo);
    FillMissingApprovalFonts(memo);
    TApprovalSettings s = ReadApprovalSettings(memo);
    s.portrait = false; // the editor opens on landscape whatever was stored
    TFM_Gabji editor(workDir, parent);
    editor.SetupGabji(s, memo);
    const bool ok = editor.exec() == QDialog::Accepted;
    if (std::string fault; !StoreApprovalLayout(workDir, s, memo, &fault))
        ShowMessage(MsgKind::Error,
                    "보고서 정보파일(RPTUSE.DBF)에 갑지 설정을 저장할 수 없습니다.\r" + fault);
    if (!ok) return;
    if (preview) {
        preview(editor.Page, s, memo);
        return;
    }
    PreviewCanvasPage(parent, !s.portrait, [&](RptCanvas& canvas) {
        DrawApprovalSheetPage(canvas, memo, editor.Page, s);
    });
}

} // namespace vyn::rpt
