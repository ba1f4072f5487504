// Whether a chosen file can be written, and the save chooser that asks again
// with the path and the reason.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "support/testutil.h"

using namespace vyn;

TEST(SaveTarget, ProblemsAreNamedAndNothingIsLeftBehind) {
    vyntest::TempDir dir;
    const std::filesystem::path kept = dir.path() / "kept.pdf";
    vyntest::WriteBytes(kept, "old bytes");
    std::filesystem::create_directory(dir.path() / "folder.pdf");
    struct Case {
        std::filesystem::path file;
        std::string problem;
    } cases[] = {
        {dir.path() / "new.pdf", ""},
        {kept, ""},
        {dir.path() / u8"없는폴더" / "a.pdf", "폴더가 없습니다."},
        {kept / "a.pdf", "경로 중에 폴더가 아닌 화일이 있습니다."},
        {dir.path() / "folder.pdf", "같은 이름의 폴더가 있습니다."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileWriteProblem(c.file), c.problem) << c.file;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "new.pdf"));
    EXPECT_EQ(vyntest::ReadBytes(kept), "old bytes");
    // The path as the message shows it (CP949), then the reason.
    EXPECT_EQ(FileWriteFailure("PDF", dir.path() / u8"없는폴더" / "a.pdf"),
              "PDF 화일을 저장할 수 없습니다.\r" + PathText(dir.path() / u8"없는폴더" / "a.pdf") +
                  "\r폴더가 없습니다.");
}

TEST(SaveTarget, ChooserAsksAgainFromTheNearestFolderThatExists) {
    vyntest::TempDir dir;
    ScriptedMessages msgs;
    msgs.QueuePath(dir.path() / u8"없는폴더" / u8"아래" / u8"보고서.pdf");
    msgs.QueuePath(dir.path() / u8"보고서.pdf");
    const auto file =
        ChooseWritableFile("PDF로 저장", dir.path(), "PDF 파일 (*.pdf)|*.pdf", "report.pdf", "PDF");
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, dir.path() / u8"보고서.pdf");
    ASSERT_EQ(msgs.chosen().size(), 2u);
    EXPECT_EQ(msgs.chosen()[1].folder, dir.path());
    ASSERT_EQ(msgs.shown().size(), 1u);
    EXPECT_EQ(msgs.shown()[0].kind, MsgKind::Error);
    const std::string& text = msgs.shown()[0].text;
    EXPECT_NE(text.find("없는폴더"), std::string::npos) << text;
    EXPECT_NE(text.find("폴더가 없습니다."), std::string::npos) << text;
    // Cancelled: nothing, and no further box.
    msgs.QueuePath(std::nullopt);
    EXPECT_FALSE(ChooseWritableFile("PDF로 저장", dir.path(), "", "", "PDF"));
    EXPECT_EQ(msgs.shown().size(), 1u);
}
