// Helper for the interop tests: writes a table from a UTF-8 list of records,
// dumps any table in a plain line format the other engines' scripts also
// produce, and adds a tag to a table written by another engine.
//
//   vyn-xbase-interop write DIR RECORDS.tsv   DIR/KOREAN.DBF (+FPT, CDX tag NAME)
//   vyn-xbase-interop dump TABLE              one line a record
//   vyn-xbase-interop tag TABLE TAG KEY       adds a CDX tag
//   vyn-xbase-interop ntx TABLE FILE KEY      writes an NTX index
//   vyn-xbase-interop edit TABLE NAME MEMO    record 1 gets the memo MEMO (UTF-8)
//                                             repeated 40 times, record 2 is
//                                             recalled, a record NAME + MEMO added
//
// Dump line: recno, deleted (0/1), then one token a field, tab-separated:
// C as hex of the bytes without trailing blanks, N/F as stored without blanks,
// D as YYYYMMDD or empty, L as T, F or ?, M as hex of the memo text.

#include "xbase/area.h"

#include <cstdio>
#include <fstream>
#include <iconv.h>
#include <string>
#include <vector>

using namespace vyn::xbase;

namespace {

std::string Convert(const std::string& text, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return text;
    std::string out(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* o = out.data();
    size_t outLeft = out.size();
    size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (r == size_t(-1)) return {};
    out.resize(out.size() - outLeft);
    return out;
}

std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string Trim(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> parts(1);
    for (char c : line) {
        if (c == sep)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// "\n" and "\t" in the list stand for those characters.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

int Fail(const std::string& what, Status s) {
    std::fprintf(stderr, "vyn-xbase-interop: %s: status %d\n", what.c_str(), int(s));
    return 2;
}

// RECORDS.tsv: a header line, then deleted, NAME, QTY, DAY, OK, NOTE.
int Write(const std::string& dir, const std::string& list) {
    std::ifstream in(list);
    if (!in) {
        std::fprintf(stderr, "vyn-xbase-interop: cannot read %s\n", list.c_str());
        return 2;
    }
    const FieldDef fields[] = {{"NAME", 'C', 30, 0},
                               {"QTY", 'N', 12, 3},
                               {"DAY", 'D', 8, 0},
                               {"OK", 'L', 1, 0},
                               {"NOTE", 'M', 10, 0}};
    std::string path = dir + "/KOREAN.DBF";
    std::remove((dir + "/KOREAN.CDX").c_str());
    Status s = Table::Create(path, fields);
    if (s != Status::Ok) return Fail(path, s);
    Area a;
    s = a.Open(path, OpenMode{true, false});
    if (s != Status::Ok) return Fail(path, s);
    Table& t = a.table();
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> f = Split(line, '\t');
        if (f.size() != 6) {
            std::fprintf(stderr, "vyn-xbase-interop: bad line: %s\n", line.c_str());
            return 2;
        }
        if ((s = t.Append()) != Status::Ok) return Fail("append", s);
        if (!Done(s = t.PutString("NAME", Convert(f[1], "CP949", "UTF-8"))) ||
            (!f[2].empty() && !Done(s = t.PutDouble("QTY", std::stod(f[2])))) ||
            (!f[3].empty() && !Done(s = t.PutDate("DAY", DateFromDToS(f[3])))) ||
            (!f[4].empty() && !Done(s = t.PutLogical("OK", f[4] == "T"))))
            return Fail(path, s);
        std::string memo = Convert(Unescape(f[5]), "CP949", "UTF-8");
        if (!memo.empty() && (s = t.WriteMemo("NOTE", memo)) != Status::Ok) return Fail("memo", s);
        s = t.Commit();
        if (!Done(s)) return Fail("commit", s);
        if (f[0] == "1" && (s = t.Delete()) != Status::Ok) return Fail("delete", s);
    }
    int order = 0;
    s = a.IndexTag("", "NAME", "NAME", "", false, false, order);
    if (s != Status::Ok) return Fail("tag", s);
    s = a.Close();
    return s == Status::Ok ? 0 : Fail(path, s);
}

int Dump(const std::string& path) {
    Table t;
    Status s = t.Open(path, OpenMode{false, true});
    if (s != Status::Ok) return Fail(path, s);
    for (uint32_t n = 1; n <= t.PhysicalCount(); ++n) {
        if ((s = t.Go(n)) != Status::Ok) return Fail("go", s);
        std::string line = std::to_string(n) + (t.Deleted() ? "\t1" : "\t0");
        for (int i = 0; i < t.FieldCount(); ++i) {
            const FieldInfo& f = t.Field(i);
            std::string_view raw = t.Raw(i);
            std::string token;
            switch (f.type) {
            case 'M': {
                std::string memo;
                if ((s = t.ReadMemo(i, memo)) != Status::Ok) return Fail("memo", s);
                token = Hex(memo);
                break;
            }
            case 'L': {
                char c = raw.empty() ? ' ' : raw[0];
                token = c == 'T' || c == 't' || c == 'Y' || c == 'y'   ? "T"
                        : c == 'F' || c == 'f' || c == 'N' || c == 'n' ? "F"
                                                                       : "?";
                break;
            }
            case 'C':
                token = Hex(t.GetTrimmed(i));
                break;
            default:
                token = Trim(raw);
                break;
            }
            line += '\t';
            line += token;
        }
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

int Tag(const std::string& path, const std::string& tag, const std::string& key) {
    Area a;
    Status s = a.Open(path, OpenMode{true, false});
    if (s != Status::Ok) return Fail(path, s);
    int order = 0;
    s = a.IndexTag("", tag, key, "", false, false, order);
    if (s != Status::Ok) return Fail(tag, s);
    s = a.Close();
    return s == Status::Ok ? 0 : Fail(path, s);
}

int Ntx(const std::string& path, const std::string& file, const std::string& key) {
    Area a;
    Status s = a.Open(path, OpenMode{true, false}, IndexKind::Ntx);
    if (s != Status::Ok) return Fail(path, s);
    int order = 0;
    s = a.Index(file, key, "", false, false, IndexKind::Ntx, order);
    if (s != Status::Ok) return Fail(file, s);
    s = a.Close();
    return s == Status::Ok ? 0 : Fail(path, s);
}

int Edit(const std::string& path, const std::string& name, const std::string& memo) {
    Area a;
    Status s = a.Open(path, OpenMode{true, false});
    if (s != Status::Ok) return Fail(path, s);
    Table& t = a.table();
    std::string text = Convert(memo, "CP949", "UTF-8"), longText;
    for (int i = 0; i < 40; ++i)
        longText += text;
    if ((s = t.Go(1)) != Status::Ok || (s = t.WriteMemo("NOTE", longText)) != Status::Ok ||
        !Done(s = t.Commit()))
        return Fail("record 1", s);
    if ((s = t.Go(2)) != Status::Ok || (s = t.Recall()) != Status::Ok || !Done(s = t.Commit()))
        return Fail("record 2", s);
    if ((s = t.Append()) != Status::Ok) return Fail("append", s);
    if (!Done(s = t.PutString("NAME", Convert(name, "CP949", "UTF-8"))) ||
        (s = t.WriteMemo("NOTE", text)) != Status::Ok || !Done(s = t.Commit()))
        return Fail("append", s);
    s = a.Close();
    return s == Status::Ok ? 0 : Fail(path, s);
}

} // namespace

int main(int argc, char** argv) {
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "write" && argc == 4) return Write(argv[2], argv[3]);
    if (cmd == "dump" && argc == 3) return Dump(argv[2]);
    if (cmd == "tag" && argc == 5) return Tag(argv[2], argv[3], argv[4]);
    if (cmd == "ntx" && argc == 5) return Ntx(argv[2], argv[3], argv[4]);
    if (cmd == "edit" && argc == 5) return Edit(argv[2], argv[3], argv[4]);
    std::fputs("usage: vyn-xbase-interop write DIR RECORDS.tsv | dump TABLE | tag TABLE TAG KEY | "
               "ntx TABLE FILE KEY | edit TABLE NAME MEMO\n",
               stderr);
    return 2;
}
