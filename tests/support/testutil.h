#pragma once
// Small helpers shared by the tests.

#include <filesystem>
#include <string>

namespace vyntest {

// Sets what the tests expect of the environment when it is not set already:
// QT_QPA_PLATFORM=offscreen, VYN_SOURCE_DIR (the checkout) and VYN_HOME (a
// program folder inside the build tree). Both test mains call it first.
void InitTestEnvironment();

// A fresh folder below the system temp folder, removed with everything in it
// when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// UTF-8 text (as tests write it with u8"...") as CP949 bytes.
std::string Cp949(const char8_t* utf8);

// The folder an environment variable names, or `fallback` below the shared
// fixtures when it is unset; empty when neither exists.
std::filesystem::path FixtureDir(const char* envVar, const char* fallback);

} // namespace vyntest
