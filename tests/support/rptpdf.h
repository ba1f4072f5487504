#pragma once
// A report run's pages as a reader sees them: written to PDF and read back
// with `pdftotext -layout` (poppler-utils), pages split at form feeds; the
// words of a page with their boxes from `pdftotext -bbox`.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <vector>

#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/rptengine.h"

namespace vyntest {

inline QString PdfToText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A folder of this test process's own for the pages of report `name`
// (tests run side by side in separate processes).
inline QString PageFolder(const QString& name) {
    const QString dir = QDir::tempPath() + QStringLiteral("/vyn-") + name + u'-' +
                        QString::number(QCoreApplication::applicationPid());
    QDir().mkpath(dir);
    return dir;
}

// A copy of the PDF kept for a look by eye in the folder $VYN_SHOTS names
// (nothing when it is unset).
inline void KeepPdf(const QString& pdf, const QString& name) {
    const QByteArray dir = qgetenv("VYN_SHOTS");
    if (dir.isEmpty()) return;
    const QString to = QDir(QString::fromLocal8Bit(dir)).filePath(name);
    QFile::remove(to);
    QFile::copy(pdf, to);
}

// A word of a page and its box, in points from the page's top-left corner.
struct PdfWord {
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// The words of page `page` (from 1) in reading order.
inline std::vector<PdfWord> PdfWords(const QString& pdf, int page) {
    QProcess p;
    const QString n = QString::number(page);
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), n,
                                          QStringLiteral("-l"), n, pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000)) return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression re(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" )re"
                       R"re(yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<PdfWord> words;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(5);
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.push_back({text, m.captured(1).toDouble(), m.captured(2).toDouble(),
                         m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return words;
}

// 0.1 mm (the report layouts' unit) in points.
inline double PdfPoints(int tenthsMm) {
    return tenthsMm * 72.0 / 254.0;
}

// Words of page `page` that meet another word of it, as "a / b": their boxes
// overlap by more than half a point each way (text printed over text).
inline QStringList WordsThatMeet(const QString& pdf, int page) {
    const std::vector<PdfWord> words = PdfWords(pdf, page);
    QStringList meet;
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t j = i + 1; j < words.size(); ++j) {
            const PdfWord &a = words[i], &b = words[j];
            if (std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin) > 0.5 &&
                std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin) > 0.5)
                meet << a.text + QStringLiteral(" / ") + b.text;
        }
    return meet;
}

// Words of page `page` that a rule drawn there runs through: the page drawn
// again on a recording canvas, each of its lines against each word's box
// (a horizontal rule only through the middle of a word's height).
inline QStringList WordsCrossedByRules(vyn::rpt::TRptRun& run, const QString& pdf, int page) {
    vyn::rpt::RecordingCanvas canvas;
    run.DrawPage(canvas, page);
    QStringList crossed;
    for (const PdfWord& w : PdfWords(pdf, page)) {
        const double rim = (w.yMax - w.yMin) * 0.2;
        for (const auto& op : canvas.ops) {
            if (op.kind != vyn::rpt::RecordingCanvas::Kind::Line) continue;
            const double x1 = PdfPoints(std::min(op.rect.left, op.rect.right));
            const double x2 = PdfPoints(std::max(op.rect.left, op.rect.right));
            const double y1 = PdfPoints(std::min(op.rect.top, op.rect.bottom));
            const double y2 = PdfPoints(std::max(op.rect.top, op.rect.bottom));
            const bool across = x1 == x2 ? x1 > w.xMin + 0.3 && x1 < w.xMax - 0.3 &&
                                               y1 < w.yMax - 0.3 && y2 > w.yMin + 0.3
                                         : y1 > w.yMin + rim && y1 < w.yMax - rim &&
                                               x1 < w.xMax - 0.3 && x2 > w.xMin + 0.3;
            if (across) {
                crossed << w.text;
                break;
            }
        }
    }
    return crossed;
}

// The text of every page; empty when the PDF could not be written.
inline QStringList RptPdfPages(vyn::rpt::TRptRun& run, const QString& pdf) {
    if (!vyn::rpt::SaveRptPdf(run, pdf)) return {};
    QStringList pages = PdfToText(pdf).split(QChar(u'\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// A report preview that writes the pages to `pdf` and reads them back into
// `pages`; a copy is kept as `keep` for a look by eye.
inline std::function<bool(vyn::rpt::TRptRun&)> PdfPreview(QStringList& pages, const QString& pdf,
                                                          const QString& keep) {
    return [&pages, pdf, keep](vyn::rpt::TRptRun& run) {
        pages = RptPdfPages(run, pdf);
        KeepPdf(pdf, keep);
        return true;
    };
}

} // namespace vyntest
