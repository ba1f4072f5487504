#pragma once
// The project folder of the memo fuzz targets: empty project tables in a
// temporary folder removed at exit, and rows written in a line. Any failure
// traps (a fuzz target has no test framework).

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/catalogcreate.h"
#include "core/projinfo.h"

namespace vynfuzz {

inline std::filesystem::path& FixtureDir() {
    static std::filesystem::path dir;
    return dir;
}

// Creates the folder (named after prefix) with the project tables and
// opens them in a new project that lives until the process ends.
inline vyn::TProjInfo* MakeFuzzProject(const char* prefix) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
    if (mkdtemp(tmpl.data()) == nullptr) __builtin_trap();
    FixtureDir() = tmpl;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(FixtureDir(), ec);
    });
    if (!vyn::CreateProjectTables(tmpl, vyn::FoxDriver)) __builtin_trap();
    auto* p = new vyn::TProjInfo;
    p->SetProjPath(tmpl);
    p->Dir = tmpl;
    if (!p->Open(true)) __builtin_trap();
    return p;
}

inline void Put(vyn::TProjInfo& p, int table,
                const std::vector<std::pair<const char*, std::string>>& cells) {
    vyn::xbase::Table& d = p.Table(table).Data();
    if (!vyn::xbase::Done(d.Append())) __builtin_trap();
    for (const auto& [field, value] : cells)
        if (!vyn::xbase::Done(d.PutString(field, value))) __builtin_trap();
    if (!vyn::xbase::Done(d.Commit())) __builtin_trap();
}

} // namespace vynfuzz
