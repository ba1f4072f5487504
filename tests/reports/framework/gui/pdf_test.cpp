// Reports as a reader sees them: the sample report written to PDF and read
// back with pdftotext (texts, Hangul, positions), page images, the font
// table's coverage of Hangul, and the progress window.
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRawFont>
#include <QRegularExpression>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/cp949.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/gui/rptpainter.h"
#include "reports/framework/gui/rptprogresswin.h"
#include "reports/framework/rptprogress.h"
#include "reports/framework/rptsample.h"
#include "support/rptpdf.h"
#include "support/shots.h"
#include "support/testutil.h"

using namespace vyn;
using namespace vyn::rpt;

namespace {

QString Tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

using Word = vyntest::PdfWord;

// Words of one page; the first of equal words wins.
QHash<QString, Word> Words(const QString& pdf, int page) {
    QHash<QString, Word> words;
    for (const Word& w : vyntest::PdfWords(pdf, page))
        if (!words.contains(w.text)) words.insert(w.text, w);
    return words;
}

double Pt(int tenthsMm) {
    return vyntest::PdfPoints(tenthsMm);
}

constexpr double kHalfMm = 72.0 / 25.4 / 2; // 0.5 mm in points

class RptPdf : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vyntest::WriteSampleReport(dir.str(), "P_RPTB01_PDF", 40));
        ASSERT_TRUE(run.OpenPages(dir.str(), "P_RPTB01_PDF"));
        run.layout.options.bandHeight = RptLayoutBandHeight(run.layout);
        run.Relayout();
        pdf = QString::fromStdString((dir.path() / "out.pdf").string());
    }
    vyntest::TempDir dir;
    TRptRun run;
    QString pdf;
};

TEST_F(RptPdf, TextsAndHangulComeBackWhereTheLayoutPutsThem) {
    ASSERT_TRUE(SaveRptPdf(run, pdf));
    const QString text = Tool(u"pdftotext"_qs, {u"-layout"_qs, pdf, u"-"_qs});
    EXPECT_EQ(text.count(u'\f'), 2); // two pages
    for (const char16_t* s :
         {u"공사명 : 시험공사", u"내 역 서", u"(주)브이와이엔건설", u"A00001", u"레미콘",
          u"25-24-150", u"합판 3회", u"1,234.50", u"1,234,567", u"호표 1", u"A00040", u"- 2 -"})
        EXPECT_TRUE(text.contains(QString::fromUtf16(s))) << QString::fromUtf16(s).toStdString();

    const auto words = Words(pdf, 1);
    const RptPageGeometry& g = run.Geometry();
    const auto& cols = run.layout.columns;
    const int row1Middle = g.top + run.layout.bandHeight + g.rowHeight / 2;
    struct Expect {
        const char16_t* word;
        int x;         // 0.1 mm
        bool leftEdge; // x is the word's left edge, else its right edge
    } expects[] = {
        {u"A00001", g.left + 8, true},
        {u"레미콘", cols[0].right + 8, true},
        // right-aligned cells end one layout character (15) before the rule
        {u"1,234,567", cols[5].right - 15, false},
        {u"12.5", cols[3].right - 15, false},
    };
    for (const Expect& e : expects) {
        const QString w = QString::fromUtf16(e.word);
        ASSERT_TRUE(words.contains(w)) << w.toStdString();
        const Word b = words.value(w);
        EXPECT_NEAR(e.leftEdge ? b.xMin : b.xMax, Pt(e.x), kHalfMm) << w.toStdString();
        EXPECT_NEAR((b.yMin + b.yMax) / 2, Pt(row1Middle), kHalfMm) << w.toStdString();
    }
    // The title centred above the table, the page number centred below it.
    const Word title = words.value(u"역"_qs);
    EXPECT_NEAR((title.xMin + title.xMax) / 2, Pt(g.left + g.tableWidth / 2), kHalfMm);
    EXPECT_NEAR((title.yMin + title.yMax) / 2, Pt(g.top - 30), kHalfMm);
    const Word company = words.value(u"(주)브이와이엔건설"_qs);
    EXPECT_NEAR(company.xMax, Pt(g.left + g.tableWidth - 15), kHalfMm);
}

TEST_F(RptPdf, ThePrinterPutsThePageWhereThePreviewDoes) {
    // A printer whose printable area starts 15 mm in: the page still stands
    // at the margins measured from the paper's edge.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QtRptPrinter sink(printer);
    ASSERT_EQ(PrintRptPages(run, sink, {2, 2, 5, 1}), 1);
    const auto words = Words(pdf, 1);
    ASSERT_TRUE(words.contains(u"A00036"_qs));
    const RptPageGeometry& g = run.Geometry();
    EXPECT_NEAR(words.value(u"A00036"_qs).xMin, Pt(g.left + 8), kHalfMm);
    EXPECT_NEAR((words.value(u"A00036"_qs).yMin + words.value(u"A00036"_qs).yMax) / 2,
                Pt(g.top + run.layout.bandHeight + g.rowHeight / 2), kHalfMm);
    EXPECT_TRUE(words.contains(u"5"_qs)); // the start number on the printed page
}

TEST_F(RptPdf, LandscapePagesAndPageImages) {
    std::string memo = vyntest::SampleRptMemo();
    SetRptInfoValue(memo, kOptionSet, "1|1|2|1|5|3|0|");
    ASSERT_TRUE(vyntest::WriteSampleReport(dir.str(), "L_RPTB01_PDF", 30, memo, 23));
    TRptRun landscape;
    ASSERT_TRUE(landscape.OpenPages(dir.str(), "L_RPTB01_PDF"));
    ASSERT_TRUE(SaveRptPdf(landscape, pdf));
    const QString info = Tool(u"pdfinfo"_qs, {pdf});
    EXPECT_TRUE(info.contains(u"842 x 595"_qs) || info.contains(u"841.89 x 595.276"_qs))
        << info.toStdString();
    const QString text = Tool(u"pdftotext"_qs, {u"-layout"_qs, pdf, u"-"_qs});
    EXPECT_TRUE(text.contains(u"Page : 1"_qs)) << text.toStdString();

    const QImage image = DrawRptPageToMetafile(run, 1, 80);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 661);
    EXPECT_EQ(image.height(), 935);
    int dark = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(dark, 2000);
    vyntest::SaveShot(QPixmap::fromImage(DrawRptPageToMetafile(run, 1, 150)),
                      u"report-page1.png"_qs);
}

// Labels at the extremes as a reader sees them: a 73-byte title beside a
// long comment and company name above the table, and the comment and
// company below it (the comment there on two lines): every word of them
// prints, none over another, none
// crossed by a rule or touching the table's outline, and the comment and
// company keep at least three quarters of their width.
TEST_F(RptPdf, LabelsAtTheExtremesReadWhole) {
    const std::string title =
        "2026년도 OO지구 하천정비사업 제1공구 토목공사 설계변경 내역서 총괄 (변경)";
    const std::string comment =
        "공사명 : 2026년도 OO지구 하천정비사업 제1공구 토목공사 및 부대공사 (설계변경)";
    const std::string company = "브이와이엔종합건설주식회사 토목사업본부 견적팀";
    for (const char* optionSet : {"1|0|2|1|5|3|1|", "1|0|2|4|5|6|1|"}) {
        SCOPED_TRACE(optionSet);
        std::string memo = vyntest::SampleRptMemo();
        SetRptInfoValue(memo, kOptionSet, optionSet);
        SetRptInfoValue(memo, kTitle, title);
        SetRptInfoValue(memo, kDes, comment);
        SetRptInfoValue(memo, kComName, company);
        const std::string name = std::string("P_RPTB01_L") + optionSet[6];
        ASSERT_TRUE(vyntest::WriteSampleReport(dir.str(), name, 3, memo));
        TRptRun labels;
        ASSERT_TRUE(labels.OpenPages(dir.str(), name));
        ASSERT_TRUE(SaveRptPdf(labels, pdf));
        vyntest::KeepPdf(pdf,
                         u"labels-"_qs + QString::fromLatin1(optionSet).mid(6, 1) + u".pdf"_qs);
        EXPECT_TRUE(vyntest::WordsThatMeet(pdf, 1).isEmpty())
            << vyntest::WordsThatMeet(pdf, 1).join(u" | "_qs).toStdString();
        EXPECT_TRUE(vyntest::WordsCrossedByRules(labels, pdf, 1).isEmpty())
            << vyntest::WordsCrossedByRules(labels, pdf, 1).join(u" | "_qs).toStdString();
        const QString text = Tool(u"pdftotext"_qs, {u"-layout"_qs, pdf, u"-"_qs});
        for (const std::string& label : {title, comment, company})
            for (const QString& word : QString::fromStdU16String(Cp949ToUtf16(label).text)
                                           .split(u' ', Qt::SkipEmptyParts))
                EXPECT_TRUE(text.contains(word)) << word.toStdString() << "\n"
                                                 << text.toStdString();
        const RptPageGeometry& g = labels.Geometry();
        const double outlineTop = Pt(g.top), outlineBottom = Pt(g.top + g.tableHeight);
        const QString companyFirst =
            QString::fromStdU16String(Cp949ToUtf16(company).text).section(u' ', 0, 0);
        for (const Word& w : vyntest::PdfWords(pdf, 1)) {
            // Clear of the outline: wholly above or below each of its sides.
            for (const double rule : {outlineTop, outlineBottom})
                EXPECT_TRUE(w.yMax < rule - 0.3 || w.yMin > rule + 0.3) << w.text.toStdString();
            // The company's longest word narrowed at most to three quarters.
            if (w.text == companyFirst)
                EXPECT_GE(w.xMax - w.xMin, 0.75 * companyFirst.size() * 2 * Pt(15))
                    << w.text.toStdString();
        }
    }
}

// A PDF saved over the one the user has: the old file stands whole while the
// pages are made, and is replaced only by the whole new one (a Hangul name
// and a link to the file included); where the new one cannot be put, the old
// one stays and the user is told.
TEST_F(RptPdf, AnEarlierPdfStandsUntilTheNewOneIsWhole) {
    const QString kept = QString::fromStdString((dir.path() / "보고서.pdf").string());
    ASSERT_TRUE(SaveRptPdf(run, kept, 1, 1));
    std::filesystem::create_symlink(PathFromQString(kept), dir.path() / "link.pdf");
    const QString link = QString::fromStdString((dir.path() / "link.pdf").string());
    for (const QString& target : {kept, link}) {
        const std::string before = vyntest::ReadBytes(PathFromQString(kept));
        bool whileMade = false;
        ASSERT_TRUE(SavePagesPdf(target, [&](RptPageSink& sink) {
            RenderRptPages(run, sink, 1, target == kept ? 2 : 1, 1, false);
            whileMade = vyntest::ReadBytes(PathFromQString(kept)) == before;
        }));
        EXPECT_TRUE(whileMade) << target.toStdString();
        EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.pdf"));
        EXPECT_NE(vyntest::ReadBytes(PathFromQString(kept)), before);
        EXPECT_EQ(Tool(u"pdfinfo"_qs, {kept})
                      .contains(QRegularExpression(target == kept ? u"Pages:\\s+2"_qs
                                                                  : u"Pages:\\s+1"_qs)),
                  true);
    }

    // A folder standing at the name: nothing is placed, the user is told.
    const QString folder = QString::fromStdString((dir.path() / "폴더.pdf").string());
    std::filesystem::create_directory(PathFromQString(folder));
    ScriptedMessages msgs;
    EXPECT_FALSE(SaveRptPdf(run, folder, 1, 1));
    ASSERT_FALSE(msgs.shown().empty());
    EXPECT_NE(msgs.shown().back().text.find("PDF"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(PathFromQString(folder)));
}

// The print dialog's "print to file": the chosen file is checked first and
// the printer writes beside it; the earlier file stands until the new one is
// whole, a link stays, and what cannot take a PDF is refused untouched with
// its reason before a page is made.
TEST_F(RptPdf, PrintingToAFileWritesBesideItAfterTheSaveCheck) {
    namespace fs = std::filesystem;
    const fs::path kept = dir.path() / u8"목록.pdf";
    ASSERT_TRUE(SaveRptPdf(run, QStringFromPath(kept), 1, 1));
    fs::create_symlink(kept, dir.path() / "link.pdf");
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.pdf").c_str(), 0644), 0);
    fs::create_symlink(dir.path() / u8"없는곳.pdf", dir.path() / "dangling.pdf");
    struct Case {
        fs::path file;
        std::string reason; // empty: printed
    } cases[] = {
        {kept, ""},
        {dir.path() / "link.pdf", ""},
        {dir.path() / u8"새 목록.pdf", ""},
        {dir.path() / "pipe.pdf", "파이프(FIFO)에는 저장할 수 없습니다."},
        {dir.path() / "dangling.pdf", "가리키는 곳이 없는 링크입니다."},
    };
    for (const bool pages : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file.string() + (pages ? " (direct list)" : " (report)"));
            ScriptedMessages msgs;
            const std::string before = fs::is_regular_file(kept) ? vyntest::ReadBytes(kept) : "";
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QStringFromPath(c.file));
            bool painted = false, keptWhileMade = false;
            const bool ok =
                pages ? PrintPagesOn(printer, 'P',
                                     [&](RptPageSink& sink) {
                                         painted = RenderRptPages(run, sink, 1, 2, 1, false) == 2;
                                         keptWhileMade = vyntest::ReadBytes(kept) == before;
                                     })
                      : (painted = PrintRptOn(run, printer, {1, 2, 1, 1}));
            EXPECT_EQ(ok, c.reason.empty());
            EXPECT_EQ(printer.outputFileName(), QStringFromPath(c.file));
            if (!c.reason.empty()) {
                EXPECT_FALSE(painted);
                ASSERT_EQ(msgs.shown().size(), 1u);
                EXPECT_NE(msgs.shown()[0].text.find(c.reason), std::string::npos);
                continue;
            }
            EXPECT_TRUE(msgs.shown().empty());
            EXPECT_TRUE(painted);
            if (pages && c.file != dir.path() / u8"새 목록.pdf") EXPECT_TRUE(keptWhileMade);
            EXPECT_TRUE(Tool(u"pdfinfo"_qs, {QStringFromPath(c.file)})
                            .contains(QRegularExpression(u"Pages:\\s+2"_qs)));
        }
    }
    // A file named without ".pdf" is written with it (the chooser's filter
    // shows only those); ".PDF" in any case is kept.
    const struct {
        fs::path named, written;
    } names[] = {
        {dir.path() / u8"이름만", dir.path() / u8"이름만.pdf"},
        {dir.path() / u8"목록.v2", dir.path() / u8"목록.v2.pdf"},
        {dir.path() / u8"큰글자.PDF", dir.path() / u8"큰글자.PDF"},
    };
    for (const bool pages : {true, false}) {
        for (const auto& n : names) {
            SCOPED_TRACE(n.named.string() + (pages ? " (direct list)" : " (report)"));
            fs::remove(n.written);
            ScriptedMessages msgs;
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QStringFromPath(n.named));
            EXPECT_TRUE(pages ? PrintPagesOn(printer, 'P',
                                             [&](RptPageSink& sink) {
                                                 RenderRptPages(run, sink, 1, 2, 1, false);
                                             })
                              : PrintRptOn(run, printer, {1, 2, 1, 1}));
            EXPECT_TRUE(msgs.shown().empty());
            EXPECT_TRUE(Tool(u"pdfinfo"_qs, {QStringFromPath(n.written)})
                            .contains(QRegularExpression(u"Pages:\\s+2"_qs)));
            if (n.named != n.written) EXPECT_FALSE(fs::exists(n.named));
        }
    }
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.pdf"));
    EXPECT_TRUE(fs::is_fifo(dir.path() / "pipe.pdf"));
    EXPECT_FALSE(fs::exists(dir.path() / u8"없는곳.pdf"));
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST(RptFonts, TableMapsStoredFacesAndCoversEveryHangulSyllable) {
    EXPECT_EQ(RptFontFamily("굴림체"), u"NanumGothicCoding"_qs);
    EXPECT_EQ(RptFontFamily("돋움"), u"NanumGothic"_qs);
    EXPECT_EQ(RptFontFamily("바탕체"), u"NanumMyeongjo"_qs);
    EXPECT_EQ(RptFontFamily("Arial"), u"NanumGothicCoding"_qs);
    QString message;
    ASSERT_TRUE(CheckRptFonts(&message)) << message.toStdString();

    // Every Hangul syllable CP949 holds in its KS X 1001 block (the texts
    // of the tables) and every syllable of the sample report.
    QList<char32_t> syllables;
    for (int lead = 0xB0; lead <= 0xC8; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const std::string bytes{char(lead), char(trail)};
            const std::u16string u = Cp949ToUtf16(bytes, Unmappable::Reject).text;
            if (u.size() == 1) syllables.append(u[0]);
        }
    EXPECT_EQ(syllables.size(), 2350);
    for (char16_t c : Cp949ToUtf16(vyntest::SampleRptMemo()).text)
        if (c >= 0xAC00 && c <= 0xD7A3) syllables.append(c);
    int count = 0;
    const RptFontFace* faces = RptFontTable(count);
    for (int i = 0; i < count; ++i) {
        QFont f(QString::fromUtf16(faces[i].family));
        f.setPixelSize(20);
        const QRawFont raw = QRawFont::fromFont(f);
        ASSERT_EQ(raw.familyName(), QString::fromUtf16(faces[i].family));
        int missing = 0;
        for (char32_t c : syllables)
            missing += !raw.supportsCharacter(c);
        EXPECT_EQ(missing, 0) << raw.familyName().toStdString();
    }
}

TEST(RptProgressWin, ShowsCaptionPageAndCancels) {
    InstallRptProgressWindow();
    ASSERT_TRUE(StartRptProgress(4, "보고서를 인쇄중입니다."));
    EXPECT_TRUE(StepRptProgress(1, 3));
    Tfm_RptProgress* w = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* p = dynamic_cast<Tfm_RptProgress*>(top); p && p->isVisible()) w = p;
    ASSERT_TRUE(w);
    EXPECT_EQ(w->C_Pnl_Head->text(), u"보고서를 인쇄중입니다."_qs);
    EXPECT_EQ(w->StaticText1->text(), u"3"_qs);
    EXPECT_EQ(w->C_Gag_Progress->value(), 20);
    vyntest::SaveShot(w->grab(), u"report-progress.png"_qs);
    ScriptedMessages boxes;
    boxes.QueueAnswer(MsgButton::Yes);
    w->C_Spt_Cancel->click();
    EXPECT_FALSE(StepRptProgress(1, 4));
    EXPECT_TRUE(EndRptProgress());
    SetRptProgressBackend(nullptr);
}

} // namespace
