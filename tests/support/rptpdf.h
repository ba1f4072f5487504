#pragma once
// A report run's pages as a reader sees them: written to PDF and read back
// with `pdftotext -layout` (poppler-utils), pages split at form feeds; the
// words of a page with their boxes from `pdftotext -bbox`.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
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
