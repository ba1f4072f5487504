#include "platform/gui/qtmessages.h"

#include "platform/gui/qtext.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace vyn {

namespace {

// Platforms without a screen: a modal box there would wait for ever.
bool NoScreen() {
    const QString name = QGuiApplication::platformName();
    return !qApp || name == u"offscreen" || name == u"minimal";
}

QMessageBox::Icon IconOf(MsgKind kind) {
    switch (kind) {
    case MsgKind::Information:
        return QMessageBox::Information;
    case MsgKind::Warning:
        return QMessageBox::Warning;
    case MsgKind::Question:
        return QMessageBox::Question;
    case MsgKind::Error:
    case MsgKind::Exception:
        return QMessageBox::Critical;
    case MsgKind::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ButtonsOf(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::Ok:
        return QMessageBox::Ok;
    case MsgButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton QtButton(MsgButton button) {
    switch (button) {
    case MsgButton::Ok:
        return QMessageBox::Ok;
    case MsgButton::Cancel:
        return QMessageBox::Cancel;
    case MsgButton::Yes:
        return QMessageBox::Yes;
    case MsgButton::No:
        return QMessageBox::No;
    case MsgButton::None:
        break;
    }
    return QMessageBox::NoButton;
}

MsgButton FromQt(int button, MsgButtons buttons) {
    switch (button) {
    case QMessageBox::Ok:
        return MsgButton::Ok;
    case QMessageBox::Cancel:
        return MsgButton::Cancel;
    case QMessageBox::Yes:
        return MsgButton::Yes;
    case QMessageBox::No:
        return MsgButton::No;
    }
    // Closed without a button: the answer that changes nothing.
    if (buttons == MsgButtons::YesNo) return MsgButton::No;
    return buttons == MsgButtons::Ok ? MsgButton::Ok : MsgButton::Cancel;
}

QPointer<QWidget> gOwner;

// The width a title bar needs to show the window's whole caption, within its
// screen. The bar's font is the window manager's; a bold face of the
// window's own is near enough. Beside the caption: the icon and three
// buttons, each about as wide as the bar is high.
int CaptionWidth(const QWidget* window) {
    QFont font = window->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int width =
        metrics.horizontalAdvance(window->windowTitle()) + 4 * (metrics.height() + 10);
    const QScreen* s = window->screen();
    return s ? std::min(width, s->availableGeometry().width()) : width;
}

// Our texts break lines with CR (or CR LF); Qt wants LF.
QString Lines(const std::string& text) {
    QString s = QStringFromCp949(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

} // namespace

QWidget* DialogParent() {
    if (gOwner) return gOwner.data();
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

DialogOwner::DialogOwner(QWidget* owner) : previous_(gOwner.data()) {
    gOwner = owner;
}

DialogOwner::~DialogOwner() {
    gOwner = previous_;
}

MsgButton QtMessages::Show(MsgKind kind, const std::string& caption, const std::string& text,
                           MsgButtons buttons, MsgButton defaultButton) {
    if (NoScreen()) return HeadlessMessages().Show(kind, caption, text, buttons, defaultButton);
    QMessageBox box(IconOf(kind), QStringFromCp949(caption), Lines(text), ButtonsOf(buttons),
                    DialogParent());
    box.setTextFormat(Qt::PlainText); // data may hold '<'
    SetKoreanButtonCaptions(box);
    if (QtButton(defaultButton) != QMessageBox::NoButton)
        box.setDefaultButton(QtButton(defaultButton));
    box.exec();
    return FromQt(box.standardButton(box.clickedButton()), buttons);
}

std::optional<std::filesystem::path> QtMessages::Choose(FileChooser chooser,
                                                        const std::string& caption,
                                                        const std::filesystem::path& folder,
                                                        const std::string& filter,
                                                        const std::string& fileName) {
    if (NoScreen()) return HeadlessMessages().Choose(chooser, caption, folder, filter, fileName);
    QWidget* parent = DialogParent();
    const QString title = QStringFromCp949(caption);
    QString dir = QStringFromPath(folder);
    QString chosen;
    // The toolkit's own chooser, never the desktop's (a GTK chooser under
    // GNOME, Xfce, MATE or Cinnamon): a window of the program's own, so the
    // keys typed ahead of it reach it, in Korean with the program's keys.
    const QFileDialog::Options own = QFileDialog::DontUseNativeDialog;
    switch (chooser) {
    case FileChooser::Open:
        chosen =
            QFileDialog::getOpenFileName(parent, title, dir, QtFileFilter(filter), nullptr, own);
        break;
    case FileChooser::Save:
        if (!fileName.empty()) dir = QDir(dir).filePath(QStringFromCp949(fileName));
        chosen =
            QFileDialog::getSaveFileName(parent, title, dir, QtFileFilter(filter), nullptr, own);
        break;
    case FileChooser::Folder:
        chosen =
            QFileDialog::getExistingDirectory(parent, title, dir, QFileDialog::ShowDirsOnly | own);
        break;
    }
    if (chosen.isEmpty()) return std::nullopt;
    return PathFromQString(chosen);
}

void SetKoreanButtonCaptions(QMessageBox& box) {
    const std::pair<QMessageBox::StandardButton, const char16_t*> captions[] = {
        {QMessageBox::Yes, u"예"},
        {QMessageBox::No, u"아니오"},
        {QMessageBox::Cancel, u"취소"},
        {QMessageBox::Ok, u"확인"},
    };
    for (const auto& [button, caption] : captions)
        if (QAbstractButton* b = box.button(button)) b->setText(QString::fromUtf16(caption));
}

std::unique_ptr<QInputDialog> PromptDialog(const std::string& caption, const std::string& prompt,
                                           const std::string& value, QWidget* parent) {
    auto dialog = std::make_unique<QInputDialog>(parent);
    dialog->setWindowTitle(QStringFromCp949(caption));
    dialog->setLabelText(QStringFromCp949(prompt));
    dialog->setTextValue(QStringFromCp949(value));
    // The box's layout sets its size from its fields: the line is made as
    // wide as the caption needs.
    if (auto* edit = dialog->findChild<QLineEdit*>()) {
        const QMargins m = dialog->layout() ? dialog->layout()->contentsMargins() : QMargins();
        edit->setMinimumWidth(CaptionWidth(dialog.get()) - m.left() - m.right());
    }
    return dialog;
}

std::optional<std::string> QtMessages::Prompt(const std::string& caption, const std::string& prompt,
                                              const std::string& value) {
    if (NoScreen()) return HeadlessMessages().Prompt(caption, prompt, value);
    auto dialog = PromptDialog(caption, prompt, value, QApplication::activeWindow());
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    return Cp949FromQString(dialog->textValue());
}

void InstallQtMessageBackend() {
    // The toolkit's own dialogs everywhere, the font chooser's included: a
    // desktop's dialog is a window the program does not own, and the keys
    // typed ahead of it would wait and then go to the window below it.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    static QtMessages qt;
    SetMessageBackend(&qt);
}

QString QtFileFilter(const std::string& filterCp949) {
    const QStringList parts = QStringFromCp949(filterCp949).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (QString p : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            p = p.trimmed();
            if (p == u"*.*") p = QStringLiteral("*");
            for (const QString& v : {p, p.toLower(), p.toUpper()})
                if (!v.isEmpty() && !patterns.contains(v)) patterns << v;
        }
        filters << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace vyn
