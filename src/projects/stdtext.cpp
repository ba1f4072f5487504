/*
 * Reads a fixed-column project text into a value record and copies that record over the dialog's
 * fields. ParseStandardText splits the text into lines, checks the first and walks the [PROJECT]
 * section, cutting each field by its columns. On an error it returns with ok still false and the
 * values possibly half filled, so ok must be tested before ApplyStandardText is called. The code,
 * date and equipment database are parsed but not copied by ApplyStandardText. Columns count bytes,
 * so a Hangul character in CP949 takes two.
 */
#include "projects/stdtext.h"

#include <cctype>
#include <vector>

#include "core/utils.h"

namespace vyn {

namespace {

// Columns a..b (1-based, inclusive; b 0: to the end) of a line, "" past it.
std::string Cols(std::string_view line, size_t a, size_t b = 0) {
    // A field beyond the end of the line reads as empty, and one cut off by it comes back short.
    // The test also keeps substr from throwing.
    if (line.size() < a) return {};
    const size_t n = b == 0 ? std::string_view::npos : b - a + 1;
    return std::string(line.substr(a - 1, n));
}

// The integer part of the leading numeric text; 0 when there is none.
int LeadingInt(std::string_view s) {
    const std::string t = Trim(s);
    size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
    // "12a" gives 12 and "-3" gives -3. No digit is added once v reaches 100000000, so v stays
    // below 1000000000 and fits an int.
    long v = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])) && v < 100000000)
        v = v * 10 + (t[i++] - '0');
    return int(neg ? -v : v);
}

bool IsSubRecord(std::string_view line) {
    return line.size() >= 4 && line.substr(0, 3) == "   " && line[3] == '[';
}

bool CodeColumnBlank(std::string_view line) {
    return Trim(line.substr(0, std::min<size_t>(line.size(), 10))).empty();
}

std::string DecError(size_t lineNo) {
    return "표준텍스트 " + std::to_string(lineNo) +
           "번째 줄의 [DEC] 자료에 숫자가 아닌 값이 있습니다. 처리하지 못합니다.";
}

} // namespace

StandardTextParse ParseStandardText(std::string_view text) {
    StandardTextParse out;
    // 0x1A is the end-of-file character of DOS texts; it and what follows are dropped.
    if (const size_t eof = text.find('\x1a'); eof != std::string_view::npos)
        text = text.substr(0, eof);
    std::vector<std::string_view> lines;
    // The "<=" gives even an empty text one empty line, and a final line feed one more, which is
    // skipped later as blank.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(start, end - start);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lines.push_back(l);
        start = end + 1;
    }
    if (lines.empty() || lines[0].substr(0, 9) != "[PROJECT]") {
        out.error = "표준형식에 위배됩니다.( [PROJECT] keyword Not Found!)";
        return out;
    }
    StandardTextValues& v = out.values;
    bool inProject = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (Trim(line).empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            inProject = line.substr(0, 9) == "[PROJECT]";
            continue;
        }
        if (!inProject) continue;
        if (!IsSubRecord(line)) {
            // A later record line in the section overwrites these three fields, including a
            // description already extended by [S/W].
            v.code = Trim(Cols(line, 1, 10));
            v.des = Trim(Cols(line, 11, 60));
            v.company = Trim(Cols(line, 61));
            continue;
        }
        const std::string key = Trim(Cols(line, 4, 9));
        if (key == "[S/W]") {
            v.des = Trim(v.des) + "\\" + Trim(Cols(line, 11));
        } else if (key == "[DATE]") {
            std::string d = Trim(Cols(line, 11));
            std::erase(d, '.');
            v.date = d;
        } else if (key == "[DEC]") {
            int* digits[] = {&v.acostLa, &v.acostMa, &v.acostEq, &v.prcDec, &v.cstDec};
            for (size_t c = 0; c < 5; ++c) {
                // A short line keeps the defaults of the digits it lacks: one ending at column 13
                // sets the three price columns and leaves prcDec 2 and cstDec 1.
                if (line.size() < 11 + c) break;
                const char ch = line[10 + c];
                if (!std::isdigit(static_cast<unsigned char>(ch))) {
                    out.error = DecError(i + 1);
                    return out;
                }
                *digits[c] = ch - '0';
            }
            if (line.size() >= 16) v.totAdj = Cols(line, 16, 16);
            const std::string c18 = Cols(line, 18, 18);
            // A blank in column 18 still lets column 17 set mokDec but keeps the status. A missing
            // column or another letter leaves both as they were.
            if (c18 == "Y" || c18 == "N" || c18 == " ") {
                v.mokDec = LeadingInt(Cols(line, 17, 17));
                if (c18 != " ") v.status = c18;
            }
            v.classNo = LeadingInt(Cols(line, 19, 19));
        } else if (key == "[MADB]") {
            ProjDbSettings& d = v.db;
            d.MaDbName = Trim(Cols(line, 11, 20));
            // The fields adjoin: five names of 12 fill columns 21-80, seven numbers of 2 fill
            // 81-94 and five more fill 95-104.
            for (size_t k = 0; k < 5; ++k)
                d.MaNames[k] = Trim(Cols(line, 21 + 12 * k, 32 + 12 * k));
            for (size_t k = 0; k < 7; ++k)
                d.MaSeq[k] = LeadingInt(Cols(line, 81 + 2 * k, 82 + 2 * k));
            for (size_t k = 0; k < 5; ++k)
                d.MaCal1[k] = LeadingInt(Cols(line, 95 + 2 * k, 96 + 2 * k));
            d.MaCal2 = LeadingInt(Cols(line, 105, 106));
            d.MaDbMode = LeadingInt(Cols(line, 107, 107));
        } else if (key == "[LADB]") {
            v.db.LaDb1 = Trim(Cols(line, 11, 20));
            v.db.LaDb2 = Trim(Cols(line, 21));
        } else if (key == "[EQDB]") {
            v.eqDb = Trim(Cols(line, 11, 20));
        } else if (key == "[TEXT]") {
            v.memo = TrimRight(Cols(line, 11));
            while (i + 1 < lines.size()) {
                std::string_view next = lines[i + 1];
                if (!next.empty() && next[0] == ';') {
                    ++i;
                    continue;
                }
                if (Trim(next).empty()) {
                    ++i;
                    continue;
                }
                // The index has not moved past this line, so the outer loop reads it next. A
                // sub-record also ends the memo, as its key stands within columns 1-10.
                if (!CodeColumnBlank(next)) break; // read as the next record
                v.memo += "\r\n" + TrimRight(Cols(next, 11));
                ++i;
            }
        }
    }
    // Covers a class column that was missing or not a number, which LeadingInt reads as 0.
    if (v.classNo < 1) v.classNo = 2;
    out.ok = true;
    return out;
}

void ApplyStandardText(const StandardTextValues& v, ProjectFields& f) {
    f.des = v.des;
    f.company = v.company;
    f.acostLa = v.acostLa;
    f.acostMa = v.acostMa;
    f.acostEq = v.acostEq;
    f.prcDec = v.prcDec;
    f.cstDec = v.cstDec;
    f.mokDec = v.mokDec;
    f.totAdj = v.totAdj;
    f.status = v.status;
    f.db = v.db;
    // Class 1 is index 0; any other number falls to index 1.
    f.classIndex = v.classNo == 1 ? 0 : 1;
    f.memo = v.memo;
}

} // namespace vyn
