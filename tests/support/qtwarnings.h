#pragma once
// The toolkit's warnings printed while it lives (qWarning and the like from
// Qt itself, e.g. "edit: editing failed"), kept for the test to read; the
// handler before it is back when it ends. The offscreen platform's notes of
// what it cannot do ("This plugin does not support ...") are no warnings.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vyntest {

class QtWarnings {
public:
    QtWarnings() : before_(qInstallMessageHandler(&QtWarnings::Keep)) { Told() = {}; }
    ~QtWarnings() { qInstallMessageHandler(before_); }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    // The warnings (and worse) told since it began.
    const QStringList& told() const { return Told(); }

private:
    static QStringList& Told() {
        static QStringList told;
        return told;
    }
    static void Keep(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtDebugMsg || type == QtInfoMsg) return;
        if (text.startsWith(QLatin1String("This plugin does not support"))) return;
        Told().append(text);
    }
    QtMessageHandler before_;
};

} // namespace vyntest
