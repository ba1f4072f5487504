// Fuzz target: any bytes as a formula, evaluated with every function set and
// a field provider that evaluates again. Must end with an error code or a
// value, never a crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "calc/formulatext.h"
#include "calc/funcsets.h"
#include "calc/vqmacro.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vyn::TVqMacro* macro = [] {
        auto* m = new vyn::TVqMacro;
        vyn::RegisterFormulaFunctions(*m, 1);
        m->SetVariable("A", vyn::MacroValue::Number(2.5), "F");
        m->SetVariable("S", vyn::MacroValue::Text("abc"), "S");
        m->SetVariable("N", vyn::MacroValue::Integer(7), "I");
        m->SetVariable("MA1", vyn::MacroValue::Number(1), "F");
        // The provider evaluates its first argument again when it is a text,
        // as the memo providers do.
        vyn::SetFieldProvider(
            [m](vyn::MacroArgs& args, const std::string&, vyn::MacroValue& result, int no) {
                if (args.Count() >= 1 && args[1].IsText()) {
                    result = m->Evaluate(args[1].text);
                } else {
                    result = vyn::MacroValue::Integer(no);
                }
            });
        return m;
    }();
    std::string text(reinterpret_cast<const char*>(data), size);
    macro->Evaluate(text);
    macro->ResultType(text);
    std::vector<std::string> refs;
    vyn::ExtractCodeRefs(text, refs);
    vyn::DesSizeFilter(text);
    vyn::DeleteAll(text, "(", 1);
    return 0;
}
