#pragma once
// Pieces the xBase benchmark programs share: a scratch folder removed at exit
// (one a program: ProgramFolder) and the bill-line record layout they fill.

#include "xbase/table.h"

#include "support/made.h"
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace xbase_bench {

using Clock = std::chrono::steady_clock;

// Seconds since `from`.
inline double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// A fresh folder under the system temporary folder, named `stem` plus a
// unique suffix; it and all it holds are removed when the object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* stem) {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
        if (!mkdtemp(tmpl.data())) std::abort();
        path_ = tmpl;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The program's scratch folder, named after `stem`: made at the first call,
// removed at exit (a program calls it with one stem).
inline const std::filesystem::path& ProgramFolder(const char* stem) {
    static const ScratchFolder dir(stem);
    return dir.path();
}

inline std::vector<vyn::xbase::FieldDef> BillLine() {
    return {{"F_CODE", 'C', 12, 0}, {"F_SEQ", 'N', 5, 0}, {"F_NAME", 'C', 40, 0},
            {"F_QTY", 'N', 19, 7},  {"F_MA", 'N', 19, 6}, {"F_MEMO", 'M', 10, 0}};
}

// Bill line i appended to `t` (code "A" and i in seven digits, F_SEQ
// i % 10 + 1), not committed yet.
inline void AppendBillLine(vyn::xbase::Table& t, uint32_t i) {
    char code[13];
    std::snprintf(code, sizeof code, "A%07u", unsigned(i));
    MADE(t.Append());
    MADE(t.PutString(0, code));
    MADE(t.PutInteger(1, int64_t(i % 10 + 1)));
}

} // namespace xbase_bench
