// Randomized maintenance: appends, key edits, deletes, recalls, packs and a
// zap against an in-memory model, every order checked after each batch by
// walking it and by the same check the table tool runs.

#include "support/answers.h"
#include "xbase/area.h"
#include "xbase/cdx.h"
#include "xbase/settings.h"
#include "xbase_index_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace vyn::xbase;

namespace {

// The record's position in the model vector stands for its record number: element i is record i +
// 1. A deleted record keeps its place until a pack removes it.
struct ModelRec {
    std::string code; // 8 wide
    int seq;
    bool flag;
    bool deleted;
};

// Counts bytes, and cuts a longer string as well as filling a shorter one.
std::string Pad(std::string s, size_t w) {
    s.resize(w, ' ');
    return s;
}

// Right-aligns the number, so 7 gives four spaces and "7". For the values 0 to 49 used here, text
// order is then the same as numeric order.
std::string Str5(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%5d", v);
    return b;
}

struct TagSpec {
    const char* name;
    const char* key;
    const char* cond;
    bool desc;
    // The sort key of a model record; `in` false when the FOR condition excludes it.
    std::string (*keyOf)(const ModelRec&);
    bool (*in)(const ModelRec&);
};

std::string KeyCodeSeq(const ModelRec& r) {
    return Pad(r.code, 8) + Str5(r.seq);
}
std::string KeyCode(const ModelRec& r) {
    return Pad(r.code, 8);
}
// Takes the eight key bytes from the library's own EncodeNumberKey, so this order checks sequence
// and maintenance, not the encoding itself.
std::string KeySeq(const ModelRec& r) {
    std::string k(8, 0);
    EncodeNumberKey(r.seq, k.data());
    return k;
}
bool Always(const ModelRec&) {
    return true;
}
bool Flagged(const ModelRec& r) {
    return r.flag;
}

const TagSpec kTags[] = {
    {"CODESEQ", "F_CODE+STR(F_SEQ,5)", "", false, KeyCodeSeq, Always},
    {"CODEDESC", "F_CODE", "", true, KeyCode, Always},
    {"ACTIVE", "F_CODE", "F_FLAG", false, KeyCode, Flagged},
    {"SEQ", "F_SEQ", "", false, KeySeq, Always},
};

// Sorting key and record number as pairs puts equal keys in record order. A descending tag
// reverses the whole list, ties included: with A0 in records 1 and 3 and B0 in record 2, ascending
// gives 1, 3, 2 and descending gives 2, 3, 1.
std::vector<uint32_t> ModelOrder(const std::vector<ModelRec>& recs, const TagSpec& t) {
    std::vector<std::pair<std::string, uint32_t>> v;
    for (size_t i = 0; i < recs.size(); ++i)
        if (t.in(recs[i])) v.emplace_back(t.keyOf(recs[i]), uint32_t(i + 1));
    std::sort(v.begin(), v.end());
    std::vector<uint32_t> out;
    for (auto& [k, r] : v)
        out.push_back(r);
    if (t.desc) std::reverse(out.begin(), out.end());
    return out;
}

std::vector<uint32_t> Walk(Area& a) {
    std::vector<uint32_t> out;
    for (MUST_OK(a.GoTop()); !a.Eof(); MUST_OK(a.Skip(1)))
        out.push_back(a.RecNo());
    return out;
}

// The few parts and digits make duplicate keys common, which exercises the tie order. The cut to
// the field width counts bytes, so two long parts can lose the final digit and end inside a
// multibyte character.
std::string RandomCode(std::mt19937& rng) {
    static const char* parts[] = {"A", "B", "가", "C0", "A1", "나다", ""};
    std::string c = parts[rng() % 7];
    c += parts[rng() % 7];
    c += char('0' + rng() % 3);
    return c.substr(0, 8);
}

class IndexModel : public ::testing::TestWithParam<IndexKind> {};

TEST_P(IndexModel, RandomWritesKeepEveryOrderCorrect) {
    const bool ntx = GetParam() == IndexKind::Ntx;
    // Deleted records must stay visible to Walk, because ModelOrder lists them until they are
    // packed away.
    EngineSettings().deleted = false;
    vyntest::TempDir tmp;
    std::string path = (tmp.path() / "M.DBF").string();
    std::vector<FieldDef> fields = {
        {"F_CODE", 'C', 8, 0}, {"F_SEQ", 'N', 5, 0}, {"F_FLAG", 'L', 1, 0}, {"F_MEMO", 'M', 10, 0}};
    ASSERT_EQ(Table::Create(path, fields), Status::Ok);
    Area a;
    // False for the first open, when no NTX orders exist yet. Later opens must open each one by
    // name, in kTags order, so that order i + 1 still matches kTags[i].
    bool built = false;
    auto open = [&](bool exclusive) {
        ASSERT_EQ(a.Open(path, OpenMode{exclusive, false}, GetParam()), Status::Ok);
        if (ntx && built)
            for (const TagSpec& t : kTags) {
                int order = 0;
                ASSERT_EQ(a.IndexOpen(t.name, order), Status::Ok);
            }
    };
    open(true);
    for (const TagSpec& t : kTags) {
        int order = 0;
        if (ntx)
            ASSERT_EQ(a.Index(t.name, t.key, t.cond, t.desc, false, IndexKind::Ntx, order),
                      Status::Ok);
        else
            ASSERT_EQ(a.IndexTag("", t.name, t.key, t.cond, t.desc, false, order), Status::Ok);
    }
    built = true;
    // The fixed seed makes each run repeat the same sequence of operations.
    std::mt19937 rng(7);
    std::vector<ModelRec> model;
    Table& tb = a.table();
    // Order numbers start at 1, so kTags[i] is selected as i + 1.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (size_t i = 0; i < std::size(kTags); ++i) {
            SCOPED_TRACE(kTags[i].name);
            ASSERT_EQ(a.SetOrder(int(i) + 1), Status::Ok);
            ASSERT_EQ(Walk(a), ModelOrder(model, kTags[i]));
        }
        for (const OrderCheck& c : a.CheckOrders())
            ASSERT_TRUE(c.faults.empty()) << c.name << ": " << c.faults.front();
    };
    for (int batch = 0; batch < 20; ++batch) {
        for (int op = 0; op < 400; ++op) {
            // Moving under a random order while writing.
            ASSERT_EQ(a.SetOrder(int(rng() % 5)), Status::Ok);
            // Values 0 to 3 append, 4 to 7 edit, 8 deletes and 9 recalls. An empty model forces an
            // append, since there is no record to pick.
            int what = model.empty() ? 0 : int(rng() % 10);
            if (what < 4) {
                ModelRec r{RandomCode(rng), int(rng() % 50), rng() % 2 == 0, false};
                ASSERT_EQ(tb.Append(), Status::Ok);
                ASSERT_EQ(tb.PutString("F_CODE", r.code), Status::Ok);
                ASSERT_EQ(tb.PutInteger("F_SEQ", r.seq), Status::Ok);
                ASSERT_EQ(tb.PutLogical("F_FLAG", r.flag), Status::Ok);
                if (rng() % 4 == 0) ASSERT_EQ(tb.WriteMemo("F_MEMO", "memo " + r.code), Status::Ok);
                ASSERT_EQ(tb.Commit(), Status::Ok);
                // Append adds at the end of the table, so pushing at the back keeps positions and
                // record numbers in step.
                model.push_back(r);
                continue;
            }
            uint32_t recno = uint32_t(rng() % model.size()) + 1;
            ASSERT_EQ(a.Go(recno), Status::Ok);
            ModelRec& m = model[recno - 1];
            if (what < 8) {
                // The comma joins the model change and the field write under one condition. All
                // three conditions can fail, in which case Commit runs with no field changed.
                if (rng() % 2) m.code = RandomCode(rng), MUST_OK(tb.PutString("F_CODE", m.code));
                if (rng() % 2) m.seq = int(rng() % 50), MUST_OK(tb.PutInteger("F_SEQ", m.seq));
                if (rng() % 3 == 0) m.flag = !m.flag, MUST_OK(tb.PutLogical("F_FLAG", m.flag));
                ASSERT_EQ(tb.Commit(), Status::Ok);
            } else if (what == 8) {
                ASSERT_EQ(tb.Delete(), Status::Ok);
                // Affects only what the next pack removes; the expected orders ignore this flag.
                m.deleted = true;
            } else {
                ASSERT_EQ(tb.Recall(), Status::Ok);
                m.deleted = false;
            }
        }
        check("after a batch");
        // Packs after batches 4, 9, 14 and 19, so index upkeep continues on packed tables too.
        if (batch % 5 == 4) {
            ASSERT_EQ(a.Pack(), Status::Ok);
            // Survivors keep their relative order and close the gaps, giving the new record
            // numbers: if record 2 of 3 goes, record 3 becomes 2.
            std::erase_if(model, [](const ModelRec& r) { return r.deleted; });
            check("after pack");
        }
    }
    // Reopened, the orders are the same.
    ASSERT_EQ(a.Close(), Status::Ok);
    open(false);
    ASSERT_EQ(a.OrderCount(), int(std::size(kTags)));
    check("after reopening shared");
    ASSERT_EQ(a.Close(), Status::Ok);
    // Zap runs on an exclusive open, so the shared one is closed first.
    open(true);
    ASSERT_EQ(a.Zap(), Status::Ok);
    model.clear();
    // With the model empty, every order must walk to nothing: GoTop succeeds and Eof is true at
    // once.
    check("after zap");
}

INSTANTIATE_TEST_SUITE_P(Kinds, IndexModel, ::testing::Values(IndexKind::Cdx, IndexKind::Ntx),
                         [](const auto& p) {
                             return std::string(p.param == IndexKind::Cdx ? "CDX" : "NTX");
                         });

} // namespace
