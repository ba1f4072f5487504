/*
 * Writes a shell script into a temporary folder, finds it under differing case, starts it, and
 * judges the argument and working folder it got by the started.txt it leaves there.
 */
#include "platform/extprog.h"

#include "support/testutil.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace vyn {
namespace {

namespace fs = std::filesystem;

TEST(ExtProg, FindsWhateverTheCaseAndStartsDetached) {
    vyntest::TempDir tmp;
    const fs::path prog = tmp.path() / "Vozaza.exe";
    {
        // The inner scope closes the stream first, since Linux won't execute a file still open for
        // writing.
        std::ofstream f(prog);
        f << "#!/bin/sh\necho \"$1\" > started.txt\n";
    }
    chmod(prog.c_str(), 0755);
    EXPECT_EQ(FindInFolderNoCase(tmp.path(), "VOZAZA.EXE"), prog);
    EXPECT_EQ(FindInFolderNoCase(tmp.path(), "Vozaza.exe"), prog);
    EXPECT_TRUE(FindInFolderNoCase(tmp.path(), "ZEDURI.EXE").empty());
    EXPECT_TRUE(FindInFolderNoCase(tmp.path(), "../Vozaza.exe").empty());

    ASSERT_TRUE(StartDetached(prog, {"arg with blanks; rm -rf /"}, tmp.path()));
    const fs::path out = tmp.path() / "started.txt";
    // Waits up to about two seconds (200 times 10 ms). The shell creates the file before echo
    // fills it, hence the further pause.
    for (int i = 0; i < 200 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "arg with blanks; rm -rf /"); // one argument, no shell

    EXPECT_FALSE(StartDetached(tmp.path() / "missing", {}, tmp.path()));
    EXPECT_FALSE(InstalledDir().empty());
}

} // namespace
} // namespace vyn
