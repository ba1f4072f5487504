#pragma once
// Small helpers shared by the tests.

#include <filesystem>
#include <functional>
#include <optional>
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

// Sets an environment variable while the object lives; the earlier value, or
// its absence, comes back when the object goes, whatever the test set since.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    void Set(const std::string& value);

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A fresh program folder: a TempDir that VYN_HOME names while the object lives.
class TempHome : public TempDir {
public:
    TempHome() : env_("VYN_HOME", str()) {}

private:
    ScopedEnv env_;
};

// The whole file as bytes ("" when it cannot be read).
std::string ReadBytes(const std::filesystem::path& file);
// Writes the bytes as the whole file.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);

// Holds the folder `dir` locked as a live run of another process holds its
// private folder (platform/lockeddir.h), while the object lives or until
// LetGo.
class DirHeldElsewhere {
public:
    explicit DirHeldElsewhere(const std::filesystem::path& dir);
    ~DirHeldElsewhere();
    DirHeldElsewhere(const DirHeldElsewhere&) = delete;
    DirHeldElsewhere& operator=(const DirHeldElsewhere&) = delete;
    bool Held() const { return fd_ >= 0; }
    void LetGo();

private:
    int fd_ = -1;
};

// How many times `run` wrote `file`: renames onto it and writes closed in
// place (a rename followed by the close of the renamed file counts once), as
// the change notices of its folder (which must exist) tell them.
int WritesOf(const std::filesystem::path& file, const std::function<void()>& run);

// Leaves a compound index as a power cut during a write may: its intent mark
// set and the file cut where the header of the tag with key expression `key`
// starts (a tag's key starts the second page of its header), so that tag and
// every later one are lost. Answers the size cut to; 0 (file unchanged) when
// no tag has that key.
size_t CutMarkedIndex(const std::filesystem::path& cdx, const std::string& key);

// UTF-8 text (as tests write it with u8"...") as CP949 bytes.
std::string Cp949(const char8_t* utf8);

// The folder an environment variable names, or `fallback` below the
// fixtures of the tree (tests/fixtures) when it is unset.
std::filesystem::path FixtureDir(const char* envVar, const char* fallback);

} // namespace vyntest
