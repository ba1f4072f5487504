// Files a user keeps, rewritten whole: what a power cut can leave at every
// step, links and permissions, and files laid down once.
#include "platform/filereplace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <iostream>
#include <linux/fs.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

#include "platform/inifile.h"
#include "platform/savetarget.h"
#include "support/filerecorder.h"
#include "support/testutil.h"

using namespace vyn;
using namespace vyntest;
namespace fs = std::filesystem;

TEST(FileReplace, APowerCutLeavesTheOldFileOrTheNewWhole) {
    TempDir dir;
    const fs::path file = dir.path() / u8"조경 산출.TXT";
    const std::string old(9000, 'o'), fresh = std::string(12000, 'n') + "\r\n";
    WriteBytes(file, old);
    ExpectOldOrNewAfterACut(dir.path(), file.filename().string(), {old, fresh},
                            [&] { return ReplaceFileContents(file, fresh); });
}

TEST(FileReplace, TheIniWriterLeavesTheOldSettingsOrTheNewWhole) {
    TempDir dir;
    const fs::path file = dir.path() / "GabJiInfo.INI";
    const std::string old = "[GABJI]\r\nCol_1=A\r\n";
    WriteBytes(file, old);
    ExpectOldOrNewAfterACut(dir.path(), "GabJiInfo.INI", {old, "[GABJI]\r\nCol_1=B\r\n"}, [&] {
        TIniFile ini(file);
        return ini.WriteString("GABJI", "Col_1", "B");
    });
}

TEST(FileReplace, LinksPermissionsAndFilesLaidDownOnce) {
    TempDir dir;
    const fs::path target = dir.path() / "real.ini", link = dir.path() / "link.ini";
    WriteBytes(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    fs::create_symlink(target, link);
    ASSERT_TRUE(ReplaceFileContents(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link)); // written through, kept
    EXPECT_EQ(ReadBytes(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const fs::path once = dir.path() / "JGRatio.ini";
    ASSERT_TRUE(CreateFileContents(once, "first"));
    ASSERT_TRUE(CreateFileContents(once, "second")); // what stands there is kept
    EXPECT_EQ(ReadBytes(once), "first");

    int error = 0;
    EXPECT_FALSE(ReplaceFileContents(dir.path() / "none" / "a.ini", "x", &error));
    EXPECT_EQ(error, ENOENT);
    // Nothing is left beside the files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

namespace {

// A folder no one may make files in, root included: read-only by its mode,
// and immutable as well when the tests run as root (who passes over modes).
// Root without the right to set that flag (a container's) cannot make one:
// `refused`, and what needs it is left out.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const fs::path& folder) : folder_(folder) {
        fs::create_directory(folder_);
        vyntest::WriteBytes(folder_ / "shared.txt", "shared");
        made_ = ::chmod(folder_.c_str(), 0555) == 0;
        if (made_ && ::geteuid() == 0) {
            const int error = SetImmutable(true);
            refused_ = error == EPERM || error == ENOTTY || error == EOPNOTSUPP;
            made_ = error == 0 || refused_;
        }
    }
    ~UnwritableFolder() {
        if (::geteuid() == 0) SetImmutable(false);
        ::chmod(folder_.c_str(), 0755);
    }
    bool made() const { return made_; }
    bool refused() const { return refused_; }

private:
    // 0, or the errno of the refusal.
    int SetImmutable(bool on) {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        const int error = ok ? 0 : errno;
        if (fd >= 0) ::close(fd);
        return error;
    }
    fs::path folder_;
    bool made_ = false, refused_ = false;
};

// What stands at a path, to see that a refused write changed nothing.
struct Standing {
    ino_t ino = 0;
    mode_t mode = 0;
    std::string bytes; // of a regular file (through a link)
    bool operator==(const Standing&) const = default;
};
Standing StandingAt(const fs::path& p) {
    Standing s;
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return s;
    s.ino = st.st_ino;
    s.mode = st.st_mode;
    if (::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) s.bytes = ReadBytes(p);
    return s;
}

std::string Hangul(int syllables) {
    std::string s;
    for (int i = 0; i < syllables; ++i)
        s += "\xea\xb0\x80"; // 가
    return s;
}

} // namespace

// Every kind of thing a name can stand for, through the writer of whole
// files, the writer in pieces and the save check: what the check says is
// what the writers do; a refused target is left as it was (inode, mode,
// bytes) and the reason of the failed write is the check's; a written one
// keeps its link and its mode.
TEST(FileReplace, TheWritersAndTheSaveCheckAgreeOnEveryKindOfTarget) {
    TempDir dir;
    const fs::path& d = dir.path();
    const UnwritableFolder locked(d / "locked");
    ASSERT_TRUE(locked.made());
    WriteBytes(d / "plain.txt", "old");
    ASSERT_EQ(::chmod((d / "plain.txt").c_str(), 0640), 0);
    WriteBytes(d / "readonly.txt", "old");
    ASSERT_EQ(::chmod((d / "readonly.txt").c_str(), 0444), 0);
    WriteBytes(d / "real.txt", "old");
    ASSERT_EQ(::chmod((d / "real.txt").c_str(), 0600), 0);
    fs::create_symlink(d / "real.txt", d / "to-real.txt");
    fs::create_symlink("locked/shared.txt", d / "to-locked.txt");
    fs::create_symlink(d / "locked" / "new.txt", d / "to-locked-new.txt");
    fs::create_symlink(d / u8"없는곳.txt", d / "dangling.txt");
    ASSERT_EQ(::mkfifo((d / "pipe.txt").c_str(), 0644), 0);
    fs::create_symlink(d / "pipe.txt", d / "to-pipe.txt");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = (d / "sock.txt").string();
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, sockPath.c_str(), sockPath.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // A device through a link: a null device of our own as root; as another
    // user the system's, which that user could never replace anyway.
    if (::geteuid() == 0)
        ASSERT_EQ(::mknod((d / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    fs::create_symlink(::geteuid() == 0 ? d / "null" : fs::path("/dev/null"), d / "to-dev.txt");
    fs::create_directory(d / "folder.txt");
    // Names of 240-255 bytes: the aside name ".<name>.XXXXXX" is 8 longer.
    const std::string existingLong = std::string(250, 'e');
    WriteBytes(d / existingLong, "old");

    const std::string readOnly = ::geteuid() == 0 ? "" : "그 화일에 쓸 권한이 없습니다.";
    const std::string noFolder = "그 폴더에 쓸 권한이 없습니다.",
                      tooLong = "화일 이름이나 경로가 너무 깁니다.";
    struct Case {
        fs::path name;
        std::string problem; // empty: written
        fs::path written;    // the file that takes the new bytes
    } cases[] = {
        {"plain.txt", "", "plain.txt"},
        {"readonly.txt", readOnly, "readonly.txt"},
        {"to-real.txt", "", "real.txt"},
        {"to-locked.txt", noFolder, ""},
        {"to-locked-new.txt", "가리키는 곳이 없는 링크입니다.", ""},
        {"dangling.txt", "가리키는 곳이 없는 링크입니다.", ""},
        {"pipe.txt", "파이프(FIFO)에는 저장할 수 없습니다.", ""},
        {"to-pipe.txt", "파이프(FIFO)에는 저장할 수 없습니다.", ""},
        {"sock.txt", "소켓에는 저장할 수 없습니다.", ""},
        {"to-dev.txt", "장치 화일에는 저장할 수 없습니다.", ""},
        {"folder.txt", "같은 이름의 폴더가 있습니다.", ""},
        {std::string(240, 'a'), "", std::string(240, 'a')},
        {std::string(247, 'b'), "", std::string(247, 'b')},
        {std::string(248, 'c'), tooLong, ""},
        {std::string(255, 'd'), tooLong, ""},
        {existingLong, tooLong, ""},
        {Hangul(80), "", Hangul(80)}, // 240 bytes
        {Hangul(82), "", Hangul(82)}, // 246
        {Hangul(83), tooLong, ""},    // 249
        {Hangul(85), tooLong, ""},    // 255
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.string().substr(0, 24) + " (" + std::to_string(c.name.native().size()) +
                     " bytes)");
        if (c.name == "to-locked.txt" && locked.refused()) {
            std::cout << "[  SKIPPED ] a folder no one may write: the immutable flag is refused\n";
            continue;
        }
        const fs::path file = d / c.name;
        EXPECT_EQ(FileWriteProblem(file), c.problem);
        for (const bool inPieces : {false, true}) {
            const Standing before = StandingAt(file);
            struct stat writtenBefore {};
            if (!c.written.empty()) ::stat((d / c.written).c_str(), &writtenBefore);
            const std::string bytes = inPieces ? "in pieces" : "whole";
            int error = 0;
            bool ok = false;
            if (inPieces) {
                AsideFile aside(file);
                ok = aside.Descriptor() >= 0 &&
                     ::write(aside.Descriptor(), bytes.data(), bytes.size()) ==
                         ssize_t(bytes.size()) &&
                     aside.Place();
                error = aside.Error();
            } else {
                ok = ReplaceFileContents(file, bytes, &error);
            }
            EXPECT_EQ(ok, c.problem.empty()) << inPieces;
            if (!ok) {
                EXPECT_EQ(StandingAt(file), before) << "a refused target was changed";
                EXPECT_EQ(FileWriteReason(file, error), c.problem);
                EXPECT_EQ(FileWriteReason(file), c.problem) << "the last failure's reason";
                continue;
            }
            const fs::path written = d / c.written;
            EXPECT_EQ(ReadBytes(written), bytes);
            EXPECT_EQ(fs::is_symlink(file), c.name != c.written) << "the link is kept";
            struct stat after {};
            ASSERT_EQ(::stat(written.c_str(), &after), 0);
            if (writtenBefore.st_mode) EXPECT_EQ(after.st_mode, writtenBefore.st_mode);
        }
    }
    EXPECT_EQ(ReadBytes(d / "locked" / "shared.txt"), "shared");
    EXPECT_FALSE(fs::exists(d / "locked" / "new.txt"));
    ::close(sock);
    // Nothing is left beside the files.
    for (const auto& e : fs::directory_iterator(d))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

// After a failed step the reason is that step's error, never a guess at the
// disk; a folder sync that fails once the new file stands is a failed save
// that says the new content is there but may not survive a power cut.
TEST(FileReplace, AFailedStepGivesItsOwnReasonAndAFailedFolderSyncIsAFailure) {
    TempDir dir;
    const fs::path file = dir.path() / u8"조경집계1.Jib";
    WriteBytes(file, "old");
    struct Case {
        InjectedFault fault;
        std::string reason;
        bool stands = false; // the new content in place all the same
    } cases[] = {
        {{FileCall::Write, 1, ENOSPC}, "디스크에 빈 공간이 없습니다."},
        {{FileCall::Write, 1, EIO}, "디스크를 읽고 쓰는 중에 입출력 오류가 났습니다."},
        {{FileCall::Sync, 1, EIO}, "디스크를 읽고 쓰는 중에 입출력 오류가 났습니다."},
        {{FileCall::Rename, 1, EROFS}, "읽기 전용 디스크입니다."},
        {{FileCall::Sync, 2, EIO}, // the folder's, after the rename
         "새 내용으로 바꾸었으나 디스크에 기록되었는지 확인하지 못했습니다. 정전이 되면 이전 "
         "내용으로 돌아갈 수 있습니다.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::string bytes = "new " + c.reason;
        const FileRecord rec =
            RecordFileOps(dir.path(),
                          [&] {
                              int error = 0;
                              const bool saved = ReplaceFileContents(file, bytes, &error);
                              return !saved && FileWriteReason(file, error) == c.reason &&
                                     FileWriteFailure("집계표", file).ends_with(c.reason);
                          },
                          {c.fault});
        EXPECT_EQ(rec.faultsInjected, 1);
        EXPECT_EQ(rec.exitCode, 0);
        EXPECT_EQ(ReadBytes(file), c.stands ? bytes : "old");
        WriteBytes(file, "old");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Two saves of one file at once never meet: each writes a name of its own,
// and both stand in turn, the last one whole.
TEST(FileReplace, SavesOfOneFileAtOnceBothSucceed) {
    TempDir dir;
    const fs::path file = dir.path() / "SRetSize.ini";
    WriteBytes(file, "old");
    const std::string a(20000, 'a'), b(30000, 'b');
    std::atomic<int> failed = 0;
    auto saves = [&](const std::string& bytes) {
        for (int i = 0; i < 150; ++i)
            if (!ReplaceFileContents(file, bytes)) ++failed;
    };
    std::thread one(saves, a), two(saves, b);
    one.join();
    two.join();
    EXPECT_EQ(failed, 0);
    const std::string last = ReadBytes(file);
    EXPECT_TRUE(last == a || last == b);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// What a cut write left beside a file goes at its next write: only the
// writer's own temporary names for that exact file that no writer holds.
TEST(FileReplace, TemporariesACutLeftGoAtTheNextWrite) {
    TempDir dir;
    const fs::path file = dir.path() / u8"갑지.INI";
    WriteBytes(file, "old");
    const std::string name = file.filename().string();
    const std::vector<std::string> left = {"." + name + ".Ab12Cd", "." + name + ".zzzzzz"};
    const std::vector<std::string> kept = {
        "." + name + ".bak",     // the user's, not the writer's pattern
        "." + name + ".Ab12Cd7", // one letter too many
        ".other.INI.Ab12Cd",     // another file's
        name + ".Ab12Cd",        // not hidden
    };
    for (const std::string& n : left)
        WriteBytes(dir.path() / n, "half");
    for (const std::string& n : kept)
        WriteBytes(dir.path() / n, "user");
    AsideFile live(file); // a write going on: its temporary is held
    ASSERT_GE(live.Descriptor(), 0);
    ASSERT_TRUE(ReplaceFileContents(file, "new"));
    for (const std::string& n : left)
        EXPECT_FALSE(fs::exists(dir.path() / n)) << n;
    for (const std::string& n : kept)
        EXPECT_EQ(ReadBytes(dir.path() / n), "user") << n;
    EXPECT_TRUE(fs::exists(live.Path()));
    ASSERT_TRUE(live.Place());
    EXPECT_EQ(ReadBytes(file), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
              1 + std::ssize(kept));
    // The folder was looked at once; another file's leftover goes at its own write.
    ASSERT_TRUE(ReplaceFileContents(dir.path() / "other.INI", "other"));
    EXPECT_FALSE(fs::exists(dir.path() / ".other.INI.Ab12Cd"));
}

// A save keeps the file's owner and group where the saver may set them:
// root keeps both; a colleague of the file's group keeps the group (the
// owner becomes the saver, who may not give a file away), so the others of
// the group can still save it. Making files of other users takes root.
TEST(FileReplace, ASaveKeepsTheOwnerAndGroupItMaySet) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of other users are made as root";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0); // a shared folder
    const fs::path file = dir.path() / u8"공유 산출.TXT";
    WriteBytes(file, "old");
    ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    const auto owner = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(file.c_str(), &st), 0);
        return std::tuple(st.st_uid, st.st_gid, st.st_mode & 07777);
    };
    ASSERT_TRUE(ReplaceFileContents(file, "by root"));
    EXPECT_EQ(owner(), std::tuple(4321u, 4322u, 0664u));

    const pid_t child = ::fork();
    if (child == 0) { // a member of group 4322 who owns nothing here
        const gid_t groups[] = {4322};
        if (::setgroups(1, groups) != 0 || ::setgid(4400) != 0 || ::setuid(4400) != 0) _exit(2);
        AsideFile aside(file);
        const bool saved =
            aside.Descriptor() >= 0 && ::write(aside.Descriptor(), "x", 1) == 1 && aside.Place();
        _exit(saved ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadBytes(file), "x");
    EXPECT_EQ(owner(), std::tuple(4400u, 4322u, 0664u));
}

// A link made at the name while the new version was written: the save is
// refused with that reason; the link and the file it leads to stay.
TEST(FileReplace, ALinkMadeWhileWritingIsRefusedAsALink) {
    TempDir dir;
    const fs::path file = dir.path() / "SRetSize.ini", other = dir.path() / "other.ini";
    WriteBytes(file, "old");
    WriteBytes(other, "other");
    {
        AsideFile aside(file);
        ASSERT_GE(aside.Descriptor(), 0);
        ASSERT_EQ(::write(aside.Descriptor(), "new", 3), 3);
        fs::remove(file);
        fs::create_symlink(other, file);
        EXPECT_FALSE(aside.Place());
        EXPECT_EQ(aside.Error(), kRefusedNewLink);
        const std::string reason = "저장하는 동안 그 이름에 링크가 생겨 저장하지 않았습니다.";
        EXPECT_EQ(FileWriteReason(file, aside.Error()), reason);
        EXPECT_EQ(FileWriteReason(file), reason);
    }
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(ReadBytes(other), "other");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}
