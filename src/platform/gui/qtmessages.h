#pragma once
// Message boxes and file choosers through Qt (QMessageBox, QFileDialog).

#include "platform/msgbox.h"

#include <QString>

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
void InstallQtMessageBackend();

// "desc|*.a;*.b|desc2|*.*" as a Qt name filter ("desc (*.a *.A *.b *.B);;desc2 (*)");
// patterns match either letter case.
QString QtFileFilter(const std::string& filterCp949);

} // namespace vyn
