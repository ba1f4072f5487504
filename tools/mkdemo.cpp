// vyn-mkdemo: makes a program folder ($VYN_HOME) with SYSCOM and two empty
// registered projects P1 and P2 open in slots 1 and 2 and filed in the
// project tree under the small category "소분류", for driving the program by
// hand or on a virtual display.
#include <cstdio>
#include <filesystem>

#include "core/catalogcreate.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/syscom.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

int main() {
    if (vyn::EnsureSyscomFolder(vyn::ProgramDir()) == vyn::SyscomSetup::Failed ||
        !vyn::EnsureProgramFolders()) {
        std::fprintf(stderr, "vyn-mkdemo: cannot prepare the program folder\n");
        return 1;
    }
    vyn::StartingUp = true;
    if (!vyn::OpenSystemEnvironment()) return 1;
    for (const char* code : {"P1", "P2"}) {
        const fs::path folder = vyn::ProgramDir() / "DATA" / code;
        fs::create_directories(folder);
        if (!vyn::CreateProjectTables(folder.string(), vyn::FoxDriver)) return 1;
        vyn::xbase::Table& reg = vyn::SysProjTable.Data();
        if (!vyn::xbase::Done(reg.Append())) return 1;
        reg.PutString("F_CODE", code);
        reg.PutString("F_LOC", std::string(".\\DATA\\") + code);
        reg.PutString("F_DES", std::string("Demo ") + code);
        if (!vyn::xbase::Done(reg.Commit())) return 1;
        vyn::xbase::Table& tree = vyn::SysTreeTable.Data();
        if (!vyn::xbase::Done(tree.Append())) return 1;
        tree.PutString("F_CODE", "소분류");
        tree.PutDouble("F_SEQ", code[1] == '1' ? 10 : 20);
        tree.PutString("F_CODE1", code);
        if (!vyn::xbase::Done(tree.Commit())) return 1;
    }
    vyn::FreeProjectSlots();
    vyn::CloseSystemTables();
    vyn::TIniFile ini(vyn::WorkDir() / "SYSPROJ.INI");
    ini.WriteInteger("SYSPROJ", "X_MAXPROJ", 2);
    ini.WriteString("SYSPROJ", "X_CODE1", "P1");
    ini.WriteString("SYSPROJ", "X_CODE2", "P2");
    std::printf("%s\n", vyn::ProgramDir().string().c_str());
    return 0;
}
