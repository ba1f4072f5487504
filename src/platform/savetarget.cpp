#include "platform/savetarget.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/msgbox.h"
#include "platform/paths.h"

namespace vyn {

namespace {

std::string ReasonOf(int error) {
    switch (error) {
    case ENOENT:
        return "폴더가 없습니다.";
    case ENOTDIR:
        return "경로 중에 폴더가 아닌 화일이 있습니다.";
    case EACCES:
    case EPERM:
        return "그 폴더에 쓸 권한이 없습니다.";
    case EROFS:
        return "읽기 전용 디스크입니다.";
    case ENOSPC:
    case EDQUOT:
        return "디스크에 빈 공간이 없습니다.";
    case EISDIR:
        return "같은 이름의 폴더가 있습니다.";
    case ENAMETOOLONG:
        return "화일 이름이나 경로가 너무 깁니다.";
    default:
        return "화일을 만들 수 없습니다. (오류 " + std::to_string(error) + ")";
    }
}

// Whether this process may make files in `folder` (a file is written aside
// there and renamed into place); empty when it may.
std::string FolderWriteProblem(std::filesystem::path folder) {
    if (folder.empty()) folder = ".";
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) return ReasonOf(errno);
    if (!S_ISDIR(dir.st_mode)) return ReasonOf(ENOTDIR);
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return ReasonOf(errno);
    return {};
}

} // namespace

std::string FileWriteProblem(const std::filesystem::path& file) {
    if (file.empty() || !file.has_filename()) return "화일 이름이 없습니다.";
    // Only looked at: nothing is made, opened for a change or removed.
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) {
        const int error = errno;
        if (error != ENOENT) return ReasonOf(error);
        if (std::string problem = FolderWriteProblem(file.parent_path()); !problem.empty())
            return problem;
        const long nameMax =
            ::pathconf(file.parent_path().empty() ? "." : file.parent_path().c_str(), _PC_NAME_MAX);
        if (nameMax > 0 && file.filename().native().size() > static_cast<size_t>(nameMax))
            return ReasonOf(ENAMETOOLONG);
        return {};
    }
    if (S_ISLNK(st.st_mode) && ::stat(file.c_str(), &st) != 0)
        return errno == ENOENT ? "가리키는 곳이 없는 링크입니다." : ReasonOf(errno);
    if (S_ISDIR(st.st_mode)) return ReasonOf(EISDIR);
    if (S_ISFIFO(st.st_mode)) return "파이프(FIFO)에는 저장할 수 없습니다.";
    if (S_ISSOCK(st.st_mode)) return "소켓에는 저장할 수 없습니다.";
    if (!S_ISREG(st.st_mode)) return "장치 화일에는 저장할 수 없습니다.";
    // An existing file: opened for writing without a change (no creation, no
    // truncation, never waiting) and closed again; its folder takes the new
    // version written aside.
    const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return error == EACCES || error == EPERM ? "그 화일에 쓸 권한이 없습니다."
                                                 : ReasonOf(error);
    }
    ::close(fd);
    return FolderWriteProblem(file.parent_path());
}

std::string FileWriteReason(const std::filesystem::path& file) {
    std::string reason = FileWriteProblem(file);
    if (reason.empty())
        reason = "화일을 쓰는 중에 오류가 났습니다. 디스크의 빈 공간을 확인해 주십시요.";
    return reason;
}

std::string FileWriteFailure(const std::string& kind, const std::filesystem::path& file) {
    return kind + " 화일을 저장할 수 없습니다.\r" + PathText(file) + "\r" + FileWriteReason(file);
}

std::optional<std::filesystem::path> ChooseWritableFile(const std::string& caption,
                                                        const std::filesystem::path& folder,
                                                        const std::string& filter,
                                                        const std::string& fileName,
                                                        const std::string& kind) {
    std::filesystem::path at = folder;
    std::string name = fileName;
    for (;;) {
        std::optional<std::filesystem::path> file = ChooseSaveFile(caption, at, filter, name);
        if (!file) return std::nullopt;
        const std::string problem = FileWriteProblem(*file);
        if (problem.empty()) return file;
        ShowMessage(MsgKind::Error, kind + " 화일을 저장할 수 없습니다.\r" + PathText(*file) +
                                        "\r" + problem + "\r다른 곳을 선택해 주십시요.");
        // Again from the nearest folder of the chosen path that exists.
        std::error_code ec;
        at = file->parent_path();
        while (!at.empty() && !std::filesystem::is_directory(at, ec) && at != at.parent_path())
            at = at.parent_path();
        if (file->has_filename()) name = PathText(file->filename());
    }
}

} // namespace vyn
