/*
 * Puts fuzz input on disk for code that opens files by path. The folder is made on first use, and
 * writing a name again replaces its earlier content.
 */
#pragma once
// A private scratch folder for the file-based fuzz targets, removed at exit.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace xbasefuzz {

inline const std::filesystem::path& Scratch() {
    static const std::filesystem::path dir = [] {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "vyn-xbase-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        std::filesystem::path p(tmpl);
        // Holds its own copy of the path, and the error_code keeps a failed removal from throwing
        // at exit.
        static struct Cleanup {
            std::filesystem::path path;
            ~Cleanup() {
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        } cleanup{p};
        return p;
    }();
    return dir;
}

inline std::string WriteScratch(const char* name, const uint8_t* data, size_t size) {
    std::string path = (Scratch() / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (size) out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Returning destroys out, which flushes and closes the file before the caller can open it.
    return path;
}

} // namespace xbasefuzz
