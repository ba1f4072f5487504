#include "platform/gui/qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vyn {

namespace {

// The file chooser's "Type" column names folders, drives and links under the
// context QAbstractFileIconProvider, which Qt's Korean catalogue does not
// have yet: it holds the same texts under the file dialog's own context.
class FileTypeTexts : public QTranslator {
public:
    FileTypeTexts(const QTranslator& catalogue, QObject* parent)
        : QTranslator(parent), catalogue_(catalogue) {}
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
        return catalogue_.translate("QFileDialog", sourceText, disambiguation, n);
    }
    bool isEmpty() const override { return false; }

private:
    const QTranslator& catalogue_;
};

} // namespace

bool InstallQtKoreanTranslation() {
    static QTranslator* installed = nullptr;
    if (installed) return true;
    if (!QCoreApplication::instance()) return false;
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(korean, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    QCoreApplication::installTranslator(
        new FileTypeTexts(*translator, QCoreApplication::instance()));
    // The names of file types ("알 수 없음", "폴더") come from the system's
    // type catalogue in the language of the default locale.
    QLocale::setDefault(korean);
    installed = translator;
    return true;
}

} // namespace vyn
