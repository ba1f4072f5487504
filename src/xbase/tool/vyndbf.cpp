// vyn-dbf: looks into xBase tables and their indexes.
//
//   vyn-dbf info TABLE          fields, record count, index kind, tags
//   vyn-dbf order TABLE [TAG]   record numbers in that order, one a line
//   vyn-dbf check TABLE...      walks every tag; "OK" or each fault
//   vyn-dbf reindex TABLE       rebuilds every tag of the production index
//   vyn-dbf sample DIR N        writes SAMPLE.DBF with N records and eight tags
//
// TABLE is a DBF path, with or without its extension. A table with a CDX of
// its base name opens with it; otherwise an NSX of that name, otherwise every
// NTX in its folder named as the table or as the table's base name, "_" and more.

#include "xbase/area.h"
#include "xbase/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iconv.h>
#include <random>
#include <string>
#include <vector>

using namespace vyn::xbase;
namespace fs = std::filesystem;

namespace {

// Table text is CP949; the terminal gets UTF-8.
std::string ToUtf8(const std::string& cp949) {
    iconv_t cd = iconv_open("UTF-8", "CP949");
    if (cd == iconv_t(-1)) return cp949;
    std::string out(cp949.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(cp949.data());
    size_t inLeft = cp949.size();
    char* o = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == size_t(-1)) {
            if (errno == E2BIG) break;
            *o++ = '?'; // a byte that is not CP949
            --outLeft;
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return s;
}

// The DBF path of a TABLE argument.
std::string TablePath(const std::string& arg) {
    std::error_code ec;
    if (fs::path(arg).has_extension() && fs::exists(arg, ec)) return arg;
    for (const char* ext : {".dbf", ".DBF", ".Dbf"})
        if (fs::exists(arg + ext, ec)) return arg + ext;
    return arg;
}

// Index files beside the table, by the rules in the header comment.
IndexKind KindFor(const std::string& dbf, std::vector<std::string>& ntx) {
    fs::path p(dbf);
    std::string base = Upper(p.stem().string());
    fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    bool cdx = false, nsx = false;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::string name = Upper(it->path().filename().string());
        if (name == base + ".CDX")
            cdx = true;
        else if (name == base + ".NSX")
            nsx = true;
        else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".NTX") == 0 &&
                 (name == base + ".NTX" || name.rfind(base + "_", 0) == 0))
            ntx.push_back(it->path().filename().string()); // found beside the table
    }
    std::sort(ntx.begin(), ntx.end());
    if (cdx) return IndexKind::Cdx;
    if (nsx) return IndexKind::Nsx;
    return ntx.empty() ? IndexKind::Cdx : IndexKind::Ntx;
}

const char* KindName(IndexKind k) {
    switch (k) {
    case IndexKind::Cdx:
        return "CDX";
    case IndexKind::Ntx:
        return "NTX";
    case IndexKind::Nsx:
        return "NSX";
    case IndexKind::Idx:
        return "IDX";
    }
    return "";
}

int Fail(const std::string& what, Status s) {
    std::fprintf(stderr, "vyn-dbf: %s: %s\n", what.c_str(), ToUtf8(StatusText(s)).c_str());
    return 2;
}

Status OpenTable(Area& a, const std::string& arg, OpenMode mode, IndexKind& kind) {
    std::string path = TablePath(arg);
    std::vector<std::string> ntx;
    kind = KindFor(path, ntx);
    Status s = a.Open(path, mode, kind);
    if (s != Status::Ok) return s;
    for (const std::string& f : ntx) {
        if (kind != IndexKind::Ntx) break;
        int order = 0;
        s = a.IndexOpen(f, order);
        if (s != Status::Ok) return s;
    }
    return Status::Ok;
}

int Info(const std::string& arg) {
    Area a;
    IndexKind kind;
    Status s = OpenTable(a, arg, OpenMode{false, true}, kind);
    if (s != Status::Ok) return Fail(arg, s);
    Table& t = a.table();
    std::printf("table %s\n", t.Path().c_str());
    std::printf("records %u\n", t.PhysicalCount());
    std::printf("fields %d\n", t.FieldCount());
    for (const FieldInfo& f : t.Fields())
        std::printf("  %-10s %c %3u %2u\n", f.name.c_str(), f.type, unsigned(f.width),
                    unsigned(f.decimals));
    std::printf("index %s\n", a.OrderCount() ? a.OrderKind(1) : KindName(kind));
    for (int i = 1; i <= a.OrderCount(); ++i) {
        const OrderInfo* o = a.Order(i);
        std::printf("  %d %s key %s", i, o->name.c_str(), ToUtf8(o->keyExpr).c_str());
        if (!o->forExpr.empty()) std::printf(" for %s", ToUtf8(o->forExpr).c_str());
        if (o->descending) std::printf(" descending");
        if (o->unique) std::printf(" unique");
        std::printf(" (%s)\n", fs::path(a.OrderFile(i)).filename().c_str());
    }
    return 0;
}

int Order(const std::string& arg, const std::string& tag) {
    Area a;
    IndexKind kind;
    Status s = OpenTable(a, arg, OpenMode{false, true}, kind);
    if (s != Status::Ok) return Fail(arg, s);
    EngineSettings().deleted = false;
    if (!tag.empty()) {
        s = a.SetOrder(std::string_view(tag));
        if (s != Status::Ok) return Fail(tag, s);
    }
    // One read lock for the whole walk, not one a step.
    s = a.Hold();
    if (s != Status::Ok) return Fail(arg, s);
    std::string out;
    for (s = a.GoTop(); Done(s) && !a.Eof(); s = a.Skip(1)) {
        out += std::to_string(a.RecNo());
        out += '\n';
        if (out.size() > 1 << 16) {
            std::fputs(out.c_str(), stdout);
            out.clear();
        }
    }
    std::fputs(out.c_str(), stdout);
    const Status walk = Done(s) ? a.LastStatus() : s;
    Ignore(a.Release()); // a read hold: nothing was written
    if (walk != Status::Ok) return Fail(arg, walk);
    return 0;
}

// Every tag of `arg` walked; each fault on a line, after `prefix`. 0 when
// sound, 1 with faults, 2 when the table could not be opened or held.
int CheckOne(const std::string& arg, const std::string& prefix) {
    Area a;
    IndexKind kind;
    Status s = OpenTable(a, arg, OpenMode{false, true}, kind);
    if (s != Status::Ok) return Fail(arg, s);
    s = a.Hold();
    if (s != Status::Ok) return Fail(arg, s);
    const std::vector<OrderCheck> checks = a.CheckOrders();
    Ignore(a.Release()); // a read hold: nothing was written
    int faults = 0;
    for (const OrderCheck& c : checks)
        for (const std::string& f : c.faults) {
            std::printf("%s%s: %s\n", prefix.c_str(), c.name.c_str(), ToUtf8(f).c_str());
            ++faults;
        }
    return faults ? 1 : 0;
}

// Each table checked in turn (one process for a folder's tables); with more
// than one, a fault's line begins with its table. The worst answer of them.
int Check(int count, char** tables) {
    int worst = 0;
    for (int i = 0; i < count; ++i)
        worst = std::max(worst, CheckOne(tables[i], count > 1 ? std::string(tables[i]) + ": " : ""));
    if (worst == 0) std::printf("OK\n");
    return worst;
}

int Reindex(const std::string& arg) {
    Area a;
    IndexKind kind;
    Status s = OpenTable(a, arg, OpenMode{true, false}, kind);
    if (s != Status::Ok) return Fail(arg, s);
    s = a.Reindex();
    if (s == Status::Ok) s = a.Close();
    if (s != Status::Ok) return Fail(arg, s);
    std::printf("OK\n");
    return 0;
}

int Sample(const std::string& dir, long n) {
    std::vector<FieldDef> fields = {
        {"F_CODE", 'C', 12, 0}, {"F_SEQ", 'N', 5, 0},  {"F_NAME", 'C', 40, 0},
        {"F_QTY", 'N', 19, 7},  {"F_AMT", 'N', 19, 6}, {"F_PRICE", 'N', 16, 3},
        {"F_DATE", 'D', 8, 0},  {"F_FLAG", 'L', 1, 0}, {"F_MEMO", 'M', 10, 0}};
    std::string path = (fs::path(dir) / "SAMPLE.DBF").string();
    std::error_code ec;
    fs::remove(fs::path(dir) / "SAMPLE.CDX", ec);
    Status s = Table::Create(path, fields);
    if (s != Status::Ok) return Fail(path, s);
    Area a;
    s = a.Open(path, OpenMode{true, false});
    if (s != Status::Ok) return Fail(path, s);
    Table& t = a.table();
    std::mt19937 rng(20260101);
    const char* words[] = {"철근", "콘크리트", "거푸집", "REBAR", "Form",
                           "타설", "운반",     "Pipe",   "배관",  "도장"};
    for (long i = 1; i <= n; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "%c%04u", "ABCD"[rng() % 4], unsigned(rng() % 10000));
        std::string name = std::string(words[rng() % 10]) + " " + words[rng() % 10] + " " +
                           std::to_string(rng() % 1000);
        s = t.Append();
        if (s != Status::Ok) return Fail(path, s);
        // The first field that is refused answers for the row.
        auto put = [&](Status p) {
            if (Done(s) && !Done(p)) s = p;
        };
        put(t.PutString("F_CODE", code));
        put(t.PutInteger("F_SEQ", int64_t(rng() % 300)));
        put(t.PutString("F_NAME", name));
        put(t.PutDouble("F_QTY", double(rng() % 100000000) / 997.0));
        put(t.PutDouble("F_AMT", double(int64_t(rng() % 2000000) - 1000000) / 7.0));
        put(t.PutDouble("F_PRICE", double(rng() % 10000000) / 1000.0));
        put(t.PutDate("F_DATE", DateFromYmd(2000 + int(rng() % 31), 1 + int(rng() % 12),
                                            1 + int(rng() % 28))));
        put(t.PutLogical("F_FLAG", rng() % 2 == 0));
        std::string memo;
        size_t len = rng() % 1500;
        while (memo.size() < len)
            memo += std::string(words[rng() % 10]) + " ";
        if (!memo.empty()) put(t.WriteMemo("F_MEMO", memo));
        if (!Done(s)) return Fail(path, s);
        s = t.Commit();
        if (!Done(s)) return Fail(path, s);
        if (i % 51 == 0 && !Done(s = t.Delete())) return Fail(path, s);
    }
    struct TagDef {
        const char *name, *key, *cond;
        bool desc, unique;
    };
    const TagDef tags[] = {
        {"CODE", "F_CODE + Str( F_SEQ, 5 )", "", false, false},
        {"NAME", "F_NAME", "", false, false},
        {"QTY", "F_QTY", "", false, false},
        {"DATE", "F_DATE", "", false, false},
        {"CODEDESC", "F_CODE", "", true, false},
        {"ACTIVE", "F_CODE", "F_FLAG", false, false},
        {"NAMEDATE", "Upper( F_NAME ) + DToS( F_DATE )", "", false, false},
        {"UCODE", "F_CODE", "", false, true},
    };
    for (const TagDef& d : tags) {
        int order = 0;
        s = a.IndexTag("", d.name, d.key, d.cond, d.desc, d.unique, order);
        if (s != Status::Ok) return Fail(d.name, s);
    }
    s = a.Close();
    if (s != Status::Ok) return Fail(path, s);
    std::printf("%s\n", path.c_str());
    return 0;
}

int Usage() {
    std::fputs("usage: vyn-dbf info TABLE | order TABLE [TAG] | check TABLE... | reindex TABLE | "
               "sample DIR N\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string cmd = argv[1];
    if (cmd == "info" && argc == 3) return Info(argv[2]);
    if (cmd == "order" && (argc == 3 || argc == 4)) return Order(argv[2], argc == 4 ? argv[3] : "");
    if (cmd == "check") return Check(argc - 2, argv + 2);
    if (cmd == "reindex" && argc == 3) return Reindex(argv[2]);
    if (cmd == "sample" && argc == 4) {
        char* end = nullptr;
        long n = std::strtol(argv[3], &end, 10);
        if (!end || *end || n < 0 || n > 10000000) return Usage();
        return Sample(argv[2], n);
    }
    return Usage();
}
