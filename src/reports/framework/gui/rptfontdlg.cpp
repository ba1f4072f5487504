#include "reports/framework/gui/rptfontdlg.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <utility>

#include "core/gui/numedit.h"
#include "core/gui/uihelpers.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "reports/framework/gui/rptpainter.h"
#include "reports/framework/rptfontvalue.h"
#include "reports/framework/rptmemo.h"

namespace vyn::rpt {

namespace {

enum FontKind { NoGlyph = 0, TrueTypeFont = 1, DeviceFont = 2 };

QPixmap ColourSwatch(uint32_t colour, int width, int height) {
    QPixmap pm(width, height);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(RptColour(colour));
    p.drawRect(0, 0, width - 1, height - 1);
    return pm;
}

// The two list glyphs: "TT" for scalable families, a small sheet for the
// stored faces the report output prints through a stand-in.
QPixmap FontGlyph(FontKind kind) {
    QPixmap pm(16, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    if (kind == TrueTypeFont) {
        QFont f;
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawText(QRect(0, 0, 12, 12), Qt::AlignCenter, u"T"_qs);
        p.setPen(Qt::black);
        p.drawText(QRect(4, 0, 12, 12), Qt::AlignCenter, u"T"_qs);
    } else if (kind == DeviceFont) {
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(3, 0, 9, 6);
        p.setBrush(QColor(0x80, 0x80, 0x80));
        p.drawRect(0, 5, 15, 6);
    }
    return pm;
}

bool IsTableFace(const QString& face) {
    int n = 0;
    const RptFontFace* table = RptFontTable(n);
    for (int i = 0; i < n; ++i)
        if (face.compare(QString::fromUtf16(table[i].stored), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

bool RptFacePrintable(const QString& face) {
    return !face.trimmed().isEmpty() && (IsTableFace(face) || QFontDatabase::hasFamily(face));
}

// ---------------------------------------------------------------- colours

TvqColorComboBox::TvqColorComboBox(QWidget* parent) : QComboBox(parent) {
    Fill();
    setCurrentIndex(0);
    connect(this, &QComboBox::activated, this, [this](int i) {
        if (i < 0) return;
        colorValue_ = RptNamedColours()[static_cast<size_t>(i)].value;
        if (OnChange) OnChange();
    });
}

void TvqColorComboBox::Fill() {
    const int keep = currentIndex();
    clear();
    const int h = std::max(9, fontMetrics().height() + 1);
    setIconSize(displayNames_ ? QSize(22, h - 4) : QSize(std::max(22, width() - 30), h - 4));
    for (const RptNamedColour& c : RptNamedColours())
        addItem(QIcon(ColourSwatch(c.value, iconSize().width(), iconSize().height())),
                displayNames_ ? QString::fromLatin1(c.name) : QString(),
                QVariant::fromValue<uint>(c.value));
    setCurrentIndex(keep);
}

void TvqColorComboBox::SetDisplayNames(bool on) {
    if (on == displayNames_) return;
    displayNames_ = on;
    Fill();
}

void TvqColorComboBox::SetColorValue(uint32_t colour) {
    const int i = RptColourIndex(colour);
    if (i < 0) return;
    setCurrentIndex(i);
    colorValue_ = colour;
    if (OnChange) OnChange();
}

// ---------------------------------------------------------------- faces

TvqFontComboBox::TvqFontComboBox(QWidget* parent) : QComboBox(parent) {
    setIconSize(QSize(16, 12));
    Rebuild();
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!rebuilding_ && OnChange) OnChange();
    });
}

void TvqFontComboBox::Rebuild() {
    const QString keep = GetFontName();
    rebuilding_ = true;
    clear();
    struct Face {
        QString name;
        FontKind kind;
    };
    std::vector<Face> faces;
    auto add = [&](const QString& name, FontKind kind, const QString& family) {
        for (const Face& f : faces)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0) return;
        const bool scalable = QFontDatabase::isScalable(family);
        if ((options_ & (TrueTypeOnly | ScalableOnly)) && !scalable) return;
        if ((options_ & FixedPitchOnly) && !QFontDatabase::isFixedPitch(family)) return;
        if ((options_ & AnsiOnly) &&
            !QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin))
            return;
        // Linux fonts have no OEM character set.
        if (options_ & OemOnly) return;
        faces.push_back({name, kind == TrueTypeFont && !scalable ? NoGlyph : kind});
    };
    // Screen and printer share the installed fonts; the report output adds
    // the stored faces of its font table.
    for (const QString& family : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(family)) add(family, TrueTypeFont, family);
    int n = 0;
    const RptFontFace* table = RptFontTable(n);
    for (int i = 0; i < n; ++i)
        add(QString::fromUtf16(table[i].stored), DeviceFont, QString::fromUtf16(table[i].family));
    std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    const QPixmap glyphs[3] = {QPixmap(), FontGlyph(TrueTypeFont), FontGlyph(DeviceFont)};
    for (const Face& f : faces)
        addItem(f.kind == NoGlyph ? QIcon() : QIcon(glyphs[f.kind]), f.name, int(f.kind));
    setCurrentIndex(keep.isEmpty() ? -1 : findText(keep, Qt::MatchFixedString));
    rebuilding_ = false;
    if (GetFontName() != keep && OnChange) OnChange();
}

QString TvqFontComboBox::GetFontName() const {
    return currentIndex() < 0 ? QString() : currentText();
}

void TvqFontComboBox::SetFontName(const QString& name) {
    rebuilding_ = true;
    setCurrentIndex(name.isEmpty() ? -1 : findText(name, Qt::MatchFixedString));
    rebuilding_ = false;
    if (OnChange) OnChange();
}

void TvqFontComboBox::SetDevice(Device d) {
    if (d == device_) return;
    device_ = d;
    Rebuild();
}

void TvqFontComboBox::SetOptions(int options) {
    if (options == options_) return;
    options_ = options;
    Rebuild();
}

void TvqFontComboBox::SetTrueTypeOnly(bool on) {
    SetOptions(on ? options_ | TrueTypeOnly : options_ & ~TrueTypeOnly);
}

// ---------------------------------------------------------------- dialogs

class RptFontSampleBox : public QWidget {
public:
    RptFontSampleBox(TRptFontDlgBase* dlg, QWidget* parent) : QWidget(parent), dlg_(dlg) {
        setMinimumSize(260, 70);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        const RptFontSample s = RptFontSampleOf(dlg_->value_);
        QFont f(RptFontFamily(s.face));
        f.setPixelSize(std::max(1, s.height));
        f.setKerning(false);
        const double average = QFontMetricsF(f).averageCharWidth();
        const double scale = s.width > 0 && average > 0 ? s.width / average : 1.0;
        const QString text = u"가나다ABC123"_qs;
        p.setFont(f);
        p.setPen(RptColour(s.colour));
        const double w = QFontMetricsF(f).horizontalAdvance(text) * scale;
        p.translate((width() - w) / 2.0, 0);
        p.scale(scale, 1.0);
        p.drawText(QRectF(0, 0, w / scale, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    }

private:
    TRptFontDlgBase* dlg_;
};

namespace {

TNumberEdit* FontNumber(QWidget* parent) {
    auto* e = new TNumberEdit(parent);
    e->SetIsComa(false);
    e->SetMin(0);
    e->SetMax(999);
    e->setFixedWidth(60);
    return e;
}

} // namespace

TRptFontDlgBase::TRptFontDlgBase(QWidget* parent, const QString& caption, const QString* labels)
    : QDialog(parent) {
    setWindowTitle(caption);
    grid_ = new QGridLayout(this);
    FontComboBox = new TvqFontComboBox(this);
    FontComboBox->setMinimumWidth(200);
    ColorComboBox = new TvqColorComboBox(this);
    c_Ned_FontSize = FontNumber(this);
    c_ned_FontWidth = FontNumber(this);
    QWidget* fields[] = {FontComboBox, ColorComboBox, c_Ned_FontSize, c_ned_FontWidth};
    for (int i = 0; i < 4; ++i) {
        grid_->addWidget(new QLabel(labels[i], this), i, 0);
        grid_->addWidget(fields[i], i, 1, Qt::AlignLeft);
    }
    PaintBox1 = new RptFontSampleBox(this, this);
    grid_->addWidget(PaintBox1, 10, 0, 1, 2);
    c_btn_Save = new QPushButton(u"확  인"_qs, this);
    c_btn_Cancel = new QPushButton(u"취  소"_qs, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(c_btn_Save);
    buttons->addWidget(c_btn_Cancel);
    grid_->addLayout(buttons, 11, 0, 1, 2);
    connect(c_btn_Save, &QPushButton::clicked, this, [this] { c_btn_SaveClick(); });
    connect(c_btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    ColorComboBox->OnChange = [this] {
        SetRptFontPart(value_, 4, std::to_string(ColorComboBox->ColorValue()));
        PaintBox1->update();
    };
    c_Ned_FontSize->installEventFilter(this);
    c_ned_FontWidth->installEventFilter(this);
    EnterMovesOn({FontComboBox, ColorComboBox});
}

void TRptFontDlgBase::ClassInit(std::string& value, bool& changed) {
    target_ = &value;
    changed_ = &changed;
    value_ = value;
    SetFont();
}

void TRptFontDlgBase::SetFont() {
    const std::string keep = value_;
    SelectStoredFace();
    c_Ned_FontSize->setText(QStringFromCp949(GetRptField(2, value_, "")));
    c_ned_FontWidth->setText(QStringFromCp949(GetRptField(3, value_, "")));
    ColorComboBox->setCurrentIndex(-1);
    ColorComboBox->SetColorValue(static_cast<uint32_t>(GetRptFieldInt(4, value_, 0)));
    value_ = keep; // showing the value changes none of it
    ShowExtra();
    PaintBox1->update();
}

void TRptFontDlgBase::SelectStoredFace() {
    auto change = std::exchange(FontComboBox->OnChange, nullptr);
    FontComboBox->SetFontName(QStringFromCp949(GetRptField(1, value_, "")));
    FontComboBox->OnChange = change;
}

void TRptFontDlgBase::FaceChosen() {
    const QString face = FontComboBox->GetFontName();
    if (face.isEmpty()) return;
    if (!RptFacePrintable(face)) {
        ShowMessage(MsgKind::Warning, Cp949FromQString(u"인쇄할 수 없는 Font입니다.\n다른 Font를 "
                                                       u"선택해 주십시요."_qs));
        SelectStoredFace();
        return;
    }
    SetRptFontPart(value_, 1, Cp949FromQString(face));
    PaintBox1->update();
}

bool TRptFontDlgBase::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == c_Ned_FontSize)
                SetRptFontPart(value_, 2, Cp949FromQString(c_Ned_FontSize->text()));
            else if (watched == c_ned_FontWidth)
                SetRptFontPart(value_, 3, Cp949FromQString(c_ned_FontWidth->text()));
            PaintBox1->update();
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TRptFontDlgBase::c_btn_SaveClick() {
    // A stored face the list does not hold stays as it is.
    const QString face = FontComboBox->GetFontName();
    if (!face.isEmpty()) SetRptFontPart(value_, 1, Cp949FromQString(face));
    SetRptFontPart(value_, 2, Cp949FromQString(c_Ned_FontSize->text()));
    SetRptFontPart(value_, 3, Cp949FromQString(c_ned_FontWidth->text()));
    SetRptFontPart(value_, 4, GetRptField(4, value_, "0"));
    SetRptFontPart(value_, 5, std::to_string(kRptDefaultCharset));
    StoreExtra();
    if (target_) *target_ = value_;
    if (changed_) *changed_ = true;
    accept();
}

namespace {
const QString kRptFontLabels[] = {u"글 자 체:"_qs, u"색   상 :"_qs, u"글자크기:"_qs,
                                  u"장     평:"_qs};
const QString kGabJiLabels[] = {u"글 자 체 :"_qs, u"색    상 :"_qs, u"글자크기 :"_qs,
                                u"장    평 :"_qs};
} // namespace

TFm_RptFontDlg::TFm_RptFontDlg(QWidget* parent)
    : TRptFontDlgBase(parent, u"Font선택"_qs, kRptFontLabels) {
    connect(FontComboBox, &QComboBox::activated, this, [this] { FaceChosen(); });
}

TFm_GabJiFont::TFm_GabJiFont(QWidget* parent)
    : TRptFontDlgBase(parent, u"폰트 설정"_qs, kGabJiLabels) {
    Order = new QComboBox(this);
    Order->addItems({u"왼쪽 정렬"_qs, u"가운데 정렬"_qs, u"오른쪽 정렬"_qs});
    grid_->addWidget(new QLabel(u"정    렬 :"_qs, this), 4, 0);
    grid_->addWidget(Order, 4, 1, Qt::AlignLeft);
    EnterMovesOn({Order});
    FontComboBox->OnChange = [this] { FaceChosen(); };
}

void TFm_GabJiFont::ShowExtra() {
    Order->setCurrentIndex(GabJiAlignIndex(value_));
}

void TFm_GabJiFont::StoreExtra() {
    SetRptFontPart(value_, 6, GabJiAlignCode(Order->currentIndex()));
}

namespace {
template <class Dialog> bool RunFontDialog(QWidget* parent, std::string& value) {
    Dialog dlg(parent);
    bool changed = false;
    dlg.ClassInit(value, changed);
    dlg.exec();
    return changed;
}
} // namespace

bool EditRptFont(QWidget* parent, std::string& value) {
    return RunFontDialog<TFm_RptFontDlg>(parent, value);
}

bool EditGabJiFont(QWidget* parent, std::string& value) {
    return RunFontDialog<TFm_GabJiFont>(parent, value);
}

} // namespace vyn::rpt
