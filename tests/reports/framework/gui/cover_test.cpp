// The cover options dialog and the approval sheet editor driven as a user
// would, and both pages written to PDF and read back with pdftotext.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/gui/numedit.h"
#include "core/projinfo.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "reports/framework/gui/rptcoverwin.h"
#include "reports/framework/gui/rptmain.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptmemo.h"
#include "support/rptpdf.h"
#include "support/shots.h"
#include "support/testutil.h"

using namespace vyn;
using namespace vyn::rpt;

namespace {

QString PdfText(const QString& pdf) {
    QProcess p;
    p.start(u"pdftotext"_qs, {u"-layout"_qs, pdf, u"-"_qs});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    return QString::fromUtf8(p.readAllStandardOutput());
}

template <class T> void OnModal(std::function<void(T&)> act) {
    QTimer::singleShot(0, [act] {
        auto* dlg = dynamic_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        act(*dlg);
    });
}

} // namespace

TEST(RptCoverWindow, WriteStoresAndPreviewsCancelStoresOnly) {
    ScriptedMessages messages;
    vyntest::TempDir dir;
    ASSERT_TRUE(CreateRptUse(dir.str()));
    int previews = 0;
    TCoverSettings shown;
    auto preview = [&](const TCoverSettings& s, const std::string&) {
        ++previews;
        shown = s;
    };
    OnModal<Tfm_RptCover>([](Tfm_RptCover& d) {
        EXPECT_TRUE(d.RadioButton1->isChecked()); // empty catalogue: company name, portrait
        EXPECT_EQ(d.c_cbx_Orient->currentText(), u"종"_qs);
        d.s_edt_ProjName->setText(u"OO지구 도로확장공사"_qs);
        d.s_edt_RptName->setText(u"설 계 내 역 서"_qs);
        d.s_edt_SubName->setText(u"(토목분)"_qs);
        d.s_edt_CompanyName->setText(u"주식회사 바인건설"_qs);
        d.c_Ned_TopSpace->SetValue(7.4);
        d.c_cbx_Orient->setCurrentIndex(1);
        vyntest::SaveShot(d.grab(), u"rptcover.png"_qs);
        d.Button1->click();
    });
    RunRptZ01(nullptr, dir.str(), preview);
    ASSERT_EQ(previews, 1);
    EXPECT_EQ(shown.top, 7);
    EXPECT_FALSE(shown.portrait);
    EXPECT_EQ(QStringFromCp949(shown.reportName), u"설 계 내 역 서"_qs);

    // The next cover starts from the last one; "취  소" keeps typed texts.
    OnModal<Tfm_RptCover>([](Tfm_RptCover& d) {
        EXPECT_EQ(d.s_edt_ProjName->text(), u"OO지구 도로확장공사"_qs);
        EXPECT_EQ(d.c_cbx_Orient->currentText(), u"횡"_qs);
        d.RadioButton2->click();
        EXPECT_FALSE(d.s_edt_CompanyName->isEnabled());
        EXPECT_TRUE(d.c_spb_LogoDir->isEnabled());
        d.s_edt_SubName->setText(u"(건축분)"_qs);
        d.Button2->click();
    });
    RunRptZ01(nullptr, dir.str(), preview);
    EXPECT_EQ(previews, 1);
    std::string memo;
    ASSERT_TRUE(ReadStoredRptMemo(dir.str(), "RPTZ01", memo));
    EXPECT_EQ(QStringFromCp949(GetRptInfoValue(memo, "SUBNAME")), u"(건축분)"_qs);
    EXPECT_EQ(GetRptInfoValue(memo, "PICTXT"), "F");
    EXPECT_EQ(GetRptInfoValue(memo, "PAGESPACE"), "7|0|5|0|");
}

// The dialog opens on the project name, and Enter alone goes from field to
// field in their order down to "작  성", the margins included, past the font
// and logo buttons; Tab reaches those after "취  소".
TEST(RptCoverWindow, OpensOnTheProjectNameAndEnterWalksTheFields) {
    ScriptedMessages messages;
    Tfm_RptCover d;
    TCoverSettings s;
    std::string memo;
    d.SetupCover(s, memo);
    d.show();
    QApplication::setActiveWindow(&d);
    std::vector<QWidget*> passed;
    for (int step = 0; step < 20 && QApplication::focusWidget() != d.Button1; ++step) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr);
        passed.push_back(at);
        QTest::keyClick(at, Qt::Key_Return);
        ASSERT_NE(QApplication::focusWidget(), at) << at->metaObject()->className();
    }
    // The two radio buttons are one stop (the checked one); the arrows
    // choose between them.
    const std::vector<QWidget*> fields{
        d.s_edt_ProjName, d.s_edt_RptName,  d.s_edt_SubName,   d.RadioButton1, d.s_edt_CompanyName,
        d.c_edt_ComLogo,  d.c_Ned_TopSpace, d.c_Ned_LeftSpace, d.c_cbx_Orient, d.c_ckb_OutLine};
    EXPECT_EQ(passed, fields);
    EXPECT_EQ(QApplication::focusWidget(), d.Button1);
    EXPECT_TRUE(d.isVisible());
    QTest::keyClick(d.Button1, Qt::Key_Tab);
    QTest::keyClick(d.Button2, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), d.c_spb_ProjFont);
    d.RadioButton1->setFocus();
    QTest::keyClick(d.RadioButton1, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), d.RadioButton2);
    EXPECT_TRUE(d.RadioButton2->isChecked());
    EXPECT_FALSE(d.s_edt_CompanyName->isEnabled());
    QTest::keyClick(d.RadioButton2, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.c_edt_ComLogo);
}

TEST(RptCoverWindow, LogoMustBeBmpOrJpg) {
    ScriptedMessages messages;
    Tfm_RptCover d;
    TCoverSettings s;
    std::string memo;
    d.SetupCover(s, memo);
    messages.QueuePath(std::filesystem::path("/home/kim/MY.CO.JPG"));
    d.c_spb_LogoDirClick();
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"BMP,JPG 형식만 사용가능합니다."});
    EXPECT_TRUE(d.c_edt_ComLogo->text().isEmpty());
    messages.QueuePath(PathFromQString(u"/home/kim/로고.bmp"_qs));
    d.c_spb_LogoDirClick();
    EXPECT_EQ(d.c_edt_ComLogo->text(), u"/home/kim/로고.bmp"_qs);
    ASSERT_EQ(messages.chosen().size(), 2u);
    EXPECT_EQ(messages.chosen()[0].caption, "회사Logo 가져오기");
}

TEST(RptCoverWindow, CoverPageInPdfWithLogo) {
    vyntest::TempDir dir;
    const QString logo = QString::fromStdString((dir.path() / "logo.bmp").string());
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    ASSERT_TRUE(image.save(logo, "BMP"));
    int w = 0, h = 0;
    ASSERT_TRUE(ReadCoverLogoSize(Cp949FromQString(logo), w, h));
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 200);
    TCoverSettings s;
    s.projName = Cp949FromQString(u"OO지구 도로확장공사"_qs);
    s.reportName = Cp949FromQString(u"설계내역서"_qs);
    s.subName = Cp949FromQString(u"(토목분)"_qs);
    s.companyText = false;
    s.logo = Cp949FromQString(logo);
    std::string memo;
    SetRptInfoValue(memo, "FONT2", Cp949FromQString(u"굴림체|30|100|0|1|"_qs));
    const auto paint = [&](RptCanvas& c) { DrawCoverPage(c, memo, s, w, h); };
    const QString pdf = QString::fromStdString((dir.path() / "cover.pdf").string());
    ASSERT_TRUE(SaveCanvasPdf(pdf, 1, [&](RptCanvas& c, int) { paint(c); }));
    const QString text = PdfText(pdf);
    const qsizetype proj = text.indexOf(u"OO지구 도로확장공사"_qs);
    const qsizetype name = text.indexOf(u"설계내역서"_qs);
    const qsizetype sub = text.indexOf(u"(토목분)"_qs);
    EXPECT_TRUE(proj >= 0 && proj < name && name < sub) << text.toStdString();
    const QImage page = DrawCanvasPageImage(false, paint);
    vyntest::SaveShot(QPixmap::fromImage(page), u"rptcover_page.png"_qs);
    // The logo's middle is grid point (50, 90): 105 mm across, 252 mm down.
    EXPECT_EQ(page.pixelColor(qRound(105 / 25.4 * 80), qRound(252 / 25.4 * 80)),
              QColor(Qt::darkBlue));
}

// A project name of 64 bytes (20-point project font, 36-point report name)
// is printed whole inside the border in both orientations, and the border
// has its right side in portrait too.
TEST(RptCoverWindow, LongProjectNameStaysInsideTheBorder) {
    vyntest::TempDir dir;
    const QString name = u"OO광역시 하수관거 정비사업 및 중계펌프장 3개소 설치공사(제1공구)"_qs;
    for (const bool portrait : {true, false}) {
        TCoverSettings s;
        s.projName = Cp949FromQString(name);
        s.reportName = Cp949FromQString(u"설계내역서"_qs);
        s.subName = Cp949FromQString(u"(토목분)"_qs);
        s.company = Cp949FromQString(u"주식회사 바인건설"_qs);
        s.border = true;
        s.portrait = portrait;
        std::string memo;
        FillMissingCoverFonts(memo);
        const auto paint = [&](RptCanvas& c) { DrawCoverPage(c, memo, s, 0, 0); };
        const QString pdf = QString::fromStdString(
            (dir.path() / (portrait ? "cover-p.pdf" : "cover-l.pdf")).string());
        ASSERT_TRUE(SaveCanvasPdf(
            pdf, 1, [&](RptCanvas& c, int) { paint(c); }, !portrait));
        // The border: grid points 10 to 100, its right side 6 mm inside a
        // portrait sheet (grid point 100 is the sheet's edge there).
        const int f = portrait ? 21 : 29, g = portrait ? 28 : 20;
        const int right = portrait ? 2100 - 60 : 100 * f;
        const double l = vyntest::PdfPoints(10 * f), r = vyntest::PdfPoints(right);
        const double t = vyntest::PdfPoints(10 * g), b = vyntest::PdfPoints(100 * g);
        QStringList seen;
        for (const vyntest::PdfWord& w : vyntest::PdfWords(pdf, 1)) {
            seen << w.text;
            EXPECT_TRUE(w.xMin > l && w.xMax < r && w.yMin > t && w.yMax < b)
                << portrait << " " << w.text.toStdString() << " " << w.xMin << "-" << w.xMax
                << " in " << l << "-" << r;
        }
        for (const QString& word : name.split(u' '))
            EXPECT_TRUE(seen.contains(word)) << portrait << " " << word.toStdString();
        const QImage page = DrawCanvasPageImage(!portrait, paint);
        vyntest::SaveShot(QPixmap::fromImage(page),
                          portrait ? u"rptcover_long_p.png"_qs : u"rptcover_long_l.png"_qs);
        // The right side is drawn, halfway down.
        const int x = qRound(right / 254.0 * 80), y = qRound(55 * g / 254.0 * 80);
        int darkest = 255;
        for (int dx = -1; dx <= 1; ++dx)
            darkest = std::min(darkest, page.pixelColor(x + dx, y).lightness());
        EXPECT_LT(darkest, 128) << portrait;
    }
}

// The editor opens on landscape whatever the memo holds; the orientation
// chosen in it is what the page and the memo get.
TEST(RptGabJiWindow, OpensLandscapeAndHandsThePage) {
    ScriptedMessages messages;
    vyntest::TempDir dir;
    ASSERT_TRUE(CreateRptUse(dir.str()));
    std::string memo;
    SetRptInfoValue(memo, "HEADER", "Y|");
    SetRptInfoValue(memo, "LINESPACE", "2|3|4|5|");
    ASSERT_TRUE(StoreApprovalLayout(dir.str(), TApprovalSettings{3, 6, true}, memo));
    TApprovalPage page;
    TApprovalSettings used;
    auto preview = [&](const TApprovalPage& p, const TApprovalSettings& s, const std::string&) {
        page = p;
        used = s;
    };
    OnModal<TFM_Gabji>([](TFM_Gabji& d) {
        EXPECT_EQ(d.c_cbx_Orient->currentText(), u"횡"_qs); // stored portrait, opened landscape
        d.c_cbx_Orient->setCurrentIndex(0);
        EXPECT_TRUE(d.CheckBox5->isChecked());
        EXPECT_EQ(d.Lines[3]->Value(), 5);
        EXPECT_FALSE(d.CheckBoxes[2]->isChecked()); // no INI: other text off
        d.SelectCell(0);
        d.Edit1->setText(u"홍길동"_qs);
        d.Edit1->textEdited(d.Edit1->text());
        d.SelectCell(5);
        d.Edit1->setText(u"담 당"_qs);
        d.Edit1KeyPress();
        d.SelectCell(3);
        d.Edit1->setText(u"심사담당"_qs);
        d.Edit1->textEdited(d.Edit1->text()); // four characters: cut to three
        EXPECT_EQ(d.Edit1->text(), u"심사담"_qs);
        d.Edits[0]->setText(u"2026년 12월"_qs);
        d.CheckBoxes[1]->setChecked(false);
        d.Editor->setPlainText(u"첫째 줄\n둘째 줄"_qs);
        vyntest::SaveShot(d.grab(), u"gabji.png"_qs);
        d.SpeedButton4->click();
    });
    RunRptZ02(nullptr, dir.str(), preview);
    EXPECT_TRUE(used.portrait);
    EXPECT_EQ(used.left, 6);
    EXPECT_TRUE(page.header);
    EXPECT_EQ(QStringFromCp949(page.cells[0].Text1), u"홍길동"_qs);
    EXPECT_EQ(QStringFromCp949(page.cells[5].Text1), u"담"_qs);
    EXPECT_EQ(page.cells[5].Text2, "");
    EXPECT_EQ(QStringFromCp949(page.cells[5].Text3), u"당"_qs);
    EXPECT_EQ(page.lines[1], "");
    EXPECT_EQ(page.spacing, (std::array<int, 4>{2, 0, 0, 5}));
    EXPECT_EQ(page.text.size(), 2u);
    const TGabJiInfo info = LoadGabJiInfo(dir.str());
    EXPECT_EQ(QStringFromCp949(info.cols[5]), u"담당"_qs);
    EXPECT_FALSE(info.check[1]);
    std::string stored;
    ASSERT_TRUE(ReadStoredRptMemo(dir.str(), "RPTZ02", stored));
    EXPECT_EQ(GetRptInfoValue(stored, "HEADER"), "Y|");
    EXPECT_EQ(QStringFromCp949(GetRptInfoValue(stored, "COL6")), u"|담||당|"_qs);
    EXPECT_EQ(GetRptInfoValue(stored, "ORIENTATION"), "T");

    // The page as a reader sees it.
    const QString pdf = QString::fromStdString((dir.path() / "gabji.pdf").string());
    const auto paint = [&](RptCanvas& c) { DrawApprovalSheetPage(c, stored, page, used); };
    ASSERT_TRUE(SaveCanvasPdf(pdf, 1, [&](RptCanvas& c, int) { paint(c); }));
    const QString text = PdfText(pdf);
    for (const QString& t : {u"홍길동"_qs, u"2026년 12월"_qs, u"첫째 줄"_qs, u"둘째 줄"_qs})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    EXPECT_LT(text.indexOf(u"홍길동"_qs), text.indexOf(u"2026년"_qs));
    vyntest::SaveShot(QPixmap::fromImage(DrawCanvasPageImage(false, paint)), u"gabji_page.png"_qs);
}

// Titles are kept without their blanks and come back whole: the delivered
// "담", blank, "당" is stored as 담당, and a title stored with its blank
// (by an earlier version) or with a letter loads without a label ending
// inside a character.
TEST(RptGabJiWindow, TitlesComeBackWhole) {
    ScriptedMessages messages;
    vyntest::TempDir dir;
    auto labels = [](const TFM_Gabji& d, int cell) {
        QStringList texts;
        for (const QLabel* l : d.TitleLabels[cell / 2])
            texts << l->text();
        return texts;
    };
    TApprovalSettings s;
    std::string memo;
    {
        TFM_Gabji d(dir.str());
        d.SetupGabji(s, memo);
        d.SelectCell(5);
        EXPECT_EQ(d.Edit1->text(), u"담당"_qs);
        d.c_spb_closeClick();
    }
    EXPECT_EQ(QStringFromCp949(LoadGabJiInfo(dir.str()).cols[5]), u"담당"_qs);
    TGabJiInfo info;
    info.cols[1] = Cp949FromQString(u"설 계 자"_qs);
    info.cols[5] = Cp949FromQString(u"담 당"_qs);
    info.cols[7] = Cp949FromQString(u"A과장"_qs);
    ASSERT_TRUE(SaveGabJiInfo(dir.str(), info));
    FillMissingApprovalFonts(memo);
    s.portrait = false;
    TApprovalPage page;
    for (int round = 0; round < 2; ++round) { // as written above, then as saved back
        TFM_Gabji d(dir.str());
        d.SetupGabji(s, memo);
        EXPECT_EQ(labels(d, 1), (QStringList{u"설"_qs, u"계"_qs, u"자"_qs})) << round;
        EXPECT_EQ(labels(d, 5), (QStringList{u"담"_qs, u""_qs, u"당"_qs})) << round;
        EXPECT_EQ(labels(d, 7), (QStringList{u"A"_qs, u"과"_qs, u"장"_qs})) << round;
        d.CheckBox5->setChecked(true);
        d.ToolButton5Click();
        page = d.Page;
    }
    EXPECT_EQ(QStringFromCp949(LoadGabJiInfo(dir.str()).cols[5]), u"담당"_qs);
    EXPECT_TRUE(messages.texts().empty());
    // The box as printed on a landscape sheet: every title character in its
    // cell, none replaced.
    const QString pdf = QString::fromStdString((dir.path() / "titles.pdf").string());
    ASSERT_TRUE(SaveCanvasPdf(
        pdf, 1, [&](RptCanvas& c, int) { DrawApprovalSheetPage(c, memo, page, s); }, true));
    QStringList words;
    for (const vyntest::PdfWord& w : vyntest::PdfWords(pdf, 1))
        words << w.text;
    for (const QString& t :
         {u"설"_qs, u"계"_qs, u"자"_qs, u"담"_qs, u"당"_qs, u"A"_qs, u"과"_qs, u"장"_qs})
        EXPECT_TRUE(words.contains(t))
            << t.toStdString() << " in " << words.join(u' ').toStdString();
    EXPECT_FALSE(words.join(u' ').contains(u'?')) << words.join(u' ').toStdString();
}

// A free text of 40 lines, the first far wider than the page: the wide line
// goes on over the next lines inside the frame, the lines the frame cannot
// hold are not drawn, and the user is told before the preview (and may go
// back to shorten the text).
TEST(RptGabJiWindow, LongFreeTextStaysInsideTheFrameAndIsAnnounced) {
    ScriptedMessages messages;
    vyntest::TempDir dir;
    ASSERT_TRUE(CreateRptUse(dir.str()));
    std::string memo;
    ASSERT_TRUE(StoreApprovalLayout(dir.str(), TApprovalSettings{5, 5, true}, memo));
    QStringList words, lines;
    for (int i = 1; i <= 30; ++i)
        words << u"항목%1"_qs.arg(i, 2, 10, QChar(u'0'));
    lines << words.join(u' ');
    for (int i = 2; i <= 40; ++i)
        lines << u"줄%1"_qs.arg(i, 2, 10, QChar(u'0'));
    TApprovalPage page;
    TApprovalSettings used;
    std::string usedMemo;
    int previews = 0;
    auto preview = [&](const TApprovalPage& p, const TApprovalSettings& s, const std::string& m) {
        ++previews;
        page = p;
        used = s;
        usedMemo = m;
    };
    OnModal<TFM_Gabji>([&](TFM_Gabji& d) {
        d.c_cbx_Orient->setCurrentIndex(0); // portrait
        d.CheckBox5->setChecked(true);
        for (int k = 0; k < 4; ++k) {
            d.CheckBoxes[k]->setChecked(true);
            d.Edits[k]->setText(u"공사 항목 %1"_qs.arg(k + 1));
        }
        d.Editor->setPlainText(lines.join(u'\n'));
        d.SelectCell(0); // a name far wider than its cell
        d.Edit1->setText(u"책임기술자갑 책임기술자을 책임기술자병"_qs);
        d.Edit1->textEdited(d.Edit1->text());
        messages.QueueAnswer(MsgButton::No); // back to the text
        d.SpeedButton4->click();
        EXPECT_TRUE(d.isVisible());
        messages.QueueAnswer(MsgButton::Yes);
        d.SpeedButton4->click();
    });
    RunRptZ02(nullptr, dir.str(), preview);
    ASSERT_EQ(previews, 1);
    ASSERT_EQ(messages.shown().size(), 2u);
    const std::string& warning = messages.shown()[0].text;
    EXPECT_EQ(messages.shown()[0].kind, MsgKind::Warning);
    EXPECT_NE(warning.find("40줄 중"), std::string::npos) << warning;

    const QString pdf = QString::fromStdString((dir.path() / "gabji-long.pdf").string());
    ApprovalTextFit fit;
    const auto paint = [&](RptCanvas& c) { fit = DrawApprovalSheetPage(c, usedMemo, page, used); };
    ASSERT_TRUE(SaveCanvasPdf(pdf, 1, [&](RptCanvas& c, int) { paint(c); }));
    EXPECT_GT(fit.printed, 2);
    EXPECT_LT(fit.printed, 40);
    EXPECT_NE(warning.find(std::to_string(fit.printed + 1) + "번째 줄부터"), std::string::npos)
        << warning;
    // The frame: from 6 mm left of the left margin (10 mm) across the cells'
    // shares of the width to the right margin (4 mm), and from the top margin
    // (10 mm) 99 hundredths of the height down to the bottom margin (4 mm).
    int share = 0;
    for (const TGabJiHeaderInfo& cell : page.cells)
        share += static_cast<int>(std::lround(cell.Width * 0.2));
    const double left = vyntest::PdfPoints(40);
    const double right = vyntest::PdfPoints(40 + (2100 - 40 - 100 + 3) * share / 100);
    const double top = vyntest::PdfPoints(100), bottom = vyntest::PdfPoints(100 + 99 * 28);
    const int firstShare = static_cast<int>(std::lround(page.cells[0].Width * 0.2));
    const double firstCell =
        vyntest::PdfPoints(40 + static_cast<int>(std::lround(1963 * firstShare / 100.0)));
    QStringList seen;
    for (const vyntest::PdfWord& w : vyntest::PdfWords(pdf, 1)) {
        seen << w.text;
        EXPECT_TRUE(w.xMin > left && w.xMax < right && w.yMin > top && w.yMax < bottom)
            << w.text.toStdString() << " " << w.xMin << "," << w.yMin << "-" << w.xMax << ","
            << w.yMax;
        if (w.text.startsWith(u"책임기술자"_qs))
            EXPECT_LT(w.xMax, firstCell + 0.05) << w.text.toStdString();
    }
    for (const QString& name : {u"책임기술자갑"_qs, u"책임기술자을"_qs, u"책임기술자병"_qs})
        EXPECT_TRUE(seen.contains(name)) << name.toStdString();
    for (const QString& word : words) // the wide line whole, over several lines
        EXPECT_TRUE(seen.contains(word)) << word.toStdString();
    for (int i = 2; i <= 40; ++i)
        EXPECT_EQ(seen.contains(lines[i - 1]), i <= fit.printed) << i;
    vyntest::SaveShot(QPixmap::fromImage(DrawCanvasPageImage(false, paint)),
                      u"gabji_long_page.png"_qs);
}

TEST(RptGabJiWindow, CellWidths) {
    ScriptedMessages messages;
    vyntest::TempDir dir;
    TFM_Gabji d(dir.str());
    d.resize(900, 560);
    d.show();
    EXPECT_FALSE(d.ErrLabel->isVisible());
    EXPECT_FALSE(d.SetCellWidth(2, 12));
    EXPECT_EQ(d.Widths[2], 20);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"더이상 항목의 너비를 줄일 수 없습니다."});
    d.c_spb_expendClick();
    int sum = 0;
    for (int w : d.Widths)
        sum += w;
    EXPECT_EQ(sum, d.HeaderPnl->width() - 4);
    EXPECT_FALSE(d.ErrLabel->isVisible());
    EXPECT_TRUE(d.SetCellWidth(0, d.HeaderPnl->width()));
    EXPECT_TRUE(d.ErrLabel->isVisible());
    // Exit saves the texts without a preview.
    d.Edits[3]->setText(u"연장 L=1.2km"_qs);
    d.SpeedButton3->click();
    EXPECT_EQ(QStringFromCp949(LoadGabJiInfo(dir.str()).contents[3]), u"연장 L=1.2km"_qs);
}

// Ctrl+P in the free text builds as "보고서작성" does, with the report
// window behind (whose own Ctrl+P prints a saved report).
TEST(RptGabJiWindow, CtrlPInTheTextBuilds) {
    vyntest::TempHome home;
    vyntest::TempDir dir;
    ASSERT_TRUE(CreateRptUse(dir.str()));
    ASSERT_TRUE(CreateProjectSlots());
    OpenProjectCount = 1;
    ProjSlot(1)->Code = "TEST01";
    ProjSlot(1)->Dir = dir.str();
    ScriptedMessages messages;
    {
        TFM_RptMain window;
        window.show();
        QApplication::setActiveWindow(&window);
        OnModal<TFM_Gabji>([](TFM_Gabji& d) {
            QApplication::setActiveWindow(&d);
            d.Editor->setFocus();
            QTest::keyClicks(QApplication::focusWidget(), u"line 1"_qs);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
            if (d.isVisible()) {
                ADD_FAILURE() << "Ctrl+P left the editor open";
                d.reject();
            }
        });
        int previews = 0;
        TApprovalPage page;
        RunRptZ02(&window, dir.str(),
                  [&](const TApprovalPage& p, const TApprovalSettings&, const std::string&) {
                      ++previews;
                      page = p;
                  });
        EXPECT_EQ(previews, 1);
        ASSERT_FALSE(page.text.empty());
        EXPECT_EQ(page.text[0], "line 1");
        EXPECT_TRUE(messages.texts().empty());
    }
    FreeProjectSlots();
}
