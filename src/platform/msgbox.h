#pragma once
// Message boxes, questions and file and folder choosers.
//
// Every box goes through one backend: the Qt one that the program installs
// at start-up, a script in tests (ScriptedMessages), or by default a headless
// one that writes the message to stderr, never blocks and answers the
// caller's default button (choosers answer "nothing chosen").
//
// Texts are CP949. The caption follows from the kind. Used from the
// user-interface thread only.

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vyn {

enum class MsgKind {
    Information, // "알림"
    Warning,     // "경고"
    Error,       // "오류", stop icon
    Question,    // "확인"
    Exception,   // "에러", unhandled errors
    Plain,       // no icon; the caller gives the caption
};

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgButton { None, Ok, Cancel, Yes, No };

enum class FileChooser { Open, Save, Folder };

// The fixed caption of a kind (CP949).
const char* MsgCaption(MsgKind kind);

// The first button of a set (what None as a default stands for).
MsgButton FirstButton(MsgButtons buttons);

class MessageBackend {
public:
    virtual ~MessageBackend() = default;
    // Shows a box and returns the button pressed (for a plain message, Ok).
    virtual MsgButton Show(MsgKind kind, const std::string& caption, const std::string& text,
                           MsgButtons buttons, MsgButton defaultButton) = 0;
    // filter: "description|patterns|description|patterns", patterns separated
    // by ";" (e.g. "DBF 파일 (*.dbf)|*.dbf|모든 파일|*.*"); unused for folders.
    virtual std::optional<std::filesystem::path>
    Choose(FileChooser chooser, const std::string& caption, const std::filesystem::path& folder,
           const std::string& filter, const std::string& fileName) = 0;
    // An input box: a line of text under the caption and the prompt (may be
    // empty), starting from `value`. Nothing when cancelled; by default
    // nothing is entered.
    virtual std::optional<std::string> Prompt(const std::string& caption, const std::string& prompt,
                                              const std::string& value) {
        return std::nullopt;
    }
};

// Installs a backend (nullptr: the headless one) and returns the one it
// replaces. The caller keeps ownership.
MessageBackend* SetMessageBackend(MessageBackend* backend);
MessageBackend& CurrentMessageBackend();

void ShowMessage(MsgKind kind, const std::string& text);
// defaultButton None means the first button of the set.
MsgButton Ask(MsgKind kind, const std::string& text, MsgButtons buttons,
              MsgButton defaultButton = MsgButton::None);
// The same under a caption of the caller's own instead of the kind's
// ("매크로오류", "에 러").
void ShowMessage(MsgKind kind, const std::string& text, const std::string& caption);
MsgButton Ask(MsgKind kind, const std::string& text, MsgButtons buttons, MsgButton defaultButton,
              const std::string& caption);

std::optional<std::filesystem::path> ChooseOpenFile(const std::string& caption,
                                                    const std::filesystem::path& folder,
                                                    const std::string& filter);
std::optional<std::filesystem::path> ChooseSaveFile(const std::string& caption,
                                                    const std::filesystem::path& folder,
                                                    const std::string& filter,
                                                    const std::string& fileName = {});
std::optional<std::filesystem::path> ChooseFolder(const std::string& caption,
                                                  const std::filesystem::path& folder);
// An input box (see MessageBackend::Prompt).
std::optional<std::string> AskText(const std::string& caption, const std::string& prompt,
                                   const std::string& value);

// Writes boxes to stderr (as UTF-8) and answers the default button.
class HeadlessMessages : public MessageBackend {
public:
    MsgButton Show(MsgKind kind, const std::string& caption, const std::string& text,
                   MsgButtons buttons, MsgButton defaultButton) override;
    std::optional<std::filesystem::path> Choose(FileChooser chooser, const std::string& caption,
                                                const std::filesystem::path& folder,
                                                const std::string& filter,
                                                const std::string& fileName) override;
};

// Boxes asked for by a job on a thread of its own (boxes are shown on the
// user-interface thread only): while a KeepHere lives on that thread they are
// kept, in order, and ShowKept() shows them on the user-interface thread once
// the job is done. Meanwhile a question gets its default button, a chooser
// or an input box nothing.
class KeptMessages : public MessageBackend {
public:
    class KeepHere {
    public:
        explicit KeepHere(KeptMessages& kept);
        ~KeepHere();
        KeepHere(const KeepHere&) = delete;
        KeepHere& operator=(const KeepHere&) = delete;

    private:
        MessageBackend* previous_;
    };

    MsgButton Show(MsgKind kind, const std::string& caption, const std::string& text,
                   MsgButtons buttons, MsgButton defaultButton) override;
    std::optional<std::filesystem::path> Choose(FileChooser, const std::string&,
                                                const std::filesystem::path&, const std::string&,
                                                const std::string&) override {
        return std::nullopt;
    }
    // Shows the kept boxes through the current backend and forgets them.
    void ShowKept();

private:
    struct Kept {
        MsgKind kind;
        std::string caption, text;
        MsgButtons buttons;
        MsgButton defaultButton;
    };
    std::vector<Kept> kept_;
};

// For tests: installed while it lives; answers from queues and records every
// box and chooser shown. An empty queue answers the default button, or
// "nothing chosen".
class ScriptedMessages : public MessageBackend {
public:
    struct Shown {
        MsgKind kind;
        std::string caption;
        std::string text;
        MsgButtons buttons;
    };
    struct Chosen {
        FileChooser chooser;
        std::string caption;
        std::filesystem::path folder;
        std::string filter;
    };

    ScriptedMessages();
    ~ScriptedMessages() override;
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    void QueueAnswer(MsgButton button) { answers_.push_back(button); }
    void QueuePath(std::optional<std::filesystem::path> path) { paths_.push_back(std::move(path)); }
    // Answers of input boxes; an empty queue answers nothing (cancel).
    void QueueText(std::optional<std::string> text) { texts_.push_back(std::move(text)); }
    struct Prompted {
        std::string caption, prompt, value;
    };
    const std::vector<Prompted>& prompted() const { return prompted_; }

    const std::vector<Shown>& shown() const { return shown_; }
    const std::vector<Chosen>& chosen() const { return chosen_; }
    // Texts of the boxes shown so far, in order.
    std::vector<std::string> texts() const;
    // Runs as each box is shown, with its text: what stands behind the box
    // can be looked at while it is up.
    std::function<void(const std::string& text)> whileShown;

    MsgButton Show(MsgKind kind, const std::string& caption, const std::string& text,
                   MsgButtons buttons, MsgButton defaultButton) override;
    std::optional<std::filesystem::path> Choose(FileChooser chooser, const std::string& caption,
                                                const std::filesystem::path& folder,
                                                const std::string& filter,
                                                const std::string& fileName) override;
    std::optional<std::string> Prompt(const std::string& caption, const std::string& prompt,
                                      const std::string& value) override;

private:
    MessageBackend* previous_;
    std::deque<MsgButton> answers_;
    std::deque<std::optional<std::filesystem::path>> paths_;
    std::vector<Shown> shown_;
    std::vector<Chosen> chosen_;
    std::deque<std::optional<std::string>> texts_;
    std::vector<Prompted> prompted_;
};

} // namespace vyn
