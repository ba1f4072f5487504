// .MEM variable files and the number-text readers on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/numfmt.h"
#include "core/utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"PNAME", "RATE", "X"}) {
        std::istringstream in(bytes);
        std::string v = vyn::ReadMemVar(in, name);
        if (v.size() > vyn::kMemMaxValue + 64) __builtin_trap();
    }
    if (size >= 11) { // the first header's own name, to reach its value
        std::istringstream in(bytes);
        vyn::ReadMemVar(in, std::string(bytes.data(), 11).c_str());
    }
    std::string text = bytes.substr(0, 64);
    vyn::ValLeading(text);
    vyn::StrToFloatDef0(text);
    std::string copy = text;
    vyn::IsNumber(copy);
    int next = 0;
    std::string fit = vyn::FitToWidthDbcs(text, int(size % 40), next);
    if (fit.size() != size % 40) __builtin_trap();
    return 0;
}
