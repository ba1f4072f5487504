// Arbitrary bytes as CP949 text, as an INI file and as a stored path.
#include "platform/cp949.h"
#include "platform/inifile.h"
#include "platform/paths.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string g_input;

void Fail(int line) {
    std::fprintf(stderr, "check failed at line %d on input:\n", line);
    for (unsigned char c : g_input)
        std::fprintf(stderr, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
    std::fprintf(stderr, "\n");
    std::abort();
}
#define CHECK(ok) ((ok) ? void() : Fail(__LINE__))

const fs::path& Home() {
    static const fs::path home = [] {
        std::string tmpl = (fs::temp_directory_path() / "vynfuzz-XXXXXX").string();
        CHECK(mkdtemp(tmpl.data()) != nullptr);
        setenv("VYN_HOME", tmpl.c_str(), 1);
        std::atexit([] { fs::remove_all(Home()); });
        return fs::path(tmpl);
    }();
    return home;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string s(reinterpret_cast<const char*>(data), size);
    const fs::path& home = Home();
    g_input = s;

    // Byte widths never split a character.
    for (std::size_t n : {std::size_t(0), size / 2, size, size + 1}) {
        std::size_t b = vyn::CharBoundary(s, n);
        CHECK(b <= std::min(n, size) && !vyn::IsTrailByteAt(s, b));
        CHECK(vyn::FitBytes(s, n).size() == n);
    }
    auto u16 = vyn::Cp949ToUtf16(s);
    if (u16.exact) CHECK(vyn::Utf16ToCp949(u16.text).text == s);

    // A stored path never leads out of the program folder (no drive is mapped).
    if (vyn::PathResult r = vyn::ResolveStoredPath(s)) {
        auto [h, p] = std::mismatch(home.begin(), home.end(), r.path.begin(), r.path.end());
        CHECK(h == home.end());
    }

    // Any file reads, and a write is read back.
    const fs::path file = home / "fuzz.ini";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << s;
    vyn::TIniFile ini(file);
    auto sections = ini.ReadSections();
    for (const std::string& section : sections)
        ini.ReadSectionValues(section);
    if (!sections.empty() && !sections[0].empty()) {
        CHECK(ini.WriteString(sections[0], "FUZZ KEY", "값 1"));
        CHECK(ini.ReadString(sections[0], "fuzz key", "") == "값 1");
    }
    return 0;
}
