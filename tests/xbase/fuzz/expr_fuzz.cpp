// Input: an expression text. Compiled against a fixed field list and, when it
// compiles, evaluated against a blank record, a sample record and garbage.
#include "xbase/expr.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace vyn::xbase;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once and kept, as a fuzzer calls this function many times in one process.
    static const std::vector<FieldInfo> fields = [] {
        std::vector<FieldInfo> f;
        auto add = [&](const char* name, char type, uint16_t width, uint8_t dec, uint32_t offset) {
            FieldInfo i;
            i.name = name;
            i.type = type;
            i.width = width;
            i.decimals = dec;
            i.offset = offset;
            f.push_back(i);
        };
        // Byte 0 of a record is the deletion mark, so offsets start at 1. Each later one is the
        // previous offset plus width: 1 + 12 = 13, 13 + 5 = 18.
        add("F_CODE", 'C', 12, 0, 1);
        add("F_SEQ", 'N', 5, 0, 13);
        add("F_QTY", 'N', 19, 7, 18);
        add("F_DATE", 'D', 8, 0, 37);
        add("F_FLAG", 'L', 1, 0, 45);
        add("F_INT", 'I', 4, 0, 46);
        add("F_DBL", 'B', 8, 0, 50);
        return f;
    }();
    // End of the last field, 50 + 8. A shorter record buffer would let a field read run past it.
    constexpr size_t kLen = 58;
    std::string text(reinterpret_cast<const char*>(data), size);
    Expression e;
    if (e.Compile(text, fields) != Status::Ok) return 0;
    std::string blank(kLen, ' ');
    std::string sample = " AB12          7      -12.5000000 20230131T";
    sample.resize(kLen, '\x07');
    std::string garbage(kLen, '\xFF');
    // Repeats the input across the record: with 3 bytes, position 4 gets data[1]. Empty input
    // gives zeros, since i % 0 is undefined.
    for (size_t i = 0; i < kLen; ++i)
        garbage[i] = static_cast<char>(size ? data[i % size] : 0);
    for (const std::string* rec : {&blank, &sample, &garbage}) {
        const Value& v = e.Evaluate(RecordContext{rec->data(), 3});
        // Reads the result's bytes so that a sanitizer can catch text pointing at bad memory.
        if (v.type == ValueType::Char && !v.text.empty())
            (void)std::memchr(v.text.data(), 0, v.text.size());
    }
    (void)e.ResultWidth(blank.data());
    return 0;
}
