/*
 * Routes messages, questions, file choices and text prompts to the backend in force at the moment
 * of the call. CurrentMessageBackend picks it: the calling thread's own, then the one set for the
 * whole program, then a built-in one that prints messages to stderr and answers with the default.
 * KeepHere makes a KeptMessages store its thread's messages until ShowKept shows them, and
 * ScriptedMessages records what it is shown and answers from queues. Both install in a constructor
 * and restore the previous backend in the destructor, so nested ones must end in reverse order.
 */
#include "platform/msgbox.h"

#include "platform/cp949.h"

#include <cstdio>

namespace vyn {

namespace {

// Not owned: whoever sets a backend keeps it alive until another takes its place.
MessageBackend* g_backend = nullptr;
thread_local MessageBackend* t_backend = nullptr; // this thread's own (KeptMessages)

HeadlessMessages& Headless() {
    static HeadlessMessages headless;
    return headless;
}

MsgButton OrFirst(MsgButton button, MsgButtons buttons) {
    return button == MsgButton::None ? FirstButton(buttons) : button;
}

} // namespace

const char* MsgCaption(MsgKind kind) {
    switch (kind) {
    case MsgKind::Information:
        return "알림";
    case MsgKind::Warning:
        return "경고";
    case MsgKind::Error:
        return "오류";
    case MsgKind::Question:
        return "확인";
    case MsgKind::Exception:
        return "에러";
    case MsgKind::Plain:
        return "";
    }
    // Reached only by a value outside the enum.
    return "";
}

// Stands in through OrFirst when a caller names no default: Yes for every set but Ok and OkCancel.
MsgButton FirstButton(MsgButtons buttons) {
    return buttons == MsgButtons::Ok || buttons == MsgButtons::OkCancel ? MsgButton::Ok
                                                                        : MsgButton::Yes;
}

MessageBackend* SetMessageBackend(MessageBackend* backend) {
    MessageBackend* previous = g_backend;
    g_backend = backend;
    return previous;
}

MessageBackend& CurrentMessageBackend() {
    if (t_backend) return *t_backend;
    return g_backend ? *g_backend : Headless();
}

// The thread's earlier backend is put back at the end, so one KeepHere may lie inside another.
// Both ends must run on the same thread, since t_backend is per thread.
KeptMessages::KeepHere::KeepHere(KeptMessages& kept) : previous_(t_backend) {
    t_backend = &kept;
}

KeptMessages::KeepHere::~KeepHere() {
    t_backend = previous_;
}

// Does not wait for an answer: the caller goes on with the default at once, and the button pressed
// later in ShowKept is dropped.
MsgButton KeptMessages::Show(MsgKind kind, const std::string& caption, const std::string& text,
                             MsgButtons buttons, MsgButton defaultButton) {
    kept_.push_back({kind, caption, text, buttons, defaultButton});
    return defaultButton;
}

void KeptMessages::ShowKept() {
    // The list is moved out before anything is shown: should this object still be the thread's
    // backend, Show adds to kept_ while the loop runs, which would upset a loop over kept_ itself.
    // After the move, clear makes sure that kept_ starts empty.
    std::vector<Kept> kept = std::move(kept_);
    kept_.clear();
    for (const Kept& k : kept)
        CurrentMessageBackend().Show(k.kind, k.caption, k.text, k.buttons, k.defaultButton);
}

void ShowMessage(MsgKind kind, const std::string& text) {
    CurrentMessageBackend().Show(kind, MsgCaption(kind), text, MsgButtons::Ok, MsgButton::Ok);
}

// MsgButton::None as default means the first button: with OkCancel the backend gets Ok.
MsgButton Ask(MsgKind kind, const std::string& text, MsgButtons buttons, MsgButton defaultButton) {
    return CurrentMessageBackend().Show(kind, MsgCaption(kind), text, buttons,
                                        OrFirst(defaultButton, buttons));
}

void ShowMessage(MsgKind kind, const std::string& text, const std::string& caption) {
    CurrentMessageBackend().Show(kind, caption, text, MsgButtons::Ok, MsgButton::Ok);
}

MsgButton Ask(MsgKind kind, const std::string& text, MsgButtons buttons, MsgButton defaultButton,
              const std::string& caption) {
    return CurrentMessageBackend().Show(kind, caption, text, buttons,
                                        OrFirst(defaultButton, buttons));
}

std::optional<std::filesystem::path> ChooseOpenFile(const std::string& caption,
                                                    const std::filesystem::path& folder,
                                                    const std::string& filter) {
    return CurrentMessageBackend().Choose(FileChooser::Open, caption, folder, filter, {});
}

std::optional<std::filesystem::path> ChooseSaveFile(const std::string& caption,
                                                    const std::filesystem::path& folder,
                                                    const std::string& filter,
                                                    const std::string& fileName) {
    return CurrentMessageBackend().Choose(FileChooser::Save, caption, folder, filter, fileName);
}

std::optional<std::filesystem::path> ChooseFolder(const std::string& caption,
                                                  const std::filesystem::path& folder) {
    return CurrentMessageBackend().Choose(FileChooser::Folder, caption, folder, {}, {});
}

MsgButton HeadlessMessages::Show(MsgKind, const std::string& caption, const std::string& text,
                                 MsgButtons buttons, MsgButton defaultButton) {
    std::string body = Cp949ToUtf8(text).text;
    // A lone CR would send a terminal back to the start of the line, where the next text
    // overwrites it. A CR LF comes out as two line feeds.
    for (char& c : body)
        if (c == '\r') c = '\n';
    std::fprintf(stderr, "[%s] %s\n", Cp949ToUtf8(caption).text.c_str(), body.c_str());
    return OrFirst(defaultButton, buttons);
}

std::optional<std::filesystem::path> HeadlessMessages::Choose(FileChooser, const std::string&,
                                                              const std::filesystem::path&,
                                                              const std::string&,
                                                              const std::string&) {
    return std::nullopt;
}

ScriptedMessages::ScriptedMessages() : previous_(SetMessageBackend(this)) {}

ScriptedMessages::~ScriptedMessages() {
    SetMessageBackend(previous_);
}

std::vector<std::string> ScriptedMessages::texts() const {
    std::vector<std::string> texts;
    for (const Shown& s : shown_)
        texts.push_back(s.text);
    return texts;
}

MsgButton ScriptedMessages::Show(MsgKind kind, const std::string& caption, const std::string& text,
                                 MsgButtons buttons, MsgButton defaultButton) {
    shown_.push_back({kind, caption, text, buttons});
    // The message is recorded first, so whileShown finds it in texts() already. A Show called from
    // within whileShown takes the front answer before this one does.
    if (whileShown) whileShown(text);
    if (answers_.empty()) return OrFirst(defaultButton, buttons);
    MsgButton answer = answers_.front();
    answers_.pop_front();
    return answer;
}

std::optional<std::filesystem::path> ScriptedMessages::Choose(FileChooser chooser,
                                                              const std::string& caption,
                                                              const std::filesystem::path& folder,
                                                              const std::string& filter,
                                                              const std::string&) {
    chosen_.push_back({chooser, caption, folder, filter});
    // With no path queued the answer is none. The suggested file name is not recorded.
    if (paths_.empty()) return std::nullopt;
    std::optional<std::filesystem::path> path = paths_.front();
    paths_.pop_front();
    return path;
}

std::optional<std::string> ScriptedMessages::Prompt(const std::string& caption,
                                                    const std::string& prompt,
                                                    const std::string& value) {
    prompted_.push_back({caption, prompt, value});
    if (texts_.empty()) return std::nullopt;
    // Copied out before pop_front destroys the front element.
    std::optional<std::string> text = texts_.front();
    texts_.pop_front();
    return text;
}

std::optional<std::string> AskText(const std::string& caption, const std::string& prompt,
                                   const std::string& value) {
    return CurrentMessageBackend().Prompt(caption, prompt, value);
}

} // namespace vyn
