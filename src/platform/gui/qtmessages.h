#pragma once
// Message boxes and file choosers through Qt (QMessageBox, QFileDialog).

#include "platform/msgbox.h"

#include <QString>
#include <memory>

class QInputDialog;
class QMessageBox;
class QWidget;

namespace vyn {

class QtMessages : public MessageBackend {
public:
    MsgButton Show(MsgKind kind, const std::string& caption, const std::string& text,
                   MsgButtons buttons, MsgButton defaultButton) override;
    std::optional<std::filesystem::path> Choose(FileChooser chooser, const std::string& caption,
                                                const std::filesystem::path& folder,
                                                const std::string& filter,
                                                const std::string& fileName) override;
    std::optional<std::string> Prompt(const std::string& caption, const std::string& prompt,
                                      const std::string& value) override;
};

// Installs the Qt backend for the rest of the run; called once at start-up
// after the QApplication exists. On a platform without a screen (offscreen,
// minimal) boxes still go to the headless backend so that nothing blocks.
// Every dialog the toolkit shows from then on is its own (file and font
// choosers included), never the desktop's.
void InstallQtMessageBackend();

// The window Qt boxes and choosers are shown over: the innermost living
// DialogOwner's, else the active modal window, else the active window.
QWidget* DialogParent();

// While it lives, boxes and choosers are parented to `owner`, so that a
// window that stays on top does not hide the dialogs it asks for.
class DialogOwner {
public:
    explicit DialogOwner(QWidget* owner);
    ~DialogOwner();
    DialogOwner(const DialogOwner&) = delete;
    DialogOwner& operator=(const DialogOwner&) = delete;

private:
    QWidget* previous_;
};

// The input box Prompt shows, wide enough (within its screen) for a title
// bar to show the whole caption: a box without a prompt line says what it
// asks only there.
std::unique_ptr<QInputDialog> PromptDialog(const std::string& caption, const std::string& prompt,
                                           const std::string& value, QWidget* parent = nullptr);

// Gives the box's standard buttons their Korean captions ("예", "아니오",
// "취소", "확인") whatever the locale the program runs in.
void SetKoreanButtonCaptions(QMessageBox& box);

// "desc|*.a;*.b|desc2|*.*" as a Qt name filter ("desc (*.a *.A *.b *.B);;desc2 (*)");
// patterns match either letter case.
QString QtFileFilter(const std::string& filterCp949);

} // namespace vyn
