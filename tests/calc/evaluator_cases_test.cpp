// Runs the evaluator case tables: tests/calc/cases/*.txt and every file
// named in VYN_EVAL_CASES (paths separated by ":"). The format is described
// at the top of cases/evaluator.txt.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "calc/funcsets.h"
#include "calc/vqmacro.h"
#include "core/numfmt.h"
#include "support/testutil.h"

namespace {

namespace fs = std::filesystem;
using vyn::MacroType;
using vyn::MacroValue;

// Whitespace here is space, tab and carriage return; a string made only of these comes back empty,
// so callers can test the result with empty().
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Removes one outer pair of quotes and handles no escapes. The size check keeps a lone quote
// character as it is.
std::string Unquote(const std::string& s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

// Keeps empty fields, so n separators give n + 1 entries: "a||b" split on "|" gives "a", "" and
// "b". Quotes don't protect a separator. sep must not be empty, or from would never advance and
// the loop would not end.
std::vector<std::string> SplitFields(const std::string& line, const std::string& sep) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        size_t p = line.find(sep, from);
        if (p == std::string::npos) {
            out.push_back(line.substr(from));
            return out;
        }
        out.push_back(line.substr(from, p - from));
        from = p + sep.size();
    }
}

std::string Cp(const std::string& utf8) {
    return vyntest::Cp949(reinterpret_cast<const char8_t*>(utf8.c_str()));
}

// Turns a y.m.d date into days from the macro epoch. Text that doesn't yield three integers is
// read as a plain number, so a day count can be given directly.
double DateDays(const std::string& ymd) {
    int y = 0, m = 0, d = 0;
    if (std::sscanf(ymd.c_str(), "%d.%d.%d", &y, &m, &d) != 3) return std::atof(ymd.c_str());
    return vyn::Date::FromYmd(y, m, d).jd - vyn::kMacroDateEpochJd;
}

// Sets one variable written NAME:LETTER=VALUE; false when malformed.
bool SetVar(vyn::TVqMacro& m, const std::string& spec) {
    size_t colon = spec.find(':');
    // The sum below allows exactly one letter between the colon and the equals sign: in "X:I=5"
    // they sit at 1 and 3. A missing "=" fails the same test.
    size_t eq = spec.find('=');
    if (colon == std::string::npos || eq != colon + 2) return false;
    std::string name = Cp(Trim(spec.substr(0, colon)));
    std::string letter = spec.substr(colon + 1, 1);
    std::string raw = spec.substr(eq + 1);
    // Trimming comes before unquoting so that spaces inside the quotes survive.
    std::string value = Unquote(Trim(raw));
    switch (letter[0]) {
    case 'S':
        m.SetVariable(name, MacroValue::Text(Cp(value)), "S");
        return true;
    case 'B':
        m.SetVariable(name, MacroValue::Logical(value == ".T."), "B");
        return true;
    case 'D':
        m.SetVariable(name, MacroValue::Number(DateDays(value)), "D");
        return true;
    case 'I':
    case 'F':
        // Both letters store a Number value; only the type letter passed along differs.
        m.SetVariable(name, MacroValue::Number(std::atof(value.c_str())), letter);
        return true;
    default:
        return false;
    }
}

char TypeLetter(const MacroValue& v) {
    switch (v.type) {
    case MacroType::Number:
        return 'N';
    case MacroType::Integer:
        return 'I';
    case MacroType::Text:
        return 'S';
    case MacroType::Logical:
        return 'B';
    case MacroType::Date:
        return 'D';
    default:
        return '?';
    }
}

std::string Describe(const MacroValue& v) {
    switch (v.type) {
    case MacroType::Number:
        return vyn::GeneralNumberText(v.number);
    case MacroType::Integer:
        return std::to_string(v.integer);
    case MacroType::Text:
        return "\"" + v.text + "\"";
    default:
        return vyn::MacroValueText(v);
    }
}

// Checks every case of one file; adds a failure per wrong case.
void RunCaseFile(const fs::path& path) {
    std::ifstream in(path);
    // A fatal assertion leaves only this function, so the caller still goes on to the next file.
    ASSERT_TRUE(in) << "cannot read " << path;
    vyn::TVqMacro m;
    vyn::RegisterFormulaFunctions(m, 100);
    std::string line;
    int lineNo = 0, cases = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (Trim(line).empty() || Trim(line)[0] == '#') continue;
        std::string where = path.filename().string() + ":" + std::to_string(lineNo) + ": " + line;
        std::vector<std::string> f = SplitFields(line, "|");
        if (f.size() != 5) {
            ADD_FAILURE() << where << "\n  needs five fields";
            continue;
        }
        ++cases;
        // One evaluator serves the whole file, so variables from the previous case must go before
        // this one sets its own.
        m.ClearVariables();
        bool varsOk = true;
        // SetVar stands left of the && so that later specs are still applied after a bad one.
        // Empty specs, such as after a trailing ";", are skipped.
        for (const std::string& spec : SplitFields(f[1], ";"))
            if (!Trim(spec).empty()) varsOk = SetVar(m, Trim(spec)) && varsOk;
        if (!varsOk) {
            ADD_FAILURE() << where << "\n  malformed variables";
            continue;
        }
        std::string type = Trim(f[2]);
        std::string expected = Trim(f[3]);
        // A blank code field reads as 0, meaning the case expects success.
        int code = std::atoi(Trim(f[4]).c_str());
        MacroValue v = m.Evaluate(Cp(Trim(f[0])));
        if (m.ErrorCode() != code) {
            ADD_FAILURE() << where << "\n  error code " << m.ErrorCode() << ", expected " << code
                          << (m.ErrorCode() == 0 ? "; value " + Describe(v) : "");
            continue;
        }
        // When an expected error occurs, the type and value fields are not looked at.
        if (code != 0) continue;
        if (type.size() != 1 || TypeLetter(v) != type[0]) {
            ADD_FAILURE() << where << "\n  type " << TypeLetter(v) << " (" << Describe(v)
                          << "), expected " << type;
            continue;
        }
        // "*" accepts whatever value came out, but the type has already been checked.
        if (expected == "*") continue;
        bool ok = false;
        switch (v.type) {
        case MacroType::Number:
        case MacroType::Integer: {
            double want = std::atof(expected.c_str());
            double got = v.IsInteger() ? v.integer : v.number;
            // The tolerance is relative above 1 and absolute below it: 2000 allows 2e-6, 0.5
            // allows 1e-9. A NaN result fails.
            ok = std::fabs(got - want) <= 1e-9 * std::max(1.0, std::fabs(want));
            break;
        }
        case MacroType::Text:
            ok = v.text == Cp(Unquote(expected));
            break;
        case MacroType::Logical:
            // The second half rejects a mistyped expectation; without it, "false" would match a
            // false result.
            ok = (expected == ".T.") == v.logical && (expected == ".T." || expected == ".F.");
            break;
        case MacroType::Date:
            ok = v.number == DateDays(expected);
            break;
        default:
            break;
        }
        if (!ok) ADD_FAILURE() << where << "\n  value " << Describe(v) << ", expected " << expected;
    }
    // A file with only comments, blanks or lines with a wrong field count fails here instead of
    // passing unnoticed.
    EXPECT_GT(cases, 0) << path;
}

fs::path CasesDir() {
    if (const char* src = std::getenv("VYN_SOURCE_DIR")) return fs::path(src) / "tests/calc/cases";
    return fs::path(VYN_CALC_CASES_DIR);
}

TEST(EvaluatorCases, CaseTables) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(CasesDir()))
        if (e.path().extension() == ".txt") files.push_back(e.path());
    // Directory iteration order is unspecified, so sorting keeps the run order stable. Files from
    // the environment follow in the order given.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    if (const char* extra = std::getenv("VYN_EVAL_CASES")) {
        for (const std::string& p : SplitFields(extra, ":"))
            if (!p.empty()) files.push_back(p);
    }
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        RunCaseFile(f);
    }
}

} // namespace
