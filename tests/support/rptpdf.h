#pragma once
// A report run's pages as a reader sees them: written to PDF and read back
// with `pdftotext -layout` (poppler-utils), pages split at form feeds.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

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

// The text of every page; empty when the PDF could not be written.
inline QStringList RptPdfPages(vyn::rpt::TRptRun& run, const QString& pdf) {
    if (!vyn::rpt::SaveRptPdf(run, pdf)) return {};
    QStringList pages = PdfToText(pdf).split(QChar(u'\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

} // namespace vyntest
