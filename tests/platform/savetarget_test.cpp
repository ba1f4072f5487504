// Whether a chosen file can be written, and the save chooser that asks again
// with the path and the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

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

// What the user picked is only looked at: a link that leads nowhere stays
// (and nothing appears where it points), a pipe is refused at once instead of
// blocking the check, and neither a device nor an existing file is changed.
TEST(SaveTarget, LinksPipesAndDevicesAreRefusedUntouched) {
    namespace fs = std::filesystem;
    vyntest::TempDir dir;
    const fs::path kept = dir.path() / u8"보관.pdf";
    vyntest::WriteBytes(kept, "old bytes");
    fs::create_symlink(kept, dir.path() / "to-kept.pdf");
    fs::create_symlink(dir.path() / u8"없는곳.pdf", dir.path() / "dangling.pdf");
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.pdf").c_str(), 0644), 0);
    struct stat before {};
    ASSERT_EQ(::stat(kept.c_str(), &before), 0);
    struct Case {
        fs::path file;
        std::string problem;
    } cases[] = {
        {dir.path() / "to-kept.pdf", ""},
        {dir.path() / "dangling.pdf", "가리키는 곳이 없는 링크입니다."},
        {dir.path() / "pipe.pdf", "파이프(FIFO)에는 저장할 수 없습니다."},
        {"/dev/null", "장치 화일에는 저장할 수 없습니다."},
        {dir.path() / std::string(300, 'a'), "화일 이름이나 경로가 너무 깁니다."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileWriteProblem(c.file), c.problem) << c.file;
    EXPECT_TRUE(fs::is_symlink(dir.path() / "dangling.pdf"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / u8"없는곳.pdf")));
    EXPECT_TRUE(fs::is_fifo(dir.path() / "pipe.pdf"));
    struct stat after {};
    ASSERT_EQ(::stat(kept.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(vyntest::ReadBytes(kept), "old bytes");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);
}

// A PDF named without ".pdf" gets it before it is checked, as a text file
// gets ".TXT": the file written is one the chooser's filter shows.
TEST(SaveTarget, AChosenNameEndsInItsExtension) {
    vyntest::TempDir dir;
    const struct {
        const char8_t* chosen;
        const char8_t* given;
    } cases[] = {
        {u8"보고서", u8"보고서.pdf"},
        {u8"보고서.pdf", u8"보고서.pdf"},
        {u8"보고서.PDF", u8"보고서.PDF"},
        {u8"보고서.Pdf", u8"보고서.Pdf"},
        {u8"보고서.v2", u8"보고서.v2.pdf"},
        {u8"보고서.pdf.bak", u8"보고서.pdf.bak.pdf"},
        {u8"pdf", u8"pdf.pdf"},
        {u8"memo.", u8"memo.pdf"},
        {u8"memo..", u8"memo.pdf"},
        {u8"보고서 ", u8"보고서.pdf"},
        {u8"보고서. ", u8"보고서.pdf"},
    };
    for (const auto& c : cases) {
        ScriptedMessages msgs;
        msgs.QueuePath(dir.path() / c.chosen);
        const auto file = ChoosePdfFile("PDF로 저장", dir.path(), "report.pdf");
        ASSERT_TRUE(file);
        EXPECT_EQ(*file, dir.path() / c.given);
        ASSERT_EQ(msgs.chosen().size(), 1u);
        EXPECT_EQ(msgs.chosen()[0].filter, "PDF 파일 (*.pdf)|*.pdf");
        EXPECT_TRUE(msgs.shown().empty());
    }
    EXPECT_EQ(WithExtension(dir.path() / "memo.txt", ".TXT"), dir.path() / "memo.txt");
    EXPECT_EQ(WithExtension(dir.path() / "memo", ""), dir.path() / "memo");
    EXPECT_EQ(WithExtension(dir.path() / "", ".pdf"), dir.path() / "");
    EXPECT_EQ(WithExtension(dir.path() / "memo.", ".TXT"), dir.path() / "memo.TXT");
    // A name that is the extension alone, or blanks and dots, has no stem:
    // the chooser says so and asks again.
    for (const char8_t* alone : {u8".pdf", u8".PDF", u8".", u8" .pdf", u8"..pdf"}) {
        SCOPED_TRACE(reinterpret_cast<const char*>(alone));
        ScriptedMessages msgs;
        msgs.QueuePath(dir.path() / alone);
        msgs.QueuePath(dir.path() / u8"보고서");
        const auto file = ChoosePdfFile("PDF로 저장", dir.path(), "report.pdf");
        ASSERT_TRUE(file);
        EXPECT_EQ(*file, dir.path() / u8"보고서.pdf");
        ASSERT_EQ(msgs.shown().size(), 1u);
        EXPECT_EQ(msgs.shown()[0].text,
                  "화일 이름이 없습니다.\r확장자(.pdf) 앞에 화일 이름을 입력하십시오.");
        ASSERT_EQ(msgs.chosen().size(), 2u);
        EXPECT_EQ(msgs.chosen()[1].folder, dir.path());
    }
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
