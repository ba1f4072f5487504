#include "platform/savetarget.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/filereplace.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

namespace vyn {

namespace {

// The reason for the errno (or the writer's refusal) `error`.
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
        return "디스크에 빈 공간이 없습니다.";
    case EDQUOT:
        return "디스크에 쓸 수 있는 용량(사용 한도)을 넘었습니다.";
    case EFBIG:
        return "화일이 그 디스크에 쓸 수 있는 크기를 넘습니다.";
    case EISDIR:
        return "같은 이름의 폴더가 있습니다.";
    case ENAMETOOLONG:
        return "화일 이름이나 경로가 너무 깁니다.";
    case EIO:
        return "디스크를 읽고 쓰는 중에 입출력 오류가 났습니다.";
    case ELOOP:
        return "링크가 너무 여러 번 이어집니다.";
    case ETXTBSY:
    case EBUSY:
        return "다른 프로그램이 그 화일을 쓰고 있습니다.";
    case EXDEV:
        return "그 화일은 다른 디스크에 이어져 있어 바꿀 수 없습니다.";
    case EMFILE:
    case ENFILE:
        return "열린 화일이 너무 많습니다.";
    case kRefusedDanglingLink:
        return "가리키는 곳이 없는 링크입니다.";
    case kRefusedPipe:
        return "파이프(FIFO)에는 저장할 수 없습니다.";
    case kRefusedSocket:
        return "소켓에는 저장할 수 없습니다.";
    case kRefusedDevice:
        return "장치 화일에는 저장할 수 없습니다.";
    case kRefusedNewLink:
        return "저장하는 동안 그 이름에 링크가 생겨 저장하지 않았습니다.";
    case kRefusedNotDurable:
        return "새 내용으로 바꾸었으나 디스크에 기록되었는지 확인하지 못했습니다. 정전이 되면 "
               "이전 내용으로 돌아갈 수 있습니다.";
    default:
        return "화일을 쓸 수 없습니다. (오류 " + std::to_string(error) + ")";
    }
}

const char* const kFileNotWritable = "그 화일에 쓸 권한이 없습니다.";

// Whether this process may make files in `folder` (a file is written aside
// there and renamed into place); empty when it may.
std::string FolderWriteProblem(const std::filesystem::path& folder) {
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) return ReasonOf(errno);
    if (!S_ISDIR(dir.st_mode)) return ReasonOf(ENOTDIR);
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return ReasonOf(errno);
    return {};
}

} // namespace

std::string FileWriteProblem(const std::filesystem::path& file, size_t nameReserve) {
    if (file.empty() || !file.has_filename()) return "화일 이름이 없습니다.";
    // Only looked at: nothing is made, opened for a change or removed. The
    // file looked at is the one the writer writes (through a link).
    int error = 0;
    const std::filesystem::path target = FileToWrite(file, error);
    if (error) return ReasonOf(error);
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        // An existing file: opened for writing without a change (no
        // creation, no truncation, never waiting) and closed again.
        const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return errno == EACCES || errno == EPERM ? kFileNotWritable : ReasonOf(errno);
        ::close(fd);
    }
    // Its folder takes the new version, written aside first under the
    // writer's temporary names: they must fit too.
    const std::filesystem::path folder =
        target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    if (std::string problem = FolderWriteProblem(folder); !problem.empty()) return problem;
    const size_t asideName = target.filename().native().size() + nameReserve;
    const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const long pathMax = ::pathconf(folder.c_str(), _PC_PATH_MAX);
    if ((nameMax > 0 && asideName > size_t(nameMax)) ||
        (pathMax > 0 && folder.native().size() + 1 + asideName >= size_t(pathMax)))
        return ReasonOf(ENAMETOOLONG);
    return {};
}

std::string FileWriteReason(const std::filesystem::path& file) {
    return FileWriteReason(file, LastWriteError(file));
}

std::string FileWriteReason(const std::filesystem::path& file, int error) {
    // A refusal of the file itself or of its folder says which.
    if (error == EACCES || error == EPERM || error == 0) {
        std::string problem = FileWriteProblem(file);
        if (!problem.empty()) return problem;
    }
    if (error != 0) return ReasonOf(error);
    // Nothing tells what went wrong: the disk is blamed only when it is full.
    struct statvfs disk {};
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    if (::statvfs(folder.c_str(), &disk) == 0 && disk.f_bavail == 0) return ReasonOf(ENOSPC);
    return "화일을 쓰는 중에 오류가 났습니다.";
}

std::string FileAndWriteReason(const std::filesystem::path& file) {
    return PathText(file) + "\r" + FileWriteReason(file);
}

std::string FileAndWriteReason(const std::filesystem::path& file, int error) {
    return PathText(file) + "\r" + FileWriteReason(file, error);
}

std::string FileReadReason(int error) {
    switch (error) {
    case ENOENT:
        return "화일이 없습니다.";
    case EACCES:
    case EPERM:
        return "그 화일을 읽을 권한이 없습니다.";
    case EISDIR:
        return "화일이 아니라 폴더입니다.";
    case ENOTDIR:
    case EIO:
    case ENAMETOOLONG:
    case ELOOP:
    case EMFILE:
    case ENFILE:
        return ReasonOf(error);
    default:
        return "디스크에서 읽는 중에 오류가 났습니다. (오류 " + std::to_string(error) + ")";
    }
}

std::string FileWriteFailure(const std::string& kind, const std::filesystem::path& file) {
    return FileWriteFailure(kind, file, LastWriteError(file));
}

std::string FileWriteFailure(const std::string& kind, const std::filesystem::path& file,
                             int error) {
    return kind + " 화일을 저장할 수 없습니다.\r" + FileAndWriteReason(file, error);
}

namespace {

bool EndsWithNoCase(std::string_view name, std::string_view extension) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return name.size() >= extension.size() &&
           std::equal(extension.begin(), extension.end(),
                      name.end() - std::ptrdiff_t(extension.size()),
                      [&](char a, char b) { return lower(a) == lower(b); });
}

// The name without the blanks and dots at its end (they name no file of
// their own: "memo." and "memo " are "memo").
std::string_view WithoutTrailingDots(std::string_view name) {
    while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
        name.remove_suffix(1);
    return name;
}

} // namespace

bool TellWindowPlaceSave(bool saved, const std::filesystem::path& file) {
    if (saved) return true;
    // A window closed again and again must not ask the user each time.
    static std::set<std::filesystem::path> told;
    if (told.insert(file.lexically_normal()).second)
        ShowMessage(MsgKind::Error, FileWriteFailure("창 위치", file));
    return false;
}

std::filesystem::path WithExtension(const std::filesystem::path& file, std::string_view extension) {
    if (extension.empty() || !file.has_filename()) return file;
    const std::string name = file.filename().string();
    if (EndsWithNoCase(name, extension)) return file;
    const std::string_view stem = WithoutTrailingDots(name);
    if (stem.empty()) return file;
    return file.parent_path() / (std::string(stem) + std::string(extension));
}

bool HasFileStem(const std::filesystem::path& file, std::string_view extension) {
    std::string_view name;
    const std::string text = file.has_filename() ? file.filename().string() : std::string();
    name = text;
    if (!extension.empty() && EndsWithNoCase(name, extension)) name.remove_suffix(extension.size());
    name = WithoutTrailingDots(name);
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    return !name.empty();
}

std::optional<std::filesystem::path> ChoosePdfFile(const std::string& caption,
                                                   const std::filesystem::path& folder,
                                                   const std::string& fileName) {
    return ChooseWritableFile(caption, folder, "PDF 파일 (*.pdf)|*.pdf", fileName, "PDF", ".pdf");
}

std::string NoFileStemText(std::string_view extension) {
    return "화일 이름이 없습니다.\r" +
           (extension.empty() ? std::string() : "확장자(" + std::string(extension) + ") 앞에 ") +
           "화일 이름을 입력하십시오.";
}

std::optional<std::filesystem::path>
ChooseWritableFile(const std::string& caption, const std::filesystem::path& folder,
                   const std::string& filter, const std::string& fileName, const std::string& kind,
                   const std::string& extension, size_t nameReserve) {
    std::filesystem::path at = folder;
    std::string name = fileName;
    for (;;) {
        std::optional<std::filesystem::path> file = ChooseSaveFile(caption, at, filter, name);
        if (!file) return std::nullopt;
        *file = WithExtension(*file, extension);
        if (!HasFileStem(*file, extension)) {
            // ".pdf" alone would be a hidden file without a name.
            ShowMessage(MsgKind::Warning, NoFileStemText(extension));
            at = file->parent_path().empty() ? at : file->parent_path();
            name = fileName;
            continue;
        }
        const std::string problem = FileWriteProblem(*file, nameReserve);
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
