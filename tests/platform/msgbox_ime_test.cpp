/*
 * Tests message boxes, choosers, text prompts and the input mode through replaceable backends, so
 * nothing waits for a user. A call such as Ask goes to the current backend: the scripted one
 * answers from queues and records what it was asked, the headless one writes to stderr and gives
 * the default. KeptMessages holds back the boxes of one thread until they are shown on another.
 * Backends and listeners are process-wide, so each test leaves the earlier ones in place when it
 * ends.
 */
#include "platform/ime.h"
#include "platform/msgbox.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace vyn;

namespace {

TEST(MsgBox, KindsHaveTheirCaptions) {
    struct Case {
        MsgKind kind;
        const char* caption;
    };
    const Case cases[] = {{MsgKind::Information, "알림"},
                          {MsgKind::Warning, "경고"},
                          {MsgKind::Error, "오류"},
                          {MsgKind::Question, "확인"},
                          {MsgKind::Exception, "에러"}};
    // Becomes the current backend by being constructed, so it has to exist before the first
    // ShowMessage.
    ScriptedMessages script;
    for (const Case& c : cases)
        ShowMessage(c.kind, "x");
    // An ASSERT, since the loop below indexes five entries and must not run on a shorter list.
    ASSERT_EQ(script.shown().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(script.shown()[i].kind, cases[i].kind);
        EXPECT_EQ(script.shown()[i].caption, cases[i].caption);
    }
}

TEST(MsgBox, ScriptAnswersAndRecordsThenStepsAside) {
    MessageBackend* before = &CurrentMessageBackend();
    {
        ScriptedMessages script;
        EXPECT_EQ(&CurrentMessageBackend(), &script);
        // Answers and paths wait in separate queues, so a chooser does not use up an answer meant
        // for a question.
        script.QueueAnswer(MsgButton::No);
        script.QueuePath(std::filesystem::path("/tmp/a.dbf"));
        EXPECT_EQ(Ask(MsgKind::Question, "VYN 시스템을 종료하겠습니까?", MsgButtons::YesNo),
                  MsgButton::No);
        // An empty queue gives the default button, or the first one.
        EXPECT_EQ(Ask(MsgKind::Question, "q", MsgButtons::YesNoCancel, MsgButton::Cancel),
                  MsgButton::Cancel);
        // No default is given here and the queue is empty, so the first button, Ok, is the answer.
        EXPECT_EQ(Ask(MsgKind::Warning, "q", MsgButtons::OkCancel), MsgButton::Ok);
        EXPECT_EQ(ChooseOpenFile("열기", "/tmp", "DBF 파일|*.dbf"),
                  std::filesystem::path("/tmp/a.dbf"));
        // The only queued path went to the chooser above; an empty path queue counts as cancelled.
        EXPECT_EQ(ChooseFolder("폴더", "/tmp"), std::nullopt);
        // Only boxes appear in texts(). The two choosers are recorded apart, in chosen().
        EXPECT_EQ(script.texts(),
                  (std::vector<std::string>{"VYN 시스템을 종료하겠습니까?", "q", "q"}));
        EXPECT_EQ(script.shown()[0].buttons, MsgButtons::YesNo);
        ASSERT_EQ(script.chosen().size(), 2u);
        EXPECT_EQ(script.chosen()[0].filter, "DBF 파일|*.dbf");
        EXPECT_EQ(script.chosen()[1].chooser, FileChooser::Folder);
    }
    EXPECT_EQ(&CurrentMessageBackend(), before);
}

// A job on a thread of its own shows nothing while it runs: its boxes wait,
// in order, and are shown on the calling thread afterwards; a question gets
// its default button meanwhile. Other threads' boxes are not held back.
TEST(MsgBox, AJobsBoxesWaitForTheUserInterfaceThread) {
    ScriptedMessages script;
    KeptMessages kept;
    // Written by the job and read only after join(), which orders the two accesses, so it needs no
    // lock.
    MsgButton answered = MsgButton::None;
    std::thread job([&] {
        // Applies to the thread that constructs it, so it must be made inside the job. It ends
        // with the lambda, while kept lives on in the test.
        KeptMessages::KeepHere here(kept);
        ShowMessage(MsgKind::Error, "CCIJ.DBF");
        answered = Ask(MsgKind::Question, "계속할까요?", MsgButtons::YesNo, MsgButton::No);
    });
    job.join();
    EXPECT_EQ(answered, MsgButton::No);
    EXPECT_TRUE(script.shown().empty());
    // Shown at once, although two boxes of the job are still waiting; that is why "main" comes
    // first in the list below.
    ShowMessage(MsgKind::Information, "main");
    kept.ShowKept();
    EXPECT_EQ(script.texts(), (std::vector<std::string>{"main", "CCIJ.DBF", "계속할까요?"}));
    EXPECT_EQ(script.shown()[1].kind, MsgKind::Error);
    kept.ShowKept(); // shown once
    EXPECT_EQ(script.shown().size(), 3u);
}

TEST(MsgBox, HeadlessNeverBlocks) {
    HeadlessMessages headless;
    // Unlike the scripted backend, this one is installed and removed by hand.
    MessageBackend* previous = SetMessageBackend(&headless);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Ask(MsgKind::Question, "저장할까요?", MsgButtons::YesNo, MsgButton::No),
              MsgButton::No);
    ShowMessage(MsgKind::Error, "C:\\X\\A.DBF\r파일이 없습니다.");
    EXPECT_EQ(ChooseSaveFile("저장", "/tmp", "", "a.txt"), std::nullopt);
    std::string err = testing::internal::GetCapturedStderr();
    SetMessageBackend(previous);
    // The output is expected in UTF-8, so the search text is a u8 literal, cast because its
    // character type is not char. The second search also shows that a CR in a message is printed
    // as a line feed.
    EXPECT_NE(err.find(reinterpret_cast<const char*>(u8"[확인] 저장할까요?")), std::string::npos);
    EXPECT_NE(err.find(reinterpret_cast<const char*>(u8"A.DBF\n파일이 없습니다.")),
              std::string::npos);
}

TEST(InputMode, RecordsAppliesAndNotifiesChanges) {
    struct Recorder : InputModeBackend {
        std::vector<InputMode> applied;
        void Apply(InputMode m) override { applied.push_back(m); }
    } backend;
    std::vector<InputMode> shown;
    InputModeBackend* oldBackend = SetInputModeBackend(&backend);
    InputModeListener oldListener = SetInputModeListener([&](InputMode m) { shown.push_back(m); });

    SetInputMode(InputMode::Hangul);
    // The backend is told again, since another field may now have the focus, but the listener
    // hears only of changes: three entries in applied, two in shown.
    SetInputMode(InputMode::Hangul); // the next field asks again
    SetInputMode(InputMode::English);
    SetInputMode(InputMode::Unknown); // leaves everything alone
    EXPECT_EQ(CurrentInputMode(), InputMode::English);
    EXPECT_EQ(backend.applied,
              (std::vector{InputMode::Hangul, InputMode::Hangul, InputMode::English}));
    EXPECT_EQ(shown, (std::vector{InputMode::Hangul, InputMode::English}));

    // The backend and the listener's lambda both refer to locals of this test, so they must be
    // taken out before it returns.
    SetInputModeBackend(oldBackend);
    SetInputModeListener(oldListener);
}

} // namespace

TEST(MessageLayer, TextPromptIsScripted) {
    {
        vyn::ScriptedMessages msgs;
        msgs.QueueText(std::string("C:\\MPSDATA\\0301"));
        EXPECT_EQ(vyn::AskText("title", "", "C:\\MPSDATA\\0212"), "C:\\MPSDATA\\0301");
        EXPECT_EQ(vyn::AskText("disk", "MPS0212.A01", "/a"), std::nullopt); // empty queue: cancel
        // A cancelled prompt is recorded too, with its text and the value it offered.
        ASSERT_EQ(msgs.prompted().size(), 2u);
        EXPECT_EQ(msgs.prompted()[1].prompt, "MPS0212.A01");
        EXPECT_EQ(msgs.prompted()[1].value, "/a");
    }
    EXPECT_EQ(vyn::AskText("title", "", "x"), std::nullopt); // headless: nothing entered
}
