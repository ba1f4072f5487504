#pragma once
// One running VYN per program folder: the first to start holds an exclusive
// lock on TEMP/VYN.LCK of the folder for the whole run (released by the
// system when the process ends, however it ends). A second start on the
// same folder finds it held and says so instead of touching a file.

#include <string>

namespace vyn {

enum class FolderLock {
    Held,  // this process holds the folder (also when asked again)
    InUse, // another running process holds it
};

// Takes the lock of ProgramDir(), or keeps the one taken before. A folder
// whose lock file cannot be made is not refused: the start-up's own checks
// say what is wrong with it.
FolderLock HoldProgramFolder();

// "VYN이 이 프로그램 폴더에서 이미 실행 중입니다." and the folder, CP949.
std::string ProgramFolderInUseText();

} // namespace vyn
